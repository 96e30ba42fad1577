#pragma once
// The server's application object, without windows: it owns what lasts for the whole session
// (the session directories, the session's name, the session log, the session-level tables and
// the settings of the command line) and runs the start-up that turns the command line into a
// session, and the quit path that ends it with its files complete.
//
// Life cycle: constructed (every directory the working directory, nothing open) ->
// InitInstance (session name, command line, refusal to overwrite an earlier session, session
// log, session-level tables) -> running on the event loop -> SaveAllModified on every attempt
// to quit (true lets quitting go on) -> ExitInstance -> destroyed (the session's files closed).
// A failed InitInstance is followed by ExitInstance all the same; one that ends the process
// (startUpEndsProcess) by nothing.
//
// Invariants:
// - There is at most one application object; while it exists it is the process's application
//   (GetApp, core/EEXApp.h) and GetSrvrApp gives it.
// - Every directory is an absolute path; after a successful start-up each is an existing
//   writable directory (treatmentDir a readable one).
// - The session name never changes after the command line was read; once the session log is
//   open it is the log's name.
// - Nothing is written before the command line has been read whole and every session file
//   name has been found free.
//
// Everything runs on the user-interface thread.

#include "calc/tables/MultiVarTable.h"
#include "core/EEXApp.h"
#include "session/GameSafe.h"

#include <cstdint>
#include <string>
#include <vector>

// The ten session directories, each an absolute path.
struct CSessionDirectories {
    std::string homeDir;       // base of relative directory values
    std::string xlsDir;        // session data file, time file, table backups
    std::string sbjDir;        // only checked for an earlier ".sbj" file
    std::string adrDir;        // address file, clients file, client order
    std::string payDir;        // payment files
    std::string gsfDir;        // session log
    std::string vxtDir;        // backups of started treatments and questionnaires
    std::string treatmentDir;  // where /TREATMENT looks
    std::string tempDir;       // session info file, treatments table, exit clean-up
    std::string pellorDir;     // the clients' directory

    void SetAll(const std::string& directory);
};

// How start-up ended.
enum EStartUpResult {
    startUpRunning,     // the session runs: go on to the event loop
    startUpFailed,      // refused after a message; ExitInstance follows, the process ends
    startUpEndsProcess  // the process ends at once with exit code 1 (/ASKSESSIONNAME cancelled)
};

class CSrvrApp : public EEXApp {
public:
    // workingDirectory: the absolute path of the process's working directory
    // (GetUsableWorkingDirectory). Installs the object as the process's application.
    explicit CSrvrApp(const std::string& workingDirectory);
    // Closes the session log; uninstalls the object.
    ~CSrvrApp() override;
    CSrvrApp(const CSrvrApp&) = delete;
    CSrvrApp& operator=(const CSrvrApp&) = delete;

    // The start-up. arguments: the program's arguments after its name; sessionName and
    // sessionDate: the time stamp ("%02d%02d%02d_%02d%02d") and date stamp ("%02d%02d%02d")
    // of the start, taken once.
    EStartUpResult InitInstance(const std::vector<std::string>& arguments,
                                const std::string& sessionName, const std::string& sessionDate);
    // The first step of every attempt to quit; false keeps the session running.
    bool SaveAllModified();
    // The last step before the object goes: the exit clean-up of the temporary files.
    void ExitInstance();

    // ---- Accessors ----
    const CSessionDirectories& GetDirectories() const { return m_dirs; }
    int32_t GetChannel() const { return m_channel; }
    std::string GetSessionName() const;
    const std::string& GetSessionDate() const { return m_sessionDate; }
    CGameSafe& GetGameSafe() { return m_gameSafe; }
    CMultiVarTable& GetSessionTables() { return m_sessionTables; }
    int32_t GetLastTreatmentNumber() const { return m_lastTreatmentNumber; }
    const std::string& GetAdressFileName() const { return m_adressFileName; }
    const std::string& GetPaymentFileName() const { return m_paymentFileName; }
    // The full name of the treatment that /TREATMENT named; empty when none.
    const std::string& GetTreatmentFile() const { return m_treatmentFile; }
    // The documents named after the options, in order (opened, not started).
    const std::vector<std::string>& GetDocumentsToOpen() const { return m_documentsToOpen; }
    bool IsClientOrderFixed() const { return m_clientOrderFixed; }
    // Lines for the experimenter after start-up: the session and where its files go.
    std::string DescribeSession() const;

    // Adds the four session-level tables ("treatments", "clients", "sessionglobals",
    // "participations") with their variables; "sessionglobals" gets its one record. A table
    // that exists already is left as it is.
    void CreateSessionTables();

    // ---- Command line (SrvrAppCommandLine.cpp) ----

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

    // Messages of start-up, as the experimenter sees them.
    static constexpr const char* kUnknownOptionMessage =
        "Error in commandline. Unknown option \"%s\"";
    static constexpr const char* kIllegalPortMessage =
        "Error in commandline: Illegal port number.";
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
    static constexpr const char* kFileExistsMessage = "File \"%s\" already exists";
    static constexpr const char* kFileNotCreatableMessage =
        "File \"%s\" can not be created. Error: %s";
    static constexpr const char* kStillRunningQuestion =
        "There is a treatment or a questionnaire running.\n\nDo you nevertheless want to quit ?";
    static constexpr const char* kQuitAnyway = "YES, quit";
    static constexpr const char* kContinueSession = "NO, continue session";

private:
    // Start-up steps.
    bool RefuseToOverwriteEarlierSession();
    bool OpenSessionLog();
    // Every client is Ready (true while there are no clients).
    bool AreAllClientsReady() const;

    // One option with its value; false when start-up must stop (ends: the process must end).
    bool CarryOutOption(const std::string& name, const std::string& value, bool& ends);
    bool AskSessionName();
    bool CheckTreatmentOption(const std::string& value);

    // Members in the order of the application's description. Those of the run-time services
    // (sending, client states, handlers: resend target, suspended sending), the clock, the
    // network (listening socket, client matcher, event handler, scheduler), the documents, the
    // windows and the session files (session data file, time file) join them with their parts.
    int32_t m_channel = 0;
    CGameSafe m_gameSafe;
    int32_t m_lastTreatmentNumber = 0;
    bool m_clientOrderFixed = false;
    CMultiVarTable m_sessionTables{1};
    bool m_paymentWritten = false;
    CSessionDirectories m_dirs;
    std::string m_adressFileName;
    std::string m_paymentFileName;

    std::string m_sessionName;
    std::string m_sessionDate;
    std::string m_treatmentFile;
    std::vector<std::string> m_documentsToOpen;
};

// The one application object (there must be one).
CSrvrApp& GetSrvrApp();
// True while an application object exists.
bool HasSrvrApp();

// The process's working directory when it can serve as the default of every session
// directory: readable and writable. False otherwise (the process then ends with exit code 1
// without a message).
bool GetUsableWorkingDirectory(std::string& directory);

// A message of start-up that goes to the experimenter directly, never into a message collector.
void ShowStartUpMessage(const std::string& text);
