// The quit of a headless session from a signal that comes while a job runs (CHeadlessQuit, the
// signals given to it as the watcher gives them): the break key reaches the job only once the quit
// is decided, by SIGTERM, by Ctrl-C without a terminal to ask on, or by a second Ctrl-C. A job
// that Ctrl-C alone finds running goes on to its end however long it takes, the experimenter is
// told once that a second Ctrl-C would stop it, and the question comes when the job has ended: a
// session that goes on, or ends, keeps all the job did. A job that a decided quit stopped leaves
// nothing in the session log and nothing for the clients, and nobody is asked. The session data
// file gets the quit's tables either way.
//
// The experimenter's break (SIGUSR1) in a running session, which goes on: the job it stopped is
// named with the subjects it did not reach, and what it did is in the session log as it stands,
// so that a restore brings back the same tables.

#include "LoopbackAppTest.h"

#include "app/QuitSignals.h"
#include "platform/BreakKey.h"
#include "protocol/SessionMessages.h"
#include "session/files/GameSafe.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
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

TEST_F(QuitAfterBreak, TheBreakKeyComesOnlyOnceTheQuitIsDecided)
{
    ConnectTwoPlayers();
    m_app->GetSession().FixClientOrder();
    // A treatment runs: a Ctrl-C with a terminal asks whether to quit.
    Player(0).SetState(stateReady + 1);
    ASSERT_NE(m_app->GetSession().GetGameSafe(), nullptr);
    const struct {
        const char* name;
        bool terminal;             // questions are asked on a terminal
        std::vector<int> signals;  // the first as the job begins, the next once it was told
        int answer;                // to the question: 1 quit, 0 go on, -1 none asked
        bool broken;               // the job saw the break key
        bool ends;                 // the session ends
    } cases[] = {
        {"Ctrl-C, the job ends, the session goes on", true, {SIGINT}, 0, false, false},
        {"Ctrl-C, the job ends, the session ends", true, {SIGINT}, 1, false, true},
        {"Ctrl-C twice", true, {SIGINT, SIGINT}, -1, true, true},
        {"Ctrl-C, then SIGTERM", true, {SIGINT, SIGTERM}, -1, true, true},
        {"SIGTERM", true, {SIGTERM}, -1, true, true},
        {"Ctrl-C without a terminal", false, {SIGINT}, -1, true, true},
    };
    int32_t state = 100;
    std::vector<int32_t> kept;
    std::vector<std::string> marks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++state;
        const std::string mark = "job " + std::to_string(state);
        const size_t tablesBefore = TablesWritten();
        const size_t askedBefore = m_ui.m_asked.size();
        if (c.answer >= 0)
            m_ui.QueueAnswer(c.answer == 1);
        std::mutex toldLock;
        std::vector<std::string> told;
        std::atomic<bool> ended{false};
        CHeadlessQuit::SOptions options;
        options.terminal = c.terminal;
        options.endLoop = [&] { ended = true; };
        options.tell = [&](const std::string& note) {
            std::lock_guard<std::mutex> guard(toldLock);
            told.push_back(note);
        };
        options.graceMs = 20;
        CHeadlessQuit quit(*m_app, m_loop, std::move(options));
        const auto wasTold = [&] {
            std::lock_guard<std::mutex> guard(toldLock);
            return !told.empty();
        };
        bool broken = false;
        // The job: its work, the signals while it runs, and then it runs on, as a program that
        // loops does, until the break key stops it, or, after a lone Ctrl-C, until the
        // experimenter was told that the quit waits for it. A later signal is sent once the
        // experimenter was told; the break key it decides comes from the quit's own thread, so
        // the job goes on waiting for it.
        m_loop.Post([&] {
            ASSERT_TRUE(m_app->GetSession().GetGameSafe()->WriteEvent(CGEXXChangeState(state)));
            m_app->GetSession().SendEventToClient(
                Player(0), std::make_unique<CGEMSFirstInfoToClient>(mark, 0));
            quit.OnSignal(c.signals.front());
            size_t sent = 1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (std::chrono::steady_clock::now() < deadline) {
                if (IsBreakKeyPending()) {
                    broken = true;
                    return;
                }
                if (wasTold()) {
                    if (sent < c.signals.size())
                        quit.OnSignal(c.signals[sent++]);
                    else if (c.signals.size() == 1)
                        return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ADD_FAILURE() << "the job was neither stopped nor told about";
        });
        m_loop.RunPending();
        EXPECT_EQ(broken, c.broken);
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(m_ui.m_asked.size(), askedBefore + (c.answer >= 0 ? 1 : 0));
        if (c.answer >= 0) {
            EXPECT_EQ(m_ui.m_asked.back(), CSrvrApp::kStillRunningQuestion);
        }
        // A Ctrl-C that asks is told about the job it waits for once; nothing else is.
        EXPECT_EQ(told, c.terminal && c.signals.front() == SIGINT
                            ? std::vector<std::string>{CHeadlessQuit::kWaitingNote}
                            : std::vector<std::string>{});
        EXPECT_EQ(TablesWritten(), tablesBefore + 1);
        if (!c.broken) {
            kept.push_back(state);
            marks.push_back(mark);
        }
        EXPECT_EQ(LoggedStates(), kept);
    }
    // What the jobs sent that reached the client, up to a mark sent after them.
    m_app->GetSession().SendEventToClient(Player(0),
                                          std::make_unique<CGEMSFirstInfoToClient>("end", 0));
    std::vector<std::string> seen;
    while (seen.empty() || seen.back() != "end") {
        auto event = m_clients[0]->WaitFor<CGEMSFirstInfoToClient>();
        ASSERT_NE(event, nullptr);
        seen.push_back(event->m_sessionName);
    }
    marks.push_back("end");
    EXPECT_EQ(seen, marks);
}

class BrokenJobGoesOn : public CQuesterLoopbackTest {
protected:
    // The experimenter presses the break key again and again, as long as the object lives.
    class CBreakKeyPresser {
    public:
        CBreakKeyPresser()
            : m_thread([this] {
                  while (!m_stop) {
                      SetBreakKeyPending();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
              })
        {
        }
        ~CBreakKeyPresser()
        {
            m_stop = true;
            m_thread.join();
            ClearBreakKey();
        }

    private:
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

    std::string Profit(const std::string& table, int subject)
    {
        CGame* game = m_app->GetSession().GetEventHandler().FindGame(1);
        const CVarTable* found = game ? game->GetDatabase().FindTable(table) : nullptr;
        if (!found || subject >= found->GetRecordCount())
            return "(none)";
        const CValueView cell = found->GetValueCellByName("Profit", subject);
        return cell ? cell->GetText() : "(none)";
    }
};

TEST_F(BrokenJobGoesOn, TheJobIsNamedAndARestoreBringsBackWhatItDid)
{
    // Two subjects, two periods; the background's program, run at the start of each period,
    // never ends for the first subject in the second period.
    ASSERT_NO_FATAL_FAILURE(StartClockedProgramTreatment(
        2,
        "\t\t\t\tProfit = 10 * Subject + Period;\n\t\t\t\tSpins = 0;\n"
        "\t\t\t\tif (Period == 2) { while (TRUE) { Spins = Spins + 1; } }\n"));
    m_ui.m_shown.clear();
    {
        // The break stops the second period's program in the first subject's record, before
        // the second's, and the session goes on: both subjects see the stage.
        const CBreakKeyPresser presser;
        LetTheClockEndTheStage();
        WaitForStageEntries();
    }
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{
                  "The break key stopped the program \"subjects.do { Profit = 10 * Subject + "
                  "Period; ... }\" of treatment 1 at subject 1.\nNot reached: subject 2.\n" +
                  std::string(kBrokenRunKeptMessage)});
    const std::vector<std::string> played{Profit("OLDsubjects", 0), Profit("OLDsubjects", 1),
                                          Profit("subjects", 0), Profit("subjects", 1)};
    EXPECT_EQ(played, (std::vector<std::string>{"11", "21", "12", "0"}));

    // The server goes; a new session restores this one from its files: the tables are those
    // the broken job left, not those of a program that ran whole.
    m_app.reset();
    m_clients.clear();
    m_loop.RunPending();
    m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
    m_app->ListenOnAnyLoopbackPort();
    ASSERT_EQ(m_app->InitInstance({}, "240307_1306", kDate), startUpRunning);
    ASSERT_TRUE(m_app->RestoreSession(m_dir.File(std::string(kSession) + "_sessioninfo.txt")));
    EXPECT_EQ((std::vector<std::string>{Profit("OLDsubjects", 0), Profit("OLDsubjects", 1),
                                        Profit("subjects", 0), Profit("subjects", 1)}),
              played);
}

}  // namespace
