// The data file of a real session cut into its tables from the Tools menu and joined with its
// questionnaires: the example launcher's session (examples/launcher.txt), played to its end by
// four scripted clients against the server program, leaves a session data file with the tables
// of every run and the answer lines of the payment questionnaire. Separate Tables writes the
// per-table files and the questionnaires file beside it; Join Questionnaires File gives a
// table's "+Q.xls" copy beside the table.

#include "MainFrameFixture.h"
#include "app/CommandTestSupport.h"
#include "app/LauncherSessionRun.h"
#include "ui/MainFrame.h"
#include "ui/ToolDialogs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vxtest;

namespace {

using Texts = std::vector<std::string>;

// The lines of a table file, without their line ends.
Texts LinesOf(const std::string& text)
{
    Texts lines;
    size_t from = 0;
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// The tab-separated fields of a line (a table file's lines end with a tab).
Texts FieldsOf(const std::string& line)
{
    Texts fields;
    size_t from = 0;
    for (size_t end; (end = line.find('\t', from)) != std::string::npos; from = end + 1)
        fields.push_back(line.substr(from, end - from));
    if (from < line.size())
        fields.push_back(line.substr(from));
    return fields;
}

class SessionDataToolsTest : public CMainFrameTest {
protected:
    CScriptedCommandDialog m_files;
    CScopedFileDialogUi m_scopedFiles{m_files};
    CQtToolDialogUi m_tools;
    CScopedToolDialogUi m_scopedTools{m_tools};
};

TEST_F(SessionDataToolsTest, ALaunchedSessionsDataFileIsSeparatedThenJoinedWithItsQuestionnaires)
{
    // The session, in a folder of its own.
    MakeDir("lab");
    const std::string lab = Wd("lab");
    int channel = 0;
    // Headless, although this test program chose a Qt platform for its own windows.
    const std::unique_ptr<CServerProcess> server = StartServer(
        lab,
        {"--headless", "/treatmentdir", VX_SOURCE_DIR "/examples", "/treatment", "launcher.txt"},
        channel);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->WaitForOutput(kReady)) << server->Output() << server->Errors();
    const std::string session = SessionOf(server->Output());
    std::vector<CPlayed> played(4);
    PlayAll(uint16_t(7000 + channel), played);
    for (const CPlayed& p : played) {
        EXPECT_EQ(p.failure, "") << server->Errors();
        EXPECT_TRUE(p.finished);
    }
    server->Signal(SIGTERM);
    const int status = server->Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Tools > Separate Tables... on the data file.
    const std::string data = lab + "/" + session + ".xls";
    m_files.m_open = {data};
    m_frame->ExecuteCommand(cmdSeparateTables);
    EXPECT_EQ(m_ui.m_shown, Texts{});
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(lab))
        written.insert(entry.path().filename().string());
    // The public goods game (run 6), both ultimatum games (7, 8), the session's own tables
    // (-1) and the questionnaires file.
    for (const std::string& name :
         {session + "_6_subjects.xls", session + "_7_subjects.xls", session + "_8_globals.xls",
          session + "_-1_clients.xls", session + "_questionnaires.xls"})
        EXPECT_EQ(written.count(name), 1u) << name;

    // The questionnaires file holds the answer lines of the payment questionnaire's two runs:
    // one per client (its address form asks nothing, so the client and subject numbers).
    const Texts answers = LinesOf(m_dir.Read("lab/" + session + "_questionnaires.xls"));
    ASSERT_EQ(answers.size(), 5u) << m_dir.Read("lab/" + session + "_questionnaires.xls");
    EXPECT_EQ(answers[0], session + "\tClientNumber\tSubject\t");
    std::map<std::string, std::string> answerOf;
    for (size_t i = 1; i < answers.size(); ++i) {
        const Texts fields = FieldsOf(answers[i]);
        ASSERT_EQ(fields.size(), 3u) << answers[i];
        EXPECT_EQ(fields[0], session);
        EXPECT_TRUE(fields[2] == "1" || fields[2] == "2") << answers[i];
        answerOf[fields[1]] = answers[i];
    }
    EXPECT_EQ(answerOf.size(), 4u);

    // Tools > Join Questionnaires File... on the public goods game's subjects.
    const std::string subjects = lab + "/" + session + "_6_subjects.xls";
    m_files.m_open = {subjects};
    m_frame->ExecuteCommand(cmdJoinQuestionnairesFile);
    EXPECT_EQ(m_ui.m_shown, Texts{});
    EXPECT_EQ(m_ui.m_asked, Texts{});
    const Texts table = LinesOf(m_dir.Read("lab/" + session + "_6_subjects.xls"));
    const Texts joined = LinesOf(m_dir.Read("lab/" + session + "_6_subjects+Q.xls"));
    // Four subjects in ten periods, each row with the answer line of its client behind it.
    ASSERT_EQ(table.size(), 1u + 4 * 10);
    ASSERT_EQ(joined.size(), table.size());
    const auto withoutTab = [](const std::string& line) {
        return line.empty() || line.back() != '\t' ? line : line.substr(0, line.size() - 1);
    };
    EXPECT_EQ(joined[0], withoutTab(table[0]) + "\t" + answers[0]);
    const Texts header = FieldsOf(table[0]);
    const size_t client =
        size_t(std::find(header.begin(), header.end(), "ClientNumber") - header.begin());
    ASSERT_LT(client, header.size());
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_EQ(joined[i], withoutTab(table[i]) + "\t" + answerOf[FieldsOf(table[i])[client]]);
}

}  // namespace
