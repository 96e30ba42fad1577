// A quit that broke off the job that was running (a program stopped with the break key once the
// quit's grace had passed): when the session ends, that job's turn leaves nothing in the session
// log and nothing for the clients; when the quit is cancelled, the session goes on from what the
// job did, so its records reach the log and its messages the clients, as after any stop with the
// break key. The session data file gets the quit's tables either way.

#include "LoopbackAppTest.h"

#include "protocol/SessionMessages.h"
#include "session/files/GameSafe.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QuitAfterBreak : public CLoopbackAppTest {
protected:
    QuitAfterBreak() { m_runStartUp = true; }

    // The states of the test's change records (from 100 on) in the session log.
    std::vector<int32_t> LoggedStates() const
    {
        std::vector<int32_t> states;
        const CGameSafeReadResult read = ReadGameSafe(
            m_dir.File(std::string(kSession) + CGameSafe::kExtension), [&](CGameEvent& event) {
                auto* change = dynamic_cast<CGEXXChangeState*>(&event);
                if (change && change->newState >= 100)
                    states.push_back(change->newState);
            });
        EXPECT_EQ(read.m_end, gameSafeComplete) << read.m_message;
        return states;
    }
    // How many times the data file holds the session's tables.
    size_t TablesWritten() const
    {
        const std::string data = m_dir.Read(std::string(kSession) + ".xls");
        const std::string head = std::string(kSession) + "\t-1\ttreatments\t";
        size_t count = 0;
        for (size_t at = data.find(head); at != std::string::npos; at = data.find(head, at + 1))
            ++count;
        return count;
    }
};

TEST_F(QuitAfterBreak, TheBrokenJobsTurnGoesWithTheSessionAndStaysWhenItGoesOn)
{
    ConnectTwoPlayers();
    m_app->FixClientOrder();
    // A treatment runs: the question whether to quit is asked.
    Player(0).SetState(stateReady + 1);
    ASSERT_NE(m_app->GetGameSafe(), nullptr);
    const struct {
        const char* name;
        bool quit;         // the answer to the question
        int32_t state;     // the record the broken job writes
        const char* mark;  // the message it sends to the first client
    } cases[] = {
        {"cancelled", false, 101, "kept"},
        {"quit", true, 102, "dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t tablesBefore = TablesWritten();
        m_ui.QueueAnswer(c.quit);
        bool goesOn = false;
        // The broken job and the quit job run in one turn, as the quit signal's urgent job
        // follows the job it broke off.
        m_loop.Post([&] {
            ASSERT_TRUE(m_app->GetGameSafe()->WriteEvent(CGEXXChangeState(c.state)));
            m_app->SendEventToClient(Player(0),
                                     std::make_unique<CGEMSFirstInfoToClient>(c.mark, 0));
            goesOn = !m_app->SaveAllModified(true, true);
        });
        m_loop.RunPending();
        EXPECT_EQ(goesOn, !c.quit);
        EXPECT_EQ(m_ui.m_asked.back(), CSrvrApp::kStillRunningQuestion);
        EXPECT_EQ(TablesWritten(), tablesBefore + 1);
    }
    // The session ends after the quit: what the turn was to send after it marks the end of what
    // the client got.
    m_app->SendEventToClient(Player(0), std::make_unique<CGEMSFirstInfoToClient>("end", 0));
    std::vector<std::string> marks;
    while (marks.empty() || marks.back() != "end") {
        auto event = m_clients[0]->WaitFor<CGEMSFirstInfoToClient>();
        ASSERT_NE(event, nullptr);
        marks.push_back(event->m_sessionName);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"kept", "end"}));
    EXPECT_EQ(LoggedStates(), std::vector<int32_t>{101});
}

}  // namespace
