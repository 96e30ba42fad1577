// Subjects' inputs over loopback: three scripted clients play a treatment of two periods and two
// stages through the application in a session that ran its start-up: an input with a checker
// objection and its acceptance, a contract, a chat line, a bankruptcy question with its answer
// and the experimenter's decision; each client gets its answers in order, and the tables, the
// session's table file and the session log hold the inputs. And a greedy client whose chat
// entries pass their bounds loses its connection while the others play on.

#include "LoopbackAppTest.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/files/ImportFile.h"
#include "protocol/InputMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/game/Game.h"
#include "session/clients/ClientEntryLimit.h"
#include "session/files/GameSafe.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/params/StateNames.h"
#include "treatment/elements/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kTreatment =
    "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 3;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 2;\n\t\texchangerate = 1;\n"
    "\t\ttable chat{\n\t\t}\n\t}\n"
    "\tstage \"Offer\"{\n\t\ttimeout = 300;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"Offer\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Offer <= 40;\n"
    "\t\t\t\t\t\tmessage = \"Sure?\";\n\t\t\t\t\t\tyesButtonStr = \"Yes\";\n"
    "\t\t\t\t\t\tnoButtonStr = \"No\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = subjects;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tProfit = Offer;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n"
    "\tstage \"Market\"{\n\t\ttimeout = 300;\n\t\tscreen action{\n"
    "\t\t\tmakecontractbox \"Market\"{\n\t\t\t\ttable = contracts;\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Price\";\n\t\t\t\t\tvariable = Price;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Sell\"{\n\t\t\t\t\tdonotterminatestage = TRUE;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tchatterbox \"Talk\"{\n\t\t\t\ttable = chat;\n\t\t\t\tinputvariable = Line;\n\t\t\t}\n"
    "\t\t\tstandardbox \"Done\"{\n\t\t\t\tbutton \"Done\"{\n\t\t\t\t}\n\t\t\t}\n"
    "\t\t}\n\t}\n}\n";

