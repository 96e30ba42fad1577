// The running treatment as an object: its copy, its stored record, the checks before a start
// and the tables it keeps over a run.

#include "GameTestSupport.h"

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "treatment/elements/DatabaseInfo.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kTwoStages =
    "\tstage \"First\"{\n\t\ttimeout = 30;\n\t}\n\tstage \"Second\"{\n\t\ttimeout = 20;\n\t}\n";

Bytes I32(int32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes Store(EEXObject& object, int32_t version, bool asRecord)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, version);
    if (asRecord)
        StoreObject(ar, &object);
    else
        object.Serialize(ar);
    ar.Close();
    // Without the archive's own version number in front.
    const Bytes& data = stream.Data();
    return Bytes(data.begin() + 4, data.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A record header: tag 0 and the class name as an archive string (one length byte).
Bytes Header(const std::string& className)
{
    Bytes bytes{0x00, uint8_t(className.size())};
    bytes.insert(bytes.end(), className.begin(), className.end());
    return bytes;
}

std::unique_ptr<EEXObject> Load(const Bytes& record, int32_t version)
{
    Bytes bytes = I32(version);
    bytes.insert(bytes.end(), record.begin(), record.end());
    CMemoryStream stream(bytes);
    CVersionArchive ar(&stream, CArchive::load, version);
    std::unique_ptr<EEXObject> object = LoadObject(ar);
    EXPECT_THROW(ar.ReadByte(), CArchiveException) << "bytes left after the record";
    return object;
}

TEST_F(GameTest, ACopyTakesTheTreatmentAndTheCountersButNeverTheTables)
{
    StartGameOf(TreatmentText(2, 1, 2, "", kTwoStages), 2);
    m_game->InitTables();
    ASSERT_NE(m_game->GetDatabase().FindTable("summary"), nullptr);

    std::unique_ptr<CGame> copy(m_game->Clone());
    EXPECT_EQ(copy->GetDatabase().GetTableCount(), 0);
    EXPECT_EQ(copy->GetDatabase().GetNumSubjects(), 1);
    EXPECT_EQ(copy->GetId(), 1);
    EXPECT_EQ(copy->GetRepetition(), m_game->GetRepetition());
    EXPECT_EQ(copy->GetPeriod(), m_game->GetPeriod());
    EXPECT_EQ(Store(copy->GetParam(), 46, false), Store(m_game->GetParam(), 46, false));
    // A deep copy: the stages are the copy's own.
    EXPECT_NE(copy->GetGenParam().m_stages.GetAt(0), m_game->GetGenParam().m_stages.GetAt(0));
    copy->SetIds(-1, -1);
    EXPECT_EQ(CGame::GetGameName(), "PGX");
}

TEST_F(GameTest, TheStoredRecordIsTheTreatmentsBodyUnderTheNameCGame)
{
    std::unique_ptr<CGame> game = MakeGame(TreatmentText(3, 0, 2, "", kTwoStages));
    const Bytes body = Store(game->GetParam(), 46, false);
    const Bytes record = Store(*game, 46, true);
    EXPECT_EQ(record, Concat({Header("CGame"), body}));

    // Read back by name, and under the old name, the same treatment.
    for (const char* name : {"CGame", "CPGXGame"}) {
        std::unique_ptr<EEXObject> read = Load(Concat({Header(name), body}), 46);
        auto* readGame = dynamic_cast<CGame*>(read.get());
        ASSERT_NE(readGame, nullptr) << name;
        EXPECT_EQ(Store(readGame->GetParam(), 46, false), body) << name;
        EXPECT_EQ(readGame->GetPeriod(), -1);
        EXPECT_FALSE(readGame->IsRunning());
    }
}

TEST_F(GameTest, OldDocumentsHoldRunRecordsThatAreReadAndDropped)
{
    // One old run record: a byte, a string, two float arrays and a table set.
    CFloatArray floats;
    floats.Add(1.5f);
    CMultiVarTable tables(1);
    tables.AddTable("globals");
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, 13);
        ar.WriteByte(7);
        ar.WriteString("old run");
        floats.Serialize(ar);
        floats.Serialize(ar);
        tables.Serialize(ar);
        ar.Close();
    }
    const Bytes runRecord(stream.Data().begin() + 4, stream.Data().end());
    {
        const Bytes bytes = Concat({I32(13), I32(2), runRecord, runRecord});
        CMemoryStream in(bytes);
        CVersionArchive ar(&in, CArchive::load, 46);
        CGame::ReadOldRunRecords(ar);
        EXPECT_THROW(ar.ReadByte(), CArchiveException) << "bytes left after the records";
    }
    // A negative count is a damaged document; the records cannot be written.
    {
        const Bytes bytes = Concat({I32(13), I32(-1)});
        CMemoryStream in(bytes);
        CVersionArchive ar(&in, CArchive::load, 46);
        EXPECT_THROW(CGame::ReadOldRunRecords(ar), CArchiveException);
    }
    CMemoryStream out;
    CVersionArchive store(&out, CArchive::store, 13);
    try {
        CGame::ReadOldRunRecords(store);
        ADD_FAILURE() << "storing run records";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST_F(GameTest, SessionTablesThatConflictRefuseTheStart)
{
    const std::string pool = "\t\ttable pool{\n\t\t\tlifetime = SESSION;\n\t\t}\n";
    const std::string own = "\t\ttable own{\n\t\t\tlifetime = TREATMENT;\n\t\t}\n";
    struct Case {
        const char* name;
        std::string declarations;
        bool sessionHasPool;  // the session's set has "pool"
        bool sessionHasOwn;   // the session's set has "own"
        bool runningHasPool;  // a running treatment (id 4) holds "pool"
        std::string message;  // empty: the start goes on
    };
    const Case cases[] = {
        {"session table held by a running treatment", pool, false, false, true,
         "Table pool is defined with lifetime session but already running in treatment 4."},
        {"session table already in the session", pool, true, false, true, ""},
        {"session table nobody holds", pool, false, false, false, ""},
        {"treatment table that the session has", own, false, true, false,
         "Table own is already in the database with lifetime session."},
        {"treatment table that the session lacks", own, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.m_shown.clear();
        std::unique_ptr<CGame> game = MakeGame(TreatmentText(2, 0, 1, c.declarations, ""));
        CMultiVarTable session(1);
        if (c.sessionHasPool)
            session.AddTable("pool");
        if (c.sessionHasOwn)
            session.AddTable("own");
        CGame running;
        running.SetIds(4, 3);
        if (c.runningHasPool)
            running.GetDatabase().AddTable("pool");
        m_eventHandler->AddHandler(&running);
        EXPECT_EQ(game->CheckSessionTables(session), c.message.empty());
        EXPECT_EQ(m_ui.m_shown, c.message.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.message});
        m_eventHandler->RemoveHandler(&running);
    }
}

TEST_F(GameTest, AnOpenNumberOfSubjectsIsFixedOnceAndOnlyThen)
{
    std::unique_ptr<CGame> open = MakeGame(TreatmentText(-1, 0, 1, "", ""));
    EXPECT_EQ(open->GetNumberOfSubjects(), -1);
    open->SetNumberOfSubjects(5);
    EXPECT_EQ(open->GetNumberOfSubjects(), 5);
    EXPECT_EQ(open->GetParam().GetNumTableSubjects(), 5);
    open->SetNumberOfSubjects(3);
    EXPECT_EQ(open->GetNumberOfSubjects(), 5);
}

TEST_F(GameTest, InitTablesSharesTheSessionTablesAndCleanupGivesThemBack)
{
    StartGameOf(
        TreatmentText(2, 0, 1, "\t\ttable pool{\n\t\t\tlifetime = SESSION;\n\t\t}\n", kTwoStages),
        2);
    CMultiVarTable& session = SessionTables();
    m_game->InitTables();
    CMultiVarTable& tables = m_game->GetDatabase();
    EXPECT_EQ(tables.GetNumSubjects(), 2);
    // The session's own objects, not copies.
    for (const char* name : {"clients", "treatments", "participations", "sessionglobals", "pool"})
        EXPECT_EQ(tables.FindTable(name), session.FindTable(name)) << name;
    EXPECT_NE(tables.FindTable("summary"), nullptr);
    EXPECT_EQ(tables.FindTable("globals"), nullptr) << "period tables come with the period";
    // The game's clients in the session's "clients".
    const CVarTable* clients = session.FindTable("clients");
    ASSERT_EQ(clients->GetRecordCount(), 2);
    EXPECT_EQ(clients->GetValueCellByName("ClientName", 1)->GetText(), "c2");
    EXPECT_EQ(clients->GetValueCellByName("ClientNumber", 1)->GetText(), "2");
    EXPECT_EQ(clients->GetValueCellByName("TreatmentNumber", 1)->GetText(), "1");
    EXPECT_EQ(clients->GetValueCellByName("Subject", 0)->GetText(), "1");

    m_game->StartPeriod(0);
    m_game->Cleanup();
    EXPECT_EQ(tables.GetTableCount(), 0);
    // The session keeps its tables, with what the game wrote into them.
    ASSERT_NE(session.FindTable("pool"), nullptr);
    EXPECT_EQ(session.FindTable("clients")->GetRecordCount(), 2);
}

}  // namespace

