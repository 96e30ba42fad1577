#pragma once
// A disk that fills up, for tests of what a failed write leaves: for the life of the object a
// write that would make a file of the process longer than the limit fails (EFBIG), as a write
// to a full disk fails; the process ignores SIGXFSZ meanwhile. The earlier limit and signal
// disposition come back at the end of the scope.

#include <csignal>
#include <sys/resource.h>

class CScopedFileSizeLimit {
public:
    explicit CScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
    CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};
