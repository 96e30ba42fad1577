/*
 * Tests the list of client connections and its matching with the players of a session. Each test
 * builds a layout of players and connections, acts on the matcher, and reads back two views: the
 * connections in list order, and the rows, where the players come first and the free connections
 * follow. The row numbers rely on the players' connections standing at the front of the list, so
 * much of the work is checking that order after reconnecting, sorting, shuffling, admitting and
 * leaving. Other tests follow players into games and back, and compare the faster lookups with
 * plain walks over all clients.
 */
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Random.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

// Adds helpers that turn the matcher's state into short texts, so that a whole layout can be
// compared in one line, such as "A/A B/- -/x" for a connected player, a player without connection
// and a free connection.
class ClientMatcher : public RunningSessionTest {
public:
    // The random generator is shared beyond a single test, and the shuffling test seeds it; the
    // reset keeps that seed from reaching later tests.
    void TearDown() override
    {
        GetRandomGenerator().Reset();
        RunningSessionTest::TearDown();
    }

    // Returns the first connection in list order with exactly this name, or null. While an old and
    // a new connection share a name, the one further in front is found.
    CGEServerSocket* Connection(const std::string& name) const
    {
        for (int i = 0; i < Matcher().GetConnectionCount(); ++i)
            if (Matcher().GetConnectionAt(i)->GetName() == name)
                return Matcher().GetConnectionAt(i);
        return nullptr;
    }

    // The connections' names in list order ("?" for an unnamed one).
    std::string List() const
    {
        std::string text;
        for (int i = 0; i < Matcher().GetConnectionCount(); ++i) {
            const std::string& name = Matcher().GetConnectionAt(i)->GetName();
            text += (i ? " " : "") + (name.empty() ? std::string("?") : name);
        }
        return text;
    }

    // The clients table: per row the player's name and its connection's name ("-" for none).
    std::string Rows() const
    {
        std::string text;
        for (int row = 0; row < Matcher().GetRowCount(); ++row) {
            CPlayer* player;
            CGEServerSocket* connection;
            // Either pointer can come back null: the connection for a player who is disconnected,
            // the player for a free connection.
            Matcher().GetPlayerAndConnectionOfRow(row, player, connection);
            const std::string name = connection ? connection->GetName() : "-";
            text += (row ? " " : "") + (player ? player->GetClientName() : "-") + "/" +
                    (name.empty() ? "?" : name);
            // Wherever a row has both, the lookup from connection to player must agree with it, so
            // each call of Rows also checks the opposite direction.
            if (player && connection) {
                EXPECT_EQ(Matcher().FindPlayerOfConnection(connection), player);
            }
        }
        return text;
    }

    // The rows whose selection byte is set.
    std::string Selected() const
    {
        std::string text;
        for (int row = 0; row < Matcher().GetRowCount(); ++row)
            if (Matcher().IsSelected(row))
                text += (text.empty() ? "" : " ") + std::to_string(row);
        return text;
    }
};

TEST_F(ClientMatcher, RowsArePlayersThenFreeConnections)
{
    // In a layout "A" is a player with a connection, "B-" a player without one, "+x" a free
    // connection and "+" a free connection that has not named itself.
    Build({"+c", "+a", "+b"});
    EXPECT_EQ(Rows(), "-/c -/a -/b");
    EXPECT_EQ(Matcher().GetFreeConnectionOffset(), 0);
}

TEST_F(ClientMatcher, ThreePlayersOneDisconnectedAndTwoFreeConnectionsMakeFiveRows)
{
    Build({"A", "B-", "C", "+x", "+y"});
    EXPECT_EQ(Matcher().GetRowCount(), 5);
    // The offset is the number of players without a connection, here 3 - 2 = 1. Added to a place
    // in the list it gives the row of a free connection: x stands at place 2 and so has row 3.
    EXPECT_EQ(Matcher().GetFreeConnectionOffset(), 1);
    EXPECT_EQ(Rows(), "A/A B/- C/C -/x -/y");
    EXPECT_EQ(Matcher().GetTreatmentOfRow(0), -1);
    Matcher().GetPlayers().GetAt(2)->SetTreatmentNumber(3);
    EXPECT_EQ(Matcher().GetTreatmentOfRow(2), 3);
    EXPECT_EQ(Matcher().GetTreatmentOfRow(3), -1);
    // Row 5 is just past the last row and gives -1, the same answer as for a free connection or a
    // player in no treatment.
    EXPECT_EQ(Matcher().GetTreatmentOfRow(5), -1);

    const CClientSearchResult player = Matcher().FindClientByName("B");
    EXPECT_TRUE(player.found);
    EXPECT_EQ(player.row, 1);
    EXPECT_EQ(player.player, Matcher().GetPlayers().GetAt(1));
    EXPECT_EQ(player.connection, nullptr);
    const CClientSearchResult free = Matcher().FindClientByName("y");
    EXPECT_TRUE(free.found);
    EXPECT_EQ(free.row, 4);
    EXPECT_EQ(free.player, nullptr);
    EXPECT_EQ(free.connection, Connection("y"));
    EXPECT_FALSE(Matcher().FindClientByName("b").found);
}

