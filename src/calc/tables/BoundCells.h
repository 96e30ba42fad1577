#pragma once
// The reads and writes of compiled code through a bound cell (CPrecompiledCell), answered from
// what the cell's cache noted at the last full check of its binding while the binding epoch and
// the stamp of the binding's level are unchanged: a stamp compared, the level's record read and
// checked against the table's records, the cell read or written. Otherwise (the first use, the
// cells moved, another level, another set, a record outside the table, a column of another
// kind) the set checks the binding in full, as GetBoundTable does, and notes it again.
//
// The results are those of GetBoundReal and StoreAndRecord: the same cells read and written,
// the same changes recorded, the same messages.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarTable.h"

#include <cstdint>

// The number of the cell's real or int cell at its level's record (0 for other types).
inline double ReadBoundNumber(CMultiVarTable& tables, const CPrecompiledCell& cell)
{
    const CPrecompiledCellCache& cache = cell.m_cache;
    const int contextIndex = cell.m_binding.m_contextIndex;
    if (cache.m_epoch == CurrentBindingEpoch() &&
        tables.IsLevelStamp(contextIndex, cache.m_levelStamp)) {
        const int32_t record = tables.GetLevelRecord(contextIndex);
        if (uint32_t(record) < uint32_t(cache.m_records)) {
            if (cache.m_reals)
                return cache.m_reals[record];
            if (cache.m_ints)
                return cache.m_ints[record];
        }
    }
    return tables.ReadBoundNumberChecked(cell);
}

// Stores the real into the cell's cell at its level's record and records the change (mark is
// the store's own, CMultiVarTable::StoreAndRecord).
inline void StoreBoundReal(CMultiVarTable& tables, const CPrecompiledCell& cell, double value,
                           CChangeMark& mark)
{
    const CPrecompiledCellCache& cache = cell.m_cache;
    const int contextIndex = cell.m_binding.m_contextIndex;
    if (cache.m_reals && cache.m_epoch == CurrentBindingEpoch() &&
        tables.IsLevelStamp(contextIndex, cache.m_levelStamp)) {
        const int32_t record = tables.GetLevelRecord(contextIndex);
        if (uint32_t(record) < uint32_t(cache.m_records)) {
            CVarTable* table = cell.m_binding.m_table;
            table->SetRealAt(cell.m_column, record, value);
            if (mark.m_epoch == cache.m_epoch && mark.m_table == table &&
                mark.m_column == cell.m_column)
                mark.m_entry->MarkChangedAt(uint32_t(record), mark.m_slot, cell.m_column);
            else
                tables.MarkStore(table, cell.m_column, record, mark);
            return;
        }
    }
    tables.StoreBoundRealChecked(cell, value, mark);
}
