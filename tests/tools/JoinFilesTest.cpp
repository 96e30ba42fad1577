#include "tools/JoinFiles.h"

#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "tools/ToolDialogUi.h"
#include "tools/ToolFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

struct JoinRun {
    std::string output;  // bytes of the output file
    std::vector<std::string> shown;
    std::vector<std::string> asked;
};

// Writes the data and key files, joins them with the options and the scripted answers.
JoinRun RunJoin(const std::string& data, const std::string& key, CToolJoinDialog choices,
                std::deque<bool> answers = {})
{
    CTempDir dir;
    dir.Write("data.xls", data);
    dir.Write("key.xls", key);
    choices.m_dataFile = dir.File("data.xls");
    choices.m_keyFile = dir.File("key.xls");
    choices.m_outputFile = dir.File("out.xls");
    CRecordingMessageUi ui;
    for (bool answer : answers)
        ui.QueueAnswer(answer);
    CScopedMessageUi scope(ui);
    JoinFiles(choices);
    return {dir.Read("out.xls"), ui.m_shown, ui.m_asked};
}

CToolJoinDialog Choices(const std::string& link, const std::string& key, bool zeros = false,
                        bool blanks = false, bool store = false)
{
    CToolJoinDialog choices;
    choices.m_linkVariables = link;
    choices.m_keyVariables = key;
    choices.m_ignoreLeadingZeros = zeros;
    choices.m_ignoreWhiteSpace = blanks;
    choices.m_storeLinesWithoutKey = store;
    return choices;
}

