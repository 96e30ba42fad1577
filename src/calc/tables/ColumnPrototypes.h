#pragma once
// The prototypes of a table's columns: the value that fixes a column's type and is copied into
// the column's cells of new records.
//
// A column names its prototype by number in a list of owned values; columns made with one
// prototype together (an array's element columns) share one copy, which is owned once and
// counts its columns. A prototype is never changed through a column (only all of them are
// reset together, or one column is given a prototype of its own), so the sharing is not seen.
//
// Invariants: every column names an owned value; a value's count is the number of columns that
// name it.

#include "calc/values/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CColumnPrototypes {
public:
    CColumnPrototypes() = default;
    // Deep copies: each shared value is copied once and stays shared by the same columns.
    CColumnPrototypes(const CColumnPrototypes& other);
    CColumnPrototypes& operator=(const CColumnPrototypes& other);
    CColumnPrototypes(CColumnPrototypes&&) noexcept = default;
    CColumnPrototypes& operator=(CColumnPrototypes&&) noexcept = default;

    int GetSize() const { return int(m_columnOwners.size()); }
    // The prototype of the column (0 <= column < GetSize(), unchecked).
    const CValue& Get(int column) const { return *m_owners[m_columnOwners[size_t(column)]].value; }

    // Room for columns columns (so many, not so many more).
    void Reserve(size_t columns);
    // Appends count columns (count > 0) that share the value as their prototype.
    void Append(std::unique_ptr<CValue> value, int count);
    // Gives the column a copy of prototype (which may be the column's own) as its own.
    void Replace(int column, const CValue& prototype);
    // Resets every prototype to the default of its type.
    void ResetAll();
    // Keeps the first count columns.
    void Truncate(int count);
    void Clear();

private:
    struct Owner {
        std::unique_ptr<CValue> value;  // null once no column names it
        uint32_t columns;               // the columns that name it
    };

    std::vector<Owner> m_owners;
    std::vector<uint32_t> m_columnOwners;  // per column: its entry of m_owners
};
