/*
 * Tests the tool that expands a time file, from the text of its inputs to the bytes of its output.
 * Small builders make a time file and a data file, Fixture writes both to a temporary directory
 * and fills in the dialog fields, and ExpandTimefile then reads them and writes a file named after
 * the data file's title. The tests compare that file, the recorded messages and often the list of
 * files left in the directory. Some tests call the rounding, field splitting, data file lookup and
 * dialog checks directly, and the last two go through the menu command.
 */
#include "tools/ExpandTimefile.h"
#include "tools/ToolDialogUi.h"

#include "core/messages/Message.h"
#include "core/containers/TableData.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Twelve column names in the order in which TimeLine writes its fields, without a line end. It has
// to stand above kExpectedTriggerOutput, which is built from it: globals of one source file are
// initialized from top to bottom.
const std::string kHeader =
    "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\tEvent\t"
    "Parameters";

// A time-file line of the given treatment, subject, period, clock time, event and parameters.
std::string TimeLine(const std::string& treatment, const std::string& subject,
                     const std::string& period, const std::string& hour, const std::string& min,
                     const std::string& sec, const std::string& event, const std::string& params)
{
    // The client name is "c" and the subject, and the date is fixed, so lines differ in time of
    // day only. Subject "2" at 10:00:00.500 gives "1", "2", "c2", the period, 2026, 12, 14, "10",
    // "00", "00.500", then event and parameters.
    return treatment + "\t" + subject + "\tc" + subject + "\t" + period + "\t2026\t12\t14\t" +
           hour + "\t" + min + "\t" + sec + "\t" + event + "\t" + params;
}

// Puts the line end after the last line too, so that the same content can be written with CR LF or
// with LF only. An empty list gives an empty text.
std::string Lines(const std::vector<std::string>& lines, const std::string& end)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// A session data file of treatment 1 with two periods and two subjects.
std::string DataFile(const std::string& end)
{
    // The first field of the first line becomes the title: the output's first column and the start
    // of its file name. Each period has its own header and row of globals and then of subjects.
    // Every value occurs once (g is 7 or 8; Profit is 10, 20, 11 or 21), so a value taken from the
    // wrong period or subject shows in the output.
    return Lines(
        {"260101_1000\t-1\tsessionglobals\tx\t", "260101_1000\t-1\tsessionglobals\t1\t",
         "260101_1000\t1\tglobals\tPeriod\tNumPeriods\tg\t", "260101_1000\t1\tglobals\t1\t2\t7\t",
         "260101_1000\t1\tsubjects\tPeriod\tSubject\tGroup\tProfit\t",
         "260101_1000\t1\tsubjects\t1\t1\t1\t10\t", "260101_1000\t1\tsubjects\t1\t2\t1\t20\t",
         "260101_1000\t1\tglobals\tPeriod\tNumPeriods\tg\t", "260101_1000\t1\tglobals\t2\t2\t8\t",
         "260101_1000\t1\tsubjects\tPeriod\tSubject\tGroup\tProfit\t",
         "260101_1000\t1\tsubjects\t2\t1\t1\t11\t", "260101_1000\t1\tsubjects\t2\t2\t1\t21\t",
         "260101_1000\t1\t<<  end"},
        end);
}

// Holds the inputs, the recorded messages and the filled-in dialog of one run. A test may change
// single fields before it calls ExpandTimefile.
struct Fixture {
    CTempDir dir;
    CRecordingMessageUi ui;
    // Has to follow ui, which it refers to: members are built in this order and destroyed in
    // reverse, so the scope ends while the recorder still exists.
    CScopedMessageUi scope{ui};
    CToolExpandTimefileDialog fields;

    Fixture(const std::string& timeText, const std::string& dataText)
    {
        dir.Write("s_time.xls", timeText);
        dir.Write("s.xls", dataText);
        fields.m_timeFile = dir.File("s_time.xls");
        fields.m_dataFile = dir.File("s.xls");
        // Expands subject 1 in treatment 1. The start trigger is the "triggercount" line of
        // treatment 1 whose Parameters field is "1", and a trigger is expected every 2 seconds
        // from there.
        fields.m_treatment = "1";
        fields.m_subject = "1";
        fields.m_startTreatment = "1";
        fields.m_triggerCount = "1";
        fields.m_triggerStep = "2";
    }
};

