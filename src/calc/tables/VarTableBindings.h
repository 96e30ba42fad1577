#pragma once
// The reads and writes of compiled code into a table set: by bound position (a table, the
// context index of its level and a column), through bindings that are checked against the set
// before use (PrecompiledBinding.h), and in bound runs of whole programs. A part of the set
// (CMultiVarTable derives from it): it stands on the context stack, where a bound position finds
// its record, and on the change records, where a compiled store records its change.
//
// Invariants:
// - The record of a bound position is that of its context index; a context index outside the
//   stack raises CInvalidArgException. No trial items are made or seen (those are the reads and
//   writes by name, MultiVarTable.h).
// - A binding fits the set while the set's structure generation, the table's structure
//   generation and the table of its level are those it was made with; a binding that no longer
//   fits reads 0 and writes nothing, and the program error is shown once per generation.
// - A bound run (CBoundRunScope) is active only while its key is the active key; every change of
//   the context stack ends it (EndBoundRun). A cell or a run belongs to this object by its
//   address (m_runSet, m_set): only this class sets and compares those addresses.

#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarTableChanges.h"
#include "calc/tables/VarTableContextStack.h"

#include <cstdint>
#include <string>

class CValue;
class CVarTable;

class CVarTableBindings : public CVarTableContextStack, public CVarTableChanges {
public:
    // ---- Access by bound position (compiled code) --------------------------------------------

    // CVarTable::SetValue (type-checked, with its message on a mismatch); whether the value
    // was stored. A record that the table does not have is reported like a write by name into
    // it, and nothing is stored.
    bool SetValue(CVarTable* table, int contextIndex, int column, const CValue& value);
    // The number of a real or int cell (0 for other types).
    double GetReal(CVarTable* table, int contextIndex, int column);
    bool SetReal(CVarTable* table, int contextIndex, int column, double value);
    // The text of a string cell (the display text of other types).
    std::string GetString(CVarTable* table, int contextIndex, int column);
    bool SetString(CVarTable* table, int contextIndex, int column, const std::string& value);
    // The int32 payload of a colour, boolean (0/1) or int cell (0 for other types); the two
    // are one operation.
    int32_t GetColor(CVarTable* table, int contextIndex, int column);
    bool SetColor(CVarTable* table, int contextIndex, int column, int32_t value);
    int32_t GetBoolean(CVarTable* table, int contextIndex, int column);
    bool SetBoolean(CVarTable* table, int contextIndex, int column, int32_t value);
    // The store of a compiled assignment: SetValue, and when the value was stored the change
    // of the column's variable in the record of the context index is recorded (with the
    // column as hint; not for a new record). Trial mode is not looked at. mark is the store's
    // own: it keeps where the change is recorded.
    bool StoreAndRecord(CVarTable* table, int contextIndex, int column, const CValue& value,
                        CChangeMark& mark);

    // ---- Bindings of compiled code (PrecompiledBinding.h) -------------------------------------

    // A binding of the table, found at the context index (-1: found by name, no level). A
    // temporary iterator table is bound to its level, found by name too: such a binding can
    // be used only while that level is on the stack.
    CPrecompiledBinding BindTable(CVarTable* table, int contextIndex) const;
    // The table to read or write through the binding now: the bound table, or for an iterator
    // level the level's current temporary table. Null when the binding no longer fits the set
    // (a table replaced or reshaped, another set, another table at the level); the program
    // error is then shown once per generation of the set. A context index outside the stack
    // raises CInvalidArgException.
    CVarTable* GetBoundTable(const CPrecompiledBinding& binding);
    // GetReal of the column at the binding's level through GetBoundTable; 0 when the binding
    // no longer fits the set. The read of a compiled real variable.
    double GetBoundReal(const CPrecompiledBinding& binding, int column);
    // Whether the binding still fits the set (nothing shown, nothing raised).
    bool IsBindingCurrent(const CPrecompiledBinding& binding) const;
    // The reads and writes of compiled code through a bound cell: BoundCells.h answers them
    // from the cell's cache while it holds and otherwise calls these, which check the binding
    // fully (as GetBoundTable) and note what they found in the cache.
    // GetBoundReal of the cell's column.
    double ReadBoundNumberChecked(const CPrecompiledCell& cell);
    // The store of a real through the cell: StoreAndRecord of a real value.
    void StoreBoundRealChecked(const CPrecompiledCell& cell, double value, CChangeMark& mark);
    // The store of a real through a cell outside a bound run: from the cell's cache while it
    // holds, else StoreBoundRealChecked.
    void StoreBoundRealUnbound(const CPrecompiledCell& cell, double value, CChangeMark& mark);
    // Shows the message about compiled code that no longer fits the set, once per generation.
    void ReportStaleCompiledCode();