TEST_F(ClientMatcher, MatchingTakeoverSortingAndShuffling)
{
    // Each case gives the layout, the action and the two expected views. The list shows the order
    // of the connections, the rows show who belongs to whom; the two can differ, since rows follow
    // the order of the players.
    const struct {
        const char* name;
        std::vector<std::string> layout;
        std::function<void(ClientMatcher&)> action;
        const char* list;
        const char* rows;
    } cases[] = {
        {"a reconnecting client gets its player back, in its player's place",
         {"A", "B", "C"},
         [](ClientMatcher& t) {
             // Removing the connection leaves player B in place without one. The new connection
             // joins at the end of the list and the takeover moves it between A and C.
             t.Matcher().RemoveConnection(t.Connection("B"));
             t.Matcher().TakeOverByName(t.AddNamedConnection("B"));
         },
         "A B C",
         "A/A B/B C/C"},
        {"a client that reconnects while its old connection is open replaces it",
         {"A", "B", "C", "+x"},
         [](ClientMatcher& t) {
             CGEServerSocket* old = t.Connection("B");
             CGEServerSocket* fresh = t.AddNamedConnection("B");
             // For a moment the list holds two connections named B. The takeover keeps the new
             // one, gives it the player and drops the old one.
             t.Matcher().TakeOverByName(fresh);
             EXPECT_EQ(t.Matcher().FindPlayerOfConnection(fresh),
                       t.Matcher().GetPlayers().GetAt(1));
             EXPECT_NE(t.Connection("B"), old);
         },
         "A B C x",
         "A/A B/B C/C -/x"},
        {"a reconnection that comes in front of the old connection takes its place",
         {"A", "B", "+x"},
         [](ClientMatcher& t) {
             CGEServerSocket* fresh = t.AddNamedConnection("B");
             // Makes the list B A B x, with the new connection in front of the one it replaces.
             // Removing the old one shifts the places behind it, and the result must still be A B
             // x.
             t.Matcher().MoveConnection(fresh, 0);
             t.Matcher().TakeOverByName(fresh);
         },
         "A B x",
         "A/A B/B -/x"},
        {"names differing in case are different clients",
         {"A", "B"},
         [](ClientMatcher& t) { t.Matcher().TakeOverByName(t.AddNamedConnection("b")); },
         "A B b",
         "A/A B/B -/b"},
        {"a second free connection of a name replaces the first",
         {"A", "+x", "+y"},
         [](ClientMatcher& t) { t.Matcher().TakeOverByName(t.AddNamedConnection("x")); },
         "A y x",
         "A/A -/y -/x"},
        {"an unknown name stays a free connection",
         {"A-", "+x"},
         [](ClientMatcher& t) { t.Matcher().TakeOverByName(t.AddNamedConnection("q")); },
         "x q",
         "A/- -/x -/q"},
        {"a player's name coming back after the players before it",
         {"A-", "B", "C-", "D", "+x"},
         [](ClientMatcher& t) {
             // The list starts as B D x. C belongs behind B, the only connected player before it,
             // which gives B C D x; A then goes to the front.
             t.Matcher().TakeOverByName(t.AddNamedConnection("C"));
             t.Matcher().TakeOverByName(t.AddNamedConnection("A"));
         },
         "A B C D x",
         "A/A B/B C/C D/D -/x"},
        {"a connection dropped onto a player moves to the front",
         {"A", "B-", "+x", "+y"},
         [](ClientMatcher& t) {
             CPlayer* b = t.Matcher().GetPlayers().GetAt(1);
             // The connection y moves to the front of the list while its player stays in row 1 and
             // takes over the name y. The row of A is still 0, although its connection is now
             // second.
             EXPECT_EQ(t.Matcher().ConnectPlayer(b, t.Connection("y")), 1);
             EXPECT_EQ(t.Matcher().GetPlayers().GetAt(1)->GetClientName(), "y");
         },
         "y A x",
         "A/A y/y -/x"},
        {"sorting: trailing numbers as numbers, players' connections stay",
         {"P", "+b", "+a10", "+12", "+a9"},
         [](ClientMatcher& t) { t.Matcher().SortClients(); },
         "P 12 a9 a10 b",
         "P/P -/12 -/a9 -/a10 -/b"},
        {"free connections mapped to players without connection, in order",
         {"A", "B-", "C-", "+x", "+y", "+z"},
         [](ClientMatcher& t) { EXPECT_EQ(t.Matcher().MapFreeConnections(), 1); },
         "A x y z",
         "A/A x/x y/y -/z"},
        {"no mapping while a client has not named itself",
         {"A-", "+x", "+"},
         [](ClientMatcher& t) { EXPECT_EQ(t.Matcher().MapFreeConnections(), 0); },
         "x ?",
         "A/- -/x -/?"},
        {"no mapping with fewer connections than players",
         {"A-", "B-", "+x"},
         [](ClientMatcher& t) { EXPECT_EQ(t.Matcher().MapFreeConnections(), 0); },
         "x",
         "A/- B/- -/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clients of the previous case have to go first, since Build would otherwise add to
        // them.
        ResetSession();
        Build(c.layout);
        c.action(*this);
        EXPECT_EQ(List(), c.list);
        EXPECT_EQ(Rows(), c.rows);
    }
}

TEST_F(ClientMatcher, SortKeysPadTrailingNumbersToTheLongest)
{
    EXPECT_EQ(CountTrailingDigits("pc10"), 2);
    EXPECT_EQ(CountTrailingDigits("12"), 2);
    EXPECT_EQ(CountTrailingDigits("a1b"), 0);
    EXPECT_EQ(CountTrailingDigits(""), 0);
    // The longest run of trailing digits is 3, in "123", so each key gets its number filled up to
    // three digits: a9 becomes a009, 12 becomes 012, and b without a number becomes b000. Plain
    // text order of the keys then gives 12, 123, a9, b.
    Build({"+a9", "+123", "+12", "+b"});
    Matcher().SortClients();
    EXPECT_EQ(Connection("a9")->m_sortKey, "a009");
    EXPECT_EQ(Connection("12")->m_sortKey, "012");
    EXPECT_EQ(Connection("b")->m_sortKey, "b000");
    EXPECT_EQ(List(), "12 123 a9 b");
}

TEST_F(ClientMatcher, SelectionBytesFollowTheConnectionsTheyBelongTo)
{
    Build({"+c", "+a", "+b", "+d"});
    // The selection is set by row. With no players, rows and list places are the same here, so the
    // expected numbers can be read off the list.
    Matcher().SetSelected(0, true);  // c
    Matcher().SetSelected(3, true);  // d
    Matcher().SortClients();
    EXPECT_EQ(List(), "a b c d");
    // The sorting moves c from place 0 to 2 while d stays at 3; the marks go with them instead of
    // staying at places 0 and 3.
    EXPECT_EQ(Selected(), "2 3");
    // Moving c to the front shifts a and b back by one, and its mark goes from 2 to 0; d is not
    // touched.
    Matcher().MoveConnection(Connection("c"), 0);
    EXPECT_EQ(List(), "c a b d");
    EXPECT_EQ(Selected(), "0 3");
    Matcher().MoveConnection(Connection("c"), 99);  // clamped to the last position
    EXPECT_EQ(List(), "a b d c");
    EXPECT_EQ(Selected(), "2 3");
    // A row beyond the list counts as not selected.
    EXPECT_FALSE(Matcher().IsSelected(40));
    Matcher().ClearSelection();
    EXPECT_EQ(Selected(), "");
}

TEST_F(ClientMatcher, ShufflingGivesEveryOrderOfTheFreeConnectionsAndKeepsThePlayers)
{
    // A fixed seed makes the 200 shuffles the same on each run, so the count of orders below
    // cannot fail by chance.
    GetRandomGenerator().Seed(7);
    Build({"P", "+a", "+b", "+c"});
    Matcher().SetSelected(1, true);  // a
    std::set<std::string> orders;
    for (int i = 0; i < 200; ++i) {
        Matcher().ShuffleClients();
        const std::string list = List();
        ASSERT_EQ(list.substr(0, 2), "P ");
        std::string sorted = list;
        std::sort(sorted.begin(), sorted.end());
        // Sorted by character, the text is three spaces, then P, then the small letters. This
        // shows that no connection was lost or doubled.
        ASSERT_EQ(sorted, "   Pabc");
        orders.insert(list);
        // The selected connection is still a.
        ASSERT_EQ(Selected(), std::to_string(int(list.find('a')) / 2));
    }
    // Three free connections have 3 * 2 * 1 = 6 orders, and all of them must have come up.
    EXPECT_EQ(orders.size(), 6u);
}

TEST_F(ClientMatcher, RestoringTheClientOrder)
{
    using Names = std::vector<std::string>;
    // The names are the order of an earlier session. Two names for three connections mean that
    // fewer clients were there then, four mean more, and with equal counts each connection must
    // find its own name.
    Build({"+b", "+c", "+a"});
    EXPECT_EQ(Matcher().RestoreClientOrder({"a", "b"}), 0);
    EXPECT_EQ(Matcher().RestoreClientOrder({"a", "b", "c", "d"}), 0);
    EXPECT_EQ(Matcher().RestoreClientOrder({"a", "b", "x"}), 0);
    // A name listed twice cannot take two places.
    EXPECT_EQ(Matcher().RestoreClientOrder({"a", "a", "b"}), 0);
    EXPECT_EQ(m_ui.m_shown,
              (Names{"The last time less clients were connected.",
                     "The last time more clients were connected.",
                     "The connected clients have not the same names as the clients in the "
                     "previous session.",
                     "The connected clients have not the same names as the clients in the "
                     "previous session."}));
    // The four refused attempts must not have moved anything, not even in part.
    EXPECT_EQ(List(), "b c a");
    EXPECT_EQ(Matcher().RestoreClientOrder({"a", "b", "c"}), 1);
    EXPECT_EQ(List(), "a b c");

    // Once players exist, nothing happens and nothing is said.
    m_ui.m_shown.clear();
    // A single player is enough to block the restoring, even with a list of names that fits the
    // connections.
    Matcher().GetPlayers().AddPlayer("z");
    EXPECT_EQ(Matcher().RestoreClientOrder({"c", "b", "a"}), 0);
    EXPECT_EQ(List(), "a b c");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ClientMatcher, ConnectPlayerRefusesWhatIsTaken)
{
    Build({"A", "B-", "+x"});
    CPlayer* a = Matcher().GetPlayers().GetAt(0);
    CPlayer* b = Matcher().GetPlayers().GetAt(1);
    EXPECT_EQ(Matcher().ConnectPlayer(a, Connection("x")), 0);  // A has a connection
    EXPECT_EQ(Matcher().ConnectPlayer(b, Connection("A")), 0);  // the connection is A's
    // This player is not in the matcher's array, so it is refused although x is free.
    CPlayer stranger;
    EXPECT_EQ(Matcher().ConnectPlayer(&stranger, Connection("x")), 0);
    EXPECT_EQ(Rows(), "A/A B/- -/x");
}

TEST_F(ClientMatcher, ReleasingAssigningAndListingSubjects)
{
    Build({"A", "B", "C-"});
    CPlayerArray& players = Matcher().GetPlayers();
    CGOrQHandler game;
    game.SetId(5);
    CLongArray list;
    // The list holds client numbers counted from 0, in an order other than that of the clients.
    // The 9 is past the last client and is passed over, so two players end up in the game.
    list.Add(2);
    list.Add(0);
    list.Add(9);  // no such client
    players.AssignToHandler(game, list);
    EXPECT_EQ(players.GetAt(2)->GetHandler(), &game);
    EXPECT_EQ(players.GetAt(2)->GetTreatmentNumber(), 5);
    EXPECT_EQ(players.GetAt(1)->GetHandler(), &DefaultHandler());
    EXPECT_EQ(game.GetSubjectEntry(2), 2);
    EXPECT_EQ(Matcher().CountPlayersIn(&game), 2);

    // The subject order is the reverse of the client order: client 2 is subject 0 and client 0 is
    // subject 1. Mixing up the two kinds of number would show in the lookups below.
    players.GetAt(2)->SetSubjectIndex(0);
    players.GetAt(0)->SetSubjectIndex(1);
    EXPECT_EQ(Matcher().FindClientOfSubject(5, 1), 0);
    EXPECT_EQ(Matcher().FindClientOfSubject(5, 2), -1);
    CLongArray subjects;
    players.BuildSubjectList(5, subjects);
    // The list is ordered by subject, so client 2 comes before client 0.
    ASSERT_EQ(subjects.GetSize(), 2);
    EXPECT_EQ(subjects.GetAt(0), 2);
    EXPECT_EQ(subjects.GetAt(1), 0);

    for (int i = 0; i < 3; ++i)
        Session().SetClientState(*players.GetAt(i), 4);
    EXPECT_EQ(Matcher().AllPlayersOfHandlerInState(&game, 4), 1);
    EXPECT_EQ(Matcher().AllPlayersReady(), 0);
    // Each change of a client's state repaints the Connection Monitor.
    const int redraws = m_windows.m_monitorRedraws;
    Matcher().ReleasePlayer(game, *players.GetAt(1));  // not the game's: nothing
    players.ReleaseAllPlayersOf(game);
    // Two players were released, with one repaint each; the refused release of client 1 adds none.
    EXPECT_EQ(m_windows.m_monitorRedraws - redraws, 2);
    EXPECT_EQ(players.GetAt(0)->GetState(), 1);
    // Client 1 never belonged to the game and keeps state 4, while the released ones go back to
    // state 1, the default handler and no treatment or subject.
    EXPECT_EQ(players.GetAt(1)->GetState(), 4);
    EXPECT_EQ(players.GetAt(2)->GetState(), 1);
    EXPECT_EQ(players.GetAt(0)->GetHandler(), &DefaultHandler());
    EXPECT_EQ(players.GetAt(0)->GetTreatmentNumber(), -1);
    EXPECT_EQ(players.GetAt(0)->GetSubjectIndex(), -1);
    EXPECT_EQ(players.GetAt(0)->GetStateText(), "Ready");
    EXPECT_EQ(Matcher().CountPlayersIn(&game), 0);
}

// The array keeps the players of each treatment number and of each handler, so that the work of
// one treatment touches only its own clients: after any sequence of players made, assigned,
// moved and released, each list is what a scan of all players finds, in client order.
TEST_F(ClientMatcher, ThePlayersOfEachTreatmentAndHandlerAreWhatAScanFinds)
{
    CPlayerArray players(&DefaultHandler());
    CGOrQHandler games[3];
    // A null handler is among the choices, so the players without a handler need a correct list as
    // well.
    std::vector<CGOrQHandler*> handlers{nullptr, &DefaultHandler()};
    for (int g = 0; g < 3; ++g) {
        games[g].SetId(g + 1);
        handlers.push_back(&games[g]);
    }
    // The fixed seed repeats the same sequence on each run, and the step number in the trace leads
    // back to the failing action.
    std::mt19937 random(66);
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Until there are four players, each step adds one, so the other actions always have
        // clients to work on.
        const size_t action = players.GetSize() < 4 ? 0 : pick(5);
        // The minimum of 1 avoids a division by zero in pick while the array is empty. The player
        // picked then is not used, since that step only adds one.
        CPlayer* player = players.GetAt(int(pick(size_t(std::max(players.GetSize(), 1)))));
        if (action == 0) {
            players.AddPlayer("pc" + std::to_string(players.GetSize() + 1));
        } else if (action == 1) {
            // Gives -1 to 3, the same range that is checked below: no treatment, the three games'
            // numbers, and 0, which no game has.
            player->SetTreatmentNumber(int32_t(pick(5)) - 1);
        } else if (action == 2) {
            player->SetHandler(handlers[pick(handlers.size())]);
        } else if (action == 3) {
            // The three picks are independent, so a list can name the same client twice and can
            // take players out of another game.
            CLongArray list;
            for (int k = 0; k < 3; ++k)
                list.Add(int32_t(pick(size_t(players.GetSize()))));
            players.AssignToHandler(games[pick(3)], list);
        } else {
            players.ReleaseAllPlayersOf(games[pick(3)]);
        }
        for (int32_t number = -1; number <= 3; ++number) {
            std::vector<CPlayer*> scanned;
            for (int i = 0; i < players.GetSize(); ++i)
                if (players.GetAt(i)->GetTreatmentNumber() == number)
                    scanned.push_back(players.GetAt(i));
            // Comparing the vectors checks the order too: a player who returns to a treatment must
            // stand at its place in client order, not at the end.
            ASSERT_EQ(players.GetPlayersOfTreatment(number), scanned) << "treatment " << number;
        }
        for (size_t h = 0; h < handlers.size(); ++h) {
            std::vector<CPlayer*> scanned;
            for (int i = 0; i < players.GetSize(); ++i)
                if (players.GetAt(i)->GetHandler() == handlers[h])
                    scanned.push_back(players.GetAt(i));
            ASSERT_EQ(players.GetPlayersOfHandler(handlers[h]), scanned) << "handler " << h;
        }
    }
}

