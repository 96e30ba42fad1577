#include "tools/SplitFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// The fields first..last named c<n>, joined by tabs.
std::string Columns(int first, int last)
{
    std::string text;
    for (int n = first; n <= last; ++n) {
        if (n > first)
            text += '\t';
        text += "c" + std::to_string(n);
    }
    return text;
}

std::vector<std::string> SplitAndReport(const std::vector<std::string>& paths)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    SplitFiles(paths);
    return ui.m_shown;
}

TEST(SplitFilesTest, BaseNameExtensionAndOutputNames)
{
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
        const char* firstName;
    };
    // The extension is what follows the last dot of the file name; a dot in a directory does not
    // count. "file." has an empty extension, and the output name then drops the dot as well.
    const Case cases[] = {
        {"/d/a.xls", "/d/a", "xls", "/d/a_1_1.xls"},
        {"/d/a.b.xls", "/d/a.b", "xls", "/d/a.b_1_1.xls"},
        {"/d.x/file", "/d.x/file", "", "/d.x/file_1_1"},
        {"file.", "file", "", "file_1_1"},
    };
    for (const Case& c : cases) {
        std::string base;
        std::string extension;
        SplitBaseAndExtension(c.path, base, extension);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(SplitOutputName(base, 1, 1, extension), c.firstName);
    }
    EXPECT_EQ(SplitOutputName("/d/a", 12, 3, "xls"), "/d/a_12_3.xls");
}

TEST(SplitFilesTest, ColumnGroupsStayLineAligned)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::pair<std::string, std::string>> outputs;
    };
    const std::string wide = Columns(1, 251);
    // The tab between two groups goes into neither file, and line n of t_1_1 and t_1_2 comes from
    // the same row. Four input lines with 251, 2, 0 and 251 columns therefore give four lines in
    // the second file, the middle two empty. Line ends are written as CRLF even for LF input.
    const std::vector<Case> cases = {
        {"one group, LF-only input", "a\tb\nc\n", {{"t_1_1.xls", "a\tb\r\nc\r\n"}}},
        {"exactly 250 columns",
         Columns(1, 250) + "\r\n",
         {{"t_1_1.xls", Columns(1, 250) + "\r\n"}}},
        // Column 251 alone in the second group; a short line writes an empty line there.
        {"251 columns",
         wide + "\r\na\tb\r\n\r\n" + wide + "\r\n",
         {{"t_1_1.xls", Columns(1, 250) + "\r\na\tb\r\n\r\n" + Columns(1, 250) + "\r\n"},
          {"t_1_2.xls", "c251\r\n\r\n\r\nc251\r\n"}}},
        // A tab ending the line completes the first group; the second piece is empty.
        {"trailing tab completes a group",
         Columns(1, 250) + "\t\r\n",
         {{"t_1_1.xls", Columns(1, 250) + "\r\n"}, {"t_1_2.xls", "\r\n"}}},
        {"three groups",
         Columns(1, 501) + "\r\n",
         {{"t_1_1.xls", Columns(1, 250) + "\r\n"},
          {"t_1_2.xls", Columns(251, 500) + "\r\n"},
          {"t_1_3.xls", "c501\r\n"}}},
        {"empty input", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        dir.Write("t.xls", c.input);
        EXPECT_TRUE(SplitAndReport({dir.File("t.xls")}).empty());
        // The input counts among the expected names, so the comparison of the entries also catches
        // a surplus piece or a vanished input.
        std::set<std::string> expectedNames = {"t.xls"};
        for (const auto& [name, content] : c.outputs) {
            expectedNames.insert(name);
            EXPECT_EQ(dir.Read(name), content) << name;
        }
        EXPECT_EQ(dir.Entries(), expectedNames);
    }
}

TEST(SplitFilesTest, PartsBeginAfterTheLimitOfLines)
{
    struct Case {
        int lines;
        size_t firstPart;
        // size_t(-1) means that the second part has no file; 0 means a file that exists but is
        // empty.
        size_t secondPart;
    };
    // The first part holds one line less than the limit; the next part's files are created
    // right after the line that fills a part, even when no line follows.
    const Case cases[] = {{15998, 15998, size_t(-1)}, {15999, 15999, 0}, {16000, 15999, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string input;
        // Each line starts with its own number, so the beginning of a part shows which input line
        // it took: of 16000 lines, the last one opens the second part.
        for (int n = 1; n <= c.lines; ++n)
            input += std::to_string(n) + "\tx\r\n";
        CTempDir dir;
        dir.Write("t.xls", input);
        EXPECT_TRUE(SplitAndReport({dir.File("t.xls")}).empty());
        const std::string first = dir.Read("t_1_1.xls");
        EXPECT_EQ(size_t(std::count(first.begin(), first.end(), '\n')), c.firstPart);
        EXPECT_EQ(first.substr(0, 5), "1\tx\r\n");
        if (c.secondPart == size_t(-1)) {
            EXPECT_FALSE(PathExists(dir.File("t_2_1.xls")));
            continue;
        }
        EXPECT_EQ(dir.Read("t_2_1.xls"), c.secondPart ? "16000\tx\r\n" : "");
        EXPECT_FALSE(PathExists(dir.File("t_3_1.xls")));
    }
}

TEST(SplitFilesTest, InputsAndOutputsThatCannotBeOpened)
{
    CTempDir dir;
    dir.Write("a.xls", Columns(1, 251) + "\r\n");
    dir.Write("b.xls", "x\r\n");
    // Something that is not a file stands where the second group's file goes.
    ASSERT_TRUE(MakeDirectory(dir.File("a_1_2.xls")));
    // The messages follow the order of the paths. The piece that cannot be created does not undo
    // the first group of a.xls, which keeps its complete line, and b.xls is still split.
    const std::vector<std::string> shown =
        SplitAndReport({dir.File("none.xls"), dir.File("a.xls"), dir.File("b.xls")});
    EXPECT_EQ(shown, (std::vector<std::string>{"Error: Could not open file.",
                                               "could not create file " + dir.File("a_1_2.xls")}));
    EXPECT_EQ(dir.Read("a_1_1.xls"), Columns(1, 250) + "\r\n");
    EXPECT_EQ(dir.Read("b_1_1.xls"), "x\r\n");
}

class CScriptedFileDialogUi : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_filter = filter;
        if (m_choices.empty())
            return false;
        paths = m_choices;
        return true;
    }
    std::vector<std::string> m_choices;
    // The start value differs from the empty filter that SplitFiles passes, so a dialog that was
    // never opened cannot pass for one opened without a filter.
    std::string m_filter = "<not asked>";
};

TEST(SplitFilesTest, MenuCommandSplitsTheChosenFiles)
{
    CTempDir dir;
    dir.Write("a.xls", "1\r\n");
    dir.Write("b.txt", "2\r\n");
    CScriptedFileDialogUi files;
    CScopedFileDialogUi scope(files);
    SplitFiles();  // cancelled
    EXPECT_EQ(files.m_filter, "");
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"a.xls", "b.txt"}));
    // The dialog is still installed, so filling its choices turns the same call from a cancel into
    // a run. The .txt input shows that the extension is carried over.
    files.m_choices = {dir.File("b.txt"), dir.File("a.xls")};
    SplitFiles();
    EXPECT_EQ(dir.Read("a_1_1.xls"), "1\r\n");
    EXPECT_EQ(dir.Read("b_1_1.txt"), "2\r\n");
}

}  // namespace
