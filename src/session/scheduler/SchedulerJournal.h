#pragma once
// The scheduler's own lists (prototype handlers, launches, wake-up entries, the welcome and
// dropout assignments) together with the journal that records every change of them and the
// "treatments" table with its file. A crashed session rebuilds the lists by replaying the
// journal of the earlier session.
//
// Journal file (gsfDir/session_scheduler.gsfs): int32 version 46, then records without count or
// end mark, each an int32 keyword (EJournalKeyword) and its payload: little-endian int32 numbers
// and object records. The file is created at the first change of the session. Each record is
// built in memory and appended whole, and the file is flushed after it, so every record is on
// disk when the call returns; a write that fails cuts the file back to its last complete record
// before the error reaches the caller, so the records after it stay readable. The lists show
// such a failure once and make their change all the same.
//
// Invariants:
// - Every change of the lists goes through an operation of this class that writes its record:
//   the journal, replayed into empty lists, gives the lists as they are.
// - A list grows with empty entries (null, null, -1) when an entry beyond its end is set;
//   AddTreatmentRow grows the prototypes, launches and dropout assignments together up to the
//   new row.
// - Replaying copies each complete record of the earlier journal into the current one before it
//   is applied, so a restored session can itself be restored; a record cut off by a crash is
//   neither copied nor applied.
// Everything runs on the user-interface thread.

#include "core/objects/EEXObject.h"
#include "session/files/CommitMarker.h"
#include "session/files/CommittedFile.h"
#include "session/files/TreatmentsTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFileStream;
class CGOrQHandler;
class CMultiVarTable;
class CStatementTreatmentLaunch;

// The keywords of the journal's records, with their payloads.
enum EJournalKeyword : int32_t {
    journalSetPrototype = 0,          // row, object record of a CGame or questionnaire
    journalClearPrototype = 1,        // row
    journalSetWakeup = 2,             // index, object record of a CScheduleInfo
    journalRemoveWakeup = 3,          // index
    journalSetLaunch = 4,             // row, object record of a CStatementTreatmentLaunch
    journalClearLaunch = 5,           // row
    journalWelcomeLaunch = 6,         // row (-1: none)
    journalDropoutLaunch = 7,         // row, launch row (-1: none)
    journalDefaultDropoutLaunch = 8,  // row (-1: none)
};

// One attime() wake-up of the scheduler: the launch row and the start time (seconds since
// 1970-01-01 00:00 UTC). Stored as int32 row, int64 time.
class CScheduleInfo : public EEXObject {
    VX_DECLARE_CLASS(CScheduleInfo)
public:
    CScheduleInfo() = default;
    CScheduleInfo(int32_t row, int64_t time) : m_row(row), m_time(time) {}
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override { return new CScheduleInfo(*this); }

    int32_t m_row = -1;
    int64_t m_time = 0;
};

// The journal file, written record by record. With a commit deferral (CommittedFile.h) the
// records of a turn wait in memory and are appended, whole and synced, by the turn's commit.
class CSchedulerJournal : public ICommittedFile {
public:
    static constexpr const char* kSuffix = "_scheduler.gsfs";
    static std::string FilePath(const std::string& directory, const std::string& sessionName);

    CSchedulerJournal();
    ~CSchedulerJournal() override;
    CSchedulerJournal(const CSchedulerJournal&) = delete;
    CSchedulerJournal& operator=(const CSchedulerJournal&) = delete;

    // Where the journal goes; the file itself is created at the first record.
    void SetFileName(const std::string& directory, const std::string& sessionName);
    const std::string& GetPath() const { return m_path; }
    bool IsOpen() const;

    // Creates (or empties) the file with its version number on disk, unless it is open.
    // Throws CFileException when it cannot be created (also without a file name).
    void Open();
    // The keyword and the number.
    void Write(EJournalKeyword keyword, int32_t number);
    // The keyword and both numbers.
    void Write(EJournalKeyword keyword, int32_t first, int32_t second);
    // The keyword, the index and the object record (the null record for null).
    void WriteObject(EJournalKeyword keyword, int32_t index, const EEXObject* object);
    // Appends bytes that form whole records (the replay's copies). Opens the file first.
    void AppendRecordBytes(const uint8_t* bytes, size_t count);
    // Appends what waits and closes the file.
    void Close();
    // What waits appended and the file synced to the disk (nothing without a file).
    void SyncToDisk();

