#pragma once
// What the server asks of the system: its network addresses, its own version, and starting an
// external program.

#include <functional>
#include <string>

// The host's IPv4 addresses in dotted form joined by "," in the order the system lists them
// (loopback addresses only when there is no other). False, with the text unchanged, when the
// addresses cannot be had or there is none.
bool GetLocalIpAddresses(std::string& text);

// The program's version as "%u.%u.%u.%u" (major first), from the version set in the build.
// False, with the text unchanged, when the build set no valid version.
bool GetProgramVersion(std::string& text);

// A version of one to four numbers from 0 to 65535 separated by "." (e.g. "0.1.0") as
// "%u.%u.%u.%u", missing parts 0. False, with the text unchanged, for any other text.
bool FormatProgramVersion(const std::string& version, std::string& text);

// Starts the program of the command line (SplitCommandLine: words separated by blanks, double
// quotes group) in the working directory, or in the current directory when that is empty. It is
// started directly, never through a shell; it does not wait for the program. Every start is
// logged: the arguments as the program receives them, each in double quotes, the directory, and
// whether it could be started. An empty command line starts nothing and logs nothing.
void StartProgram(const std::string& commandLine, const std::string& workingDirectory);

// While one exists, StartProgram starts nothing and logs the command line as held back, and
// table dumpers write no file (a restored session re-runs the programs of its first period
// only to rebuild its tables; their files hold what the earlier session wrote last). Scopes
// nest; user-interface thread only.
class CHeldBackProgramStarts {
public:
    CHeldBackProgramStarts();
    ~CHeldBackProgramStarts();
    CHeldBackProgramStarts(const CHeldBackProgramStarts&) = delete;
    CHeldBackProgramStarts& operator=(const CHeldBackProgramStarts&) = delete;

    // Whether a scope exists.
    static bool IsActive();
};

// Where the lines of started programs go: standard error ("varnex: " before each line) until a
// log is installed; an empty function restores standard error.
using CProgramStartLog = std::function<void(const std::string& line)>;
void SetProgramStartLog(CProgramStartLog log);

// Installs a log for the lifetime of the scope (tests).
class CScopedProgramStartLog {
public:
    explicit CScopedProgramStartLog(CProgramStartLog log) { SetProgramStartLog(std::move(log)); }
    ~CScopedProgramStartLog() { SetProgramStartLog({}); }
    CScopedProgramStartLog(const CScopedProgramStartLog&) = delete;
    CScopedProgramStartLog& operator=(const CScopedProgramStartLog&) = delete;
};
