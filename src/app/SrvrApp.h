#pragma once
// The server's application object, without windows: it owns what lasts for the whole session
// (the session directories, the session's name, the settings of the command line and the
// running session, which holds the session log and the session-level tables) and runs the
// start-up that turns the command line into a session, and the quit path that ends it with its
// files complete.
//
// Life cycle: constructed (every directory the working directory, nothing open) ->
// InitInstance (session name, command line, refusal to overwrite an earlier session, session
// log, session-level tables) -> running on the event loop -> SaveAllModified on every attempt
// to quit (true lets quitting go on) -> ExitInstance -> destroyed (the session's files closed);
// or, for a process that ends without destroying it, CloseSessionFiles in place of the last two.
// A failed InitInstance is followed by ExitInstance all the same; one that ends the process
// (startUpEndsProcess) by nothing.
//
// Invariants:
// - There is at most one application object; while it exists it is the process's application
//   (GetApp, core/services/EEXApp.h) and GetSrvrApp gives it.
// - Every directory is an absolute path; after a successful start-up each is an existing
//   writable directory (treatmentDir a readable one).
// - The session name never changes after the command line was read; once the session log is
//   open it is the log's name.
// - Nothing is written before the command line has been read whole and every session file
//   name has been found free.
//
// At run time the application holds the running session (CSession, session/runtime/Session.h:
// the client matcher, the event handler, the session log, the turn commit, the session-level
// tables and the scheduler), installs it as the running session (GetRunningSession) and is its
// host (ISessionHost: the folders, the session data file, the time file, the address and payment
// files) and gives a launch what it needs of the application (ILaunchHost: the treatment folder,
// the backup copies, the open documents); the session is the scheduler's host and the
// language's. The application owns the listening socket. The few session functions that app/,
// editor/ and ui/ call are forwarded to it; anything else is called on the session itself
// (GetSession).
// - An application made without an event loop has no network: start-up then skips the
//   server's address file and the listening socket (tests of start-up).
//
// Everything runs on the user-interface thread.

#include "app/Restarter.h"
#include "app/SessionFiles.h"
#include "session/files/CommitMarker.h"
#include "calc/lang/LanguageHost.h"
#include "calc/tables/MultiVarTable.h"
#include "core/services/EEXApp.h"
#include "platform/BurstWrite.h"
#include "protocol/GameEvent.h"
#include "session/files/GameSafe.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/scheduler/Scheduler.h"
#include "session/events/SrvrGEHandler.h"
#include "session/runtime/Session.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAddressAndPaymentFiles;
class CClientMatcher;
class CEventLoop;
class CGameParam;
class CGESMTimeLog;
class CLongArray;
class CManualEventLoop;
class CServerListeningSocket;
class CSessionDataFile;
class CTimeFile;
class CTurnCommit;
struct CPaymentColumn;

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

