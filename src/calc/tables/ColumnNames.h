#pragma once
// The names of a table's columns in column order, with the index that finds a column by its
// name.
//
// The names stand one after another in one buffer of characters, each column keeping where its
// name ends: a table whose array has hundreds of thousands of elements has no string object per
// name. The index is open addressing over column numbers (a slot keeps a name's hash and its
// column), at most three quarters full, without a heap node per name.
//
// Invariants: as many ends as names, ascending; the index maps each name to the last column of
// that name (exact, case-sensitive comparison).
//
// A name's view (Get) stays valid until names are appended, removed or assigned.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CColumnNames {
public:
    int GetSize() const { return int(m_ends.size()); }
    bool IsEmpty() const { return m_ends.empty(); }
    // The name of the column (0 <= column < GetSize(), unchecked).
    std::string_view Get(int column) const
    {
        const uint32_t begin = column == 0 ? 0 : m_ends[size_t(column) - 1];
        return std::string_view(m_chars.data() + begin, m_ends[size_t(column)] - begin);
    }
    // The last column of that name, -1 if none.
    int Find(std::string_view name) const;
    // Every name, in column order.
    std::vector<std::string> ToStrings() const;

    // Room for names more names with chars characters in all, to be appended without moving
    // the lists (which grow geometrically).
    void Reserve(size_t names, size_t chars);
    // Appends the name of the next column; an equal earlier name maps to the new column from now
    // on. The name may be a view of one of these names.
    void Append(std::string_view name);
    // Keeps the names of the first count columns.
    void Truncate(int count);
    void Clear();

private:
    // Trivial, so that a new list of slots is filled in one pass.
    struct Slot {
        uint32_t hash;
        int32_t column;  // -1: empty
    };

    // Room in the index for names names.
    void ReserveSlots(size_t names);
    // Maps the column's name to the column (an equal name's column is replaced).
    void Index(int column);

    std::string m_chars;           // the names one after another
    std::vector<uint32_t> m_ends;  // per column: the end of its name in m_chars
    std::vector<Slot> m_slots;     // a power of two of them, or none
};
