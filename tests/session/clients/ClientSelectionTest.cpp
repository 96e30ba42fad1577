/*
 * Checks how the matcher picks the clients that are to start a treatment, a questionnaire or a
 * launched handler. Each case builds a session from short client specs, selects rows if needed,
 * makes one call and compares the result, the messages, the index list and the players' states.
 * Selecting a client sets its state to 2 and gives it a subject index, and a free connection
 * becomes a player on the way. Later tests cover the marking step alone, the rule on subjects and
 * groups, and a questionnaire whose subject count is still 0.
 */
#include "session/runtime/SessionTestSupport.h"

#include "core/containers/NumberArrays.h"
#include "session/questionnaire/QuesterHandler.h"
#include "platform/Format.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/StateNames.h"

namespace {

// A handler with a fixed number of subjects (-1: any).
class CSizedHandler : public CGOrQHandler {
public:
    explicit CSizedHandler(int subjects) : m_subjects(subjects) {}
    // SelectClientsForLaunch gets its target number from the handler, so this override is how a
    // case sets it.
    int GetNumberOfSubjects() const override { return m_subjects; }
    int m_subjects;
};

// Chooses the matcher call a case makes; the meaning of the columns required, launchList and
// requireTreatment depends on it.
enum ECall { callTreatment, callQuestionnaire, callLaunch };

class ClientSelection : public RunningSessionTest {
public:
    // Per player: name, state and subject index ("X1:2:0").
    std::string Players()
    {
        // Free connections are not players and do not appear here. An expected "" after a refused
        // start therefore also proves that no connection was turned into a player.
        std::string text;
        for (int i = 0; i < Matcher().GetPlayerCount(); ++i) {
            const CPlayer* p = Matcher().GetPlayers().GetAt(i);
            text += StrFormat("%s%s:%d:%d", i ? " " : "", p->GetClientName().c_str(),
                              int(p->GetState()), int(p->GetSubjectIndex()));
        }
        return text;
    }
};

// Keeps the order of the list, since the order decides the subject indexes; an empty list gives
// "".
std::string ListText(const CLongArray& list)
{
    std::string text;
    for (int k = 0; k < list.GetSize(); ++k)
        text += StrFormat("%s%d", k ? " " : "", int(list.GetAt(k)));
    return text;
}

TEST_F(ClientSelection, CasesWithTheirMessages)
{
    // Compared word for word with the recorded question, so a change of the wording has to be made
    // here too.
    const std::string kMoreConnected =
        "There are more clients connected than needed for this treatment.\n\n"
        "Do you nevertheless want to start the treatment?";
    const struct {
        const char* what;
        std::vector<std::string> clients;
        // Rows count the players first and then the free connections. With players A and B and
        // free X0 and X1, row 3 is X1.
        std::vector<int> selectedRows;
        ECall call;
        int required;                 // treatment: subjects; launch: the handler's subjects
        std::vector<int> launchList;  // launch: the prepared list
        // When 1, a listed client in state 0 makes the launch fail; when 0, such a client is taken
        // like a ready one.
        int requireTreatment;
        int answer;  // -1: no question expected; 1 "YES, start"; 0 "NO, cancel"
        int result;
        std::string message;  // the one message shown, empty for none
        // Indexes into the player list after the call, not rows. Selecting rows 1 and 3 of four
        // free clients gives "0 1", because X1 and X3 become the first two players.
        std::string list;
        std::string players;
    } cases[] = {
        // clang-format off
        {"four free clients for four subjects", {"+X0", "+X1", "+X2", "+X3"}, {},
         callTreatment, 4, {}, 0, -1, 1, "", "0 1 2 3", "X0:2:0 X1:2:1 X2:2:2 X3:2:3"},
        {"six free clients, the experimenter cancels", {"+X0", "+X1", "+X2", "+X3", "+X4", "+X5"},
         {}, callTreatment, 4, {}, 0, 0, 0, "", "", ""},
        {"six free clients, YES starts the first four",
         {"+X0", "+X1", "+X2", "+X3", "+X4", "+X5"}, {}, callTreatment, 4, {}, 0, 1, 1, "",
         "0 1 2 3", "X0:2:0 X1:2:1 X2:2:2 X3:2:3"},
        {"too few connected", {"+X0", "+X1"}, {}, callTreatment, 4, {}, 0, -1, 0,
         "There are not yet enough clients connected.\n\n", "", ""},
        {"six ready players for four subjects", {"A:1", "B:1", "C:1", "D:1", "E:1", "F:1"}, {},
         callTreatment, 4, {}, 0, -1, 0, "The treatment requires 4 subjects but 6 are ready.", "",
         "A:1:-1 B:1:-1 C:1:-1 D:1:-1 E:1:-1 F:1:-1"},
        {"four ready, two busy elsewhere", {"A:13", "B:1", "C:1", "D:14", "E:1", "F:1"}, {},
         callTreatment, 4, {}, 0, -1, 1, "", "1 2 4 5",
         "A:13:-1 B:2:0 C:2:1 D:14:-1 E:2:2 F:2:3"},
        {"two ready players and two free clients", {"A:1", "B:13", "C:1", "+X0", "+X1"}, {},
         callTreatment, 4, {}, 0, 1, 1, "", "0 2 3 4", "A:2:0 B:13:-1 C:2:1 X0:2:2 X1:2:3"},
        {"any number, everybody ready", {"A:1", "B:1", "+X0"}, {}, callTreatment, -1, {}, 0, -1,
         1, "", "0 1 2", "A:2:0 B:2:1 X0:2:2"},
        {"any number, one busy", {"A:1", "B:13", "+X0"}, {}, callTreatment, -1, {}, 0, -1, 0,
         "Not all clients ready to start. Please select the clients to start.", "",
         "A:1:-1 B:13:-1"},
        {"any number, nobody there", {}, {}, callTreatment, -1, {}, 0, -1, 0,
         "No client to start.", "", ""},
        {"two selected free clients", {"+X0", "+X1", "+X2", "+X3"}, {1, 3}, callTreatment, 2, {},
         0, -1, 1, "", "0 1", "X1:2:0 X3:2:1"},
        {"fewer selected than subjects", {"+X0", "+X1", "+X2", "+X3"}, {1, 3}, callTreatment, 3,
         {}, 0, -1, 0, "The treatment runs with 3 subject, but only 2 are selected.\n\n", "", ""},
        {"more selected than subjects", {"+X0", "+X1", "+X2", "+X3"}, {1, 3}, callTreatment, 1,
         {}, 0, -1, 0, "The treatment runs with only 1 subject, but 2 are selected.\n\n", "", ""},
        {"a selected client in a running stage", {"A:13", "B:1"}, {0, 1}, callTreatment, -1, {},
         0, -1, 0, "Subject(s) selected that cannot start.", "", "A:13:-1 B:1:-1"},
        {"selected ready players differ from the subjects", {"A:1", "B:1"}, {1}, callTreatment, 2,
         {}, 0, -1, 0, "The treatment requires 2 subjects but 1 are selected.", "",
         "A:1:-1 B:1:-1"},
        {"a selected player and a selected free client", {"A:1", "B:1", "+X0", "+X1"}, {1, 3},
         callTreatment, -1, {}, 0, -1, 1, "", "1 2", "A:1:-1 B:2:0 X1:2:1"},
        {"questionnaire without players", {"+X0"}, {}, callQuestionnaire, 0, {}, 0, -1, 0,
         "You have to start a treatment first.\n\n", "", ""},
        {"questionnaire: a client that never took part is not ready", {"A:1", "B:1", "+X0"}, {},
         callQuestionnaire, 0, {}, 0, -1, 0,
         "Not all clients ready to start. Please select the clients to start.", "",
         "A:1:-1 B:1:-1"},
        {"questionnaire for every ready player", {"A:1", "B:1"}, {}, callQuestionnaire, 0, {}, 0,
         -1, 1, "", "0 1", "A:2:0 B:2:1"},
        {"questionnaire for the selected player", {"A:1", "B:1"}, {1}, callQuestionnaire, 0, {},
         0, -1, 1, "", "1", "A:1:-1 B:2:0"},
        {"launch with too few listed", {"A:1", "B:1"}, {}, callLaunch, 3, {0, 1}, 0, -1, 0,
         "The treatment runs with 3 subject, but only 2 are selected.\n\n", "", "A:1:-1 B:1:-1"},
        {"launch with too many listed", {"A:1", "B:1"}, {}, callLaunch, 1, {0, 1}, 0, -1, 0,
         "The treatment runs with only 1 subject, but 2 are selected.\n\n", "", "A:1:-1 B:1:-1"},
        {"launch of a busy client", {"A:1", "B:13"}, {}, callLaunch, -1, {0, 1}, 0, -1, 0,
         "Subject(s) selected that cannot start.", "", "A:1:-1 B:13:-1"},
        {"launch that needs a treatment first", {"A:1", "B:0"}, {}, callLaunch, 2, {0, 1}, 1, -1,
         0, "A treatment has to run first.", "", "A:1:-1 B:0:-1"},
        {"launch in list order", {"A:1", "B:0"}, {}, callLaunch, 2, {1, 0}, 0, -1, 1, "", "1 0",
         "A:2:1 B:2:0"},
        // clang-format on
    };
    // The question about surplus clients counts those that could start, not the busy ones: A, C,
    // X0 and X1 just meet a need of 4, but with B connected there are five clients and it is
    // asked. With players only, four ready and two busy start without a question.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSession();
        // A new recorder drops the messages, questions and queued answers of the case before,
        // which would otherwise show up in this one.
        m_ui = CRecordingMessageUi();
        Build(c.clients);
        // Selection goes by row, so the clients have to be built first.
        for (int row : c.selectedRows)
            Matcher().SetSelected(row, true);
        // An answer is queued only where the question is expected; the check of m_asked below
        // catches a question that comes up in other cases.
        if (c.answer >= 0)
            m_ui.QueueAnswer(c.answer == 1);
        CLongArray list;
        int result = 0;
        switch (c.call) {
        case callTreatment:
            result = Matcher().SelectClientsForTreatment(c.required, 0, list);
            break;
        case callQuestionnaire: result = Matcher().SelectClientsForQuestionnaire(list); break;
        case callLaunch: {
            // The launch differs from the other two calls in that the list is also its input: it
            // is filled with player indexes beforehand, and their order sets the subject indexes.
            // {1, 0} gives player 1 index 0 and player 0 index 1.
            CSizedHandler handler(c.required);
            for (int index : c.launchList)
                list.Add(index);
            result = Matcher().SelectClientsForLaunch(handler, c.requireTreatment, list);
            // The prepared entries are dropped after a refusal so that the shared check below can
            // expect an empty list; what the call itself leaves in the list is not tested.
            if (!result)
                list.RemoveAll();
            break;
        }
        }
        EXPECT_EQ(result, c.result);
        // Notices and questions are recorded apart. Comparing whole vectors also fails on a second
        // message or on one that was not expected.
        EXPECT_EQ(m_ui.m_shown, c.message.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.message});
        EXPECT_EQ(m_ui.m_asked, c.answer >= 0 ? std::vector<std::string>{kMoreConnected}
                                              : std::vector<std::string>{});
        EXPECT_EQ(ListText(list), c.list);
        // On a refusal the players must be as they were built, with subject index -1 and their old
        // state.
        EXPECT_EQ(Players(), c.players);
        // Every new player has its connection.
        for (int i = 0; i < Matcher().GetPlayerCount(); ++i)
            EXPECT_NE(Matcher().GetPlayers().GetAt(i)->GetConnection(), nullptr) << i;
    }
}

