#pragma once
// The reading of the server's command line into the session's settings at start-up: the
// options in order, each with its value and carried out at once (directories checked against
// the home directory as it is at that moment), then the documents to open. The token rules are
// in CommandLine.h.
//
// A refused option stops the reading after its message; the settings then hold what the options
// before it set. Nothing is written to any file.
//
// Everything runs on the user-interface thread.

#include "app/SessionSettings.h"

#include <string>
#include <vector>

class EEXApp;

// How start-up ended.
enum EStartUpResult {
    startUpRunning,     // the session runs: go on to the event loop
    startUpFailed,      // refused after a message; ExitInstance follows, the process ends
    startUpEndsProcess  // the process ends at once with exit code 1 (/ASKSESSIONNAME cancelled)
};

class CCommandLineReader {
public:
    // settings: what the options set; its session name and date are those of the start. app:
    // where /LANGUAGE and /TABLEFONTSIZE go.
    CCommandLineReader(CSessionSettings& settings, EEXApp& app) : m_settings(settings), m_app(app)
    {
    }

    // Reads the options in order and then the documents. startUpFailed after the option's
    // message, startUpEndsProcess when /ASKSESSIONNAME is cancelled.
    EStartUpResult ReadCommandLine(const std::vector<std::string>& arguments);
    // target := value resolved against base; true when it is an existing directory in which a
    // file can be created. Otherwise a message naming the option, and false.
    bool CheckWritableDirOption(const std::string& base, const std::string& value,
                                std::string& target, const std::string& optionName);
    // The same for a directory that only has to exist.
    bool CheckReadableDirOption(const std::string& base, const std::string& value,
                                std::string& target, const std::string& optionName);
    // True when the disk of the directory has the free space that sizeText asks for (see
    // ParseDiskSpaceSize); otherwise a message and false.
    bool CheckDiskSpace(const std::string& directory, const std::string& sizeText);

    // Messages of the command line, as the experimenter sees them.
    static constexpr const char* kUnknownOptionMessage =
        "Error in commandline. Unknown option \"%s\"";
    static constexpr const char* kIllegalPortMessage = "Error in commandline: Illegal port number.";
    static constexpr const char* kIllegalFontSizeMessage =
        "Error in commandline: Illegal table font size.";
    static constexpr const char* kTrailingDocumentMessage =
        "Error in commandline in \"%s\". Use /treatment to start treatments";
    static constexpr const char* kUnknownLanguageMessage = "unknown language parameter";
    static constexpr const char* kMissingValueMessage = "Missing file name in option ";
    static constexpr const char* kIllegalDirectoryMessage = "Illegal Directory in option ";
    static constexpr const char* kNotWritableMessage =
        "Error in option \"%s\": Directory does not exist or you have no write permission.";
    static constexpr const char* kNotReadableMessage =
        "Error in option \"%s\": Directory \"%s\" does not exist in \"%s\" or you have no read "
        "permission.";
    static constexpr const char* kTreatmentNotFoundMessage =
        "Error in treatment command: Treatment \"%s\" not found.";
    static constexpr const char* kSessionNamePrompt = "Session name";
    static constexpr const char* kSessionNameNeedsDateMessage =
        "The session name must contain the date.";
    static constexpr const char* kDiskSizeNotANumberMessage = "Check disk option not a number.";
    static constexpr const char* kDiskSizeUnitMessage =
        "Check disk option size has format 123k of 123m";
    static constexpr const char* kNoDiskSpaceInfoMessage = "could not get disk space.";
    static constexpr const char* kNotEnoughDiskSpaceMessage = "Not enough disk space available.";

private:
    // One option with its value; false when start-up must stop (ends: the process must end).
    bool CarryOutOption(const std::string& name, const std::string& value, bool& ends);
    bool AskSessionName();
    bool CheckTreatmentOption(const std::string& value);

    CSessionSettings& m_settings;
    EEXApp& m_app;
};
