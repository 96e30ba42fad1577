// The money of a running treatment: totals from period to period with their change records,
// bankruptcy and its answers, the payment columns and the dump of the tables.

#include "GameTestSupport.h"

#include "calc/tables/ChangeInfo.h"
#include "core/containers/SortedNameList.h"
#include "platform/FileSystem.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "treatment/params/StateNames.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr const char* kTwoStages =
    "\tstage \"First\"{\n\t\ttimeout = 30;\n\t}\n\tstage \"Second\"{\n\t\ttimeout = 20;\n\t}\n";
// The last state of a treatment of two stages.
constexpr int32_t kLastState = 16;

class GameProfitTest : public GameTest {
public:
    // A started game of two stages with two subjects: the first period runs.
    void Run(int practice, int actual, const std::string& background = "")
    {
        StartGameOf(TreatmentText(2, practice, actual, background, kTwoStages), 2);
        Handle([&] { m_game->StartRepetition(); });
        m_sent.clear();
        ClearStates();
    }
    void Set(const std::string& table, int record, const std::string& variable, double value)
    {
        CMultiVarTable& tables = m_game->GetDatabase();
        CVarTableContextSaver saver(tables);
        tables.SetContext1(table, record);
        tables.SetVariable(variable, CValueReal(value), 0);
    }
    void NextPeriod()
    {
        CGEMMNextPeriod event(1, m_game->GetPeriod() + 1);
        Handle([&] { m_game->OnNextPeriod(nullptr, &event); });
    }
    // Whether the change records list the variable of the record as changed.
    bool Changed(const std::string& table, int record, const std::string& variable)
    {
        const EEXMultiDBChangeInfo& changes = m_game->GetDatabase().GetChangeInfo();
        for (int i = 0; i < changes.GetSize(); ++i) {
            const EEXDBChangeInfo& entry = changes.GetAt(i);
            if (entry.GetTableName() != table)
                continue;
            bool hasRecord = false;
            for (int k = 0; k < entry.GetChangedRecords().GetSize(); ++k)
                hasRecord = hasRecord || int(entry.GetChangedRecords().GetAt(k)) == record;
            const CSortedNameList& names = entry.GetChangedVariables();
            for (int k = 0; k < names.GetSize() && hasRecord; ++k) {
                std::string name;
                int32_t value;
                names.GetAt(k, name, value);
                if (name == variable)
                    return true;
            }
        }
        return false;
    }
    // The new states of the CGEXXChangeState messages sent to the client, in order.
    std::vector<int32_t> ChangeStatesSentTo(int client) const
    {
        std::vector<int32_t> states;
        for (const CSentEvent& sent : m_sent)
            if (const auto* change = dynamic_cast<const CGEXXChangeState*>(sent.event.get());
                change && sent.clientIndex == client)
                states.push_back(change->newState);
        return states;
    }
};

TEST_F(GameProfitTest, TheTotalIsZeroInPracticeAndCarriesOverTheActualPeriods)
{
    Run(1, 2, "\t\tstartendowment = 10;\n");
    // Practice: the total stays 0 whatever the profit.
    Set("subjects", 0, "Profit", 5);
    m_game->Money().UpdateTotalProfitOfAll(m_game->GetPeriod());
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "0");

    // The first actual period: the endowment and the profit.
    NextPeriod();
    Set("subjects", 0, "Profit", 3);
    m_game->GetDatabase().ClearChangeInfo();
    m_game->Money().UpdateTotalProfitOfAll(m_game->GetPeriod());
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "13");
    EXPECT_TRUE(Changed("subjects", 0, "TotalProfit"));
    EXPECT_EQ(Cell("subjects", "TotalProfit", 1), "10");

    // The second: the last total and the profit, no endowment.
    NextPeriod();
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "13");
    m_game->GetDatabase().ClearChangeInfo();
    // A total that stays the last period's total records no change.
    m_game->Money().UpdateTotalProfitOfAll(m_game->GetPeriod());
    EXPECT_FALSE(Changed("subjects", 0, "TotalProfit"));
    Set("subjects", 0, "Profit", 4);
    m_game->Money().UpdateTotalProfitOfAll(m_game->GetPeriod());
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "17");
    EXPECT_TRUE(Changed("subjects", 0, "TotalProfit"));
    // Back to the last period's total after a stage showed another one: the clients learn it.
    m_game->GetDatabase().ClearChangeInfo();
    Set("subjects", 0, "Profit", 0);
    m_game->GetDatabase().ClearChangeInfo();
    m_game->Money().UpdateTotalProfitOfAll(m_game->GetPeriod());
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "13");
    EXPECT_TRUE(Changed("subjects", 0, "TotalProfit"));

    // Only the game's own clients.
    Player(1).SetHandler(&DefaultHandler());
    Set("subjects", 1, "Profit", 6);
    m_game->Money().UpdateTotalProfit(Player(1), m_game->GetPeriod());
    EXPECT_EQ(Cell("subjects", "TotalProfit", 1), "10");
    Player(1).SetHandler(m_game.get());
}

