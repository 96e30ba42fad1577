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
#include "calc/tables/DBModification.h"
#include "platform/BreakKey.h"
#include "protocol/InputMessages.h"
#include "protocol/SessionMessages.h"
#include "session/files/GameSafe.h"
#include "treatment/elements/ContractButton.h"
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
    m_app->FixClientOrder();
    // A treatment runs: a Ctrl-C with a terminal asks whether to quit.
    Player(0).SetState(stateReady + 1);
    ASSERT_NE(m_app->GetGameSafe(), nullptr);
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
        // loops does, until the break key stops it, or until the experimenter was told that
        // the quit waits for it.
        m_loop.Post([&] {
            ASSERT_TRUE(m_app->GetGameSafe()->WriteEvent(CGEXXChangeState(state)));
            m_app->SendEventToClient(Player(0), std::make_unique<CGEMSFirstInfoToClient>(mark, 0));
            quit.OnSignal(c.signals.front());
            size_t sent = 1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (std::chrono::steady_clock::now() < deadline) {
                if (IsBreakKeyPending()) {
                    broken = true;
                    return;
                }
                if (wasTold()) {
                    if (sent == c.signals.size())
                        return;
                    quit.OnSignal(c.signals[sent++]);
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
    m_app->SendEventToClient(Player(0), std::make_unique<CGEMSFirstInfoToClient>("end", 0));
    std::vector<std::string> seen;
    while (seen.empty() || seen.back() != "end") {
        auto event = m_clients[0]->WaitFor<CGEMSFirstInfoToClient>();
        ASSERT_NE(event, nullptr);
        seen.push_back(event->m_sessionName);
    }
    marks.push_back("end");
    EXPECT_EQ(seen, marks);
}

// Two subjects; when both made their offer, a stage begins for both whose program never ends
// for the first subject.
const char* kRunawayStageTreatment =
    "treatment \"R\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 1;\n\t}\n"
    "\tstage \"Offer\"{\n\t\ttimeout = 300;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"First\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n"
    "\tstage \"Pay\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = 200;\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n"
    "\t\t\t\tProfit = Offer + 10 * Subject;\n\t\t\t\tSpins = 0;\n"
    "\t\t\t\twhile (TRUE) { Spins = Spins + 1; }\n\t\t\t}\n\t\t}\n"
    "\t\tscreen action{\n\t\t\tstandardbox \"Second\"{\n"
    "\t\t\t\tbutton \"Go\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";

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

    CGame& Game()
    {
        CGame* game = m_app->GetEventHandler().FindGame(1);
        EXPECT_NE(game, nullptr);
        return *game;
    }
    std::string Profit(int subject)
    {
        const CValueView cell =
            Game().GetDatabase().FindTable("subjects")->GetValueCellByName("Profit", subject);
        return cell ? cell->GetText() : "(none)";
    }
    void Offer(int client, double value)
    {
        int32_t button = -1;
        const EEXStageTreeItemRefArray& index = Game().GetGenParam().GetElementIndex();
        for (int32_t id = 0; id < index.GetSize(); ++id)
            if (const auto* b = index.FindElement<EEXContractButton>(id); b && b->m_name == "OK")
                button = id;
        CGESM_PGX_StageDone input(-1, 0, 13);
        input.m_buttonID = button;
        input.m_doUnlockD = 1;
        input.m_modifications.Add(new EEXDBModification("subjects", "Offer",
                                                        Player(client).GetSubjectIndex(),
                                                        std::make_unique<CValueReal>(value)));
        ASSERT_TRUE(Client(client).Send(input));
        ASSERT_NE(Client(client).WaitFor<CGEMS_PGX_Unlock>(), nullptr);
    }
};

TEST_F(BrokenJobGoesOn, TheJobIsNamedAndARestoreBringsBackWhatItDid)
{
    ConnectTwoReadyPlayers();
    WriteTreatment("r.vxt", kRunawayStageTreatment);
    {
        CLongArray list;
        list.Add(0);
        list.Add(1);
        CServerDoc document(m_app.get());
        ASSERT_TRUE(document.OnOpenDocument(m_dir.File("r.vxt")));
        Matcher().MarkSelected(list);
        m_app->StartDocument(document, list);
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(Client(i).WaitFor<CGEMS_PGX_GoStage>(), nullptr);
    Offer(0, 1);
    m_ui.m_shown.clear();
    {
        // The second offer begins the stage whose program loops; the break stops it in the
        // first subject's record (and the second's after a pass), and the session goes on:
        // both subjects see the stage.
        const CBreakKeyPresser presser;
        Offer(1, 2);
        for (int i = 0; i < 2; ++i) {
            auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->m_state, 15);
        }
    }
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{
                  "The break key stopped the program \"subjects.do { Profit = Offer + 10 * "
                  "Subject; ... }\" of treatment 1 at subject 1.\nRun after it with every loop "
                  "stopped after its first pass: subject 2.\n" +
                  std::string(kBrokenRunKeptMessage)});
    EXPECT_EQ(Profit(0), "11");
    EXPECT_EQ(Profit(1), "22");

    // The server goes; a new session restores this one from its files, the break key still
    // pressed: no program runs again, and the tables are those the broken job left.
    m_app.reset();
    m_clients.clear();
    m_loop.RunPending();
    m_ui.m_shown.clear();
    const CBreakKeyPresser presser;
    m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
    m_app->ListenOnAnyLoopbackPort();
    ASSERT_EQ(m_app->InitInstance({}, "240307_1306", kDate), startUpRunning);
    ASSERT_TRUE(m_app->RestoreSession(m_dir.File(std::string(kSession) + "_sessioninfo.txt")));
    ASSERT_NE(m_app->GetEventHandler().FindGame(1), nullptr);
    EXPECT_EQ(Profit(0), "11");
    EXPECT_EQ(Profit(1), "22");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Player(i).GetState(), 15);
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("break key"), std::string::npos) << shown;
}

}  // namespace
