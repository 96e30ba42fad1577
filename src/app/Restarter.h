#pragma once
// Restore Session: an earlier session that crashed is rebuilt into the current one from its
// files (session info, clients file, scheduler journal, treatments file, the backup copies of
// the started treatments and questionnaires, the session log). Every treatment that had been
// started is made again from its backup copy, registered under the number it had, started and
// fed the logged table changes; those that were running at the crash continue, the ended ones
// are dropped at the end. The clients get their states back, by number, and see their screens
// again when they reconnect.
//
// Invariants:
// - A restore runs only in a session that has started nothing; afterwards the session counts
//   as started (its client order is fixed) and a second restore is refused.
// - From the start of the restore until its clients get their states back nothing is sent to
//   any client, and the earlier session's files are only read.
// - Treatment number t is the handler of the "treatments" row that carried t, or none when
//   its backup copy cannot be loaded (reported); the numbers of the others never shift.
// - After the restore a client is in a treatment only when that treatment goes on: one that
//   the clients file puts into a treatment that had ended (or is lost) is let go, and no
//   client keeps a handler that the restore drops.
// - While the rebuilt treatments run the programs of their first period to rebuild their
//   tables, those programs launch nothing, queue no later program, take no client out of its
//   treatment, start no external program and write no table dumper's file: all of that
//   happened in the earlier session.
// - The new session's log is a copy of the earlier one, on the disk before the restore ends.
// - The files this session writes carry its own name: no file of the earlier session is
//   written to (its data file, log, journal and treatments file are copied into this session's).
// - A restore that ends early says why; one that reaches its end says what it restored
//   (Describe).
//
// Everything runs on the user-interface thread.

#include "session/files/CommitMarker.h"
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGOrQHandler;
class CPlayer;
class CSrvrApp;

// How a restore reads the earlier session's files: once (the log read once, the session
// tables of its table sets passed over and read at the end, and copied as it is read; the data
// file's lines copied in pieces; the clients file written once at the end, as its writes would
// have left it), or record by record and line by line, writing the clients file at every
// change: the plain way, which the tests compare the other with.
enum class ERestoreReading { once, plain };

