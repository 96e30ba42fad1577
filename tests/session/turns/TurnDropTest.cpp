// A turn that a quit broke off (a program stopped half-way): what the turn wrote to the session
// log and held for the clients is dropped, and the turns after it are written and sent as ever.

#include "session/runtime/SessionTestSupport.h"

#include "platform/FileSystem.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "session/clients/ServerSocket.h"
#include "session/files/GameSafe.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TurnDrop : public RunningSessionTest {};

TEST_F(TurnDrop, ABrokenTurnLeavesNothingInTheLogNorForTheClients)
{
    // The session's connections hold their messages for the end of the session's turn.
    CGameSafe& log = Session().GetSessionLog();
    log.Open(m_dir.Path(), "s");
    ASSERT_NE(Session().GetTurnCommit(), nullptr);
    CTurnCommit& commit = *Session().GetTurnCommit();
    CGEServerSocket* connection = AddNamedConnection("pc1");

    // Each turn writes a record and sends a message; the second is broken off.
    for (int32_t turn = 1; turn <= 3; ++turn) {
        m_loop.Post([&, turn] {
            ASSERT_TRUE(log.WriteEvent(CGEXXChangeState(turn)));
            connection->SendEvent(std::make_unique<CGEMS_PGX_Unlock>(turn));
            EXPECT_EQ(connection->GetHeldCount(), 1u);
            if (turn == 2)
                commit.DropTurn();
            EXPECT_EQ(connection->GetHeldCount(), turn == 2 ? 0u : 1u);
        });
        m_loop.RunPending();
        EXPECT_EQ(connection->GetHeldCount(), 0u);
    }
    // The connection has no socket: what it was given to send waits on it.
    EXPECT_EQ(connection->GetUnsentCount(), 2u);
    log.Close();
    std::vector<int32_t> states;
    const CGameSafeReadResult read = ReadGameSafe(
        JoinPath(m_dir.Path(), std::string("s") + CGameSafe::kExtension), [&](CGameEvent& event) {
            if (auto* change = dynamic_cast<CGEXXChangeState*>(&event))
                states.push_back(change->newState);
        });
    EXPECT_EQ(read.m_end, gameSafeComplete) << read.m_message;
    EXPECT_EQ(states, (std::vector<int32_t>{1, 3}));
}

}  // namespace
