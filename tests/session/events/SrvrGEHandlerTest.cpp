/*
 * Drives the session's event handler on a manual clock and checks what reaches the clients, the
 * game's handler and the host. The fixture puts one recording handler into the session as
 * treatment 7; tests add players to it, start countdown timers or queue later events, advance the
 * clock in milliseconds and read back what was sent and run. Countdown seconds and later events
 * share a single armed timer, so several tests check its deadline as well as its effects. Posted
 * events are handled before PostEvent returns unless an interrupting job pauses the queue, which
 * the last test covers.
 */
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/StateNames.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A running handler that records what reaches it.
class CRecordingHandler : public CGOrQHandler {
public:
    // One run of a later event: its tag and the loop time at which it was handled, so tests can
    // check order and lateness together.
    struct CRun {
        int32_t record;  // the first context record names the later event
        int64_t at;
    };

    explicit CRecordingHandler(const CEventLoop& loop) : m_loop(loop) {}

    void OnChat(CPlayer* player, CGESM_PGX_Chat*) override { m_got.push_back({"chat", player}); }
    void OnNextPeriod(CPlayer* player, CGEMMNextPeriod*) override
    {
        m_got.push_back({"next period", player});
    }
    // For a repeating event the returned seconds set the next run; zero, a negative number or NaN
    // ends it. The default of -1.0 therefore makes a repeating event end after its first run.
    double OnLaterEvent(CLaterEvent& event) override
    {
        m_runs.push_back({event.GetContextRecords().GetAt(0), m_loop.GetMilliseconds()});
        return m_repeatSeconds;
    }

    // Held by reference to stamp the runs, so the loop must outlive this handler.
    const CEventLoop& m_loop;
    double m_repeatSeconds = -1.0;
    std::vector<std::pair<std::string, CPlayer*>> m_got;
    std::vector<CRun> m_runs;
};

// An event host that the tests of one of its operations complete: the others do nothing.
struct CQuietEventHost : ISrvrEventHost {
    void ProcessUpdateToDo() override {}
    bool IsClientOrderFixed() const override { return false; }
    void StartGameOrQuester(CGOrQHandler&) override {}
    void TickScheduler() override {}
    void StartWelcomeForClient(const std::string&) override {}
};

// The base class supplies the session, the matcher, the manual loop and the recorded traffic
// (m_sent, m_states); this class adds the game and short ways to set up and read a test.
class SrvrGEHandler : public RunningSessionTest {
public:
    void SetUp() override
    {
        // The base must come first: AddGame asks for the session that it sets up.
        RunningSessionTest::SetUp();
        AddGame();
    }

    // The session's event handler runs a new game as treatment 7 (row 0).
    void AddGame()
    {
        // Fetched again on each call, so a test that resets the session must call AddGame
        // afterwards, or m_events still points at the handler it had before.
        m_events = &Session().GetEventHandler();
        m_game = std::make_unique<CRecordingHandler>(m_loop);
        // The ids are set before the handler is added, because later events and internal events
        // find it by the number 7.
        m_game->SetIds(7, 0);
        m_game->JoinSession(Session());
        // Gets a plain pointer; the fixture keeps ownership in m_game.
        m_events->AddHandler(m_game.get());
    }

    // Connected players of the game with the states, with "clients" records and timer entries.
    void AddPlayers(const std::vector<int32_t>& states)
    {
        CLongArray list;
        for (int32_t state : states) {
            // Names count from pc0 in each call, so a second call in the same session would repeat
            // them.
            const std::string name = StrFormat("pc%d", int(list.GetSize()));
            CPlayer* player = Matcher().GetPlayers().AddPlayer(name);
            // The connection finds its player by name, so the player has to exist under that name
            // first.
            Matcher().TakeOverByName(AddNamedConnection(name));
            list.Add(player->GetClientIndex());
            player->SetState(state);
        }
        Matcher().GetPlayers().AssignToHandler(*m_game, list);
        Matcher().GetPlayers().SetUpClientsRows(*m_game, 0.0);
        m_events->AddClientTimeInfos();
        // Drops the state changes recorded during setup, so m_states later holds just what the
        // test itself causes.
        ClearStates();
    }
    // A connected player that no treatment runs.
    CPlayer* AddFreePlayer()
    {
        CPlayer* free = Matcher().GetPlayers().AddPlayer("free");
        Matcher().TakeOverByName(AddNamedConnection("free"));
        // Without a treatment the player belongs to the default handler, which has the base states
        // but no stages.
        free->SetHandler(&m_events->GetDefaultHandler());
        ClearStates();
        return free;
    }
    // Dereferences without a check: the index must be that of a player already added.
    CPlayer& Player(int index) { return *Matcher().GetPlayers().GetAt(index); }

