// The running questionnaire in a running session with players of its client matcher: what
// each client is sent, the "Q." lines of the session data file, the address and payment files,
// the release to Ready and the end of the run; forged answers change nothing.

#include "QuesterTestSupport.h"
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/TableMessages.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRun = 3;

class QuesterRun : public RunningSessionTest {
public:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        CMultiVarTable& tables = SessionTables();
        tables.AddTable(g_tableClients);
        CVarTable* clients = tables.FindTable(g_tableClients);
        for (const std::string* name : {&g_varTreatmentNumber, &g_varFinalProfit})
            clients->AddVariable(*name, CValueReal(0));
        clients->AddVariable(g_varStateString, CValueString(""));
        tables.AddTable(g_tableParticipations);
        CVarTable* participations = tables.FindTable(g_tableParticipations);
        for (const std::string* name :
             {&g_varParticipationID, &g_varClientNumber, &g_varSubject, &g_varTreatmentNumber,
              &g_varStartInPeriod, &g_varFinishedPeriod})
            participations->AddVariable(*name, CValueReal(0));
    }

    // Players A and B (Ready, subjects 0 and 1) in the questionnaire, which gets its number.
    void Assign(int players = 2)
    {
        const std::vector<std::string> names = {"A:1", "B:1", "C:1"};
        Build(std::vector<std::string>(names.begin(), names.begin() + players));
        CVarTable* clients = SessionTables().FindTable(g_tableClients);
        for (int i = 0; i < players; ++i) {
            clients->AddRecord();
            CPlayer* player = Matcher().GetPlayers().GetAt(i);
            player->SetHandler(&m_quester);
            player->SetTreatmentNumber(kRun);
            player->SetSubjectIndex(i);
        }
        m_quester.SetId(kRun);
        m_quester.JoinSession(Session());
        Session().GetEventHandler().AddHandler(&m_quester);
    }
    CPlayer& Player(int i) { return *Matcher().GetPlayers().GetAt(i); }

    // The screens sent to a client, as indices.
    std::vector<int> ScreensSentTo(int client)
    {
        std::vector<int> screens;
        for (const CSentEvent& sent : m_sent)
            if (sent.clientIndex == client)
                if (const auto* show = dynamic_cast<const CGEMSDoQuester*>(sent.event.get()))
                    screens.push_back(show->m_index);
        return screens;
    }
    void Answer(int client, int32_t index, const std::vector<std::string>& questions,
                const std::vector<std::string>& answers, const std::string& name = "forged")
    {
        CGESMQuesterDone done;
        done.m_index = index;
        done.m_questerName = name;
        done.m_questions = questions;
        done.m_answers = answers;
        m_quester.OnQuesterDone(&Player(client), &done);
    }
    void SendAddress(int client, int32_t index)
    {
        CGESMAdressDone done;
        done.m_index = index;
        done.m_subjectInfo = Address("Ann", "Smith");
        m_quester.OnAdressDone(&Player(client), &done);
    }
    double Cell(const std::string& table, int record, const std::string& variable)
    {
        const CVarTable* t = SessionTables().FindTable(table);
        CValueReal value;
        t->GetValue(t->FindColumn(variable), record, value);
        return value.GetValue();
    }

    EEXQuester m_quester;
    CIgnoredInputLines m_ignored;
};

}  // namespace

