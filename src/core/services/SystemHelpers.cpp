/*
 * Joins the host's addresses, brings version texts into four-part form and starts external
 * programs. StartProgram splits the command line, starts the process unless a
 * CHeldBackProgramStarts scope exists, and sends one line about the outcome to the installed log
 * or standard error. The log and the count of scopes are shared by the whole program.
 */
#include "core/services/SystemHelpers.h"

#include "platform/Format.h"
#include "platform/NetworkInterfaces.h"
#include "platform/Process.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

bool GetLocalIpAddresses(std::string& text)
{
    std::vector<std::string> addresses;
    if (!GetHostIpv4Addresses(addresses))
        return false;
    std::string joined;
    for (const std::string& address : addresses) {
        if (!joined.empty())
            joined += ',';
        joined += address;
    }
    text = joined;
    return true;
}

bool FormatProgramVersion(const std::string& version, std::string& text)
{
    unsigned parts[4] = {0, 0, 0, 0};
    const char* p = version.data();
    const char* end = p + version.size();
    for (int i = 0;; ++i) {
        // Checked before each number: a fifth part is refused before parts[4] could be touched,
        // and so are an empty text, an empty part and a trailing dot, as in "1.".
        if (i == 4 || p == end || *p < '0' || *p > '9')
            return false;
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        // A number too big for unsigned shows in ec; the second test refuses 65536 and above.
        if (ec != std::errc() || parts[i] > 65535)
            return false;
        p = next;
        if (p == end)
            break;
        if (*p != '.')
            return false;
        ++p;
    }
    text = StrFormat("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool GetProgramVersion(std::string& text)
{
#ifdef VX_PROGRAM_VERSION
    return FormatProgramVersion(VX_PROGRAM_VERSION, text);
#else
    (void)text;
    return false;
#endif
}

namespace {
CProgramStartLog& ProgramStartLog()
{
    static CProgramStartLog log;
    return log;
}
}  // namespace

void SetProgramStartLog(CProgramStartLog log) { ProgramStartLog() = std::move(log); }

namespace {
int& HeldBackDepth()
{
    // A count rather than a flag, so the end of an inner scope leaves the outer one in force.
    static int depth = 0;
    return depth;
}
}  // namespace

CHeldBackProgramStarts::CHeldBackProgramStarts() { ++HeldBackDepth(); }

CHeldBackProgramStarts::~CHeldBackProgramStarts() { --HeldBackDepth(); }

bool CHeldBackProgramStarts::IsActive() { return HeldBackDepth() > 0; }

void StartProgram(const std::string& commandLine, const std::string& workingDirectory)
{
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty())
        return;
    std::string line = "External program";
    for (const std::string& argument : arguments)
        line += " \"" + argument + "\"";
    if (!workingDirectory.empty())
        line += " in \"" + workingDirectory + "\"";
    int osError = 0;
    // Tested first, so that no process is created while a scope exists.
    if (CHeldBackProgramStarts::IsActive())
        line += " held back: the session is being restored";
    else if (StartDetachedProcess(arguments, workingDirectory, &osError))
        line += " started";
    else
        line += " could not be started: " + std::string(std::strerror(osError));
    // Calling an empty std::function would throw.
    if (ProgramStartLog())
        ProgramStartLog()(line);
    else
        std::fprintf(stderr, "varnex: %s\n", line.c_str());
}
