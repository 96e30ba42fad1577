// The tables of a set found by name, and the standard tables' names. Their texts are written in
// TableText.cpp.

#include "calc/tables/VarTableList.h"

#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace {
// Keeps a set's tables in an owning array in insertion order, beside a name map that points to the
// same objects. Lookups go through the map, and adding enters a table in both. Removing or
// replacing tables changes the array first and then rebuilds the map from it, since a leftover
// entry would point to a table the list no longer owns.
const std::string kOldPrefix = "OLD";
}  // namespace

void CVarTableList::RebuildTableMap() const
{
    m_tableMap.clear();
    for (EEXObject* element : m_tables) {
        auto* table = static_cast<CVarTable*>(element);
        table->m_inSet = true;
        m_tableMap.try_emplace(table->GetName(), table);
    }
}

CVarTable* CVarTableList::FindExactTable(const std::string& name) const
{
    auto it = m_tableMap.find(name);
    if (it != m_tableMap.end() && it->second->GetName() != name) {
        // A table was renamed behind the set's back: look again.
        RebuildTableMap();
        it = m_tableMap.find(name);
    }
    return it == m_tableMap.end() ? nullptr : it->second;
}

CVarTable* CVarTableList::FindTable(const std::string& name) const
{
    std::string_view rest = name;
    for (;;) {
        if (CVarTable* table = FindExactTable(std::string(rest)))
            return table;
        if (!IsCheckMode() || rest.compare(0, kOldPrefix.size(), kOldPrefix) != 0)
            return nullptr;
        // In check mode "OLDOLDx" is tried whole, then as "OLDx", then as "x"; each pass shortens
        // the name, so the loop ends.
        rest.remove_prefix(kOldPrefix.size());
    }
}

CVarTable* CVarTableList::GetTable(int index) const
{
    return static_cast<CVarTable*>(m_tables.GetAt(index));
}

const std::string& CVarTableList::GetTableName(int index) const
{
    return GetTable(index)->GetName();
}

CVarTable* CVarTableList::AppendToList(std::unique_ptr<CVarTable> table)
{
    CVarTable* added = table.get();
    added->m_inSet = true;
    const bool named = m_tableMap.try_emplace(added->GetName(), added).second;
    try {
        m_tables.Add(added);
    } catch (...) {
        // The unique_ptr still deletes the table as the exception leaves, so its map entry must
        // go. When named is false, the entry belongs to an earlier table and stays.
        if (named)
            m_tableMap.erase(added->GetName());
        throw;
    }
    table.release();  // the list owns it now
    return added;
}

std::unique_ptr<CVarTable> CVarTableList::TakeFromList(CVarTable* table)
{
    for (int i = 0; i < m_tables.GetSize(); ++i) {
        if (m_tables[i] == table) {
            m_tables.RemoveAt(i);
            break;
        }
    }
    // Ownership is taken whether or not the loop found the table, hence the caller's duty to pass
    // one of the list's.
    std::unique_ptr<CVarTable> taken(table);
    RebuildTableMap();
    return taken;
}

void CVarTableList::DeleteTables()
{
    m_tables.DeleteAll();
    m_tableMap.clear();
}

void CVarTableList::ReplaceTables(EEXObArray& tables)
{
    m_tables.DeleteAll();
    for (EEXObject* element : tables)
        m_tables.Add(element);
    // The elements now belong to this list, so the source must let go of them.
    tables.RemoveAll();
    RebuildTableMap();
}

void CVarTableList::ResetPrototypes()
{
    for (EEXObject* table : m_tables)
        static_cast<CVarTable*>(table)->ResetPrototypes();
}

bool CVarTableList::IsUserTableName(const std::string& name)
{
    return name != g_tableGlobals && name != g_tableSubjects && name != g_tableSummary &&
           name != g_tableClients && name != g_tableTreatments;
}

int CVarTableList::GetTreatmentNumber() const
{
    const CVarTable* globals = FindTable(g_tableGlobals);
    if (!globals)
        return -1;
    // Record 0, or the prototype while the table has no records.
    const CValueView cell = globals->GetValueCellByName(g_varTreatmentNumber, 0);
    if (!cell)
        return -1;
    CValueReal number;
    cell.AssignTo(number);
    const double value = std::trunc(number.GetValue());
    // The negated test also catches NaN, which fails both comparisons. It precedes the cast
    // because converting an out-of-range double to int is undefined: 3.9 gives 3, 3e9 gives -1.
    if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX)))
        return -1;
    return int(value);
}