    // The times and states one client was sent ("time 3", "state 14", ...), in order.
    std::vector<std::string> Sent(int clientIndex) const
    {
        // Other kinds of event are passed over, so the expected lists stay free of unrelated
        // traffic. A time sent after the deadline gets the suffix, as in "time -3 past".
        std::vector<std::string> texts;
        for (const CSentEvent& sent : m_sent) {
            if (sent.clientIndex != clientIndex)
                continue;
            if (auto* time = dynamic_cast<const CGEMSTime*>(sent.event.get()))
                texts.push_back(StrFormat("time %d%s", int(time->m_secondsLeft),
                                          time->m_pastDeadline ? " past" : ""));
            else if (auto* change = dynamic_cast<const CGEXXChangeState*>(sent.event.get()))
                texts.push_back(StrFormat("state %d", int(change->newState)));
        }
        return texts;
    }

    // Reads the client's own row of the "clients" table, where the row number equals the client
    // index. AddPlayers must have set up the rows before.
    double RemainingSeconds(int clientIndex)
    {
        CVarTable* clients = SessionTables().FindTable(g_tableClients);
        CValueReal value;
        clients->GetValue(clients->FindColumn(g_varRemainingSeconds), clientIndex, value);
        return value.GetValue();
    }

    // The due time is absolute loop time in milliseconds, not a delay. The record becomes the
    // event's first context record, which the recording handler reads back, so it serves as a tag
    // that tells the events apart.
    void AddLater(int32_t owner, int64_t due, int32_t record, int32_t kind = laterRunOnce)
    {
        CLongArray records;
        records.Add(record);
        m_events->AddLaterEvent(owner, due, {"globals"}, records, kind, nullptr, nullptr);
    }

    CSrvrGEHandler* m_events = nullptr;
    std::unique_ptr<CRecordingHandler> m_game;
};

TEST_F(SrvrGEHandler, StageClockCountsDownAndThenChangesTheState)
{
    AddPlayers({StageActiveState(0), StageActiveState(0)});
    // A timer of 3 starts at 4, one above the seconds asked for, so that the first tick sends 3.
    // The ticks at 1 to 4 seconds send 3, 2, 1, 0, and the one at 5 seconds sends -1.
    m_events->StartClientTimers(&Player(0), 0, StageDoneState(0), 3, 0);
    EXPECT_EQ(m_events->GetClientTimeText(0), "4");
    EXPECT_EQ(m_events->GetClientTimeText(1), "-");

    m_loop.AdvanceClock(4000);
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"time 3", "time 2", "time 1", "time 0"}));
    // Zero is still within the time: the state changes with the step to -1, not with the step to
    // 0.
    EXPECT_EQ(Player(0).GetState(), StageActiveState(0));
    EXPECT_EQ(RemainingSeconds(0), 0.0);
    EXPECT_EQ(m_events->GetClientTimeText(0), "0");  // the value just sent

    m_loop.AdvanceClock(1000);
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"time 3", "time 2", "time 1", "time 0", "time -1",
                                                 "state 14"}));
    EXPECT_EQ(Player(0).GetState(), StageDoneState(0));
    EXPECT_EQ(RemainingSeconds(0), -1.0);

    // The timer goes on below zero; past -2 the client is told the deadline is past; the state
    // changes only once.
    m_loop.AdvanceClock(3000);
    EXPECT_EQ(Sent(0),
              (std::vector<std::string>{"time 3", "time 2", "time 1", "time 0", "time -1",
                                        "state 14", "time -2", "time -3 past", "time -4 past"}));
    EXPECT_TRUE(Sent(1).empty());
    // One change in the whole test, for client 0; the second client had no timer and was neither
    // sent a time nor moved.
    EXPECT_EQ(m_states, (std::vector<std::pair<int, int32_t>>{{0, 14}}));
}

