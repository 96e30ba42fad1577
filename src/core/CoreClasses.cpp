#include "core/CoreClasses.h"

#include "core/EEXObArray.h"
#include "core/EEXObject.h"
#include "core/Matrices.h"
#include "core/VersionArchive.h"

void RegisterCoreClasses()
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXObject));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXObArray));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CLong2DArray));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CFloat2DArray));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CDouble2DArray));
}
