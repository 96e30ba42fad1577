#pragma once
// Events the server posts to its own handler for work that has to wait until the event being
// handled is finished. They are never sent to a client. All but CGEMMStartGameOrQuester and
// CGEMMEndReplay are transient (made transient by every constructor, the default one included).

#include "protocol/GameEvent.h"

#include <cstdint>

class CGOrQHandler;

// Moves one client (player >= 0) or the clients the handler chooses (-1) to a state.
class CGEMMAutoChangeState : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMAutoChangeState)
public:
    CGEMMAutoChangeState();
    CGEMMAutoChangeState(int32_t player, int32_t oldState, int32_t newState);

    // Base fields, then player, oldState, newState (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEMMAutoChangeState* Clone() const override { return new CGEMMAutoChangeState(*this); }
    void Dispatch(CGEHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t player = -1;
    int32_t oldState = 0;
    int32_t newState = 0;
};

// Starts the next period of a treatment. Owner -1: posting it drops every waiting event whose
// owner is -1 or a client index.
class CGEMMNextPeriod : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMNextPeriod)
public:
    CGEMMNextPeriod();
    CGEMMNextPeriod(int32_t treatmentNumber, int32_t nextPeriodNr);

    // Base fields, then nextPeriodNr (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEMMNextPeriod* Clone() const override { return new CGEMMNextPeriod(*this); }
    int GetPriority() const override { return 1; }
    void Dispatch(CGEHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t nextPeriodNr = 0;
};

// Lets the scheduler tick after the current event.
class CGEMMSchedule : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMSchedule)
public:
    CGEMMSchedule();
    CGEMMSchedule* Clone() const override { return new CGEMMSchedule(*this); }
    int GetPriority() const override { return -1; }
    void Dispatch(CGEHandler& handler) override;
};

// A client reached a state. The owner is the client's index, so a newer one for the same client
// replaces an older one still waiting.
class CGEMMStateReached : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMStateReached)
public:
    CGEMMStateReached();
    CGEMMStateReached(CPlayer* sender, int32_t handlerId, int32_t period, int32_t newState,
                      int32_t owner);

    // Base fields, then period and newState (int32); m_handlerId is not stored.
    void Serialize(CVersionArchive& ar) override;
    CGEMMStateReached* Clone() const override { return new CGEMMStateReached(*this); }
    int GetPriority() const override { return 1; }
    void Dispatch(CGEHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    // Id of the treatment or questionnaire the client belonged to when it reached the state.
    int32_t m_handlerId = -1;
    int32_t period = 0;
    int32_t newState = 0;
};

// A tick of the server's timer.
class CGEMMTreatTimer : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMTreatTimer)
public:
    CGEMMTreatTimer();
    CGEMMTreatTimer* Clone() const override { return new CGEMMTreatTimer(*this); }
    void Dispatch(CGEHandler& handler) override;
};

// Refreshes the views of the documents that wait for an update.
class CGEMMUpdateToDo : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMUpdateToDo)
public:
    CGEMMUpdateToDo();
    CGEMMUpdateToDo* Clone() const override { return new CGEMMUpdateToDo(*this); }
    int GetPriority() const override { return -1; }
    void Dispatch(CGEHandler& handler) override;
};

// Starts a prepared treatment or questionnaire.
class CGEMMStartGameOrQuester : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMStartGameOrQuester)
public:
    CGEMMStartGameOrQuester() = default;
    explicit CGEMMStartGameOrQuester(CGOrQHandler* handler) : m_handler(handler) {}

    // Base fields only; reading leaves no handler.
    void Serialize(CVersionArchive& ar) override;
    CGEMMStartGameOrQuester* Clone() const override { return new CGEMMStartGameOrQuester(*this); }
    void Dispatch(CGEHandler& handler) override;

    // Not owned, not stored.
    CGOrQHandler* m_handler = nullptr;
};

// Marks the end of a replay; read by name and ignored by the handler.
class CGEMMEndReplay : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMEndReplay)
public:
    CGEMMEndReplay() = default;
    CGEMMEndReplay* Clone() const override { return new CGEMMEndReplay(*this); }
};