    // ---- The turn's commit ----
    const char* GetCommitKey() const override { return "journal"; }
    bool IsRewritten() const override { return false; }
    // What waits is written first.
    void SetCommitDeferral(std::function<bool()> defer) override;
    bool HasCommitChange() override { return !m_pending.empty(); }
    void GetCommitLengths(int64_t& before, int64_t& after) override;
    // Appends the records that wait and syncs the file (creating it first when it could not be
    // created at its first record), all or nothing: when that fails the records still wait and
    // the file is cut back to its last complete record (at the next attempt, when the system
    // refuses even that). A cut that CutBackCommitFile owes is made first, also without
    // records, and synced.
    bool FinishCommitChange(CCommitFailure& failure) override;
    void DropCommitChange() override { m_pending.clear(); }
    // Nothing more reaches the file.
    void FreezeCommitFile() override;
    bool CutBackCommitFile(int64_t length, CCommitFailure& failure) override;

private:
    // The keyword and what fill writes, as one record.
    template <class Fill>
    void WriteRecord(EJournalKeyword keyword, Fill fill);

    std::string m_path;
    std::unique_ptr<CFileStream> m_file;
    // Bytes of the file up to the end of its last complete record.
    int64_t m_goodLength = 0;
    std::function<bool()> m_defer;
    std::vector<uint8_t> m_pending;  // whole records waiting for the commit
    bool m_failureShown = false;
    // A commit failed: the file may hold bytes after m_goodLength, cut away at the next one.
    bool m_commitCutBack = false;
    bool m_frozen = false;
    // The version number that Open wrote has not been synced yet; a sync that failed meanwhile
    // may have lost its page (m_rewriteVersion), so the next sync writes it again first.
    bool m_versionSynced = true;
    bool m_rewriteVersion = false;
    // Appends what waits outside the commit (shown when it fails; the records are then lost).
    void WritePendingNow();
    // Syncs the file, first writing the version number again when a failed sync may have lost
    // it (the system drops the pages of a failed write-back, and a later sync that succeeds
    // does not write them). Throws CFileException.
    void SyncFile();
};

// How a replay ended.
enum EJournalReplayEnd {
    journalComplete,        // the journal ends after its last record
    journalCutOff,          // it ends inside a record (or inside its version number)
    journalUnknownKeyword,  // a record has a keyword outside 0 to 8
};

struct CJournalReplayResult {
    bool m_success = false;
    EJournalReplayEnd m_end = journalComplete;
    int m_records = 0;        // complete records replayed
    int64_t m_endOffset = 0;  // byte offset where the replay stopped
    std::string m_message;    // what was shown; empty when the journal was complete
};

class CSchedulerState {
public:
    // "%s" path, "%d" record number counted from 0, "%lld" byte offset, "%d" complete records.
    static constexpr const char* kCutOffMessage =
        "The scheduler journal %s ends inside record %d (byte %lld), probably cut off by a "
        "crash. The %d complete records before it were replayed.";
    static constexpr const char* kUnknownKeywordMessage = "Treatments file: unknown keyword";
    // "%s" the journal's path, "%s" the reason.
    static constexpr const char* kJournalNotWrittenMessage =
        "The scheduler journal %s could not be written (%s). The session cannot be restored "
        "from it.";
    // Rows and indices beyond this are taken as damage when a journal is replayed.
    static constexpr int32_t kMaxRows = 1 << 20;

    // The "treatments" table is that of sessionTables.
    explicit CSchedulerState(CMultiVarTable& sessionTables);
    virtual ~CSchedulerState();
    CSchedulerState(const CSchedulerState&) = delete;
    CSchedulerState& operator=(const CSchedulerState&) = delete;

    // The treatments file goes to tempDir, the journal to gsfDir, both named after the session.
    void SetFiles(const std::string& tempDir, const std::string& gsfDir,
                  const std::string& sessionName);

    CTreatmentsTable& GetTreatmentsTable() { return m_treatments; }
    CSchedulerJournal& GetJournal() { return m_journal; }

    // Appends a row to "treatments" for a start (base row -1: the row itself), grows the lists
    // to cover it (journaled), fills the row and saves the treatments file (OnTreatmentsRowAdded);
    // the new row, -1 when the session has no "treatments" table. Save errors reach the caller.
    int AddTreatmentRow(int baseRow, const std::string& fileName, const std::string& startMethod);

    // The rows that have a launch, in row order: those a tick tests (a row without launch can
    // never start). -1 when no row after the given one has one.
    int GetNextLaunchRow(int afterRow) const;
    // The launch of the row stays (for its post-treatment programs), but the row has started
    // and no tick tests it again.
    void ForgetStartedLaunch(int row) { m_launchRows.erase(row); }