class GameInputRunTest : public CLoopbackAppTest {
public:
    GameInputRunTest() { m_runStartUp = true; }
    void SetUp() override
    {
        // The clients read what the server sends through the same registry.
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    CGame& Game()
    {
        auto* game = dynamic_cast<CGame*>(m_app->GetSession().GetEventHandler().GetHandlerAt(0));
        EXPECT_NE(game, nullptr);
        return *game;
    }
    template <class T>
    int32_t Id(const std::function<bool(const T&)>& fits)
    {
        const EEXStageTreeItemRefArray& index = Game().GetGenParam().GetElementIndex();
        for (int id = 0; id < index.GetSize(); ++id)
            if (const T* element = index.FindElement<T>(id); element && fits(*element))
                return id;
        ADD_FAILURE() << "no such element";
        return -1;
    }
    int32_t Button(const std::string& caption)
    {
        return Id<EEXContractButton>(
            [&](const EEXContractButton& b) { return b.m_name == caption; });
    }
    int32_t Box(const std::string& name)
    {
        return Id<EEXWindow>([&](const EEXWindow& b) { return b.m_name == name; });
    }

    // What the client receives until (and with) the first event of class T, short: "echo",
    // "checker n[+input]", "done n", "state n", "changes", "unlock", or the class name.
    template <class T>
    std::vector<std::string> Until(int client)
    {
        std::vector<std::string> names;
        for (;;) {
            std::unique_ptr<CGameEvent> event = m_clients[size_t(client)]->Receive();
            if (!event) {
                ADD_FAILURE() << "nothing more for client " << client << " ended "
                              << m_clients[size_t(client)]->IsEnded() << " damaged "
                              << m_clients[size_t(client)]->IsDamaged();
                return names;
            }
            const CGameEvent* e = event.get();
            if (const auto* checker = dynamic_cast<const CGEMS_PGX_CheckerMessage*>(e))
                names.push_back("checker " + std::to_string(checker->m_checkerID) +
                                (checker->m_buttonPressedEvent ? "+input" : ""));
            else if (const auto* done = dynamic_cast<const CGESM_PGX_StageDone*>(e))
                names.push_back(done->m_buttonID == -1 && done->m_doUnlockD == 0
                                    ? "done " + std::to_string(done->m_state)
                                    : "echo");
            else if (const auto* change = dynamic_cast<const CGEXXChangeState*>(e))
                names.push_back("state " + std::to_string(change->newState));
            else if (dynamic_cast<const CGEMS_PGX_DBModify*>(e))
                names.push_back("changes");
            else if (dynamic_cast<const CGEMS_PGX_Unlock*>(e))
                names.push_back("unlock");
            else if (dynamic_cast<const CGESM_PGX_ButtonPressed*>(e))
                names.push_back("echo");
            else
                names.push_back(e->GetRuntimeClass()->m_lpszClassName);
            if (dynamic_cast<const T*>(e))
                return names;
        }
    }
    void Send(int client, const CGameEvent& event)
    {
        ASSERT_TRUE(m_clients[size_t(client)]->Send(event));
    }

    CGESM_PGX_StageDone StageDone(int32_t state, int32_t box, int32_t button)
    {
        CGESM_PGX_StageDone input(-1, m_period, state);
        input.m_windowID = box;
        input.m_buttonID = button;
        input.m_doUnlockD = 1;
        return input;
    }
    std::string Cell(const std::string& table, const std::string& variable, int record)
    {
        const CVarTable* found = Game().GetDatabase().FindTable(table);
        if (!found || record >= found->GetRecordCount())
            return "(none)";
        const CValueView cell = found->GetValueCellByName(variable, record);
        return cell ? cell->GetText() : "(none)";
    }

    // Three clients connect and play the treatment.
    void StartTreatment()
    {
        CLongArray list;
        ConnectPlayers(3, list);
        Matcher().MarkSelected(list);
        m_dir.Write("t.txt", kTreatment);
        EEXImportFile file(m_dir.File("t.txt"));
        auto game = std::make_unique<CGame>();
        ASSERT_TRUE(game->ImportText(file));
        m_app->GetSession().StartAdoptedHandler(std::move(game), list);
    }

    int32_t m_period = 0;
};

TEST_F(GameInputRunTest, ThreeClientsPlayTwoPeriodsWithInputsCheckersAContractChatAndABankruptcy)
{
    ASSERT_NO_FATAL_FAILURE(StartTreatment());
    const int32_t ok = Button("OK");
    const int32_t sure = Id<EEXChecker>([](const EEXChecker& c) { return c.message == "Sure?"; });
    const int32_t sell = Button("Sell");
    const int32_t done = Button("Done");
    // Client 2 offers -100 in the second period: its total falls below zero.
    const auto offerOf = [](int client, int period) {
        return client == 0 ? 45 + period : period == 1 && client == 1 ? -100 : 10 * client;
    };
    std::vector<int32_t> periods;

    for (int period = 0; period < 2; ++period) {
        SCOPED_TRACE(period);
        for (int c = 0; c < 3; ++c) {
            auto go = m_clients[size_t(c)]->WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->m_state, 13);
            m_period = go->m_period;
        }
        periods.push_back(m_period);
        // Client 1 offers too much: the checker objects and sends its input back with the
        // question; nothing is kept.
        auto offer = StageDone(13, Box("Offer"), ok);
        offer.m_modifications.Add(new EEXDBModification(
            "subjects", "Offer", 0, std::make_unique<CValueReal>(offerOf(0, period))));
        Send(0, offer);
        EXPECT_EQ(
            Until<CGEMS_PGX_Unlock>(0),
            (std::vector<std::string>{"checker " + std::to_string(sure) + "+input", "unlock"}));
        EXPECT_EQ(Cell("subjects", "Offer", 0), "0");
        // It accepts: the input passes and ends its stage.
        offer.m_IDsOfAcceptedCheckers.Add(sure);
        Send(0, offer);
        EXPECT_EQ(Until<CGEMS_PGX_Unlock>(0),
                  (std::vector<std::string>{"echo", "checker " + std::to_string(ok), "done 13",
                                            "changes", "unlock"}));
        for (int c = 1; c < 3; ++c) {
            if (period == 0 && c == 2) {
                // An answer to a bankruptcy question nobody asked changes nothing.
                CGESMAnswerBancrupt unasked;
                unasked.m_answerYes = 1;
                Send(c, unasked);
            }
            auto small = StageDone(13, Box("Offer"), ok);
            small.m_modifications.Add(new EEXDBModification(
                "subjects", "Offer", c, std::make_unique<CValueReal>(offerOf(c, period))));
            Send(c, small);
            const std::vector<std::string> received = Until<CGEMS_PGX_Unlock>(c);
            EXPECT_EQ(received.back(), "unlock");
            EXPECT_EQ(std::count(received.begin(), received.end(), "CGESMAnswerBancrupt"), 0);
        }
        for (int c = 0; c < 3; ++c) {
            auto go = m_clients[size_t(c)]->WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->m_state, 15);
        }
        EXPECT_EQ(Cell("subjects", "Offer", 0), std::to_string(45 + period));
        EXPECT_EQ(Cell("subjects", "Profit", 0), std::to_string(45 + period));
        EXPECT_EQ(Cell("subjects", "Profit", 2), "20");

