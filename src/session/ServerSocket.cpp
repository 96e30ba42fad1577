#include "session/ServerSocket.h"

CGEServerSocket::CGEServerSocket(CEventLoop& loop, CSocket&& connection, CGEHandler* handler,
                                 CClientMatcher* matcher)
    : CGESocket(loop, std::move(connection)), m_handler(handler), m_matcher(matcher)
{
}

CGEServerSocket::~CGEServerSocket() = default;

void CGEServerSocket::SetClientIdentity(const std::string& name, const std::string& ipAddress,
                                        const std::string& version)
{
    m_clientName = name;
    m_clientIPAddress = ipAddress;
    m_clientVersion = version;
}
