/*
 * Implements what a subject's client reports back: finished stages, contracts, plot input and chat
 * entries, built on a common button-press record. A received message is first filled by Serialize,
 * then MakeSafeFromClient resets its routing fields and cleans its texts, and Dispatch finally
 * hands it with its sender to the matching handler operation. Each Serialize and WriteText runs
 * its base version first, so a record is a chain of base fields, button fields and own fields.
 * Reading and storing share one field order, which has to stay the same on both sides of a
 * connection.
 */
#include "protocol/InputMessages.h"

#include "core/objects/VersionArchive.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/ClientTexts.h"
#include "protocol/EventFields.h"
#include "protocol/GEHandler.h"
#include "treatment/params/StateNames.h"

#include <cmath>

VX_IMPLEMENT_CLASS(CGESM_PGX_ButtonPressed, CGameEvent)
VX_IMPLEMENT_CLASS(CGESM_PGX_StageDone, CGESM_PGX_ButtonPressed)
VX_IMPLEMENT_CLASS(CGESM_PGX_Contract, CGESM_PGX_ButtonPressed)
VX_IMPLEMENT_CLASS(EEXPlotObjectInput, EEXObject)
VX_IMPLEMENT_CLASS(CGESM_PGX_PlotInput, CGESM_PGX_ButtonPressed)
VX_IMPLEMENT_CLASS(CGESM_PGX_Chat, CGESM_PGX_ButtonPressed)

namespace {
// The first version whose stage-done records carry the unlock flag.
constexpr int32_t kFirstVersionWithUnlock = 40;

std::string StateLine(const std::string& linePrefix, int32_t state)
{
    return linePrefix + "m_state\t" + GetStateName(state) + "\n";
}

// The integer part of a time, as the dump writes it: toward zero, for every double (a client's
// value may be anything, also beyond the range of an integer or not a number).
std::string IntegerPartText(double value) { return StrFormat("%.0f", std::trunc(value) + 0.0); }
}  // namespace

// CGESM_PGX_ButtonPressed

void CGESM_PGX_ButtonPressed::Serialize(CVersionArchive& ar)
{
    // SerializeField works in both directions, so these lines serve loading and storing alike.
    // Moving one changes the record layout of every class derived from this one.
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_IDsOfAcceptedCheckers);
    SerializeField(ar, m_period);
}

// A transient event gets no lines from the base, but the lines added here and in the derived
// classes are still written.
void CGESM_PGX_ButtonPressed::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(FormatListLine(l, "m_IDsOfAcceptedCheckers", m_IDsOfAcceptedCheckers));
    file.WriteString(l + StrFormat("m_period\t%d\n", m_period));
}

// CGESM_PGX_StageDone

CGESM_PGX_StageDone::CGESM_PGX_StageDone(int32_t treatmentNumber, int32_t period, int32_t state)
    : m_state(state)
{
    this->treatmentNumber = treatmentNumber;
    m_period = period;
}

void CGESM_PGX_StageDone::Serialize(CVersionArchive& ar)
{
    CGESM_PGX_ButtonPressed::Serialize(ar);
    SerializeField(ar, m_state);
    SerializeField(ar, m_windowID);
    SerializeField(ar, m_buttonID);
    // Storing writes the flag whatever the archive's version. When loading, a version 39 record
    // goes straight from the button id to the modifications, while a version 40 record has the
    // flag between them; reading it from the older record would shift everything after it. The
    // flag is set to 0 in that case so that an object loaded a second time keeps no earlier value.
    if (ar.IsStoring() || ar.GetVersion() >= kFirstVersionWithUnlock)
        SerializeField(ar, m_doUnlockD);
    else
        m_doUnlockD = 0;
    m_modifications.Serialize(ar);
}

// MakeSafeFromClient leaves m_sender null, so a received event must get its sender before it is
// dispatched.
void CGESM_PGX_StageDone::Dispatch(CGEHandler& handler) { handler.OnStageDone(m_sender, this); }

void CGESM_PGX_StageDone::MakeSafeFromClient()
{
    CGESM_PGX_ButtonPressed::MakeSafeFromClient();
    CleanClientTexts(m_modifications);
}

