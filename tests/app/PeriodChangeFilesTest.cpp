// What a running treatment's period change leaves in the files, in a session of the
// application: the session log's record of the whole table set (and a questionnaire's at its
// start), and the inspection dump "@db.txt" written at the change itself with the tables as
// they stood then (its bytes held to the end of the turn when the change comes in one).
// The expected bytes are made here the plain way (a record of a copy of the set, each table's
// own text form), so the application's shortcuts (a record of the set as it stands, the kept
// texts of the session's tables) are held to them.

#include "LoopbackAppTest.h"

#include "app/SessionFiles.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "platform/Stream.h"
#include "protocol/TableMessages.h"
#include "session/documents/QuesterDoc.h"
#include "session/files/GameSafe.h"
#include "session/game/Game.h"
#include "session/game/GameTables.h"
#include "treatment/elements/DatabaseInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PeriodChangeFilesTest : public CQuesterLoopbackTest {
protected:
    // The record of the table set in the session log's form, made from a copy of the set,
    // with the time of the record given.
    std::string RecordOf(int32_t id, int32_t period, const CMultiVarTable& tables, int64_t time)
    {
        CTempDir dir;
        {
            CGameSafe log;
            log.Open(dir.Path(), "expected");
            CGEMS_PGX_DBReplace record(id, period, tables);
            record.time = time;
            EXPECT_TRUE(log.WriteEvent(record));
            log.Close();
        }
        return dir.Read("expected.gsf").substr(4);  // after the log's version number
    }
    std::string LogPath() { return m_dir.File(std::string(kSession) + CGameSafe::kExtension); }
    std::string Log() { return m_dir.Read(std::string(kSession) + CGameSafe::kExtension); }
    // The session log's records of whole table sets of the handler, in order.
    std::vector<std::unique_ptr<CGEMS_PGX_DBReplace>> SetRecordsOf(int32_t id)
    {
        std::vector<std::unique_ptr<CGEMS_PGX_DBReplace>> records;
        ReadGameSafe(LogPath(), [&](CGameEvent& event) {
            if (auto* set = dynamic_cast<CGEMS_PGX_DBReplace*>(&event);
                set && set->treatmentNumber == id)
                records.emplace_back(set->Clone());
        });
        return records;
    }

    // The dump of a treatment's tables as they are now: the session data file's path, the
    // declared treatment and session tables in declaration order, then the tables no
    // declaration names but those of the period before ("OLD"), each table in its own text
    // form with the session's line prefix.
    std::string DumpOf(CGame& game)
    {
        CTempDir dir;
        const std::string path = dir.File("dump.txt");
        {
            CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
            file.WriteString(m_app->GetFiles().GetSessionDataFilePath() + "\n");
            CMultiVarTable& tables = game.GetDatabase();
            const auto write = [&](const std::string& name) {
                WriteTableToFile(file, kSession, tables, game.GetId(), name);
            };
            ForEachDeclaration(game.GetGenParam(), [&](const EEXDatabaseInfo& info) {
                if (info.lifetime == lifetimeTreatment || info.lifetime == lifetimeSession)
                    write(info.m_name);
            });
            for (int i = 0; i < tables.GetTableCount(); ++i) {
                const std::string& name = tables.GetTable(i)->GetName();
                bool declared = false;
                ForEachDeclaration(game.GetGenParam(), [&](const EEXDatabaseInfo& info) {
                    declared = declared || info.m_name == name;
                });
                if (!declared && name.compare(0, 3, "OLD") != 0)
                    write(name);
            }
            file.Close();
        }
        return dir.Read("dump.txt");
    }

    // Two clocked games of two subjects each (players 0 and 1, 2 and 3), of 3 and 4 periods,
    // in the stage of their first period.
    void StartTwoGames()
    {
        CLongArray all;
        ConnectPlayers(4, all);
        for (int g = 0; g < 2; ++g) {
            CLongArray list;
            list.Add(2 * g);
            list.Add(2 * g + 1);
            Matcher().MarkSelected(list);
            m_games[g] = dynamic_cast<CGame*>(
                m_app->GetSession().StartAdoptedHandler(MakeClockedGame(0, 3 + g), list));
            ASSERT_NE(m_games[g], nullptr);
        }
        WaitForStageEntries();
        // A table that a program made without a declaration is in the dump too.
        CMultiVarTable& tables = m_games[1]->GetDatabase();
        tables.AddTable("extra");
        const int record = tables.AddRecord("extra");
        tables.FindTable("extra")->AddVariable("X", CValueReal(7));
        tables.FindTable("extra")->SetValueByName("X", record, CValueReal(8));
    }

    CGame* m_games[2] = {nullptr, nullptr};
};

