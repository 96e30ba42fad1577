// A client of a running treatment that connects again (its computer restarted, its program
// crashed) gets its screen back: its identity, the treatment, the periods begun, its tables and
// its state, in that order, straight from the application. And the experimenter's decision that
// lets a bankrupt subject go on.

#include "LoopbackAppTest.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/files/ImportFile.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/game/Game.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

namespace {

// One stage without time on its active screen: it ends at the stage clock's next seconds.
constexpr const char* kTreatment =
    "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 3;\n\t}\n\tstage \"A\"{\n"
    "\t\tstartwaitforall = TRUE;\n\t\ttimeout = 0;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n\t\t\t\t\tlabel = \"<>Subject <Subject|1> in period "
    "<Period|1>\";\n"
    "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";

class GameReconnectTest : public CLoopbackAppTest {
protected:
    // Two clients run the treatment; it waits in its first stage of the first period.
    CGame& StartTreatment()
    {
        CLongArray list;
        ConnectTwoPlayers(list);
        Matcher().MarkSelected(list);
        m_dir.Write("t.txt", kTreatment);
        EEXImportFile file(m_dir.File("t.txt"));
        auto game = std::make_unique<CGame>();
        EXPECT_TRUE(game->ImportText(file));
        auto* started =
            static_cast<CGame*>(m_app->GetSession().StartAdoptedHandler(std::move(game), list));
        WaitForStage();
        return *started;
    }
    // Every client has entered the stage of a new period.
    void WaitForStage()
    {
        for (auto& client : m_clients) {
            auto go = client->WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            ASSERT_EQ(go->m_state, StageActiveState(0));
        }
    }
    // The stage clock ends the stage; all wait, and the next period begins.
    void EndPeriod()
    {
        m_loop.AdvanceClock(1000);
        m_loop.AdvanceClock(1000);
        WaitForStage();
    }
    // A new connection of the client of that name, after its hello and the answer to it.
    std::unique_ptr<CTestClient> Reconnect(const std::string& name)
    {
        auto client =
            std::make_unique<CTestClient>([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        EXPECT_TRUE(client->Connect(m_listener->GetLocalPort()));
        CGESMClientInfo hello;
        hello.m_name = name;
        hello.m_IPAddress = "10.0.0.1";
        EXPECT_TRUE(client->Send(hello));
        EXPECT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        return client;
    }
};

TEST_F(GameReconnectTest, AClientThatConnectsAgainInThePeriodGetsItsScreenBackInOrder)
{
    CGame& game = StartTreatment();
    EndPeriod();
    ASSERT_EQ(game.GetPeriod(), 1);
    const int subject = Player(1).GetSubjectIndex();

    std::unique_ptr<CTestClient> again = Reconnect("pc2");
    std::vector<std::unique_ptr<CGameEvent>> received;
    while (received.empty() || !dynamic_cast<CGEMS_PGX_GoStage*>(received.back().get())) {
        std::unique_ptr<CGameEvent> event = again->Receive();
        ASSERT_NE(event, nullptr);
        received.push_back(std::move(event));
    }
    std::vector<std::string> names;
    for (const auto& event : received)
        names.push_back(event->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(names,
              (std::vector<std::string>{"CGEMSIDInfo", "CGEMSSelectGame", "CGEMSParameters",
                                        "CGEMS_PGX_PeriodParameters", "CGEMS_PGX_PeriodParameters",
                                        "CGEMS_PGX_DBReplace", "CGEMS_PGX_GoStage"}));
    EXPECT_EQ(received[0]->target, 1);
    const auto& select = static_cast<const CGEMSSelectGame&>(*received[1]);
    EXPECT_EQ(select.m_gameName, "PGX");
    EXPECT_EQ(select.m_roleID, subject);
    EXPECT_EQ(select.m_clearHistory, 1);
    EXPECT_EQ(select.treatmentNumber, game.GetId());
    const auto& parameters = static_cast<const CGEMSParameters&>(*received[2]);
    EXPECT_EQ(parameters.treatmentNumber, game.GetId());
    // The client's own tables, with its subject's record as the context.
    const auto& replace = static_cast<const CGEMS_PGX_DBReplace&>(*received[5]);
    EXPECT_EQ(replace.m_period, 1);
    ASSERT_NE(replace.m_database, nullptr);
    std::vector<std::string> contextNames;
    CLongArray contextRecords;
    ASSERT_TRUE(replace.m_database->GetContexts(contextNames, contextRecords));
    EXPECT_EQ(contextNames, (std::vector<std::string>{"globals", "subjects"}));
    ASSERT_EQ(contextRecords.GetSize(), 2);
    EXPECT_EQ(contextRecords.GetAt(1), subject);
    const CVarTable* subjects = replace.m_database->FindTable("subjects");
    ASSERT_NE(subjects, nullptr);
    for (const auto& [variable, expected] :
         {std::pair<std::string, std::string>{"Subject", std::to_string(subject + 1)},
          {"Period", "2"}}) {
        const CValueView cell = subjects->GetValueCellByName(variable, subject);
        ASSERT_TRUE(cell) << variable;
        EXPECT_EQ(cell->GetText(), expected) << variable;
    }
    const auto& go = static_cast<const CGEMS_PGX_GoStage&>(*received[6]);
    EXPECT_EQ(go.m_period, 1);
    EXPECT_EQ(go.m_state, StageActiveState(0));
    EXPECT_EQ(go.treatmentNumber, game.GetId());

    // The older connection of that name is closed; the new one goes on with the treatment.
    EXPECT_TRUE(m_clients[1]->WaitForEnd());
    m_clients[1] = std::move(again);
    EndPeriod();
    EXPECT_EQ(game.GetPeriod(), 2);
}

TEST_F(GameReconnectTest, AReadyClientOfATreatmentGetsOnlyItsNumber)
{
    CGame& game = StartTreatment();
    // Ready, as between two passes of a repeated treatment.
    Player(0).SetState(stateReady);
    std::unique_ptr<CTestClient> again = Reconnect("pc1");
    auto info = again->WaitFor<CGEMSIDInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->target, 0);
    // Nothing else comes until the treatment sends again (here: the stage clock's seconds).
    m_loop.AdvanceClock(1000);
    auto next = again->Receive();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->GetRuntimeClass()->m_lpszClassName, "CGEMSTime");
    EXPECT_EQ(game.GetPeriod(), 0);
}

// ---- The experimenter lets a bankrupt subject go on ----

class BankruptcyContinuationTest : public GameReconnectTest {
protected:
    // Client 0 of the running treatment is bankrupt and was told so: state 10, with money.
    void MakeBankrupt(CGame& game)
    {
        CMultiVarTable& tables = game.GetDatabase();
        const int subject = Player(0).GetSubjectIndex();
        CVarTableContextSaver saver(tables);
        tables.SetContext1("subjects", subject);
        tables.SetVariable("Profit", CValueReal(-4), 0);
        tables.SetVariable("TotalProfit", CValueReal(-30), 0);
        tables.SetContext1("clients", 0);
        tables.SetVariable("FinalProfit", CValueReal(12), 0);
        tables.SetVariable("MoneyAdded", CValueReal(3), 0);
        tables.SetVariable("ShowUpFee", CValueReal(5), 0);
        m_app->GetSession().SetClientState(Player(0), stateBancruptMoreNo);
        game.UpdateViews();
    }
    std::string Cell(CGame& game, const std::string& table, int record, const std::string& name)
    {
        const CVarTable* found = game.GetDatabase().FindTable(table);
        return found ? found->GetValueCellByName(name, record)->GetText() : "(none)";
    }
    // The messages client 0 receives until its state changes or it is told the bankruptcy ended.
    std::vector<std::string> ReceivedUntil(const char* lastClass)
    {
        std::vector<std::string> names;
        while (names.empty() || names.back() != lastClass) {
            std::unique_ptr<CGameEvent> event = m_clients[0]->Receive();
            if (!event)
                break;
            names.push_back(event->GetRuntimeClass()->m_lpszClassName);
            if (auto* unBancrupt = dynamic_cast<CGEMSUnBancrupt*>(event.get()))
                m_unBancrupt.push_back(unBancrupt->changeSubject);
            if (auto* change = dynamic_cast<CGEXXChangeState*>(event.get()))
                m_changes.push_back(change->newState);
        }
        return names;
    }
    std::vector<int32_t> m_unBancrupt;  // change-subject flags received
    std::vector<int32_t> m_changes;     // states received
};

TEST_F(BankruptcyContinuationTest, AnotherSubjectContinuesWithTheMoneySetBackToZero)
{
    CGame& game = StartTreatment();
    MakeBankrupt(game);
    ReceivedUntil("CGEMS_PGX_DBModify");
    const int subject = Player(0).GetSubjectIndex();
    ASSERT_TRUE(m_app->GetSession().ContinueBankruptClient(
        Player(0), CSession::EBankruptcyContinuation::otherSubjectContinues, 0));
    // Told the bankruptcy ended, then moved to the last state, then the money it has now.
    EXPECT_EQ(
        ReceivedUntil("CGEMS_PGX_DBModify"),
        (std::vector<std::string>{"CGEMSUnBancrupt", "CGEXXChangeState", "CGEMS_PGX_DBModify"}));
    EXPECT_EQ(m_unBancrupt, std::vector<int32_t>{1});
    EXPECT_EQ(m_changes, std::vector<int32_t>{game.GetGenParam().GetLastState()});
    EXPECT_EQ(Player(0).GetState(), game.GetGenParam().GetLastState());
    EXPECT_EQ(Cell(game, "subjects", subject, "Profit"), "0");
    EXPECT_EQ(Cell(game, "subjects", subject, "TotalProfit"), "0");
    EXPECT_EQ(Cell(game, "clients", 0, "FinalProfit"), "0");
    EXPECT_EQ(Cell(game, "clients", 0, "MoneyAdded"), "0");
    // The payment is the show-up fee alone.
    EXPECT_EQ(Cell(game, "clients", 0, "MoneyToPay"), "5");
}

TEST_F(BankruptcyContinuationTest, TheSubjectContinuesWithTheAmountAdded)
{
    CGame& game = StartTreatment();
    MakeBankrupt(game);
    ReceivedUntil("CGEMS_PGX_DBModify");
    ASSERT_TRUE(m_app->GetSession().ContinueBankruptClient(
        Player(0), CSession::EBankruptcyContinuation::subjectContinues, 40));
    // No change of state is sent: the end of the bankruptcy moves the client's screen.
    EXPECT_EQ(ReceivedUntil("CGEMSUnBancrupt"), std::vector<std::string>{"CGEMSUnBancrupt"});
    EXPECT_EQ(m_unBancrupt, std::vector<int32_t>{0});
    EXPECT_EQ(Player(0).GetState(), game.GetGenParam().GetLastState());
    // Its money stays, with the amount added: 5 + 12 + (3 + 40).
    EXPECT_EQ(Cell(game, "subjects", Player(0).GetSubjectIndex(), "TotalProfit"), "-30");
    EXPECT_EQ(Cell(game, "clients", 0, "MoneyAdded"), "43");
    EXPECT_EQ(Cell(game, "clients", 0, "MoneyToPay"), "60");
}

TEST_F(BankruptcyContinuationTest, OnlyAnAnsweredBankruptcyCanBeContinued)
{
    CGame& game = StartTreatment();
    for (int32_t state : {int32_t(stateBancruptShowupAsk), int32_t(stateBancruptMoreAsk),
                          StageActiveState(0), int32_t(stateReady)}) {
        m_app->GetSession().SetClientState(Player(0), state);
        EXPECT_FALSE(m_app->GetSession().ContinueBankruptClient(
            Player(0), CSession::EBankruptcyContinuation::otherSubjectContinues, 0))
            << state;
        EXPECT_EQ(Player(0).GetState(), state);
    }
    EXPECT_EQ(Cell(game, "clients", 0, "MoneyAdded"), "0");
}

}  // namespace