TEST_F(ClientMatcher, AStartingGameSetsUpTheClientsRowsOfItsPlayersMoneyOnlyOnce)
{
    Build({"A", "B", "C"});
    CPlayerArray& players = Matcher().GetPlayers();
    CGameSafe& log = Session().GetSessionLog();
    // With the log open, the game's end of step has somewhere to write; the number of records is
    // checked further down.
    log.Open(m_dir.Path(), "s1");
    // The values of one client as text: number, name, subject, fee, then the five money values.
    const auto Row = [this](int record) {
        // The table is looked up on each call, because it does not have to exist before the first
        // game sets up its rows.
        const CVarTable& clients = *SessionTables().FindTable("clients");
        std::string text;
        for (const char* name :
             {"ClientNumber", "ClientName", "Subject", "ShowUpFee", "FinalProfit",
              "ShowUpFeeInvested", "MoneyAdded", "MoneyToPay", "MoneyEarned"}) {
            const CValueView value = clients.GetValueCellByName(name, record);
            text += (text.empty() ? "" : " ") + (value ? value->GetText() : std::string("-"));
        }
        return text;
    };

    CGOrQHandler first;
    first.JoinSession(Session());
    first.SetId(1);
    CLongArray list;
    list.Add(2);
    list.Add(0);
    players.AssignToHandler(first, list);
    players.GetAt(2)->SetSubjectIndex(0);
    players.GetAt(0)->SetSubjectIndex(1);
    // The second argument is the show-up fee of the treatment, which appears as the fourth value
    // of the rows.
    players.SetUpClientsRows(first, 5);
    ASSERT_NE(SessionTables().FindTable("clients"), nullptr);
    EXPECT_EQ(SessionTables().FindTable("clients")->GetRecordCount(), 3);
    // Client and subject numbers in the table count from 1: client 0 with subject index 1 reads "1
    // A 2".
    EXPECT_EQ(Row(0), "1 A 2 5 0 0 0 0 0");
    // Client B is not in the game, but its record has to exist so that the row of C is record 2.
    // Its name is empty, which leaves two spaces in the text.
    EXPECT_EQ(Row(1), "0  0 0 0 0 0 0 0");
    EXPECT_EQ(Row(2), "3 C 1 5 0 0 0 0 0");
    // This mark is set on a player when its money values have been filled in, and it decides what
    // the second game may overwrite.
    EXPECT_EQ(players.GetAt(0)->GetMoneySetUp(), 1);
    EXPECT_EQ(players.GetAt(1)->GetMoneySetUp(), 0);
    // The game's step end logged the changes and cleared them.
    int records = 0;
    ReadGameSafe(log.GetPath(), [&](CGameEvent&) { ++records; });
    EXPECT_EQ(records, 1);
    EXPECT_EQ(SessionTables().GetChangeInfo().GetSize(), 0);

    // A later treatment: new number, name and subject; the money stays.
    SessionTables().SetContext1("clients", 0);
    // Stands for money earned in the first treatment; it must survive the set-up of the second.
    SessionTables().SetVariable("MoneyEarned", CValueReal(12), 0);
    players.ReleaseAllPlayersOf(first);
    CGOrQHandler second;
    second.JoinSession(Session());
    second.SetId(2);
    list.RemoveAll();
    list.Add(0);
    list.Add(1);
    players.AssignToHandler(second, list);
    players.GetAt(0)->SetSubjectIndex(0);
    players.GetAt(1)->SetSubjectIndex(1);
    players.SetUpClientsRows(second, 7);
    // A has its money set up already and keeps the fee 5 and the earned 12, while its subject
    // changes from 2 to 1. B is new to a game and gets the fee 7.
    EXPECT_EQ(Row(0), "1 A 1 5 0 0 0 0 12");
    EXPECT_EQ(Row(1), "2 B 2 7 0 0 0 0 0");
}

