#pragma once
// Where compiled code found a table, and how it knows that the table is still the one it found.
//
// A table set and every table carry a structure generation: a number from one process-wide
// sequence, renewed whenever a table leaves the set (removed, replaced, all deleted, the set
// copied or loaded) or a table's existing columns are reshaped (cleared, copied over, loaded).
// Adding tables and appending variables keep it: what was bound stays where it is. Because
// the numbers are never reused, a binding also refuses a set other than the one it was made in.
//
// Temporary iterator tables come and go with every iteration and never renew the set's
// generation; code bound inside an iterator level is bound to the level, and uses whatever
// temporary table the level has when it runs.
//
// Compiled code checks a binding fully once and then, while nothing that the check relied on can
// have changed, reads and writes without checking again (CPrecompiledCell below).
//
// A compiled program goes further: it binds itself once per run (CPrecompiledRunBinding below)
// and its reads and stores then check nothing at all.

#include <atomic>
#include <cstdint>

class CVarTable;

struct CPrecompiledBinding {
    CVarTable* m_table = nullptr;  // not owned
    // The level (counted from the outermost) the table was found at; -1 for a table found by
    // name, which is then not tied to a level.
    int32_t m_contextIndex = -1;
    uint64_t m_setGeneration = 0;
    uint64_t m_tableGeneration = 0;
    // The table is the level's own temporary iterator table.
    bool m_iteratorLevel = false;
};

// A column that compiled code reads or writes at the record its binding's level stands on, with
// what the last full check of the binding found (BoundCells.h). What was found stays right while
// the binding epoch (below) and the stamp of the level are the ones noted: the cells of the
// column have not moved, the table has not changed its records, and the level still stands on
// the table. Kept only for a binding to a level that is not an iterator level.
struct CPrecompiledCellCache {
    // The key of the bound run (CPrecompiledRunBinding) that took the cell in, and its set:
    // while that run is active, what the cache holds is right for that set and the level's
    // record is one of the table's. 0: none (keys are never 0).
    uint64_t m_runKey = 0;
    const void* m_runSet = nullptr;  // compared only
    uint64_t m_epoch = 0;            // 0: nothing found yet (the epoch never is 0)
    uint64_t m_levelStamp = 0;
    int32_t m_records = 0;
    // The cells of a real or of an int column (both null for a column of another kind).
    const double* m_reals = nullptr;
    const int32_t* m_ints = nullptr;
};

struct CPrecompiledCell {
    CPrecompiledBinding m_binding;
    int32_t m_column = -1;
    mutable CPrecompiledCellCache m_cache;
};

// The next number of the structure generations (never 0, never repeated). Renews the binding
// epoch too.
uint64_t NextStructureGeneration();
// The same number without renewing the epoch: for a table, which renews the epoch itself while
// it belongs to a set (CVarTable::CellsMoved).
uint64_t NextTableStructureGeneration();
// The next stamp of a context level (never 0, never repeated): a level pushed onto the context
// stack of any set takes a new one.
uint64_t NextLevelStamp();

// The binding epoch: a process-wide number that changes whenever something that compiled code
// looked up and kept may no longer hold: a structure generation renewed, a table renamed, the
// cells of a column moved. Compiled code finds its tables only in sets, so a table that was never
// in one (the tables that a thread builds from a client's message) moves its cells without
// renewing it. Compiled code keeps what it looked up together with the epoch it
// looked it up in, and looks it up again when the epoch differs; while the epoch stays, what it
// kept is still right. Renewing the epoch also ends the active bound run (below).
namespace binding_epoch_detail {
extern std::atomic<uint64_t> g_epoch;
extern std::atomic<uint64_t> g_boundRunKey;
}  // namespace binding_epoch_detail
inline uint64_t CurrentBindingEpoch()
{
    return binding_epoch_detail::g_epoch.load(std::memory_order_relaxed);
}
void RenewBindingEpoch();

// ---- Bound runs ---------------------------------------------------------------------------------
// A compiled program (CCalcProgram) holds a CPrecompiledRunBinding and begins a bound run with it
// before its statements (CMultiVarTable::BeginBoundRun): the binding is checked in a few steps
// (the same set and structure generation, the same epoch, and each level its cells stand on
// still the same level at a record of its table), or, when that fails, started anew under a new
// key. At most one bound run is active in the process; its key is the active key.
//
// A cell that is read or written while a run is active, and whose binding its full check (or its
// cache) finds right, is taken into the run: its level is noted in the binding and its cache
// carries the run's key. From then on, while that key is active, the cell is read and written
// without any check. The key stays active only while nothing the run relied on can change:
// renewing the binding epoch, and any change of any context stack (a level pushed, removed,
// replaced or moved to another record), end the active run at once (EndBoundRun); the program
// begins it again, with the same few checks, at its next statement. A run whose program returns
// ends too, so that no key stays active outside the program that owns it.

// No bound run is active.
inline constexpr uint64_t kNoBoundRun = ~uint64_t(0);

inline uint64_t CurrentBoundRunKey()
{
    return binding_epoch_detail::g_boundRunKey.load(std::memory_order_relaxed);
}
// Ends the active bound run (its program begins it again when it goes on).
inline void EndBoundRun()
{
    // Written only when a run is active: tables are made and changed on several threads (a
    // client reads its messages on its own), and a store each time would make them all contend
    // for the one line.
    if (binding_epoch_detail::g_boundRunKey.load(std::memory_order_relaxed) != kNoBoundRun)
        binding_epoch_detail::g_boundRunKey.store(kNoBoundRun, std::memory_order_relaxed);
}
// Makes the key the active one (CMultiVarTable::BeginBoundRun).
inline void ActivateBoundRunKey(uint64_t key)
{
    binding_epoch_detail::g_boundRunKey.store(key, std::memory_order_relaxed);
}
// A key for a bound run begun anew (never 0, never kNoBoundRun, never repeated).
uint64_t NextBoundRunKey();

// The form without bound runs, for tests that compare the two: while a CPerStoreChecksScope is
// alive no bound run becomes active, so every read and store of compiled code checks its
// binding (from its cache or in full), and every store marks its change in full.
namespace binding_epoch_detail {
extern int g_perStoreChecks;
}
inline bool PerStoreChecks() { return binding_epoch_detail::g_perStoreChecks > 0; }

class CPerStoreChecksScope {
public:
    CPerStoreChecksScope() { ++binding_epoch_detail::g_perStoreChecks; }
    ~CPerStoreChecksScope() { --binding_epoch_detail::g_perStoreChecks; }
    CPerStoreChecksScope(const CPerStoreChecksScope&) = delete;
    CPerStoreChecksScope& operator=(const CPerStoreChecksScope&) = delete;
};

// A context level that cells of a bound run stand on, as it was when they were taken in: its
// stamp and the number of records of its table.
struct CPrecompiledRunLevel {
    int32_t m_contextIndex = -1;
    int32_t m_records = 0;
    uint64_t m_stamp = 0;
};

struct CPrecompiledRunBinding {
    // Levels beyond these are not taken into the run (their cells are checked as usual).
    static constexpr int kMaxLevels = 4;

    uint64_t m_key = 0;           // 0: never begun
    const void* m_set = nullptr;  // the table set, not owned; compared only
    uint64_t m_setGeneration = 0;
    uint64_t m_epoch = 0;
    int32_t m_levelCount = 0;
    CPrecompiledRunLevel m_levels[kMaxLevels];
};