TEST_F(QuesterRun, TwoClientsAnswerAFormAndTheAddressForm)
{
    auto form = Form("Q1", true);
    form->children.Add(Question("age", questTypeNumber));
    form->children.Add(Question("name"));
    m_quester.GetScreens().Add(std::move(form));
    m_quester.GetScreens().Add(AddressForm("A", true));
    m_quester.GetScreens().Add(Form("End", false));
    Assign();

    m_quester.StartQuestionnaire();
    for (int client : {0, 1}) {
        // Its row, the tables, then (between the changes of the clients' rows) its screen.
        const std::vector<std::string> sent = SentTo(client);
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], "CGEMS_PGX_DBModify");
        EXPECT_EQ(sent[1], "CGEMS_PGX_DBReplace");
        EXPECT_EQ(ScreensSentTo(client), std::vector<int>{0});
        EXPECT_EQ(Player(client).GetState(), stateQuestionnaire);
        EXPECT_EQ(Player(client).GetQuestionnaireScreen(), 0);
        EXPECT_EQ(Player(client).GetStateText(), "Q1");
        EXPECT_EQ(Cell(g_tableClients, client, g_varTreatmentNumber), kRun);
        EXPECT_EQ(Cell(g_tableParticipations, client, g_varClientNumber), client + 1);
        EXPECT_EQ(Cell(g_tableParticipations, client, g_varFinishedPeriod), 0);
    }
    EXPECT_EQ(m_sessionHost.m_sessionFile, "");

    // A answers with a quote, a line break and a tab; the form's name is the server's.
    Answer(0, 0, {"age", "name"}, {"30", "Al \"x\"\r\nY\tZ"});
    EXPECT_EQ(ScreensSentTo(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(m_sessionHost.m_sessionFile,
              "s1\t3\tQ.Q1\tClientNumber\tSubject\tage\tname\n"
              "s1\t3\tQ.Q1\t1\t1\t30\tAl \\\"x\\\"\\r\\nY\tZ\n");
    // B's line holds the columns of both; A's row is not repeated.
    m_sessionHost.m_sessionFile.clear();
    Answer(1, 0, {"name"}, {"Bo"});
    EXPECT_EQ(m_sessionHost.m_sessionFile,
              "s1\t3\tQ.Q1\tClientNumber\tSubject\tage\tname\n"
              "s1\t3\tQ.Q1\t2\t2\t-\tBo\n");

    // The address: the files with the address form's payment column; then the last screen
    // and the release.
    m_sessionHost.m_sessionFile.clear();
    SendAddress(0, 1);
    // The run's "subjects" window follows the address.
    EXPECT_EQ(m_windows.m_tableChanges, std::vector<std::string>{"3 subjects"});
    ASSERT_EQ(m_sessionHost.m_paymentWrites.size(), 1u);
    ASSERT_EQ(m_sessionHost.m_paymentWrites[0].size(), 1u);
    EXPECT_EQ(m_sessionHost.m_paymentWrites[0][0].title, "Profit");
    EXPECT_EQ(m_sessionHost.m_paymentWrites[0][0].variable, "FinalProfit");
    EXPECT_EQ(m_sessionHost.m_paymentWrites[0][0].step, 0.01);
    EXPECT_EQ(Player(0).GetSubjectInfo().firstName, "Ann");
    EXPECT_EQ(ScreensSentTo(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_sessionHost.m_sessionFile, "s1\t3\tQ.A\tClientNumber\tSubject\ns1\t3\tQ.A\t1\t1\n");
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_EQ(Player(0).GetHandler(), &DefaultHandler());
    EXPECT_EQ(Cell(g_tableClients, 0, g_varTreatmentNumber), -1);
    EXPECT_EQ(Cell(g_tableParticipations, 0, g_varFinishedPeriod), 1);
    EXPECT_FALSE(m_quester.HasEnded());

    // Every address form sent gets the files written again; B's release ends the run.
    SendAddress(1, 1);
    EXPECT_EQ(m_sessionHost.m_paymentWrites.size(), 2u);
    EXPECT_EQ(Player(1).GetState(), stateReady);
    EXPECT_TRUE(m_quester.HasEnded());
    // The run has left the running handlers, and the windows have let go of its tables.
    EXPECT_EQ(&Session().GetEventHandler().FindHandler(kRun), &DefaultHandler());
    EXPECT_EQ(m_windows.m_removed, std::vector<CGOrQHandler*>{&m_quester});
    EXPECT_NE(m_sessionHost.m_sessionFile.find("table 3 clients\ntable 3 treatments\n"
                                               "table 3 sessionglobals\nend 3\n"),
              std::string::npos);
    EXPECT_TRUE(m_ignored.Lines().empty());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(QuesterRun, EachClientGetsTheBytesOfTheMergedTables)
{
    m_quester.GetScreens().Add(Form("Q1", true));
    m_quester.GetScreens().Add(Form("End", false));
    Assign();
    // More rows than a kept block of a column holds.
    CVarTable* clients = SessionTables().FindTable(g_tableClients);
    for (int i = 0; i < 1100; ++i)
        SessionTables().AddRecord(g_tableClients);
    for (int i = 0; i < clients->GetRecordCount(); ++i)
        clients->SetValueByName(g_varStateString, i, CValueString("Wait " + std::to_string(i)));
    // The bytes of each table set a client gets, against the record of the set merged the plain
    // way from the tables as they are when it is sent.
    int checked = 0;
    m_onSent = [&](const CSentEvent& sent) {
        if (!dynamic_cast<const CGEMS_PGX_DBReplace*>(sent.event.get()))
            return;
        CMultiVarTable merged(1);
        merged.MergeTables(*m_quester.GetCheckTables(), SessionTables());
        CGEMS_PGX_DBReplace plain(kRun, 0, merged);
        plain.time = sent.event->time;
        plain.target = sent.clientIndex;
        EXPECT_EQ(sent.bytes, StoreRecord(plain)) << "client " << sent.clientIndex;
        ++checked;
    };
    m_quester.StartQuestionnaire();
    clients->SetValueByName(g_varStateString, 600, CValueString("a longer text than before"));
    clients->SetValueByName(g_varFinalProfit, 1, CValueReal(12.5));
    SessionTables().AddRecord(g_tableClients);
    m_quester.SendTablesToClients();
    // A column the questionnaire does not know: the table is merged as before.
    clients->AddVariable("Extra", CValueInt(4));
    m_quester.SendTablesToClients();
    EXPECT_EQ(checked, 6);
    m_onSent = nullptr;
}

TEST_F(QuesterRun, ForgedAnswersChangeNothing)
{
    auto form = Form("Q1", true);
    form->children.Add(Question("age", questTypeNumber));
    auto output = Question("FinalProfit", questTypeNumber);
    output->input = 0;
    form->children.Add(std::move(output));
    m_quester.GetScreens().Add(std::move(form));
    m_quester.GetScreens().Add(AddressForm("A", true));
    m_quester.GetScreens().Add(Form("End", false));
    Assign();
    m_quester.StartQuestionnaire();
    const size_t sent = m_sent.size();

    struct Case {
        const char* name;
        std::function<void()> send;
        std::string ignored;
    };
    const Case cases[] = {
        {"foreign variable",
         [&] {
             Answer(0, 0, {"age", "FinalProfit"}, {"1", "1000"});
         },
         "A: answers: \"FinalProfit\" is no question of the form"},
        {"wrong screen", [&] { Answer(0, 1, {"age"}, {"1"}); },
         "A: answers: screen 1 is not the client's screen"},
        {"no screen", [&] { Answer(0, 7, {"age"}, {"1"}); },
         "A: answers: screen 7 is not the client's screen"},
        {"address on a question form", [&] { SendAddress(0, 0); },
         "A: address: the screen is no address form"},
        {"address for a later screen", [&] { SendAddress(0, 1); },
         "A: address: screen 1 is not the client's screen"},
        {"wrong state",
         [&] {
             Player(1).SetState(stateReady);
             Answer(1, 0, {"age"}, {"1"});
             Player(1).SetState(stateQuestionnaire);
         },
         "B: answers: the client is not in the questionnaire"},
    };
    for (const Case& c : cases) {
        m_ignored.Clear();
        c.send();
        EXPECT_EQ(m_ignored.Lines(), std::vector<std::string>{c.ignored}) << c.name;
        EXPECT_EQ(m_sent.size(), sent) << c.name;
        EXPECT_EQ(m_sessionHost.m_sessionFile, "") << c.name;
        EXPECT_TRUE(m_sessionHost.m_paymentWrites.empty()) << c.name;
        EXPECT_EQ(Player(0).GetQuestionnaireScreen(), 0) << c.name;
        EXPECT_EQ(Player(1).GetQuestionnaireScreen(), 0) << c.name;
        EXPECT_EQ(Player(0).GetSubjectInfo().firstName, "") << c.name;
    }
    EXPECT_EQ(m_quester.GetAnswers().GetSize(), 0);

    // Fewer answers than questions: the answers before stay, the client stays.
    m_ignored.Clear();
    auto* first = dynamic_cast<EEXQuesterQuestionnaire*>(m_quester.GetScreens().GetItem(0));
    first->children.Add(Question("name"));
    Answer(0, 0, {"age", "name"}, {"31"});
    EXPECT_EQ(Player(0).GetQuestionnaireScreen(), 0);
    EXPECT_EQ(m_sessionHost.m_sessionFile, "");
    Answer(0, 0, {"name", "age"}, {"Al", "32"});
    EXPECT_EQ(Player(0).GetQuestionnaireScreen(), 1);
    EXPECT_EQ(m_sessionHost.m_sessionFile,
              "s1\t3\tQ.Q1\tClientNumber\tSubject\tage\tname\n"
              "s1\t3\tQ.Q1\t1\t1\t32\tAl\n");
    EXPECT_TRUE(m_ignored.Lines().empty());
}

TEST_F(QuesterRun, ScreensThatAreSkippedOrEndTheRun)
{
    // The only screen is a form without button: every client sees it and is released at once;
    // the run ends; no answer line.
    m_quester.GetScreens().Add(Form("Only", false));
    Assign();
    m_quester.StartQuestionnaire();
    EXPECT_EQ(ScreensSentTo(0), std::vector<int>{0});
    EXPECT_EQ(ScreensSentTo(1), std::vector<int>{0});
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_EQ(Player(1).GetState(), stateReady);
    EXPECT_TRUE(m_quester.HasEnded());
    EXPECT_EQ(m_sessionHost.m_sessionFile,
              "table 3 clients\ntable 3 treatments\ntable 3 sessionglobals\nend 3\n");
}

TEST_F(QuesterRun, ParticipateSkipsFormsButNotTheLast)
{
    // The program of the first form keeps subject 0 out; the last form is shown to everyone,
    // whatever its program says. An address form without fields is never shown, and only the
    // first client that passes it has the files written.
    m_quester.GetScreens().Add(Form("Q1", true, "Participate = 0;"));
    m_quester.GetScreens().Add(AddressForm("A", false));
    m_quester.GetScreens().Add(Form("Last", false, "Participate = 0;"));
    Assign();
    m_quester.StartQuestionnaire();
    EXPECT_EQ(ScreensSentTo(0), std::vector<int>{2});
    EXPECT_EQ(ScreensSentTo(1), std::vector<int>{2});
    EXPECT_EQ(m_sessionHost.m_paymentWrites.size(), 1u);
    EXPECT_EQ(m_sessionHost.m_sessionFile.substr(0, m_sessionHost.m_sessionFile.find("table")),
              "s1\t3\tQ.Q1\tClientNumber\tSubject\ns1\t3\tQ.Q1\t1\t1\n"
              "s1\t3\tQ.A\tClientNumber\tSubject\ns1\t3\tQ.A\t1\t1\n"
              "s1\t3\tQ.Q1\tClientNumber\tSubject\ns1\t3\tQ.Q1\t2\t2\n"
              "s1\t3\tQ.A\tClientNumber\tSubject\ns1\t3\tQ.A\t2\t2\n");
    EXPECT_TRUE(m_quester.HasEnded());
    EXPECT_EQ(m_quester.GetClientsPerScreen().GetAt(0), 2);
    EXPECT_EQ(m_quester.GetClientsPerScreen().GetAt(2), 2);
}

TEST_F(QuesterRun, ReconnectedClientGetsItsRowAndScreen)
{
    m_quester.GetScreens().Add(Form("Q1", true));
    m_quester.GetScreens().Add(Form("Q2", false));
    Assign(1);
    m_quester.StartQuestionnaire();
    CGEServerSocket* connection = Player(0).GetConnection();
    ASSERT_NE(connection, nullptr);
    m_sent.clear();
    m_quester.ResendScreen(Player(0));
    // Its row in "clients", then its screen, straight to its connection.
    EXPECT_EQ(SentTo(0), (std::vector<std::string>{"CGEMS_PGX_DBModify", "CGEMSDoQuester"}));
    EXPECT_EQ(ScreensSentTo(0), std::vector<int>{0});
    EXPECT_EQ(m_quester.FindScreen("Q2"), 1);
    EXPECT_EQ(m_quester.TextToState("Q2"), stateQuestionnaire);
    EXPECT_EQ(m_quester.TextToState("Ready"), stateReady);

    // Taken out by the experimenter: the last screen, then the release and the end.
    m_quester.ShowLastScreen(Player(0));
    m_quester.EndIfNoClients();
    EXPECT_EQ(ScreensSentTo(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_TRUE(m_quester.HasEnded());
}

TEST_F(QuesterRun, ResumeAfterRestoreCountsTheClientsAtTheirScreens)
{
    for (const char* name : {"Q1", "Q2"})
        m_quester.GetScreens().Add(Form(name, true));
    m_quester.GetScreens().Add(Form("Thanks", false));
    Assign(3);
    // Where the replayed log left the clients: two at the second form, one at a screen index
    // the questionnaire does not have (not counted), and a change not sent before the crash.
    Player(0).SetQuestionnaireState(1, "Q2");
    Player(1).SetQuestionnaireState(1, "Q2");
    Player(2).SetQuestionnaireState(9, "Q9");
    CMultiVarTable& tables = m_quester.GetDatabase();
    tables.MarkChanged(g_tableClients, 0, g_varFinalProfit);
    ASSERT_GT(tables.GetChangeInfo().GetSize(), 0);

    m_quester.ResumeAfterRestore();
    EXPECT_EQ(tables.GetChangeInfo().GetSize(), 0);
    const CLongArray& counts = m_quester.GetClientsPerScreen();
    ASSERT_EQ(counts.GetSize(), 3);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 0);
}

// The run's clients among the clients of another treatment, interleaved in client order and
// assigned out of it: everything the start does for each client (its participation row, its
// row of "clients", the tables, its screen) goes to exactly the players a walk over every player
// of the session finds with the run as their handler, in client order; the count after a
// restore counts them alone.
TEST_F(QuesterRun, TheStartServesItsOwnClientsInClientOrderAmongOthers)
{
    m_quester.GetScreens().Add(Form("Q1", true));
    m_quester.GetScreens().Add(Form("End", false));
    Build({"A:1", "B:1", "C:1", "D:1", "E:1", "F:1", "G:1"});
    CVarTable* clients = SessionTables().FindTable(g_tableClients);
    CGOrQHandler other;
    other.SetId(kRun + 1);
    for (int i = 0; i < 7; ++i)
        clients->AddRecord();
    for (int i : {5, 1, 3}) {
        Player(i).SetHandler(&m_quester);
        Player(i).SetTreatmentNumber(kRun);
        Player(i).SetSubjectIndex(i / 2);
    }
    for (int i : {4, 0, 2}) {
        Player(i).SetHandler(&other);
        Player(i).SetTreatmentNumber(kRun + 1);
        Player(i).SetSubjectIndex(i / 2);
    }
    m_quester.SetId(kRun);
    m_quester.JoinSession(Session());
    Session().GetEventHandler().AddHandler(&m_quester);

    // The plain walk: every player of the session, in client order.
    std::vector<int> walked;
    for (int i = 0; i < Matcher().GetPlayers().GetSize(); ++i)
        if (Player(i).GetHandler() == &m_quester)
            walked.push_back(i);
    ASSERT_EQ(walked, (std::vector<int>{1, 3, 5}));

    m_quester.StartQuestionnaire();
    // The targets of each kind of message, in the order each was first sent to.
    const auto targets = [this](const char* kind) {
        std::vector<int> sentTo;
        for (const CSentEvent& sent : m_sent)
            if (std::string(sent.event->GetRuntimeClass()->m_lpszClassName) == kind &&
                std::find(sentTo.begin(), sentTo.end(), sent.clientIndex) == sentTo.end())
                sentTo.push_back(sent.clientIndex);
        return sentTo;
    };
    for (const char* kind : {"CGEMS_PGX_DBModify", "CGEMS_PGX_DBReplace", "CGEMSDoQuester"})
        EXPECT_EQ(targets(kind), walked) << kind;
    for (const CSentEvent& sent : m_sent)
        EXPECT_NE(std::find(walked.begin(), walked.end(), sent.clientIndex), walked.end());
    for (size_t row = 0; row < walked.size(); ++row) {
        EXPECT_EQ(Cell(g_tableParticipations, int(row), g_varClientNumber), walked[row] + 1);
        EXPECT_EQ(Player(walked[row]).GetParticipationRow(), int(row));
    }
    EXPECT_EQ(SessionTables().FindTable(g_tableParticipations)->GetRecordCount(), 3);
    for (int i = 0; i < 7; ++i) {
        const bool ours = Player(i).GetHandler() == &m_quester;
        EXPECT_EQ(Cell(g_tableClients, i, g_varTreatmentNumber), ours ? kRun : 0) << i;
        EXPECT_EQ(Player(i).GetState(), ours ? stateQuestionnaire : 1) << i;
    }

    // The other treatment's clients at a screen of the same index are not the run's.
    for (int i : {4, 0, 2})
        Player(i).SetQuestionnaireState(0, "Q1");
    m_quester.ResumeAfterRestore();
    EXPECT_EQ(m_quester.GetClientsPerScreen().GetAt(0), 3);
    for (int i = 0; i < 7; ++i)
        Player(i).SetHandler(&DefaultHandler());
}
