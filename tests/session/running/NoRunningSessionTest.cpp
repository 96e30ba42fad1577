// Without a running session (the editor's checks, the tools, the tests of a treatment, and the
// session's own end after the application has let it go) the code of session/ does without
// one: the session tables are one empty set, and nothing is sent, posted or written.

#include "calc/tables/MultiVarTable.h"
#include "platform/FileSystem.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/clients/GOrQHandler.h"
#include "session/running/RunningSession.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

TEST(NoRunningSession, TheHandlerBaseAndTheClientsDoWithoutOne)
{
    ASSERT_EQ(GetRunningSession(), nullptr);
    CGOrQHandler handler;
    CMultiVarTable& tables = handler.GetDatabase();
    EXPECT_EQ(&tables, &RunningSessionTables());
    EXPECT_EQ(tables.GetTableCount(), 0);
    handler.UpdateViews();
    handler.OnEnded();
    handler.PostSchedule();

    // A bankruptcy answer is taken, but nobody is told and the state stays.
    CPlayerArray players(&handler);
    CPlayer* player = players.AddPlayer("pc1");
    player->SetState(stateBancruptMoreAsk);
    CGESMAnswerBancrupt answer;
    answer.m_answerYes = 1;
    handler.OnAnswerBancrupt(player, &answer);
    EXPECT_EQ(player->GetState(), stateBancruptMoreAsk);
    players.ReleasePlayer(handler, *player);
    EXPECT_EQ(player->GetState(), stateBancruptMoreAsk);

    // The clients file and the client order lie in the working directory, without a name.
    CClientMatcher matcher(&handler);
    EXPECT_EQ(matcher.GetClientsFileName(), JoinPath(".", "_clients.txt"));
    EXPECT_EQ(GetClientOrderFileName(), JoinPath(".", "@lastclt.txt"));
}
