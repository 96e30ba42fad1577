/*
 * Passes one client's received events on to the event handler and reports the connection's end to
 * the matcher, which owns it. Both paths can delete the object while its own method runs, so they
 * work from local copies of what they still need.
 */
#include "session/ServerSocket.h"

#include "protocol/GEHandler.h"
#include "session/ClientMatcher.h"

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
    m_clientName = name;
    m_clientIPAddress = ipAddress;
    m_clientVersion = version;
}

void CGEServerSocket::OnEventsReceived()
{
    // Handling an event may remove this connection (a failed send, a takeover): it is looked
    // up again by its id before each further event.
    CEventLoop& loop = GetEventLoop();
    const uint64_t id = GetConnectionId();
    CGEHandler* handler = m_handler;
    for (CGEServerSocket* self = this; self;) {
        std::unique_ptr<CGameEvent> event = self->GetReceivedEvent();
        if (event && handler)
            handler->PostEvent(std::move(event));
        // The lookup gives null once the connection is gone, which ends the loop without touching
        // the deleted object.
        self = dynamic_cast<CGEServerSocket*>(loop.FindTarget(id));
        if (self && !self->HasReceivedEvents())
            break;
    }
}

void CGEServerSocket::OnConnectionClosed()
{
    // Copied because the member dies with this object, while the matcher is still called after the
    // removal.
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
