/*
 * Tests the tool that copies a tab-separated file with its first two fields joined by "-" and
 * names the files in which that joined key changes. FixFile handles one file and returns an empty
 * text, the file's path or an error text. FixFiles strings these results together, shows them and
 * offers to save them as a report. Its form without arguments takes the inputs and the report's
 * name from the installed file dialog, which is scripted here.
 */
#include "tools/FixFile.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Only the ending ".xls", with its dot, gets "_" in front of it; any other name gets "-" at the
// end. A dot in a directory name does not count: "/d.x/sxls" becomes "/d.x/sxls-".
TEST(FixFileTest, NameOfTheCopy)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/d/s.xls", "/d/s_.xls"}, {"/d/s.tx", "/d/s.tx-"}, {"/d/s", "/d/s-"},
        {".xls", "_.xls"},         {"xls", "xls-"},         {"/d.x/sxls", "/d.x/sxls-"},
    };
    for (const auto& [path, fixed] : cases) {
        std::string name = path;
        MakeFixedFileName(name);
        EXPECT_EQ(name, fixed) << path;
    }
}

TEST(FixFileTest, CopyFusesTheFirstTwoFieldsAndResultNamesFilesWithSeveralKeys)
{
    struct Case {
        const char* name;
        std::string input;
        std::string copy;
        bool listed;
    };
    // A file is listed once when two of its keys differ, however often they change. Lines without
    // a tab are copied as they are and have no key: in "a 1", "x", "a 2" the last key is still
    // compared with the first. Two empty fields make the key "-", which counts like any other. The
    // copy has CR LF even when the input has LF only.
    const std::vector<Case> cases = {
        {"one session and treatment, lines without tab kept",
         "s\t1\tglobals\tPeriod\r\n\r\nnotab\r\ns\t1\tglobals\t1\r\ns\t1\r\n",
         "s-1\tglobals\tPeriod\r\n\r\nnotab\r\ns-1\tglobals\t1\r\ns-1\r\n", false},
        {"LF-only lines", "s\t1\tx\ns\t1\ty\n", "s-1\tx\r\ns-1\ty\r\n", false},
        {"two treatments", "s\t1\tx\r\ns\t2\tx\r\n", "s-1\tx\r\ns-2\tx\r\n", true},
        {"two sessions", "s\t1\tx\r\nt\t1\tx\r\n", "s-1\tx\r\nt-1\tx\r\n", true},
        {"keys back and forth", "a\t1\r\nb\t1\r\na\t1\r\nb\t1\r\n", "a-1\r\nb-1\r\na-1\r\nb-1\r\n",
         true},
        {"a line without tab does not end a key run", "a\t1\r\nx\r\na\t1\tz\r\n",
         "a-1\r\nx\r\na-1\tz\r\n", false},
        {"keys compared across a line without tab", "a\t1\r\nx\r\na\t2\r\n", "a-1\r\nx\r\na-2\r\n",
         true},
        {"empty fields", "\t\r\n\t\tc\r\n", "-\r\n-\tc\r\n", false},
        {"empty file", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        dir.Write("s.xls", c.input);
        const std::string path = dir.File("s.xls");
        // The path ends with a line feed, unlike the error texts, and an empty result means that
        // there is nothing to report. The copy is written in either case.
        EXPECT_EQ(FixFile(path), c.listed ? path + "\n" : "");
        EXPECT_EQ(dir.Read("s_.xls"), c.copy);
        EXPECT_EQ(dir.Read("s.xls"), c.input);
    }
}

TEST(FixFileTest, FilesThatDoNotOpen)
{
    CTempDir dir;
    EXPECT_EQ(FixFile(dir.File("none.xls")), "could not open input file " + dir.File("none.xls"));
    dir.Write("s.xls", "a\t1\r\n");
    // A directory of the copy's name keeps the copy from being created while the input can still
    // be read.
    ASSERT_EQ(::mkdir(dir.File("s_.xls").c_str(), 0700), 0);
    EXPECT_EQ(FixFile(dir.File("s.xls")), "could not open ouput file " + dir.File("s.xls"));

    // A copy name that links to the input leaves the input alone.
    CTempDir linked;
    linked.Write("t.xls", "a\t1\r\n");
    // The link's target is relative and so is looked up in the link's own directory. Opening the
    // copy for writing would follow it and empty the input before it is read.
    ASSERT_EQ(::symlink("t.xls", linked.File("t_.xls").c_str()), 0);
    EXPECT_EQ(FixFile(linked.File("t.xls")), "could not open ouput file " + linked.File("t.xls"));
    EXPECT_EQ(linked.Read("t.xls"), "a\t1\r\n");
}

namespace {
// Stands in for the choice of a report file and records what it was asked. Fn captures this object
// by pointer, so it has to outlive the function; ok and path may still be changed between calls.
struct ReportChooser {
    bool ok = true;
    std::string path;
    std::vector<std::string> asked;  // proposed name and extension of each call

    ChooseReportFileFn Fn()
    {
        return [this](const std::string& name, const std::string& extension, std::string& out) {
            asked.push_back(name + "|" + extension);
            if (ok)
                out = path;
            return ok;
        };
    }
};

// Answers both file dialogs from its fields and records how it was called, so a test can script a
// choice or a cancel without a window.
class CScriptedFileDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_filters.push_back(filter);
        paths = m_paths;
        return m_ok;
    }
    bool ChooseFileToSave(const std::string& extension, std::string& path) override
    {
        // Recorded before the next line overwrites it: path brings in the proposed name and takes
        // back the chosen one.
        m_saves.push_back(path + "|" + extension);
        path = m_savePath;
        return !m_savePath.empty();
    }
    bool m_ok = true;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_filters;
    std::vector<std::string> m_saves;  // initial name and extension of each save dialog
    std::string m_savePath;            // empty: the save dialog is cancelled
};
}  // namespace

