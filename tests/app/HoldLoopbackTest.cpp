// A session that holds because its disk is full, with real connections: a client that connects
// meanwhile gets the answer to its hello at once and waits with the others (its hello is handled
// after the hold); the held answer reaches its client only once the files are written, and
// before anything that came after it.

#include "LoopbackAppTest.h"

#include "FileHookEnvironment.h"

#include "protocol/GEQueue.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "session/files/GameSafe.h"
#include "session/runtime/Session.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HoldLoopbackTest : public CLoopbackAppTest {
protected:
    HoldLoopbackTest() { m_runStartUp = true; }
    void SetUp() override
    {
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    // A turn that answers player 0's input (an unlock) with a record of the log.
    void AnswerTurn(int32_t number)
    {
        m_loop.Post([this, number] {
            ASSERT_TRUE(m_app->GetGameSafe()->WriteEvent(CGEXXChangeState(number)));
            m_app->GetSession().SendAnswerToClient(Player(0),
                                                   std::make_unique<CGEMS_PGX_Unlock>(number));
        });
        m_loop.RunPending();
    }
    bool HandlerHasQueuedEvents()
    {
        const auto& queue = m_app->GetEventHandler().m_queue;
        return queue && queue->HasEvents();
    }
};

TEST_F(HoldLoopbackTest, AClientThatConnectsWhileTheSessionHoldsIsAnsweredAndWaits)
{
    CLongArray list;
    ConnectPlayers(1, list);
    CTurnCommit& commit = *m_app->GetTurnCommit();
    commit.SetRetryInterval(0);
    AnswerTurn(1);
    auto first = m_clients[0]->WaitFor<CGEMS_PGX_Unlock>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->treatmentNumber, 1);
    {
        const CFileHookEnvironment hook(FullDiskFrom(m_dir.Path(), "write:.gsf:1"));
        AnswerTurn(2);
        ASSERT_TRUE(commit.IsHolding());
        // A new client is answered, and its hello waits in the session's queue.
        CTestClient& late = ConnectClient("pc9");
        (void)late;
        EXPECT_TRUE(commit.IsHolding());
        EXPECT_TRUE(HandlerHasQueuedEvents());
        AnswerTurn(3);
    }
    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    m_loop.RunPending();
    EXPECT_FALSE(HandlerHasQueuedEvents());
    // The held answers come, in order, and nothing came before them.
    for (int32_t number : {2, 3}) {
        auto unlock = m_clients[0]->WaitFor<CGEMS_PGX_Unlock>();
        ASSERT_NE(unlock, nullptr);
        EXPECT_EQ(unlock->treatmentNumber, number);
    }
    EXPECT_TRUE(m_clients[0]->GetPassed().empty());
}

}  // namespace
