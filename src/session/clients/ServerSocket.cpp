#include "session/clients/ServerSocket.h"

#include "calc/tables/DBModification.h"
#include "core/messages/Message.h"
#include "core/services/SystemHelpers.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GEHandler.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"

#include <cstdio>
#include <utility>

const char CGEServerSocket::kVersionMessage[] = "Client with  version %s connecting. My version %s";
const char CGEServerSocket::kNoVersionMessage[] =
    "Client \"%s\" at %s connecting without a version: its hello names none. My version %s";

CGEServerSocket::CGEServerSocket(CEventLoop& loop, CSocket&& connection, CGEHandler* handler,
                                 CClientMatcher* matcher)
    : CGESocket(loop, std::move(connection)), m_handler(handler), m_matcher(matcher)
{
    SetMaxUnsent(kMaxUnsentEvents);
}

CGEServerSocket::~CGEServerSocket() = default;

void CGEServerSocket::SetClientIdentity(const std::string& name, const std::string& ipAddress,
                                        const std::string& version)
{
    if (name != m_clientName) {
        const std::string oldName = std::exchange(m_clientName, name);
        if (m_matcher)
            m_matcher->OnConnectionRenamed(this, oldName);
    }
    m_clientIPAddress = ipAddress;
    m_clientVersion = version;
}

bool CGEServerSocket::Holds()
{
    CRunningSession* session = GetRunningSession();
    return !m_held.empty() || (session && session->HoldSendsOf(*this));
}

CGEServerSocket::COpenRun CGEServerSocket::CloseRunBefore(const CGameEvent* message)
{
    if (!m_holdsOpenRun || (message && IsUnlockOrClock(*message)))
        return {};
    m_holdsOpenRun = false;
    CHeldSend& held = m_held[m_openRunAt];
    held.runEnd = held.run->GetRecordCount();
    COpenRun open{held.run, held.target, held.runEnd};
    // A range that took nothing is dropped when nothing stands after it.
    if (held.runEnd == held.runBegin && m_openRunAt + 1 == m_held.size())
        m_held.pop_back();
    return open;
}

void CGEServerSocket::HoldRunOpen(COpenRun open)
{
    if (!open.run)
        return;
    m_held.push_back(CHeldSend{nullptr, nullptr, open.target, std::move(open.run), 0, open.begin});
    m_openRunAt = m_held.size() - 1;
    m_holdsOpenRun = true;
}

void CGEServerSocket::SendEvent(std::unique_ptr<CGameEvent> event)
{
    if (!Holds()) {
        CGESocket::SendEvent(std::move(event));
        return;
    }
    COpenRun open = CloseRunBefore(event.get());
    m_held.emplace_back();
    m_held.back().event = std::move(event);
    HoldRunOpen(std::move(open));
}

void CGEServerSocket::SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target)
{
    if (!Holds()) {
        CGESocket::SendRecord(std::move(record), target);
        return;
    }
    COpenRun open = CloseRunBefore(nullptr);
    m_held.push_back(CHeldSend{nullptr, std::move(record), target, nullptr, 0});
    HoldRunOpen(std::move(open));
}

void CGEServerSocket::SendRun(const std::shared_ptr<CPreparedRun>& run, int32_t target)
{
    if (!Holds()) {
        run->Seal();
        CGESocket::SendEvent(std::make_unique<CPreparedEntry>(
            std::shared_ptr<const CPreparedRun>(run), target, 0, run->GetRecordCount()));
        return;
    }
    CloseRunBefore(nullptr);
    HoldRunOpen({run, target, 0});
}

void CGEServerSocket::ReleaseHeldSends()
{
    std::vector<CHeldSend> held;
    held.swap(m_held);
    m_holdsOpenRun = false;
    for (std::unique_ptr<CGameEvent>& event : JoinTableChanges(held))
        CGESocket::SendEvent(std::move(event));
}

void CGEServerSocket::DropHeldSends()
{
    m_held.clear();
    m_holdsOpenRun = false;
}

void CGEServerSocket::OnEventsReceived()
{
    // Handling an event may remove this connection (a failed send, a takeover): it is looked
    // up again by its id before each further event.
    CEventLoop& loop = GetEventLoop();
    const uint64_t id = GetConnectionId();
    CGEHandler* handler = m_handler;
    for (CGEServerSocket* self = this; self;) {
        // While the session holds its files, a client's events wait in its connection (whose
        // bound holds a client back that sends on), behind the held turn; only the hello of a
        // new connection is answered now.
        const CRunningSession* session = GetRunningSession();
        if (session && session->IsHoldingFiles() && !self->m_clientName.empty())
            break;
        std::unique_ptr<CGameEvent> event = self->GetReceivedEvent();
        if (event && handler)
            handler->PostEvent(std::move(event));
        self = dynamic_cast<CGEServerSocket*>(loop.FindTarget(id));
        if (self && !self->HasReceivedEvents())
            break;
    }
}

