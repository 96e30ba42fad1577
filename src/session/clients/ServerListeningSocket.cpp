/*
 * Opens the TCP port of a session's channel and turns each accepted connection into a server
 * socket, which is set up and started before the matcher takes ownership of it.
 */
#include "session/clients/ServerListeningSocket.h"

#include "session/clients/ClientMatcher.h"
#include "session/clients/ServerSocket.h"

#include <cerrno>
#include <memory>

CServerListeningSocket::CServerListeningSocket(CEventLoop& loop, CGEHandler& handler,
                                               CClientMatcher& matcher)
    : CListeningSocket(loop), m_handler(handler), m_matcher(matcher)
{
}

uint16_t CServerListeningSocket::GetChannelPort(int channel)
{
    // The highest channel is 58535, giving port 65535. Comparing before adding keeps a huge
    // channel from overflowing the sum.
    if (channel < 0 || channel > 65535 - kBasePort)
        return 0;
    return uint16_t(kBasePort + channel);
}

int CServerListeningSocket::ListenOnChannel(int channel)
{
    const uint16_t port = GetChannelPort(channel);
    // Port 0 would let the system pick a port, so it is refused here.
    return port == 0 ? EINVAL : Listen("", port);
}

void CServerListeningSocket::OnAccept(CSocket&& connection, const std::string& peerAddress)
{
    auto accepted = std::make_unique<CGEServerSocket>(GetEventLoop(), std::move(connection),
                                                      &m_handler, &m_matcher);
    accepted->SetPeerAddress(peerAddress);
    // Its hello is answered ahead of the session's work, as the accepting was (the session
    // handles the hello in its turn, CGEServerSocket).
    accepted->SetFirstReceiptUrgent();
    accepted->Start();
    accepted->SetDeadline(m_helloTimeLimitMs);
    // The move below empties the pointer, but the matcher still has to be told which connection is
    // new.
    CGEServerSocket* added = accepted.get();
    m_matcher.AddConnection(std::move(accepted));
    m_matcher.OnConnectionsChanged(added);
}
