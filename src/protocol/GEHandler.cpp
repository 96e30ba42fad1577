/*
 * Runs posted events one at a time, even when handling one posts others. PostEvent queues the
 * event and starts HandleQueued only if the queue was empty before; HandleQueued keeps each event
 * at the head until its handling is over. A non-empty queue thus tells a nested PostEvent that it
 * must only queue.
 */
#include "protocol/GEHandler.h"

#include "protocol/GEQueue.h"
#include "protocol/GameEvent.h"

#include <exception>

VX_IMPLEMENT_CLASS_NOCREATE(CGEHandler, CObject)

CGEHandler::CGEHandler() = default;

// Defined here, where CGEQueue is complete, as deleting the queue needs.
CGEHandler::~CGEHandler() = default;

void CGEHandler::HandleEvent(CGameEvent* event) { event->Dispatch(*this); }

void CGEHandler::PostEvent(std::unique_ptr<CGameEvent> event)
{
    if (!event)
        return;
    if (!m_queue)
        m_queue = std::make_unique<CGEQueue>();
    // Must be read before the insertion, after which the queue is never empty.
    const bool busy = m_queue->HasEvents();
    m_queue->Insert(std::move(event));
    if (busy)
        return;  // the handling loop further up this thread's call stack (or resumed) takes it
    HandleQueued();
}

void CGEHandler::HandleQueued()
{
    std::exception_ptr firstError;
    bool handled = false;
    // The queue is looked up afresh in each round, so events posted by the last handling are seen;
    // it is null when nothing was ever posted.
    while (CGameEvent* head = m_queue ? m_queue->PeekHead() : nullptr) {
        // At least one event is handled per call, so a resumed chain advances even while a pause
        // is still wanted.
        if (handled && ShouldPauseHandling()) {
            ScheduleResume();
            break;
        }
        handled = true;
        try {
            HandleEvent(head);
        } catch (...) {
            // The failed event must leave the head, or every later event would only be queued.
            if (!firstError)
                firstError = std::current_exception();
        }
        m_queue->PopHead();  // deletes the event handled
    }
    // Only the first error is kept; it waits until the loop has ended, by a pause or an empty
    // queue.
    if (firstError)
        std::rethrow_exception(firstError);
}

void CGEHandler::OnChangeState(CPlayer*, CGEXXChangeState*) {}
void CGEHandler::OnAutoChangeState(CPlayer*, CGEMMAutoChangeState*) {}
void CGEHandler::OnNextPeriod(CPlayer*, CGEMMNextPeriod*) {}
void CGEHandler::OnUpdateToDo(CPlayer*, CGEMMUpdateToDo*) {}
void CGEHandler::OnTreatTimer(CPlayer*, CGEMMTreatTimer*) {}
void CGEHandler::OnSchedule(CPlayer*, CGEMMSchedule*) {}
void CGEHandler::OnTimeLog(CPlayer*, CGESMTimeLog*) {}
void CGEHandler::OnClientInfo(CPlayer*, CGESMClientInfo*) {}
void CGEHandler::OnStartGameOrQuester(CPlayer*, CGEMMStartGameOrQuester*) {}
void CGEHandler::OnAnswerBancrupt(CPlayer*, CGESMAnswerBancrupt*) {}
void CGEHandler::OnStageDone(CPlayer*, CGESM_PGX_StageDone*) {}
void CGEHandler::OnContract(CPlayer*, CGESM_PGX_Contract*) {}
void CGEHandler::OnPlotInput(CPlayer*, CGESM_PGX_PlotInput*) {}
void CGEHandler::OnChat(CPlayer*, CGESM_PGX_Chat*) {}
void CGEHandler::OnLogging(CPlayer*, CGESM_Logging*) {}
void CGEHandler::OnStateReached(CPlayer*, CGEMMStateReached*) {}
void CGEHandler::OnQuesterDone(CPlayer*, CGESMQuesterDone*) {}
void CGEHandler::OnAdressDone(CPlayer*, CGESMAdressDone*) {}
