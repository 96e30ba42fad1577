#pragma once
// The reads and writes of compiled code through a bound cell (CPrecompiledCell), in three tiers:
// - a cell taken into the active bound run of its program (PrecompiledBinding.h) reads and
//   writes its cell at once: the run's begin checked all that the cell relies on;
// - otherwise, from what the cell's cache noted at the last full check of its binding while the
//   binding epoch and the stamp of the binding's level are unchanged: a stamp compared, the
//   level's record read and checked against the table's records, the cell read or written;
// - otherwise (the first use, the cells moved, another level, another set, a record outside the
//   table, a column of another kind) the set checks the binding in full, as GetBoundTable does,
//   and notes it again.
// The second and the third tier take the cell into an active bound run.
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
    // Taken into the active bound run: nothing to check.
    if (cache.m_runKey == CurrentBoundRunKey() && cache.m_runSet == &tables) {
        const int32_t record = tables.GetLevelRecord(contextIndex);
        return cache.m_reals ? cache.m_reals[record] : double(cache.m_ints[record]);
    }
    if (cache.m_epoch == CurrentBindingEpoch() &&
        tables.IsLevelStamp(contextIndex, cache.m_levelStamp)) {
        const int32_t record = tables.GetLevelRecord(contextIndex);
        if (uint32_t(record) < uint32_t(cache.m_records) && (cache.m_reals || cache.m_ints)) {
            if (CurrentBoundRunKey() != kNoBoundRun)
                tables.TakeIntoBoundRun(cell);
            return cache.m_reals ? cache.m_reals[record] : double(cache.m_ints[record]);
        }
    }
    return tables.ReadBoundNumberChecked(cell);
}

// The change of a store into the record recorded through the store's mark, as StoreAndRecord
// records it, for a store whose mark a bound run holds (entry: the mark's entry).
inline void MarkStoreInBoundRun(EEXDBChangeInfo& entry, CChangeMark& mark, int column,
                                int32_t record)
{
    if (!entry.IsMarkedChanged(uint32_t(record), mark.m_listedRound))
        entry.MarkChangedNoting(uint32_t(record), mark.m_slot, column, mark.m_listedRound);
}
inline void MarkStoreInBoundRun(CChangeMark& mark, int column, int32_t record)
{
    MarkStoreInBoundRun(*mark.m_entry, mark, column, record);
}

// The store of a real into a cell of a real column taken into the active bound run with its
// mark: the cell written at the record (cells: the column's cells as the run found them) and
// the change recorded.
inline void StoreRealInBoundRun(CVarTable& table, const double* cells, int column, int32_t record,
                                double value, CChangeMark& mark)
{
    table.SetRealAtCells(cells, column, record, value);
    MarkStoreInBoundRun(mark, column, record);
}

// Stores the real into the cell's cell at its level's record and records the change (mark is
// the store's own, CMultiVarTable::StoreAndRecord).
inline void StoreBoundReal(CMultiVarTable& tables, const CPrecompiledCell& cell, double value,
                           CChangeMark& mark)
{
    const CPrecompiledCellCache& cache = cell.m_cache;
    // Taken into the active bound run as a store (a real column, its mark found): nothing to
    // check.
    if (cache.m_runKey == CurrentBoundRunKey() && cache.m_runSet == &tables && cache.m_reals) {
        StoreRealInBoundRun(*cell.m_binding.m_table, cache.m_reals, cell.m_column,
                            tables.GetLevelRecord(cell.m_binding.m_contextIndex), value, mark);
        return;
    }
    tables.StoreBoundRealUnbound(cell, value, mark);
}
