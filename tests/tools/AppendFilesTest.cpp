#include "tools/AppendFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "tools/ToolDialogUi.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct AppendRun {
    std::string output;
    std::vector<std::string> shown;
};

// Writes the files, appends the listed ones (names may repeat) into out.xls.
AppendRun RunAppend(const Files& files, const std::vector<std::string>& inputs)
{
    // A new folder for each run, so an out.xls of an earlier case cannot pass for this one's
    // output.
    CTempDir dir;
    for (const auto& [name, content] : files)
        dir.Write(name, content);
    std::vector<std::string> paths;
    for (const std::string& name : inputs)
        paths.push_back(dir.File(name));
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    AppendFiles(paths, dir.File("out.xls"));
    return {PathExists(dir.File("out.xls")) ? dir.Read("out.xls") : "<none>", ui.m_shown};
}

// A new name goes right before the next known name of its own header, or to the end if none
// follows. With x y z known, the header x w z v gives x y w z v, and its row 4 5 6 7 leaves y
// empty.
TEST(AppendFilesTest, RowsLineUpUnderTheUnionOfTheColumnNames)
{
    struct Case {
        const char* name;
        Files files;
        std::vector<std::string> inputs;
        std::string output;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"new names between known ones",
         {{"a.xls", "x\ty\tz\r\n1\t2\t3\r\n"}, {"b.xls", "x\tw\tz\tv\n4\t5\t6\t7\n"}},
         {"a.xls", "b.xls"},
         "x\ty\tw\tz\tv\t\r\n1\t2\t\t3\t\t\r\n4\t\t5\t6\t7\t\r\n",
         {}},
        {"new name before all known ones",
         {{"a.xls", "x\ty\tz\r\n1\t2\t3\r\n"}, {"b.xls", "w\tx\r\n8\t9\r\n"}},
         {"a.xls", "b.xls"},
         "w\tx\ty\tz\t\r\n\t1\t2\t3\t\r\n8\t9\t\t\t\r\n",
         {}},
        {"same columns in another order",
         {{"a.xls", "x\ty\r\n1\t2\r\n"}, {"b.xls", "y\tx\r\n3\t4\r\n"}},
         {"a.xls", "b.xls"},
         "x\ty\t\r\n1\t2\t\r\n4\t3\t\r\n",
         {}},
        // A new name twice in one header is entered twice; a name twice in a header takes
        // the value of its later column.
        {"names twice",
         {{"a.xls", "x\ty\r\n1\t2\r\n"}, {"b.xls", "n\tn\tx\tx\r\n1\t2\t3\t4\r\n"}},
         {"a.xls", "b.xls"},
         "n\tn\tx\ty\t\r\n\t\t1\t2\t\r\n2\t2\t4\t\t\r\n",
         {}},
        // Banner lines before the header are skipped and not counted; a column without name
        // is dropped; empty fields beyond the header pass, a value beyond it ends that input.
        {"line too long",
         {{"a.xls", "***** b\r\nx\t\ty\r\n1\tdrop\t2\t\t\r\n3\t\t4\t5\r\n6\t\t7\r\n"},
          {"b.xls", "x\r\n9\r\n"}},
         {"a.xls", "b.xls"},
         "x\ty\t\r\n1\t2\t\r\n9\t\t\r\n",
         {"Line too long. GFile \"a.xls\", line 3."}},
        {"same path twice", {{"a.xls", "x\n1\n"}}, {"a.xls", "a.xls"}, "x\t\r\n1\t\r\n1\t\r\n", {}},
        {"input without header",
         {{"a.xls", "x\r\n1\r\n"}, {"b.xls", "***** only\r\n"}},
         {"a.xls", "b.xls"},
         "",
         {"Could not read header line"}},
        {"input that cannot be opened",
         {{"a.xls", "x\r\n1\r\n"}},
         {"a.xls", "none.xls"},
         "<none>",
         {"Error: Could not open file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppendRun run = RunAppend(c.files, c.inputs);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.shown, c.shown);
    }
}

TEST(AppendFilesTest, OutputThatCannotBeWrittenOrWouldWipeAnInput)
{
    CTempDir dir;
    dir.Write("a.xls", "x\r\n1\r\n");
    {
        // The inner scope ends this recorder before the next one is installed, so each check sees
        // only its own message.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        AppendFiles({dir.File("a.xls")}, dir.File("missing/out.xls"));
        EXPECT_EQ(ui.m_shown, std::vector<std::string>{"Error: Could not create output file."});
    }
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // The "/./" makes the path differ as text from the input while it names the same file, so
    // comparing the strings alone would not find the clash.
    AppendFiles({dir.File("a.xls")}, dir.Path() + "/./a.xls");
    EXPECT_EQ(ui.m_shown,
              std::vector<std::string>{"The output file must not be one of the input files"});
    EXPECT_EQ(dir.Read("a.xls"), "x\r\n1\r\n");
}

// Answers the file chooser from m_choices, where an empty list means cancel. The choices stay for
// the next call, and the filter is recorded even when the call is cancelled.
class CScriptedFileDialogUi : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_filters.push_back(filter);
        if (m_choices.empty())
            return false;
        paths = m_choices;
        return true;
    }
    std::vector<std::string> m_choices;
    std::vector<std::string> m_filters;
};

