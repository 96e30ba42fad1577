#pragma once
// The server's one game-event handler. Every event the server handles, received from a client
// or posted inside the server, is posted here and handled one after another by the operation of
// its kind. Most operations forward a client's event to the running treatment or questionnaire
// the client belongs to; the others change client states, start prepared handlers, tick the
// scheduler or run the timer.
//
// Forwarding: an event with a sending player goes to that player's current handler. An internal
// event without one goes to the running handler its treatment number names. An event that a
// connection without subject sent goes to the default handler: what a client writes into the
// treatment number never reaches a running treatment. The default handler (id -1) also takes
// whatever names no running handler, so a forwarded event always reaches a handler.
//
// Time: the handler owns the later events and the per-client clock and drives both from the
// event loop's one timer, armed for the earlier of the first later event's due time and the
// next clock second. Times are milliseconds of the loop's monotonic clock (64 bits, never
// wrapping); -1 stands for "none". A fired timer posts a CGEMMTreatTimer, whose handling runs at
// most one due later event and one clock second and arms the timer again: a further due event or
// a missed second follows at once, behind the events already queued. The clock runs from the
// first started client timer on for the rest of the session.
//
// Quitting: while the loop has an interrupting job waiting (the process is asked to quit), a
// chain of events pauses after the event being handled, so that the quit need not wait for
// the chain's end; a job of the loop goes on with the events left, in their order.
//
// A hold of the session's files (session/turns/TurnCommit.h): while the running session holds,
// an event posted is only queued, and a chain pauses after the event being handled; the events
// wait, in their order, behind the held turn, and the session takes them up when the hold
// ends (CRunningSession::ResumeAfterHold).
//
// Invariants: the list of running handlers holds no empty entry and does not own its handlers;
// the timer is either not armed or armed for one deadline. The running copies handed to it
// (AdoptHandler: a document's start, a launch, the handlers a restore rebuilds) are kept (owned)
// here; one that ends is taken out of the running handlers at once but deleted only after the
// event being handled, so that no handler is deleted while its own operation is still on the
// call stack.
//
// Size: CSrvrGEHandler keeps about 60 member functions because it handles one operation per
// kind of event (its CGEHandler overrides), and the running handlers, the later events and the
// client clock stay with it: they share the one timer and the one queue of events that the
// operations run from.
//
// Everything runs on the user-interface thread.

#include "platform/EventLoop.h"
#include "protocol/GEHandler.h"
#include "session/clients/GOrQHandler.h"
#include "session/events/LaterEvents.h"
#include "session/events/PlayersClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CGame;
class CRunningSession;
class CVarTable;

// What the event handler asks of its host, the session runtime (CSession,
// session/runtime/Session.h): what needs the scheduler or the running handlers. What the running
// session does itself (the sends, the clients' states, the time file through its host, the
// Connection Monitor) the handler asks of the running session it was given.
class ISrvrEventHost {
public:
    virtual ~ISrvrEventHost() = default;
    // Refreshes the next document that waits for an update.
    virtual void ProcessUpdateToDo() = 0;
    // True once the first treatment started (the client order is fixed).
    virtual bool IsClientOrderFixed() const = 0;
    // Starts a prepared treatment or questionnaire (other handlers: nothing).
    virtual void StartGameOrQuester(CGOrQHandler& handler) = 0;
    // One tick of the scheduler.
    virtual void TickScheduler() = 0;
    // Offers a client without subject to the scheduler's welcome launch.
    virtual void StartWelcomeForClient(const std::string& clientName) = 0;
};

class CSrvrGEHandler : public CGEHandler {
public:
    // The shortest interval of a repeating later event: a shorter one is lengthened to it, so
    // that a repeating program cannot keep the server from everything else.
    static constexpr int64_t kMinRepeatIntervalMs = 10;
    // The longest interval (about 35,000 years): a longer one is shortened to it.
    static constexpr int64_t kMaxRepeatIntervalMs = int64_t(1) << 50;
    static constexpr int64_t kNone = -1;