        // Client 2 makes a contract; its stage goes on.
        const int seller = 1;
        CGESM_PGX_Contract contract;
        contract.m_period = m_period;
        contract.m_state = 15;
        contract.m_action = ContractMake;
        contract.m_windowID = Box("Market");
        contract.m_buttonID = sell;
        contract.m_record.AddVariable("Price", CValueReal(0));
        contract.m_record.AddRecord();
        contract.m_record.SetValueByName("Price", 0, CValueReal(30 + period));
        Send(seller, contract);
        EXPECT_EQ(Until<CGEMS_PGX_Unlock>(seller),
                  (std::vector<std::string>{"echo", "checker " + std::to_string(sell), "checker -1",
                                            "changes", "unlock"}));
        // Client 3 chats.
        CGESM_PGX_Chat chat;
        chat.m_period = m_period;
        chat.m_state = 15;
        chat.m_windowID = Box("Talk");
        chat.m_entry.AddVariable("Line", CValueString(""));
        chat.m_entry.AddRecord();
        chat.m_entry.SetValueByName("Line", 0, CValueString("hello " + std::to_string(period)));
        Send(2, chat);
        // The contract's change reaches it first; the checker message comes after the changes.
        EXPECT_EQ(Until<CGEMS_PGX_CheckerMessage>(2),
                  (std::vector<std::string>{"changes", "echo", "changes", "checker -1"}));
        EXPECT_EQ(Cell("contracts", "Price", 0), std::to_string(30 + period));
        EXPECT_EQ(Cell("chat", "Line", 0), "hello " + std::to_string(period));

        // A hostile client writes another subject's offer: nothing changes.
        auto hostile = StageDone(15, Box("Done"), done);
        hostile.m_modifications.Add(
            new EEXDBModification("subjects", "Offer", 0, std::make_unique<CValueReal>(999)));
        Send(2, hostile);
        EXPECT_EQ(Until<CGEMS_PGX_Unlock>(2), std::vector<std::string>{"unlock"});
        EXPECT_EQ(Cell("subjects", "Offer", 0), std::to_string(45 + period));