TEST(JoinFilesTest, JoinsEveryDataRowWithTheKeyRowOfItsKey)
{
    struct Case {
        const char* name;
        std::string data;
        std::string key;
        CToolJoinDialog choices;
        std::string output;
    };
    const std::vector<Case> cases = {
        // CR LF data, LF-only key, banner lines before both headers, a short data row padded.
        {"one key column", "***** banner\r\nid\tv\r\n1\ta\r\n2\r\n",
         "***** x\nk\tid\t\nB\t2\nA\t1\n", Choices("id", "id"),
         "id\tv\tk\tid\r\n1\ta\tA\t1\r\n2\t\tB\t2\r\n"},
        // Two names per list: the order of the names decides, not the names; a list typed
        // over several lines.
        {"two key columns", "s\tp\tx\r\n1\t2\tx1\r\n2\t1\tx2\r\n",
         "P\tS\ty\r\n1\t2\ty1\r\n2\t1\ty2\r\n", Choices("p,\r\n s", "P ,\r\nS"),
         "s\tp\tx\tP\tS\ty\r\n1\t2\tx1\t2\t1\ty2\r\n2\t1\tx2\t1\t2\ty1\r\n"},
        // Leading zeros: 007 meets 7, zeros only meet an empty value.
        {"leading zeros", "id\tv\r\n007\ta\r\n000\tb\r\n", "id\tk\r\n7\tA\r\n\tE\r\n",
         Choices("id", "id", true), "id\tv\tid\tk\r\n007\ta\t7\tA\r\n000\tb\t\tE\r\n"},
        // White space: a value with blanks meets the same value without them; the rows keep
        // their text.
        {"white space", "id\tv\r\n1 2\ta\r\n", "id\tk\r\n 12\tA\r\n",
         Choices("id", "id", false, true), "id\tv\tid\tk\r\n1 2\ta\t 12\tA\r\n"},
        // Two key rows with one key: the later one wins.
        {"later key row", "id\tv\r\n1\ta\r\n", "id\tk\r\n1\tfirst\r\n1\tsecond\r\n",
         Choices("id", "id"), "id\tv\tid\tk\r\n1\ta\t1\tsecond\r\n"},
        // Keys compare as composed: without the option 07 does not meet 7. A row stored
        // without key gets a tab and then one tab per column of the key file.
        {"stored without key", "id\tv\r\n07\ta\r\n1\tb\r\n", "id\tk\tz\r\n7\tA\tZ\r\n1\tB\tY\r\n",
         Choices("id", "id", false, false, true),
         "id\tv\tid\tk\tz\r\n07\ta\t\t\t\t\r\n1\tb\t1\tB\tY\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinRun run = RunJoin(c.data, c.key, c.choices);
        EXPECT_EQ(run.output, c.output);
        EXPECT_TRUE(run.asked.empty());
        if (c.choices.m_storeLinesWithoutKey)
            EXPECT_EQ(run.shown,
                      std::vector<std::string>{"Error in data file on 1 line(s): key not found"});
        else
            EXPECT_TRUE(run.shown.empty());
    }
}

TEST(JoinFilesTest, LeadingZerosGoOnlyInFrontOfTheFirstValue)
{
    EXPECT_EQ(AdjustJoinKey("007,05,", true, false), "7,05,");
    EXPECT_EQ(AdjustJoinKey("000,", true, false), ",");
    EXPECT_EQ(AdjustJoinKey(" 0 7 ,", true, true), "07,");
    EXPECT_EQ(AdjustJoinKey("0 7,", true, true), "7,");
    EXPECT_EQ(AdjustJoinKey("007,", false, false), "007,");

    const JoinRun run =
        RunJoin("a\tb\r\n07\t05\r\n", "a\tb\r\n7\t5\r\n", Choices("a,b", "a,b", true), {true});
    EXPECT_EQ(run.output, "a\tb\ta\tb\r\n");
    EXPECT_EQ(run.asked, std::vector<std::string>{"Error in data file on line 2: key not found"});
}

TEST(JoinFilesTest, QuestionsOnBadRowsAndMissingKeys)
{
    const std::string data = "id\tv\r\n9\ta\r\n1\tb\tc\r\n1\td\r\n";
    const std::string key = "id\tk\r\n1\tA\r\n2\tB\tC\r\n";
    // OK passes every bad row over.
    JoinRun run = RunJoin(data, key, Choices("id", "id"), {true, true, true});
    EXPECT_EQ(run.output, "id\tv\tid\tk\r\n1\td\t1\tA\r\n");
    EXPECT_EQ(run.asked, (std::vector<std::string>{"Error in key file on line 3",
                                                   "Error in data file on line 2: key not found",
                                                   "Error in data file on line 3"}));
    EXPECT_TRUE(run.shown.empty());

    // Cancel on a data row ends the tool; what was written stays, no summary follows.
    run = RunJoin("id\tv\r\n1\ta\r\n9\tb\r\n1\tc\r\n", key, Choices("id", "id"), {true, false});
    EXPECT_EQ(run.output, "id\tv\tid\tk\r\n1\ta\t1\tA\r\n");
    EXPECT_EQ(run.asked.size(), 2u);
    EXPECT_TRUE(run.shown.empty());

    // Cancel on a key row ends before any data row.
    run = RunJoin(data, key, Choices("id", "id"), {false});
    EXPECT_EQ(run.output, "id\tv\tid\tk\r\n");
    EXPECT_EQ(run.asked, std::vector<std::string>{"Error in key file on line 3"});

    // A too-long data row is asked about even when rows without key are stored.
    run = RunJoin(data, "id\tk\r\n1\tA\r\n", Choices("id", "id", false, false, true), {true});
    EXPECT_EQ(run.output, "id\tv\tid\tk\r\n9\ta\t\t\t\r\n1\td\t1\tA\r\n");
    EXPECT_EQ(run.asked, std::vector<std::string>{"Error in data file on line 3"});
    EXPECT_EQ(run.shown,
              std::vector<std::string>{"Error in data file on 1 line(s): key not found"});
}

TEST(JoinFilesTest, InputsThatDoNotServeAreReportedByTheDialogAndTheTool)
{
    CTempDir dir;
    dir.Write("data.xls", "id\tv\r\n1\ta\r\n");
    dir.Write("key.xls", "id\tk\r\n1\tA\r\n");
    dir.Write("banner.xls", "***** only a banner\r\n");
    struct Case {
        std::string dataFile, keyFile, link, keyVars;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"none.xls",
         "key.xls",
         "id",
         "id",
         {"Error: Could not open file " + dir.File("none.xls"), "cannot open data file"}},
        {"banner.xls",
         "key.xls",
         "id",
         "id",
         {"Could not read header line", "cannot find variables in data file"}},
        {"data.xls", "key.xls", "id,x", "id", {"cannot find variables in data file"}},
        {"data.xls",
         "none.xls",
         "id",
         "id",
         {"Error: Could not open file " + dir.File("none.xls"), "cannot open key file"}},
        {"data.xls",
         "banner.xls",
         "id",
         "id",
         {"Could not read header line", "cannot find variables in key file"}},
        {"data.xls", "key.xls", "id", "v", {"cannot find variables in key file"}},
        {"data.xls", "key.xls", "id", "id", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataFile + " " + c.keyFile + " " + c.link + " " + c.keyVars);
        CToolJoinDialog dialog;
        dialog.m_dataFile = dir.File(c.dataFile);
        dialog.m_keyFile = dir.File(c.keyFile);
        dialog.m_linkVariables = c.link;
        dialog.m_keyVariables = c.keyVars;
        dialog.m_outputFile = dir.File("out.xls");
        {
            CRecordingMessageUi ui;
            CScopedMessageUi scope(ui);
            EXPECT_EQ(dialog.OnOK(), c.messages.empty());
            EXPECT_EQ(ui.m_shown, c.messages);
            EXPECT_FALSE(PathExists(dir.File("out.xls")));
        }
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        JoinFiles(dialog);
        EXPECT_EQ(ui.m_shown, c.messages);
        EXPECT_EQ(PathExists(dir.File("out.xls")), c.messages.empty());
    }
}

