#pragma once
// Base of the server's event handler: owns a queue of game events and handles them strictly one
// after another on the thread that posts them (the user-interface thread). Handling is a double
// dispatch: the handler asks the event to dispatch itself, and each event class calls the one
// handler operation made for it. The operations here do nothing; the server handler overrides
// them.
//
// A long chain of events (each posting the next) may pause between two events when the handler
// says so (ShouldPauseHandling: the process is asked to quit); the events left stay queued, in
// their order, and HandleQueued goes on with them later (ScheduleResume).

#include "platform/RuntimeClass.h"

#include <memory>

class CGameEvent;
class CGEQueue;
class CPlayer;

class CGEXXChangeState;
class CGEMMAutoChangeState;
class CGEMMNextPeriod;
class CGEMMUpdateToDo;
class CGEMMTreatTimer;
class CGEMMSchedule;
class CGESMTimeLog;
class CGESMClientInfo;
class CGEMMStartGameOrQuester;
class CGESMAnswerBancrupt;
class CGESM_PGX_StageDone;
class CGESM_PGX_Contract;
class CGESM_PGX_PlotInput;
class CGESM_PGX_Chat;
class CGESM_Logging;
class CGEMMStateReached;
class CGESMQuesterDone;
class CGESMAdressDone;

class CGEHandler : public CObject {
    VX_DECLARE_CLASS(CGEHandler)
public:
    CGEHandler();
    // Deletes the queue and every event still in it.
    ~CGEHandler() override;
    CGEHandler(const CGEHandler&) = delete;
    CGEHandler& operator=(const CGEHandler&) = delete;

    // Calls the event's Dispatch with this handler. Virtual so that a handler class can see
    // every event first.
    virtual void HandleEvent(CGameEvent* event);
    // On an idle handler the event (and whatever its handling posts) is handled before the
    // call returns; otherwise it is queued and handled by the
    // handling loop already running further up the call stack. An exception from a handling
    // removes and deletes that event, the remaining events are still handled, and the first
    // exception is then raised to the caller.
    virtual void PostEvent(std::unique_ptr<CGameEvent> event);
    // Handles the queued events, in order, until none is left or the handling pauses; the
    // first exception of a handling is raised at the end, as by PostEvent.
    void HandleQueued();

    // One operation per event class with handling; sender is the client the event came from
    // (null for the server's own events).
    virtual void OnChangeState(CPlayer* sender, CGEXXChangeState* event);
    virtual void OnAutoChangeState(CPlayer* sender, CGEMMAutoChangeState* event);
    virtual void OnNextPeriod(CPlayer* sender, CGEMMNextPeriod* event);
    virtual void OnUpdateToDo(CPlayer* sender, CGEMMUpdateToDo* event);
    virtual void OnTreatTimer(CPlayer* sender, CGEMMTreatTimer* event);
    virtual void OnSchedule(CPlayer* sender, CGEMMSchedule* event);
    virtual void OnTimeLog(CPlayer* sender, CGESMTimeLog* event);
    virtual void OnClientInfo(CPlayer* sender, CGESMClientInfo* event);
    virtual void OnStartGameOrQuester(CPlayer* sender, CGEMMStartGameOrQuester* event);
    virtual void OnAnswerBancrupt(CPlayer* sender, CGESMAnswerBancrupt* event);
    virtual void OnStageDone(CPlayer* sender, CGESM_PGX_StageDone* event);
    virtual void OnContract(CPlayer* sender, CGESM_PGX_Contract* event);
    virtual void OnPlotInput(CPlayer* sender, CGESM_PGX_PlotInput* event);
    virtual void OnChat(CPlayer* sender, CGESM_PGX_Chat* event);
    virtual void OnLogging(CPlayer* sender, CGESM_Logging* event);
    virtual void OnStateReached(CPlayer* sender, CGEMMStateReached* event);
    virtual void OnQuesterDone(CPlayer* sender, CGESMQuesterDone* event);
    virtual void OnAdressDone(CPlayer* sender, CGESMAdressDone* event);

    // The queue, null until the first event is posted.
    std::unique_ptr<CGEQueue> m_queue;

protected:
    // Asked between two events: true when the handling should pause now. Here: never.
    virtual bool ShouldPauseHandling() const { return false; }
    // The handling paused with events queued: HandleQueued must run later. Here: nothing.
    virtual void ScheduleResume() {}
};
