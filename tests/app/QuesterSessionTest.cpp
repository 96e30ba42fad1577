// A questionnaire started from its document through the application, in a session that ran
// its start-up, with two scripted clients over loopback: the screens reach the clients, their
// answers and addresses come back through their connections, the session data file gets the
// "Q." lines, the address and payment files are written and the clients are Ready again; forged
// messages change nothing. clientremove() takes a client out of a running questionnaire.

#include "LoopbackAppTest.h"

#include "calc/values/Value.h"
#include "platform/FileSystem.h"
#include "session/documents/QuesterDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class QuesterSessionTest : public CQuesterLoopbackTest {
protected:
    std::string Session() const { return m_app->GetSession().GetSessionName(); }
};

}  // namespace

TEST_F(QuesterSessionTest, TwoClientsAnswerAQuestionFormAndTheAddressForm)
{
    ConnectTwoReadyPlayers();
    // What the clients earned, and a payment column of the address form.
    CVarTable& clientsTable = *m_app->GetSession().GetSessionTables().FindTable(g_tableClients);
    clientsTable.SetValueByName("MoneyEarned", 0, CValueReal(12.31));
    clientsTable.SetValueByName("MoneyEarned", 1, CValueReal(7));
    clientsTable.SetValueByName("FinalProfit", 0, CValueReal(12.314));
    clientsTable.SetValueByName("FinalProfit", 1, CValueReal(7));
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EEXQuester& quester = *document.GetQuester();
    AddAgeAddressAndThanks(quester);

    document.SetTitle("survey.vxq");
    ASSERT_TRUE(document.OnSaveDocument(m_dir.File("survey.vxq")));
    // Started from the document: all ready clients take part.
    ASSERT_TRUE(document.OnStartTreatment(Matcher(), m_app->GetDocuments()));
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    EXPECT_NE(m_app->GetSession().GetEventHandler().GetHandlerAt(0), &quester);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerAt(0)->GetDocument(), nullptr);
    // Its row of "treatments", and the backup copy the row names: the document as started.
    const CVarTable& treatments =
        *m_app->GetSession().GetSessionTables().FindTable(g_tableTreatments);
    ASSERT_EQ(treatments.GetRecordCount(), 1);
    const auto cell = [&](const std::string& variable) {
        return treatments.GetValueCellByName(variable, 0)->GetText();
    };
    EXPECT_EQ(cell("StartMethod"), "menu");
    EXPECT_EQ(cell("FileName"), "survey.vxq");
    EXPECT_EQ(cell("TreatmentNumber"), "1");
    EXPECT_EQ(cell("NumberOfSubjects"), "2");
    EXPECT_EQ(cell("BackupFileName"), m_dir.File("@240307_1305_survey.vxq"));
    EXPECT_EQ(m_dir.Read("@240307_1305_survey.vxq"), m_dir.Read("survey.vxq"));
    EXPECT_EQ(document.GetPathName(), m_dir.File("survey.vxq"));
    EXPECT_FALSE(document.IsModified());

    ASSERT_EQ(NextScreen(0), 0);
    ASSERT_EQ(NextScreen(1), 0);
    EXPECT_EQ(Player(0).GetState(), stateQuestionnaire);

    // Forged: a foreign variable, another screen, an address on a question form.
    Answer(0, 0, {"FinalProfit"}, {"1000"});
    Answer(0, 1, {"age"}, {"1"});
    SendAddress(0, 0, "Ann", "Forged");
    Settle(0);
    EXPECT_EQ(Player(0).GetQuestionnaireScreen(), 0);
    EXPECT_EQ(Player(0).GetSubjectInfo().lastName, "");
    EXPECT_FALSE(PathExists(m_dir.File(Session() + ".xls")));

    // The answers, one of them with a line break, move both clients to the address form.
    Answer(0, 0, {"age"}, {"30\r\nyears"});
    ASSERT_EQ(NextScreen(0), 1);
    Answer(1, 0, {"age"}, {"41"});
    ASSERT_EQ(NextScreen(1), 1);
    SendAddress(0, 1, "Ann", "Smith");
    ASSERT_EQ(NextScreen(0), 2);
    Settle(0);
    const std::string header =
        "\"@@\"\tClient\tfirstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\t"
        "emailAddress\tmoreExperiments\r\n";
    const std::string adr = m_dir.File("240307_1305.adr");
    const std::string firstAddresses =
        header + adr + "\t1\tAnn\tSmith\t\t\t\t\t\tyes\r\n" + adr + "\t2\t\t\t\t\t\t\t\tyes\r\n";
    EXPECT_EQ(m_dir.Read("240307_1305.adr"), firstAddresses);
    SendAddress(1, 1, "Ann", "Jones", "", 0);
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
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    EXPECT_FALSE(quester.IsRunning());
    EXPECT_TRUE(document.CanCloseFrame());
    EXPECT_EQ(Player(1).GetSubjectInfo().lastName, "Jones");

    // Each address added a block to the address file and wrote the payment files anew, with
    // the amounts rounded up to 0.10 and the payment column with the decimals of its step.
    EXPECT_EQ(m_dir.Read("240307_1305.adr"), firstAddresses + header + adr +
                                                 "\t1\tAnn\tSmith\t\t\t\t\t\tyes\r\n" + adr +
                                                 "\t2\tAnn\tJones\t\t\t\t\t\tno\r\n");
    EXPECT_EQ(m_dir.Read("240307_1305.pay"),
              "Subject\tComputer\tInterested\tName\tProfit\tSignature\tProfit\r\n"
              "1\tpc1\tOK\tSmith, Ann\t12.40\t\t12.31\r\n"
              "2\tpc2\tno\tJones, Ann\t7.00\t\t7.00\r\n"
              "Experiment \t\t\t" +
                  m_dir.File("240307_1305.pay") + "\t19.40\t\t\r\n");
    EXPECT_EQ(m_dir.Read("240307_1305-combo.pay"),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress\t"
              "moreExperiments\tName\tPayment_DE\tPayment\tProfit\r\n"
              "Ann\tJones\t\t\t\t\t\tno\tAnn Jones\t7,00\t7.00\t7.00\r\n"
              "Ann\tSmith\t\t\t\t\t\tyes\tAnn Smith\t12,40\t12.40\t12.31\r\n"
              "\t\t\t\t\t\t\tyes\t\t\r\n"
              "\t\t\t\t\t\t\tyes\t\t19,40\t19.40\t\r\n");
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());

    // A released client's late answer reaches nobody.
    Answer(0, 2, {"age"}, {"99"});
    Settle(0);
    EXPECT_EQ(m_dir.Read(Session() + ".xls"), data);
    // Nothing was shown but the version notes of the scripted clients' hellos.
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.rfind("Client ", 0), 0u) << shown;
}

