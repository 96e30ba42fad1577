#pragma once
// The scheduler of launched treatments: treatments and questionnaires that programs launch
// (target = treatment(file) { options }) wait here, each in its row of "treatments", until
// their conditions hold, and are then started with the clients their selection chooses. The
// welcome launch (clients that connect late or wait outside every treatment) and the dropout
// launches (clients taken out of a treatment) are templates: each use makes an instance, a row
// of its own with a copy of the launch and of the loaded treatment, started with just the
// clients concerned.
//
// A launch row is waiting while its launch is kept and both StartTimeString and ErrorString
// are empty (MessageString tells why it waits). StartTimeString marks its start, EndTimeString
// its end; a non-empty ErrorString tells why it will never start, and the next tick drops its
// launch. The state of a launch is shown only in its row: nothing is shown to the experimenter.
//
// Invariants (beyond those of CSchedulerState, whose lists and journal this builds on):
// - Every change of the lists is journaled, also the numbers and times that the options
//   evaluate when the launch is registered, so that a replayed launch waits for what it
//   waited for before.
// - A row's prototype is the loaded treatment or questionnaire the row's start (or its
//   instances) copy from; it is taken out when the row itself starts.
// - At most one welcome launch and one default dropout launch exist; a new one replaces the
//   old one ("replaced" in the old row), a launch with an empty file name cancels them.
// - A launched file is read, checked and backed up once per session (again only when it
//   changed on disk: CLaunchFileCache); an instance runs a copy of its template's prototype,
//   names the template's file and backup copy and gets no prototype of its own.
// - A tick tests only rows that have a launch and have not started, in row order; a row that
//   cannot start loses its launch once. A row whose last test said wait is tested again only
//   when something that test read may have changed; the launches start in the same order, at
//   the same ticks, as if every row were tested at every tick. A start within a tick that asks for
//   a tick gets one more pass of the running tick, never a nested one, so no start can relaunch in
//   a loop.
// - A welcome takes only clients whose connection is still open and that no instance has
//   taken; a dropout instance only the client its treatment has just let go.
//
// Everything runs on the user-interface thread, inside the handling of one event; a start only
// posts the start event of the new handler, so it begins after the current event.

#include "platform/BurstWrite.h"
#include "session/scheduler/LaunchRetest.h"
#include "session/scheduler/SchedulerFiles.h"
#include "session/scheduler/SchedulerJournal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CClientMatcher;
class CEventLoop;
class CLongArray;
class CServerDoc;
class CTreePosition;

// What a launch needs of the application, which has the treatment folder and the documents.
class ILaunchHost {
public:
    virtual ~ILaunchHost() = default;
    // Where launched files are looked up.
    virtual std::string GetTreatmentDirectory() const = 0;
    // The name for the backup copy of a document that starts (name: its path or title;
    // extension: its type's), one that neither a file nor a copy waiting to be written
    // (CScheduler::IsBackupCopyWaiting) has; empty when no copies are kept.
    virtual std::string NameBackupCopy(const std::string& name, const std::string& extension) = 0;
    // The open treatment document of that path, none when it is not open.
    virtual CServerDoc* FindOpenDocument(const std::string& path) = 0;
};

// What the scheduler asks of its host, the running session (session/runtime/Session.h): the
// starts, the clients and the wake-ups are the session's. What a launch needs of the
// application the scheduler asks the application for itself (ILaunchHost).
class ISchedulerHost {
public:
    virtual ~ISchedulerHost() = default;
    // Registers the handler with the clients (which sets the start of its row) and posts its
    // start; the session keeps the handler from now on.
    virtual void StartHandler(std::unique_ptr<CGOrQHandler> handler, const CLongArray& clients) = 0;
    virtual CClientMatcher& GetClientMatcher() = 0;
    // A tick of the scheduler after the delay (milliseconds).
    virtual void AddSchedulerWakeUp(int64_t delayMilliseconds) = 0;
    // Refreshes the open table windows of the session-level tables.
    virtual void UpdateSessionTableWindows() = 0;
};