// The lookups by name keep the players and connections of each name; here they are compared
// with a walk over every player and then every free connection, after each change of names.
TEST_F(ClientMatcher, LookupsByNameAgreeWithAWalkOverTheClients)
{
    // The list is A, A2, x, unnamed, y, unnamed, so the two unnamed connections stand at places 3
    // and 5, where they are fetched below. The player B has no connection.
    Build({"A", "B-", "A2", "+x", "+", "+y", "+"});
    // The plain version of the lookup: players first, so a player wins over a free connection of
    // the same name, and the first match in order counts.
    const auto Walk = [this](const std::string& name) {
        CClientSearchResult result;
        for (int j = 0; j < Matcher().GetPlayerCount(); ++j) {
            CPlayer* player = Matcher().GetPlayers().GetAt(j);
            if (player->GetClientName() == name)
                return CClientSearchResult{true, j, player, player->GetConnection()};
        }
        // The connections of players stand in front, so their number is the place of the first
        // free one. In the first layout that is 2, and with the offset 3 - 2 = 1 the connection x
        // gets row 3.
        int mapped = 0;
        for (int i = 0; i < Matcher().GetConnectionCount(); ++i)
            if (Matcher().FindPlayerOfConnection(Matcher().GetConnectionAt(i)))
                ++mapped;
        for (int i = mapped; i < Matcher().GetConnectionCount(); ++i)
            if (Matcher().GetConnectionAt(i)->GetName() == name)
                return CClientSearchResult{true, i + Matcher().GetFreeConnectionOffset(), nullptr,
                                           Matcher().GetConnectionAt(i)};
        return result;
    };
    const auto Agree = [&](const char* step) {
        SCOPED_TRACE(step);
        // Names that do not exist yet or no longer exist are asked for at each step, and so is the
        // empty name, which the unnamed connections share.
        for (const char* name : {"A", "B", "A2", "x", "y", "z", "w", ""}) {
            SCOPED_TRACE(name);
            const CClientSearchResult fast = Matcher().FindClientByName(name);
            const CClientSearchResult plain = Walk(name);
            EXPECT_EQ(fast.found, plain.found);
            EXPECT_EQ(fast.row, plain.row);
            EXPECT_EQ(fast.player, plain.player);
            EXPECT_EQ(fast.connection, plain.connection);
        }
    };
    Agree("built");
    // The first unnamed connection says hello as z, the second as x: the old x goes.
    CGEServerSocket* z = Matcher().GetConnectionAt(3);
    z->SetClientIdentity("z", "", "1.0");
    Matcher().TakeOverByName(z);
    Agree("z named itself");
    CGEServerSocket* x = Matcher().GetConnectionAt(5);
    x->SetClientIdentity("x", "", "1.0");
    Matcher().TakeOverByName(x);
    EXPECT_EQ(List(), "A A2 z y x");
    Agree("x came again");
    // The player without connection takes the connection y and its name; then w, a new
    // player of a free connection.
    EXPECT_EQ(Matcher().ConnectPlayer(Matcher().GetPlayers().GetAt(1), Connection("y")), 1);
    Agree("B became y");
    // The new player joins behind the three existing ones and so gets number 3.
    EXPECT_EQ(Matcher().AdmitClient(-1, "z"), 3);
    Agree("z admitted");
    Matcher().RemoveConnection(Connection("x"));
    Agree("x left");
    Matcher().RemoveConnection(Connection("A"));
    // The player A stayed without a connection in between; the takeover must find it by name and
    // restore the connection lookup too.
    Matcher().TakeOverByName(AddNamedConnection("A"));
    EXPECT_EQ(Rows(), "A/A y/y A2/A2 z/z");
    Agree("A came again");
}

