#pragma once
// Small helpers shared by the benchmarks that run many loopback clients.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

// The pipes between a benchmark and the server it runs in a child process: commands to the
// child, answers to the parent.
struct CControl {
    int toChild[2] = {-1, -1};
    int toParent[2] = {-1, -1};
};

// Writes and reads all of the bytes (a pipe or a blocking socket); false when the other side
// has gone.
inline bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Raises the soft open-file limit to what count clients and their server need; false (after
// saying so) when the hard limit is too low.
inline bool RaiseOpenFileLimit(size_t count)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    rlim_t needed = rlim_t(count + 256);
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        std::printf("%zu clients need %lu open files; the hard limit is %lu (see the README)\n",
                    count, (unsigned long)needed, (unsigned long)limit.rlim_max);
        return false;
    }
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
