/*
 * Reads and writes the element lists of a treatment, one object record at a time. Each loaded
 * record passes through LoadTreatmentObject, which turns an unknown class name and an unexpected
 * class into the same bad schema exception.
 */
#include "treatment/TreatmentStorage.h"

#include "core/VersionArchive.h"
#include "treatment/StageTreeItem.h"

namespace {
[[noreturn]] void ThrowDamaged(const char* what)
{
    throw CArchiveException(CArchiveException::badSchema, what);
}
} // namespace

std::unique_ptr<EEXObject> LoadTreatmentObject(CVersionArchive& ar, const CRuntimeClass* expected)
{
    std::unique_ptr<EEXObject> object;
    try {
        object = LoadObject(ar);
    } catch (const CInvalidArgException&) {
        // A class name that is not registered.
        ThrowDamaged("unknown class in treatment");
    }
    // A null record passes this test; the caller decides whether null is allowed.
    if (object && !object->IsKindOf(expected))
        ThrowDamaged("unexpected class in treatment");
    return object;
}

void SerializeElementList(CVersionArchive& ar, EEXStageTreeItemArray& list,
                          const CRuntimeClass* expected)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(list.GetSize());
        for (int i = 0; i < list.GetSize(); ++i)
            StoreObject(ar, list.GetItem(i));
        return;
    }
    list.DeleteAll();
    try {
        const int32_t count = ar.ReadElementCount();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<EEXObject> object = LoadTreatmentObject(ar, expected);
            auto* element = dynamic_cast<EEXStageTreeItem*>(object.get());
            // The cast also gives null for a null record, so object tells the two cases apart.
            if (!element)
                ThrowDamaged(object ? "unexpected class in treatment" : "missing element");
            object.release();
            list.Add(std::unique_ptr<EEXStageTreeItem>(element));
        }
    } catch (...) {
        // If the third of five records fails, the two already added are deleted as well, and the
        // caller gets the original exception.
        list.DeleteAll();
        throw;
    }
}