    // The loop gives the timer and the clock; session is the running session the handler sends
    // through and changes the clients' states of; the matcher (settable later, as it is made
    // with this handler's default handler), the session and the host are not owned and outlive
    // the handler.
    CSrvrGEHandler(CEventLoop& loop, CRunningSession& session, ISrvrEventHost& host,
                   CClientMatcher* matcher = nullptr);
    // Kills the timer and deletes the adopted handlers; the other running handlers belong to
    // whoever registered them and are left alone.
    ~CSrvrGEHandler() override;

    CClientMatcher* GetClientMatcher() const { return m_matcher; }
    void SetClientMatcher(CClientMatcher* matcher) { m_matcher = matcher; }
    CGOrQHandler& GetDefaultHandler() { return m_defaultHandler; }

    // Queued only while the session holds its files (see above), else as the base class.
    void PostEvent(std::unique_ptr<CGameEvent> event) override;

    // ---- Event operations ----
    void OnChangeState(CPlayer* sender, CGEXXChangeState* event) override;
    void OnAutoChangeState(CPlayer* sender, CGEMMAutoChangeState* event) override;
    void OnNextPeriod(CPlayer* sender, CGEMMNextPeriod* event) override;
    void OnUpdateToDo(CPlayer* sender, CGEMMUpdateToDo* event) override;
    void OnTreatTimer(CPlayer* sender, CGEMMTreatTimer* event) override;
    void OnSchedule(CPlayer* sender, CGEMMSchedule* event) override;
    void OnTimeLog(CPlayer* sender, CGESMTimeLog* event) override;
    void OnClientInfo(CPlayer* sender, CGESMClientInfo* event) override;
    void OnStartGameOrQuester(CPlayer* sender, CGEMMStartGameOrQuester* event) override;
    void OnAnswerBancrupt(CPlayer* sender, CGESMAnswerBancrupt* event) override;
    void OnStageDone(CPlayer* sender, CGESM_PGX_StageDone* event) override;
    void OnContract(CPlayer* sender, CGESM_PGX_Contract* event) override;
    void OnPlotInput(CPlayer* sender, CGESM_PGX_PlotInput* event) override;
    void OnChat(CPlayer* sender, CGESM_PGX_Chat* event) override;
    void OnLogging(CPlayer* sender, CGESM_Logging* event) override;
    void OnStateReached(CPlayer* sender, CGEMMStateReached* event) override;
    void OnQuesterDone(CPlayer* sender, CGESMQuesterDone* event) override;
    void OnAdressDone(CPlayer* sender, CGESMAdressDone* event) override;

    // ---- Sending ----
    // The event is consumed.
    void SendEventToPlayer(CPlayer& player, std::unique_ptr<CGameEvent> event);
    // The caller keeps the event.
    void SendCopyToPlayer(CPlayer& player, const CGameEvent& event);
    // A copy to every client of the handler with that id; the event is consumed.
    void SendModifyToGame(int32_t id, std::unique_ptr<CGameEvent> modifyEvent);

    // ---- Running handlers ----
    void AddHandler(CGOrQHandler* handler);
    // Drops the handler's later events and timers, sets its id and row to -1 and takes it out
    // of the list (it is not deleted).
    void RemoveHandler(CGOrQHandler* handler);
    // The first running handler with the id; the default handler when none has it.
    CGOrQHandler& FindHandler(int32_t id);
    int GetHandlerCount() const { return int(m_handlers.size()); }
    CGOrQHandler* GetHandlerAt(int index) const { return m_handlers.at(size_t(index)); }
    // UpdateViews of every running handler.
    void UpdateAllHandlerViews();
    // FindHandler's result when it is a running treatment, else none. A template only so that
    // this folder needs no more of the running treatment than its name: the callers include
    // session/game/Game.h, where CGame is complete.
    template <class TGame = CGame>
    TGame* FindGame(int32_t id)
    {
        return dynamic_cast<TGame*>(&FindHandler(id));
    }
    // The Connection Monitor's stop-after-this-period cell: the running treatment of the row's
    // player, if it has one, gets its flag inverted.
    void ToggleStopAfterThisPeriod(int row);