class CSrvrApp : public EEXApp,
                 public ISessionHost,
                 public IDocumentHost,
                 public IQuesterDocStarter,
                 public ILaunchHost {
public:
    // workingDirectory: the absolute path of the process's working directory
    // (GetUsableWorkingDirectory). loop: the user-interface thread's loop, which drives the
    // event handler and the connections; none: a loop of the object's own and no network.
    // Installs the object as the process's application, and its session as the running session
    // (GetRunningSession) and the language's host.
    explicit CSrvrApp(const std::string& workingDirectory, CEventLoop* loop = nullptr);
    // Removes the listening socket and the connections, closes the session log; uninstalls the
    // object.
    ~CSrvrApp() override;
    CSrvrApp(const CSrvrApp&) = delete;
    CSrvrApp& operator=(const CSrvrApp&) = delete;

    // The start-up. arguments: the program's arguments after its name; sessionName and
    // sessionDate: the time stamp ("%02d%02d%02d_%02d%02d") and date stamp ("%02d%02d%02d")
    // of the start, taken once.
    EStartUpResult InitInstance(const std::vector<std::string>& arguments,
                                const std::string& sessionName, const std::string& sessionDate);
    // The first step of every attempt to quit: the session-level tables go to the session data
    // file; false keeps the session running. mayAsk false (the quit is decided: SIGTERM, a
    // second Ctrl-C): the question whether to quit a running treatment is not asked, the
    // session ends.
    bool SaveAllModified(bool mayAsk = true);
    // A decided quit broke off the job that was running (QuitSignals.h): what that job's turn
    // wrote to the session log and held for the clients is dropped (CTurnCommit::DropTurn), so
    // that a restore reaches the state from before that job. Called before SaveAllModified,
    // whose tables then make the turn's end.
    void DropTurnOfBrokenJob();
    // The session's turn commit, for a commit scope around work outside the loop's turns.
    CTurnCommit* GetTurnCommit() { return m_session->GetTurnCommit(); }
    // The last step before the object goes: the exit clean-up of the temporary files, the
    // last writes of the session's files, then the connections and the running copies go.
    void ExitInstance();
    // The end of a process that ends without destroying the object: ExitInstance's writes
    // without its teardown, then what the destructor writes, and every file of the session
    // synced and closed (a later write to the session data file or the time file is refused
    // and shown). Afterwards nothing the object holds writes any file: what is left (the
    // connections, the tables, the running copies) only needs its memory freed, which the
    // process's end does at once. The destructor may still follow (tests).
    void CloseSessionFiles();
    // A server that could not run its session (a start-up or a /RESTORE that failed) takes
    // away the files it made for it: those named after its session, which it claimed when it
    // created its log, the backup copies of the documents it started among them. Nothing when
    // it never claimed the name.
    void RemoveSessionFiles();
    // ---- A quit signal during start-up (SrvrAppStartUpStop.cpp) ----

    // A quit signal came (any thread, QuitSignals.h): start-up stops. A restore that runs stops
    // at its next step, before it has made its files this session's, and says so
    // (CRestarter::kStoppedMessage). In a session that restores nothing the start of the
    // /TREATMENT treatment has its programs stopped at once (the quit's break), and start-up
    // ends stopped (EndStartUp). Once start-up has ended the request means nothing more: the
    // quit takes its own path.
    void RequestStartUpStop();
    bool IsStartUpStopRequested() const { return m_startUpStop; }
    // A restore of start-up reads the earlier session's files and rebuilds its treatments
    // (breakable true) until it begins to make the files this session's (false): meanwhile a
    // quit signal also breaks the programs it runs at once (the quit's break), since the stopped
    // restore keeps nothing of them. Nothing once start-up has ended (a restore from the menu).
    void SetRestoreBreakable(bool breakable);
    // The start of the /TREATMENT treatment as the last step of start-up (start: the start itself,
    // true when it started): not begun when a quit signal has stopped start-up already (false).
    // It runs outside the loop's turns, so that its files reach the disk as one commit; a start
    // that the break key stopped has not finished, and leaves them to the loop's first turn
    // (where the quit that broke it off drops them, DropTurnOfBrokenJob) or to the end of a
    // stopped start-up.
    bool RunStartUpTreatment(const std::function<bool()>& start);
    // Start-up has ended, on the user-interface thread: true when the session runs on (a quit
    // signal takes the quit path from here on, as does one that came while a restore made its
    // files its own); false when a quit signal stopped the start-up of a session that restores
    // nothing, which the caller then ends (process/StartUp.h).
    bool EndStartUp();

    // ---- Accessors ----
    const CSessionDirectories& GetDirectories() const { return m_dirs; }
    int32_t GetChannel() const { return m_channel; }
    std::string GetSessionName() const override;
    const std::string& GetSessionDate() const { return m_sessionDate; }
    // The session log, null while it is not open.
    CGameSafe* GetGameSafe() { return m_session->GetGameSafe(); }
    CMultiVarTable& GetSessionTables() { return m_session->GetSessionTables(); }
    const std::string& GetAdressFileName() const { return m_adressFileName; }
    const std::string& GetPaymentFileName() const { return m_paymentFileName; }
    // The full name of the treatment that /TREATMENT named; empty when none.
    const std::string& GetTreatmentFile() const { return m_treatmentFile; }
    // With windows the frame opens the /TREATMENT treatment as a document with its window (and
    // starts it); start-up then does not read it a second time.
    void SetTreatmentOpenedByWindows(bool windows) { m_treatmentOpenedByWindows = windows; }
    // The documents named after the options, in order (opened, not started).
    const std::vector<std::string>& GetDocumentsToOpen() const { return m_documentsToOpen; }
    bool IsClientOrderFixed() const { return m_session->IsClientOrderFixed(); }
    // Lines for the experimenter after start-up: the session and where its files go.
    std::string DescribeSession() const;
    // The line that says where the server listens ("Listening for clients on port %d"); empty
    // without a listening socket.
    std::string DescribeNetwork() const;
    // The port the server listens on, 0 when it does not listen.
    uint16_t GetListeningPort() const;
    // Start-up listens on a free port of the loopback address that the system picks instead of
    // the channel's port (tests that run side by side).
    void ListenOnAnyLoopbackPort() { m_anyLoopbackPort = true; }
    CClientMatcher& GetClientMatcher() { return m_session->GetClientMatcher(); }
    CSrvrGEHandler& GetEventHandler() { return m_session->GetEventHandler(); }
    // The running session.
    CSession& GetSession() { return *m_session; }
    // The treatment that /TREATMENT opened (held as a document of its own, titled with the
    // file's name); null when none is open.
    const CGameParam* GetOpenTreatment() const;
    // Opens a treatment file, a stored document or a treatment in the text form, and holds it.
    // False after a message when it cannot be read.
    bool OpenTreatmentFile(const std::string& path);
    // Runs Start Treatment of the held treatment (the last step of start-up without windows,
    // RunStartUpTreatment): true when it was started, false after the start's own message, or
    // when none is held or a quit signal has stopped start-up.
    bool StartOpenTreatment();

    // ---- Session files (SrvrAppSessionFiles.cpp) ----

    // tempDir/session_sessioninfo.txt: one "key\tvalue" line for the session name, the
    // channel, the ten directories and the names of the address and payment files, from which
    // Restore Session takes them back. A file that cannot be written is shown and the result is
    // false (a new session then does not start: it could not be restored).
    bool WriteSessionInfo();
    std::string GetSessionInfoFileName() const;
    // Sets the channel, the directories and the two file names from a session info file and
    // returns the session name it holds (empty when it holds none). Unknown keys are skipped.
    // A file that cannot be read is shown and gives an empty name, changing nothing.
    std::string ReadSessionInfo(const std::string& path);
    // Whether the file may be a session info file that a restore can read; when not, why is
    // shown (kSessionInfoNotReadMessage and the reason: missing, unreadable, empty, a stored
    // document, ...).
    bool CheckSessionInfoFile(const std::string& path);
    // A restore of a session moved with its folder (to another disk, or the lab's other
    // computer): the folders of its files that the info file names (ReadSessionInfo) and that
    // are not there any more are the folder the info file is in now, and a treatment folder
    // that is not there is ownTreatmentDir (this session's own); each is said once
    // (kSessionFolderGoneMessage, kTreatmentFolderGoneMessage).
    void FindMovedSessionFolders(const std::string& sessionInfoPath,
                                 const std::string& ownTreatmentDir);
    // The address and payment files of this session: adrDir/session.adr and
    // payDir/session.pay (the combined payment file is payDir/session-combo.pay).
    void NameAddressAndPaymentFiles();
    // The session data file, in xlsDir as it is at the first call (see SessionFiles.h).
    CSessionDataFile& GetSessionDataFile();
    // Appends the table of that name from the tables of a treatment or questionnaire (its
    // number; -1 for the session-level tables) to the session data file; nothing when there is
    // no such table. False when the write failed (shown once; the session goes on).
    bool WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                 const std::string& tableName) override;
    // Appends the end line of a treatment or questionnaire.
    bool WriteSessionFileEndLine(int32_t treatmentNumber) override;
    // Appends whole lines (a questionnaire's answer lines) to the session data file.
    bool WriteSessionFileText(const std::string& text) override;
    // The session data file's path once it was created; empty before.
    std::string GetSessionDataFilePath() override;
    // The table with the session data file's line prefix (SessionFiles.h); the session-level
    // tables from the texts kept since the last dump (m_dumpTexts).
    void WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables, int32_t treatmentNumber,
                          const std::string& tableName) override;
    std::string GetTempDirectory() const override { return m_dirs.tempDir; }
    std::string GetAddressDirectory() const override { return m_dirs.adrDir; }
    // Appends a client's time-log line to the time file, creating it with its header first.
    bool WriteTimeFileLine(const CGESMTimeLog& event) override;
    // The file part of Restore Session, after the earlier session's log was replayed: the
    // earlier session data file (xlsDir/oldSessionName.xls) is appended to the current one,
    // when it can be read, the session log restarts from the earlier log, the clients file is
    // rewritten and the treatments file saved (a failure is shown).
    // point: what of the earlier files belongs to the restored session (CommitMarker.h).
    // logCopy: the copy of the earlier log that the replay made (ReadGameSafe), which becomes
    // this session's log cut to logLength, the end of the last record replayed
    // (CGameSafe::RestartFromCopy); empty: the earlier log is read again and its records
    // within logLength (-1: the point's limit) stored again (CGameSafe::RestartFrom).
    // reading: plain copies the data file line by line.
    // stop: asked while the data file is copied (before the earlier log becomes this session's
    // and the other files are written); true ends the copy there, and nothing else is done:
    // false, for the caller to stop the restore (this session's data file goes with its other
    // files). True otherwise.
    bool RestoreSessionFiles(const std::string& oldSessionName,
                             const CRestorePoint& point = CRestorePoint(), int64_t logLength = -1,
                             const std::string& logCopy = {},
                             ERestoreReading reading = ERestoreReading::once,
                             const std::function<bool()>& stop = {});
    // Every file of the session that a restore reads (the log, the journal, the session data
    // file and the time file) on the disk, with the folders of those created since: before a
    // restored session's info file names them.
    void SyncSessionFiles();
    // The name for the backup copy of a document being started (name: its path or title;
    // extension: its type's, ".vxt" or ".vxq"): a free one in the folder of the copies (see
    // MakeBackupFileName, SessionFiles.h), which no copy waiting to be written has either.
    // The scheduler writes the copy (CScheduler::MakeBackupCopy).
    std::string MakeBackupFileName(const std::string& name, const std::string& extension) const;
    // The address form is reached or an address arrived: the address file gets one more
    // block, the payment file and the combined payment file are written anew, with the address
    // form's payment columns (see CAddressAndPaymentFiles). The payment is written (the clean
    // exit may go on) only when all three files were written.
    void WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& extraColumns);
    // The same; with failure (the turn's commit): nothing is asked or shown, and a failure
    // (false, failure set) leaves the payment's written state as it was
    // (CAddressAndPaymentFiles::Write).
    bool WritePaymentFiles(const std::vector<CPaymentColumn>& extraColumns,
                           CCommitFailure* failure);
    // The same once for a burst of addresses (every subject reaching the address form), with
    // the columns of the last call: in a turn the turn's commit writes the files before the
    // turn's messages go out, outside a turn the write waits behind the jobs queued now
    // (CPaymentFilesWrite). A write still waiting is done before the session ends
    // (WritePaymentFilesIfChanged).
    void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns) override;
    void WritePaymentFilesIfChanged();
    // The payment files held back while the session held its files are written.
    void OnHoldEnded() override { WritePaymentFilesIfChanged(); }
    // Run > Save All Tables: the tables of the running treatments and the session-level tables
    // into the next free backup file; returns its name (empty when none could be written).
    std::string OnSaveAllTables();
    // File > Export > Gamesafe: the text of every record of a session log into a text file.
    // Failures are shown.
    void ExportGameSafe(const std::string& logPath, const std::string& outputPath);

    static constexpr const char* kSessionInfoNotWrittenMessage =
        "Problem in writing session info file into directory %s. Restore will fail.";
    static constexpr const char* kSessionInfoNotReadMessage =
        "Problem in recovering session info file.";
    // A restore of a session moved to another folder or computer: "%s" a folder that the info
    // file names and that is not there, "%s" the folder of the info file, which takes its
    // place.
    static constexpr const char* kSessionFolderGoneMessage =
        "The folder %s that the session info file names is not there: the session's files are "
        "taken from %s, the folder of the info file.";
    // "%s" the treatment folder that the info file names, "%s" this session's own.
    static constexpr const char* kTreatmentFolderGoneMessage =
        "The treatment folder %s that the session info file names is not there: treatments "
        "are launched from %s.";
    static constexpr const char* kCannotOpenFileMessage = "Can not open file ";
    static constexpr const char* kCannotCreateFileMessage = "Can not create file ";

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
    static constexpr const char* kFileExistsMessage = "File \"%s\" already exists";
    // What follows kFileExistsMessage: what to do, for a session name made of the start's date
    // and minute (with or without a prefix), and for one that was asked for.
    static constexpr const char* kSameMinuteHint =
        ": a session of this name was started in the same minute. Wait for the next minute and "
        "start again, or put a text in front of the session name with /SESSIONPREFIX <text>.";
    static constexpr const char* kAskedNameHint =
        ": a session of this name was started before. Start again with another session name.";
    static constexpr const char* kFileNotCreatableMessage =
        "File \"%s\" can not be created. Error: %s";
    static constexpr const char* kStillRunningQuestion =
        "There is a treatment or a questionnaire running.\n\nDo you nevertheless want to quit ?";
    static constexpr const char* kQuitAnyway = "YES, quit";
    static constexpr const char* kContinueSession = "NO, continue session";

    // ---- The running session's functions that app/, editor/ and ui/ call, forwarded
    // (session/runtime/Session.h) ----

    void ResendClientState(CPlayer& player) { m_session->ResendClientState(player); }
    void PostEvent(std::unique_ptr<CGameEvent> event) { m_session->PostEvent(std::move(event)); }
    void RegisterHandler(CGOrQHandler& handler, const CLongArray& clients, int32_t number)
    {
        m_session->RegisterHandler(handler, clients, number);
    }
    void RemoveHandler(CGOrQHandler& handler) { m_session->RemoveHandler(handler); }
    // How a bankrupt subject goes on, as the experimenter decides in the clients table.
    using EBankruptcyContinuation = CSession::EBankruptcyContinuation;
    // The experimenter's decision for a client in an answered bankruptcy state (6, 7, 9, 10):
    // the client is told (CGEMSUnBancrupt), goes to the last state of its running treatment
    // (through CGameMoney::EndBankruptcy when another subject continues), and its payment is
    // computed again; without a running treatment it becomes Ready and is told nothing. False,
    // changing nothing, for a client in any other state.
    bool ContinueBankruptClient(CPlayer& player, EBankruptcyContinuation how, double amount)
    {
        return m_session->ContinueBankruptClient(player, how, amount);
    }
    // The client leaves its running treatment or questionnaire (see
    // CSession::RemoveClientFromTreatment).
    void RemoveClientFromTreatment(CPlayer& player, int dropout)
    {
        m_session->RemoveClientFromTreatment(player, dropout);
    }

    // ---- What a launch needs of the application ----
    std::string GetTreatmentDirectory() const override { return m_dirs.treatmentDir; }
    std::string NameBackupCopy(const std::string& name, const std::string& extension) override
    {
        return MakeBackupFileName(name, extension);
    }
    CServerDoc* FindOpenDocument(const std::string& path) override;
    // ---- Restore Session (SrvrAppRestore.cpp) ----

    // Run > Restore Session...: the earlier session's info file is chosen in the file dialog
    // (cancel: nothing), then RestoreSession.
    void OnRestoreSession();
    // The restore of the earlier session whose info file ("..._sessioninfo.txt") is given
    // (see CRestarter); false when it was refused or ended early (the reason was shown). The
    // session takes the earlier session's directories from its info file, save the log's and
    // the temporary directory, which hold this session's log, journal, treatments file and
    // info file already (and it keeps the channel it listens on). A restore that reaches its
    // end writes this session's info file anew (so that it can be restored in its turn, from
    // the same treatment directory) and shows what it restored. reading: how the earlier
    // session's files are read (ERestoreReading).
    bool RestoreSession(const std::string& sessionInfoPath,
                        ERestoreReading reading = ERestoreReading::once);
    // The info file that /RESTORE named; empty when none. Start-up restores it.
    const std::string& GetRestoreFile() const { return m_restoreFile; }

    // Restore Session: nothing is sent from SuspendSending to ResumeSending, which fixes the
    // client order.
    void SuspendSending() { m_session->SuspendSending(); }
    void ResumeSending() { m_session->ResumeSending(); }
    // Run > Stop Clock and Restart Clock.
    void SetClockStopped(bool stopped) { m_session->SetClockStopped(stopped); }
    // The windows that follow the session (not owned; none without windows).
    void SetSessionWindows(ISessionWindows* windows) { m_session->SetSessionWindows(windows); }
    ISessionWindows* GetSessionWindows() const { return m_session->GetSessionWindows(); }
    void RedrawConnectionMonitor() { m_session->RedrawConnectionMonitor(); }
    // Run > Sort Clients and the like: the clients file is rewritten and the Connection
    // Monitor repainted.
    void OnClientsChanged() { m_session->OnClientsChanged(); }
    bool IsClockStopped() const { return m_session->IsClockStopped(); }

    // ---- Treatment documents (SrvrAppDocuments.cpp) ----

    // The open treatment documents, in the order they were opened. A document that closes is
    // forgotten by the running copies started from it.
    void RegisterDocument(CServerDoc& document) override;
    void UnregisterDocument(CServerDoc& document) override;
    const std::vector<CServerDoc*>& GetDocuments() const { return m_documents; }
    // The client matcher's selection for Start Treatment (only ready clients not required).
    int SelectClientsForTreatment(int required, CLongArray& clients) override;
    // The running copy of a treatment or questionnaire document: the backup copy of the
    // document is made (CScheduler::MakeBackupCopy), a row of "treatments" is added
    // (StartMethod "menu", the document's title as FileName, the backup copy's name as
    // BackupFileName) and the copy of the document's game or questionnaire gets that row. The
    // treatment's copy keeps the document (it forgets it when the document closes); the
    // questionnaire's has none. A backup copy that cannot be written outside a turn refuses
    // the start: null, shown (kBackupCopyRefusedMessage), no row added. A row that cannot be
    // written is shown and the copy is made all the same.
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(CServerDoc& document);
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(EEXQuesterDoc& document);
    // CreateHandlerForDocument, then the copy is registered with the clients and its start is
    // posted; the event handler keeps it until it ends. The treatments file is saved (a
    // failure is shown; the start goes on). False when the start was refused.
    bool StartDocument(CServerDoc& document, const CLongArray& clients) override;
    bool StartDocument(EEXQuesterDoc& document, const CLongArray& clients) override;
    // The scheduler of launched treatments with its lists, journal and treatments table.
    CScheduler& GetScheduler() { return m_session->GetScheduler(); }

    static constexpr const char* kAddressMessage =
        "Could not get or write server's adress. Possible reasons:\n"
        "- TCP/IP not installed or no network card installed.\n"
        "- Server has no write permission in current directory.";
    static constexpr const char* kNetworkMessage =
        "Error when initializing network.\nPossible reasons:\n\n"
        "- You have restarted Varnex but some network processes are still alive."
        "In this case you have to wait or to restart the computer.\n\n"
        "- Varnex is already open.\nOpen documents with the menu or by dragging them into "
        "Varnex.";
    static constexpr const char* kTreatmentNotOpenedMessage = "Failed to open document \"%s\": %s";
    static constexpr const char* kServerAddressFileName = "server.eec";