// Triggers with a step of 2 (bounds 1.6 and 2.4): the start trigger at 10:00:00, one accepted
// at 2.0 and 4.0, one too early at 5.5, one at 10 after two missed ones, one at 12.25 accepted
// in period 2. Lines of other subjects and treatments are not taken.
std::vector<std::string> TriggerLines()
{
    // The trigger at 5.5 comes 1.5 after the one at 4.0, which is below 1.6, so it gets no TC and
    // the next gap is still measured from 4.0. From there to 10.0 are 6 seconds or three steps: TC
    // goes from 3 to 6, and 4 and 5 are missed. The gap of 2.25 up to 12.25 lies within the
    // bounds.
    return {kHeader,
            TimeLine("1", "1", "1", "10", "00", "00.000", "triggercount", "1"),
            TimeLine("1", "2", "1", "10", "00", "00.500", "click", "z"),
            TimeLine("1", "1", "1", "10", "00", "01.250", "click", "a"),
            TimeLine("2", "1", "1", "10", "00", "01.500", "click", "b"),
            TimeLine("1", "1", "1", "10", "00", "02.000", "triggercount", "2"),
            TimeLine("1", "1", "1", "10", "00", "04.000", "triggercount", "3"),
            TimeLine("1", "1", "1", "10", "00", "05.500", "triggercount", "4"),
            TimeLine("1", "1", "1", "10", "00", "10.000", "triggercount", "5"),
            TimeLine("1", "1", "2", "10", "00", "12.250", "triggercount", "6")};
}

// CTC is the straight line fitted through offset and TC of the four accepted triggers: (2, 2), (4,
// 3), (10, 6) and (12.25, 7). Its slope is about 0.4908 and its intercept about 1.0337, so the
// click at 1.25 gets 1.0337 + 0.6135 = 1.6472. The trigger at 5.5 has no part in the fit but still
// gets a value from it; the start line gets neither TC nor CTC. The last row takes g and Profit
// from period 2.
const std::string kExpectedTriggerOutput =
    "260101_1000\t" + kHeader +
    "\tOffset\tTC\tCTC\tNumPeriods\tg\tGroup\tProfit\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "00.000", "triggercount", "1") +
    "\t0.000\t\t\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "01.250", "click", "a") +
    "\t1.250\t\t1.6472\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "02.000", "triggercount", "2") +
    "\t2.000\t2\t2.0153\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "04.000", "triggercount", "3") +
    "\t4.000\t3\t2.9969\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "05.500", "triggercount", "4") +
    "\t5.500\t\t3.7331\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "1", "10", "00", "10.000", "triggercount", "5") +
    "\t10.000\t6\t5.9417\t2\t7\t1\t10\t\r\n"
    "260101_1000\t" +
    TimeLine("1", "1", "2", "10", "00", "12.250", "triggercount", "6") +
    "\t12.250\t7\t7.0461\t2\t8\t1\t11\t\r\n";

}  // namespace

// Runs the whole path once for each kind of line end. The expected bytes are the same both times,
// because the output has CR LF whatever the inputs use.
TEST(ExpandTimefileTest, TriggersOffsetsFitAndDataValuesCrLfAndLfOnly)
{
    for (const std::string end : {"\r\n", "\n"}) {
        // The line end itself would not be readable in a failure message; its length, 2 or 1,
        // tells the runs apart.
        SCOPED_TRACE(end.size());
        Fixture f(Lines(TriggerLines(), end), DataFile(end));
        ASSERT_TRUE(ExpandTimefile(f.fields));
        EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"), kExpectedTriggerOutput);
        // Skipped triggers are named by their Parameters field, missed ones by the TC they would
        // have had. Both lists come in one message, and the run still succeeds.
        EXPECT_EQ(f.ui.m_shown,
                  (std::vector<std::string>{
                      "Triggers skipped (Parameters): 4.\nTriggers missed (TC): 4, 5.\n"}));
    }
}

