// A whole session played by two scripted clients over loopback, in a session that ran its
// start-up: a treatment of one period whose stage the stage clock ends, started from its
// document, then a questionnaire with a question form and an address form, started from its
// document. Beside its session log the session leaves its data file, its time file, its clients
// file, the payment files and the address file; each is compared byte for byte with what the
// file formats give for this session (CR LF line ends, the session's name in every file name).

#include "LoopbackAppTest.h"

#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

class SessionFilesEndToEndTest : public CQuesterLoopbackTest {
protected:
    std::string Read(const std::string& suffix) const
    {
        return m_dir.Read(std::string(kSession) + suffix);
    }
    void SendTimeLog(int client, const std::string& description)
    {
        CGESMTimeLog line;
        line.treatmentNumber = 1;
        line.m_descriptionStr = description;
        ASSERT_TRUE(Client(client).Send(line));
    }
};

// The start times of the "treatments" rows are the moments of the run: each must be a local
// time in ISO 8601 and is compared as "<time>". The end times are the scheduler's (it notes the
// end of each run): compared as "<end>" whatever they hold.
std::string MaskTimes(const std::string& text)
{
    static const std::regex row(
        "(\t[0-9]+\ttreatments\t(?:[^\t]*\t){7})"
        "\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"
        "[-+][0-9]{2}:[0-9]{2}\"\t\"[^\t]*\"");
    return std::regex_replace(text, row, "$1<time>\t<end>");
}