std::unique_ptr<CGameEvent> CGEServerSocket::GetReceivedEvent()
{
    return TakeReceivedEvent(CGESocket::GetReceivedEvent());
}

std::unique_ptr<CGameEvent> CGEServerSocket::TakeReceivedEvent(std::unique_ptr<CGameEvent> event)
{
    if (!event || m_refused)
        return nullptr;
    event->time = GetCurrentTimeSeconds();
    // The hello that names the connection is its one free message; every other counts.
    const bool naming = m_clientName.empty();
    auto* info = dynamic_cast<CGESMClientInfo*>(event.get());
    if (info && !OnClientInfo(*info))
        return nullptr;
    const int64_t arrivalMs =
        event->m_arrivalMs >= 0 ? event->m_arrivalMs : GetEventLoop().GetMilliseconds();
    const std::string breach =
        info && naming ? std::string() : m_entryLimit.Take(*event, arrivalMs);
    if (!breach.empty()) {
        TellBreach(breach);
        m_refused = true;
        DisconnectForBreach();
        return nullptr;
    }
    CPlayer* player = m_matcher ? m_matcher->FindPlayerOfConnection(this) : nullptr;
    if (auto* timeLog = dynamic_cast<CGESMTimeLog*>(event.get())) {
        timeLog->m_clientText =
            player ? StrFormat("%d\t%s", player->GetClientIndex() + 1, m_clientName.c_str())
                   : StrFormat("?\t%s", m_clientName.c_str());
    }
    event->m_sender = player;
    return event;
}

bool CGEServerSocket::OnClientInfo(CGESMClientInfo& info)
{
    // An empty name would take over every connection that has not named itself yet, and a
    // second name would leave the first one's subject holding this connection.
    if (info.m_name.empty() || (!m_clientName.empty() && info.m_name != m_clientName)) {
        m_refused = true;
        Disconnect();
        return false;
    }
    SetClientIdentity(info.m_name, info.m_IPAddress, info.m_version);
    if (m_matcher) {
        m_matcher->TakeOverByName(this);
        m_matcher->OnConnectionsChanged(this);
    }
    std::string serverVersion;
    GetProgramVersion(serverVersion);
    const bool agree = m_clientVersion == serverVersion;
    CRunningSession* session = GetRunningSession();
    auto answer = std::make_unique<CGEMSFirstInfoToClient>(
        session ? session->GetSessionName() : std::string(), agree ? 1 : 0);
    // While the session holds its files the answer, which tells nothing of the session's
    // course, goes at once; the client then waits with the others.
    if (session && session->IsHoldingFiles() && m_held.empty())
        CGESocket::SendEvent(std::move(answer));
    else
        SendEvent(std::move(answer));
    if (!agree) {
        // Told after this job: a message box must not hold up the clients' events.
        const std::string address = !m_peerAddress.empty()       ? m_peerAddress
                                    : !m_clientIPAddress.empty() ? m_clientIPAddress
                                                                 : "an unknown address";
        std::string text =
            m_clientVersion.empty()
                ? StrFormat(kNoVersionMessage, m_clientName.c_str(), address.c_str(),
                            serverVersion.c_str())
                : StrFormat(kVersionMessage, m_clientVersion.c_str(), serverVersion.c_str());
        GetEventLoop().Post([text = std::move(text)] { ShowMessage(text); });
    }
    return true;
}

void CGEServerSocket::TellBreach(const std::string& breach) const
{
    std::fprintf(stderr, "varnex: client \"%s\" sent %s; its connection is closed\n",
                 ForLog(m_clientName).c_str(), breach.c_str());
}

void CGEServerSocket::OnConnectionClosed()
{
    // Bytes that broke the rules of the wire end the connection on the I/O thread: told here,
    // once, with the client's name.
    if (const std::string breach = GetBreach(); !breach.empty())
        TellBreach(breach);
    CClientMatcher* matcher = m_matcher;
    if (!matcher)
        return;
    matcher->RemoveConnection(this);  // deletes this connection
    matcher->OnConnectionsChanged(nullptr);
}

void CGEServerSocket::OnDeadline()
{
    if (m_clientName.empty())
        Disconnect();
}