// The dump leaves out the modifications; they are found only in the stored record.
void CGESM_PGX_StageDone::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGESM_PGX_ButtonPressed::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(StateLine(l, m_state));
    file.WriteString(l + StrFormat("m_windowID\t%d\n", m_windowID));
    file.WriteString(l + StrFormat("m_buttonID\t%d\n", m_buttonID));
    file.WriteString(l + StrFormat("m_doUnlockD\t%d\n", m_doUnlockD));
}

// CGESM_PGX_Contract

void CGESM_PGX_Contract::Serialize(CVersionArchive& ar)
{
    CGESM_PGX_ButtonPressed::Serialize(ar);
    SerializeField(ar, m_state);
    SerializeField(ar, m_userTime);
    SerializeField(ar, m_eventTime);
    SerializeField(ar, m_windowID);
    SerializeField(ar, m_buttonID);
    SerializeField(ar, m_action);
    m_record.Serialize(ar);
    SerializeField(ar, m_recordIDs);
}

CGESM_PGX_Contract* CGESM_PGX_Contract::Clone() const
{
    // The copy starts with default values and takes over just what CopyFrom lists, so a field
    // added to the class but not to CopyFrom would be missing from clones. Until release, the
    // unique_ptr frees the copy if copying throws.
    auto copy = std::make_unique<CGESM_PGX_Contract>();
    copy->CopyFrom(*this);
    return copy.release();
}

void CGESM_PGX_Contract::CopyFrom(const CGESM_PGX_Contract& other)
{
    if (&other == this)
        return;
    // This call covers the six base fields only. The two fields of the button-press class are
    // therefore copied by hand below, before the contract's own.
    CGameEvent::CopyFrom(other);
    m_IDsOfAcceptedCheckers.Copy(other.m_IDsOfAcceptedCheckers);
    m_period = other.m_period;
    m_state = other.m_state;
    m_userTime = other.m_userTime;
    m_eventTime = other.m_eventTime;
    m_windowID = other.m_windowID;
    m_buttonID = other.m_buttonID;
    m_action = other.m_action;
    m_record = other.m_record;
    m_recordIDs.Copy(other.m_recordIDs);
}

void CGESM_PGX_Contract::Dispatch(CGEHandler& handler) { handler.OnContract(m_sender, this); }

void CGESM_PGX_Contract::MakeSafeFromClient()
{
    CGESM_PGX_ButtonPressed::MakeSafeFromClient();
    CleanClientTexts(m_record);
}

void CGESM_PGX_Contract::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGESM_PGX_ButtonPressed::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(StateLine(l, m_state));
    file.WriteString(l + StrFormat("m_userTime\t%d\n", m_userTime));
    // The time is a double and is cut toward zero: 12.9 is written as 12. For -0.4 the cut gives a
    // negative zero, which adding 0.0 turns into plain zero, so the line shows 0 and not -0.
    file.WriteString(l + "m_eventTime\t" + IntegerPartText(m_eventTime) + "\n");
    file.WriteString(l + StrFormat("m_windowID\t%d\n", m_windowID));
    file.WriteString(l + StrFormat("m_buttonID\t%d\n", m_buttonID));
    static const char* const kActionNames[] = {"ContractMake", "ContractNoMake", "ContractSelecte",
                                               "ContractNoSelect"};
    // The action comes from the record unchecked and serves as the index into the names, so the
    // range test must come first. A value outside it writes no action line at all. The names have
    // to stand in the order of the enumeration's values.
    if (m_action >= ContractMake && m_action <= ContractNoSelect)
        file.WriteString(l + "m_action\t" + kActionNames[m_action] + "\n");
    m_record.Dump(file, l);
    file.WriteString(FormatListLine(l, "m_recordIDs", m_recordIDs));
}

// EEXPlotObjectInput

void EEXPlotObjectInput::Serialize(CVersionArchive& ar)
{
    // A plot object is no game event: it has no base fields to store and starts directly with its
    // element id. Its class is known from the object record that the plot input message wraps
    // around it.
    SerializeField(ar, m_elementID);
    SerializeField(ar, m_contextTables);
    SerializeField(ar, m_contextRecords);
}