private:
    // Start-up steps.
    // The host's addresses into the clients' directory's "server.eec"; false after a message.
    bool WriteServerAddressFile();
    // The listening socket on 7000 + channel; false after a message.
    bool StartListening();
    bool RefuseToOverwriteEarlierSession();
    bool OpenSessionLog();
    // kFileExistsMessage for a file of the session, with what to do.
    std::string SessionExistsMessage(const std::string& path) const;
    // Every client is Ready (true while there are no clients).
    bool AreAllClientsReady() const;
    // The backup copies that the treatments table names and this session wrote (in vxtDir,
    // named after it): RemoveSessionFiles.
    void RemoveBackupCopies();
    // ExitInstance's writes: what waits for the turn's end, the payment and treatments files,
    // the exit clean-up, the clients file; the listening socket goes. False when the session
    // gave up what it could not write (CTurnCommit::CommitBeforeEnd).
    bool WriteExitFiles();

    // One option with its value; false when start-up must stop (ends: the process must end).
    bool CarryOutOption(const std::string& name, const std::string& value, bool& ends);
    bool AskSessionName();
    bool CheckTreatmentOption(const std::string& value);

    // The part of CreateHandlerForDocument common to both kinds of documents: path and title
    // of the document, its type's extension, bytes its stored form (the backup copy), copy is
    // the running copy, which gets the row.
    std::unique_ptr<CGOrQHandler> CreateHandlerForDocument(const std::string& path,
                                                           const std::string& title,
                                                           const std::string& extension,
                                                           std::vector<uint8_t> bytes,
                                                           std::unique_ptr<CGOrQHandler> copy);
    // StartAdoptedHandler, then the treatments file is saved; nothing without a copy (false).
    bool StartDocumentCopy(std::unique_ptr<CGOrQHandler> copy, const CLongArray& clients);

    // Members in the order of the application's description, save that the session and the
    // listening socket stand in the order they must go in. The documents and the windows join
    // them with their parts.
    std::unique_ptr<CManualEventLoop> m_ownLoop;  // when no loop was given
    CEventLoop* m_loop;                           // not owned (unless it is m_ownLoop)
    bool m_networked;                             // a loop was given
    bool m_anyLoopbackPort = false;
    int32_t m_channel = 0;
    // After the loop, which drives it.
    std::unique_ptr<CSession> m_session;
    // Declared after the session: it goes first, so no connection is accepted into a session
    // that is going.
    std::unique_ptr<CServerListeningSocket> m_listeningSocket;
    bool m_sessionNameClaimed = false;  // the log was created: files of this name are ours
    std::atomic<bool> m_startUpStop{false};
    // Where start-up is, as a quit signal sees it (RequestStartUpStop).
    enum EStartUpStage { startUpBegun, startUpRestore, startUpTreatmentStart, startUpEnded };
    std::atomic<int> m_startUpStage{startUpBegun};
    CSessionDirectories m_dirs;
    std::string m_adressFileName;
    std::string m_paymentFileName;

    // Created at their first use.
    std::unique_ptr<CSessionDataFile> m_sessionDataFile;
    std::unique_ptr<CTimeFile> m_timeFile;
    std::unique_ptr<CAddressAndPaymentFiles> m_paymentFiles;
    // The write of MarkPaymentFilesChanged waiting for the turn's commit or in the loop, with
    // its columns.
    std::vector<CPaymentColumn> m_paymentColumns;
    CPaymentFilesWrite m_paymentFilesWrite{
        [this](CCommitFailure* failure) { return WritePaymentFiles(m_paymentColumns, failure); }};
    // The texts of the session-level tables as the inspection dumps of the running treatments
    // last wrote them (WriteTableToFile).
    CKeptTableTexts m_dumpTexts;

    std::string m_sessionName;
    std::string m_sessionDate;
    bool m_sessionNameAsked = false;  // /ASKSESSIONNAME gave the name
    std::string m_treatmentFile;
    bool m_treatmentOpenedByWindows = false;
    std::string m_restoreFile;
    std::vector<std::string> m_documentsToOpen;
    // The treatment that /TREATMENT named, registered in m_documents: it goes first when the
    // application ends (the destructor).
    std::unique_ptr<CServerDoc> m_openTreatment;
    std::vector<CServerDoc*> m_documents;  // not owned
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