// The scheduler's welcome looks for waiting clients only while the matcher says that a free
// connection has a name: at every step of a session's connecting, naming, admitting, taking
// over and leaving, that answer is what a walk over the free rows finds.
TEST_F(ClientMatcher, TheNamedFreeConnectionsAreWhatAWalkOverTheFreeRowsFinds)
{
    // Compares the matcher's answer with the walk and hands the walked value back, so that each
    // step can also state which answer it expects. Otherwise two equal but wrong answers would
    // pass.
    const auto Agree = [this](const char* step) {
        SCOPED_TRACE(step);
        bool walked = false;
        // The rows from the player count on are the free ones. One with a connection that is named
        // and has no player makes the answer true.
        for (int row = Matcher().GetPlayerCount(); row < Matcher().GetRowCount(); ++row) {
            CPlayer* player;
            CGEServerSocket* connection;
            Matcher().GetPlayerAndConnectionOfRow(row, player, connection);
            walked = walked || (connection && !connection->GetName().empty() &&
                                !Matcher().FindPlayerOfConnection(connection));
        }
        EXPECT_EQ(Matcher().HasNamedFreeConnection(), walked);
        return walked;
    };
    Build({"A", "B-", "+", "+", "+"});
    EXPECT_FALSE(Agree("only unnamed free connections"));
    // The opening rush: a client names itself and is welcomed on its own.
    Matcher().GetConnectionAt(1)->SetClientIdentity("x", "", "1.0");
    Matcher().TakeOverByName(Matcher().GetConnectionAt(1));
    EXPECT_TRUE(Agree("x named itself"));
    // Admitting gives x a player behind A and B, so it no longer waits, while two unnamed
    // connections remain free.
    EXPECT_EQ(Matcher().AdmitClient(-1, "x"), 2);
    EXPECT_FALSE(Agree("x admitted"));
    // A player's client renames itself: it stays a player's.
    Connection("A")->SetClientIdentity("A3", "", "1.0");
    EXPECT_FALSE(Agree("a player's connection renamed"));
    // Two name themselves; the welcome takes both at once.
    Matcher().GetConnectionAt(2)->SetClientIdentity("y", "", "1.0");
    Matcher().GetConnectionAt(3)->SetClientIdentity("z", "", "1.0");
    EXPECT_TRUE(Agree("y and z named themselves"));
    CLongArray list;
    // The row is looked up just before use, because admitting x has changed the rows. Only z is in
    // the list, so y still waits afterwards.
    list.Add(Matcher().FindClientByName("z").row);
    Matcher().CreatePlayersForClients(list);
    EXPECT_TRUE(Agree("z admitted, y waits"));
    // y leaves before its welcome; a newcomer named w comes and takes the place of player B.
    Matcher().RemoveConnection(Connection("y"));
    EXPECT_FALSE(Agree("y left"));
    CGEServerSocket* w = AddNamedConnection("w");
    // The connection has a name but no takeover has run yet, so it counts as waiting until it is
    // given to player B.
    EXPECT_TRUE(Agree("w came"));
    EXPECT_EQ(Matcher().ConnectPlayer(Matcher().GetPlayers().GetAt(1), w), 1);
    EXPECT_FALSE(Agree("w became B"));
    // A player's connection goes, and a connection of a player's name comes again.
    Matcher().RemoveConnection(Connection("x"));
    EXPECT_FALSE(Agree("x left"));
    CGEServerSocket* again = AddNamedConnection("x");
    // A connection with a player's name is still free until the takeover matches it, so the answer
    // is true for that short time.
    EXPECT_TRUE(Agree("x connected again"));
    Matcher().TakeOverByName(again);
    EXPECT_FALSE(Agree("x took its player back"));
    // A takeover of a free connection of the same name.
    AddNamedConnection("v");
    CGEServerSocket* second = AddNamedConnection("");
    second->SetClientIdentity("v", "", "1.0");
    Matcher().TakeOverByName(second);
    // The second v replaced the first instead of joining it: the four players' connections and one
    // v make five.
    EXPECT_EQ(Matcher().GetConnectionCount(), 5);
    EXPECT_TRUE(Agree("v came twice"));
    Matcher().RemoveAllConnections();
    EXPECT_FALSE(Agree("the quit"));
}

