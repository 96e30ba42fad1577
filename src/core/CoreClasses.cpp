#include "core/CoreClasses.h"

#include "core/EEXObject.h"
#include "core/VersionArchive.h"

void RegisterCoreClasses()
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXObject));
}