        for (int c = 0; c < 3; ++c) {
            Send(c, StageDone(15, Box("Done"), done));
            EXPECT_EQ(Until<CGEMS_PGX_Unlock>(c).back(), "unlock");
        }
    }
    // Client 2's total is 10 - 100: at the end of the period it is asked whether to go on with
    // its own money. An answer to the other question changes nothing; the answer to the one
    // asked is echoed and moves it on.
    EXPECT_EQ(Cell("subjects", "TotalProfit", 1), "-90");
    const std::unique_ptr<CGEXXChangeState> asked = m_clients[1]->WaitFor<CGEXXChangeState>();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->newState, stateBancruptMoreAsk);
    CGESMAnswerBancrupt other;
    other.m_showupfeeQuestion = 1;
    other.m_answerYes = 1;
    Send(1, other);
    CGESMAnswerBancrupt yes;
    yes.m_answerYes = 1;
    Send(1, yes);
    EXPECT_EQ(Until<CGEXXChangeState>(1),
              (std::vector<std::string>{"CGESMAnswerBancrupt", "state 9"}));
    EXPECT_EQ(Player(1).GetState(), stateBancruptMoreYes);
    // The bankrupt subject holds the treatment's end until the experimenter lets it go on with
    // 100 added to its money.
    for (int spin = 0; spin < 20; ++spin)
        m_loop.WaitAndRunPending(5);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    ASSERT_TRUE(m_app->GetSession().ContinueBankruptClient(
        Player(1), CSession::EBankruptcyContinuation::subjectContinues, 100));
    EXPECT_NE(m_clients[1]->WaitFor<CGEMSUnBancrupt>(), nullptr);
    // The game ended after its second period.
    for (int spin = 0; spin < 200 && m_app->GetSession().GetEventHandler().GetHandlerCount() > 0;
         ++spin)
        m_loop.WaitAndRunPending(5);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);

    // The session log holds every accepted input once, in the order they came, and nothing of
    // the refused ones: the offers, the contracts and the chat lines.
    std::vector<std::string> logged;
    const CGameSafeReadResult read =
        ReadGameSafe(m_app->GetSession().GetGameSafe()->GetPath(), [&](CGameEvent& event) {
            const auto* changes = dynamic_cast<const CGEMS_PGX_DBModify*>(&event);
            if (!changes)
                return;
            for (int i = 0; i < changes->GetModificationCount(); ++i) {
                const CDBModification& entry = *changes->GetModification(i);
                const char* variable = entry.m_DB == "subjects"    ? "Offer"
                                       : entry.m_DB == "contracts" ? "Price"
                                       : entry.m_DB == "chat"      ? "Line"
                                                                   : nullptr;
                if (!variable || entry.m_operation == DBChangeTable)
                    continue;
                for (int r = 0; r < entry.m_recordIndices.GetSize(); ++r)
                    if (const CValueView cell = entry.m_values.GetValueCellByName(variable, r))
                        logged.push_back(std::to_string(entry.m_period) + " " + entry.m_DB + " " +
                                         std::to_string(entry.m_recordIndices[r]) + " " +
                                         cell->GetText());
            }
        });
    EXPECT_EQ(read.m_end, gameSafeComplete) << read.m_message;
    const std::string p1 = std::to_string(periods.at(0)) + " ";
    const std::string p2 = std::to_string(periods.at(1)) + " ";
    EXPECT_EQ(logged, (std::vector<std::string>{p1 + "subjects 0 45", p1 + "subjects 1 10",
                                                p1 + "subjects 2 20", p1 + "contracts 0 30",
                                                p1 + "chat 0 hello 0", p2 + "subjects 0 46",
                                                p2 + "subjects 1 -100", p2 + "subjects 2 20",
                                                p2 + "contracts 0 31", p2 + "chat 0 hello 1"}));

    // The session's table file: the subjects' and clients' tables at the end of each period,
    // with the inputs, the totals and the money added for the bankrupt subject.
    const std::string tables = m_dir.Read(std::string(kSession) + ".xls");
    std::vector<std::string> dumped;
    for (size_t at = 0, end; (end = tables.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = tables.substr(at, end - at);
        for (const char* table : {"\tsubjects\t", "\tcontracts\t", "\tchat\t", "\tclients\t"})
            if (line.find(table) != std::string::npos &&
                line.find("\tPeriod\t") == std::string::npos &&
                line.find("\tClientNumber\tClientName") == std::string::npos)
                dumped.push_back(line.substr(line.find(table) + 1));
    }
    EXPECT_EQ(dumped,
              (std::vector<std::string>{
                  // Period 1, at its end: the inputs, the profits and totals, the contract and
                  // the chat line, each row with the period it was entered in.
                  "subjects\t1\t1\t1\t1\t1\t45\t45\t1\t45\t0\t0\t0",
                  "subjects\t1\t2\t2\t2\t1\t10\t10\t1\t10\t0\t0\t0",
                  "subjects\t1\t3\t3\t3\t1\t20\t20\t1\t20\t0\t0\t0", "contracts\t1\t30\t0",
                  "chat\t1\t\"hello 0\"",
                  // Period 2 and the treatment's end: subject 2 went below zero, went on with
                  // 100 added, and is paid 100 - 90.
                  "subjects\t2\t1\t1\t1\t1\t46\t91\t1\t46\t0\t0\t0",
                  "subjects\t2\t2\t2\t2\t1\t-100\t-90\t1\t-100\t0\t0\t0",
                  "subjects\t2\t3\t3\t3\t1\t20\t40\t1\t20\t0\t0\t0", "contracts\t2\t31\t0",
                  "clients\t1\t\"pc1\"\t1\t1\t\"- Market -\"\t0\t91\t0\t0\t0\t91\t91\t0",
                  "clients\t2\t\"pc2\"\t1\t2\t\"- Market -\"\t0\t-90\t100\t0\t0\t10\t-90\t0",
                  "clients\t3\t\"pc3\"\t1\t3\t\"- Market -\"\t0\t40\t0\t0\t0\t40\t40\t0",
                  "chat\t2\t\"hello 1\""}))
        << tables;
}

