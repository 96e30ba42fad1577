/*
 * Archives session messages, dumps some of them as text and passes two kinds on to a CGEHandler.
 * Each Serialize and WriteText in these definitions runs the base class first and then adds its
 * own fields; a class without its own Serialize relies on the base alone. Storing and loading must
 * go through the fields in the same order and width, because nothing written here names or
 * delimits them. Dispatch calls the handler operation for the message's type with the stored
 * sender and the message itself.
 */
#include "protocol/SessionMessages.h"

#include "core/text/TextUtil.h"
#include "core/objects/VersionArchive.h"
#include "platform/StdioFile.h"
#include "protocol/EventFields.h"
#include "protocol/GEHandler.h"
#include "treatment/params/StateNames.h"

VX_IMPLEMENT_CLASS(CGEMSFirstInfoToClient, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSIDInfo, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSTime, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSUnBancrupt, CGameEvent)
VX_IMPLEMENT_CLASS(CGESMAnswerBancrupt, CGameEvent)
VX_IMPLEMENT_CLASS(CGEXXChangeState, CGameEvent)

void CGEMSFirstInfoToClient::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(m_sessionName);
        ar.WriteInt32(m_versioOK);
    } else {
        m_sessionName = ar.ReadString();
        m_versioOK = ar.ReadInt32();
    }
}

void CGEMSFirstInfoToClient::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + "m_sessionName\t" + m_sessionName + "\n");
    // Any nonzero flag is shown as true, so the dump does not keep the exact number.
    file.WriteString(l + "m_versioOK\t" + TrueFalseText(m_versioOK != 0) + "\n");
}

void CGEMSTime::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_secondsLeft);
        // Only the low half of the flag goes out: 1 arrives as 1, but 65536 would arrive as 0, so
        // nonzero flags must have a bit set in the low 16.
        ar.WriteWord(uint16_t(uint32_t(m_pastDeadline)));
    } else {
        // The narrowing restores the sign: -5 is written as 0xFFFFFFFB, its low half 0xFFFB
        // becomes -5 again.
        m_secondsLeft = int16_t(uint16_t(uint32_t(ar.ReadInt32())));
        m_pastDeadline = ar.ReadWord();
    }
}

void CGEMSUnBancrupt::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteInt32(changeSubject);
    else
        changeSubject = ar.ReadInt32();
}

void CGEMSUnBancrupt::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    file.WriteString(MakeLinePrefix(prefix) + "changeSubject\t" + YesNoText(changeSubject != 0) +
                     "\n");
}

void CGESMAnswerBancrupt::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeInt16(ar, m_showupfeeQuestion);
    SerializeInt16(ar, m_answerYes);
}

void CGESMAnswerBancrupt::Dispatch(CGEHandler& handler)
{
    handler.OnAnswerBancrupt(m_sender, this);
}

void CGESMAnswerBancrupt::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + "m_showupfeeQuestion\t" + YesNoText(m_showupfeeQuestion != 0) + "\n");
    file.WriteString(l + "m_answerYes\t" + YesNoText(m_answerYes != 0) + "\n");
}

void CGEXXChangeState::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteInt32(newState);
    else
        newState = ar.ReadInt32();
}

void CGEXXChangeState::Dispatch(CGEHandler& handler) { handler.OnChangeState(m_sender, this); }

void CGEXXChangeState::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    // The state goes out as a number but is dumped by name, so the text alone does not give back
    // an unknown state.
    file.WriteString(MakeLinePrefix(prefix) + "newState\t" + GetStateName(newState) + "\n");
}