namespace {

// The texts of "Period" in globals, of the subjects table and of "OLDsubjects" at each period.
struct CPeriodSeen {
    std::string globals;
    std::string numPeriods;
    std::string summary;
    std::string oldSubjects;
};

TEST_F(GameTest, TwoPracticeAndThreeActualPeriodsCountFromMinusOneAndRotateTheOldTables)
{
    StartGameOf(TreatmentText(2, 2, 3, "", kTwoStages), 2);
    Handle([&] { m_game->StartRepetition(); });
    std::vector<CPeriodSeen> seen;
    auto look = [&] {
        seen.push_back({Cell("globals", "Period"), Cell("globals", "NumPeriods"),
                        Cell("summary", "Period", m_game->GetPeriod()),
                        Cell("OLDsubjects", "Period", 1)});
    };
    look();
    for (int next = 1; next <= 4; ++next) {
        EXPECT_EQ(Cell("subjects", "Period", 1), seen.back().globals);
        // A late or repeated request changes nothing.
        CGEMMNextPeriod stale(1, next - 1);
        Handle([&] { m_game->OnNextPeriod(nullptr, &stale); });
        EXPECT_EQ(m_game->GetPeriod(), next - 1);
        CGEMMNextPeriod event(1, next);
        Handle([&] { m_game->OnNextPeriod(nullptr, &event); });
        look();
    }
    const std::vector<std::string> globals = {"-1", "0", "1", "2", "3"};
    const std::vector<std::string> summary = {"1", "2", "3", "4", "5"};
    const std::vector<std::string> old = {"(none)", "-1", "0", "1", "2"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].globals, globals[i]) << i;
        EXPECT_EQ(seen[i].numPeriods, "3") << i;
        EXPECT_EQ(seen[i].summary, summary[i]) << i;
        EXPECT_EQ(seen[i].oldSubjects, old[i]) << i;
    }
    // Every client was told of each period and, once all were in state 12, the first stage
    // began.
    EXPECT_EQ(Player(0).GetState(), 13);
    EXPECT_EQ(Player(1).GetPeriod(), 4);
    // The period tables of every period but the last so far went to the session data file.
    int globalsWritten = 0;
    for (size_t at = m_sessionHost.m_sessionFile.find("table 1 globals\n"); at != std::string::npos;
         at = m_sessionHost.m_sessionFile.find("table 1 globals\n", at + 1))
        ++globalsWritten;
    EXPECT_EQ(globalsWritten, 4);
    EXPECT_EQ(Cell("participations", "FinishedPeriod", 0), "2");
    EXPECT_EQ(Cell("participations", "StartInPeriod", 1), "-1");

    // The end: every declared table, the end line, the clients released, the game ended.
    m_sessionHost.m_sessionFile.clear();
    CGEMMNextPeriod end(1, 5);
    Handle([&] { m_game->OnNextPeriod(nullptr, &end); });
    EXPECT_NE(m_sessionHost.m_sessionFile.find("table 1 summary\n"), std::string::npos);
    EXPECT_TRUE(m_sessionHost.m_sessionFile.ends_with("end 1\n")) << m_sessionHost.m_sessionFile;
    EXPECT_EQ(m_windows.m_removed, std::vector<CGOrQHandler*>{m_game.get()});
    EXPECT_EQ(m_eventHandler->GetHandlerCount(), 0);
    EXPECT_EQ(Player(0).GetState(), 1);
    EXPECT_EQ(Player(0).GetHandler(), &DefaultHandler());
    EXPECT_EQ(m_game->GetDatabase().GetTableCount(), 0);
}

