// What one turn of the event loop sends and writes goes out once, at the turn's end: six
// scripted clients play the public goods example over loopback, once with every input handled
// in a turn of its own (the form of one message per input) and once with all six inputs taken
// in one turn. Each client holds the same tables after the period either way, byte for byte,
// while a turn sends each client at most two table change messages for the six inputs instead
// of six (one for the changes before its own input's answers, one for its input and those after
// it); the clients file is written once for the turn, and the session log holds a record for
// every step either way.

#include "LoopbackAppTest.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 6;

// The example for six subjects in one group and two periods.
std::string PublicGoodsText()
{
    std::ifstream in(VX_SOURCE_DIR "/examples/public-goods.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string result = text.str();
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = result.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            result.replace(at, from.size(), to);
    };
    replace("numsubjects = 4;", "numsubjects = " + std::to_string(kClients) + ";");
    replace("numactualperiods = 10;", "numactualperiods = 2;");
    return result;
}

// A client's tables as the messages it received make them: a whole table set replaces them,
// table changes are applied entry by entry in their order (as a restore replays them).
class CClientTables {
public:
    void Apply(const CGameEvent& event)
    {
        if (const auto* whole = dynamic_cast<const CGEMS_PGX_DBReplace*>(&event)) {
            m_tables = std::make_unique<CMultiVarTable>(*whole->m_database);
            return;
        }
        const auto* changes = dynamic_cast<const CGEMS_PGX_DBModify*>(&event);
        if (!changes || !m_tables)
            return;
        ++m_changeMessages;
        CMultiVarTable& tables = *m_tables;
        for (const auto& entry : changes->m_modifications) {
            CVarTable* table = tables.FindTable(entry->m_DB);
            if (!table)
                continue;
            if (entry->IsOperation(DBChangeTable))
                table->DeleteAllRecords();
            for (int k = 0; k < entry->m_recordIndices.GetSize(); ++k) {
                const int record = entry->m_recordIndices.GetAt(k);
                if (entry->IsOperation(DBAddRecord))
                    tables.EnsureRecord(entry->m_DB, record);
                if (record >= table->GetRecordCount() || k >= entry->m_values.GetRecordCount())
                    continue;
                tables.SetContext1(entry->m_DB, record);
                tables.SetVariablesFromRecord(entry->m_values, k);
            }
        }
    }
    // The tables in their stored form.
    std::vector<uint8_t> Bytes() const
    {
        CMemoryStream stream;
        {
            CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
            if (m_tables)
                m_tables->Serialize(ar);
            ar.Flush();
        }
        return stream.Data();
    }
    int m_changeMessages = 0;

private:
    std::unique_ptr<CMultiVarTable> m_tables;
};

struct CPlayed {
    std::vector<std::vector<uint8_t>> tables;  // per client
    std::vector<int> changeMessages;  // per client, from the first stage to the next period's
    std::string clientsFile;
    std::string previousClientsFile;
    int logRecords = 0;
};

