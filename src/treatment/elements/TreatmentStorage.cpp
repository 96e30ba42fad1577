/*
 * Stores and loads the parts that treatment elements have in common: owned child lists, condition
 * texts, plain strings and reserved fields. The archive's direction decides whether a call writes
 * or reads, so one sequence of calls serves both and its order is the order of the data. Loaded
 * objects are checked against the expected classes before a list takes them.
 */
#include "treatment/elements/TreatmentStorage.h"

#include "treatment/elements/Checker.h"
#include "treatment/elements/ElementConditions.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/StageTreeItem.h"

#include <algorithm>

namespace {
[[noreturn]] void ThrowDamaged(const char* what)
{
    throw CArchiveException(CArchiveException::badSchema, what);
}
}  // namespace

std::unique_ptr<EEXObject> LoadTreatmentObject(CVersionArchive& ar, const CRuntimeClass* expected)
{
    std::unique_ptr<EEXObject> object;
    try {
        // Only this exception is translated into a damaged archive; others pass through unchanged.
        object = LoadObject(ar);
    } catch (const CInvalidArgException&) {
        // A class name that is not registered.
        ThrowDamaged("unknown class in treatment");
    }
    // A null object passes this test and is returned, so callers that need an object must test for
    // it.
    if (object && !object->IsKindOf(expected))
        ThrowDamaged("unexpected class in treatment");
    return object;
}

void SerializeElementList(CVersionArchive& ar, EEXStageTreeItemArray& list,
                          const CRuntimeClass* expected)
{
    // The braces select the overload taking a list of classes; without them this function would
    // call itself forever.
    SerializeElementList(ar, list, {expected});
}

void SerializeElementList(CVersionArchive& ar, EEXStageTreeItemArray& list,
                          std::initializer_list<const CRuntimeClass*> expected)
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
            std::unique_ptr<EEXObject> object =
                LoadTreatmentObject(ar, VX_RUNTIME_CLASS(EEXStageTreeItem));
            auto* element = dynamic_cast<EEXStageTreeItem*>(object.get());
            // The cast also gives null for a null object, which a child list must not hold.
            if (!element)
                ThrowDamaged(object ? "unexpected class in treatment" : "missing element");
            if (std::none_of(expected.begin(), expected.end(),
                             [&](const CRuntimeClass* c) { return element->IsKindOf(c); }))
                ThrowDamaged("unexpected class in treatment");
            // Ownership moves from the base-class pointer to the element pointer; without the
            // release both would delete the same object.
            object.release();
            list.Add(std::unique_ptr<EEXStageTreeItem>(element));
        }
    } catch (...) {
        // A failed load leaves the list empty, not filled with the members read before the error.
        list.DeleteAll();
        throw;
    }
}

void SerializeCheckersAndPrograms(CVersionArchive& ar, EEXStageTreeItemArray& checkers,
                                  EEXStageTreeItemArray& programs)
{
    SerializeElementList(ar, checkers, VX_RUNTIME_CLASS(EEXChecker));
    SerializeElementList(ar, programs, VX_RUNTIME_CLASS(EEXAnyProgram));
}

void SerializeStrings(CVersionArchive& ar, std::initializer_list<std::string*> texts)
{
    for (std::string* text : texts)
        SerializeString(ar, *text);
}

void SerializeReservedInt16(CVersionArchive& ar, int32_t written)
{
    // Only the low 16 bits are stored, so -1 is written as 65535. Reading drops the value but
    // still consumes its bytes, which keeps the following fields in place.
    if (ar.IsStoring())
        ar.WriteWord(static_cast<uint16_t>(written));
    else
        ar.ReadWord();
}

void SerializeReservedInt32(CVersionArchive& ar, int32_t written)
{
    if (ar.IsStoring())
        ar.WriteInt32(written);
    else
        ar.ReadInt32();
}

void SerializeReservedText(CVersionArchive& ar, const std::string& written)
{
    if (ar.IsStoring())
        ar.WriteString(written);
    else
        ar.ReadString();
}

void SerializeCondition(CVersionArchive& ar, CDefaultTrueCondition& condition)
{
    // A text read back goes in through Set, not by direct assignment to the condition's text.
    SerializeParsedText(ar, condition.GetText(),
                        [&](const std::string& text) { condition.Set(text); });
}
