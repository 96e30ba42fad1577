// What a running treatment does with its clients' reports: the error reports that become
// records of "logfile".

#include "GameTestSupport.h"

#include "protocol/ClientInfoMessages.h"

#include <gtest/gtest.h>

namespace {

// Checks how a running game turns a client's error report into text and into a record. The fixture
// starts a two-subject treatment and looks up element ids by description, because reports name
// elements by id. The first test calls the text function directly with codes and parameter lists.
// The second sends whole reports through the game's handler and reads back the cells of "logfile",
// so it also covers period, subject and parameter columns.
constexpr const char* kOneStage = "\tstage \"First\"{\n\t\ttimeout = 30;\n\t}\n";

class GameInputTest : public GameTest {
public:
    // The game must exist before its repetition can start, and ElementId reads the started game,
    // so each test calls this first.
    void Run(int practice, int actual)
    {
        StartGameOf(TreatmentText(2, practice, actual, "", kOneStage), 2);
        Handle([&] { m_game->StartRepetition(); });
    }
    // The id of the first element whose description is the text.
    int32_t ElementId(const std::string& description)
    {
        // Ids can have gaps, so an empty place is skipped. When descriptions repeat, the lowest id
        // wins. A miss marks the test as failed but does not stop it, and the -1 then goes on into
        // the parameters.
        const EEXStageTreeItemRefArray& index = m_game->GetGenParam().GetElementIndex();
        for (int id = 0; id < index.GetSize(); ++id)
            if (const EEXStageTreeItem* element = index.FindElement(id);
                element && element->GetDescription() == description)
                return id;
        ADD_FAILURE() << "no element " << description;
        return -1;
    }
    // The order of the values matters, since each code gives its own meaning to a position.
    static CLongArray Params(std::initializer_list<int32_t> values)
    {
        CLongArray params;
        for (int32_t value : values)
            params.Add(value);
        return params;
    }
};

TEST_F(GameInputTest, ErrorReportsOfSlideShowsAndConnectorsGetTheirTexts)
{
    Run(0, 1);
    // The same two elements serve as slide show, slide and connector below, because the text takes
    // only their descriptions.
    const int32_t active = ElementId("Active screen");
    const int32_t waiting = ElementId("Waitingscreen");
    struct SCase {
        int32_t code;
        CLongArray params;
        std::string message;
    };
    // Slide positions count from 0 in the report and from 1 in the text, so 2 reads "(3)". A slide
    // id of -1 reads as the end of the show. For 4002 an error of 0 selects a different sentence
    // from a nonzero one.
    const std::vector<SCase> cases = {
        {3001, Params({active}), "Graphics resource not available; Slide show: Active screen."},
        {3002, Params({waiting}), "Vsync not supported; Slide show: Waitingscreen."},
        {3011, Params({active, waiting, 2, 350}),
         "Delayed slide; Slide show: Active screen; Slide: Waitingscreen (3); Delay: 350."},
        {3011, Params({active, -1, 2, 350}),
         "Delayed slide; Slide show: Active screen; Slide: end of slide show (3); Delay: 350."},
        {3012, Params({waiting, active, 0}),
         "Slide skipped; Slide show: Waitingscreen; Slide: Active screen (1)."},
        {3013, Params({waiting, -1, 4}),
         "Slide not presented; Slide show: Waitingscreen; Slide: end of slide show (5)."},
        {4001, Params({waiting, 10061}),
         "Socket error 10061; Connector: Waitingscreen; Error description: The connection was "
         "refused by the remote computer."},
        {4001, Params({waiting, 7}),
         "Socket error 7; Connector: Waitingscreen; Error description: Unknown error 7."},
        {4002, Params({active, 0}),
         "Socket connectin retry failed; Connector: Active screen; Error description: Socket "
         "thread "
         "was still active."},
        {4002, Params({active, 10060}),
         "Socket connection retry disabled 10060; Connector: Active screen; Error description: The "
         "connection attempt timed out."},
        {4012, Params({active}), "Connector protocol error; Connector: Active screen."},
        // An id that names no element, and a negative one: the name is empty.
        {4012, Params({99999}), "Connector protocol error; Connector: ."},
        {3001, Params({-5}), "Graphics resource not available; Slide show: ."},
        // Other codes, and too few parameters for the code: no text.
        {5000, Params({active}), ""},
        {3011, Params({active, waiting, 2}), ""},
        {4001, Params({}), ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(m_game->ClientErrorMessage(c.code, c.params), c.message) << c.code;
}

TEST_F(GameInputTest, AnErrorReportBecomesARecordOfLogfile)
{
    Run(2, 3);
    const int32_t active = ElementId("Active screen");
    CGESM_Logging report;
    // Reports count periods from 0 with practice included: after practice periods 0 and 1, period
    // 3 is the second actual one, so the record shows 2.
    report.m_period = 3;  // the second actual period
    report.m_errorCode = 3011;
    report.m_errorParams = Params({active, -1, 2, 350});
    // Cleared so that the check at the end sees only the window update this report causes.
    m_windows.m_windowUpdates.clear();
    Handle([&] { m_game->OnLogging(&Player(1), &report); });
    const CVarTable* logfile = m_game->GetDatabase().FindTable("logfile");
    ASSERT_NE(logfile, nullptr);
    // A report is appended, so its record is the last one.
    const int r = logfile->GetRecordCount() - 1;
    EXPECT_EQ(Cell("logfile", "TreatmentNumber", r), "1");
    EXPECT_EQ(Cell("logfile", "Period", r), "2");
    EXPECT_EQ(Cell("logfile", "Subject", r), "2");
    EXPECT_EQ(Cell("logfile", "ErrorCode", r), "3011");
    EXPECT_EQ(
        Cell("logfile", "ErrorMessage", r),
        "Delayed slide; Slide show: Active screen; Slide: end of slide show (3); Delay: 350.");
    EXPECT_EQ(Cell("logfile", "ErrorParam0", r), std::to_string(active));
    EXPECT_EQ(Cell("logfile", "ErrorParam1", r), "-1");
    EXPECT_EQ(Cell("logfile", "ErrorParam2", r), "2");
    EXPECT_EQ(Cell("logfile", "ErrorParam3", r), "350");
    EXPECT_EQ(Cell("logfile", "ErrorParam4", r), "(none)");
    EXPECT_EQ(m_windows.m_windowUpdates, std::vector<CGOrQHandler*>{m_game.get()});

    // A report with a flood of parameters keeps only the first ones as columns.
    CGESM_Logging flood;
    // This code has no text, yet the record is still written, with an empty message.
    flood.m_errorCode = 7;
    // Each value equals its position, so ErrorParam15 must hold 15. That is the sixteenth and last
    // column kept; value 16 was sent too but gets none.
    for (int i = 0; i < 100000; ++i)
        flood.m_errorParams.Add(i);
    Handle([&] { m_game->OnLogging(&Player(0), &flood); });
    const int last = logfile->GetRecordCount() - 1;
    EXPECT_EQ(last, r + 1);
    EXPECT_EQ(Cell("logfile", "ErrorParam15", last), "15");
    EXPECT_EQ(Cell("logfile", "ErrorParam16", last), "(none)");
    EXPECT_EQ(Cell("logfile", "ErrorMessage", last), "");
}

}  // namespace
