/*
 * Loads, stores, cleans and dumps three kinds of client message and hands each to the event
 * handler. Serialize, MakeSafeFromClient and WriteText run the base class's step first and then
 * treat the class's own fields. Dispatch completes the handler's double dispatch: it passes the
 * stored sender and the message to the one operation for its class.
 */
#include "protocol/ClientInfoMessages.h"

#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/ClientTexts.h"
#include "protocol/EventFields.h"
#include "protocol/GEHandler.h"

VX_IMPLEMENT_CLASS(CGESMClientInfo, CGameEvent)
VX_IMPLEMENT_CLASS(CGESMTimeLog, CGameEvent)
VX_IMPLEMENT_CLASS(CGESM_Logging, CGameEvent)

// CGESMClientInfo

void CGESMClientInfo::Serialize(CVersionArchive& ar)
{
    // The same calls load and store, so their order is the record layout; swapping two would
    // misread records written in the old order.
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_name);
    SerializeField(ar, m_IPAddress);
    SerializeField(ar, m_version);
}

void CGESMClientInfo::Dispatch(CGEHandler& handler) { handler.OnClientInfo(m_sender, this); }

// Each text ends up as one field of one line: "Ann\tB" becomes "Ann B".
void CGESMClientInfo::MakeSafeFromClient()
{
    CGameEvent::MakeSafeFromClient();
    CleanClientText(m_name, EClientText::name);
    CleanClientText(m_IPAddress, EClientText::name);
    CleanClientText(m_version, EClientText::name);
}

void CGESMClientInfo::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + "m_name\t" + m_name + "\n");
    file.WriteString(l + "m_IPAddress\t" + m_IPAddress + "\n");
    file.WriteString(l + "m_version\t" + m_version + "\n");
}

// CGESMTimeLog

void CGESMTimeLog::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_descriptionStr);
}

// Takes its own field over by hand, so a field added to this class stays at its default in the
// copy unless it is added here.
CGESMTimeLog* CGESMTimeLog::Clone() const
{
    auto* copy = new CGESMTimeLog;
    copy->CopyFrom(*this);
    copy->m_descriptionStr = m_descriptionStr;
    return copy;
}

void CGESMTimeLog::Dispatch(CGEHandler& handler) { handler.OnTimeLog(m_sender, this); }

// Tabs stay because the text may hold several fields: "a\tb\nc" becomes "a\tb c".
void CGESMTimeLog::MakeSafeFromClient()
{
    CGameEvent::MakeSafeFromClient();
    CleanClientText(m_descriptionStr, EClientText::fields);
}

void CGESMTimeLog::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    file.WriteString(MakeLinePrefix(prefix) + "m_descriptionStr\t" + m_descriptionStr + "\n");
}

// CGESM_Logging

void CGESM_Logging::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_period);
    SerializeField(ar, m_errorCode);
    SerializeField(ar, m_errorParams);
}

void CGESM_Logging::Dispatch(CGEHandler& handler) { handler.OnLogging(m_sender, this); }

void CGESM_Logging::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + StrFormat("m_period\t%d\n", m_period));
    file.WriteString(l + StrFormat("m_errorCode\t%d\n", m_errorCode));
    // FormatListLine ends the line itself, so no line feed is added here.
    file.WriteString(FormatListLine(l, "m_errorParams", m_errorParams));
}
