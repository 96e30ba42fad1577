/*
 * Supplies the defaults of the persistent base; a derived class without its own Clone would be
 * copied as a bare EEXObject.
 */
#include "core/objects/EEXObject.h"

VX_IMPLEMENT_CLASS(EEXObject, CObject)

void EEXObject::Serialize(CVersionArchive&) {}

EEXObject* EEXObject::Clone() const { return new EEXObject; }

std::unique_ptr<EEXObject> CloneIfNotNull(const EEXObject* object)
{
    return std::unique_ptr<EEXObject>(object ? object->Clone() : nullptr);
}