TEST_F(SrvrGEHandler, AuctionNoStopHoldsTheExpiry)
{
    CMultiVarTable& tables = SessionTables();
    tables.AddTable("globals");
    tables.AddRecord("globals");
    tables.SetContext1("globals", 0);
    // A value of 1 holds the expiry of timers that read this table; the countdown itself goes on.
    tables.SetVariable(g_varAuctionNoStop, CValueReal(1.0), 0);
    AddPlayers({StageActiveState(1), StageActiveState(1)});
    m_events->StartTimersOfTreatment(7, tables.FindTable("globals"), StageDoneState(1), 1);
    // The second client's timer ignores the auction stop.
    m_events->StartClientTimers(&Player(1), 0, StageDoneState(1), 1, 1);

    // From 1 second the ticks send 1, 0, -1, -2. The third one expires the second client, while
    // the first one goes below zero and keeps its state.
    m_loop.AdvanceClock(4000);
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"time 1", "time 0", "time -1", "time -2"}));
    EXPECT_EQ(Player(0).GetState(), StageActiveState(1));
    EXPECT_EQ(Sent(1),
              (std::vector<std::string>{"time 1", "time 0", "time -1", "state 16", "time -2"}));

    tables.SetContext1("globals", 0);
    tables.SetVariable(g_varAuctionNoStop, CValueReal(0.0), 0);
    // A held expiry is not lost. The timer is already past -1, yet the first tick after the stop
    // is lifted changes the state.
    m_loop.AdvanceClock(1000);
    EXPECT_EQ(Sent(0).back(), "state 16");
    EXPECT_EQ(Player(0).GetState(), StageDoneState(1));

    // The treatment ends: its tables may go, the clock no longer reads them.
    m_events->RemoveHandler(m_game.get());
    m_loop.AdvanceClock(2000);
    EXPECT_EQ(m_events->GetClientTimeText(0), "-");
}

// A player's timer is its own entry only, whatever the state filter says of the others; no
// player: every entry that passes the filter.
TEST_F(SrvrGEHandler, ClientTimersStartForThePlayerOrEveryEntryThatPassesTheFilter)
{
    // Filter 0 lets every state pass. The text "4" marks a started timer of 3 seconds and "-" an
    // entry without one.
    const struct {
        const char* name;
        int player;  // -1: none
        int32_t filter;
        const char* times;  // per client: its time text after the start
    } cases[] = {
        {"the first player", 0, 0, "4 - - -"},
        {"the last player", 3, 0, "- - - 4"},
        {"a player in the filter's state", 2, StageActiveState(1), "- - 4 -"},
        {"a player in another state", 1, StageActiveState(1), "- - - -"},
        {"every player in the filter's state", -1, StageActiveState(1), "- - 4 4"},
        {"every player", -1, 0, "4 4 4 4"},
    };
    AddPlayers(
        {StageActiveState(0), StageActiveState(0), StageActiveState(1), StageActiveState(1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the same four players, so a timer left over from the case before would
        // show up in this one's text.
        for (int i = 0; i < 4; ++i)
            m_events->StopClientTimer(&Player(i));
        m_events->StartClientTimers(c.player >= 0 ? &Player(c.player) : nullptr, c.filter,
                                    StageDoneState(0), 3, 0);
        std::string times;
        for (int i = 0; i < 4; ++i)
            times += (i ? " " : "") + m_events->GetClientTimeText(i);
        EXPECT_EQ(times, c.times);
    }
}

TEST_F(SrvrGEHandler, StoppedClockFreezesTheCountdownAndMakesNothingUp)
{
    AddPlayers({StageActiveState(0)});
    m_events->StartClientTimers(nullptr, 0, StageDoneState(0), 5, 0);
    m_loop.AdvanceClock(2000);
    // Two ticks have sent 5 and 4 by now. The three stopped seconds send nothing, and the second
    // after the restart sends 3; had they been made up, the list would run down to 0.
    m_events->GetClock().Stop();
    m_loop.AdvanceClock(3000);
    m_events->GetClock().Restart();
    m_loop.AdvanceClock(1000);
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"time 5", "time 4", "time 3"}));
}

