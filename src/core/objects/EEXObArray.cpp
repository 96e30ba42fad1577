/*
 * Implements ownership on top of a plain pointer array: elements are cloned on copying, deleted
 * before being replaced, and written or read as object records. Copying goes through
 * CopyClonedElements, which also serves arrays that are not an EEXObArray.
 */
#include "core/objects/EEXObArray.h"

#include "core/objects/VersionArchive.h"

VX_IMPLEMENT_CLASS(EEXObArray, EEXObject)

EEXObArray::EEXObArray(const EEXObArray& source) : EEXObject(source), CArray<EEXObject*>()
{
    CopyClonedElements(*this, source);
}

EEXObArray& EEXObArray::operator=(const EEXObArray& source)
{
    Copy(source);
    return *this;
}

EEXObArray::~EEXObArray() { DeleteAll(); }

void EEXObArray::DeleteAt(int index)
{
    if (index < 0)
        throw CInvalidArgException();
    if (index >= GetSize())
        return;
    EEXObject* element = GetAt(index);
    // The entry is cleared first, so that the element's destructor cannot find a dangling pointer
    // to itself in the array.
    SetAt(index, nullptr);
    delete element;
}

void EEXObArray::InsertAt(int index, EEXObject* element, int count)
{
    // Two entries for one object would delete it twice. Several null entries are fine.
    if (element && count > 1)
        throw CInvalidArgException();
    CArray<EEXObject*>::InsertAt(index, element, count);
}

void EEXObArray::Copy(const EEXObArray& source)
{
    if (this != &source)
        CopyClonedElements(*this, source);
}

void CopyClonedElements(CArray<EEXObject*>& target, const CArray<EEXObject*>& source)
{
    if (&target == &source)
        return;
    EEXObArray::DeleteAll(target);
    target.SetSize(source.GetSize());
    for (int i = 0; i < source.GetSize(); ++i)
        target[i] = CloneIfNotNull(source[i]).release();
}

void DeleteObArray(EEXObArray* array)
{
    if (!array)
        return;
    array->DeleteAll();
    delete array;
}

void EEXObArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(GetSize());
        for (const EEXObject* element : *this)
            StoreObject(ar, element);
        return;
    }
    DeleteAll();
    const int32_t count = ar.ReadElementCount();
    for (int32_t i = 0; i < count; ++i) {
        GrowForLoading(*this, i, count);
        // The array takes over ownership; a null record becomes a null entry.
        SetAt(i, LoadObject(ar).release());
    }
}

EEXObject* EEXObArray::Clone() const { return new EEXObArray(*this); }