// Each period change writes the dump at once, with the tables as they stood at the change:
// both games of one burst leave theirs (the earlier one as "@prevdb.txt"), and the change that
// ends a treatment leaves its last one.
TEST_F(PeriodChangeFilesTest, EachPeriodChangeDumpsTheTablesAsTheyStoodAtOnce)
{
    StartTwoGames();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string first = DumpOf(*m_games[0]);
        m_games[0]->NextPeriod();
        const std::string second = DumpOf(*m_games[1]);
        m_games[1]->NextPeriod();
        EXPECT_EQ(m_dir.Read("@prevdb.txt"), first);
        EXPECT_EQ(m_dir.Read("@db.txt"), second);
        EXPECT_NE(second.find("\textra\t"), std::string::npos);
        EXPECT_NE(second.find("\tclients\t"), std::string::npos);
        m_loop.RunPending();
    }
    // The first game is in its last period: its change ends the treatment, after the dump.
    const std::string last = DumpOf(*m_games[0]);
    m_games[0]->NextPeriod();
    EXPECT_EQ(m_dir.Read("@db.txt"), last);
    m_loop.RunPending();
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
}

// In a turn the dumps' bytes wait for its end, and then the files hold what dumps written at
// once leave: the last change's tables as "@db.txt", those of the change before it as
// "@prevdb.txt", whichever game made them; the first change's dump never reaches the disk.
TEST_F(PeriodChangeFilesTest, PeriodChangesOfOneTurnLeaveTheDumpsOfTheLastTwo)
{
    StartTwoGames();
    std::string dumps[3];
    m_loop.Post([&] {
        for (int k = 0; k < 3; ++k) {
            dumps[k] = DumpOf(*m_games[k % 2]);
            m_games[k % 2]->NextPeriod();
        }
    });
    m_loop.RunPending();
    EXPECT_EQ(m_dir.Read("@prevdb.txt"), dumps[1]);
    EXPECT_EQ(m_dir.Read("@db.txt"), dumps[2]);
    EXPECT_NE(dumps[1], dumps[2]);
}

// A period start logs one record of the game's whole table set, the session's tables with it:
// the bytes a record of a copy of the set gives.
TEST_F(PeriodChangeFilesTest, APeriodStartLogsTheWholeTableSet)
{
    StartTwoGames();
    for (int round = 0; round < 2; ++round) {
        for (CGame* game : m_games) {
            SCOPED_TRACE(round);
            const size_t before = SetRecordsOf(game->GetId()).size();
            game->NextPeriod();
            const CMultiVarTable copy(game->GetDatabase());
            ASSERT_NE(copy.FindTable("clients"), nullptr);
            ASSERT_NE(copy.FindTable("participations"), nullptr);
            m_loop.RunPending();
            const auto records = SetRecordsOf(game->GetId());
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_EQ(records.back()->m_period, game->GetPeriod());
            const std::string record =
                RecordOf(game->GetId(), game->GetPeriod(), copy, records.back()->time);
            EXPECT_NE(Log().find(record), std::string::npos);
        }
    }
}

// A questionnaire's start logs one record of its table set, the session's tables, with its
// clients' rows and their participations as it sent them.
TEST_F(PeriodChangeFilesTest, AQuestionnaireStartLogsItsWholeTableSet)
{
    ConnectTwoReadyPlayers();
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    AddAgeAddressAndThanks(*document.GetQuester());
    document.SetTitle("survey.vxq");
    ASSERT_TRUE(document.OnSaveDocument(m_dir.File("survey.vxq")));
    ASSERT_TRUE(document.OnStartTreatment(Matcher(), m_app->GetDocuments()));
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    const int32_t id = m_app->GetSession().GetEventHandler().GetHandlerAt(0)->GetId();
    m_loop.RunPending();
    const auto records = SetRecordsOf(id);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_period, 0);
    const CMultiVarTable& logged = *records[0]->m_database;
    const CMultiVarTable& session = m_app->GetSession().GetSessionTables();
    for (int i = 0; i < session.GetTableCount(); ++i)
        EXPECT_NE(logged.FindTable(session.GetTable(i)->GetName()), nullptr)
            << session.GetTable(i)->GetName();
    const CVarTable& participations = *logged.FindTable("participations");
    ASSERT_EQ(participations.GetRecordCount(), 2);
    const CVarTable& clients = *logged.FindTable("clients");
    for (int client = 0; client < 2; ++client)
        EXPECT_EQ(clients.GetValueCellByName("TreatmentNumber", client)->GetText(),
                  std::to_string(id));
}

}  // namespace