TEST_F(SessionFilesEndToEndTest, APlayedSessionLeavesItsFilesBesideTheLog)
{
    ConnectTwoReadyPlayers();

    // The treatment, from its document: one actual period, the stage ends on the clock; the
    // subjects earn 6.31 and 12.62, converted at 1, and a show-up fee of 5.
    m_dir.Write("t.txt", ClockedTreatmentText(0, 1,
                                              "\t\texchangerate = 1;\n\t\tshowupfee = 5;\n"
                                              "\t\tprogram{\n\t\t\ttable = subjects;\n"
                                              "\t\t\tdo{\n\t\t\t\tProfit = 6.31 * Subject;\n"
                                              "\t\t\t}\n\t\t}\n"));
    CServerDoc treatment(&m_app->GetDocuments());
    ASSERT_TRUE(treatment.ImportTextFile(m_dir.File("t.txt")));
    ASSERT_TRUE(treatment.OnSaveDocument(m_dir.File("t.vxt")));
    ASSERT_TRUE(treatment.StartTreatment()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    WaitForStageEntries();
    // Each client reports a moment of its own into the time file.
    SendTimeLog(0, "1\t2024\t3\t7\t13\t6\t1\tStageStart\tA");
    SendTimeLog(1, "1\t2024\t3\t7\t13\t6\t2\tStageStart\tA");
    Settle(0);
    Settle(1);
    LetTheClockEndTheStage();
    // The game ends once its clients wait after its last stage.
    for (int i = 0; i < 2; ++i)
        Settle(i);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);

    // Then the questionnaire, from its document.
    EEXQuesterDoc questionnaire;
    ASSERT_TRUE(questionnaire.OnNewDocument());
    AddAgeAddressAndThanks(*questionnaire.GetQuester());
    questionnaire.SetTitle("q.vxq");
    ASSERT_TRUE(questionnaire.OnSaveDocument(m_dir.File("q.vxq")));
    ASSERT_TRUE(questionnaire.OnStartTreatment(Matcher(), m_app->GetDocuments()));
    ASSERT_EQ(NextScreen(0), 0);
    ASSERT_EQ(NextScreen(1), 0);
    Answer(0, 0, {"age"}, {"30"});
    ASSERT_EQ(NextScreen(0), 1);
    Answer(1, 0, {"age"}, {"41"});
    ASSERT_EQ(NextScreen(1), 1);
    SendAddress(0, 1, "Ann", "Smith", "Bern", 1);
    ASSERT_EQ(NextScreen(0), 2);
    SendAddress(1, 1, "Bob", "Jones", "Basel", 0);
    ASSERT_EQ(NextScreen(1), 2);
    Settle(0);
    Settle(1);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);

    const std::string s = kSession;
    const std::string wd = m_dir.Path();

    // The time file: its header, then each client's line with its number and name.
    EXPECT_EQ(Read("_time.xls"),
              "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\t"
              "Event\tParameters\r\n"
              "1\t1\tpc1\t1\t2024\t3\t7\t13\t6\t1\tStageStart\tA\r\n"
              "1\t2\tpc2\t1\t2024\t3\t7\t13\t6\t2\tStageStart\tA\r\n");

    // The address file: one block per address that arrived.
    const std::string adr = wd + "/" + s + ".adr";
    const std::string adrHeader =
        "\"@@\"\tClient\tfirstName\tlastName\tadress\tzipCode\t"
        "location\ttelNumber\temailAddress\tmoreExperiments\r\n";
    EXPECT_EQ(Read(".adr"), adrHeader + adr + "\t1\tAnn\tSmith\t\t\tBern\t\t\tyes\r\n" + adr +
                                "\t2\t\t\t\t\t\t\t\tyes\r\n" + adrHeader + adr +
                                "\t1\tAnn\tSmith\t\t\tBern\t\t\tyes\r\n" + adr +
                                "\t2\tBob\tJones\t\t\tBasel\t\t\tno\r\n");
    // The payment files, as the second address left them.
    EXPECT_EQ(Read(".pay"),
              "Subject\tComputer\tInterested\tName\tProfit\tSignature\tProfit\r\n"
              "1\tpc1\tOK\tSmith, Ann\t11.40\t\t6.31\r\n"
              "2\tpc2\tno\tJones, Bob\t17.70\t\t12.62\r\n"
              "Experiment \t\t\t" +
                  wd + "/" + s + ".pay\t29.10\t\t\r\n");
    EXPECT_EQ(Read("-combo.pay"),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress\t"
              "moreExperiments\tName\tPayment_DE\tPayment\tProfit\r\n"
              "Bob\tJones\t\t\tBasel\t\t\tno\tBob Jones\t17,70\t17.70\t12.62\r\n"
              "Ann\tSmith\t\t\tBern\t\t\tyes\tAnn Smith\t11,40\t11.40\t6.31\r\n"
              "\t\t\t\t\t\t\tyes\t\t\r\n"
              "\t\t\t\t\t\t\tyes\t\t29,10\t29.10\t\r\n");

    // The data file: the treatment's tables at its end (the period tables, then the treatment
    // and session tables, in the order of their declarations) and its end line; then the
    // questionnaire's answer lines, a header and a value line each time a client passed a
    // form, the session tables it shares and its end line.
    const std::string g = s + "\t1\t";
    const std::string q = s + "\t2\t";
    const std::string clientsHeader =
        "clients\tClientNumber\tClientName\tTreatmentNumber\tSubject\tStateString\t"
        "RemainingSeconds\tFinalProfit\tMoneyAdded\tShowUpFee\tShowUpFeeInvested\tMoneyToPay\t"
        "MoneyEarned\tLastClientNumber\r\n";
    const std::string treatmentsHeader =
        "treatments\tTreatmentID\tBaseTreatment\tStartMethod\tFileName\tBackupFileName\t"
        "NumberOfSubjects\tTreatmentNumber\tStartTimeString\tEndTimeString\tErrorString\t"
        "MessageString\tEmptyString\r\n";
    const std::string treatmentRow = "treatments\t1\t1\t\"menu\"\t\"t.vxt\"\t\"" + wd + "/@" + s +
                                     "_t.vxt\"\t2\t1\t<time>\t<end>\t\"\"\t\"\"\t\"\"\r\n";
    const std::string questionnaireRow = "treatments\t2\t2\t\"menu\"\t\"q.vxq\"\t\"" + wd + "/@" +
                                         s + "_q.vxq\"\t2\t2\t<time>\t<end>\t\"\"\t\"\"\t\"\"\r\n";
    EXPECT_EQ(
        MaskTimes(Read(".xls")),
        g +
            "globals\tPeriod\tNumPeriods\tTreatmentNumber\tTreatmentID\tRepeatTreatment\t"
            "Repetition\r\n" +
            g + "globals\t1\t1\t1\t1\t0\t1\r\n" + g +
            "subjects\tPeriod\tSubject\tClientNumber\tLastClientNumber\tGroup\tProfit\t"
            "TotalProfit\tParticipate\tLeaveStage\r\n" +
            g + "subjects\t1\t1\t1\t1\t1\t6.31\t6.31\t1\t0\r\n" + g +
            "subjects\t1\t2\t2\t2\t1\t12.62\t12.62\t1\t0\r\n" + g + "summary\tPeriod\r\n" + g +
            "summary\t1\r\n" + g + "contracts\tPeriod\r\n" + g + clientsHeader + g +
            "clients\t1\t\"pc1\"\t1\t1\t\"- A -\"\t-1\t6.31\t0\t5\t0\t11.31\t11.31\t0\r\n" + g +
            "clients\t2\t\"pc2\"\t1\t2\t\"- A -\"\t-1\t12.62\t0\t5\t0\t17.62\t17.62\t0\r\n" + g +
            treatmentsHeader + g + treatmentRow + g + "logfile\tPeriod\r\n" + g +
            "sessionglobals\r\n" + g + "sessionglobals\r\n" + g +
            "participations\tParticipationID\tClientNumber\tSubject\tTreatmentNumber\t"
            "StartInPeriod\tFinishedPeriod\r\n" +
            g + "participations\t1\t1\t1\t1\t1\t1\r\n" + g +
            "participations\t2\t2\t2\t1\t1\t1\r\n" + g + "<<  end\r\n" + q +
            "Q.About\tClientNumber\tSubject\tage\r\n" + q + "Q.About\t1\t1\t30\r\n" + q +
            "Q.About\tClientNumber\tSubject\tage\r\n" + q + "Q.About\t2\t2\t41\r\n" + q +
            "Q.Address\tClientNumber\tSubject\r\n" + q + "Q.Address\t1\t1\r\n" + q +
            "Q.Address\tClientNumber\tSubject\r\n" + q + "Q.Address\t2\t2\r\n" + q + clientsHeader +
            q + "clients\t1\t\"pc1\"\t-1\t-1\t\"Ready\"\t-1\t6.31\t0\t5\t0\t11.31\t11.31\t0\r\n" +
            q + "clients\t2\t\"pc2\"\t-1\t-1\t\"Ready\"\t-1\t12.62\t0\t5\t0\t17.62\t17.62\t0\r\n" +
            q + treatmentsHeader + q + treatmentRow + q + questionnaireRow + q +
            "sessionglobals\r\n" + q + "sessionglobals\r\n" + q + "<<  end\r\n");

    // The clients file: one line per client, released into Ready, with its address; the
    // questionnaire screen it saw last stays.
    EXPECT_EQ(Read("_clients.txt"),
              "pc1\t10.0.0.1\tx\t0\t-1\t-1\t-1\t-1\t1\tReady\t1\t2\t0\t1\t"
              "Ann\tSmith\t\t\tBern\t\t\tyes\r\n"
              "pc2\t10.0.0.1\tx\t1\t-1\t-1\t-1\t-1\t1\tReady\t1\t2\t0\t1\t"
              "Bob\tJones\t\t\tBasel\t\t\tno\r\n");

    // All of it beside the session's log.
    EXPECT_FALSE(Read(".gsf").empty());
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.rfind("Client ", 0), 0u) << shown;
}

}  // namespace
