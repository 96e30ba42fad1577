// The end of a bankruptcy when the bankrupt subject is the last one its treatment waits for: the
// experimenter lets it go on (with money added, or with another person in its place and its
// money set back to zero), the treatment ends at once, and the payment reflects the decision.
// Two scripted clients play one period of one stage that ends on its clock; subject 1 loses 50
// of its show-up fee of 5 and goes on with its own money without being asked.

#include "LoopbackAppTest.h"

#include "session/game/GameTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBankruptBackground =
    "\t\texchangerate = 1;\n\t\tshowupfee = 5;\n\t\tmoneyawaytext = \"\";\n"
    "\t\tmoneyawayyestext = \"Go on\";\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n"
    "\t\t\t\tif (Subject == 1) {\n\t\t\t\t\tProfit = -50;\n\t\t\t\t}\n"
    "\t\t\t\telse {\n\t\t\t\t\tProfit = 10;\n\t\t\t\t}\n\t\t\t}\n\t\t}\n";

struct CContinuationCase {
    const char* name;
    CSession::EBankruptcyContinuation how;
    double amount;
    // The client's row of "clients" when the treatment has ended, and its payment.
    double finalProfit, moneyAdded, moneyEarned;
    const char* paid;
};

class BankruptcyEndTest : public CLoopbackAppTest,
                          public testing::WithParamInterface<CContinuationCase> {
protected:
    BankruptcyEndTest() { m_runStartUp = true; }
    void SetUp() override
    {
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }
    void Spin()
    {
        for (int spin = 0; spin < 20; ++spin)
            m_loop.WaitAndRunPending(5);
    }
    double Client(const std::string& variable)
    {
        return CellReal(m_app->GetSession().GetSessionTables(), g_tableClients, 0, variable, -999);
    }
    // The amount of the payment file's line of client number 1.
    std::string PaidToTheFirstClient()
    {
        m_app->GetFiles().WriteAddressAndPaymentFiles({});
        const std::string file = m_dir.Read(std::string(kSession) + ".pay");
        const size_t line = file.find("\r\n1\t");
        if (line == std::string::npos)
            return "(no line) " + file;
        std::string rest = file.substr(line + 2, file.find("\r\n", line + 2) - line - 2);
        for (int field = 0; field < 4; ++field)
            rest = rest.substr(rest.find('\t') + 1);
        return rest.substr(0, rest.find('\t'));
    }
};

TEST_P(BankruptcyEndTest, TheLastSubjectWaitedForEndsTheTreatmentWithItsMoneyDecided)
{
    const CContinuationCase& c = GetParam();
    CLongArray list;
    ConnectPlayers(2, list);
    Matcher().MarkSelected(list);
    m_dir.Write("t.txt", ClockedTreatmentText(0, 1, kBankruptBackground));
    EEXImportFile file(m_dir.File("t.txt"));
    auto game = std::make_unique<CGame>();
    ASSERT_TRUE(game->ImportText(file));
    m_app->GetSession().StartAdoptedHandler(std::move(game), list);
    WaitForStageEntries();
    m_loop.AdvanceClock(1000);
    m_loop.AdvanceClock(1000);
    Spin();
    // Subject 1 is bankrupt and goes on with its own money (state 9); subject 2 waits at the
    // treatment's end for it.
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    ASSERT_EQ(Player(0).GetState(), stateBancruptMoreYes);
    ASSERT_EQ(Player(1).GetState(), 14);

    ASSERT_TRUE(m_app->GetSession().ContinueBankruptClient(Player(0), c.how, c.amount));
    Spin();
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_EQ(Client(g_varFinalProfit), c.finalProfit);
    EXPECT_EQ(Client(g_varMoneyAdded), c.moneyAdded);
    EXPECT_EQ(Client(g_varMoneyEarned), c.moneyEarned);
    EXPECT_EQ(Client(g_varMoneyToPay), c.moneyEarned + c.moneyAdded);
    EXPECT_EQ(PaidToTheFirstClient(), c.paid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BankruptcyEndTest,
    testing::Values(
        // 60 is added to its credit: it ends with its loss, and is paid the show-up fee less it
        // (the payment is what it earned; the credit is not paid out).
        CContinuationCase{"SubjectContinuesWithMoneyAdded",
                          CSession::EBankruptcyContinuation::subjectContinues, 60, -50, 60, -45,
                          "-45.00"},
        // Another person takes the place with the money set back to zero: the loss is gone
        // before the treatment ends, which pays the show-up fee.
        CContinuationCase{"OtherSubjectContinuesFromZero",
                          CSession::EBankruptcyContinuation::otherSubjectContinues, 0, 0, 0, 5,
                          "5.00"}),
    [](const testing::TestParamInfo<CContinuationCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
