#include "session/SessionClasses.h"

#include "core/VersionArchive.h"
#include "session/GOrQHandler.h"

void RegisterSessionClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(CGOrQHandler));
}