TEST(JoinFilesTest, OutputThatCannotBeWrittenOrWouldWipeAnInput)
{
    CTempDir dir;
    const std::string data = "id\tv\r\n1\ta\r\n";
    dir.Write("data.xls", data);
    dir.Write("key.xls", "id\tk\r\n1\tA\r\n");
    CToolJoinDialog choices = Choices("id", "id");
    choices.m_dataFile = dir.File("data.xls");
    choices.m_keyFile = dir.File("key.xls");

    choices.m_outputFile = dir.File("missing/out.xls");
    {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        JoinFiles(choices);
        EXPECT_EQ(ui.m_shown,
                  std::vector<std::string>{"Could not create file " + dir.File("missing/out.xls")});
    }
    // The data file named again as the output, by another spelling of its path.
    choices.m_outputFile = dir.Path() + "/./data.xls";
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EXPECT_FALSE(choices.OnOK());
    JoinFiles(choices);
    const std::string message = "The output file must not be the data file or the key file";
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{message, message}));
    EXPECT_EQ(dir.Read("data.xls"), data);
}

TEST(JoinFilesTest, ALineTooLongForATableFileEndsTheTool)
{
    std::string data = "id\tv\r\n1\ta\r\n";
    data.append(kToolMaxLineLength + 1, 'x');
    data += "\r\n1\tb\r\n";
    CTempDir dir;
    dir.Write("data.xls", data);
    dir.Write("key.xls", "id\tk\r\n1\tA\r\n");
    CToolJoinDialog choices = Choices("id", "id");
    choices.m_dataFile = dir.File("data.xls");
    choices.m_keyFile = dir.File("key.xls");
    choices.m_outputFile = dir.File("out.xls");
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    JoinFiles(choices);
    // Nothing is written: no output with the rows before the line.
    EXPECT_EQ(ui.m_shown, std::vector<std::string>{
                              "Error: Could not read or write file " + dir.File("data.xls") +
                              ". Nothing was written to " + dir.File("out.xls") + "."});
    EXPECT_FALSE(PathExists(dir.File("out.xls")));
}

// The window layer's dialog: fills in the fields and answers OK through the model's rule.
class CScriptedJoinDialogUi : public IToolDialogUi {
public:
    bool RunJoinDialog(CToolJoinDialog& dialog) override
    {
        ++m_runs;
        if (!m_ok)
            return false;
        dialog = m_choices;
        return dialog.OnOK();
    }
    bool RunFileListDialog(CFileListDialog&) override { return false; }

    CToolJoinDialog m_choices;
    bool m_ok = true;
    int m_runs = 0;
};

TEST(JoinFilesTest, MenuCommandRunsTheDialogAndEndsOnCancel)
{
    CTempDir dir;
    dir.Write("data.xls", "id\tv\n1\ta\n");
    dir.Write("key.xls", "id\tk\n1\tA\n");
    CScriptedJoinDialogUi dialogUi;
    dialogUi.m_choices = Choices("id", "id");
    dialogUi.m_choices.m_dataFile = dir.File("data.xls");
    dialogUi.m_choices.m_keyFile = dir.File("key.xls");
    dialogUi.m_choices.m_outputFile = dir.File("out.xls");

    JoinFiles();  // no dialog installed: nothing happens
    EXPECT_FALSE(PathExists(dir.File("out.xls")));

    SetToolDialogUi(&dialogUi);
    dialogUi.m_ok = false;
    JoinFiles();
    EXPECT_FALSE(PathExists(dir.File("out.xls")));
    dialogUi.m_ok = true;
    JoinFiles();
    SetToolDialogUi(nullptr);
    EXPECT_EQ(dialogUi.m_runs, 2);
    EXPECT_EQ(dir.Read("out.xls"), "id\tv\tid\tk\r\n1\ta\t1\tA\r\n");
}

}  // namespace