struct CBankruptcyCase {
    const char* name;
    double exchangeRate;
    double finalProfit, moneyAdded, showUpFee, invested, total;
    // Which of showupfeeawaytext, showupfeeawayyestext, moneyawaytext, moneyawayyestext are set.
    const char* texts;
    bool bankrupt;
    int32_t state;  // the client's state afterwards (13, the first stage's, unchanged)
    std::vector<int32_t> statesSent;  // CGEXXChangeState messages
    const char* investedAfter;
};

TEST_F(GameProfitTest, BankruptcyAsksOrDecidesByTheTextsOfTheRules)
{
    const std::vector<CBankruptcyCase> cases = {
        {"show-up fee would cover", 2, 10, 0, 4, 0, -6, "S...", true, 5, {5}, "0"},
        {"show-up fee invested already", 2, 10, 0, 4, 1, -6, "S...", false, 13, {}, "1"},
        {"show-up fee taken without question",
         2,
         10,
         0,
         4,
         0,
         -6,
         ".Y..",
         true,
         kLastState,
         {kLastState},
         "1"},
        {"show-up fee refused without question", 2, 10, 0, 4, 0, -6, "..M.", true, 7, {7}, "0"},
        {"rate 0: every loss is bankrupt", 0, 100, 50, 4, 1, -1, "S.M.", true, 8, {8}, "1"},
        {"rate 0: no loss", 0, 0, 0, 0, 0, 0, "SYMY", false, 13, {}, "0"},
        {"more money asked", 2, 0, 0, 4, 0, -6, "SYM.", true, 8, {8}, "0"},
        {"more money decided, client not told", 2, 0, 0, 4, 0, -6, "SY.Y", true, 9, {}, "0"},
        {"no texts: out", 2, 0, 0, 4, 0, -6, "SY..", true, 10, {10}, "0"},
    };
    for (const CBankruptcyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(0, 2, std::string("\t\texchangerate = ") + std::to_string(c.exchangeRate) + ";\n");
        EEXBancruptRules& rules = m_game->GetGenParam().m_bancruptRules;
        rules.showupfeeawaytext = c.texts[0] == '.' ? "" : "fee?";
        rules.showupfeeawayyestext = c.texts[1] == '.' ? "" : "fee taken";
        rules.moneyawaytext = c.texts[2] == '.' ? "" : "more?";
        rules.moneyawayyestext = c.texts[3] == '.' ? "" : "more taken";
        const int client = Player(1).GetClientIndex();
        Set("clients", client, "FinalProfit", c.finalProfit);
        Set("clients", client, "MoneyAdded", c.moneyAdded);
        Set("clients", client, "ShowUpFee", c.showUpFee);
        Set("clients", client, "ShowUpFeeInvested", c.invested);
        Set("subjects", 1, "TotalProfit", c.total);
        m_game->GetDatabase().ClearChangeInfo();

        EXPECT_EQ(m_game->Money().CheckBankruptcy(Player(1)), c.bankrupt);
        EXPECT_EQ(Player(1).GetState(), c.state);
        EXPECT_EQ(ChangeStatesSentTo(client), c.statesSent);
        EXPECT_EQ(Cell("clients", "ShowUpFeeInvested", client), c.investedAfter);
        EXPECT_EQ(Changed("clients", client, "ShowUpFeeInvested"),
                  c.investedAfter != std::string(c.invested != 0 ? "1" : "0"));
        // The other client is not touched.
        EXPECT_TRUE(ChangeStatesSentTo(Player(0).GetClientIndex()).empty());
        // The subject's money stays: no other person continues in its place.
        EXPECT_EQ(Cell("subjects", "TotalProfit", 1), std::to_string(int(c.total)));
        TearDown();
        SetUp();
    }
}

