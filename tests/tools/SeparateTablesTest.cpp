#include "tools/SeparateTables.h"
#include "tools/ToolFiles.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Names = std::set<std::string>;
using Texts = std::vector<std::string>;

struct SeparateFixture {
    CTempDir dir;
    std::string out = dir.File("out");
    CRecordingMessageUi ui;
    CScopedMessageUi scope{ui};
    SeparateFixture() { std::filesystem::create_directory(out); }
    std::string Read(const std::string& name) const
    {
        return CTempDir::ReadBytes(out + "/" + name);
    }
    Names Outputs() const
    {
        Names names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST(SeparateTablesTest, SessionFileIsCutIntoTablesAndQuestionnaires)
{
    SeparateFixture f;
    f.dir.Write("170101_1200.xls",
                "s1\t1\tglobals\tPeriod\tA\t\r\n"
                "s1\t1\tglobals\t1\t5\t\r\n"
                "s1\t1\tsubjects\tPeriod\tSubject\t\r\n"
                "s1\t1\tsubjects\t1\t1\t\r\n"
                "s1\t1\tglobals\tPeriod\tA\t\r\n"  // a later dump of the same table
                "s1\t1\tglobals\t2\t6\t\r\n"
                "s1\t1\tglobals\tPeriod\tB\t\r\n"  // other columns: an ordinary line
                "s1\t1\t<<  end\t\r\n"
                "s1\t2\tQ.quest\tClientNumber\tq1\tq2\t\r\n"
                "s1\t2\tQ.quest\t1\ta\tb\t\r\n"
                "s1\t2\tQ.quest\t3\tc\td\t\r\n"
                "s1\t3\tQ.other\tClientNumber\tq3\tq1\t\r\n"
                "s1\t3\tQ.other\t2\tx\ty\t\r\n"
                "s1\t3\t<<  end\t\r\n");
    SeparateTables({f.dir.File("170101_1200.xls")}, f.out);
    EXPECT_TRUE(f.ui.m_shown.empty());
    EXPECT_EQ(f.Outputs(), (Names{"s1_1_globals.xls", "s1_1_subjects.xls", "s1_2_Q.quest.xls",
                                  "s1_3_Q.other.xls", "s1_questionnaires.xls"}));
    EXPECT_EQ(f.Read("s1_1_globals.xls"),
              "SessionID\tTreatmentNumber\tTable\tPeriod\tA\t\r\n"
              "s1\t1\tglobals\t1\t5\t\r\n"
              "s1\t1\tglobals\t2\t6\t\r\n"
              "s1\t1\tglobals\tPeriod\tB\t\r\n");
    EXPECT_EQ(f.Read("s1_1_subjects.xls"),
              "SessionID\tTreatmentNumber\tTable\tPeriod\tSubject\t\r\n"
              "s1\t1\tsubjects\t1\t1\t\r\n");
    EXPECT_EQ(f.Read("s1_2_Q.quest.xls"),
              "SessionID\tTreatmentNumber\tTable\tClientNumber\tq1\tq2\t\r\n"
              "s1\t2\tQ.quest\t1\ta\tb\t\r\n"
              "s1\t2\tQ.quest\t3\tc\td\t\r\n");
    // Clients 1 to 3; a column shared by two questionnaires is one column; cells never set are
    // empty inside a column's filled length and "-" beyond it.
    EXPECT_EQ(f.Read("s1_questionnaires.xls"),
              "s1\tClientNumber\tq1\tq2\tq3\t\r\n"
              "s1\t1\ta\tb\t\t\r\n"
              "s1\t2\ty\t\tx\t\r\n"
              "s1\t3\tc\td\t-\t\r\n");
}

TEST(SeparateTablesTest, FileWithoutSessionColumnIsNamedAfterTheFile)
{
    SeparateFixture f;
    f.dir.Write("sess.xls",
                "1\tglobals\tPeriod\n"
                "1\tglobals\t1\n"
                "1\t<<  end\n");
    SeparateTables({f.dir.File("sess.xls")}, f.out);
    EXPECT_TRUE(f.ui.m_shown.empty());
    // The questionnaires file takes its session from the first field of the last line.
    EXPECT_EQ(f.Outputs(), (Names{"sess_1_globals.xls", "1_questionnaires.xls"}));
    EXPECT_EQ(f.Read("sess_1_globals.xls"),
              "SessionID\tTreatmentNumber\tTable\tPeriod\r\n"
              "sess\t1\tglobals\t1\r\n");
    EXPECT_EQ(f.Read("1_questionnaires.xls"), "1\t\r\n");
}

TEST(SeparateTablesTest, RecordOrderCases)
{
    struct Case {
        const char* content;
        Names outputs;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const std::vector<Case> cases = {
        // Two sessions in one file: named after the first.
        {"a\t1\tt\tx\r\nb\t1\tt\t5\r\n",
         {"a_1_t.xls", "b_questionnaires.xls"},
         {{"a_1_t.xls", "SessionID\tTreatmentNumber\tTable\tx\r\nb\t1\tt\t5\r\n"}}},
        // A treatment number again after its end line replaces the output, without header.
        {"s\t1\tt\ta\r\ns\t1\tt\t1\r\ns\t1\t<<  end\r\ns\t1\tt\t2\r\n",
         {"s_1_t.xls", "s_questionnaires.xls"},
         {{"s_1_t.xls", "s\t1\tt\t2\r\n"}, {"s_questionnaires.xls", "s\t\r\n"}}},
        // A banner line is skipped to detect the file, but ends the record loop.
        {"***** banner\r\ns\t1\tt\ta\r\n", {"s_questionnaires.xls"}, {}},
        // A record without the tab after its treatment field ends the reading of the input.
        {"s\t1\tt\ta\r\ns\t2\r\ns\t1\tt\tb\r\n",
         {"s_1_t.xls", "s_questionnaires.xls"},
         {{"s_1_t.xls", "SessionID\tTreatmentNumber\tTable\ta\r\n"}}},
        // A table name without column part.
        {"s\t1\tt\r\ns\t1\tt\r\ns\t1\tt\tz\r\n",
         {"s_1_t.xls", "s_questionnaires.xls"},
         {{"s_1_t.xls", "SessionID\tTreatmentNumber\tTable\t\r\ns\t1\tt\tz\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        SeparateFixture f;
        f.dir.Write("in.xls", c.content);
        SeparateTables({f.dir.File("in.xls")}, f.out);
        EXPECT_TRUE(f.ui.m_shown.empty());
        EXPECT_EQ(f.Outputs(), c.outputs);
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(f.Read(name), bytes) << name;
    }
}

TEST(SeparateTablesTest, UnreadableInputsAreSkippedWithTheirMessage)
{
    SeparateFixture f;
    f.dir.Write("empty.xls", "");
    f.dir.Write("banner.xls", "***** a\r\n***** b\r\n");
    f.dir.Write("notab.xls", "abc\r\n");
    f.dir.Write("emptyline.xls", "\r\n");
    f.dir.Write("good.xls", "g\t1\tt\tx\r\n");
    SeparateTables({f.dir.File("missing.xls"), f.dir.File("empty.xls"), f.dir.File("banner.xls"),
                    f.dir.File("notab.xls"), f.dir.File("emptyline.xls"), f.dir.File("good.xls")},
                   f.out);
    EXPECT_EQ(f.ui.m_shown,
              (Texts{"Error: Could not open file.", "Could not read first line",
                     "Could not read first line", "Illegal file format", "Illegal file format"}));
    EXPECT_EQ(f.Outputs(), (Names{"g_1_t.xls", "g_questionnaires.xls"}));
}

TEST(SeparateTablesTest, NamesFromTheDataStayInTheOutputDirectory)
{
    SeparateFixture f;
    f.dir.Write("in.xls",
                "../up\t1\tt\tx\r\n"
                "../up\t1\ta/b\ty\r\n"
                "../up\t1\tQ.q\tClientNumber\tv\r\n");
    SeparateTables({f.dir.File("in.xls")}, f.out);
    EXPECT_TRUE(f.ui.m_shown.empty());
    EXPECT_EQ(f.Outputs(), (Names{".._up_1_t.xls", ".._up_1_a_b.xls", ".._up_1_Q.q.xls",
                                  ".._up_questionnaires.xls"}));
    EXPECT_EQ(f.dir.Entries(), (Names{"in.xls", "out"}));
}

TEST(SeparateTablesTest, FailuresThatEndTheTool)
{
    {
        // An output that cannot be created ends the tool: the next input is not read, and
        // nothing of the input is written.
        SeparateFixture f;
        f.dir.Write("a.xls", "a\t1\tt\tx\r\n");
        f.dir.Write("b.xls", "b\t1\tt\tx\r\n");
        const std::string missing = f.dir.File("nodir");
        SeparateTables({f.dir.File("a.xls"), f.dir.File("b.xls")}, missing);
        EXPECT_EQ(f.ui.m_shown,
                  (Texts{"Could not create file " + missing +
                         "/a_1_t.xls. Nothing was written for " + f.dir.File("a.xls") + "."}));
    }
    {
        // An output never replaces the input it is read from.
        SeparateFixture f;
        CTempDir::WriteBytes(f.out + "/a_1_t.xls", "a\t1\tt\tx\r\n");
        SeparateTables({f.out + "/a_1_t.xls"}, f.out);
        EXPECT_EQ(f.ui.m_shown,
                  (Texts{"Could not create file " + f.out + "/a_1_t.xls. Nothing was written for " +
                         f.out + "/a_1_t.xls."}));
        EXPECT_EQ(f.Read("a_1_t.xls"), "a\t1\tt\tx\r\n");
    }
    {
        // Nor another input chosen for the same run.
        SeparateFixture f;
        CTempDir::WriteBytes(f.out + "/a.xls", "b\t1\tt\tx\r\n");
        CTempDir::WriteBytes(f.out + "/b_1_t.xls", "c\t1\tt\ty\r\n");
        SeparateTables({f.out + "/a.xls", f.out + "/b_1_t.xls"}, f.out);
        EXPECT_EQ(f.ui.m_shown,
                  (Texts{"Could not create file " + f.out + "/b_1_t.xls. Nothing was written for " +
                         f.out + "/a.xls."}));
        EXPECT_EQ(f.Read("b_1_t.xls"), "c\t1\tt\ty\r\n");
    }
    // An answer line with more answers than its header has names, or a client number beyond
    // the rows a table can hold, ends the tool; the table files stay.
    for (const char* answer : {"s\t1\tQ.q\t1\ta\tb\r\n", "s\t1\tQ.q\t99999999\ta\r\n"}) {
        SCOPED_TRACE(answer);
        SeparateFixture f;
        f.dir.Write("a.xls", std::string("s\t1\tQ.q\tClientNumber\tv\r\n") + answer);
        f.dir.Write("b.xls", "b\t1\tt\tx\r\n");
        SeparateTables({f.dir.File("a.xls"), f.dir.File("b.xls")}, f.out);
        EXPECT_EQ(f.ui.m_shown,
                  (Texts{"Error: Invalid questionnaire line in file " + f.dir.File("a.xls")}));
        EXPECT_EQ(f.Outputs(), (Names{"s_1_Q.q.xls"}));
    }
}

TEST(SeparateTablesTest, QuestionnaireReadingStopsAtAnUnreadableClientNumber)
{
    SeparateFixture f;
    f.dir.Write("in.xls",
                "s\t1\tQ.q\tClientNumber\tv\tw\r\n"
                "s\t1\tQ.q\t2\ta\r\n"
                "s\t1\tQ.q\tx\tb\r\n"  // ends the answers
                "s\t1\tQ.q\t1\tc\r\n");
    SeparateTables({f.dir.File("in.xls")}, f.out);
    EXPECT_TRUE(f.ui.m_shown.empty());
    EXPECT_EQ(f.Read("s_questionnaires.xls"),
              "s\tClientNumber\tv\t\r\n"
              "s\t\t\t\r\n"
              "s\t2\ta\t\r\n");
}

}  // namespace

namespace {

TEST(SeparateTablesTest, OverlongLineEndsTheInputWithAMessage)
{
    SeparateFixture f;
    f.dir.Write("in.xls", "s\t1\tt\ta\r\n" + std::string(kToolMaxLineLength + 1, 'x') + "\r\n");
    f.dir.Write("good.xls", "g\t1\tt\tx\r\n");
    SeparateTables({f.dir.File("in.xls"), f.dir.File("good.xls")}, f.out);
    // Nothing of the input is written; the next input is.
    EXPECT_EQ(f.ui.m_shown, (Texts{"Error: Could not read or write file " + f.dir.File("in.xls") +
                                   ". Nothing was written for " + f.dir.File("in.xls") + "."}));
    EXPECT_EQ(f.Outputs(), (Names{"g_1_t.xls", "g_questionnaires.xls"}));
}

}  // namespace

// The menu command writes beside the first chosen file, wherever the server's working directory
// is: Join Questionnaires File finds the questionnaires file there.
TEST(SeparateTablesTest, MenuCommandWritesBesideTheFirstChosenFile)
{
    class CChooseFiles : public IFileDialogUi {
    public:
        bool ChooseFilesToOpen(const std::string&, std::vector<std::string>& paths) override
        {
            paths = m_paths;
            return !paths.empty();
        }
        std::vector<std::string> m_paths;
    } dialog;
    CScopedFileDialogUi dialogScope(dialog);
    SeparateFixture f;
    f.dir.Write("out/s.xls",
                "s1\t1\tglobals\tPeriod\tA\t\r\n"
                "s1\t1\tglobals\t1\t5\t\r\n"
                "s1\t2\tQ.quest\tClientNumber\tq1\t\r\n"
                "s1\t2\tQ.quest\t1\ta\t\r\n");
    SeparateTables();  // cancelled: nothing written
    EXPECT_EQ(f.Outputs(), Names{"s.xls"});
    dialog.m_paths = {f.out + "/s.xls"};
    SeparateTables();
    EXPECT_TRUE(f.ui.m_shown.empty());
    EXPECT_EQ(f.Outputs(),
              (Names{"s.xls", "s1_1_globals.xls", "s1_2_Q.quest.xls", "s1_questionnaires.xls"}));
}