    // ---- Bound runs of compiled programs (PrecompiledBinding.h) ----------------------------
    // A program begins its runs through a CBoundRunScope.

    // Takes the cell into the active bound run when a run of this set is active and the cell's
    // cache holds what its binding gives now (a numeric column of a level's own table at a
    // record of it): its level is noted in the run and its cache carries the run's key. For a
    // store (mark given) the mark must hold the cell's table and column.
    void TakeIntoBoundRun(const CPrecompiledCell& cell, const CChangeMark* mark = nullptr);
    // Takes the cell into the active bound run without reading or writing it, for code that
    // then reads (mark null) or writes (with the store's mark) its cells directly while the
    // run's key is active: true when the binding fits the set now (nothing is shown when it does
    // not), its cache holds what the binding gives (a numeric column, for a write a real one,
    // of a level's own table at a record of it) and it was taken in. For a write the mark is
    // found; no change is recorded.
    bool TakeIntoBoundRunUnread(const CPrecompiledCell& cell, CChangeMark* mark = nullptr);
    // Whether a cell's cache was taken into the active run of this set (BoundCells.h).
    bool IsInActiveRun(const CPrecompiledCellCache& cache) const
    {
        return cache.m_runKey == CurrentBoundRunKey() && cache.m_runSet == this;
    }

protected:
    CVarTableBindings() = default;
    ~CVarTableBindings() = default;

    // Whether the record is one of the table's.
    static bool IsRecordOf(const CVarTable& table, int record);
    // Reports a program's write into a record that does not exist.
    static void ShowNoSuchRecord(const std::string& name, const CVarTable& table, int record);

private:
    friend class CBoundRunScope;

    // GetBoundTable (VarTableBindings.cpp).
    CVarTable* BoundTableOf(const CPrecompiledBinding& binding);
    // Notes in the cell's cache what the binding, found current at the table, gives.
    void NoteBoundCell(const CPrecompiledCell& cell, const CVarTable& table) const;

    // Begins a bound run of the binding on this set: the binding is checked (this set, its
    // structure generation, the binding epoch, and each of its levels still on the stack with
    // its stamp, at a record of its table) or, when that fails, started anew with no levels and
    // a new key; then its key is the active key. Not while a CPerStoreChecksScope is alive.
    void BeginBoundRun(CPrecompiledRunBinding& run)
    {
        m_boundRun = &run;
        if (IsBoundRunCurrent(run) && !PerStoreChecks())
            ActivateBoundRunKey(run.m_key);
        else
            BeginBoundRunAnew(run);
    }
    // Whether the binding's checks above hold.
    bool IsBoundRunCurrent(const CPrecompiledRunBinding& run) const
    {
        if (run.m_key == 0 || run.m_set != this ||
            run.m_setGeneration != GetStructureGeneration() || run.m_epoch != CurrentBindingEpoch())
            return false;
        for (int i = 0; i < run.m_levelCount; ++i) {
            const CPrecompiledRunLevel& level = run.m_levels[i];
            if (!IsLevelStamp(level.m_contextIndex, level.m_stamp) ||
                uint32_t(GetLevelRecord(level.m_contextIndex)) >= uint32_t(level.m_records))
                return false;
        }
        return true;
    }
    // BeginBoundRun when the checks failed or per-store checks are asked for.
    void BeginBoundRunAnew(CPrecompiledRunBinding& run);

    // The bound run begun on this set last while its program runs (CBoundRunScope), else null.
    CPrecompiledRunBinding* m_boundRun = nullptr;
    // The structure generation for which ReportStaleCompiledCode showed its message.
    uint64_t m_staleReportedGeneration = 0;
};

// A bound run of a compiled program on the set for the lifetime of the scope: begun at once,
// begun again by Resume whenever it has ended meanwhile, and ended when the scope ends (also by
// an exception); the run of an enclosing program is then begun again by its own Resume.
class CBoundRunScope {
public:
    CBoundRunScope(CVarTableBindings& tables, CPrecompiledRunBinding& run)
        : m_tables(tables), m_run(run), m_outer(tables.m_boundRun)
    {
        m_tables.BeginBoundRun(m_run);
    }
    ~CBoundRunScope()
    {
        m_tables.m_boundRun = m_outer;
        EndBoundRun();
    }
    CBoundRunScope(const CBoundRunScope&) = delete;
    CBoundRunScope& operator=(const CBoundRunScope&) = delete;

    void Resume()
    {
        if (CurrentBoundRunKey() != m_run.m_key)
            m_tables.BeginBoundRun(m_run);
    }

private:
    CVarTableBindings& m_tables;
    CPrecompiledRunBinding& m_run;
    CPrecompiledRunBinding* m_outer;
};
