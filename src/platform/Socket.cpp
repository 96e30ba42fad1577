/*
 * Wraps one IPv4 TCP descriptor, owned by the socket object, and lets a byte stream read and write
 * through it. Listen and Connect first drop the handle held before, then store a new one; accepted
 * connections are handed to a second socket object through Attach. The value -1 means that no
 * handle is held, and Close and Detach restore it. Failures come back as return values with the
 * cause in errno until the stream turns them into exceptions.
 */
#include "platform/Socket.h"

#include "platform/Exceptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CSocket::~CSocket() { Close(); }

CSocket& CSocket::operator=(CSocket&& other) noexcept
{
    // Without this test, assigning a socket to itself would close its own connection.
    if (this != &other) {
        Close();
        m_handle = other.Detach();
    }
    return *this;
}

void CSocket::Attach(int handle)
{
    // The handle passed in must not be the one already held, as that would be closed here before
    // it is stored.
    Close();
    m_handle = handle;
}

int CSocket::Detach()
{
    int handle = m_handle;
    m_handle = -1;
    return handle;
}

bool CSocket::Listen(const std::string& address, uint16_t port, int backlog)
{
    // The old handle goes first, so it is lost even when the address turns out to be malformed.
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (address.empty())
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return false;
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    m_handle = handle;
    if (!SetOption(SOL_SOCKET, SO_REUSEADDR, 1) ||
        ::bind(m_handle, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_handle, backlog) != 0) {
        // Close may change errno, so the cause of the failure is kept across it.
        int error = errno;
        Close();
        errno = error;
        return false;
    }
    return true;
}

uint16_t CSocket::GetLocalPort() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (m_handle < 0 || ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

namespace {

// accept4 with the flags; the new handle or -1 with errno.
int AcceptHandle(int listener, int flags, std::string* peerAddress)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int handle;
    // A signal that arrives during the wait only repeats the call. The peer's address is written
    // only after a success.
    do {
        handle = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, flags);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0 && peerAddress) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        *peerAddress = text;
    }
    return handle;
}

}  // namespace

bool CSocket::Accept(CSocket& connection, std::string* peerAddress)
{
    int handle = AcceptHandle(m_handle, SOCK_CLOEXEC, peerAddress);
    if (handle < 0)
        return false;
    connection.Attach(handle);
    return true;
}

int CSocket::AcceptNonBlocking(CSocket& connection, std::string* peerAddress)
{
    int handle = AcceptHandle(m_handle, SOCK_CLOEXEC | SOCK_NONBLOCK, peerAddress);
    // Both names for an empty queue become EAGAIN, so a caller has one value to test. The
    // connection object keeps its old handle on failure.
    if (handle < 0)
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    connection.Attach(handle);
    return 0;
}

bool CSocket::Connect(const std::string& address, uint16_t port)
{
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return false;
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    m_handle = handle;
    int result;
    do {
        result = ::connect(m_handle, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        Close();
        errno = error;
        return false;
    }
    return true;
}

ssize_t CSocket::Receive(void* buffer, size_t size)
{
    ssize_t n;
    do {
        n = ::recv(m_handle, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t CSocket::Send(const void* buffer, size_t size)
{
    ssize_t n;
    do {
        n = ::send(m_handle, buffer, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool CSocket::SendAll(const void* buffer, size_t size)
{
    const char* p = static_cast<const char*>(buffer);
    // One send may take only part: of 1000 bytes it may accept 600, then p moves on by 600 and 400
    // remain. On a non-blocking socket a full send buffer ends the loop with false, and the caller
    // does not learn how much went out.
    while (size > 0) {
        ssize_t n = Send(p, size);
        if (n < 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool CSocket::SetOption(int level, int name, int value)
{
    return ::setsockopt(m_handle, level, name, &value, sizeof value) == 0;
}

bool CSocket::SetNonBlocking()
{
    // The present flags are read first so that adding O_NONBLOCK leaves the others set.
    int flags = ::fcntl(m_handle, F_GETFL);
    return flags >= 0 && ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CSocket::Shutdown()
{
    if (m_handle >= 0)
        ::shutdown(m_handle, SHUT_RDWR);
}

bool CSocket::SetResetOnClose()
{
    const linger abortive{1, 0};
    return m_handle >= 0 &&
           ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) == 0;
}

void CSocket::Abandon()
{
    if (m_handle < 0)
        return;
    // With handle 7 and spare 9, the spare is copied onto 7 and 9 is closed; m_handle stays 7,
    // which Close must still release.
    const int spare = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (spare < 0) {
        Shutdown();
        return;
    }
    // Replacing the descriptor closes the connection's last one, in one step with no moment at
    // which the number is free.
    if (::dup3(spare, m_handle, O_CLOEXEC) < 0)
        Shutdown();
    ::close(spare);
}

void CSocket::Close()
{
    if (m_handle >= 0) {
        ::close(m_handle);
        // Makes a second Close, such as the destructor's, do nothing instead of closing a number
        // that may by then belong to another file.
        m_handle = -1;
    }
}

size_t CSocketFile::Read(void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Receive is virtual, so a derived socket's version supplies the bytes here; fewer than count
    // may arrive.
    ssize_t n = m_socket.Receive(buffer, count);
    if (n < 0)
        throw CFileException(CFileException::genericException, "socket", errno);
    return size_t(n);
}

void CSocketFile::Write(const void* buffer, size_t count)
{
    // When this throws, part of the bytes may already have been sent.
    if (!m_socket.SendAll(buffer, count))
        throw CFileException(CFileException::genericException, "socket", errno);
}