TEST_F(GameProfitTest, ABankruptSubjectHoldsTheNextPeriod)
{
    Run(0, 2, "\t\texchangerate = 1;\n");
    m_game->GetGenParam().m_bancruptRules.moneyawaytext = "more?";
    Set("subjects", 0, "TotalProfit", -1);
    NextPeriod();
    EXPECT_EQ(m_game->GetPeriod(), 0);
    EXPECT_EQ(Player(0).GetState(), stateBancruptMoreAsk);
    // The other subject stays in the first stage.
    EXPECT_EQ(Player(1).GetState(), 13);
}

struct CAnswerCase {
    const char* name;
    int32_t stateBefore;
    int32_t showUpFeeQuestion;
    int32_t yes;
    int32_t stateAfter;  // unchanged: the answer is refused
    const char* investedAfter;
};

TEST_F(GameProfitTest, AnAnswerCountsOnlyForTheQuestionTheClientWasAsked)
{
    const std::vector<CAnswerCase> cases = {
        {"fee: yes", stateBancruptShowupAsk, 1, 1, kLastState, "1"},
        {"fee: no", stateBancruptShowupAsk, 1, 0, stateBancruptShowupNo, "0"},
        {"more: yes", stateBancruptMoreAsk, 0, 1, stateBancruptMoreYes, "0"},
        {"more: no", stateBancruptMoreAsk, 0, 0, stateBancruptMoreNo, "0"},
        {"fee answer to the money question", stateBancruptMoreAsk, 1, 1, stateBancruptMoreAsk, "0"},
        {"money answer to the fee question", stateBancruptShowupAsk, 0, 1, stateBancruptShowupAsk,
         "0"},
        {"answer while nobody asked", 13, 1, 1, 13, "0"},
        {"answer after the decision", stateBancruptMoreNo, 0, 1, stateBancruptMoreNo, "0"},
    };
    for (const CAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(0, 2);
        const int client = Player(0).GetClientIndex();
        Set("clients", client, "ShowUpFeeInvested", 0);
        Player(0).SetState(c.stateBefore);
        CGESMAnswerBancrupt answer;
        answer.m_showupfeeQuestion = c.showUpFeeQuestion;
        answer.m_answerYes = c.yes;
        Handle([&] { m_game->OnAnswerBancrupt(&Player(0), &answer); });
        EXPECT_EQ(Player(0).GetState(), c.stateAfter);
        EXPECT_EQ(Cell("clients", "ShowUpFeeInvested", client), c.investedAfter);
        const bool accepted = c.stateAfter != c.stateBefore;
        // Accepted: the answer comes back, then the new state.
        const std::vector<std::string> sent = SentTo(client);
        if (accepted) {
            ASSERT_GE(sent.size(), 2u);
            EXPECT_EQ(sent[0], "CGESMAnswerBancrupt");
            EXPECT_EQ(sent[1], "CGEXXChangeState");
            EXPECT_EQ(ChangeStatesSentTo(client), std::vector<int32_t>{c.stateAfter});
        } else {
            EXPECT_TRUE(sent.empty());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(GameProfitTest, TheEndOfABankruptcyMovesToTheLastStateAndMayResetTheMoney)
{
    Run(0, 2);
    for (int i = 0; i < 2; ++i) {
        Set("subjects", i, "TotalProfit", 5);
        Set("clients", Player(i).GetClientIndex(), "MoneyAdded", 3);
    }
    Player(0).SetState(stateBancruptMoreNo);
    Handle([&] { m_game->Money().EndBankruptcy(Player(0), false); });
    EXPECT_EQ(Player(0).GetState(), kLastState);
    EXPECT_EQ(ChangeStatesSentTo(0), std::vector<int32_t>{kLastState});
    EXPECT_EQ(Cell("subjects", "TotalProfit", 0), "5");
    EXPECT_EQ(Cell("clients", "MoneyAdded", Player(0).GetClientIndex()), "3");
    // Another person continues in the place of subject 1: its money is set back to 0. (The
    // first subject goes back to the stage, so that the period does not end.)
    Player(0).SetState(13);
    Player(1).SetState(stateBancruptMoreYes);
    Handle([&] { m_game->Money().EndBankruptcy(Player(1), true); });
    EXPECT_EQ(Player(1).GetState(), kLastState);
    EXPECT_EQ(Cell("subjects", "TotalProfit", 1), "0");
    EXPECT_EQ(Cell("clients", "MoneyAdded", Player(1).GetClientIndex()), "0");
}

TEST_F(GameProfitTest, ThePaymentIsTheShowUpFeeAndTheProfitsPlusTheMoneyAdded)
{
    Run(0, 1, "\t\tshowupfee = 5;\n");
    Set("clients", 0, "FinalProfit", 12.5);
    Set("clients", 0, "MoneyAdded", 2);
    Set("clients", 1, "FinalProfit", -3);
    m_game->GetDatabase().ClearChangeInfo();
    m_game->Money().ComputePayment();
    EXPECT_EQ(Cell("clients", "MoneyEarned", 0), "17.5");
    EXPECT_EQ(Cell("clients", "MoneyToPay", 0), "19.5");
    EXPECT_EQ(Cell("clients", "MoneyEarned", 1), "2");
    EXPECT_EQ(Cell("clients", "MoneyToPay", 1), "2");
    EXPECT_TRUE(Changed("clients", 0, "MoneyToPay"));
    // The rows of "clients" in the game's windows.
    ASSERT_FALSE(m_windows.m_tableChanges.empty());
    EXPECT_EQ(m_windows.m_tableChanges.back(),
              "rows " + std::to_string(m_game->GetId()) + " clients");
}

TEST_F(GameProfitTest, EachPeriodChangeRewritesTheDumpAndKeepsThePreviousOne)
{
    m_sessionHost.m_sessionDataPath = "/data/s1.xls";
    // A table that a program makes without a declaration goes into the dump too.
    Run(0, 3);
    m_game->GetDatabase().AddTable("extra");
    Set("extra", m_game->GetDatabase().AddRecord("extra"), "X", 7);
    NextPeriod();  // into the second period
    NextPeriod();  // into the third
    const std::string current = m_dir.Read("@db.txt");
    const std::string previous = m_dir.Read("@prevdb.txt");
    for (const std::string* dump : {&current, &previous}) {
        EXPECT_EQ(dump->substr(0, dump->find('\n') + 1), "/data/s1.xls\r\n");
        // Treatment and session tables, and the undeclared table.
        for (const char* table : {"\ns1\t1\tsummary\t", "\ns1\t1\tclients\t", "\ns1\t1\textra\t"})
            EXPECT_NE(dump->find(table), std::string::npos) << table;
        // No period table and no table of the period before.
        for (const char* table : {"\tglobals\t", "\tsubjects\t", "\tOLD"})
            EXPECT_EQ(dump->find(table), std::string::npos) << table;
    }
    // The summary has a record per period begun: two in the later dump, one in the earlier.
    EXPECT_NE(current.find("\ns1\t1\tsummary\t1\r\ns1\t1\tsummary\t2\r\n"), std::string::npos)
        << current;
    EXPECT_NE(previous.find("\ns1\t1\tsummary\t1\r\ns1\t1\tclients\t"), std::string::npos)
        << previous;
}

TEST_F(GameProfitTest, ADumpThatCannotBeWrittenIsPassedOver)
{
    Run(0, 2);
    // Folders that are not empty take the places of both dumps: neither can be removed,
    // renamed or written.
    for (const char* name : {"@db.txt", "@prevdb.txt"}) {
        std::remove(m_dir.File(name).c_str());
        ASSERT_TRUE(MakeDirectory(JoinPath(m_dir.Path(), name)));
        m_dir.Write(std::string(name) + "/keep", "x");
    }
    NextPeriod();
    EXPECT_EQ(m_game->GetPeriod(), 1);
}

}  // namespace