// The offset tells which start line counts: 10:00:00 is 2.000 after the second one at 09:59:58,
// but would be 60.000 after the first at 09:59:00. The "TC" column is there although "CTC" is not,
// so the two depend on different conditions.
TEST(ExpandTimefileTest, TriggersCountedBeforeTheSubjectsFirstEvent)
{
    // The start trigger and one more come from another subject before subject 1's first event:
    // TC counts on from 2. A trigger line of the start treatment after the start matches again
    // and moves the start.
    Fixture f(Lines({kHeader, TimeLine("3", "9", "1", "09", "59", "00", "triggercount", "1"),
                     TimeLine("3", "9", "1", "09", "59", "58", "triggercount", "1"),
                     TimeLine("3", "9", "1", "10", "00", "00", "triggercount", "2"),
                     TimeLine("1", "1", "1", "10", "00", "00", "triggercount", "x"),
                     TimeLine("3", "9", "1", "10", "00", "04", "triggercount", "4")},
                    "\r\n"),
              DataFile("\r\n"));
    // The start trigger may belong to another treatment than the one expanded; m_treatment stays
    // "1", so the lines of treatment 3 count as triggers but are not written.
    f.fields.m_startTreatment = "3";
    ASSERT_TRUE(ExpandTimefile(f.fields));
    // Triggers before: both start lines (the second replaces the first's time), "2" and the
    // subject's own trigger line, which is read before its event is taken; the next is TC 5.
    // One accepted trigger: the fit is not determined, so there is no "CTC" column.
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"),
              "260101_1000\t" + kHeader + "\tOffset\tTC\tNumPeriods\tg\tGroup\tProfit\t\r\n" +
                  "260101_1000\t" + TimeLine("1", "1", "1", "10", "00", "00", "triggercount", "x") +
                  "\t2.000\t5\t2\t7\t1\t10\t\r\n");
    // No trigger was skipped or missed, and in that case no message is shown at all.
    EXPECT_TRUE(f.ui.m_shown.empty());
}

TEST(ExpandTimefileTest, WithoutStepOffsetsOnlyFromMidnightAndPastMidnight)
{
    // No start trigger found: offsets count from 00:00:00. An empty step: no "TC", no "CTC".
    // The hour after midnight gets 24 added once.
    Fixture f(Lines({kHeader, TimeLine("1", "1", "1", "23", "59", "59.5", "triggercount", "1"),
                     TimeLine("1", "1", "1", "00", "00", "00.25", "click", "a"),
                     TimeLine("1", "1", "1", "00", "00", "01", "triggercount", "2")},
                    "\n"),
              DataFile("\n"));
    // No line has treatment 7, so the search for the start trigger ends without a match. That is
    // not an error.
    f.fields.m_startTreatment = "7";
    f.fields.m_triggerStep = "";
    ASSERT_TRUE(ExpandTimefile(f.fields));
    // 23:59:59.5 is 86399.5 seconds after midnight. The hour falling from 23 to 0 adds 86400
    // seconds to that line and to the later ones: 0.25 becomes 86400.250 and 1 becomes 86401.000,
    // not 172801.
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"),
              "260101_1000\t" + kHeader + "\tOffset\tNumPeriods\tg\tGroup\tProfit\t\r\n" +
                  "260101_1000\t" +
                  TimeLine("1", "1", "1", "23", "59", "59.5", "triggercount", "1") +
                  "\t86399.500\t2\t7\t1\t10\t\r\n" + "260101_1000\t" +
                  TimeLine("1", "1", "1", "00", "00", "00.25", "click", "a") +
                  "\t86400.250\t2\t7\t1\t10\t\r\n" + "260101_1000\t" +
                  TimeLine("1", "1", "1", "00", "00", "01", "triggercount", "2") +
                  "\t86401.000\t2\t7\t1\t10\t\r\n");
    EXPECT_TRUE(f.ui.m_shown.empty());
}