void EEXPlotObjectInput::CopyFrom(const EEXPlotObjectInput& other)
{
    if (&other == this)
        return;
    m_elementID = other.m_elementID;
    m_contextTables = other.m_contextTables;
    m_contextRecords.Copy(other.m_contextRecords);
}

// CGESM_PGX_PlotInput

CGESM_PGX_PlotInput::CGESM_PGX_PlotInput(const CGESM_PGX_PlotInput& other)
    : CGESM_PGX_ButtonPressed(other),
      m_state(other.m_state),
      m_modifications(other.m_modifications),
      m_doUnlock(other.m_doUnlock)
{
    // The list owns its objects through unique pointers, so each one is cloned and the two
    // messages share none. Changing or destroying one message leaves the other's plot objects
    // alone.
    m_plotObjects.reserve(other.m_plotObjects.size());
    for (const auto& object : other.m_plotObjects)
        m_plotObjects.emplace_back(CloneAs(object.get()));
}

CGESM_PGX_PlotInput::~CGESM_PGX_PlotInput() = default;

void CGESM_PGX_PlotInput::Serialize(CVersionArchive& ar)
{
    CGESM_PGX_ButtonPressed::Serialize(ar);
    SerializeField(ar, m_state);
    m_modifications.Serialize(ar);
    if (ar.IsStoring()) {
        // The list is stored as an int32 count followed by one object record per element; two plot
        // objects give the number 2 and then two records.
        ar.WriteInt32(int32_t(m_plotObjects.size()));
        for (const auto& object : m_plotObjects)
            StoreObject(ar, object.get());
    } else {
        // Loading replaces the list; without clearing, objects from an earlier load would stay in
        // front of the new ones.
        m_plotObjects.clear();
        const int32_t count = ar.ReadElementCount();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<EEXPlotObjectInput> object = LoadObjectAs<EEXPlotObjectInput>(ar);
            // A null record can be read without an error but would put an empty pointer into the
            // list. Refusing it as damage means that a loaded list holds real objects only.
            if (!object)
                throw CArchiveException(CArchiveException::badClass, "no plot object");
            m_plotObjects.push_back(std::move(object));
        }
    }
    // The unlock flag comes after the plot objects here and is read for every version, unlike the
    // flag of the stage-done record.
    SerializeField(ar, m_doUnlock);
}

void CGESM_PGX_PlotInput::Dispatch(CGEHandler& handler) { handler.OnPlotInput(m_sender, this); }

void CGESM_PGX_PlotInput::MakeSafeFromClient()
{
    CGESM_PGX_ButtonPressed::MakeSafeFromClient();
    CleanClientTexts(m_modifications);
}

// Only the state is added to the button fields; the modifications, the plot objects and the unlock
// flag do not appear in the dump.
void CGESM_PGX_PlotInput::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGESM_PGX_ButtonPressed::WriteText(file, prefix);
    file.WriteString(StateLine(MakeLinePrefix(prefix), m_state));
}

// CGESM_PGX_Chat

void CGESM_PGX_Chat::Serialize(CVersionArchive& ar)
{
    CGESM_PGX_ButtonPressed::Serialize(ar);
    SerializeField(ar, m_state);
    SerializeField(ar, m_userTime);
    SerializeField(ar, m_windowID);
    // The entry writes and reads its own fields in place, without a class name in front, so it
    // can't be null or of another class.
    m_entry.Serialize(ar);
}

void CGESM_PGX_Chat::Dispatch(CGEHandler& handler) { handler.OnChat(m_sender, this); }

void CGESM_PGX_Chat::MakeSafeFromClient()
{
    CGESM_PGX_ButtonPressed::MakeSafeFromClient();
    // The entry's texts are cleaned here, before Dispatch and WriteText pass them on to the
    // handler or a file.
    CleanClientTexts(m_entry);
}

void CGESM_PGX_Chat::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGESM_PGX_ButtonPressed::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(StateLine(l, m_state));
    file.WriteString(l + StrFormat("m_userTime\t%d\n", m_userTime));
    file.WriteString(l + StrFormat("m_windowID\t%d\n", m_windowID));
    m_entry.Dump(file, l);
}
