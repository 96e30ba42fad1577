// The end of a session in any order: the application ends it with EndTurns and then Close, but a
// session that goes without either (an exception on the way, a test) or with them the other way
// round goes just as safely, and what waited for the end of a turn is written.

#include "session/runtime/SessionTestSupport.h"

#include "core/text/GlobalNames.h"
#include "platform/FileSystem.h"
#include "session/files/TreatmentsTable.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SessionEnd : public RunningSessionTest {};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SessionEnd, ASessionGoesSafelyWhicheverOfItsEndStepsRanBefore)
{
    enum Step { endTurns, close };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"neither", {}},
        {"EndTurns", {endTurns}},
        {"Close", {close}},
        {"EndTurns, Close", {endTurns, close}},
        {"Close, EndTurns", {close, endTurns}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSession();
        Session().CreateSessionTables();
        Session().GetSessionLog().Open(m_dir.Path(), "s1");
        CScheduler& scheduler = Session().GetScheduler();
        scheduler.SetFiles(m_dir.Path(), m_dir.Path(), "s1");
        const std::string treatmentsPath = scheduler.GetTreatmentsTable().GetPath();
        RemoveFile(treatmentsPath);
        {
            // A row of "treatments" whose file waits for the next turn's commit, which never
            // comes: the session ends first.
            CCommitScope scope(Session().GetTurnCommit());
            scheduler.AddRow(-1, "t.vxt", "menu");
            scheduler.GetTreatmentsTable().MarkModified();
            scheduler.SaveTreatmentsIfModified();
            scope.LeaveToNextTurn();
        }
        ASSERT_FALSE(PathExists(treatmentsPath));
        for (Step step : c.steps) {
            if (step == endTurns)
                Session().EndTurns();
            else
                Session().Close();
        }
        // Without the fix the turn commit, a member of the base, went after the scheduler whose
        // files it still named, and read them freed (AddressSanitizer stops here).
        m_scopedServices.reset();
        m_session.reset();
        EXPECT_NE(ReadWhole(treatmentsPath).find("t.vxt"), std::string::npos);
    }
}

}  // namespace
