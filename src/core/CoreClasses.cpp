/*
 * Passes the runtime class records of EEXObject, EEXObArray and three 2D array classes to
 * RegisterClass, all in one call of RegisterCoreClasses.
 */
#include "core/CoreClasses.h"

#include "core/EEXObArray.h"
#include "core/EEXObject.h"
#include "core/Matrices.h"
#include "core/VersionArchive.h"

void RegisterCoreClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(EEXObject));
    RegisterClass(VX_RUNTIME_CLASS(EEXObArray));
    RegisterClass(VX_RUNTIME_CLASS(CLong2DArray));
    RegisterClass(VX_RUNTIME_CLASS(CFloat2DArray));
    RegisterClass(VX_RUNTIME_CLASS(CDouble2DArray));
}