    // ---- The lists; every setter journals its change ----
    // The rows the launches cover (AddTreatmentRow grows the three row lists together).
    int GetRowCount() const { return static_cast<int>(m_launches.size()); }
    int GetPrototypeCount() const { return static_cast<int>(m_prototypes.size()); }
    CGOrQHandler* GetPrototype(int row) const;
    // Keyword 0 with the handler (an entry already there is deleted), or 1 for null.
    void SetPrototype(int row, std::unique_ptr<CGOrQHandler> handler);
    // Takes the prototype out (keyword 1), for a start that runs it.
    std::unique_ptr<CGOrQHandler> TakePrototype(int row);
    CStatementTreatmentLaunch* GetLaunch(int row) const;
    // Keyword 4 with the launch, or 5 for null.
    void SetLaunch(int row, std::unique_ptr<CStatementTreatmentLaunch> launch);
    // Keyword 4 once more with the launch as it is now (after its options were evaluated).
    void JournalLaunch(int row);
    int GetWakeupCount() const { return static_cast<int>(m_wakeups.size()); }
    const CScheduleInfo& GetWakeup(int index) const { return *m_wakeups.at(size_t(index)); }
    // Appends the entry (keyword 2 with its index); returns the index.
    int AddWakeup(std::unique_ptr<CScheduleInfo> entry);
    // Removes the entry (keyword 3); later entries move down by one.
    void RemoveWakeup(int index);
    int GetWelcomeLaunch() const { return m_welcomeLaunch; }
    void SetWelcomeLaunch(int row);  // keyword 6
    int GetDropoutLaunchCount() const { return static_cast<int>(m_dropoutLaunches.size()); }
    // The launch row that takes over the leaving clients of row; -1 when none.
    int GetDropoutLaunch(int row) const;
    // Grows the assignments to row + 1 (-1 entries) when needed; keyword 7.
    void SetDropoutLaunch(int row, int launchRow);
    int GetDefaultDropoutLaunch() const { return m_defaultDropoutLaunch; }
    void SetDefaultDropoutLaunch(int row);  // keyword 8

    // Replays the journal of an earlier session (gsfDir/earlier_scheduler.gsfs) into these
    // lists, which should be empty, copying each complete record into the current journal.
    // A journal cut off by a crash replays its complete records, shows where it ends and
    // succeeds; an unknown keyword shows kUnknownKeywordMessage and fails (the records before
    // it stay applied and journaled). A missing journal raises CFileException, one of a newer
    // version the CArchiveException "unreadable version"; a damaged record a CArchiveException
    // after the records before it.
    // limit: only the first limit bytes of the earlier journal are read (a restore that leaves
    // out a turn the earlier session never completed); -1 all.
    // gsfDir: the earlier session's log folder (empty: this session's).
    CJournalReplayResult ReplayJournal(const std::string& earlierSessionName, int64_t limit = -1,
                                       const std::string& gsfDir = {});
    // Reads the earlier session's treatments file (or its previous copy) into "treatments";
    // point says which copy a restore reads, readPath (when given) gets the one read.
    // tempDir: the earlier session's temporary folder (empty: this session's).
    bool LoadTreatmentsTable(const std::string& earlierSessionName,
                             const CRestorePoint& point = CRestorePoint(),
                             const std::string& tempDir = {}, std::string* readPath = nullptr);

protected:
    // A row was added: the treatments file is saved here at once.
    virtual void OnTreatmentsRowAdded();
    // The launch of the row was set or cleared (also by a replay).
    virtual void OnLaunchChanged(int) {}
    // Writes a record of a change. A record that cannot be written is shown once (until one is
    // written again); the change is made all the same, so the session goes on, only its restore
    // is behind.
    void Record(const std::function<void()>& write);

private:
    // The changes without their records (the replay writes the records itself).
    void ApplyPrototype(int row, std::unique_ptr<CGOrQHandler> handler);
    void ApplyLaunch(int row, std::unique_ptr<CStatementTreatmentLaunch> launch);
    void ApplyWakeup(int index, std::unique_ptr<CScheduleInfo> entry);
    void ApplyRemoveWakeup(int index);
    void ApplyDropoutLaunch(int row, int launchRow);

    std::vector<std::unique_ptr<CGOrQHandler>> m_prototypes;
    std::vector<std::unique_ptr<CScheduleInfo>> m_wakeups;
    std::vector<std::unique_ptr<CStatementTreatmentLaunch>> m_launches;
    // The rows whose launch is set, less the started ones a tick has seen.
    std::set<int> m_launchRows;
    CTreatmentsTable m_treatments;
    int32_t m_welcomeLaunch = -1;
    std::vector<int32_t> m_dropoutLaunches;
    int32_t m_defaultDropoutLaunch = -1;
    CSchedulerJournal m_journal;
    bool m_journalFailureShown = false;
    std::string m_tempDir;
    std::string m_gsfDir;
};
