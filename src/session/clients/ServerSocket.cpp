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
#include "session/clients/SessionCalls.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

const char CGEServerSocket::kVersionMessage[] = "Client with  version %s connecting. My version %s";
const char CGEServerSocket::kNoVersionMessage[] =
    "Client \"%s\" at %s connecting without a version: its hello names none. My version %s";

namespace {

// The session of a connection's clients: the matcher's (CClientMatcher::Session). Every
// connection of a session has its matcher; one without is a fault of whoever made it.
ISessionCalls& SessionOf(CClientMatcher* matcher)
{
    if (!matcher)
        throw std::logic_error("the connection belongs to no session");
    return matcher->Session();
}

}  // namespace

CGEServerSocket::CGEServerSocket(CEventLoop& loop, CSocket&& connection, CGEHandler* handler,
                                 CClientMatcher* matcher)
    : CGESocket(loop, std::move(connection)), m_handler(handler), m_matcher(matcher)
{
    SetMaxUnsent(kMaxUnsentEvents);
}

CGEServerSocket::~CGEServerSocket()
{
    // A newer connection of this name no longer waits for inputs of this one.
    ReleaseWaitingTakeovers();
}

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

bool CGEServerSocket::Holds() { return !m_held.empty() || SessionOf(m_matcher).HoldSendsOf(*this); }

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

void CGEServerSocket::OnEventsReceived() { HandOver(nullptr); }

void CGEServerSocket::HandOver(std::unique_ptr<CGameEvent> first)
{
    // Handling an event may remove this connection (a failed send, a takeover): it is looked
    // up again by its id before each further event.
    CEventLoop& loop = GetEventLoop();
    const uint64_t id = GetConnectionId();
    CGEHandler* handler = m_handler;
    ISessionCalls& session = SessionOf(m_matcher);  // outlives this connection
    CGEServerSocket* self = this;
    for (;;) {
        // While the session holds its files, a named client's events wait in its connection
        // (whose bound holds a client back that sends on), behind the held turn; the hello of a
        // new connection is still answered.
        if (!first && session.IsHoldingFiles() && !self->m_clientName.empty())
            break;
        std::unique_ptr<CGameEvent> event = first ? std::move(first) : self->GetReceivedEvent();
        if (event && handler)
            handler->PostEvent(std::move(event));
        self = dynamic_cast<CGEServerSocket*>(loop.FindTarget(id));
        if (!self || self->IsHolding() || !self->HasReceivedEvents())
            break;
    }
    // Every input it had delivered is handled: a newer connection of its name takes over.
    if (self && !self->IsHolding() && !self->HasReceivedEvents())
        self->ReleaseWaitingTakeovers();
}

std::unique_ptr<CGameEvent> CGEServerSocket::GetReceivedEvent()
{
    if (IsHolding())
        return nullptr;
    return TakeReceivedEvent(CGESocket::GetReceivedEvent());
}

bool CGEServerSocket::IsHolding() const { return m_waitingHello || m_answeredHello; }

void CGEServerSocket::ReleaseWaitingTakeovers()
{
    if (m_waitingTakeovers.empty())
        return;
    CEventLoop& loop = GetEventLoop();
    for (const uint64_t id : m_waitingTakeovers)
        loop.PostUrgent(loop.BindToTarget(id, [](CLoopTarget& target) {
            if (auto* connection = dynamic_cast<CGEServerSocket*>(&target))
                connection->ResumeHello();
        }));
    m_waitingTakeovers.clear();
}

bool CGEServerSocket::WaitForOlderConnection(const std::string& name)
{
    // A connection of the same name that has delivered inputs not handled yet keeps its place
    // until they are: its notification hands them over in their order, then
    // ReleaseWaitingTakeovers takes this hello again.
    CGEServerSocket* older = m_matcher ? m_matcher->FindOtherConnectionNamed(name, this) : nullptr;
    if (!older || !(older->IsHolding() || older->HasReceivedEvents()))
        return false;
    older->m_waitingTakeovers.push_back(GetConnectionId());
    return true;
}