class CScheduler : public CSchedulerState {
public:
    // Texts of the launch rows, as they stand.
    static constexpr const char* kCouldNotLoad = "Could not load treatment";
    static constexpr const char* kErrorInTreatment = "Error in treatment: ";
    static constexpr const char* kWelcomeNeedsOne =
        "Welcome treatment needs number of subject equal to 1 or -1";
    static constexpr const char* kDropoutNeedsOne =
        "Dropout treatment needs number of subject equal to 1 or -1";
    static constexpr const char* kReplaced = "replaced";
    static constexpr const char* kDropoutArgument = "error in dropout argument";
    static constexpr const char* kErrorInTime = "Error in time";
    static constexpr const char* kCouldNotStart = "could not start: ";
    static constexpr const char* kCouldNotSelect = "Could not select clients.";
    static constexpr const char* kFileNotFound = "File not found";
    // A launch of a treatment or questionnaire in its text form, which a launch does not read.
    static constexpr const char* kTextFormNotLaunched =
        "a treatment in text form: launches take stored documents (\".vxt\", \".vxq\"); "
        "import the text (File > Import) and save it as a \".vxt\" document";
    static constexpr const char* kErrorInFile = "Error in File: ";
    static constexpr const char* kStartMethodAuto = "auto";
    // The delay of a wake-up whose time has come (milliseconds).
    static constexpr int64_t kDueWakeUpDelayMs = 10;

    // host and launchHost are not owned and outlive the scheduler.
    CScheduler(CMultiVarTable& sessionTables, ISchedulerHost& host, ILaunchHost& launchHost);
    ~CScheduler() override;

    // ---- Launches (SchedulerLaunch.cpp) ----
    // The run of a launch statement: a row of its own, the file loaded and checked at once,
    // the options evaluated in tables, the statement's variable := TreatmentID. An empty file
    // name cancels the welcome and dropout assignments the options name, and nothing else.
    void ScheduleLaunch(const CStatementTreatmentLaunch& statement, CMultiVarTable& tables);
    void ProcessLaunchOptions(int row, CStatementTreatmentLaunch& launch, CMultiVarTable& tables);
    void CancelLaunchOptions(const CStatementTreatmentLaunch& statement, CMultiVarTable& tables);
    // Drops the launches of rows with an error, tests and starts the waiting ones, consumes the
    // earliest wake-up, saves the treatments file when it changed. Called while a tick runs
    // (by a start within it), it only has the running tick pass over the launches once more.
    void Tick();
    // 1 when the launch may start now; 0 otherwise (MessageString says why it waits, or
    // ErrorString why it never starts, and then the launch is dropped).
    int TestLaunch(CStatementTreatmentLaunch& launch, int row);
    void StartLaunch(int row);
    // The client indices the launch's selection takes, in its order.
    void SelectClients(int row, CLongArray& list);
    // The row's prototype, loaded from the launch's file when there is none; null on failure.
    // The file is the one the row names (FileName, evaluated when the launch was registered),
    // not the launch's file-name expression evaluated again in the session's tables, where the
    // launching program's variables are not at hand.
    CGOrQHandler* GetLaunchHandler(int row);
    bool LoadLaunchHandler(const std::string& path, int row);
    // A new handler made from a treatment (".vxt") or questionnaire (".vxq") file, with the name
    // of its backup copy; false with the error text ("File not found", "Error in File: ...").
    // A file that has not changed since an earlier load of the session is not read again: the
    // handler is a copy of the one read then, and the backup copy is the one written then.
    bool CreateHandlerFromFile(const std::string& path, std::unique_ptr<CGOrQHandler>& handler,
                               std::string& backupName, std::string& errorText);
    // The handler of a row rebuilt from the row's backup copy (BackupFileName) for the restore
    // of a crashed session, with the row as its treatments row; null when it cannot be made
    // (shown: kBackupNotLoadedMessage, which names the row's treatment number).
    std::unique_ptr<CGOrQHandler> LoadHandlerFromBackup(int row);
    // The same from the backup copy at path (a restore of a session moved with its folder finds
    // the copy there), shown as treatment number.
    std::unique_ptr<CGOrQHandler> LoadHandlerFromBackup(int row, int32_t number,
                                                        const std::string& path);
    // "%s" the backup copy, "%d" the treatment number, "%s" why.
    static constexpr const char* kBackupNotLoadedMessage =
        "The backup copy %s of treatment %d could not be loaded: %s";
    // A launch whose file cannot be loaded: "%s" the file, "%d" the TreatmentID, "%s" why.
    static constexpr const char* kLaunchNotLoadedMessage =
        "The treatment %s of launch %d could not be loaded: %s";
    // A running treatment or questionnaire ended: EndTimeString of its row, the launch's
    // post-treatment programs in its tables, the treatments file.
    void OnHandlerEnded(CGOrQHandler& handler);