TEST(FixFileTest, ReportListsFilesAndIsSavedOnRequest)
{
    CTempDir dir;
    dir.Write("good.xls", "s\t1\tx\r\n");
    dir.Write("bad.xls", "s\t1\tx\r\ns\t2\tx\r\n");
    const std::string good = dir.File("good.xls"), bad = dir.File("bad.xls");
    const std::string none1 = dir.File("n1"), none2 = dir.File("n2");
    // What FixFiles puts together for good, bad and two names that do not exist: good.xls adds
    // nothing, bad.xls its path and a line feed, and each failure its text without one.
    const std::string list =
        bad + "\n" + "could not open input file " + none1 + "could not open input file " + none2;

    {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        ReportChooser chooser;
        FixFiles({good}, chooser.Fn());
        EXPECT_EQ(ui.m_shown, std::vector<std::string>{"All files OK"});
        EXPECT_TRUE(chooser.asked.empty());
    }
    {
        // Two open failures end up on one line of the list: their entries have no line feed.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        ReportChooser chooser;
        chooser.path = dir.File("errors.txt");
        FixFiles({good, bad, none1, none2}, chooser.Fn());
        EXPECT_EQ(ui.m_shown,
                  std::vector<std::string>{"There were files with lines to delete: " + list});
        EXPECT_EQ(chooser.asked, std::vector<std::string>{"errors.txt|.txt"});
        std::string expected = list;
        // The message has a bare line feed, but the saved report has CR LF. The list holds one
        // line feed, right behind the path of bad.xls, so one "\r" at that place gives the
        // expected bytes.
        expected.insert(bad.size(), "\r");
        EXPECT_EQ(dir.Read("errors.txt"), expected);
    }
    {
        // Cancel saves nothing; a report that cannot be created is reported.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        ReportChooser chooser;
        chooser.ok = false;
        FixFiles({bad}, chooser.Fn());
        // An empty function acts like a cancel: the list is shown and nothing is saved.
        FixFiles({bad}, ChooseReportFileFn());
        chooser.ok = true;
        chooser.path = dir.File("no/dir.txt");
        FixFiles({bad}, chooser.Fn());
        const std::string shown = "There were files with lines to delete: " + bad + "\n";
        // Each of the three runs shows the list first. Only the last one gets as far as creating a
        // report, which fails because its directory does not exist.
        EXPECT_EQ(ui.m_shown, (std::vector<std::string>{shown, shown, shown,
                                                        "Could not create file " + chooser.path}));
        // The "errors.txt" here was saved by the block before; these three runs add only the copy
        // of bad.xls.
        EXPECT_EQ(dir.Entries(), (std::set<std::string>{"good.xls", "good_.xls", "bad.xls",
                                                        "bad_.xls", "errors.txt"}));
    }
}

TEST(FixFileTest, MenuCommandTakesTheChosenFiles)
{
    CTempDir dir;
    dir.Write("a.xls", "s\t1\r\n");
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CScriptedFileDialog dialog;
    CScopedFileDialogUi dialogScope(dialog);

    // A cancelled choice ends the command before any message, so not even "All files OK" is shown.
    dialog.m_ok = false;
    FixFiles();
    EXPECT_TRUE(ui.m_shown.empty());
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"a.xls"});

    dialog.m_ok = true;
    dialog.m_paths = {dir.File("a.xls")};
    FixFiles();
    EXPECT_EQ(dialog.m_filters, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(ui.m_shown, std::vector<std::string>{"All files OK"});
    EXPECT_EQ(dir.Read("a_.xls"), "s-1\r\n");
}

TEST(FixFileTest, MenuCommandOffersTheReportThroughTheSaveDialog)
{
    CTempDir dir;
    dir.Write("bad.xls", "s\t1\tx\r\ns\t2\tx\r\n");
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CScriptedFileDialog dialog;
    CScopedFileDialogUi dialogScope(dialog);
    dialog.m_paths = {dir.File("bad.xls")};

    // m_savePath is still empty, which the scripted dialog answers as a cancel. The next call goes
    // through the same steps with a path set.
    FixFiles();  // the save dialog cancelled: nothing saved
    dialog.m_savePath = dir.File("report.txt");
    FixFiles();
    EXPECT_EQ(dialog.m_saves, (std::vector<std::string>{"errors.txt|.txt", "errors.txt|.txt"}));
    EXPECT_EQ(dir.Read("report.txt"), dir.File("bad.xls") + "\r\n");
    // One message per run, the list itself: neither the cancel nor the successful save adds
    // another.
    EXPECT_EQ(ui.m_shown.size(), 2u);
}