// A busy client uses up no number. In the list 2, 1, 0 client C gets index 0, B in state 13 is
// passed over, and A gets 1, not 2.
TEST_F(ClientSelection, MarkSelectedNumbersInListOrderSkippingBusyClients)
{
    Build({"A:1", "B:13", "C:0"});
    CLongArray list;
    for (int index : {2, 1, 0})
        list.Add(index);
    // Counted after Build, so that repaints caused by the setup do not matter.
    const int redraws = m_windows.m_monitorRedraws;
    Matcher().MarkSelected(list);
    EXPECT_EQ(Players(), "A:2:1 B:13:-1 C:2:0");
    // Set directly: no state event, no table change (a state change of the session would
    // repaint the Connection Monitor).
    EXPECT_EQ(m_windows.m_monitorRedraws, redraws);
}

TEST_F(ClientSelection, SubjectsMultipleOfGroupSize)
{
    // 4 with 2 and 6 with 3 divide evenly, 5 with 2 leaves 1 over. A divisor of 0 is refused with
    // the same message, and -1 subjects pass with 1.
    const struct {
        int subjects, groups, result;
    } cases[] = {{4, 2, 1}, {6, 3, 1}, {5, 2, 0}, {4, 0, 0}, {-1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(StrFormat("%d/%d", c.subjects, c.groups));
        m_ui = CRecordingMessageUi();
        CGenParam params;
        params.numsubjects = c.subjects;
        params.numgroups = c.groups;
        EXPECT_EQ(CheckSubjectsMultipleOfGroupSize(params), c.result);
        EXPECT_EQ(m_ui.m_shown,
                  c.result ? std::vector<std::string>{}
                           : std::vector<std::string>{
                                 "The number of subjects must be a multiple of the groupsize."});
    }
}

}  // namespace

// A questionnaire counts its subjects only once they are in it: a launch gives it the ready
// clients the selection lists, however many.
TEST_F(ClientSelection, ALaunchedQuestionnaireTakesTheListedClients)
{
    Build({"A:1", "B:1"});
    EEXQuester questionnaire;
    // Makes sure that the count is 0 at the launch. Taken as a fixed number, 0 would make the two
    // listed clients too many.
    ASSERT_EQ(questionnaire.GetNumberOfSubjects(), 0);
    CLongArray list;
    list.Add(1);
    list.Add(0);
    // A treatment is required here, and both clients pass because they are in state 1, unlike the
    // client in state 0 in the table above.
    EXPECT_EQ(Matcher().SelectClientsForLaunch(questionnaire, 1, list), 1);
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(Players(), "A:2:1 B:2:0");
}