    // ---- Backup copies of started documents (SchedulerLaunch.cpp) ----
    // The backup copy of a document that starts, which a restore starts it again from (name:
    // its path or title; extension: its type's; bytes: its stored form), under the name the
    // host gives it (path; empty when the host keeps no copies). A restore that finds the
    // treatments file naming a copy must find the copy, so the copy is on the disk (written
    // whole: a temporary file synced, renamed, its folder synced) before the treatments file
    // names it and before any client hears of the start:
    // - in a turn (the treatments file waits for the turn's commit), the copy waits in memory
    //   and the commit writes it first, before it stages the treatments file; a copy that the
    //   disk refuses fails the commit, which holds the session (turns/TurnCommit.h) and writes
    //   the copy anew from memory at each attempt. True.
    // - outside a turn it is written at once; when that fails, nothing is started: false, with
    //   error the text of kBackupCopyRefusedMessage (not shown).
    bool MakeBackupCopy(const std::string& name, const std::string& extension,
                        std::vector<uint8_t> bytes, std::string& path, std::string& error);
    // Whether a copy waiting for the commit has that name.
    bool IsBackupCopyWaiting(const std::string& path) const;
    // "%s" the backup copy, "%s" the system's error.
    static constexpr const char* kBackupCopyRefusedMessage =
        "The backup copy %s could not be written (%s). The document is not started: without "
        "its copy a restore could not start it again.";

    // ---- Instances, welcome and dropout (SchedulerInstances.cpp) ----
    // A new row for an instance of the template row, with a copy of its launch (not repeating)
    // and the template's file name and backup copy; handler: a copy of the template's
    // prototype for that row, which is what the instance runs.
    bool InstantiateLaunch(int templateRow, std::unique_ptr<CGOrQHandler>& handler);
    // The instance checked for the clients: the prototype its handler was copied from (the
    // template's; no file is read again, and the instance row gets no prototype of its own).
    bool PrepareInstance(int treatmentId, const CLongArray& clients);
    // One instance of the welcome launch with every named client that belongs to nothing.
    void StartWelcomeForWaitingClients(int row);
    // An instance of the welcome launch for a client that connected after the session began.
    void StartWelcomeForClient(const std::string& clientName);
    // The dropout launch of the treatment row (or the default one) for a client taken out of
    // it; then a tick.
    void StartDropoutTreatment(int treatmentRow, int clientIndex);

    ISchedulerHost& GetHost() { return m_host; }

    // AddTreatmentRow; a treatments file that cannot be written is shown once (until it is
    // written again) and the row stands all the same. -1 without a "treatments" table.
    int AddRow(int baseRow, const std::string& fileName, const std::string& startMethod);
    // The treatments file saved now when the table changed since it was saved last, a failure
    // shown as above; false then.
    bool SaveTreatmentsIfModified();
    // The treatments file is out of date: with a loop for the writing (SetTreatmentsFileLoop)
    // it is written once by a job posted behind the jobs waiting now, so that a burst of
    // starts and ends costs one rewrite; without one, at once. A client's input in a treatment
    // comes after the treatment's start reached the client, so its row is on disk before that
    // input is handled and acknowledged.
    void MarkTreatmentsChanged();
    // The loop whose jobs write the treatments file (null: written at once). A write still
    // waiting is done first.
    void SetTreatmentsFileLoop(CEventLoop* loop);
    // The launched files as they were read.
    const CLaunchFileCache& GetLaunchFiles() const { return m_launchFiles; }
    // The treatments file as a file of the turn's commit (session/files/CommittedFile.h): with
    // its deferral set, a change marked during a turn is staged and installed at the turn's end.
    ICommittedFile& GetTreatmentsCommitFile() { return m_treatmentsCommit; }

