#pragma once
// The owning array of persistent objects, base of the program's object lists. It deletes its
// elements in its destructor, before it is loaded and before it takes a copy; the removal
// operations of the base (RemoveAt, RemoveAll, SetSize to a smaller size) drop entries without
// deleting them. Null entries are allowed.

#include "core/objects/EEXObject.h"
#include "platform/Array.h"

class EEXObArray : public EEXObject, public CArray<EEXObject*> {
    VX_DECLARE_CLASS(EEXObArray)
public:
    EEXObArray() = default;
    // A deep copy: the entries are clones of the source's entries.
    EEXObArray(const EEXObArray& source);
    EEXObArray& operator=(const EEXObArray& source);
    ~EEXObArray() override;

    // Deletes every element and empties the array.
    void DeleteAll() { DeleteAll(*this); }
    // Deletes every non-null element of any object-pointer array through its virtual
    // destructor, then empties the array (size 0, buffer freed).
    template <class T>
    static void DeleteAll(CArray<T*>& array);

    // Deletes the element at index and leaves a null entry; the size stays. An index at or past
    // the end does nothing; a negative index raises CInvalidArgException.
    void DeleteAt(int index);

    // Inserts count copies of element at index (see CArray::InsertAt). An owning array cannot
    // hold one object twice, so more than one copy of a non-null element is refused.
    void InsertAt(int index, EEXObject* element, int count = 1);

    // Unless source is this array: deletes the elements, then fills the array with clones of
    // the source's entries (null entries stay null).
    void Copy(const EEXObArray& source);

    // int32 count, then one object record per entry (null entries as the null record).
    // Loading deletes the elements held first.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;
};

// Deletes the elements of target and fills it with clones of the source's entries (null
// entries stay null). Copying an array onto itself does nothing.
void CopyClonedElements(CArray<EEXObject*>& target, const CArray<EEXObject*>& source);

// Deletes the elements of the array and then the array itself; null does nothing.
void DeleteObArray(EEXObArray* array);

template <class T>
void EEXObArray::DeleteAll(CArray<T*>& array)
{
    // Empty the array before the elements go, so that no destructor sees dangling entries.
    CArray<T*> elements;
    elements.Copy(array);
    array.RemoveAll();
    for (T* element : elements)
        delete element;
}
