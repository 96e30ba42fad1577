#pragma once
// The failing disks of the tests, for one scope in the test's own process: the environment of
// the file hook (platform/FileChanges.h), whose variables are set and read again by the hook
// (at the end of the scope they are taken away and the hook is inert again), and a limit on
// the size of the files the process writes, at which a write is cut short as on a disk that
// fills up in its middle.

#include "platform/FileChanges.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <utility>
#include <vector>

// The hook's settings for a disk in the folder that is full from the change named on (every
// write and creation then fails with ENOSPC).
inline std::vector<std::pair<const char*, std::string>> FullDiskFrom(const std::string& folder,
                                                                     const std::string& point)
{
    return {{"VX_CRASH_FOLDER", folder},
            {"VX_FAIL_AT", point},
            {"VX_FAIL_ERROR", "ENOSPC"},
            {"VX_FAIL_MODE", "full"}};
}

class CFileHookEnvironment {
public:
    explicit CFileHookEnvironment(const std::vector<std::pair<const char*, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            ::setenv(name, value.c_str(), 1);
            m_names.push_back(name);
        }
        ResetFileChangeHook();
    }
    ~CFileHookEnvironment()
    {
        for (const char* name : m_names)
            ::unsetenv(name);
        ResetFileChangeHook();
    }
    CFileHookEnvironment(const CFileHookEnvironment&) = delete;
    CFileHookEnvironment& operator=(const CFileHookEnvironment&) = delete;

private:
    std::vector<const char*> m_names;
};

// Sets the largest file the process may write (RLIMIT_FSIZE; a write beyond it is cut short,
// the next one fails) for a scope.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(size_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};
