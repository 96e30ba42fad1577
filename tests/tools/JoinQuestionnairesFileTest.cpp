/*
 * Checks, byte for byte, how questionnaire answers are joined to the rows of tab-separated data
 * files. The joining tests write small inputs into a temporary directory and install a recording
 * message interface, some also a scripted file dialog, before they call JoinQuestionnairesFile.
 * The session, the first field of the data file's second line, picks the questionnaires file
 * beside it, and the result goes to a name ending in "+Q.xls". Messages, questions and output are
 * compared afterwards.
 */
#include "tools/JoinQuestionnairesFile.h"

#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Texts = std::vector<std::string>;

// Records the button captions of the questions as well.
class CCaptionRecordingUi : public CRecordingMessageUi {
public:
    bool AskQuestionBox(const std::string& question, const std::string& first,
                        const std::string& second) override
    {
        m_captions.push_back(first + "/" + second);
        return CRecordingMessageUi::AskQuestionBox(question, first, second);
    }
    Texts m_captions;
};

class CFixedFileDialog : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) override
    {
        m_filters.push_back(filter);
        // An empty list plays the user's cancel: the call returns false and leaves paths as it
        // was, though the filter has been recorded by then.
        if (m_paths.empty())
            return false;
        paths = m_paths;
        return true;
    }
    std::vector<std::string> m_paths;
    Texts m_filters;
};

const char* const kQuestionnaires =
    "sess\tClientNumber\tq1\t\r\n"
    "sess\t1\ta\t\r\n"
    "sess\t2\tb\t\r\n"
    "sess\t3\tc\t\r\n";

std::string Question(const std::string& path, int line)
{
    return "File \"" + path + "\" could not find link on line " + std::to_string(line);
}

TEST(JoinQuestionnairesFileTest, RowsAreJoinedWithTheAnswersOfTheirClient)
{
    CTempDir dir;
    dir.Write("sess_questionnaires.xls", kQuestionnaires);
    // ClientNumber is tried first, then LastClientNumber: row 1/9 matches client 1 at once, while
    // row 7/2 finds no client 7 and takes the answers of client 2. Row 5/5 fails on both and row 8
    // has no second number, so these two lead to questions.
    dir.Write("sess_1_subjects.xls",
              "SessionID\tTreatmentNumber\tTable\tPeriod\tClientNumber\tLastClientNumber\t\r\n"
              "sess\t1\tsubjects\t1\t1\t9\t\r\n"
              "sess\t1\tsubjects\t1\t7\t2\t\r\n"  // found by LastClientNumber
              "sess\t1\tsubjects\t1\t8\r\n"       // short and without answers: kept
              "sess\t1\tsubjects\t1\t5\t5\t\r\n"  // without answers: left out
              "sess\t1\tsubjects\t1\t3\t3\r\n");
    CCaptionRecordingUi ui;
    CScopedMessageUi scope(ui);
    ui.QueueAnswer(true);
    ui.QueueAnswer(false);
    CFixedFileDialog dialog;
    dialog.m_paths = {dir.File("sess_1_subjects.xls")};
    CScopedFileDialogUi dialogScope(dialog);
    JoinQuestionnairesFile();

    // Texts{""} is a list with one empty string: the dialog was opened once, with an empty filter.
    EXPECT_EQ(dialog.m_filters, Texts{""});
    EXPECT_TRUE(ui.m_shown.empty());
    const std::string path = dir.File("sess_1_subjects.xls");
    EXPECT_EQ(ui.m_asked, (Texts{Question(path, 4), Question(path, 5)}));
    EXPECT_EQ(ui.m_captions, (Texts{"OK/Cancel", "OK/Cancel"}));
    // A row without a trailing tab, such as 3/3, gets one before its answers; the others get no
    // second one. The kept row of client 8 is closed with a tab too, but not filled up to the
    // header's width.
    EXPECT_EQ(dir.Read("sess_1_subjects+Q.xls"),
              "SessionID\tTreatmentNumber\tTable\tPeriod\tClientNumber\tLastClientNumber\t"
              "sess\tClientNumber\tq1\t\r\n"
              "sess\t1\tsubjects\t1\t1\t9\tsess\t1\ta\t\r\n"
              "sess\t1\tsubjects\t1\t7\t2\tsess\t2\tb\t\r\n"
              "sess\t1\tsubjects\t1\t8\t\r\n"
              "sess\t1\tsubjects\t1\t3\t3\tsess\t3\tc\t\r\n");
}

