#include "session/SessionClasses.h"

#include "core/VersionArchive.h"
#include "session/GOrQHandler.h"
#include "session/QuesterHandler.h"

void RegisterSessionClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(CGOrQHandler));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuester));
}
