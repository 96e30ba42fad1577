/*
 * Turns single words of the command line into option names, numbers and sizes, and holds the texts
 * for help and version. Nothing here keeps state or shows a message; the caller reports failures.
 * The parsers write their output parameter only on success, so a default set by the caller
 * survives a refused text. ParseDiskSpaceSize relies on ReadCommandLineInteger for its number and
 * inherits its leniency.
 */
#include "app/CommandLine.h"

#include "core/services/SystemHelpers.h"

#include <algorithm>
#include <charconv>

namespace {
// Explicit ranges keep the answer independent of the locale and well defined for negative char
// values, which the isalpha family does not accept.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

bool IsOptionToken(const std::string& token)
{
    // all_of is true for an empty range, which is why "/" alone counts as an option, with an empty
    // name. "/data/" fails on its second slash and "/a1" on its digit.
    return !token.empty() && token[0] == '/' &&
           std::all_of(token.begin() + 1, token.end(), IsAsciiLetter);
}

std::string GetOptionName(const std::string& token)
{
    // Needs a token that passed IsOptionToken: substr(1) throws on an empty string.
    std::string name = token.substr(1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

EInfoRequest FindInfoRequest(const std::vector<std::string>& arguments)
{
    auto has = [&](const char* text) {
        return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
    };
    if (has("--help"))
        return infoHelp;
    if (has("--version"))
        return infoVersion;
    return infoNone;
}

std::string GetCommandLineHelp()
{
    return "Usage: varnex [option value]... [document]...\n"
           "The experimenter's server. Each argument is one word: quote a value with blanks.\n"
           "An option is a slash followed by letters (any case); the word after it is its\n"
           "value unless that is an option too (write a one-level directory as \"/data/\").\n"
           "Any other word is a treatment or questionnaire document to open.\n"
           "\n"
           "  /LANGUAGE keyword    language of the subjects' texts (EN, DE, FR, ...)\n"
           "  /CHANNEL n           listen on TCP port 7000 + n (default 0)\n"
           "  /DATADIR dir         data files, session files and treatment backups\n"
           "  /XLSDIR dir          session data file, time file, table backups\n"
           "  /SBJDIR dir          directory checked for an earlier .sbj file\n"
           "  /PRIVDIR dir         address and payment files\n"
           "  /ADRDIR dir          address file, clients file, client order\n"
           "  /PAYDIR dir          payment files\n"
           "  /GSFDIR dir          session log\n"
           "  /VXTDIR dir          backups of started treatments\n"
           "  /TREATMENTDIR dir    where /TREATMENT looks (relative to the previous one)\n"
           "  /TEMPDIR dir         session info file, treatments table\n"
           "  /PELLORDIR dir       the clients' directory (server address file)\n"
           "  /HOMEDIR dir         base of the relative directories after it\n"
           "  /DIR dir             every directory above, relative to /HOMEDIR\n"
           "  /TREATMENT file      treatment to open and start\n"
           "  /RESTORE file        restore the crashed session of that _sessioninfo.txt\n"
           "  /ASKSESSIONNAME      ask for the session name (it must contain the date)\n"
           "  /SESSIONPREFIX text  put text in front of the session name\n"
           "  /CHECKDISKSPACE size require free space (e.g. 500M or 800K) in every directory\n"
           "  /TABLEFONTSIZE n     point size of the table windows (default 12)\n"
           "  --headless           no windows, even with a display\n"
           "  --help               this text\n"
           "  --version            the program version\n"
           "\n"
           "Directories are relative to /HOMEDIR (by default the working directory) and must\n"
           "exist and be writable. The session is named after its start (YYMMDD_HHMM); a start\n"
           "that would overwrite an earlier session's files is refused. SIGINT (Ctrl-C) and\n"
           "SIGTERM end the session; SIGUSR1 stops a treatment program that loops; SIGUSR2\n"
           "makes a session that holds because its files could not be written try them again.\n";
}

std::string GetVersionLine()
{
    std::string version;
    if (!GetProgramVersion(version))
        version = "(no version)";
    return "varnex " + version;
}

bool ReadCommandLineInteger(const std::string& text, int32_t& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The digit must be checked here because from_chars accepts a minus sign of its own: "--5"
    // would otherwise pass, and be negated twice to 5.
    if (p == end || *p < '0' || *p > '9')
        return false;
    int64_t magnitude = 0;
    auto [next, ec] = std::from_chars(p, end, magnitude);
    // As a digit is certain by now, what fails here is a number too large for 64 bits.
    if (ec != std::errc())
        return false;
    // The sign is applied in 64 bits so that -2147483648 can be read: its magnitude, 2147483648,
    // does not fit an int32, but the result does.
    const int64_t result = negative ? -magnitude : magnitude;
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    value = int32_t(result);
    return true;
}

bool IsChannelUsable(int32_t channel)
{
    // Widened before the addition, so a channel near the int32 limit cannot overflow. The usable
    // channels run from -6999 (port 1) to 58535 (port 65535).
    const int64_t port = 7000 + int64_t(channel);
    return port >= 1 && port <= 65535;
}

EDiskSpaceSize ParseDiskSpaceSize(const std::string& text, int64_t& bytes)
{
    int32_t number = 0;
    // The empty text must be caught first, since size() - 1 would wrap around. "500M" is read as
    // 500 and the unit M; "M" alone leaves no digits and is not a number.
    if (text.empty() || !ReadCommandLineInteger(text.substr(0, text.size() - 1), number))
        return diskSpaceSizeNotANumber;
    const char unit = text.back();
    int64_t factor = 0;
    if (unit == 'K' || unit == 'k')
        factor = 1024;
    else if (unit == 'M' || unit == 'm')
        factor = 1048576;
    else
        return diskSpaceSizeBadUnit;
    // The product fits easily: an int32 times 1048576 stays within 52 bits. "500M" gives
    // 524288000. A minus sign is kept, so "-1K" gives -1024.
    bytes = int64_t(number) * factor;
    return diskSpaceSizeValid;
}