TEST_F(GameTest, StopAfterThisPeriodEndsTheTreatmentAndSkipsTheRepetition)
{
    StartGameOf(TreatmentText(2, 0, 3, "", kTwoStages), 2);
    Handle([&] { m_game->StartRepetition(); });
    m_eventHandler->ToggleStopAfterThisPeriod(1);
    EXPECT_TRUE(m_game->GetStopAfterThisPeriod());
    EXPECT_EQ(Player(0).GetStopAfterPeriod(), 1);
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("globals", 0);
    tables.SetVariable("RepeatTreatment", CValueReal(1), 0);
    CGEMMNextPeriod event(1, 1);
    Handle([&] { m_game->OnNextPeriod(nullptr, &event); });
    EXPECT_EQ(m_windows.m_removed.size(), 1u);
    EXPECT_EQ(m_game->GetRepetition(), 0);
}

TEST_F(GameTest, ARepetitionCountsThePeriodsOnWithoutPracticePeriods)
{
    StartGameOf(TreatmentText(2, 1, 1, "", kTwoStages), 2);
    Handle([&] { m_game->StartRepetition(); });
    CGEMMNextPeriod second(1, 1);
    Handle([&] { m_game->OnNextPeriod(nullptr, &second); });
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("globals", 0);
    tables.SetVariable("RepeatTreatment", CValueReal(1), 0);
    m_sent.clear();
    ClearStates();
    CGEMMNextPeriod end(1, 2);
    Handle([&] { m_game->OnNextPeriod(nullptr, &end); });
    // The game stays, its clients become Ready; the next pass starts once all are, here at
    // once, and its first stage runs.
    EXPECT_TRUE(m_windows.m_removed.empty());
    EXPECT_EQ(m_game->GetRepetition(), 1);
    for (int client : {0, 1}) {
        const auto ready = std::find(m_states.begin(), m_states.end(), std::pair(client, 1));
        EXPECT_NE(ready, m_states.end()) << client;
        EXPECT_EQ(Player(client).GetState(), 13) << client;
    }
    EXPECT_EQ(Cell("globals", "Period"), "3");
    EXPECT_EQ(Cell("globals", "Repetition"), "2");
    // numactualperiods of a repetition: n + r x n with n = 2 periods per pass.
    EXPECT_EQ(Cell("globals", "NumPeriods"), "4");
    // No clear history in a repetition.
    const CGEMSSelectGame* select = nullptr;
    for (const CSentEvent& sent : m_sent)
        if (!select && sent.clientIndex == 0)
            select = dynamic_cast<const CGEMSSelectGame*>(sent.event.get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->m_clearHistory, 0);
    CGEMMNextPeriod next(1, 1);
    Handle([&] { m_game->OnNextPeriod(nullptr, &next); });
    EXPECT_EQ(Cell("globals", "Period"), "4");
}

}  // namespace