TEST_F(GameInputRunTest, AGreedyClientLosesItsConnectionWhileTheOthersPlayOn)
{
    ASSERT_NO_FATAL_FAILURE(StartTreatment());
    for (int c = 0; c < 3; ++c) {
        auto go = m_clients[size_t(c)]->WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        m_period = go->m_period;
    }
    for (int c = 0; c < 3; ++c) {
        auto offer = StageDone(13, Box("Offer"), Button("OK"));
        offer.m_modifications.Add(
            new EEXDBModification("subjects", "Offer", c, std::make_unique<CValueReal>(10 * c)));
        Send(c, offer);
        EXPECT_EQ(Until<CGEMS_PGX_Unlock>(c).back(), "unlock");
    }
    for (int c = 0; c < 3; ++c)
        ASSERT_NE(m_clients[size_t(c)]->WaitFor<CGEMS_PGX_GoStage>(), nullptr);
    const auto chatLines = [&](const std::string& text, int records) {
        CGESM_PGX_Chat chat;
        chat.m_period = m_period;
        chat.m_state = 15;
        chat.m_windowID = Box("Talk");
        for (int r = 0; r < records; ++r)
            chat.m_entry.SetValueByName("Line", chat.m_entry.AddRecord(), CValueString(text));
        return chat;
    };
    const auto chatRecords = [&] {
        const CVarTable* chat = Game().GetDatabase().FindTable("chat");
        return chat ? chat->GetRecordCount() : -1;
    };

    // The greedy client sends a chat entry of more records than an entry may have: its
    // connection is closed and nothing of the entry is kept.
    Send(2, chatLines("flood", CClientEntryLimit::kMaxRecordsPerEntry + 1));
    EXPECT_TRUE(m_clients[2]->WaitForEnd());
    EXPECT_EQ(chatRecords(), 0);
    // The others play on: a contract and a chat line, answered as ever.
    CGESM_PGX_Contract contract;
    contract.m_period = m_period;
    contract.m_state = 15;
    contract.m_action = ContractMake;
    contract.m_windowID = Box("Market");
    contract.m_buttonID = Button("Sell");
    contract.m_record.SetValueByName("Price", contract.m_record.AddRecord(), CValueReal(30));
    Send(0, contract);
    EXPECT_EQ(Until<CGEMS_PGX_Unlock>(0),
              (std::vector<std::string>{"echo", "checker " + std::to_string(Button("Sell")),
                                        "checker -1", "changes", "unlock"}));
    Send(1, chatLines("hello", 1));
    EXPECT_EQ(Until<CGEMS_PGX_CheckerMessage>(1).back(), "checker -1");
    EXPECT_EQ(chatRecords(), 1);

    // It comes back and gets its screen; then it sends more chat lines within one second than
    // a client may: those within the bound are taken, the one beyond it closes the connection.
    CTestClient& back = ConnectClient("pc3");
    ASSERT_NE(back.WaitFor<CGEMS_PGX_GoStage>(), nullptr);
    EXPECT_TRUE(m_clients[2]->IsEnded());
    for (int i = 0; i <= CClientEntryLimit::kMaxMessagesPerSecond; ++i)
        if (!back.Send(chatLines("again", 1)))
            break;
    EXPECT_TRUE(back.WaitForEnd());
    EXPECT_EQ(chatRecords(), 1 + CClientEntryLimit::kMaxMessagesPerSecond);
    // The others still play: client 2 chats again, both end their stage.
    Send(1, chatLines("still here", 1));
    EXPECT_EQ(Until<CGEMS_PGX_CheckerMessage>(1).back(), "checker -1");
    EXPECT_EQ(chatRecords(), 2 + CClientEntryLimit::kMaxMessagesPerSecond);
    for (int c = 0; c < 2; ++c) {
        Send(c, StageDone(15, Box("Done"), Button("Done")));
        EXPECT_EQ(Until<CGEMS_PGX_Unlock>(c).back(), "unlock");
    }
    // Back once more, at its own pace, the greedy client ends its stage too and the next
    // period begins for all three.
    CTestClient& last = ConnectClient("pc3");
    ASSERT_NE(last.WaitFor<CGEMS_PGX_GoStage>(), nullptr);
    ASSERT_TRUE(last.Send(StageDone(15, Box("Done"), Button("Done"))));
    for (CTestClient* client : {m_clients[0].get(), m_clients[1].get(), &last}) {
        auto go = client->WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->m_state, 13);
        EXPECT_NE(go->m_period, m_period);
    }
}

}  // namespace