TEST(AppendFilesTest, FileListDialogRules)
{
    CTempDir dir;
    dir.Write("a.xls", "x\r\n");
    std::vector<std::string> inputs;
    // The dialog edits this list itself, so the test reads the results of OnAdd and OnRemove from
    // inputs.
    CFileListDialog dialog(inputs);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CScriptedFileDialogUi files;
    CScopedFileDialogUi fileScope(files);

    // Both the inputs and the output are missing here, yet only the missing inputs are reported:
    // each refused OnOK shows one message.
    EXPECT_FALSE(dialog.OnOK());
    dialog.OnAdd();  // cancelled: nothing added
    EXPECT_TRUE(inputs.empty());
    files.m_choices = {dir.File("b.xls"), dir.File("a.xls")};
    dialog.OnAdd();
    files.m_choices = {dir.File("c.xls")};
    dialog.OnAdd();
    EXPECT_EQ(files.m_filters, (std::vector<std::string>{"", "", ""}));
    // Several chosen at once come sorted; later additions go to the end.
    EXPECT_EQ(inputs,
              (std::vector<std::string>{dir.File("a.xls"), dir.File("b.xls"), dir.File("c.xls")}));
    dialog.OnRemove(1);
    // Two entries are left, so 5 and -1 are both out of range and must change nothing.
    dialog.OnRemove(5);
    dialog.OnRemove(-1);
    EXPECT_EQ(inputs, (std::vector<std::string>{dir.File("a.xls"), dir.File("c.xls")}));
    EXPECT_FALSE(dialog.OnOK());
    dialog.m_outputFile = dir.File("a.xls");
    EXPECT_FALSE(dialog.OnOK());
    dialog.m_outputFile = dir.File("out.xls");
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{
                              "Please add some input files", "Please select an output file",
                              "The output file must not be one of the input files"}));
}

// The window layer's dialog: adds the scripted files and names the output.
class CScriptedListDialogUi : public IToolDialogUi {
public:
    bool RunJoinDialog(CToolJoinDialog&) override { return false; }
    bool RunFileListDialog(CFileListDialog& dialog) override
    {
        dialog.OnAdd();
        dialog.m_outputFile = m_output;
        // On cancel OnOK is not reached, although the inputs and the output are already filled in.
        return m_ok && dialog.OnOK();
    }
    std::string m_output;
    bool m_ok = true;
};

TEST(AppendFilesTest, MenuCommandRunsTheDialogAndEndsOnCancel)
{
    CTempDir dir;
    dir.Write("a.xls", "x\r\n1\r\n");
    dir.Write("b.xls", "y\r\n2\r\n");
    CScriptedFileDialogUi files;
    files.m_choices = {dir.File("a.xls"), dir.File("b.xls")};
    CScopedFileDialogUi fileScope(files);
    CScriptedListDialogUi dialogUi;
    dialogUi.m_output = dir.File("out.xls");

    AppendFiles();  // no dialog installed
    SetToolDialogUi(&dialogUi);
    dialogUi.m_ok = false;
    AppendFiles();
    EXPECT_FALSE(PathExists(dir.File("out.xls")));
    dialogUi.m_ok = true;
    AppendFiles();
    // dialogUi is a local of this test, so the pointer to it must not stay installed after the
    // test returns.
    SetToolDialogUi(nullptr);
    // The files share no column, so y follows x and each row leaves the other file's column empty.
    EXPECT_EQ(dir.Read("out.xls"), "x\ty\t\r\n1\t\t\r\n\t2\t\r\n");
}

}  // namespace
