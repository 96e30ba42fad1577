#pragma once
// The framework's growable array of plain elements (numbers, object pointers): a buffer, the
// size, the capacity and a growth step. Every index outside the array raises
// CInvalidArgException.

#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <type_traits>

template <class T>
class CArray {
    static_assert(std::is_trivially_copyable_v<T>, "CArray holds plain elements only");

public:
    using Element = T;

    CArray() = default;
    CArray(const CArray& other) { Copy(other); }
    CArray& operator=(const CArray& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    ~CArray() = default;

    int GetSize() const { return m_size; }
    int GetCount() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    int GetUpperBound() const { return m_size - 1; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowBy() const { return m_growBy; }

    // Sets the size; new elements are zero (null), elements cut off are dropped. A growth step
    // of 0 or more becomes the array's step (0: automatic, the capacity grows by the larger of 4
    // and the size). A negative size raises CInvalidArgException.
    void SetSize(int newSize, int growBy = -1);
    void RemoveAll() { SetSize(0); }

    T GetAt(int index) const { return m_data[CheckIndex(index)]; }
    void SetAt(int index, T element) { m_data[CheckIndex(index)] = element; }
    T& ElementAt(int index) { return m_data[CheckIndex(index)]; }
    const T& ElementAt(int index) const { return m_data[CheckIndex(index)]; }
    T& operator[](int index) { return ElementAt(index); }
    const T& operator[](int index) const { return ElementAt(index); }

    T* GetData() { return m_data.get(); }
    const T* GetData() const { return m_data.get(); }
    T* begin() { return m_data.get(); }
    T* end() { return m_data.get() + m_size; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_size; }

    // Appends the element; returns its index.
    int Add(T element)
    {
        int index = m_size;
        SetAtGrow(index, element);
        return index;
    }
    // Stores the element at index, growing the array to index + 1 when index is past the end.
    void SetAtGrow(int index, T element);
    // Inserts count copies of element at index, moving the following elements up; an index at
    // or past the end grows the array to index + count (the gap is zero).
    void InsertAt(int index, T element, int count = 1);
    // Removes count elements from index, moving the following elements down.
    void RemoveAt(int index, int count = 1);
    // Size and elements of the source.
    void Copy(const CArray& source);

protected:
    int CheckIndex(int index) const
    {
        if (index < 0 || index >= m_size)
            throw CInvalidArgException();
        return index;
    }

private:
    std::unique_ptr<T[]> m_data;
    int m_size = 0;
    int m_capacity = 0;
    int m_growBy = 0;
};

template <class T>
void CArray<T>::SetSize(int newSize, int growBy)
{
    if (newSize < 0)
        throw CInvalidArgException();
    if (growBy >= 0)
        m_growBy = growBy;

    if (newSize == 0) {
        m_data.reset();
        m_size = m_capacity = 0;
    } else if (!m_data) {
        m_data = std::make_unique<T[]>(newSize);  // value-initialised: zero / null
        m_size = m_capacity = newSize;
    } else if (newSize <= m_capacity) {
        if (newSize > m_size)
            std::fill(m_data.get() + m_size, m_data.get() + newSize, T{});
        m_size = newSize;
    } else {
        int64_t step = m_growBy > 0 ? m_growBy : std::max(4, m_size);
        int64_t capacity = std::min<int64_t>(int64_t(m_capacity) + step, INT_MAX);
        if (newSize >= capacity)
            capacity = newSize;
        auto data = std::make_unique<T[]>(size_t(capacity));
        std::copy(m_data.get(), m_data.get() + m_size, data.get());
        m_data = std::move(data);
        m_size = newSize;
        m_capacity = int(capacity);
    }
}

template <class T>
void CArray<T>::SetAtGrow(int index, T element)
{
    if (index < 0 || index == INT_MAX)
        throw CInvalidArgException();
    if (index >= m_size)
        SetSize(index + 1);
    m_data[index] = element;
}

template <class T>
void CArray<T>::InsertAt(int index, T element, int count)
{
    if (index < 0 || count < 1)
        throw CInvalidArgException();
    if (index >= m_size) {
        if (int64_t(index) + count > INT_MAX)
            throw CInvalidArgException();
        SetSize(index + count);
    } else {
        if (int64_t(m_size) + count > INT_MAX)
            throw CInvalidArgException();
        int oldSize = m_size;
        SetSize(m_size + count);
        std::copy_backward(m_data.get() + index, m_data.get() + oldSize,
                           m_data.get() + oldSize + count);
    }
    std::fill(m_data.get() + index, m_data.get() + index + count, element);
}

template <class T>
void CArray<T>::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || int64_t(index) + count > m_size)
        throw CInvalidArgException();
    std::copy(m_data.get() + index + count, m_data.get() + m_size, m_data.get() + index);
    m_size -= count;
}

template <class T>
void CArray<T>::Copy(const CArray& source)
{
    if (this == &source)
        return;
    SetSize(source.m_size);
    if (source.m_size > 0)
        std::copy(source.m_data.get(), source.m_data.get() + source.m_size, m_data.get());
}

// While count stored elements are read one by one into array: makes room for the element at
// index. The array grows with the elements actually read, so that a damaged count ends at the
// end of the data instead of allocating its full size first; once all are read the size is
// count.
template <class T>
void GrowForLoading(CArray<T>& array, int index, int count)
{
    constexpr int kChunk = 4096;
    if (index >= array.GetSize())
        array.SetSize(int(std::min<int64_t>(count, int64_t(index) + std::max(kChunk, index))));
}
