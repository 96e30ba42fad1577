/*
 * Builds, archives and dumps the messages that steer a client through a treatment. Constructors
 * set the inherited treatmentNumber in their body, since a base member cannot stand in the
 * initializer list. Each Serialize goes through the base fields and then its own, one
 * SerializeField call serving both directions, so the order of the calls is the stream format. The
 * checker message differs from the others because it owns a nested input event, which needs its
 * own cloning, loading and dumping.
 */
#include "protocol/StageMessages.h"

#include "core/objects/VersionArchive.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/EventFields.h"
#include "protocol/InputMessages.h"
#include "treatment/params/StateNames.h"

VX_IMPLEMENT_CLASS(CGEMS_PGX_GoStage, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMS_PGX_PeriodParameters, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMS_PGX_CheckerMessage, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMS_PGX_StartExtProgram, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMS_PGX_Unlock, CGameEvent)

namespace {
// The period and state lines that most of these messages begin with.
void WritePeriodAndState(CStdioFile& file, const std::string& linePrefix, int32_t period,
                         int32_t state)
{
    // The caller passes the finished line prefix, so MakeLinePrefix must already have been
    // applied.
    file.WriteString(linePrefix + StrFormat("m_period\t%d\n", period));
    file.WriteString(linePrefix + "m_state\t" + GetStateName(state) + "\n");
}
}  // namespace

// CGEMS_PGX_GoStage

CGEMS_PGX_GoStage::CGEMS_PGX_GoStage(int32_t treatmentNumber, int32_t period, int32_t state)
    : m_period(period), m_state(state)
{
    // The parameter hides the member of the same name; without this-> the line would assign the
    // parameter to itself.
    this->treatmentNumber = treatmentNumber;
}

void CGEMS_PGX_GoStage::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_period);
    SerializeField(ar, m_state);
}

void CGEMS_PGX_GoStage::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    WritePeriodAndState(file, MakeLinePrefix(prefix), m_period, m_state);
}

// CGEMS_PGX_CheckerMessage

CGEMS_PGX_CheckerMessage::CGEMS_PGX_CheckerMessage() = default;

// The input stays with the caller; the message holds its own clone, so it can outlive the event it
// answers.
CGEMS_PGX_CheckerMessage::CGEMS_PGX_CheckerMessage(int32_t treatmentNumber, int32_t period,
                                                   int32_t state, int32_t checkerID,
                                                   const CGESM_PGX_ButtonPressed* input)
    : m_period(period), m_state(state), m_checkerID(checkerID), m_buttonPressedEvent(CloneAs(input))
{
    this->treatmentNumber = treatmentNumber;
}

// Defined here and not in the header, where CGESM_PGX_ButtonPressed is only declared: unique_ptr
// needs the complete type to delete it.
CGEMS_PGX_CheckerMessage::~CGEMS_PGX_CheckerMessage() = default;

void CGEMS_PGX_CheckerMessage::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_period);
    SerializeField(ar, m_state);
    SerializeField(ar, m_checkerID);
    // The nested input has separate calls for the two directions and comes last, after the three
    // numbers.
    if (ar.IsStoring()) {
        StoreObject(ar, m_buttonPressedEvent.get());
        return;
    }
    // The old input goes before the new one is read, so a load that throws leaves no input behind
    // instead of a stale one.
    m_buttonPressedEvent.reset();
    m_buttonPressedEvent = LoadObjectAs<CGESM_PGX_ButtonPressed>(ar);
}

// The copy constructor is deleted because of the owned input, so the copy is built through the
// constructor that clones it.
CGEMS_PGX_CheckerMessage* CGEMS_PGX_CheckerMessage::Clone() const
{
    auto copy = std::make_unique<CGEMS_PGX_CheckerMessage>(treatmentNumber, m_period, m_state,
                                                           m_checkerID, m_buttonPressedEvent.get());
    // This class declares no CopyFrom of its own, so this is the inherited one; the fields
    // declared here were already set by the constructor. Until release the unique_ptr frees the
    // copy if something throws.
    copy->CopyFrom(*this);
    return copy.release();
}

void CGEMS_PGX_CheckerMessage::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    WritePeriodAndState(file, l, m_period, m_state);
    file.WriteString(l + StrFormat("m_checkerID\t%d\n", m_checkerID));
    // Takes the raw prefix and not l, because a message's WriteText makes its line prefix itself.
    if (m_buttonPressedEvent)
        m_buttonPressedEvent->WriteText(file, prefix + "m_buttonPressedEvent\t");
}

// CGEMS_PGX_StartExtProgram

CGEMS_PGX_StartExtProgram::CGEMS_PGX_StartExtProgram(int32_t treatmentNumber, int32_t period,
                                                     int32_t state, int32_t programID,
                                                     std::string commandLine,
                                                     std::string currentDirectory)
    : m_period(period),
      m_state(state),
      m_programID(programID),
      m_commandLine(std::move(commandLine)),
      m_currentDirectory(std::move(currentDirectory))
{
    this->treatmentNumber = treatmentNumber;
}

void CGEMS_PGX_StartExtProgram::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_period);
    SerializeField(ar, m_state);
    SerializeField(ar, m_programID);
    SerializeField(ar, m_commandLine);
    SerializeField(ar, m_currentDirectory);
}

void CGEMS_PGX_StartExtProgram::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    WritePeriodAndState(file, l, m_period, m_state);
    file.WriteString(l + StrFormat("m_programID\t%d\n", m_programID));
    file.WriteString(l + "m_commandLine\t" + m_commandLine + "\n");
    file.WriteString(l + "m_currentDirectory\t" + m_currentDirectory + "\n");
}
