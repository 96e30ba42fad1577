#pragma once
// Owned members of the language's statements, designations and launch options: deep copies and
// object records of objects held through std::unique_ptr.

#include "core/objects/EEXObject.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"

#include <memory>

// A deep copy of the owned object, or null.
template <class T>
std::unique_ptr<T> CloneOwned(const std::unique_ptr<T>& object)
{
    return CloneAs(object.get());
}

// Reads an object record that must hold an object of class T or be the null record; a record
// of another class is refused (archive error, cause 6).
template <class T>
std::unique_ptr<T> LoadOwned(CVersionArchive& ar)
{
    return LoadObjectAs<T>(ar);
}

// As LoadOwned, for a member that is never absent: the null record is refused too.
template <class T>
std::unique_ptr<T> LoadRequired(CVersionArchive& ar)
{
    std::unique_ptr<T> object = LoadOwned<T>(ar);
    if (!object)
        throw CArchiveException(CArchiveException::badClass, "missing object");
    return object;
}

// A stored int32 that must lie in [low, high]; anything else marks a damaged stream.
inline int32_t ReadInt32InRange(CVersionArchive& ar, int32_t low, int32_t high)
{
    const int32_t value = ar.ReadInt32();
    if (value < low || value > high)
        throw CArchiveException(CArchiveException::badSchema, "value out of range");
    return value;
}
