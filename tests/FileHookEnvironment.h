#pragma once
// The failing disks of the tests, for one scope in the test's own process: the environment of
// the file hook (platform/FileChanges.h), whose variables are set and read again by the hook
// (at the end of the scope they are taken away and the hook is inert again); and, through
// FileSizeLimit.h, a limit on the size of the files the process writes.

#include "FileSizeLimit.h"
#include "platform/FileChanges.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

// Runs body in a child process, which the hook must end with SIGKILL (body sets the hook up).
inline void ExpectKilledWhileRunning(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}
