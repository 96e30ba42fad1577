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
    uint64_t m_epoch = 0;  // 0: nothing found yet (the epoch never is 0)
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
// The next stamp of a context level (never 0, never repeated): a level pushed onto the context
// stack of any set takes a new one.
uint64_t NextLevelStamp();

// The binding epoch: a process-wide number that changes whenever something that compiled code
// looked up and kept may no longer hold: a structure generation renewed, a table renamed.
// Compiled code keeps what it looked up together with the epoch it looked it up in, and looks
// it up again when the epoch differs; while the epoch stays, what it kept is still right.
namespace binding_epoch_detail {
extern std::atomic<uint64_t> g_epoch;
}
inline uint64_t CurrentBindingEpoch()
{
    return binding_epoch_detail::g_epoch.load(std::memory_order_relaxed);
}
void RenewBindingEpoch();
