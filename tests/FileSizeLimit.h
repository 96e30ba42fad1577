#pragma once
// A disk that fills up, for tests of what a failed write leaves: for the life of the object the
// process writes no file longer than the limit (RLIMIT_FSIZE): a write beyond it is cut short,
// the next one fails (EFBIG), as writes to a full disk do; SIGXFSZ is ignored meanwhile. The
// earlier limit and signal disposition come back at the end of the scope.

#include <csignal>
#include <cstddef>
#include <sys/resource.h>

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(size_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};
