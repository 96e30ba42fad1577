#pragma once
// The rules of the server's command line that do not need the application object.
//
// Each argument of the program is one token (the shell's quoting decides what belongs to it, so
// a directory with blanks can be given). A token is an option when it is "/" followed by
// letters only ("/channel", "/DIR", also "/" alone); any other token, an absolute path such as
// "/home/lab/pd.vxt" included, is a value or a document. Option names are compared after
// upper-casing. "--help" and "--version" anywhere among the arguments ask for the options or
// the program version instead of a session.

#include <cstdint>
#include <string>
#include <vector>

// True for "/" followed by ASCII letters only.
bool IsOptionToken(const std::string& token);

// The option name of an option token: the letters after the slash, upper-cased.
std::string GetOptionName(const std::string& token);

// What the arguments ask for besides a session.
enum EInfoRequest { infoNone, infoHelp, infoVersion };
// infoHelp when any argument is "--help", else infoVersion when any is "--version".
EInfoRequest FindInfoRequest(const std::vector<std::string>& arguments);

// The text that "--help" prints: usage and every option.
std::string GetCommandLineHelp();
// The line that "--version" prints: "varnex " and the program version.
std::string GetVersionLine();

// Reads an integer as "%d" reads one: leading white space, an optional sign and at least one
// digit; whatever follows the digits is ignored ("3x" gives 3). False for a text without such
// a number and for a number outside the int32 range.
bool ReadCommandLineInteger(const std::string& text, int32_t& value);

// The listening port of a channel is 7000 + channel; false when that is not a port (1 to
// 65535).
bool IsChannelUsable(int32_t channel);

// A disk space size of /CHECKDISKSPACE: a number (read as ReadCommandLineInteger reads it)
// followed by the unit K (1024 bytes) or M (1048576 bytes), in any case. The number is read
// before the unit is looked at, so "100" is the number 10 with the unit "0".
enum EDiskSpaceSize { diskSpaceSizeValid, diskSpaceSizeNotANumber, diskSpaceSizeBadUnit };
EDiskSpaceSize ParseDiskSpaceSize(const std::string& text, int64_t& bytes);
