#include "platform/Process.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string CurrentDirectory()
{
    std::string result;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        result = cwd;
        std::free(cwd);
    }
    return result;
}

// The paths to try for a program, in order. Relative names are taken relative to this process's
// current directory, not to the program's working directory.
std::vector<std::string> ProgramCandidates(const std::string& program)
{
    std::string cwd = CurrentDirectory();
    auto resolve = [&](const std::string& path) {
        return IsAbsolutePath(path) || cwd.empty() ? path : JoinPath(cwd, path);
    };
    if (program.find('/') != std::string::npos)
        return {resolve(program)};

    const char* env = std::getenv("PATH");
    std::string searchPath = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    size_t begin = 0;
    for (;;) {
        size_t end = searchPath.find(':', begin);
        std::string dir = searchPath.substr(begin, end == std::string::npos ? end : end - begin);
        // An empty entry stands for the current directory.
        candidates.push_back(resolve(JoinPath(dir.empty() ? "." : dir, program)));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return candidates;
}

void WriteError(int fd, int error)
{
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// Everything that the new process needs, prepared before fork so that the child only makes
// async-signal-safe calls.
struct CExecPlan {
    std::vector<char*> argv;
    std::vector<const char*> candidates;
    const char* workingDirectory;  // null: stay in the current directory
    int maxFd;
};

// Runs in the child: sets the process up and replaces it with the program; never returns.
[[noreturn]] void ExecChild(const CExecPlan& plan, int errorFd)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP and gaps

    // Our other files (listening and client sockets, open documents) stay with the server.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < plan.maxFd; ++fd)
            if (fd != errorFd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }

    if (plan.workingDirectory && ::chdir(plan.workingDirectory) != 0) {
        WriteError(errorFd, errno);
        ::_exit(127);
    }

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    int error = ENOENT;
    bool denied = false;
    for (const char* path : plan.candidates) {
        ::execve(path, plan.argv.data(), environ);
        error = errno;
        if (error == EACCES)
            denied = true;
        else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV &&
                 error != ETIMEDOUT)
            break;
    }
    WriteError(errorFd, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
    ::_exit(127);
}

bool Fail(int* osError, int error)
{
    if (osError)
        *osError = error;
    return false;
}
}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = commandLine.size();
    for (;;) {
        while (i < n && IsBlank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        for (; i < n && (quoted || !IsBlank(commandLine[i])); ++i) {
            if (commandLine[i] == '"')
                quoted = !quoted;
            else
                word += commandLine[i];
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool StartDetachedProcess(const std::vector<std::string>& arguments,
                          const std::string& workingDirectory, int* osError)
{
    if (arguments.empty())
        return Fail(osError, EINVAL);
    if (arguments[0].empty())
        return Fail(osError, ENOENT);

    CExecPlan plan;
    for (const std::string& argument : arguments)
        plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    std::vector<std::string> candidates = ProgramCandidates(arguments[0]);
    for (const std::string& candidate : candidates)
        plan.candidates.push_back(candidate.c_str());
    plan.workingDirectory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
    struct rlimit limit;
    plan.maxFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < (1u << 20)
                     ? int(limit.rlim_cur)
                     : (1 << 20);

    // The child reports a failure to start through this pipe; a successful exec closes it.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return Fail(osError, errno);

    // Two forks: the intermediate child ends at once, so the program is adopted by init and
    // never has to be waited for.
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return Fail(osError, error);
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            WriteError(pipeFds[1], errno);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        ExecChild(plan, pipeFds[1]);
    }

    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (got == ssize_t(sizeof error))
        return Fail(osError, error);
    if (osError)
        *osError = 0;
    return true;
}