TEST(ExpandTimefileTest, ShortLinesNegativeOffsetsAndTitleWithoutTab)
{
    // The header names more columns than an 11-field line has: its missing cells are empty.
    // An event before the start trigger has a negative offset (rounded away from zero); the data
    // file's first line without a tab is the whole title; a "/" in it cannot leave the
    // directory.
    std::string data = DataFile("\r\n");
    // Replaces the whole first line, up to its line end, by a title without a tab. The other lines
    // keep their old first field, which shows that the title comes from the first line alone.
    data.replace(0, data.find("\r\n"), "a/b");
    Fixture f(Lines({kHeader + "\tExtra", TimeLine("1", "1", "1", "10", "00", "00", "click", ""),
                     TimeLine("1", "1", "1", "10", "00", "00.5004", "triggercount", "1")},
                    "\r\n"),
              data);
    // Fixture sets a step of 2, yet the expected header has no "TC": the only trigger is the start
    // itself, and no line gets a TC.
    ASSERT_TRUE(ExpandTimefile(f.fields));
    const std::string click = TimeLine("1", "1", "1", "10", "00", "00", "click", "");
    const std::string start = TimeLine("1", "1", "1", "10", "00", "00.5004", "triggercount", "1");
    // Cutting the last tab off the click line leaves eleven fields. The three tabs after it then
    // stand for an empty "Parameters", an empty "Extra" and the start of the offset, -0.5004
    // rounded to -0.500. The slash of the title is replaced in the file name only; the rows keep
    // "a/b".
    EXPECT_EQ(f.dir.Read("a_b_1_1_xtime.xls"),
              "a/b\t" + kHeader + "\tExtra\tOffset\tNumPeriods\tg\tGroup\tProfit\t\r\n" + "a/b\t" +
                  click.substr(0, click.size() - 1) + "\t\t\t-0.500\t2\t7\t1\t10\t\r\n" + "a/b\t" +
                  start + "\t\t0.000\t2\t7\t1\t10\t\r\n");
}

