// A running treatment with scripted clients over loopback: started through the application, it
// runs its periods (the stage clock ends each stage) and ends; the clients see every period's
// tables.

#include "LoopbackAppTest.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/game/Game.h"

#include <gtest/gtest.h>

namespace {

using GameRunTest = CLoopbackAppTest;

TEST_F(GameRunTest, TwoPracticeAndThreeActualPeriodsReachTheClientsAndTheGameEnds)
{
    CLongArray list;
    ConnectTwoPlayers(list);
    // The selection gives the clients their subjects.
    m_app->GetSession().GetClientMatcher().MarkSelected(list);

    // One stage without time on its active screen: the stage clock ends it at once.
    m_app->GetSession().StartAdoptedHandler(MakeClockedGame(2, 3), list);

    std::vector<std::vector<std::string>> periods(2);
    for (int period = 0; period < 5; ++period) {
        for (size_t c = 0; c < m_clients.size(); ++c) {
            auto replace = m_clients[c]->WaitFor<CGEMS_PGX_DBReplace>();
            ASSERT_NE(replace, nullptr) << period;
            // The clients' tables hold what their screens show: here "Period", which the
            // screen finds in the subject's record.
            const CVarTable* subjects = replace->m_database->FindTable("subjects");
            ASSERT_NE(subjects, nullptr);
            const CValueView cell = subjects->GetValueCellByName("Period", int(c));
            ASSERT_TRUE(cell);
            periods[c].push_back(cell->GetText());
            // Each client's tables have its own subject's record as their context, also where
            // the clients' messages share the bytes of the tables.
            std::vector<std::string> names;
            CLongArray records;
            ASSERT_TRUE(replace->m_database->GetContexts(names, records));
            EXPECT_EQ(names, (std::vector<std::string>{"globals", "subjects"}));
            ASSERT_EQ(records.GetSize(), 2);
            EXPECT_EQ(records[0], 0);
            EXPECT_EQ(records[1], int32_t(c));
            // All enter together and see the stage's screen ...
            auto go = m_clients[c]->WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->m_state, 13);
        }
        // ... until the stage clock has sent 0 and -1: then they wait after it.
        m_loop.AdvanceClock(1000);
        m_loop.AdvanceClock(1000);
        for (auto& client : m_clients) {
            auto time = client->WaitFor<CGEMSTime>();
            ASSERT_NE(time, nullptr);
            auto change = client->WaitFor<CGEXXChangeState>();
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->newState, 14);
        }
    }
    for (const auto& seen : periods)
        EXPECT_EQ(seen, (std::vector<std::string>{"-1", "0", "1", "2", "3"}));

    // The game ended and was deleted after its last event; its clients are Ready again.
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_app->GetSession().GetClientMatcher().GetPlayers().GetAt(i)->GetState(), 1);
    EXPECT_EQ(m_app->GetSession()
                  .GetSessionTables()
                  .FindTable("clients")
                  ->GetValueCellByName("TreatmentNumber", 1)
                  ->GetText(),
              "-1");
}

}  // namespace