    // ---- Owned running copies ----
    // Keeps the handler (a running copy made for a start); returns it.
    CGOrQHandler* AdoptHandler(std::unique_ptr<CGOrQHandler> handler);
    // The end of a handler: RemoveHandler; an adopted handler is then deleted once the event
    // being handled is done, or at once when no event is being handled.
    void EndHandler(CGOrQHandler& handler);
    // Removes and deletes every adopted handler (before the session's tables, which they hold,
    // go).
    void DeleteAdoptedHandlers();
    // The event, then the deletion of the handlers that ended during it.
    void HandleEvent(CGameEvent* event) override;

    // ---- Later events ----
    // The context lists are outermost first; the expression and the program are cloned.
    void AddLaterEvent(int32_t owner, int64_t due, const std::vector<std::string>& contextTables,
                       const CLongArray& contextRecords, int32_t kind,
                       const CCalcExpression* seconds, const CCalcProgram* program);
    void AddSchedulerWakeUp(int64_t due);
    // The later events of the owner are removed, the timers of its players switched off.
    void DropLaterEventsAndTimers(int32_t treatmentNumber);
    const CLaterEventQueue& GetLaterEvents() const { return m_laterEvents; }

    // ---- Client timers ----
    // Timer entries for every player.
    void AddClientTimeInfos();
    // Every player of the treatment: active (seconds >= 0), honouring the auction stop, with
    // the seconds and the target state; starts the clock when an entry was set. The table is
    // where "AuctionNoStop" is read from from now on.
    void StartTimersOfTreatment(int32_t treatmentNumber, CVarTable* table, int32_t targetState,
                                int32_t seconds);
    // The player's entry (every entry for none), only when stateFilter is 0 or the player is
    // in that state; starts the clock when an entry was set.
    void StartClientTimers(CPlayer* player, int32_t stateFilter, int32_t targetState,
                           int32_t seconds, int32_t ignoreAuctionStop);
    void StopClientTimer(CPlayer* player);
    void StopTimersOfTreatment(int32_t treatmentNumber);
    // The clock entries of the treatment's players (found through its players, not by a scan).
    std::vector<CPlayersTimeInfo*> ClockEntriesOfTreatment(int32_t treatmentNumber);
    // "-" without an active entry, else seconds left + 1 (the value last sent).
    std::string GetClientTimeText(int clientIndex) const;
    CPlayersClock& GetClock() { return m_clock; }
    // One clock second.
    void ClockTick();

    // ---- Timer ----
    void ArmTimer();
    void FireTimer();
    int64_t GetNextClockSecond() const { return m_nextClockSecond; }
    // The armed deadline, kNone when no timer is armed.
    int64_t GetArmedDeadline() const { return m_timerArmed ? m_armedDeadline : kNone; }

protected:
    bool ShouldPauseHandling() const override;
    void ScheduleResume() override;

private:
    int64_t Now() const;
    // The running handler a forwarded event goes to; fromClient: the event came from a
    // connection, which without a player reaches only the default handler.
    CGOrQHandler& ForwardTarget(CPlayer* sender, const CGameEvent& event, bool fromClient);
    // Runs the due later event at the head of the queue, if any.
    void RunDueLaterEvent(int64_t now);
    // Applies the automatic state change to one player.
    void AutoChangeStateOf(CPlayer& player, int32_t oldState, int32_t newState);
    void StartClock();

    CEventLoop& m_loop;
    CLoopTarget m_resumeTarget;             // names this handler in the job that resumes its events
    CClientMatcher* m_matcher;              // not owned
    CRunningSession& m_session;             // not owned
    ISrvrEventHost& m_host;                 // not owned
    std::vector<CGOrQHandler*> m_handlers;  // not owned
    std::vector<std::unique_ptr<CGOrQHandler>> m_adoptedHandlers;
    std::vector<std::unique_ptr<CGOrQHandler>> m_endedHandlers;  // deleted after the event
    int m_handlingDepth = 0;
    CGOrQHandler m_defaultHandler;
    CLaterEventQueue m_laterEvents;
    CPlayersClock m_clock;
    bool m_timerArmed = false;
    int64_t m_armedDeadline = kNone;
    int64_t m_nextClockSecond = kNone;
};

// True when the client may report the state while it belongs to the handler: a state the
// handler can name, the bound MAXBASESTATE excluded.
bool IsValidClientState(const CGOrQHandler& handler, int32_t state);
