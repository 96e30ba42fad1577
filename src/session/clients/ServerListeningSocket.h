#pragma once
// The server's listening socket for the subject clients: TCP port 7000 plus the session's
// channel, on every local address. Each accepted connection becomes a server connection that
// the client matcher owns; it starts as a free connection until its client names itself, which
// it must do within the hello time limit.

#include "protocol/ListeningSocket.h"

#include <cstdint>

class CClientMatcher;
class CGEHandler;

class CServerListeningSocket : public CListeningSocket {
public:
    // The port of channel 0.
    static constexpr int kBasePort = 7000;
    // Milliseconds a new connection's client has to name itself before it is closed.
    static constexpr int64_t kHelloTimeLimitMs = 30000;

    // The handler receives the clients' events; the matcher takes the connections. Neither is
    // owned.
    CServerListeningSocket(CEventLoop& loop, CGEHandler& handler, CClientMatcher& matcher);

    // The port of a channel, 0 when 7000 + channel is no port.
    static uint16_t GetChannelPort(int channel);
    // Listens on every interface on the channel's port: 0, or the system error (EINVAL for a
    // channel without port).
    int ListenOnChannel(int channel);
    // The hello time limit of the connections accepted from now on.
    void SetHelloTimeLimit(int64_t ms) { m_helloTimeLimitMs = ms; }

protected:
    // Wraps the connection in a started server connection, gives it to the matcher and marks
    // the clients file changed.
    void OnAccept(CSocket&& connection, const std::string& peerAddress) override;

private:
    CGEHandler& m_handler;
    CClientMatcher& m_matcher;
    int64_t m_helloTimeLimitMs = kHelloTimeLimitMs;
};
