#pragma once
// Arrays of numbers with a plain stored layout: int32 count, then the raw elements. The 4-byte
// integer arrays also serve as sorted sets (record numbers), kept in ascending unsigned order.

#include "core/containers/SortedSearch.h"
#include "platform/Array.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

class CArchive;

template <class T>
class CNumberArray : public CObject, public CArray<T> {
    static constexpr bool kIsSet = std::is_integral_v<T> && sizeof(T) == 4;

public:
    // int32 count, then count elements. Loading sets the size to the stored count; a negative
    // or absurd count, or data that ends early, raises CArchiveException.
    virtual void Serialize(CArchive& ar);

    // Sorted-set operations; elements compare as unsigned 32-bit values.

    // True with the value's index in position when present; otherwise false with the index at
    // which it would be inserted.
    bool FindSortedPosition(T value, int& position) const requires kIsSet
    {
        const uint32_t v = uint32_t(value);
        // Record numbers mostly come in ascending order: the last element first.
        if (const int size = this->GetSize(); size > 0) {
            const uint32_t last = uint32_t(this->GetData()[size - 1]);
            if (v >= last) {
                position = v == last ? size - 1 : size;
                return v == last;
            }
        }
        return FindSortedIndex(
            this->GetSize(),
            [&](int i) {
                const uint32_t e = uint32_t(this->GetData()[i]);
                return v < e ? -1 : (v == e ? 0 : 1);
            },
            position);
    }
    bool FindSorted(T value) const requires kIsSet
    {
        int position;
        return FindSortedPosition(value, position);
    }
    // Inserts the value at its sorted place unless it is present already.
    void AddSorted(T value) requires kIsSet
    {
        int position;
        if (!FindSortedPosition(value, position))
            this->InsertAt(position, value);
    }
    // Removes every element equal to value, keeping the order; returns the new size.
    int RemoveValue(T value) requires kIsSet
    {
        T* end = std::remove(this->begin(), this->end(), value);
        this->SetSize(int(end - this->begin()));
        return this->GetSize();
    }
};

extern template class CNumberArray<int32_t>;
extern template class CNumberArray<uint32_t>;
// The real arrays instantiate only what they define out of line: clang 14 would instantiate
// the set operations too, whose constraints the real types do not satisfy.
extern template void CNumberArray<float>::Serialize(CArchive&);
extern template void CNumberArray<double>::Serialize(CArchive&);

class CLongArray : public CNumberArray<int32_t> {
public:
    // For each index i a tab and "%d." of i.
    void WriteIndexLabels(std::string& text) const;
    // For each element a tab and the element formatted with the printf format.
    void WriteValues(std::string& text, const char* format) const;
};

class CUINTArray : public CNumberArray<uint32_t> {};

// A set of record numbers.
class CItemIDArray : public CUINTArray {};

class CFloatArray : public CNumberArray<float> {
public:
    void WriteIndexLabels(std::string& text) const;
    // For each element a tab and NumberToString of it.
    void WriteValues(std::string& text) const;
};

class CDoubleArray : public CNumberArray<double> {
public:
    void WriteIndexLabels(std::string& text) const;
    // For each element a tab and NumberToString of it.
    void WriteValues(std::string& text) const;
};