void CGEServerSocket::TakeNamingHello(std::unique_ptr<CGameEvent> hello)
{
    auto& info = static_cast<CGESMClientInfo&>(*hello);
    if (WaitForOlderConnection(info.m_name)) {
        m_waitingHello = std::move(hello);
        m_waitingHelloAnswered = false;
        return;
    }
    AnswerHello(info);
    // The session handles the hello (a welcome, the screen of a subject that comes back) in
    // its turn, behind the work queued, and what the connection sent after it behind that.
    m_answeredHello = std::move(hello);
    CEventLoop& loop = GetEventLoop();
    loop.Post(loop.BindToTarget(GetConnectionId(), [](CLoopTarget& target) {
        if (auto* connection = dynamic_cast<CGEServerSocket*>(&target))
            connection->HandOverHello(std::move(connection->m_answeredHello), true);
    }));
}

void CGEServerSocket::ResumeHello()
{
    HandOverHello(std::move(m_waitingHello), m_waitingHelloAnswered);
}

void CGEServerSocket::HandOverHello(std::unique_ptr<CGameEvent> hello, bool answered)
{
    if (!hello)
        return;
    auto& info = static_cast<CGESMClientInfo&>(*hello);
    if (WaitForOlderConnection(info.m_name)) {
        m_waitingHello = std::move(hello);
        m_waitingHelloAnswered = answered;
        return;
    }
    if (!answered)
        AnswerHello(info);
    ApplyHello(info);
    hello->m_sender = m_matcher ? m_matcher->FindPlayerOfConnection(this) : nullptr;
    HandOver(std::move(hello));
}

std::unique_ptr<CGameEvent> CGEServerSocket::TakeReceivedEvent(std::unique_ptr<CGameEvent> event)
{
    if (!event || m_refused)
        return nullptr;
    event->time = GetCurrentTimeSeconds();
    auto* info = dynamic_cast<CGESMClientInfo*>(event.get());
    if (info && !IsAcceptableHello(*info)) {
        m_refused = true;
        Disconnect();
        return nullptr;
    }
    // The hello that names the connection is its one free message; every other counts.
    if (info && m_clientName.empty()) {
        TakeNamingHello(std::move(event));
        return nullptr;
    }
    if (info) {
        ApplyHello(*info);
        AnswerHello(*info);
    }
    const int64_t arrivalMs =
        event->m_arrivalMs >= 0 ? event->m_arrivalMs : GetEventLoop().GetMilliseconds();
    if (const std::string breach = m_entryLimit.Take(*event, arrivalMs); !breach.empty()) {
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

bool CGEServerSocket::IsAcceptableHello(const CGESMClientInfo& info) const
{
    // An empty name would take over every connection that has not named itself yet, and a
    // second name would leave the first one's subject holding this connection.
    return !info.m_name.empty() && (m_clientName.empty() || info.m_name == m_clientName);
}

void CGEServerSocket::ApplyHello(const CGESMClientInfo& info)
{
    SetClientIdentity(info.m_name, info.m_IPAddress, info.m_version);
    if (m_matcher) {
        m_matcher->TakeOverByName(this);
        m_matcher->OnConnectionsChanged(this);
    }
}

void CGEServerSocket::AnswerHello(const CGESMClientInfo& info)
{
    std::string serverVersion;
    GetProgramVersion(serverVersion);
    const bool agree = info.m_version == serverVersion;
    ISessionCalls& session = SessionOf(m_matcher);
    auto answer = std::make_unique<CGEMSFirstInfoToClient>(session.GetSessionName(), agree ? 1 : 0);
    // While the session holds its files the answer, which tells nothing of the session's
    // course, goes at once; the client then waits with the others.
    if (session.IsHoldingFiles() && m_held.empty())
        CGESocket::SendEvent(std::move(answer));
    else
        SendEvent(std::move(answer));
    if (!agree) {
        // Told after this job: a message box must not hold up the clients' events.
        const std::string address = !m_peerAddress.empty()      ? m_peerAddress
                                    : !info.m_IPAddress.empty() ? info.m_IPAddress
                                                                : "an unknown address";
        std::string text =
            info.m_version.empty()
                ? StrFormat(kNoVersionMessage, info.m_name.c_str(), address.c_str(),
                            serverVersion.c_str())
                : StrFormat(kVersionMessage, info.m_version.c_str(), serverVersion.c_str());
        GetEventLoop().Post([text = std::move(text)] { ShowMessage(text); });
    }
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
    // A hello that waits to be handled has named the connection in time.
    if (m_clientName.empty() && !IsHolding())
        Disconnect();
}
