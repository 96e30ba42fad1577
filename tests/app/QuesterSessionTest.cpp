// A questionnaire run by the application with two scripted clients over loopback: the screens
// reach the clients, their answers and addresses come back through their connections, the
// session data file gets the "Q." lines and the clients are Ready again; forged messages change
// nothing.

#include "LoopbackAppTest.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/CoreClasses.h"
#include "core/GlobalNames.h"
#include "platform/FileSystem.h"
#include "protocol/QuestionnaireMessages.h"
#include "session/QuesterHandler.h"
#include "treatment/Quester.h"
#include "treatment/StateNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class QuesterSessionTest : public CLoopbackAppTest {
protected:
    void SetUp() override
    {
        // The clients read what the server sends through the same registry.
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    // Two clients that said hello become players 0 and 1, in Ready, with rows in "clients".
    void ConnectTwoPlayers()
    {
        CLoopbackAppTest::ConnectTwoPlayers();
        for (int i = 0; i < 2; ++i) {
            Player(i).SetState(stateReady);
            m_app->GetSessionTables().AddRecord(g_tableClients);
        }
    }

    std::string Session() const { return m_app->GetSessionName(); }
    CTestClient& Client(int index) { return *m_clients[size_t(index)]; }

    // The index of the next screen the client is shown; -1 when none comes.
    int NextScreen(int client)
    {
        auto shown = Client(client).WaitFor<CGEMSDoQuester>();
        return shown ? shown->m_index : -1;
    }
    void Answer(int client, int32_t index, const std::vector<std::string>& questions,
                const std::vector<std::string>& answers)
    {
        CGESMQuesterDone done;
        done.m_index = index;
        done.m_questerName = "Forged";
        done.m_questions = questions;
        done.m_answers = answers;
        ASSERT_TRUE(Client(client).Send(done));
    }
    void SendAddress(int client, int32_t index, const std::string& lastName)
    {
        CGESMAdressDone done;
        done.m_index = index;
        done.m_subjectInfo.firstName = "Ann";
        done.m_subjectInfo.lastName = lastName;
        ASSERT_TRUE(Client(client).Send(done));
    }
    // Lets the server handle what has arrived: a round trip through the client's connection.
    void Settle(int client)
    {
        CGESMClientInfo again;
        again.m_name = client == 0 ? "pc1" : "pc2";
        again.m_IPAddress = "10.0.0.1";
        ASSERT_TRUE(Client(client).Send(again));
        ASSERT_NE(Client(client).WaitFor<CGEMSFirstInfoToClient>(), nullptr);
    }
};

} // namespace

TEST_F(QuesterSessionTest, TwoClientsAnswerAQuestionFormAndTheAddressForm)
{
    ConnectTwoPlayers();
    EEXQuester quester;
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = "About";
    form->SetProgramText("");
    auto age = std::make_unique<EEXQuesterItem>();
    age->label = "Age";
    age->type = questTypeNumber;
    age->variable = "age";
    form->children.Add(std::move(age));
    form->children.Add(std::make_unique<EEXQuesterButton>());
    quester.GetScreens().Add(std::move(form));
    auto adress = std::make_unique<EEXQuesterAdress>();
    adress->name = "Address";
    auto profit = std::make_unique<EEXQuesterItem>();
    profit->label = "Profit";
    profit->type = questTypeNumber;
    profit->input = 0;
    profit->variable = "FinalProfit";
    profit->inc = 0.01;
    adress->children.Add(std::move(profit));
    quester.GetScreens().Add(std::move(adress));
    auto last = std::make_unique<EEXQuesterQuestionnaire>();
    last->name = "Thanks";
    last->SetProgramText("");
    quester.GetScreens().Add(std::move(last));

    CLongArray clients;
    clients.Add(0);
    clients.Add(1);
    Matcher().MarkSelected(clients);
    m_app->StartHandler(quester, clients);
    ASSERT_EQ(NextScreen(0), 0);
    ASSERT_EQ(NextScreen(1), 0);
    EXPECT_EQ(Player(0).GetState(), stateQuestionnaire);

    // Forged: a foreign variable, another screen, an address on a question form.
    Answer(0, 0, {"FinalProfit"}, {"1000"});
    Answer(0, 1, {"age"}, {"1"});
    SendAddress(0, 0, "Forged");
    Settle(0);
    EXPECT_EQ(Player(0).GetQuestionnaireScreen(), 0);
    EXPECT_EQ(Player(0).GetSubjectInfo().lastName, "");
    EXPECT_FALSE(PathExists(m_dir.File(Session() + ".xls")));

    // The answers, one of them with a line break, move both clients to the address form.
    Answer(0, 0, {"age"}, {"30\r\nyears"});
    ASSERT_EQ(NextScreen(0), 1);
    Answer(1, 0, {"age"}, {"41"});
    ASSERT_EQ(NextScreen(1), 1);
    SendAddress(0, 1, "Smith");
    ASSERT_EQ(NextScreen(0), 2);
    SendAddress(1, 1, "Jones");
    ASSERT_EQ(NextScreen(1), 2);
    Settle(1);

    const std::string data = m_dir.Read(Session() + ".xls");
    const std::string q = Session() + "\t1\tQ.";
    EXPECT_NE(data.find(q + "About\tClientNumber\tSubject\tage\r\n" + q +
                        "About\t1\t1\t30\\r\\nyears\r\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find(q + "About\tClientNumber\tSubject\tage\r\n" + q + "About\t2\t2\t41\r\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find(q + "Address\tClientNumber\tSubject\r\n" + q + "Address\t2\t2\r\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find(Session() + "\t1\t<<  end"), std::string::npos) << data;
    EXPECT_EQ(Player(0).GetSubjectInfo().lastName, "Smith");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Player(i).GetState(), stateReady) << i;
        EXPECT_EQ(Player(i).GetTreatmentNumber(), -1) << i;
    }
    EXPECT_TRUE(quester.HasEnded());
    EXPECT_EQ(m_app->GetEventHandler().GetHandlerCount(), 0);

    // The address and payment files were asked for once per address (their writing is the
    // application's, tested with its files); the address is the client's.
    EXPECT_EQ(Player(1).GetSubjectInfo().lastName, "Jones");

    // A released client's late answer reaches nobody.
    Answer(0, 2, {"age"}, {"99"});
    Settle(0);
    EXPECT_EQ(m_dir.Read(Session() + ".xls"), data);
    // Nothing was shown but the version notes of the scripted clients' hellos and, as this
    // application has not run its start-up and has no names for the address and payment files,
    // that those cannot be created.
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_TRUE(shown.rfind("Client with", 0) == 0 || shown.rfind("The file  can not", 0) == 0)
            << shown;
}