class TurnCommitTest : public CLoopbackAppTest {
protected:
    TurnCommitTest() { m_runStartUp = true; }
    void SetUp() override
    {
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    // A new session in a folder of its own, with the fixture's loop.
    void StartSessionIn(const std::string& folder, const char* name)
    {
        m_clients.clear();
        m_app.reset();
        std::filesystem::create_directories(m_dir.File(folder));
        m_app = std::make_unique<CSrvrApp>(m_dir.File(folder), &m_loop);
        m_app->ListenOnAnyLoopbackPort();
        ASSERT_EQ(m_app->InitInstance({}, name, kDate), startUpRunning);
    }

    // Six clients play the first period of the example; burst: their inputs are taken in one
    // turn, else each in a turn of its own. What each client holds once the second period has
    // begun. leaver (burst only): a client that closes its connection right after its input,
    // before the turn is taken; it is left out of what the others hold.
    CPlayed Play(bool burst, const std::string& folder, int leaver = -1)
    {
        CPlayed played;
        CLongArray list;
        ConnectPlayers(kClients, list);
        for (int i = 0; i < kClients; ++i) {
            Player(i).SetState(stateReady);
            m_app->GetSession().GetSessionTables().AddRecord(g_tableClients);
        }
        Matcher().MarkSelected(list);
        m_dir.Write(folder + "/pg.txt", PublicGoodsText());
        EEXImportFile file(m_dir.File(folder + "/pg.txt"));
        auto game = std::make_unique<CGame>();
        EXPECT_TRUE(game->ImportText(file));
        CGame* started =
            dynamic_cast<CGame*>(m_app->GetSession().StartAdoptedHandler(std::move(game), list));
        EXPECT_NE(started, nullptr);
        if (!started)
            return played;
        int32_t box = -1;
        int32_t button = -1;
        const EEXStageTreeItemRefArray& index = started->GetGenParam().GetElementIndex();
        for (int32_t id = 0; id < index.GetSize(); ++id) {
            if (const auto* ok = index.FindElement<EEXContractButton>(id); ok && ok->m_name == "OK")
                button = id;
            else if (const auto* window = index.FindElement<EEXWindow>(id);
                     window && window->m_name == "Contribution")
                box = id;
        }
        EXPECT_GE(box, 0);
        EXPECT_GE(button, 0);
        std::vector<CClientTables> tables(kClients);
        // Until a client's first stage, then its inputs' answers, then the next period's.
        auto receiveUntil = [&](int c, auto isLast) {
            for (;;) {
                std::unique_ptr<CGameEvent> event = m_clients[size_t(c)]->Receive();
                EXPECT_NE(event, nullptr) << "client " << c;
                if (!event)
                    return;
                tables[size_t(c)].Apply(*event);
                if (isLast(*event))
                    return;
            }
        };
        auto goStage = [](int32_t period) {
            return [period](const CGameEvent& event) {
                const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(&event);
                return go && go->m_period == period && go->m_state == 13;
            };
        };
        for (int c = 0; c < kClients; ++c)
            receiveUntil(c, goStage(0));
        m_loop.RunPending();  // nothing else waits when the inputs come
        for (CClientTables& client : tables)
            client.m_changeMessages = 0;
        const std::string clientsFile = m_dir.Read(folder + "/" + m_session + "_clients.txt");

        auto send = [&](int c) {
            CGESM_PGX_StageDone input(-1, 0, 13);
            input.m_windowID = box;
            input.m_buttonID = button;
            input.m_doUnlockD = 1;
            input.m_modifications.Add(new EEXDBModification(
                "subjects", "Contribution", c, std::make_unique<CValueReal>(3 * c + 1)));
            EXPECT_TRUE(m_clients[size_t(c)]->Send(input));
        };
        auto unlock = [](const CGameEvent& event) {
            return dynamic_cast<const CGEMS_PGX_Unlock*>(&event) != nullptr;
        };
        const auto stays = [&](int c) { return c != leaver; };
        if (burst) {
            for (int c = 0; c < kClients; ++c) {
                send(c);
                if (c == leaver)
                    m_clients[size_t(c)]->Close();
            }
            // Every input (and the leaver's end) has come before the loop takes any: one turn
            // takes them all.
            const size_t jobs = size_t(kClients) + (leaver >= 0 ? 1 : 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (m_loop.GetPendingCount() < jobs && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            EXPECT_EQ(m_loop.GetPendingCount(), jobs);
            m_loop.RunPending();
            for (int c = 0; c < kClients; ++c)
                if (stays(c))
                    receiveUntil(c, unlock);
        } else {
            for (int c = 0; c < kClients; ++c) {
                send(c);
                receiveUntil(c, unlock);
            }
        }
        for (int c = 0; c < kClients; ++c)
            if (stays(c))
                receiveUntil(c, goStage(1));
        for (int c = 0; c < kClients; ++c)
            played.changeMessages.push_back(tables[size_t(c)].m_changeMessages);
        for (const CClientTables& client : tables)
            played.tables.push_back(client.Bytes());
        if (leaver >= 0)
            return played;
        played.previousClientsFile = m_dir.Read(folder + "/" + m_session + "_clients_prev.txt");
        played.clientsFile = m_dir.Read(folder + "/" + m_session + "_clients.txt");
        EXPECT_NE(played.clientsFile, clientsFile);
        if (burst) {
            // One write for the turn: the copy it replaced is the file from before the turn.
            EXPECT_EQ(played.previousClientsFile, clientsFile);
        }
        if (CGameSafe* log = m_app->GetSession().GetGameSafe()) {
            log->WritePending();
            ReadGameSafe(log->GetPath(), [&](CGameEvent&) { ++played.logRecords; });
        }
        return played;
    }

    std::string m_session = kSession;
};

}  // namespace

TEST_F(TurnCommitTest, ATurnOfInputsSendsEachClientItsChangesJoinedAndTheSameTables)
{
    const CPlayed oneByOne = Play(false, ".");
    ASSERT_EQ(oneByOne.tables.size(), size_t(kClients));
    m_session = "240307_1306";
    StartSessionIn("burst", "240307_1306");
    const CPlayed burst = Play(true, "burst");
    ASSERT_EQ(burst.tables.size(), size_t(kClients));
    for (int c = 0; c < kClients; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(burst.tables[size_t(c)], oneByOne.tables[size_t(c)]);
        // Every input's changes go to every client, one message each, and those of the
        // period's end in one more.
        EXPECT_EQ(oneByOne.changeMessages[size_t(c)], kClients + 1);
        // In a turn the first input's client hears of all inputs in one message after its own
        // answers; each other client in one before them and one with its own and the later
        // ones.
        EXPECT_EQ(burst.changeMessages[size_t(c)], (c == 0 ? 1 : 2) + 1);
    }
    EXPECT_EQ(burst.logRecords, oneByOne.logRecords);
    EXPECT_GT(burst.logRecords, kClients);
}

// The changes of a turn go to the clients as one message shared by all of them: a client that
// leaves in the turn, after its input and before the others', takes nothing from the others'
// messages. They hold what they hold when every input has a turn of its own.
TEST_F(TurnCommitTest, AClientLeavingInTheTurnLeavesTheOthersTheSameTables)
{
    const CPlayed oneByOne = Play(false, ".");
    ASSERT_EQ(oneByOne.tables.size(), size_t(kClients));
    for (int leaver : {0, 3}) {
        SCOPED_TRACE(leaver);
        m_session = "240307_131" + std::to_string(leaver);
        const std::string folder = "leaver" + std::to_string(leaver);
        StartSessionIn(folder, m_session.c_str());
        const CPlayed burst = Play(true, folder, leaver);
        ASSERT_EQ(burst.tables.size(), size_t(kClients));
        for (int c = 0; c < kClients; ++c) {
            SCOPED_TRACE(c);
            if (c != leaver) {
                EXPECT_EQ(burst.tables[size_t(c)], oneByOne.tables[size_t(c)]);
            }
        }
    }
}