TEST_F(SrvrGEHandler, MissedSecondsFollowAtOnce)
{
    AddPlayers({StageActiveState(0)});
    m_events->StartClientTimers(&Player(0), 0, 0, 9, 0);
    // The loop was busy for 3.5 seconds: its timer comes late, once.
    m_loop.KillTimer();
    m_loop.AdvanceClock(3500);
    EXPECT_TRUE(Sent(0).empty());
    m_events->FireTimer();
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"time 9", "time 8", "time 7"}));
    // The clock stays on its grid of whole seconds: the next tick is due at 4000, not one second
    // after the late call at 3500. That is why half a second more is enough for "time 6".
    EXPECT_EQ(m_events->GetNextClockSecond(), 4000);
    EXPECT_EQ(m_events->GetArmedDeadline(), 4000);
    m_loop.AdvanceClock(500);
    EXPECT_EQ(Sent(0).back(), "time 6");
}

TEST_F(SrvrGEHandler, LaterEventsRunInDueOrderEqualTimesInInsertionOrder)
{
    AddLater(7, 3000, 1);
    AddLater(7, 1000, 2);
    AddLater(7, 3000, 3);
    AddLater(7, 2000, 4);
    AddLater(8, 1500, 5);  // names no running handler: the default handler drops it
    // No client timer runs: the timer is armed for the first due event only.
    EXPECT_EQ(m_events->GetArmedDeadline(), 1000);
    // With no countdown running there is no next second to wait for, so the clock does not wake
    // the loop.
    EXPECT_EQ(m_events->GetNextClockSecond(), CSrvrGEHandler::kNone);

    // One long advance passes all the due times. Each recorded time equals the event's own due
    // time, which shows that the timer is armed anew after every run.
    m_loop.AdvanceClock(5000);
    ASSERT_EQ(m_game->m_runs.size(), 4u);
    const std::vector<std::pair<int32_t, int64_t>> expected{
        {2, 1000}, {4, 2000}, {1, 3000}, {3, 3000}};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(m_game->m_runs[k].record, expected[k].first) << k;
        EXPECT_EQ(m_game->m_runs[k].at, expected[k].second) << k;
    }
    EXPECT_TRUE(m_events->GetLaterEvents().IsEmpty());
    // With nothing left to wait for, the timer is not armed at all.
    EXPECT_EQ(m_events->GetArmedDeadline(), CSrvrGEHandler::kNone);
}

TEST_F(SrvrGEHandler, LaterEventAndClockShareTheTimer)
{
    AddPlayers({StageActiveState(0)});
    m_events->StartClientTimers(&Player(0), 0, 0, 9, 0);
    AddLater(7, 2500, 1);
    // The nearer of the two deadlines wins: the clock's 1000 against the event's 2500. After the
    // tick at 2000 the next second is 3000, so the event is nearer, and once it has run the
    // clock's 3000 is armed again.
    EXPECT_EQ(m_events->GetArmedDeadline(), 1000);
    m_loop.AdvanceClock(2000);
    EXPECT_EQ(m_events->GetArmedDeadline(), 2500);
    EXPECT_TRUE(m_game->m_runs.empty());
    m_loop.AdvanceClock(500);
    ASSERT_EQ(m_game->m_runs.size(), 1u);
    EXPECT_EQ(m_game->m_runs[0].at, 2500);
    EXPECT_EQ(m_events->GetArmedDeadline(), 3000);
}

