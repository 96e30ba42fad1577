/*
 * Gives the server's own events their construction, storing, dispatch and text dump. A dispatched
 * event calls the one handler method meant for its class and passes its m_sender and itself, so
 * the work is done in the handler and the event only carries data. Where a class adds stored or
 * dumped fields, the base part comes first and its own fields follow; one Serialize serves both
 * loading and storing, so both directions keep the same order.
 */
#include "protocol/InternalEvents.h"

#include "core/objects/VersionArchive.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/EventFields.h"
#include "protocol/GEHandler.h"
#include "treatment/params/StateNames.h"

VX_IMPLEMENT_CLASS(CGEMMAutoChangeState, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMNextPeriod, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMSchedule, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMStateReached, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMTreatTimer, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMUpdateToDo, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMStartGameOrQuester, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMEndReplay, CGameEvent)

// CGEMMAutoChangeState

CGEMMAutoChangeState::CGEMMAutoChangeState() { m_transient = 1; }

CGEMMAutoChangeState::CGEMMAutoChangeState(int32_t player, int32_t oldState, int32_t newState)
    : player(player), oldState(oldState), newState(newState)
{
    // This constructor does not delegate to the default one, so it has to set the flag itself;
    // without this line, events built with values would not be transient.
    m_transient = 1;
}

void CGEMMAutoChangeState::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    // The order of these three calls is the stored layout: swapping two would misread records
    // stored before.
    SerializeField(ar, player);
    SerializeField(ar, oldState);
    SerializeField(ar, newState);
}

void CGEMMAutoChangeState::Dispatch(CGEHandler& handler)
{
    handler.OnAutoChangeState(m_sender, this);
}

void CGEMMAutoChangeState::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    // The player is dumped as a number, so -1 shows as it is, while both states are dumped by
    // name.
    file.WriteString(l + StrFormat("player\t%d\n", player));
    file.WriteString(l + "oldState\t" + GetStateName(oldState) + "\n");
    file.WriteString(l + "newState\t" + GetStateName(newState) + "\n");
}

// CGEMMNextPeriod

CGEMMNextPeriod::CGEMMNextPeriod()
{
    m_transient = 1;
    owner = -1;
}

// Delegating first brings in the transient flag and the owner -1; only the two values are left to
// set.
CGEMMNextPeriod::CGEMMNextPeriod(int32_t treatmentNumber, int32_t nextPeriodNr) : CGEMMNextPeriod()
{
    // The parameters hide the members of the same name, so this-> is needed to reach the members.
    this->treatmentNumber = treatmentNumber;
    this->nextPeriodNr = nextPeriodNr;
}

void CGEMMNextPeriod::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, nextPeriodNr);
}

void CGEMMNextPeriod::Dispatch(CGEHandler& handler) { handler.OnNextPeriod(m_sender, this); }

void CGEMMNextPeriod::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    file.WriteString(MakeLinePrefix(prefix) + StrFormat("nextPeriodNr\t%d\n", nextPeriodNr));
}

// CGEMMSchedule

CGEMMSchedule::CGEMMSchedule() { m_transient = 1; }

void CGEMMSchedule::Dispatch(CGEHandler& handler) { handler.OnSchedule(m_sender, this); }

// CGEMMStateReached

CGEMMStateReached::CGEMMStateReached() { m_transient = 1; }

CGEMMStateReached::CGEMMStateReached(CPlayer* sender, int32_t handlerId, int32_t period,
                                     int32_t newState, int32_t owner)
    : m_handlerId(handlerId), period(period), newState(newState)
{
    m_transient = 1;
    // Sender and owner are inherited members, which an initializer list cannot name, hence the
    // assignments in the body.
    m_sender = sender;
    this->owner = owner;
}

void CGEMMStateReached::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    // Since m_handlerId is left out, loading into a default-constructed event leaves it at -1.
    SerializeField(ar, period);
    SerializeField(ar, newState);
}

void CGEMMStateReached::Dispatch(CGEHandler& handler) { handler.OnStateReached(m_sender, this); }

void CGEMMStateReached::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + StrFormat("period\t%d\n", period));
    file.WriteString(l + "newState\t" + GetStateName(newState) + "\n");
}

// CGEMMTreatTimer, CGEMMUpdateToDo

CGEMMTreatTimer::CGEMMTreatTimer() { m_transient = 1; }

void CGEMMTreatTimer::Dispatch(CGEHandler& handler) { handler.OnTreatTimer(m_sender, this); }

CGEMMUpdateToDo::CGEMMUpdateToDo() { m_transient = 1; }

void CGEMMUpdateToDo::Dispatch(CGEHandler& handler) { handler.OnUpdateToDo(m_sender, this); }

// CGEMMStartGameOrQuester

void CGEMMStartGameOrQuester::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    // A stored pointer would mean nothing to a reader, so loading clears it; storing leaves the
    // event's handler untouched.
    if (ar.IsLoading())
        m_handler = nullptr;
}

void CGEMMStartGameOrQuester::Dispatch(CGEHandler& handler)
{
    // m_handler may be null here, after loading or default construction.
    handler.OnStartGameOrQuester(m_sender, this);
}
