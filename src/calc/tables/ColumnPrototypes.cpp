// The list of column prototypes, shared by the columns made together.

#include "calc/tables/ColumnPrototypes.h"

#include <algorithm>
#include <utility>

// Columns name their prototype by its position in m_owners, so each operation here has to keep
// those positions and the per-owner column counts in step. The copy therefore keeps an emptied
// entry as null: leaving it out would shift the numbers copied in m_columnOwners. Replace splits a
// column off a shared owner, and Truncate frees a value once its last column goes.
CColumnPrototypes::CColumnPrototypes(const CColumnPrototypes& other)
    : m_columnOwners(other.m_columnOwners)
{
    m_owners.reserve(other.m_owners.size());
    for (const Owner& owner : other.m_owners)
        m_owners.push_back(
            {std::unique_ptr<CValue>(owner.value ? owner.value->Clone() : nullptr), owner.columns});
}

CColumnPrototypes& CColumnPrototypes::operator=(const CColumnPrototypes& other)
{
    if (this != &other)
        *this = CColumnPrototypes(other);
    return *this;
}

void CColumnPrototypes::Reserve(size_t columns)
{
    if (m_columnOwners.capacity() < columns)
        m_columnOwners.reserve(std::max(columns, 2 * m_columnOwners.size()));
}

void CColumnPrototypes::Append(std::unique_ptr<CValue> value, int count)
{
    const uint32_t owner = uint32_t(m_owners.size());
    m_owners.push_back({std::move(value), uint32_t(count)});
    try {
        m_columnOwners.insert(m_columnOwners.end(), size_t(count), owner);
    } catch (...) {
        m_owners.pop_back();
        throw;
    }
}

void CColumnPrototypes::Replace(int column, const CValue& prototype)
{
    // The copy is made before the old value goes (the prototype may be this column's own).
    std::unique_ptr<CValue> value(prototype.Clone());
    uint32_t& owner = m_columnOwners[size_t(column)];
    if (m_owners[owner].columns == 1) {
        m_owners[owner].value = std::move(value);
        return;
    }
    // The new owner is added before any count changes, so a failed allocation leaves the column on
    // its shared prototype. The reference owner points into m_columnOwners and survives the growth
    // of m_owners.
    m_owners.push_back({std::move(value), 1});
    --m_owners[owner].columns;
    owner = uint32_t(m_owners.size() - 1);
}

void CColumnPrototypes::ResetAll()
{
    for (Owner& owner : m_owners)
        if (owner.value)
            owner.value->Reset();
}

void CColumnPrototypes::Truncate(int count)
{
    if (count >= GetSize())
        return;
    for (size_t column = size_t(count); column < m_columnOwners.size(); ++column) {
        Owner& owner = m_owners[m_columnOwners[column]];
        if (--owner.columns == 0)
            owner.value.reset();
    }
    m_columnOwners.resize(size_t(count));
    // Only emptied entries at the end can be dropped; one in the middle stays, because later
    // owners are named by position.
    while (!m_owners.empty() && !m_owners.back().value)
        m_owners.pop_back();
}

void CColumnPrototypes::Clear()
{
    m_owners.clear();
    m_columnOwners.clear();
}