namespace {

TEST_F(GameTest, TheFinalMoneyReachesTheSessionLogBeforeTheGameGoes)
{
    CGameSafe& log = Session().GetSessionLog();
    log.Open(m_dir.Path(), "money");
    StartGameOf(TreatmentText(2, 0, 1, "\t\texchangerate = 2;\n\t\tshowupfee = 5;\n", kTwoStages),
                2);
    Handle([&] { m_game->StartRepetition(); });
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("subjects", 1);
    tables.SetVariable("TotalProfit", CValueReal(7), 0);
    CGEMMNextPeriod end(1, 1);
    Handle([&] { m_game->OnNextPeriod(nullptr, &end); });
    ASSERT_EQ(m_windows.m_removed.size(), 1u);
    log.Close();

    // The last values of "clients" record 1 (client 2) that the log holds.
    std::map<std::string, std::string> logged;
    ReadGameSafe(log.GetPath(), [&](CGameEvent& event) {
        auto* modify = dynamic_cast<CGEMS_PGX_DBModify*>(&event);
        if (!modify)
            return;
        for (const auto& entry : modify->m_modifications) {
            if (entry->m_DB != "clients")
                continue;
            for (int k = 0; k < entry->m_recordIndices.GetSize(); ++k) {
                if (entry->m_recordIndices.GetAt(k) != 1)
                    continue;
                for (const char* name : {"FinalProfit", "MoneyEarned", "MoneyToPay"})
                    if (CValueView cell = entry->m_values.GetValueCellByName(name, k))
                        logged[name] = cell->GetText();
            }
        }
    });
    EXPECT_EQ(logged["FinalProfit"], "14");
    EXPECT_EQ(logged["MoneyEarned"], "19");
    EXPECT_EQ(logged["MoneyToPay"], "19");
}

// Two treatments whose players interleave in client order and were assigned out of it: the
// start writes the rows of "clients" of the game's own players, and the end clears treatment and
// subject in them, exactly in the rows a walk over every player of the session finds (by
// treatment number at the start, by handler at the end); the other treatment's rows stay.
TEST_F(GameTest, TheClientsRowsAtStartAndEndAreTheGamesOwnAmongAnotherTreatments)
{
    Build({"c1", "c2", "c3", "c4", "c5", "c6", "c7"});
    m_game = MakeGame(TreatmentText(3, 0, 1, "", kTwoStages));
    std::unique_ptr<CGame> other = MakeGame(TreatmentText(2, 0, 1, "", kTwoStages));
    struct CLetGo {
        GameTest& test;
        CGame& game;
        ~CLetGo()
        {
            test.Matcher().GetPlayers().ReleaseAllPlayersOf(game);
            test.m_eventHandler->RemoveHandler(&game);
        }
    } letGo{*this, *other};
    const auto Register = [this](CGame& game, std::initializer_list<int> clients) {
        CLongArray list;
        for (int client : clients)
            list.Add(client);
        game.SetIds(-1, 0);
        Session().RegisterHandler(game, list);
        int subject = 0;
        for (int client : clients)
            Player(client).SetSubjectIndex(subject++);
    };
    Register(*other, {4, 1});
    Register(*m_game, {5, 0, 3});
    ClearStates();
    CMultiVarTable& session = SessionTables();
    // Each row of "clients": number, name, treatment and subject.
    const auto Rows = [&session] {
        std::vector<std::string> rows;
        const CVarTable& clients = *session.FindTable("clients");
        for (int record = 0; record < clients.GetRecordCount(); ++record) {
            std::string row;
            for (const char* name : {"ClientNumber", "ClientName", "TreatmentNumber", "Subject"}) {
                const CValueView value = clients.GetValueCellByName(name, record);
                row += (row.empty() ? "" : " ") + (value ? value->GetText() : std::string("-"));
            }
            rows.push_back(row);
        }
        return rows;
    };
    // The plain walk: every player of the session in client order, those that pass.
    const auto Walk = [this](const std::function<bool(const CPlayer&)>& passes) {
        std::vector<int> walked;
        for (int i = 0; i < Matcher().GetPlayers().GetSize(); ++i)
            if (passes(Player(i)))
                walked.push_back(i);
        return walked;
    };

    other->InitTables();
    session.ClearChangeInfo();
    std::vector<std::string> expected = Rows();
    const std::vector<int> started =
        Walk([&](const CPlayer& player) { return player.GetTreatmentNumber() == m_game->GetId(); });
    ASSERT_EQ(started, (std::vector<int>{0, 3, 5}));
    for (int i : started)
        expected[size_t(i)] = std::to_string(i + 1) + " c" + std::to_string(i + 1) + " " +
                              std::to_string(m_game->GetId()) + " " +
                              std::to_string(Player(i).GetSubjectIndex() + 1);
    m_game->InitTables();
    EXPECT_EQ(Rows(), expected);
    const CItemIDArray& changed =
        session.GetChangeInfo().GetTableChangeInfo("clients").GetChangedRecords();
    std::vector<int> changedRecords;
    for (int k = 0; k < changed.GetSize(); ++k)
        changedRecords.push_back(int(changed.GetAt(k)));
    EXPECT_EQ(changedRecords, started);
    EXPECT_EQ(expected[4], "5 c5 " + std::to_string(other->GetId()) + " 1");

    // The end, once the game's one period is played.
    Handle([&] { m_game->StartRepetition(); });
    const std::vector<int> ending =
        Walk([&](const CPlayer& player) { return player.GetHandler() == m_game.get(); });
    ASSERT_EQ(ending, started);
    expected = Rows();
    for (int i : ending)
        expected[size_t(i)] = std::to_string(i + 1) + " c" + std::to_string(i + 1) + " -1 -1";
    CGEMMNextPeriod end(m_game->GetId(), 1);
    Handle([&] { m_game->OnNextPeriod(nullptr, &end); });
    ASSERT_EQ(m_windows.m_removed.size(), 1u);
    EXPECT_EQ(Rows(), expected);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Player(i).GetHandler() == other.get(), i == 1 || i == 4) << i;
}