TEST(ExpandTimefileTest, RoundingAndTabFields)
{
    // Halves go away from zero on both sides: 1.2345 becomes 1.235 and -1.2345 becomes -1.235. A
    // value that is already whole in milliseconds has to come back unchanged.
    EXPECT_DOUBLE_EQ(RoundToMilliseconds(1.2345), 1.235);
    EXPECT_DOUBLE_EQ(RoundToMilliseconds(-1.2345), -1.235);
    EXPECT_DOUBLE_EQ(RoundToMilliseconds(2.4), 2.4);
    EXPECT_DOUBLE_EQ(RoundToMilliseconds(0.0004), 0);

    struct Case {
        const char* line;
        int skip;
        std::vector<std::string> fields;
    };
    // A tab at the end closes the last field and does not open an empty one, while an empty field
    // between two tabs is kept. A line with no more fields than are to be skipped adds nothing.
    const std::vector<Case> cases = {
        {"s\t1\tg\tPeriod\ta\tb\t", 4, {"a", "b"}},
        {"s\t1\tg\tPeriod\ta\t\tb", 4, {"a", "", "b"}},
        {"s\t1\tg", 4, {}},
        {"s\t1\tg\tP\t", 4, {}},
    };
    for (const Case& c : cases) {
        // Starts with an entry of its own to show that fields are added behind what the list
        // holds.
        std::vector<std::string> list = {"x"};
        AppendTabFields(list, c.line, c.skip);
        std::vector<std::string> expected = {"x"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(list, expected) << c.line;
    }
}

TEST(ExpandTimefileTest, DataFileLookupReadsForwardAndCaches)
{
    CTempDir dir;
    // A globals header whose next line is not the row: the search goes on after that line.
    dir.Write("d.xls",
              Lines({"s\t1\tglobals\tPeriod\tA\t", "s\t1\tglobals\t9\t0\t",
                     "s\t1\tglobals\tPeriod\tA\t", "s\t1\tglobals\t2\t5\t",
                     "s\t1\tsubjects\tPeriod\tSubject\tB\tC", "s\t1\tsubjects\t2\t3\tb\tc"},
                    "\r\n"));
    CExpandTimefileDatafile file;
    file.Open(dir.File("d.xls"), CStdioFile::modeRead);
    std::vector<std::string> names, values;
    // The arguments are treatment, period and subject. The row of period 9 does not match, so the
    // names and values come from the second globals header and its row, followed by those of the
    // subjects table. There the subject column is left out as well, so the names go on with B.
    ASSERT_TRUE(file.GetPeriodValues("1", "2", "3", names, values));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(values, (std::vector<std::string>{"5", "b", "c"}));
    // The same triple again: the stored values, appended.
    ASSERT_TRUE(file.GetPeriodValues("1", "2", "3", names, values));
    EXPECT_EQ(values, (std::vector<std::string>{"5", "b", "c", "5", "b", "c"}));
    // An earlier period cannot be found any more: the file is read forward only.
    names.clear();
    values.clear();
    // The failed lookup leaves the lists as they were. A caller therefore has to ask for periods
    // in the order of the data file.
    EXPECT_FALSE(file.GetPeriodValues("1", "1", "3", names, values));
    EXPECT_TRUE(names.empty());
}

// Most rows that fail have more than one bad or empty field, and the one message expected is that
// of the first check that fails. The files are checked first, then treatment, subject, start
// treatment, start trigger and step.
TEST(ExpandTimefileTest, DialogChecksInOrder)
{
    CTempDir dir;
    // One file serves as time file and data file: OnOK needs both to open but does not look at
    // their content.
    dir.Write("t.xls", "x\r\n");
    struct Case {
        std::string timeFile, dataFile, treatment, subject, startTreatment, triggerCount, step;
        const char* message;  // null: OK
    };
    const std::string t = dir.File("t.xls");
    const std::string missing = dir.File("none.xls");
    // Treatment and subject are required; the last three fields may be empty and are checked only
    // when something is entered. Signs, letters, blanks and commas are refused, and so is a
    // decimal point in the subject and the start trigger.
    const std::vector<Case> cases = {
        {missing, missing, "", "", "", "", "", "cannot open timefile."},
        {t, missing, "", "", "", "", "", "cannot open datefile."},
        {t, t, "", "x", "x", "x", "x", "treatment not entered"},
        {t, t, "1a", "", "", "", "", "treatment must be an positiv numeric value"},
        {t, t, "-1", "", "", "", "", "treatment must be an positiv numeric value"},
        {t, t, "1", "", "x", "", "", "subject not entered"},
        {t, t, "1", "2.0", "", "", "", "subject must be an positiv numeric value"},
        {t, t, "1", "2", " 1", "", "", "start treatment must be an positiv numeric value"},
        {t, t, "1", "2", "", "1.", "", "start trigger must be an positiv numeric value"},
        {t, t, "1", "2", "", "", "1,5", "trigger step must be an positiv numeric value"},
        {t, t, "1", "2", "", "", "", nullptr},
        {t, t, "12", "34", "5", "6", "1.5.", nullptr},
    };
    for (const Case& c : cases) {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CToolExpandTimefileDialog dialog;
        dialog.m_timeFile = c.timeFile;
        dialog.m_dataFile = c.dataFile;
        dialog.m_treatment = c.treatment;
        dialog.m_subject = c.subject;
        dialog.m_startTreatment = c.startTreatment;
        dialog.m_triggerCount = c.triggerCount;
        dialog.m_triggerStep = c.step;
        EXPECT_EQ(dialog.OnOK(), c.message == nullptr) << c.treatment << "/" << c.subject;
        // One message at most: the checks stop at the first failure, and an accepted dialog shows
        // none.
        EXPECT_EQ(ui.m_shown,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST(ExpandTimefileTest, FailuresEndTheToolWithTheirMessage)
{
    // Each case gives both input texts, the step and the one message expected. With blockOutput, a
    // directory takes the output's name before the run.
    struct Case {
        const char* name;
        std::string timeText, dataText;
        std::string step;
        bool blockOutput;
        std::string message;
    };
    const std::string good = Lines(TriggerLines(), "\r\n");
    // A line needs 11 fields, and a start trigger line needs its Parameters as well. The step of
    // 0.0001 makes the gaps 20000, 20000, 15000, 45000 and 22500 steps long: none alone exceeds
    // 100000, but together they do, so the limit holds for the missed triggers of the whole run.
    const std::vector<Case> cases = {
        {"empty time file", "", DataFile("\r\n"), "2", false, "Error: Could not read timefile."},
        {"line of 10 fields", Lines({kHeader, "1\t1\tc\t1\t2026\t12\t14\t10\t0\t0"}, "\r\n"),
         DataFile("\r\n"), "2", false, "An invalid argument was encountered."},
        {"start trigger line of 11 fields",
         Lines({kHeader, "1\t9\tc\t1\t2026\t12\t14\t10\t0\t0\ttriggercount"}, "\r\n"),
         DataFile("\r\n"), "2", false, "An invalid argument was encountered."},
        {"period missing in the data file",
         Lines({kHeader, TimeLine("1", "1", "3", "10", "0", "0", "click", "")}, "\r\n"),
         DataFile("\r\n"), "2", false, "Error: Could not read datafile."},
        {"empty data file", good, "", "2", false, "Error: Could not read datafile."},
        {"output not creatable", good, DataFile("\r\n"), "2", true,
         "Error: Could not create expanded timefile."},
        {"time file header of too many columns", Lines({std::string(30000, '\t') + "x"}, "\r\n"),
         DataFile("\r\n"), "2", false, "Error: Could not read timefile."},
        {"data file header of too many variables", good,
         "s\t1\tglobals\tPeriod\t" +
             [] {
                 std::string names;
                 // Makes 10001 names. The row below the header has as many tabs and so as many
                 // empty values, which leaves the number of variables as the reason for the
                 // failure.
                 for (int i = 0; i < 10001; ++i)
                     names += "v" + std::to_string(i) + "\t";
                 return names;
             }() +
             "\r\ns\t1\tglobals\t1\t" + std::string(10001, '\t') +
             "\r\ns\t1\tsubjects\tPeriod\tSubject\t\r\ns\t1\tsubjects\t1\t1\t\r\n",
         "2", false, "Error: Could not read datafile."},
        {"step far too small", good, DataFile("\r\n"), "0.0001", false,
         "Error: More than 100000 triggers missed; the trigger step does not fit the timefile."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.timeText, c.dataText);
        f.fields.m_triggerStep = c.step;
        if (c.blockOutput) {
            // A directory cannot be opened as a file for writing, so creating the output fails
            // even for a user whom file permissions do not stop.
            ASSERT_EQ(::mkdir(f.dir.File("260101_1000_1_1_xtime.xls").c_str(), 0700), 0);
        }
        EXPECT_FALSE(ExpandTimefile(f.fields));
        EXPECT_EQ(f.ui.m_shown, std::vector<std::string>{c.message});
        if (!c.blockOutput) {
            // Only the two inputs are left: a run that fails leaves neither a part of the output
            // nor a temporary file. The blocked case is left out because its directory is still
            // there.
            EXPECT_EQ(f.dir.Entries(), (std::set<std::string>{"s.xls", "s_time.xls"}));
        }
    }

    {
        // The output's name (from the data file's session name) is the time file's own: the
        // time file is kept.
        CTempDir dir;
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        const std::string timeText = Lines(TriggerLines(), "\r\n");
        dir.Write("260101_1000_1_1_xtime.xls", timeText);
        dir.Write("s.xls", DataFile("\r\n"));
        // The time file has the very name that the title, treatment and subject give the output.
        // The run has to stop before it opens the output, since creating it would empty the input.
        CToolExpandTimefileDialog fields;
        fields.m_timeFile = dir.File("260101_1000_1_1_xtime.xls");
        fields.m_dataFile = dir.File("s.xls");
        fields.m_treatment = fields.m_subject = fields.m_startTreatment = fields.m_triggerCount =
            "1";
        EXPECT_FALSE(ExpandTimefile(fields));
        EXPECT_EQ(ui.m_shown,
                  std::vector<std::string>{"Error: Could not create expanded timefile."});
        EXPECT_EQ(dir.Read("260101_1000_1_1_xtime.xls"), timeText);
    }

    // Files that cannot be opened.
    Fixture f(kHeader, DataFile("\r\n"));
    // Each run has one name that does not exist. The time file name is restored before the second
    // run, or the first message would come again.
    f.fields.m_timeFile = f.dir.File("none");
    EXPECT_FALSE(ExpandTimefile(f.fields));
    f.fields.m_timeFile = f.dir.File("s_time.xls");
    f.fields.m_dataFile = f.dir.File("none");
    EXPECT_FALSE(ExpandTimefile(f.fields));
    EXPECT_EQ(f.ui.m_shown, (std::vector<std::string>{"Error: Could not open timefile.",
                                                      "Error: Could not open datafile."}));
}

// The expanded file is written whole or not at all: a disk that fills up while it is written
// leaves the earlier file of its name as it was, and no temporary file beside it.
TEST(ExpandTimefileTest, ADiskThatFillsUpLeavesTheEarlierOutput)
{
    Fixture f(Lines(TriggerLines(), "\r\n"), DataFile("\r\n"));
    const std::string output = f.dir.File("260101_1000_1_1_xtime.xls");
    f.dir.Write("260101_1000_1_1_xtime.xls", "earlier\r\n");
    {
        // The limit applies inside this block only. The inputs and the earlier output are written
        // before it, and the later run needs the room again.
        const CFileSizeLimit full(64);
        EXPECT_FALSE(ExpandTimefile(f.fields));
    }
    EXPECT_EQ(f.ui.m_shown, std::vector<std::string>{"Error: Could not write expanded timefile. "
                                                     "Nothing was written to " +
                                                     output + "."});
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"), "earlier\r\n");
    EXPECT_EQ(f.dir.Entries(),
              (std::set<std::string>{"260101_1000_1_1_xtime.xls", "s.xls", "s_time.xls"}));
    // With room it is replaced.
    f.ui.m_shown.clear();
    EXPECT_TRUE(ExpandTimefile(f.fields));
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"), kExpectedTriggerOutput);
}

TEST(ExpandTimefileTest, MenuCommandRunsOnlyAfterOk)
{
    Fixture f(Lines(TriggerLines(), "\r\n"), DataFile("\r\n"));
    // Neither a dialog that returns false nor an empty function starts the tool, although no error
    // is reported to the caller.
    ExpandTimefile([](CToolExpandTimefileDialog&) { return false; });
    ExpandTimefile(std::function<bool(CToolExpandTimefileDialog&)>());
    EXPECT_EQ(f.dir.Entries(), (std::set<std::string>{"s.xls", "s_time.xls"}));

    ExpandTimefile([&](CToolExpandTimefileDialog& dialog) {
        // The command hands over a fresh dialog with empty fields. The callback fills it in and
        // returns the result of OnOK, so the fields pass the same checks as in a real dialog.
        EXPECT_TRUE(dialog.m_timeFile.empty() && dialog.m_triggerStep.empty());
        dialog = f.fields;
        return dialog.OnOK();
    });
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"), kExpectedTriggerOutput);
}

TEST(ExpandTimefileTest, MenuCommandUsesTheInstalledDialog)
{
    // Without m_fields it acts as a cancelled dialog; with them it copies the fields and answers
    // through OnOK. The runs are counted to show which calls reached it.
    class CScriptedExpandDialog : public IToolDialogUi {
    public:
        bool RunJoinDialog(CToolJoinDialog&) override { return false; }
        bool RunFileListDialog(CFileListDialog&) override { return false; }
        bool RunExpandTimefileDialog(CToolExpandTimefileDialog& dialog) override
        {
            ++m_runs;
            if (!m_fields)
                return false;
            dialog = *m_fields;
            return dialog.OnOK();
        }
        const CToolExpandTimefileDialog* m_fields = nullptr;
        int m_runs = 0;
    } ui;
    Fixture f(Lines(TriggerLines(), "\r\n"), DataFile("\r\n"));
    ExpandTimefile();  // no dialog installed: nothing happens
    CScopedToolDialogUi scope(ui);
    ExpandTimefile();  // cancelled
    EXPECT_EQ(f.dir.Entries(), (std::set<std::string>{"s.xls", "s_time.xls"}));
    ui.m_fields = &f.fields;
    ExpandTimefile();
    // The first call came before the dialog was installed and is not counted; the cancelled call
    // and the accepted one are.
    EXPECT_EQ(ui.m_runs, 2);
    EXPECT_EQ(f.dir.Read("260101_1000_1_1_xtime.xls"), kExpectedTriggerOutput);
}
