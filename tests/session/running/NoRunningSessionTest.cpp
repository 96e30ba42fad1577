// Without a running session (the editor's checks, the tools, the tests of a treatment) the code
// of session/ that they reach does without one: the session tables are one empty set and the
// files are named without a session. A step of a run asked of a handler or of clients that run
// in no session is a fault of its caller: it is refused with an error, never passed over.

#include "calc/tables/MultiVarTable.h"
#include "platform/FileSystem.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/clients/GOrQHandler.h"
#include "session/running/RunningSession.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

TEST(NoRunningSession, TheTablesAndTheFileNamesDoWithoutOne)
{
    ASSERT_EQ(GetRunningSession(), nullptr);
    CGOrQHandler handler;
    CMultiVarTable& tables = handler.GetDatabase();
    EXPECT_EQ(&tables, &RunningSessionTables());
    EXPECT_EQ(tables.GetTableCount(), 0);

    // The clients file and the client order lie in the working directory, without a name.
    CClientMatcher matcher(&handler);
    EXPECT_EQ(matcher.GetClientsFileName(), JoinPath(".", "_clients.txt"));
    EXPECT_EQ(GetClientOrderFileName(), JoinPath(".", "@lastclt.txt"));
}

// Each of these used to do nothing at all without a session: the step went unlogged, no client
// was told, and the caller never knew.
TEST(NoRunningSession, AStepOfARunInNoSessionIsAnError)
{
    CGOrQHandler handler;
    EXPECT_FALSE(handler.InSession());
    CPlayerArray players(&handler);
    CPlayer* player = players.AddPlayer("pc1");
    player->SetState(stateBancruptMoreAsk);
    CGESMAnswerBancrupt answer;
    answer.m_answerYes = 1;
    CGOrQHandler other;
    player->SetHandler(&other);

    const struct {
        const char* what;
        std::function<void()> step;
    } cases[] = {
        {"the step's end", [&] { handler.UpdateViews(); }},
        {"the handler's end", [&] { handler.OnEnded(); }},
        {"a scheduler tick", [&] { handler.PostSchedule(); }},
        {"a bankruptcy answer", [&] { handler.OnAnswerBancrupt(player, &answer); }},
        {"a client released", [&] { players.ReleasePlayer(other, *player); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.step(), std::logic_error);
    }
    // The refused answer and the refused release changed nothing.
    EXPECT_EQ(player->GetState(), stateBancruptMoreAsk);
    EXPECT_EQ(player->GetHandler(), &other);
}
