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
//
// Everything runs on the user-interface thread, inside the handling of one event; a start only
// posts the start event of the new handler, so it begins after the current event.

#include "session/SchedulerJournal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CClientMatcher;
class CLongArray;
class CServerDoc;

// What the scheduler asks of the application.
class ISchedulerHost {
public:
    virtual ~ISchedulerHost() = default;
    // Where launched files are looked up.
    virtual std::string GetTreatmentDirectory() const = 0;
    // Writes the backup copy of a launched document (name: its path; extension: its type's;
    // save writes the document to the path it is given) and returns the copy's name, empty when
    // it could not be written.
    virtual std::string MakeBackupCopy(const std::string& name, const std::string& extension,
                                       const std::function<void(const std::string&)>& save) = 0;
    // The open treatment document of that path, none when it is not open.
    virtual CServerDoc* FindOpenDocument(const std::string&) { return nullptr; }
    // Registers the handler with the clients (which sets the start of its row) and posts its
    // start; the application keeps the handler from now on.
    virtual void StartHandler(std::unique_ptr<CGOrQHandler> handler,
                              const CLongArray& clients) = 0;
    virtual CClientMatcher& GetClientMatcher() = 0;
    // A tick of the scheduler after the delay (milliseconds).
    virtual void AddSchedulerWakeUp(int64_t delayMilliseconds) = 0;
    // Refreshes the open table windows of the session-level tables.
    virtual void UpdateSessionTableWindows() {}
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
    static constexpr const char* kErrorInFile = "Error in File: ";
    static constexpr const char* kStartMethodAuto = "auto";
    // The delay of a wake-up whose time has come (milliseconds).
    static constexpr int64_t kDueWakeUpDelayMs = 10;

    CScheduler(CMultiVarTable& sessionTables, ISchedulerHost& host);
    ~CScheduler() override;

    // ---- Launches (SchedulerLaunch.cpp) ----
    // The run of a launch statement: a row of its own, the file loaded and checked at once,
    // the options evaluated in tables, the statement's variable := TreatmentID. An empty file
    // name cancels the welcome and dropout assignments the options name, and nothing else.
    void ScheduleLaunch(const CStatementTreatmentLaunch& statement, CMultiVarTable& tables);
    void ProcessLaunchOptions(int row, CStatementTreatmentLaunch& launch, CMultiVarTable& tables);
    void CancelLaunchOptions(const CStatementTreatmentLaunch& statement, CMultiVarTable& tables);
    // Drops the launches of rows with an error, tests and starts the waiting ones, consumes the
    // earliest wake-up, saves the treatments file when it changed.
    void Tick();
    // 1 when the launch may start now; 0 otherwise (MessageString says why it waits, or
    // ErrorString why it never starts, and then the launch is dropped).
    int TestLaunch(CStatementTreatmentLaunch& launch, int row);
    void StartLaunch(int row);
    // The client indices the launch's selection takes, in its order.
    void SelectClients(int row, CLongArray& list);
    // The row's prototype, loaded from the launch's file when there is none; null on failure.
    CGOrQHandler* GetLaunchHandler(int row);
    bool LoadLaunchHandler(const std::string& path, int row);
    // A new handler made from a treatment (".vxt") or questionnaire (".vxq") file, with the name
    // of its backup copy; false with the error text ("File not found", "Error in File: ...").
    bool CreateHandlerFromFile(const std::string& path, std::unique_ptr<CGOrQHandler>& handler,
                               std::string& backupName, std::string& errorText);
    // The handler of a row rebuilt from the row's backup copy (BackupFileName) for the restore
    // of a crashed session, with the row as its treatments row; null when it cannot be made
    // (shown: kBackupNotLoadedMessage).
    std::unique_ptr<CGOrQHandler> LoadHandlerFromBackup(int row);
    // "%s" the backup copy, "%d" the TreatmentID, "%s" why.
    static constexpr const char* kBackupNotLoadedMessage =
        "The backup copy %s of treatment %d could not be loaded: %s";
    // A launch whose file cannot be loaded: "%s" the file, "%d" the TreatmentID, "%s" why.
    static constexpr const char* kLaunchNotLoadedMessage =
        "The treatment %s of launch %d could not be loaded: %s";
    // A running treatment or questionnaire ended: EndTimeString of its row, the launch's
    // post-treatment programs in its tables, the treatments file.
    void OnHandlerEnded(CGOrQHandler& handler);

    // ---- Instances, welcome and dropout (SchedulerInstances.cpp) ----
    // A new row for an instance of the template row, with a copy of its launch; handler: a
    // copy of the template's prototype for that row.
    bool InstantiateLaunch(int templateRow, std::unique_ptr<CGOrQHandler>& handler);
    // The instance row's own prototype loaded and checked for the clients.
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
    // The treatments file saved when the table changed, a failure shown as above; false then.
    bool SaveTreatmentsIfModified();

    // "%s" the file, "%s" the reason.
    static constexpr const char* kTreatmentsNotWrittenMessage =
        "The treatments file %s could not be written (%s). The session cannot be restored "
        "from it.";

private:
    CMultiVarTable& SessionTables();
    // The launch of the row is dropped (keyword 5).
    void DropLaunch(int row);
    // ErrorString of a replaced welcome or dropout row; its prototype and launch go.
    void ReplaceLaunch(int row);
    // "replaced" in the row unless it is still the default dropout launch or assigned to some
    // treatment.
    void MarkReplacedIfUnused(int oldRow);
    // CreateHandlerFromFile; without backupName no backup copy is written.
    bool MakeHandlerFromFile(const std::string& path, std::unique_ptr<CGOrQHandler>& handler,
                             std::string* backupName, std::string& errorText);
    // The error text of a failed check: kErrorInTreatment and the messages.
    bool CheckHandler(CGOrQHandler& handler, std::string& messages);

    CMultiVarTable& m_sessionTables;
    ISchedulerHost& m_host;
    bool m_treatmentsFailureShown = false;
};