TEST(JoinQuestionnairesFileTest, CancelDoesNothing)
{
    CTempDir dir;
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CFixedFileDialog dialog;
    CScopedFileDialogUi dialogScope(dialog);
    JoinQuestionnairesFile();
    EXPECT_TRUE(ui.m_shown.empty());
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(JoinQuestionnairesFileTest, JoinedFileNames)
{
    // The last four characters of the file name are cut whatever they are, without looking for a
    // dot: "abcde" leaves "a". Names of up to four characters leave nothing, and the cut stops at
    // the slash, so "/d.e/f" keeps its directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/d/x.xls", "/d/x+Q.xls"}, {"x.xls", "x+Q.xls"},   {"/d/abcde", "/d/a+Q.xls"},
        {"/d/abcd", "/d/+Q.xls"},   {"/d/ab", "/d/+Q.xls"}, {"/d.e/f", "/d.e/+Q.xls"},
    };
    for (const auto& [path, joined] : cases)
        EXPECT_EQ(MakeJoinedFileName(path), joined) << path;
}

TEST(JoinQuestionnairesFileTest, FilesThatCannotBeJoined)
{
    struct Case {
        const char* data;            // null: no data file
        const char* questionnaires;  // null: no questionnaires file
        Texts shown;                 // "@" stands for the data file's path, "#" for the directory
        bool outputExists;
        const char* output;
    };
    // A trailing tab does not count as a column: under a header of two columns "sess\t1\t" is
    // joined, while "sess\t2\tz" has three and stops the file, so client 3 is missing but the
    // earlier row stays. In the LF-only case the single field 2 is both session and client number.
    const std::vector<Case> cases = {
        {nullptr, kQuestionnaires, {"Error: Could not open file: @"}, false, ""},
        {"", kQuestionnaires, {"Error: Questionnaire File is empty: @"}, false, ""},
        {"ClientNumber\r\n",
         kQuestionnaires,
         {"Error: Questinnaire File is has no content: @"},
         false,
         ""},
        {"ClientNumber\r\nsess\r\n",
         nullptr,
         {"Error: Could not open questionnaire file: #sess_questionnaires.xls"},
         false,
         ""},
        // A data header without "ClientNumber": an empty output, no message.
        {"A\tB\r\nsess\t1\r\n", kQuestionnaires, {}, true, ""},
        // "ClientNumber" first has the position 1; LF-only lines.
        {"ClientNumber\n2\n",
         kQuestionnaires,
         {},
         true,
         "ClientNumber\tsess\tClientNumber\tq1\t\r\n2\tsess\t2\tb\t\r\n"},
        // A row wider than the header ends the joining of the file.
        {"X\tClientNumber\r\nsess\t1\t\r\nsess\t2\tz\r\nsess\t3\r\n",
         kQuestionnaires,
         {"Line with too many columns in file @"},
         true,
         "X\tClientNumber\tsess\tClientNumber\tq1\t\r\nsess\t1\tsess\t1\ta\t\r\n"},
    };
    for (const Case& c : cases) {
        // A null pointer must not be streamed as a C string, hence the replacement text.
        SCOPED_TRACE(c.data ? c.data : "(none)");
        CTempDir dir;
        if (c.data)
            dir.Write("d.xls", c.data);
        if (c.questionnaires)
            dir.Write("sess_questionnaires.xls", c.questionnaires);
        dir.Write("2_questionnaires.xls", kQuestionnaires);  // for a session named "2"
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        JoinQuestionnairesFile({dir.File("d.xls")});
        Texts expected;
        for (std::string text : c.shown) {
            if (auto at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, dir.File("d.xls"));
            if (auto hash = text.find('#'); hash != std::string::npos)
                text.replace(hash, 1, dir.Path() + "/");
            expected.push_back(text);
        }
        EXPECT_EQ(ui.m_shown, expected);
        EXPECT_TRUE(ui.m_asked.empty());
        // No output and an empty output are different results: a data header without
        // "ClientNumber" still leaves a file of zero bytes.
        EXPECT_EQ(std::filesystem::exists(dir.File("d+Q.xls")), c.outputExists);
        if (c.outputExists) {
            EXPECT_EQ(dir.Read("d+Q.xls"), c.output);
        }
    }
}