TEST_F(ClientMatcher, LaunchesAdmitClientsAndMakePlayersOfConnections)
{
    Build({"A", "+x", "+y", "+z"});
    // A free connection named by a welcome launch becomes a new player.
    EXPECT_EQ(Matcher().AdmitClient(-1, "y"), 1);
    EXPECT_EQ(Rows(), "A/A y/y -/x -/z");
    EXPECT_EQ(Matcher().GetPlayers().GetAt(1)->GetState(), stateSelected);
    EXPECT_EQ(Matcher().GetPlayers().GetAt(1)->GetSubjectIndex(), 0);
    // A number from 0 on names an existing player directly and is returned as it is. With -1 the
    // name decides; an unknown name and a number past the players both give -1.
    EXPECT_EQ(Matcher().AdmitClient(0, ""), 0);
    EXPECT_EQ(Matcher().AdmitClient(-1, "nobody"), -1);
    EXPECT_EQ(Matcher().AdmitClient(7, ""), -1);

    // Rows 3 (z) and 2 (x), waiting clients of a welcome launch: each row names the client it
    // had when the list was made, whatever order the list has.
    CLongArray list;
    // Making z a player moves it in front of x, so row 2 would then no longer be x. The entries
    // must be resolved before the first move.
    list.Add(3);
    list.Add(2);
    list.Add(0);
    Matcher().CreatePlayersForClients(list);
    // The call replaces each row by the number of its player: z becomes player 2 and x player 3,
    // in list order, while 0 was a player already and stays.
    EXPECT_EQ(list.GetAt(0), 2);
    EXPECT_EQ(list.GetAt(1), 3);
    EXPECT_EQ(list.GetAt(2), 0);
    EXPECT_EQ(Rows(), "A/A y/y z/z x/x");
    EXPECT_EQ(List(), "A y z x");
}

