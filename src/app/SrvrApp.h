#pragma once
// The server's application object, without windows: the application's wiring. It owns what
// lasts for the whole session and hands each part to the others: the settings of the command
// line (CSessionSettings), the files it keeps for the session (CSessionFileSet), the documents
// the experimenter has open (CSessionDocuments), the running session (CSession), the listening
// socket and the treatment that /TREATMENT opened. It runs the start-up that turns the command
// line into a session (CCommandLineReader reads the line), its stop by a quit signal, Restore
// Session (CRestarter drives the restore), and the quit path that ends the session with its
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
// - The settings hold after start-up what SessionSettings.h promises (absolute, existing
//   directories; a session name that never changes, the log's once the log is open).
// - Nothing is written before the command line has been read whole and every session file
//   name has been found free.
//
// At run time the application installs its session as the running session (GetRunningSession)
// and the language's host. The session's host (ISessionHost) is the file set; what a launch
// needs of the application (ILaunchHost) and what a document asks of it (IDocumentHost,
// IQuesterDocStarter) is the documents object; the session is the scheduler's host. The
// application forwards nothing: app/, editor/ and ui/ call the object that does the work, the
// session (GetSession) or one of its parts (its client matcher, event handler or scheduler),
// the file set (GetFiles) or the documents (GetDocuments).
// - An application made without an event loop has no network: start-up then skips the
//   server's address file and the listening socket (tests of start-up).
//
// Everything runs on the user-interface thread.

#include "app/CommandLineReader.h"
#include "app/Restarter.h"
#include "app/SessionDocuments.h"
#include "app/SessionFileSet.h"
#include "app/SessionFiles.h"
#include "app/SessionSettings.h"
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
#include <utility>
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

class CSrvrApp : public EEXApp {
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
    // it never claimed the name. The process ends after it: the blocks of a big file are freed
    // once it has ended (RemoveFileFreedAfterExit), its name goes at once. Then it shows what
    // waited for the removal (TellOnceFilesRemoved).
    void RemoveSessionFiles();
    // The message of a restore of start-up that a quit signal stopped, which says that the
    // files are removed: shown by RemoveSessionFiles once they are (with windows a box waits for
    // its answer, and the files must not wait with it).
    void TellOnceFilesRemoved(std::string text) { m_toldOnceRemoved = std::move(text); }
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
    // What the command line set (and a restore took from the earlier session's info file).
    const CSessionSettings& GetSettings() const { return m_settings; }
    // The files the application keeps for its session (the session's host).
    CSessionFileSet& GetFiles() { return m_files; }
    // The open documents and their starts (the documents' host and the launches').
    CSessionDocuments& GetDocuments() { return m_documents; }
    // With windows the frame opens the /TREATMENT treatment as a document with its window (and
    // starts it); start-up then does not read it a second time.
    void SetTreatmentOpenedByWindows(bool windows) { m_treatmentOpenedByWindows = windows; }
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

    // Messages of start-up, as the experimenter sees them.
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
    // The files of RemoveSessionFiles.
    void RemoveClaimedFiles();
    // The backup copies that the treatments table names and this session wrote (in vxtDir,
    // named after it): RemoveSessionFiles.
    void RemoveBackupCopies();
    // ExitInstance's writes: what waits for the turn's end, the payment and treatments files,
    // the exit clean-up, the clients file; the listening socket goes. False when the session
    // gave up what it could not write (CTurnCommit::CommitBeforeEnd).
    bool WriteExitFiles();

    // Members in the order of the application's description, save that the session and the
    // listening socket stand in the order they must go in. The windows join them with their
    // parts.
    std::unique_ptr<CManualEventLoop> m_ownLoop;  // when no loop was given
    CEventLoop* m_loop;                           // not owned (unless it is m_ownLoop)
    bool m_networked;                             // a loop was given
    bool m_anyLoopbackPort = false;
    CSessionSettings m_settings;
    // The session's hosts: made before the session and gone after it.
    CSessionFileSet m_files{m_settings, m_loop};
    CSessionDocuments m_documents{m_settings, m_files};
    // After the loop, which drives it.
    std::unique_ptr<CSession> m_session;
    // Declared after the session: it goes first, so no connection is accepted into a session
    // that is going.
    std::unique_ptr<CServerListeningSocket> m_listeningSocket;
    bool m_sessionNameClaimed = false;  // the log was created: files of this name are ours
    std::string m_toldOnceRemoved;      // TellOnceFilesRemoved
    std::atomic<bool> m_startUpStop{false};
    // Where start-up is, as a quit signal sees it (RequestStartUpStop).
    enum EStartUpStage { startUpBegun, startUpRestore, startUpTreatmentStart, startUpEnded };
    std::atomic<int> m_startUpStage{startUpBegun};
    bool m_treatmentOpenedByWindows = false;
    // The treatment that /TREATMENT named, registered with the documents: it goes first when
    // the application ends (the destructor).
    std::unique_ptr<CServerDoc> m_openTreatment;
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
