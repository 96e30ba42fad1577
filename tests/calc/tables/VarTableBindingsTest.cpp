// Bound runs of compiled code on a whole table set: the set and its bindings part must agree on
// the address that marks a run and its cells as the set's, or every read falls back to the full
// checks and every begin starts a new run.

#include "calc/tables/BoundCells.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
// A set with "globals" (one record, x = 2.5, y = 0) as its only level.
struct OneLevelSet {
    CMultiVarTable set{1};
    CPrecompiledCell x;
    CPrecompiledCell y;

    OneLevelSet()
    {
        set.AddRecord("globals");
        set.SetContext1("globals", 0);
        set.SetVariable("x", CValueReal(2.5), 0);
        set.SetVariable("y", CValueReal(0), 0);
        set.ClearChangeInfo();
        CVarTable* globals = set.FindTable("globals");
        for (auto [cell, name] : {std::pair{&x, "x"}, std::pair{&y, "y"}}) {
            cell->m_column = globals->FindColumn(name);
            cell->m_binding = set.BindTable(globals, 0);
        }
    }
};
}  // namespace

TEST(VarTableBindings, CellsTakenIntoARunOfTheSetAreReadAndWrittenThroughTheRun)
{
    OneLevelSet s;
    CPrecompiledRunBinding run;
    CChangeMark mark;
    {
        CBoundRunScope scope(s.set, run);
        EXPECT_TRUE(s.set.TakeIntoBoundRunUnread(s.x));
        EXPECT_TRUE(s.set.TakeIntoBoundRunUnread(s.y, &mark));
        EXPECT_TRUE(s.set.IsInActiveRun(s.x.m_cache));
        EXPECT_TRUE(s.set.IsInActiveRun(s.y.m_cache));
        EXPECT_EQ(ReadBoundNumber(s.set, s.x), 2.5);
        StoreBoundReal(s.set, s.y, 4.0, mark);
    }
    EXPECT_FALSE(s.set.IsInActiveRun(s.x.m_cache));
    EXPECT_EQ(s.set.FindTable("globals")->GetNumber(s.y.m_column, 0), 4.0);
    EXPECT_EQ(s.set.GetChangeInfo().GetSize(), 1);

    // The same run begun again on the unchanged set keeps its key: its checks still hold.
    const uint64_t key = run.m_key;
    {
        CBoundRunScope scope(s.set, run);
        EXPECT_EQ(run.m_key, key);
        EXPECT_EQ(CurrentBoundRunKey(), key);
    }
    // Another set is another run.
    OneLevelSet other;
    {
        CBoundRunScope scope(other.set, run);
        EXPECT_NE(run.m_key, key);
        EXPECT_FALSE(other.set.IsInActiveRun(s.x.m_cache));
    }
}