// A client that left keeps its player without a connection; a connection that becomes a player
// afterwards must go behind the connections of the players (not to the player count), or every
// later row names the wrong connection and a welcome launch takes clients that are players.
TEST_F(ClientMatcher, NewPlayersKeepTheRowsRightWhilePlayersAreDisconnected)
{
    // In the first layout only one of two players is connected, so y must go to list place 1,
    // giving A y x. Place 2, the player count, would leave it behind x. With no player connected
    // at all, as in the last two layouts, it goes to the very front.
    const struct {
        std::vector<std::string> clients;
        bool admit;  // AdmitClient(-1, "y"), else CreatePlayersForClients of y's row
        const char* rows;
        const char* list;
    } cases[] = {
        {{"A", "B-", "+x", "+y"}, true, "A/A B/- y/y -/x", "A y x"},
        {{"A", "B-", "+x", "+y"}, false, "A/A B/- y/y -/x", "A y x"},
        {{"A-", "B-", "+x", "+y", "+z"}, true, "A/- B/- y/y -/x -/z", "y x z"},
        {{"A-", "B-", "+x", "+y", "+z"}, false, "A/- B/- y/y -/x -/z", "y x z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ResetSession();
        Build(c.clients);
        if (c.admit) {
            // Both ways must give the new player number 2, behind the two existing players,
            // whether or not those are connected.
            EXPECT_EQ(Matcher().AdmitClient(-1, "y"), 2);
        } else {
            CLongArray list;
            list.Add(Matcher().FindClientByName("y").row);
            Matcher().CreatePlayersForClients(list);
            EXPECT_EQ(list.GetAt(0), 2);
        }
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(List(), c.list);
        // Every row from the free connection offset on is a free connection.
        for (int row = Matcher().GetPlayerCount(); row < Matcher().GetRowCount(); ++row) {
            CPlayer* player;
            CGEServerSocket* connection;
            Matcher().GetPlayerAndConnectionOfRow(row, player, connection);
            ASSERT_NE(connection, nullptr);
            EXPECT_EQ(Matcher().FindPlayerOfConnection(connection), nullptr) << row;
        }
    }
}

TEST_F(ClientMatcher, AStateTextComesFromTheHandlerOrTheBaseNames)
{
    CPlayer withoutHandler;
    // The same state number reads differently below: a player without a handler uses the base
    // names, while the default handler supplies "----".
    withoutHandler.SetState(13);
    EXPECT_EQ(withoutHandler.GetStateText(), "Stage1");
    CPlayer player(&DefaultHandler());
    player.SetState(13);
    EXPECT_EQ(player.GetStateText(), "----");
    // One call sets the state, the screen number and the text; the text given here is then used in
    // place of a name from the handler.
    player.SetQuestionnaireState(4, "Q5");
    EXPECT_EQ(player.GetState(), stateQuestionnaire);
    EXPECT_EQ(player.GetQuestionnaireScreen(), 4);
    EXPECT_EQ(player.GetStateText(), "Q5");

    CSubjectInfo info;
    info.lastName = "Meier";
    info.moreExperiments = 0;
    player.GetSubjectInfo().firstName = "Anna";
    // The new information is merged into the old. The first name, which it leaves unset, keeps its
    // value, and its 0 for further experiments does not show up either: the player still reads 1.
    player.SetSubjectInfo(info);
    EXPECT_EQ(player.GetSubjectInfo().firstName, "Anna");
    EXPECT_EQ(player.GetSubjectInfo().lastName, "Meier");
    EXPECT_EQ(player.GetSubjectInfo().moreExperiments, 1);
    EXPECT_EQ(player.GetHasAddress(), 1);

    // Without a connection an event is dropped.
    player.SendEvent(std::make_unique<CGameEvent>());
}

}  // namespace