TEST_F(QuesterSessionTest, TheTablesOfALargeSessionReachEveryClientAsTheSessionHasThem)
{
    // The "clients" table of a session of thousands: the set's message is large enough to be
    // sent from pieces that later messages share.
    ConnectTwoReadyPlayers();
    CMultiVarTable& session = m_app->GetSession().GetSessionTables();
    CVarTable& clientsTable = *session.FindTable(g_tableClients);
    for (int i = 2; i < 3000; ++i) {
        session.AddRecord(g_tableClients);
        clientsTable.SetValueByName("MoneyEarned", i, CValueReal(i * 0.75));
        clientsTable.SetValueByName("StateString", i, CValueString(i % 7 ? "Offer" : "Welcome"));
    }
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    AddAgeAddressAndThanks(*document.GetQuester());
    document.SetTitle("survey.vxq");
    ASSERT_TRUE(document.OnSaveDocument(m_dir.File("survey.vxq")));
    ASSERT_TRUE(document.OnStartTreatment(Matcher(), m_app->GetDocuments()));

    for (int client = 0; client < 2; ++client) {
        auto replace = Client(client).WaitFor<CGEMS_PGX_DBReplace>();
        ASSERT_NE(replace, nullptr) << client;
        EXPECT_EQ(replace->target, client);
        EXPECT_EQ(replace->treatmentNumber, 1);
        const CVarTable* got = replace->m_database->FindTable(g_tableClients);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->GetRecordCount(), 3000);
        ASSERT_GT(got->GetColumnCount(), 0);
        // Every cell as the session has it; the players' rows have changed since only in the
        // state and its texts that their screens set.
        for (int column = 0; column < got->GetColumnCount(); ++column) {
            const std::string name = got->GetVariableName(column);
            if (name == "StateString" || name == "Participate")
                continue;
            for (int row = 0; row < 3000; ++row)
                ASSERT_EQ(got->GetValueCellByName(name, row)->GetText(),
                          clientsTable.GetValueCellByName(name, row)->GetText())
                    << name << " " << row;
        }
        for (int row = 2; row < 3000; row += 499)
            EXPECT_EQ(got->GetValueCellByName("StateString", row)->GetText(),
                      row % 7 ? "Offer" : "Welcome");
        EXPECT_EQ(got->GetValueCellByName("TreatmentNumber", client)->GetText(), "1");
        EXPECT_EQ(NextScreen(client), 0);
    }
}

TEST_F(QuesterSessionTest, ClientRemoveShowsTheLastScreenAndTheLastRemovalEndsTheRun)
{
    ConnectTwoReadyPlayers();
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    AddAgeAddressAndThanks(*document.GetQuester());
    document.SetTitle("survey.vxq");
    ASSERT_TRUE(document.OnStartTreatment(Matcher(), m_app->GetDocuments()));
    ASSERT_EQ(NextScreen(0), 0);
    ASSERT_EQ(NextScreen(1), 0);
    const CGOrQHandler* running = m_app->GetSession().GetEventHandler().GetHandlerAt(0);
    const int32_t id = running->GetId();

    // The first client leaves in the middle: it is shown the last screen ("Thanks") and is
    // Ready; the other one goes on.
    m_app->GetSession().RemoveClientFromTreatment(Player(0), 0);
    ASSERT_EQ(NextScreen(0), 2);
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_EQ(Player(0).GetTreatmentNumber(), -1);
    EXPECT_EQ(Player(1).GetTreatmentNumber(), id);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    // Its late answer changes nothing.
    Answer(0, 0, {"age"}, {"30"});
    Settle(0);
    EXPECT_EQ(m_dir.Read(Session() + ".xls").find("Q.About\t1"), std::string::npos);

    Answer(1, 0, {"age"}, {"41"});
    ASSERT_EQ(NextScreen(1), 1);
    // The last client leaves: the run ends, its tables and end line go to the session data
    // file.
    m_app->GetSession().RemoveClientFromTreatment(Player(1), 0);
    ASSERT_EQ(NextScreen(1), 2);
    Settle(1);
    EXPECT_EQ(Player(1).GetState(), stateReady);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    const std::string data = m_dir.Read(Session() + ".xls");
    EXPECT_NE(data.find(Session() + "\t" + std::to_string(id) + "\tQ.About\t2\t2\t41\r\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find(Session() + "\t" + std::to_string(id) + "\t<<  end"), std::string::npos)
        << data;
}
