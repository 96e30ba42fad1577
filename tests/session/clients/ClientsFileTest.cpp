#include "session/runtime/SessionTestSupport.h"

#include "platform/Format.h"
#include "treatment/params/StateNames.h"

#include <filesystem>

namespace {

class CCountingMonitor : public IConnectionMonitor {
public:
    void UpdateAllViews() override { ++m_updates; }
    int m_updates = 0;
};

class ClientsFile : public RunningSessionTest {
public:
    // The tests give the matcher a loop for its writes themselves: until then a marked change
    // is written at once.
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        Matcher().SetClientsFileLoop(nullptr);
    }
    // A new session, its matcher without players or connections.
    void ResetMatcher()
    {
        ResetSession();
        Matcher().SetClientsFileLoop(nullptr);
    }

    // pc1 connected from 10.0.0.5 and ready; pc2 disconnected, in a treatment, with an address;
    // then a free connection pc3 and one whose client has not named itself.
    void BuildSession()
    {
        CPlayerArray& players = Matcher().GetPlayers();
        CPlayer* pc1 = players.AddPlayer("pc1");
        Matcher().TakeOverByName(AddNamedConnection("pc1", "10.0.0.5"));
        pc1->SetState(stateReady);
        CPlayer* pc2 = players.AddPlayer("pc2");
        pc2->SetTreatmentNumber(3);
        pc2->SetSubjectIndex(1);
        pc2->SetPeriod(2);
        pc2->SetParticipationRow(4);
        pc2->SetState(14);
        pc2->SetStateText("- Stage A -");
        pc2->SetMoneySetUp(1);
        pc2->SetStopAfterPeriod(1);
        pc2->GetSubjectInfo() =
            Address("Anna", "Meier", "Weg 1", "8000", "Z\xfcrich", "+41", "a@b.ch", 0);
        pc2->SetHasAddress(1);
        AddNamedConnection("pc3", "10.0.0.7");
        AddNamedConnection("");
    }

    static constexpr const char* kSessionFile =
        "pc1\t10.0.0.5\tx\t0\t-1\t-1\t-1\t-1\t1\tReady\t0\t-1\t0\t0\t\t\t\t\t\t\t\tyes\r\n"
        "pc2\t\tx\t1\t3\t1\t2\t4\t14\t- Stage A -\t1\t-1\t1\t1\tAnna\tMeier\tWeg 1\t8000\t"
        "Z\xfcrich\t+41\ta@b.ch\tno\r\n"
        "pc3\t10.0.0.7\t.\r\n"
        "\t\t.\r\n";

    std::string ClientsFileBytes(const std::string& name = "s1_clients.txt") const
    {
        return m_dir.Read(name);
    }