class CRestarter {
public:
    // Texts of the restore, as the experimenter sees them.
    static constexpr const char* kAlreadyStartedMessage =
        "The session has already been started. Quit this session and restart Varnex.";
    static constexpr const char* kClientsNotReloadedMessage = "Problem when reloading the clients.";
    // "%s" the earlier session's name.
    static constexpr const char* kTreatmentsNotLoadedMessage =
        "The treatments file of session %s could not be read.";
    // "%s" the path of a file the restore could not read.
    static constexpr const char* kFileNamedMessage = "The file is %s.";
    // Said of a session that had started nothing (no treatments file).
    static constexpr const char* kStartedNothingLine =
        "It had started no treatment yet: it is restored as the empty session it was.";
    // "%s" the backup copy that the treatments file names, "%s" the one found in its place.
    static constexpr const char* kBackupFoundElsewhereMessage =
        "The backup copy %s is not there: %s is used in its place.";
    // "%s" the treatments file that was passed over, "%s" kCutOrDamaged or kMissing, "%s" the
    // previous copy read instead.
    static constexpr const char* kTreatmentsFilePassedOverMessage =
        "The treatments file %s %s: its previous copy %s is read instead, which is one change "
        "older.";
    static constexpr const char* kCutOrDamaged = "is cut off or damaged";
    static constexpr const char* kMissing = "is missing";
    // "%s" treatment or treatments, "%s" their numbers (with the last period the log has of
    // each), "%s" their clients.
    static constexpr const char* kRunsNotNamedMessage =
        "The session log holds the runs of %s %s, which the treatments file read does not name: "
        "they are not restored, and their %s wait outside every treatment.";
    // A running treatment whose start the log does not hold (a log shorter than the treatments
    // and clients files): "%d" its number, "%s" its file, "%s" its clients.
    static constexpr const char* kStartNotLoggedMessage =
        "The session log ends before treatment %d (%s) started, which the treatments file names "
        "as running: it is not restored, and its %s wait outside every treatment.";
    // "%d" the treatment number.
    static constexpr const char* kTreatmentLostMessage =
        "Treatment %d is not restored: its clients wait outside every treatment.";
    // The report of a restore that reached its end: the first line ("%s" the earlier session),
    // a line per treatment that goes on ("%d" its number, "%s" its file, "%d" the period as the
    // tables number it, "%s" its clients), a line per questionnaire, and the clients.
    static constexpr const char* kRestoredMessage = "Session %s is restored.";
    static constexpr const char* kRestoredTreatmentLine = "Treatment %d (%s): period %d, %s.";
    static constexpr const char* kRestoredQuestionnaireLine = "Questionnaire %d (%s): %s.";
    static constexpr const char* kRestoredClientsLine =
        "%d clients, %d of them outside every treatment.";
    // At most this many client numbers are listed on a treatment's line, and this many
    // treatments and questionnaires have a line (then "%d more" counts the others).
    static constexpr int kListedClients = 20;
    static constexpr int kListedTreatments = 50;
    static constexpr const char* kMoreTreatmentsLine = "%d more treatments and questionnaires.";
    // A quit signal stopped the restore (CSrvrApp::RequestStartUpStop): "%s" the earlier
    // session, twice.
    static constexpr const char* kStoppedMessage =
        "The restore of session %s is stopped: what it had written of this session is removed, "
        "and the files of session %s are as they were: it can be restored again.";
    // The disk refused a file that the restore wrote for this session (platform/FileChanges.h,
    // DiskRefusals; also where the failure was shown and passed over): its pages may be gone,
    // and the session must not go on as if it were on the disk. "%s" the file, the error, the
    // earlier session.
    static constexpr const char* kNotOnDiskMessage =
        "The file %s of the restored session could not be saved to the disk (%s). The restore "
        "of session %s is given up and its files are as they were: free space on the disk or "
        "check it, then restore it again.";
    // Appended to the path of this session's log: the copy of the earlier log that the replay
    // makes.
    static constexpr const char* kLogCopySuffix = ".restore";

    // Status of a treatment number in the earlier session.
    enum ETreatmentStatus : int32_t {
        treatmentNotStarted = 0,
        treatmentRunning = 1,  // started and not ended: continued
        treatmentEnded = 2,    // rebuilt for its tables only, dropped at the end
    };

    explicit CRestarter(CSrvrApp& app, ERestoreReading reading = ERestoreReading::once);
    // Drops the rebuilt ended treatments and resumes sending (which fixes the client order),
    // also after a restore that ended early.
    ~CRestarter();
    CRestarter(const CRestarter&) = delete;
    CRestarter& operator=(const CRestarter&) = delete;

    // The whole restore from the earlier session's info file; false when it ended early (the
    // reason was shown). Exceptions of the files (a damaged journal, a missing log) pass to
    // the caller, which shows them; the destructor still ends the restore cleanly.
    bool RestoreSession(const std::string& sessionInfoPath);

    // The steps, in their order.
    // The rows of "treatments" that carry a treatment number, with their status.
    void CollectTreatments();
    // The earlier session log, record by record, into the handler of each record's treatment
    // number; records of a number without handler are dropped. False when the log is damaged
    // (shown); a log cut off by the crash gives its complete records (the cut is shown). False
    // also when the restore was stopped on the way (StopHere).
    bool ReplayGamesafe();
    // Each player's state from the clients file (its number), or from "StateString" in
    // "clients" when the file gave none; then its identity and screen are sent again.
    void RestoreClientStates();

    // What the restore brought back, for the experimenter (kRestoredMessage and its lines):
    // every treatment and questionnaire that goes on with the period it is in and its clients
    // (by number, counted from 1), and how many clients there are.
    std::string Describe() const;