TEST_F(SrvrGEHandler, RepeatingLaterEventKeepsItsIntervalFromItsDueTime)
{
    m_game->m_repeatSeconds = 2.0;
    // Handled half a second late: due one interval after its due time, not after the run.
    m_loop.AdvanceClock(1500);
    // Already overdue when added, so it runs inside this call, before the clock moves again.
    AddLater(7, 1000, 1, laterRepeat);
    ASSERT_EQ(m_game->m_runs.size(), 1u);
    EXPECT_EQ(m_game->m_runs[0].at, 1500);
    // 1000 + 2000 = 3000; counted from the run at 1500 it would be 3500.
    EXPECT_EQ(m_events->GetLaterEvents().PeekHead()->GetDue(), 3000);
    m_loop.AdvanceClock(3500);
    ASSERT_EQ(m_game->m_runs.size(), 3u);
    EXPECT_EQ(m_game->m_runs[1].at, 3000);
    EXPECT_EQ(m_game->m_runs[2].at, 5000);

    // Handled five seconds late: the missed runs are not made up; the next one is the first
    // due time on its grid after now.
    m_events->DropLaterEventsAndTimers(7);
    m_game->m_runs.clear();
    m_loop.AdvanceClock(5000);  // now 10000
    AddLater(7, 5000, 2, laterRepeat);
    ASSERT_EQ(m_game->m_runs.size(), 1u);
    // The grid from 5000 in steps of 2000 is 7000, 9000, 11000, and 11000 is the first of these
    // after 10000.
    EXPECT_EQ(m_events->GetLaterEvents().PeekHead()->GetDue(), 11000);
}