    // Every field of every player, one line each.
    std::vector<std::string> PlayerFields() const
    {
        std::vector<std::string> lines;
        const CPlayerArray* players = Matcher().GetPlayerArray();
        for (int i = 0; i < players->GetSize(); ++i) {
            const CPlayer& p = *players->GetAt(i);
            lines.push_back(
                p.GetClientName() +
                StrFormat(" %d %d %d %d %d %d ", p.GetClientIndex(), p.GetTreatmentNumber(),
                          p.GetSubjectIndex(), p.GetPeriod(), p.GetParticipationRow(),
                          p.GetState()) +
                p.GetStateText() +
                StrFormat(" %d %d %d %d ", p.GetMoneySetUp(), p.GetQuestionnaireScreen(),
                          p.GetStopAfterPeriod(), p.GetHasAddress()) +
                p.GetSubjectInfo().FormatLine() + (p.GetConnection() ? " connected" : ""));
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(ClientsFile, PlayersThenFreeConnectionsOneLineEach)
{
    BuildSession();
    CCountingMonitor monitor;
    Matcher().SetConnectionsDoc(&monitor);
    Matcher().OnConnectionsChanged(nullptr);
    EXPECT_EQ(Matcher().GetClientsFileName(), m_dir.File("s1_clients.txt"));
    EXPECT_EQ(ClientsFileBytes(), kSessionFile);
    EXPECT_EQ(monitor.m_updates, 1);
    EXPECT_EQ(m_dir.Entries(), (std::set<std::string>{"s1_clients.txt"}));

    // After pc1's connection closed, every free connection is still listed once.
    Matcher().RemoveConnection(Matcher().GetPlayers().GetAt(0)->GetConnection());
    Matcher().WriteClientsFile();
    const std::string after = ClientsFileBytes();
    EXPECT_EQ(after.substr(0, after.find('\n') + 1),
              "pc1\t\tx\t0\t-1\t-1\t-1\t-1\t1\tReady\t0\t-1\t0\t0\t\t\t\t\t\t\t\tyes\r\n");
    EXPECT_EQ(after.substr(after.find("pc3")), "pc3\t10.0.0.7\t.\r\n\t\t.\r\n");
    // The file it replaced is the previous copy.
    EXPECT_EQ(ClientsFileBytes("s1_clients_prev.txt"), kSessionFile);
}

TEST_F(ClientsFile, MarkedChangesAreWrittenOnceByAJobBehindThoseWaiting)
{
    BuildSession();
    // Without a loop for the writing, a marked change is written at once.
    Matcher().MarkClientsFileChanged();
    EXPECT_EQ(ClientsFileBytes(), kSessionFile);
    EXPECT_FALSE(Matcher().IsClientsFileChanged());

    Matcher().SetClientsFileLoop(&m_loop);
    m_loop.RunPending();
    bool writtenBeforeTheWaitingJob = true;
    m_loop.Post([&] {
        writtenBeforeTheWaitingJob = std::filesystem::exists(m_dir.File("s1_clients_prev.txt"));
    });
    Matcher().GetPlayers().GetAt(0)->SetState(stateSelected);
    Matcher().MarkClientsFileChanged();
    Matcher().OnConnectionsChanged(nullptr);
    Matcher().MarkClientsFileChanged();
    EXPECT_TRUE(Matcher().IsClientsFileChanged());
    EXPECT_EQ(ClientsFileBytes(), kSessionFile);
    EXPECT_EQ(m_loop.RunPending(), 2u);
    EXPECT_FALSE(writtenBeforeTheWaitingJob);
    // One rewrite for the three changes: the previous copy is the file from before them.
    EXPECT_EQ(ClientsFileBytes("s1_clients_prev.txt"), kSessionFile);
    const std::string selected = ClientsFileBytes();
    EXPECT_EQ(
        selected.substr(0, selected.find('\n') + 1),
        "pc1\t10.0.0.5\tx\t0\t-1\t-1\t-1\t-1\t2\tSelected\t0\t-1\t0\t0\t\t\t\t\t\t\t\tyes\r\n");

    // A write posted for a matcher that is gone does nothing; a change waiting when the loop is
    // taken away is written then.
    Matcher().MarkClientsFileChanged();
    ResetMatcher();
    m_loop.RunPending();  // under the sanitizers: touches nothing of the old matcher
    Matcher().SetClientsFileLoop(&m_loop);
    Matcher().GetPlayers().AddPlayer("pc7");
    Matcher().MarkClientsFileChanged();
    Matcher().SetClientsFileLoop(nullptr);
    EXPECT_FALSE(Matcher().IsClientsFileChanged());
    EXPECT_EQ(ClientsFileBytes().rfind("pc7\t", 0), 0u);
}

TEST_F(ClientsFile, ReadingBackRestoresEveryPlayer)
{
    BuildSession();
    Matcher().GetPlayers().AddPlayer("pc4")->SetQuestionnaireState(2, "Q3");
    Matcher().WriteClientsFile();
    const Lines written = PlayerFields();

    ResetMatcher();
    CGEServerSocket* pc1 = AddNamedConnection("pc1", "10.0.0.9");
    AddNamedConnection("other");
    Matcher().MoveConnection(pc1, 1);
    EXPECT_EQ(Matcher().ReadClientsFile("s1"), 1);
    EXPECT_EQ(PlayerFields(), written);
    // pc1's open connection is its player's again, at the front of the list.
    EXPECT_EQ(Matcher().GetPlayers().GetAt(0)->GetConnection(), pc1);
    EXPECT_EQ(Matcher().GetConnectionAt(0), pc1);
    EXPECT_EQ(Matcher().GetRowCount(), 4);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ClientsFile, ReadingStopsAtAnUnknownMarkerAndAMissingFileIsReported)
{
    m_dir.Write("old_clients.txt",
                "a\t\tx\t0\t-1\t-1\t-1\t-1\t1\tReady\t0\t-1\t0\t0\t\t\t\t\t\t\t\tyes\r\n"
                "b\t\ty\r\n"
                "c\t\tx\t2\r\n");
    EXPECT_EQ(Matcher().ReadClientsFile("old"), 0);
    EXPECT_EQ(Matcher().GetPlayerCount(), 1);
    EXPECT_EQ(Matcher().ReadClientsFile("none"), 0);
    EXPECT_EQ(m_ui.m_shown, (Lines{"Error in client info file line 1, unknown client identifier.",
                                   "Could not find client info file at " +
                                       m_dir.File("none_clients.txt") + "."}));
}

TEST_F(ClientsFile, FieldsThatAreNoNumbersLeaveTheirValues)
{
    m_dir.Write("old_clients.txt", "a\t\tx\t7\tq\t2\r\n");
    EXPECT_EQ(Matcher().ReadClientsFile("old"), 1);
    // The index is the player's place; the treatment number is no number; the rest is missing.
    EXPECT_EQ(PlayerFields(), (Lines{"a 0 -1 2 -1 -1 0  0 -1 0 0 \t\t\t\t\t\t\tno"}));
}

TEST_F(ClientsFile, AReaderTakesThePreviousCopyWhenTheFileIsMissingOrCutOff)
{
    const std::string line =
        "a\t\tx\t0\t-1\t-1\t-1\t-1\t1\tReady\t0\t-1\t0\t0\t\t\t\t\t\t\t\tyes\r\n";
    const struct {
        const char* name;
        const char* current;  // null: missing
        int players;
    } cases[] = {{"complete", "b\t\tx\r\n", 1},
                 {"missing", nullptr, 2},
                 {"cut off", "b\t\tx\t0\t-1", 2},
                 {"empty", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMatcher();
        std::filesystem::remove(m_dir.File("old_clients.txt"));
        if (c.current)
            m_dir.Write("old_clients.txt", c.current);
        m_dir.Write("old_clients_prev.txt", line + line);
        EXPECT_EQ(Matcher().ReadClientsFile("old"), 1);
        EXPECT_EQ(Matcher().GetPlayerCount(), c.players);
    }
}

TEST_F(ClientsFile, AFailedRewriteLeavesTheFileAndItsPreviousCopy)
{
    BuildSession();
    Matcher().WriteClientsFile();
    Matcher().WriteClientsFile();
    // The temporary file cannot be made.
    std::filesystem::create_directory(m_dir.File("s1_clients.txt.new"));
    Matcher().GetPlayers().AddPlayer("pc9");
    Matcher().WriteClientsFile();
    EXPECT_EQ(ClientsFileBytes(), kSessionFile);
    EXPECT_EQ(ClientsFileBytes("s1_clients_prev.txt"), kSessionFile);
}

TEST_F(ClientsFile, TheClientOrderIsACopyWhoseNamesAreReadUpToTheFirstEmptyOne)
{
    BuildSession();
    Matcher().WriteClientsFile();
    Matcher().SaveClientOrder();
    EXPECT_EQ(GetClientOrderFileName(), m_dir.File("@lastclt.txt"));
    EXPECT_EQ(m_dir.Read("@lastclt.txt"), kSessionFile);
    std::vector<std::string> names;
    EXPECT_TRUE(ReadClientOrder(GetClientOrderFileName(), names));
    EXPECT_EQ(names, (Lines{"pc1", "pc2", "pc3"}));
    EXPECT_FALSE(ReadClientOrder(m_dir.File("missing.txt"), names));
    EXPECT_TRUE(names.empty());
}

// Held writes (a restore) leave the file and its previous copy as the same writes made at once
// do: however many there were, with or without a file before them, and also when a change
// waits for its write (a marked change, written at the release with the others).
TEST_F(ClientsFile, HeldWritesLeaveTheFileAndItsPreviousCopyAsTheWritesWould)
{
    const struct {
        const char* name;
        bool fileBefore;
        int writes;
    } cases[] = {{"none", true, 0},          {"one", true, 1},           {"two", true, 2},
                 {"five", true, 5},          {"one, no file", false, 1}, {"two, no file", false, 2},
                 {"five, no file", false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file[2], previous[2];
        bool hasPrevious[2] = {};
        for (int held = 0; held < 2; ++held) {
            ResetMatcher();
            for (const char* name : {"s1_clients.txt", "s1_clients_prev.txt"})
                std::filesystem::remove(m_dir.File(name));
            if (c.fileBefore)
                Matcher().WriteClientsFile();
            if (held)
                Matcher().HoldClientsFileWrites();
            for (int k = 0; k < c.writes; ++k) {
                Matcher().GetPlayers().AddPlayer(StrFormat("pc%d", k + 1));
                if (k % 2 == 0)
                    Matcher().WriteClientsFile();
                else
                    Matcher().MarkClientsFileChanged();
            }
            if (held) {
                // Nothing is written while the writes are held.
                EXPECT_EQ(std::filesystem::exists(m_dir.File("s1_clients.txt")), c.fileBefore);
                EXPECT_FALSE(std::filesystem::exists(m_dir.File("s1_clients_prev.txt")));
                Matcher().ReleaseClientsFileWrites();
            }
            Matcher().WriteClientsFileIfChanged();
            file[held] = ClientsFileBytes();
            hasPrevious[held] = std::filesystem::exists(m_dir.File("s1_clients_prev.txt"));
            previous[held] = hasPrevious[held] ? ClientsFileBytes("s1_clients_prev.txt") : "";
        }
        EXPECT_EQ(file[1], file[0]);
        EXPECT_EQ(hasPrevious[1], hasPrevious[0]);
        EXPECT_EQ(previous[1], previous[0]);
    }
}

}  // namespace