    const std::string& GetSessionName() const { return m_sessionName; }
    int32_t GetStatus(int32_t treatmentNumber) const;
    // The rebuilt handler of the number, null when none (after the restore also for a
    // treatment that ended as it went on).
    CGOrQHandler* GetHandler(int32_t treatmentNumber) const;

private:
    // Rebuilds, registers and starts the handlers of the started treatments; false when the
    // restore was stopped on the way (StopHere).
    bool RebuildHandlers();
    // True when a quit signal asks the restore to stop (told once, kStoppedMessage; in a restore
    // of start-up once its files are removed, CSrvrApp::TellOnceFilesRemoved): the caller
    // ends the restore before it makes any file this session's. Asked between the steps, before
    // each treatment's rebuild and each log record, before each session table read at the
    // replay's end and each piece of the data file's copy; the programs that the rebuild runs
    // are broken by the signal itself (CSrvrApp::SetRestoreBreakable). Once the data file is
    // copied the restore goes on to its end, and the signal's quit ends the session.
    bool StopHere();
    // The backup copy of the row: the one the treatments file names or, when it is not there
    // (a session moved with its folder), the copy of its name in the session's folders (said
    // once for each copy).
    std::string FindBackupCopy(int row);
    // The runs that the log holds and the treatments file read does not name (a previous copy
    // read in place of a damaged file), told together with passedOver (what was read in place
    // of what); nothing when there are none and passedOver is empty.
    void TellRunsNotNamed(const std::string& passedOver);
    // The running treatments whose start the log does not hold are set aside (told, their
    // clients let go, their handlers removed with the restore): the session is restored to the
    // log's state.
    void SetAsideRunsNotLogged();
    // "client 3", "clients 1, 2" or "no clients" of the treatment number, as the clients file
    // puts them.
    std::string ClientsOf(int32_t treatmentNumber) const;
    static std::string ListOfClients(const std::vector<int>& numbers);
    // The clients of a treatment whose handler could not be rebuilt leave it.
    void ReleaseClientsOf(int32_t treatmentNumber);
    // The client leaves its treatment and its handler (Ready, treatment and subject -1, also
    // in its record of "clients").
    void ReleaseClient(CPlayer& player);

    CSrvrApp& m_app;
    const ERestoreReading m_reading;
    std::string m_sessionName;
    // What of the earlier session's files the restore reads (its last turn's commit).
    CRestorePoint m_point;
    // The bytes of the earlier log that the replay read: its records up to there are copied
    // into this session's log.
    int64_t m_logLength = -1;
    // The copy of the earlier log that the replay made, until it replaces this session's log
    // (empty: none, or none to use); removed when the restore ends before.
    std::string m_logCopy;
    void DropLogCopy();
    bool m_stopped = false;  // StopHere said so
    // The earlier session had no treatments file and no launch: nothing to rebuild.
    bool m_startedNothing = false;
    // Indexed by treatment number; entry 0 stays empty.
    std::vector<int32_t> m_rowOfTreatment;
    std::vector<int32_t> m_statusOfTreatment;
    // The file of each number as the treatments file names it, before the rebuilt handlers'
    // registration rewrites the rows.
    std::vector<std::string> m_fileOfTreatment;
    std::vector<CGOrQHandler*> m_handlers;  // running ones owned by the event handler
    std::vector<std::unique_ptr<CGOrQHandler>> m_endedHandlers;
    // The backup copies told as found elsewhere (FindBackupCopy).
    std::set<std::string> m_toldBackups;
    // What the replay found (ReplayGamesafe): the treatment numbers with handlers whose start
    // the log does not hold, and the numbers of the records it dropped with the last period.
    std::vector<int32_t> m_startNotLogged;
    std::map<int32_t, int32_t> m_droppedRuns;
    // Running handlers set aside (SetAsideRunsNotLogged), removed with the restore.
    std::vector<CGOrQHandler*> m_setAside;
};