TEST_F(SrvrGEHandler, RepeatingIntervalsThatEndOrAreClamped)
{
    // The due times are written as if the event had been due at 1000: 0.25 seconds gives 1250.
    // Intervals that are positive but too short or too long are clamped to the limits instead of
    // ending the event.
    const struct {
        double seconds;
        int64_t nextDue;  // -1: the event ended
    } cases[] = {
        {0.0, -1},
        {-1.0, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
        {0.0001, 1000 + CSrvrGEHandler::kMinRepeatIntervalMs},
        {0.25, 1250},
        {1e300, 1000 + CSrvrGEHandler::kMaxRepeatIntervalMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Removes the repeating event of the case before; otherwise PeekHead could return that one
        // and IsEmpty would fail.
        m_events->DropLaterEventsAndTimers(7);
        m_game->m_repeatSeconds = c.seconds;
        const int64_t start = m_loop.GetMilliseconds();
        // Due at the current time, so it runs at once and has its next due time, or is gone, when
        // the call returns.
        AddLater(7, start, 1, laterRepeat);
        if (c.nextDue < 0) {
            EXPECT_TRUE(m_events->GetLaterEvents().IsEmpty());
        } else {
            ASSERT_FALSE(m_events->GetLaterEvents().IsEmpty());
            // Takes the table's base of 1000 off again, so the check holds wherever the clock
            // stands.
            EXPECT_EQ(m_events->GetLaterEvents().PeekHead()->GetDue(), start + c.nextDue - 1000);
        }
    }
}

TEST_F(SrvrGEHandler, SchedulerWakeUpTicksTheScheduler)
{
    struct CHost : CQuietEventHost {
        void TickScheduler() override { ++ticks; }
        int ticks = 0;
    } host;
    // A handler of its own, because the test needs a host that counts. The host is declared first
    // and so outlives it.
    CSrvrGEHandler events(m_loop, Session(), host, &Matcher());
    events.AddSchedulerWakeUp(2000);
    m_loop.AdvanceClock(1999);
    EXPECT_EQ(host.ticks, 0);
    m_loop.AdvanceClock(1);
    EXPECT_EQ(host.ticks, 1);
    // A wake-up is used up by its one tick and does not repeat.
    EXPECT_TRUE(events.GetLaterEvents().IsEmpty());
}

TEST_F(SrvrGEHandler, ForwardingReachesTheSendersHandlerOrTheNamedOne)
{
    AddPlayers({stateReady});
    CPlayer* free = AddFreePlayer();

    // An event from a client goes by its sender's handler, and the treatment number it carries is
    // ignored: naming 7 does not help a client outside the game. An internal event goes by the
    // number, or by its sender when it has one and the number is -1.
    const struct {
        const char* what;
        CPlayer* sender;
        int32_t treatmentNumber;
        bool fromClient;
        bool reachesGame;
    } cases[] = {
        {"client of the game", &Player(0), -1, true, true},
        {"client of nothing", free, 7, true, false},
        {"connection without subject naming the game", nullptr, 7, true, false},
        {"internal event naming the game", nullptr, 7, false, true},
        {"internal event of an ended treatment", nullptr, 99, false, false},
        {"internal event of the game's client", &Player(0), -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_got.clear();
        std::unique_ptr<CGameEvent> event;
        if (c.fromClient)
            event = std::make_unique<CGESM_PGX_Chat>();
        else
            event = std::make_unique<CGEMMNextPeriod>(c.treatmentNumber, 1);
        // The chat event is created without a number, so it is set here for both kinds.
        event->treatmentNumber = c.treatmentNumber;
        event->m_sender = c.sender;
        m_events->PostEvent(std::move(event));
        EXPECT_EQ(m_game->m_got.size(), c.reachesGame ? 1u : 0u);
        if (c.reachesGame) {
            // The sender is passed on as it is, so an internal event without one reaches the game
            // with a null player.
            EXPECT_EQ(m_game->m_got[0].second, c.sender);
        }
    }
}

TEST_F(SrvrGEHandler, ClientReportsOnlyStatesItsHandlerHas)
{
    AddPlayers({stateReady});
    CPlayer* free = AddFreePlayer();
    // The default handler accepts states from its base range, and stateMaxBaseState itself lies
    // outside it. Negative and huge numbers are refused, as is a report without a player.
    const struct {
        CPlayer* sender;
        int32_t state;
        bool accepted;
    } cases[] = {
        {free, stateWait, true},
        {free, StageActiveState(0), false},  // the default handler has no stages
        {free, stateMaxBaseState, false},
        {free, -3, false},
        {free, 100000, false},
        {nullptr, stateWait, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Both records are emptied, so an accepted report must show exactly one state change and
        // one sent event, and a refused one neither.
        m_sent.clear();
        ClearStates();
        auto event = std::make_unique<CGEXXChangeState>(c.state);
        event->m_sender = c.sender;
        m_events->PostEvent(std::move(event));
        EXPECT_EQ(m_states.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(m_sent.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(free->GetState(), c.state);
        }
    }
}

TEST_F(SrvrGEHandler, AutomaticStateChange)
{
    // New state 0 changes nothing. Old state 0 means any state below the new one, so a player is
    // never moved back: with new state 14, the states 13, 15, 1 become 14, 15, 14. Client -1, or
    // an index that has no player, addresses everyone.
    const struct {
        const char* what;
        int32_t client, oldState, newState;
        std::vector<int32_t> before, after;
    } cases[] = {
        {"new state 0", 0, 1, 0, {1, 1}, {1, 1}},
        {"one client from its state", 1, 13, 14, {13, 13}, {13, 14}},
        {"one client not in the old state", 1, 13, 14, {13, 15}, {13, 15}},
        {"any lower state", 0, 0, 4, {2, 4}, {4, 4}},
        {"every client in the old state", -1, 13, 14, {13, 15, 13}, {14, 15, 14}},
        {"every client lower", -1, 0, 14, {13, 15, 1}, {14, 15, 14}},
        {"an index without player counts as every client", 9, 13, 14, {13, 1}, {14, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Players of the case before would be counted too, so each case starts from a new session,
        // and AddGame has to follow to put the game into it.
        ResetSession();
        AddGame();
        for (int32_t state : c.before)
            Matcher().GetPlayers().AddPlayer("p")->SetState(state);
        m_events->PostEvent(
            std::make_unique<CGEMMAutoChangeState>(c.client, c.oldState, c.newState));
        std::vector<int32_t> after;
        for (int i = 0; i < Matcher().GetPlayerCount(); ++i)
            after.push_back(Player(i).GetState());
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(SrvrGEHandler, RemoveHandlerDropsItsLaterEventsAndTimers)
{
    AddPlayers({StageActiveState(0)});
    // No table is given, so there is no auction stop to read.
    m_events->StartTimersOfTreatment(7, nullptr, StageDoneState(0), 5);
    AddLater(7, 3000, 1);
    // Owned by a number that is not being removed, to show that the removal goes by owner and does
    // not empty the whole list.
    AddLater(8, 3000, 2);
    m_events->RemoveHandler(m_game.get());
    EXPECT_EQ(m_game->GetId(), -1);
    EXPECT_EQ(m_game->GetTreatmentRow(), -1);
    EXPECT_EQ(m_events->GetHandlerCount(), 0);
    // A number without a running handler resolves to the default handler rather than to nothing.
    EXPECT_EQ(&m_events->FindHandler(7), &m_events->GetDefaultHandler());
    EXPECT_EQ(m_events->GetLaterEvents().GetSize(), 1);
    EXPECT_EQ(m_events->GetLaterEvents().PeekHead()->GetOwner(), 8);
    EXPECT_EQ(m_events->GetClientTimeText(0), "-");
    // Goes past both the timer's seconds and the due time at 3000: the removed game must neither
    // tick for its client nor run its event.
    m_loop.AdvanceClock(5000);
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_TRUE(m_game->m_runs.empty());
}

}  // namespace

// A quit must not wait for a chain of events that never ends (each handling posts the next):
// the chain pauses after the event in whose handling the interrupting job came, the job runs,
// and when the session goes on the chain goes on where it paused.
TEST_F(SrvrGEHandler, AChainOfEventsPausesForAnInterruptingJob)
{
    struct CChain : CQuietEventHost {
        explicit CChain(CManualEventLoop& loop) : m_loop(loop) {}
        void TickScheduler() override
        {
            // The number of ticks so far, taken before this one is added, so the first tick is 0.
            const int tick = int(m_ticks.size());
            m_ticks.push_back(tick);
            // Posted from within the fourth tick, which still queues its successor below. The job
            // reads the count when it runs, so m_quitSaw shows whether the chain went on before
            // it.
            if (tick == 3)
                m_loop.PostUrgent([this] { m_quitSaw = m_ticks.size(); }, true);
            if (tick < 9)
                m_events->PostEvent(std::make_unique<CGEMMSchedule>());
        }
        CManualEventLoop& m_loop;
        // Set after construction, since the handler needs its host first and the host posts back
        // to the handler.
        CSrvrGEHandler* m_events = nullptr;
        std::vector<int> m_ticks;
        size_t m_quitSaw = 0;
    } chain(m_loop);
    CSrvrGEHandler events(m_loop, Session(), chain);
    chain.m_events = &events;
    // Returns after four ticks instead of ten, with the fifth event still queued.
    events.PostEvent(std::make_unique<CGEMMSchedule>());
    EXPECT_EQ(chain.m_ticks, (std::vector<int>{0, 1, 2, 3}));
    // An event posted meanwhile waits behind the one queued.
    events.PostEvent(std::make_unique<CGEMMSchedule>());
    EXPECT_EQ(chain.m_ticks.size(), 4u);
    // The job runs first and sees 4 ticks, then the queue goes on. The extra event ticks in turn
    // and posts a successor as well: the ticks 0 to 8 post nine events, and with the two posted by
    // the test that makes 11.
    m_loop.RunPending();
    EXPECT_EQ(chain.m_quitSaw, 4u);
    // The chain's ten ticks and the one posted meanwhile.
    EXPECT_EQ(chain.m_ticks.size(), 11u);
}