// A handler that ends during its own event and goes on using itself afterwards.
class CEndingHandler : public CGOrQHandler {
public:
    CEndingHandler(CSrvrGEHandler& owner, std::vector<std::string>& trace)
        : m_owner(owner), m_trace(trace)
    {
    }
    ~CEndingHandler() override { m_trace.push_back("deleted"); }
    void OnNextPeriod(CPlayer*, CGEMMNextPeriod*) override
    {
        m_owner.EndHandler(*this);
        m_name = "still here";  // after the end, within the event
        m_trace.push_back(m_name);
    }

private:
    CSrvrGEHandler& m_owner;
    std::vector<std::string>& m_trace;
    std::string m_name;
};

TEST_F(GameTest, AHandlerThatEndsDuringItsEventIsDeletedAfterIt)
{
    std::vector<std::string> trace;
    CGOrQHandler* handler =
        m_eventHandler->AdoptHandler(std::make_unique<CEndingHandler>(*m_eventHandler, trace));
    handler->SetIds(7, 0);
    m_eventHandler->AddHandler(handler);
    m_eventHandler->PostEvent(std::make_unique<CGEMMNextPeriod>(7, 1));
    EXPECT_EQ(trace, (std::vector<std::string>{"still here", "deleted"}));
    EXPECT_EQ(m_eventHandler->GetHandlerCount(), 0);

    // Outside of an event the end deletes at once.
    trace.clear();
    CGOrQHandler* other =
        m_eventHandler->AdoptHandler(std::make_unique<CEndingHandler>(*m_eventHandler, trace));
    m_eventHandler->EndHandler(*other);
    EXPECT_EQ(trace, std::vector<std::string>{"deleted"});
}

