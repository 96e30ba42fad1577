/*
 * Enters the base class, the owning array and three 2D array classes in the registry, where
 * loading looks classes up by name.
 */
#include "core/objects/CoreClasses.h"

#include "core/objects/EEXObArray.h"
#include "core/objects/EEXObject.h"
#include "core/containers/Matrices.h"
#include "core/objects/VersionArchive.h"

void RegisterCoreClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(EEXObject));
    RegisterClass(VX_RUNTIME_CLASS(EEXObArray));
    RegisterClass(VX_RUNTIME_CLASS(CLong2DArray));
    RegisterClass(VX_RUNTIME_CLASS(CFloat2DArray));
    RegisterClass(VX_RUNTIME_CLASS(CDouble2DArray));
}