    // "%s" the file, "%s" the reason.
    static constexpr const char* kTreatmentsNotWrittenMessage =
        "The treatments file %s could not be written (%s). The session cannot be restored "
        "from it.";

protected:
    // Adding a row marks the treatments file out of date instead of writing it at once.
    void OnTreatmentsRowAdded() override { MarkTreatmentsChanged(); }
    // What was kept of the row's last test is of the launch it had.
    void OnLaunchChanged(int row) override;

private:
    CMultiVarTable& SessionTables();
    // The launch of the row is dropped (keyword 5).
    void DropLaunch(int row);
    // ErrorString of a replaced welcome or dropout row; its prototype and launch go.
    void ReplaceLaunch(int row);
    // "replaced" in the row unless it is still the default dropout launch or assigned to some
    // treatment.
    void MarkReplacedIfUnused(int oldRow);
    // CreateHandlerFromFile; without backupName no backup copy is written. version receives
    // the content the handler was made from (none for an open document).
    bool MakeHandlerFromFile(const std::string& path, std::unique_ptr<CGOrQHandler>& handler,
                             std::string* backupName, std::string& errorText,
                             std::shared_ptr<CLaunchFileVersion>* version = nullptr);
    // The check of a handler made from the row's file (or a copy of it): made once per file
    // version and then repeated from what it said, into the active message collector.
    bool CheckLaunchHandler(int row, CGOrQHandler& handler, CTreePosition& position);
    // The template row of an instance (its BaseTreatment), the row itself for a launch.
    int TemplateRowOf(int row);
    // Steps 4 and 5 of a start: the row's prototype, or the instance handler of a whenever()
    // launch, checked and started with the clients the selection takes.
    void StartRun(int row, std::unique_ptr<CGOrQHandler> instance);
    // An instance row that could not start gets the reason unless it has one (its launch is
    // dropped at the next tick).
    void FailInstance(int row, const char* reason);
    // One pass of the tick over the waiting launches in row order. A launch whose last test
    // said wait is tested again only when something that test read may have changed
    // (CLaunchRetest); otherwise it waits as it did.
    void TestWaitingLaunches();
    CLaunchRetest& RetestOf(int row);

    CMultiVarTable& m_sessionTables;
    ISchedulerHost& m_host;
    ILaunchHost& m_launchHost;
    bool m_treatmentsFailureShown = false;
    // A tick asked for while one runs (a start's own tick) becomes one more pass of the
    // running tick: no tick recurses into another.
    bool m_ticking = false;
    int m_ticksAsked = 0;
    CLaunchFileCache m_launchFiles;
    // Per row, what its launch's last test read.
    std::vector<CLaunchRetest> m_retests;
    // Per row, the file version its prototype (or its instances' handlers) came from.
    std::vector<std::shared_ptr<CLaunchFileVersion>> m_rowFiles;
    // The write of the treatments file waiting in the loop.
    CBurstWrite m_treatmentsFileWrite{[this] { SaveTreatmentsIfModified(); }};
    // The backup copies waiting for the commit (MakeBackupCopy): name and bytes, in the order
    // of the starts.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_waitingCopies;
    // Writes the waiting copies, each taken off the list once it is on the disk; throws
    // CFileException naming the copy that failed (it and those after it still wait).
    void WriteWaitingCopies();
    // The waiting copies are dropped, never written (the turn that made them was dropped).
    void DropWaitingCopies();

    class CTreatmentsCommitFile : public ICommittedFile {
    public:
        explicit CTreatmentsCommitFile(CScheduler& scheduler) : m_scheduler(scheduler) {}
        const char* GetCommitKey() const override { return CTreatmentsTable::kCommitKey; }
        bool IsRewritten() const override { return true; }
        void SetCommitDeferral(std::function<bool()> defer) override;
        std::string GetCommitFolder() const override;
        bool HasCommitChange() override;
        bool StageCommitChange(CCommitFailure& failure) override;
        bool FinishCommitChange(CCommitFailure& failure) override;
        bool RenameCommitChange(CCommitFailure& failure) override;
        void DropCommitChange() override;
        void FreezeCommitFile() override;
        bool Defers() { return m_defer && m_defer(); }

    private:
        bool Install(CCommitFailure& failure, bool syncFolder);

        CScheduler& m_scheduler;
        std::function<bool()> m_defer;
    };
    CTreatmentsCommitFile m_treatmentsCommit{*this};
};