// A game runs in the session that registered it and reaches that session alone: with no session
// installed for the process, the registered game still selects itself on its clients and moves
// them. A game that no session registered has no clients, and a step of a run asked of it (a
// start, an input, a state change) is an error, never a step that quietly sends nothing.
TEST_F(GameTest, AGameRunsInTheSessionThatRegisteredItAndAGameOutsideOneRefusesToRun)
{
    StartGameOf(TreatmentText(2, 0, 1, "", kTwoStages), 2);
    EXPECT_TRUE(m_game->InSession());
    EXPECT_EQ(&m_game->Session(), &Session());
    m_sent.clear();
    {
        CRunningSession* installed = GetRunningSession();
        SetRunningSession(nullptr);
        struct CPutBack {
            CRunningSession* session;
            ~CPutBack() { SetRunningSession(session); }
        } putBack{installed};
        // Before the game's tables exist nobody takes part: the client passes the stage.
        m_game->Stages().GoStage(12, Player(0));
        m_game->Stages().SendGoStage(Player(1), 13);
    }
    EXPECT_EQ(Player(0).GetState(), 14);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent.front().clientIndex, 1);
    EXPECT_NE(dynamic_cast<const CGEMS_PGX_GoStage*>(m_sent.front().event.get()), nullptr);

    std::unique_ptr<CGame> outside = MakeGame(TreatmentText(2, 0, 1, "", kTwoStages));
    EXPECT_FALSE(outside->InSession());
    EXPECT_TRUE(outside->GetPlayersOfGame().empty());
    EXPECT_TRUE(outside->PlayersWithTreatmentNumber().empty());
    EXPECT_THROW(outside->Session(), std::logic_error);
    EXPECT_THROW(outside->StartRepetition(), std::logic_error);
    CGESM_PGX_StageDone input(1, 0, 13);
    EXPECT_THROW(outside->OnStageDone(&Player(1), &input), std::logic_error);
    EXPECT_THROW(outside->Stages().GoStage(12, Player(1)), std::logic_error);
    // A copy of a running game is a game outside the session too.
    std::unique_ptr<CGame> copy(m_game->Clone());
    EXPECT_FALSE(copy->InSession());
}

}  // namespace