TEST(JoinQuestionnairesFileTest, UnusableQuestionnairesFiles)
{
    struct Case {
        const char* questionnaires;
        Texts shown;
        const char* output;
        int questions;
    };
    // Both numbers of a row are equal, so LastClientNumber offers no second chance, and each
    // client without answers costs one question.
    const char* const data = "ClientNumber\tLastClientNumber\r\n1\t1\r\n2\t2\r\n";
    // Without a usable questionnaire header the output header gets just a closing tab; with one,
    // its columns are added even if no answers follow. In the last case client 1 is asked about,
    // while client 2 gets y, not x.
    const std::vector<Case> cases = {
        // No header line: every row without answers.
        {"***** banner\r\n",
         {"Could not read header line"},
         "ClientNumber\tLastClientNumber\t\r\n",
         2},
        // A header without "ClientNumber".
        {"sess\tId\tq\r\nsess\t1\tx\r\n", {}, "ClientNumber\tLastClientNumber\t\r\n", 2},
        // An empty client number ends the answers.
        {"***** banner\r\nsess\tClientNumber\tq\r\nsess\t\tx\r\nsess\t1\ty\r\n",
         {},
         "ClientNumber\tLastClientNumber\tsess\tClientNumber\tq\r\n",
         2},
        // A later line of a client replaces the earlier one.
        {"sess\tClientNumber\tq\r\nsess\t2\tx\r\nsess\t2\ty\r\n",
         {},
         "ClientNumber\tLastClientNumber\tsess\tClientNumber\tq\r\n2\t2\tsess\t2\ty\r\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.questionnaires);
        CTempDir dir;
        dir.Write("d.xls", data);
        // The session is the first field of the data file's second line.
        dir.Write("1_questionnaires.xls", c.questionnaires);
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        // Two answers cover the case that both rows are asked about; false drops the row, which is
        // why the first three outputs hold just the header.
        for (int i = 0; i < 2; ++i)
            ui.QueueAnswer(false);
        JoinQuestionnairesFile({dir.File("d.xls")});
        EXPECT_EQ(ui.m_shown, c.shown);
        EXPECT_EQ(int(ui.m_asked.size()), c.questions);
        EXPECT_EQ(dir.Read("d+Q.xls"), c.output);
    }
}

TEST(JoinQuestionnairesFileTest, SessionNamesCannotLeaveTheDirectory)
{
    CTempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    // The slash in the session name becomes an underscore, so the lookup stays in sub and does not
    // reach the file one level up.
    dir.Write("sub/d.xls", "ClientNumber\r\n../sess\r\n");
    dir.Write("sess_questionnaires.xls", kQuestionnaires);  // must not be found
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    JoinQuestionnairesFile({dir.File("sub/d.xls")});
    EXPECT_EQ(ui.m_shown, (Texts{"Error: Could not open questionnaire file: " +
                                 dir.File("sub/.._sess_questionnaires.xls")}));
}

TEST(JoinQuestionnairesFileTest, OutputThatCannotBeCreatedSkipsTheFile)
{
    CTempDir dir;
    dir.Write("sess_questionnaires.xls", kQuestionnaires);
    dir.Write("d.xls", "ClientNumber\r\nsess\r\n");
    dir.Write("e.xls", "ClientNumber\r\n3\r\n");
    dir.Write("3_questionnaires.xls", kQuestionnaires);
    // A directory under the output's name makes the creation fail, although both inputs of d.xls
    // are readable.
    std::filesystem::create_directory(dir.File("d+Q.xls"));
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    JoinQuestionnairesFile({dir.File("d.xls"), dir.File("e.xls")});
    // One message for d.xls, then the run goes on: the field 3 in e.xls serves as session and as
    // client number.
    EXPECT_EQ(ui.m_shown, (Texts{"Could not create file " + dir.File("d+Q.xls")}));
    EXPECT_EQ(dir.Read("e+Q.xls"), "ClientNumber\tsess\tClientNumber\tq1\t\r\n3\tsess\t3\tc\t\r\n");
}

}  // namespace
