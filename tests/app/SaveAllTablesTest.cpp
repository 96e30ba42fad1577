// Run > Save All Tables in a session that ran its start-up: the tables of every running
// treatment, each line with the session's name and the treatment's number, then the
// session-level tables with -1, into the first backup file that opens.

#include "LoopbackAppTest.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SaveAllTablesTest : public CLoopbackAppTest {
protected:
    SaveAllTablesTest() { m_runStartUp = true; }

    std::string Backup(int n) const
    {
        return m_dir.File(std::string(kSession) + "_backup_" + std::to_string(n) + ".xls");
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "no CR LF: " << line;
            lines.push_back(line.substr(0, line.size() - 1));
        }
        return lines;
    }
    static bool StartsWith(const std::string& text, const std::string& start)
    {
        return text.rfind(start, 0) == 0;
    }
    // The header lines of the session-level tables in the order of the session's set.
    static void ExpectSessionTables(const std::vector<std::string>& lines)
    {
        const std::string prefix = std::string(kSession) + "\t-1\t";
        std::vector<std::string> tables;
        for (const std::string& line : lines) {
            ASSERT_TRUE(StartsWith(line, prefix)) << line;
            for (const char* header : {"treatments\tTreatmentID\t", "clients\tClientNumber\t"})
                if (StartsWith(line, prefix + header))
                    tables.push_back(header);
        }
        EXPECT_EQ(tables, (std::vector<std::string>{"treatments\tTreatmentID\t",
                                                    "clients\tClientNumber\t"}));
        // "sessionglobals" has no variables and one record: its lines are its bare name.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), prefix + "sessionglobals"), 2);
    }
};

TEST_F(SaveAllTablesTest, WithoutARunningTreatmentOnlyTheSessionTablesAreSavedIntoBackupOne)
{
    EXPECT_EQ(m_app->GetFiles().OnSaveAllTables(), Backup(1));
    const std::string first = m_dir.Read(std::string(kSession) + "_backup_1.xls");
    const std::vector<std::string> lines = Lines(first);
    ExpectSessionTables(lines);
    // "participations" has no variables and no record before a treatment ran.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string(kSession) + "\t-1\tparticipations");

    // Again: the same backup, written anew (not appended to).
    m_app->GetSession().GetSessionTables().FindTable("clients")->AddRecord();
    EXPECT_EQ(m_app->GetFiles().OnSaveAllTables(), Backup(1));
    const std::string second = m_dir.Read(std::string(kSession) + "_backup_1.xls");
    ExpectSessionTables(Lines(second));
    EXPECT_GT(second.size(), first.size());
    EXPECT_EQ(second.find(first.substr(0, 40), 1), std::string::npos);
    EXPECT_FALSE(PathExists(Backup(2)));
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_TRUE(StartsWith(shown, "Client ")) << shown;
}

TEST_F(SaveAllTablesTest, ARunningTreatmentsTablesComeFirstWithItsNumber)
{
    CLongArray list;
    ConnectTwoPlayers(list);
    Matcher().MarkSelected(list);
    m_app->GetSession().StartAdoptedHandler(MakeClockedGame(0, 2), list);
    WaitForStageEntries();

    EXPECT_EQ(m_app->GetFiles().OnSaveAllTables(), Backup(1));
    const std::vector<std::string> lines =
        Lines(m_dir.Read(std::string(kSession) + "_backup_1.xls"));
    const std::string game = std::string(kSession) + "\t1\t";
    size_t gameLines = 0;
    while (gameLines < lines.size() && StartsWith(lines[gameLines], game))
        ++gameLines;
    ASSERT_GT(gameLines, 0u);
    // The treatment's own tables, "subjects" with the two subjects of the first actual period.
    const std::vector<std::string> ofGame(lines.begin(), lines.begin() + long(gameLines));
    size_t subjectsHeader = 0;
    while (subjectsHeader < ofGame.size() &&
           !StartsWith(ofGame[subjectsHeader], game + "subjects\tPeriod\tSubject\t"))
        ++subjectsHeader;
    ASSERT_LT(subjectsHeader + 2, ofGame.size());
    EXPECT_TRUE(StartsWith(ofGame[subjectsHeader + 1], game + "subjects\t1\t1\t"))
        << ofGame[subjectsHeader + 1];
    EXPECT_TRUE(StartsWith(ofGame[subjectsHeader + 2], game + "subjects\t1\t2\t"))
        << ofGame[subjectsHeader + 2];
    EXPECT_NE(std::find_if(ofGame.begin(), ofGame.end(),
                           [&](const std::string& line) {
                               return StartsWith(line, game + "globals\tPeriod\t");
                           }),
              ofGame.end());
    // Then the session-level tables, nothing else.
    ExpectSessionTables(std::vector<std::string>(lines.begin() + long(gameLines), lines.end()));
}

}  // namespace
