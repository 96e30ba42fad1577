/*
 * Gives the base object an empty stored form and a cloning helper that passes null through.
 */
#include "core/EEXObject.h"

VX_IMPLEMENT_CLASS(EEXObject, CObject)

void EEXObject::Serialize(CVersionArchive&) {}

EEXObject* EEXObject::Clone() const { return new EEXObject; }

EEXObject* CloneIfNotNull(const EEXObject* object)
{
    return object ? object->Clone() : nullptr;
}
