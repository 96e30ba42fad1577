#pragma once
// The session log (".gsf"): every table change list that the running treatments and
// questionnaires send out, and their whole table sets (a treatment's at each period start, the
// session's tables with it), appended record by record during the session, so that a crashed
// session can be rebuilt from it and the experimenter can export it as text. The session's
// tables ("clients", "participations", ...) are in many of these records: their stored forms
// are kept from one record to the next (WriteTableSet), so that only what changed is made again.
//
// File form: int32 version 46, then object records of game events one after another, without
// count or terminator. Each record is built in memory first and appended whole, and the file is
// flushed after it, so that the file on disk always ends after a complete record (a crash in
// the middle of a write can still leave a cut last record, which the reader reports).
// A flushed record survives a crash of the program; SyncToDisk makes the records written so far
// survive a crash of the computer too (a power cut), at the points where the runtime tells a
// client that its input is safe.
//
// Deferred records: with a deferral set (SetDeferral), a record written during a turn of the
// event loop is built at once but waits in memory; WritePending appends what waits, whole and
// in order, at the end of the turn (after the clients file, so that a restore finds the states
// the records were made in), and SyncToDisk, Close and the destructor write it first. The
// session so writes its log once per turn, not once per step.
//
// The log is written on the user-interface thread (checked in debug builds while an event loop
// runs).

#include "platform/PieceStream.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

class CFileStream;
class CGameEvent;
class CKeptTableBytes;
class CMultiVarTable;
class CStdioFile;
class CVarTable;
class CVersionArchive;

class CGameSafe : public CObject {
    VX_DECLARE_CLASS(CGameSafe)
public:
    static constexpr const char* kExtension = ".gsf";

    CGameSafe();
    // Appends the records still waiting (HasPending), whole, and closes the log.
    ~CGameSafe() override;
    CGameSafe(const CGameSafe&) = delete;
    CGameSafe& operator=(const CGameSafe&) = delete;

    // Creates (or empties) directory/name.gsf and writes the version number to disk at once.
    // Throws CFileException when the file cannot be created or written.
    void Open(const std::string& directory, const std::string& sessionName);

    // Appends the event as one record and flushes the file; a transient event is ignored (true).
    // When the record cannot be built or written, nothing of it stays in the file, the failure
    // is shown (kWriteFailedMessage; once until a write succeeds again) and the result is false.
    // While records wait (or the deferral takes this one) the record is built now and waits
    // behind them. The caller keeps the event.
    bool WriteEvent(const CGameEvent& event);
    // WriteEvent with a record of the whole table set (CGEMS_PGX_DBReplace of the treatment
    // number and period), stored as it stands, without a copy: the same bytes as a record of a
    // copy of the set. The session-level tables come from their stored forms kept since the
    // last such record.
    bool WriteTableSet(int32_t treatmentNumber, int32_t period, CMultiVarTable& tables);

    // defer is asked whenever a record could be written at once: true when it arranged for
    // WritePending to run later (the end of the current turn), and the record then waits. What
    // waits now is written first. An empty function: every record is written at once.
    void SetDeferral(std::function<bool()> defer);
    // Appends the waiting records and flushes the file; false (shown as for WriteEvent) when
    // they could not be written, and then none of them is in the file.
    bool WritePending();
    // For the turn's commit: appends the waiting records and waits until every record is on the
    // disk, as one step. False when a write or the sync failed (error: the system's error
    // number; nothing is shown): the records then still wait, the file ends where they begin
    // (cut back again at the next call when the system refused even that), and the next call
    // writes them anew, since a failed sync may have lost pages that a later sync would not
    // write again.
    bool CommitPending(int& error);
    // CommitPending in two steps, for a commit that appends the turn's other files meanwhile.
    // SyncPending appends the waiting records and syncs the file, without the bookkeeping: it
    // may run on another thread while the loop's thread leaves the log alone. KeepSynced (loop
    // thread) then ends the step: with synced and the rest of the turn on the disk too, the
    // records are the log's; otherwise they still wait and the file ends where they begin (cut
    // back now or at the next commit), as after a failed CommitPending.
    bool SyncPending(int& error);
    void KeepSynced(bool synced, bool turnComplete);
    // The file cut back to its last complete record where a failed commit left more; false
    // (error set) when the system refuses. CommitPending does it first.
    bool PrepareCommit(int& error);
    // The session gives up what waits for good (it ends while the log cannot be written): the
    // records that wait are dropped, and nothing more reaches the file.
    void Freeze();
    bool HasPending() const { return !m_pending.IsEmpty(); }
    // Drops the records that wait (the work of a turn that a quit broke off): none of them
    // reaches the file.
    void DropPending();
    // Whether the next record will wait (the deferral is asked, and may arrange the write).
    bool DefersNextRecord();

    // Waits until every record written so far is on the disk (fdatasync); the first call after
    // the log file was created also makes the file's entry in its directory durable. The
    // runtime calls it after it appended the records of a client's input and before it answers
    // that client. When the disk does not confirm, the failure is shown (kSyncFailedMessage;
    // once until a sync succeeds again) and the result is false; without an open log the
    // result is false and nothing is shown.
    bool SyncToDisk();

    // Replaces the log by a copy of the earlier session's log (log directory/earlier.gsf), to
    // which later records are appended. The earlier log is opened and its version checked
    // before the current log is touched: a missing earlier log (CFileException) or one of a
    // newer version (CArchiveException "unreadable version") leaves the current log as it was.
    // An earlier log cut off by a crash gives its complete records and the cut is shown; a
    // damaged record ends the copy after the records before it with a CArchiveException that
    // carries the message. Write failures of the new log raise CFileException.
    // limit: only the records that end within the earlier log's first limit bytes are copied
    // (a restore that leaves out a turn the earlier session never completed); -1 all.
    // earlierDirectory: where the earlier log is (empty: this log's directory).
    void RestartFrom(const std::string& earlierSessionName, int64_t limit = -1,
                     const std::string& earlierDirectory = {});
    // Replaces the log by the copy of an earlier log that a reader made as it read it
    // (ReadGameSafe's copy, closed), cut to length, the end of the last record the reader
    // handed over (CGameSafeReadResult::m_endOffset): the copy takes the log's name, and later
    // records are appended to it. The same records and bytes as RestartFrom, when the earlier
    // log is of the current version (a record of it stored again is the same bytes).
    // CFileException when the copy cannot be cut or renamed (the log is then closed).
    void RestartFromCopy(const std::string& copyPath, int64_t length);

    // Closes the log; false (and the failure shown) when the file could not be closed cleanly.
    bool Close();

    const std::string& GetSessionName() const { return m_sessionName; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetDirectory() const { return m_directory; }
    // The bytes of the file up to the end of its last complete record, and of the records that
    // wait for WritePending.
    int64_t GetGoodLength() const { return m_goodLength; }
    size_t GetPendingSize() const { return m_pending.GetSize(); }
    bool IsOpen() const { return m_storeArchive != nullptr; }

    // "%s" the log's path; shown when a record could not be written.
    static constexpr const char* kWriteFailedMessage =
        "The session log %s could not be written (%s). The table changes of this step are "
        "missing from the log.";
    // "%s" the log's path; shown when the records could not be synced to the disk.
    static constexpr const char* kSyncFailedMessage =
        "The session log %s could not be saved to the disk (%s). Its latest records may be "
        "lost if the computer stops now.";
    // "%s" the log's path; shown when the log could not be closed cleanly.
    static constexpr const char* kCloseFailedMessage =
        "The session log %s could not be closed (%s). Its last records may be missing.";

private:
    // Creates m_path anew with the version number on disk.
    void CreateLogFile();
    // Appends the event's record to out; throws when the event cannot be stored (out then
    // stays as it was).
    static void BuildRecord(const CGameEvent& event, CPieceStream& out);
    // The buffer of the archive that builds a record. A kept block of a table's stored form
    // smaller than it is copied into the record (through the buffer, then into out), a larger
    // one is held as it is: small enough that the last, partly filled block of a session
    // table's column (a "clients" table of 1,000 rows: 488 records) is held rather than copied
    // twice, large enough that the few bytes of a small table stay one run for the write.
    static constexpr size_t kRecordBuffer = 1024;
    // Appends whole records built in memory and flushes; throws on failure after cutting the
    // file back to its last complete record.
    void AppendBytes(const CPieceStream& bytes);
    // Builds the event's record in m_record and appends it.
    void WriteRecordNow(const CGameEvent& event);
    // Cuts the file back to m_goodLength and reopens it for appending; false when that fails.
    bool RecoverAfterFailedWrite();
    // After a failed commit: the file is cut back to m_goodLength and written from there on;
    // throws CFileException when the system refuses.
    void CutBackForCommit();
    // Nothing more reaches the file (Freeze).
    bool m_frozen = false;
    void CloseQuietly();

    std::string m_sessionName;
    std::string m_directory;
    std::string m_path;
    std::unique_ptr<CFileStream> m_writeFile;
    std::unique_ptr<CVersionArchive> m_storeArchive;
    // The stored forms of the session-level tables, for WriteTableSet.
    std::unique_ptr<CKeptTableBytes> m_keptTables;
    // Bytes of the file up to the end of its last complete record.
    int64_t m_goodLength = 0;
    // A write failure was shown and no write has succeeded since.
    bool m_failureShown = false;
    // A sync failure was shown and no sync has succeeded since.
    bool m_syncFailureShown = false;
    // The log file was created and its directory was not synced since.
    bool m_directoryEntryPending = false;
    // A commit failed: the file may hold bytes after m_goodLength, which the next commit cuts
    // away first.
    bool m_commitCutBack = false;
    // No sync of the file has succeeded since it was created: its version number is not on the
    // disk yet.
    bool m_versionPending = false;
    // m_goodLength at the last sync that succeeded: a SyncToDisk with nothing written since has
    // nothing to make safe.
    int64_t m_syncedLength = -1;
    // A sync failed while the version number was not on the disk: the system may have dropped
    // its page, which no later sync writes again, so the next commit writes it anew from memory.
    bool m_rewriteVersion = false;
    // After a failed sync: the version number written again at the file's start (see above);
    // throws CFileException when the system refuses.
    void RewriteVersionIfLost();
    // A sync failed (m_rewriteVersion) or succeeded (m_versionPending).
    void NoteSync(bool succeeded);
    std::function<bool()> m_defer;
    // Whole records waiting for WritePending, built in place; the stored forms of the session
    // tables in them are the kept blocks themselves, not copies. The memory stays for the next
    // turn up to this size.
    CPieceStream m_pending;
    static constexpr size_t kMaxKeptPendingBytes = size_t(64) << 20;
    // A record written at once, built in memory kept from one record to the next.
    CPieceStream m_record;
    // The runs of the bytes AppendBytes writes, kept from one write to the next.
    std::vector<iovec> m_runs;
};

// How reading a session log ended.
enum EGameSafeEnd {
    gameSafeComplete,  // the file ends after its last record
    gameSafeCutOff,    // the file ends inside a record (or inside the version number)
    gameSafeDamaged,   // a record cannot be read; nothing after it can be found
    gameSafeStopped    // the reader asked to stop (IGameSafeReadControl::StopReading)
};

struct CGameSafeReadResult {
    int32_t m_version = 0;  // the log's version number (0: cut off inside it)
    int m_records = 0;      // complete records handed over
    EGameSafeEnd m_end = gameSafeComplete;
    int64_t m_endOffset = 0;  // byte offset at which reading stopped (the end of the last
                              // complete record handed over, when complete)
    std::string m_message;    // the text for the experimenter; empty when complete
};

// "%s" path, "%d" record number counted from 0, "%lld" byte offset, "%d" complete records.
constexpr const char* kGameSafeCutOffMessage =
    "The session log %s ends inside record %d (byte %lld), probably cut off by a crash. "
    "The %d complete records before it were read.";
constexpr const char* kGameSafeDamagedMessage =
    "The session log %s is damaged at record %d (byte %lld): %s. The %d records before it were "
    "read; the rest of the file cannot be read.";

// What a reader of the log may decide while it reads (ReadGameSafe).
class IGameSafeReadControl {
public:
    // Asked before each record: true ends the reading there (gameSafeStopped).
    virtual bool StopReading() = 0;
    // Asked for each table of a record of a whole table set (CGEMS_PGX_DBReplace; the record's
    // base fields and period are read) once the table's name is read: false passes over its
    // cells, as they would be read and with the same errors, and leaves the table out of the
    // record's set; PassedOver then says where its object record is in the file
    // (ReadGameSafeTable reads it later). Not asked in a log of a layout before version 12.
    virtual bool KeepTable(const CGameEvent& record, const std::string& table) = 0;
    virtual void PassedOver(const CGameEvent& record, const std::string& table, int64_t begin,
                            int64_t end) = 0;

protected:
    ~IGameSafeReadControl() = default;
};

// Reads the log at path record by record and hands each event to onRecord (the event is
// deleted afterwards). A missing file raises CFileException and a log of a newer version the
// CArchiveException "unreadable version"; a cut or damaged end is returned, not thrown.
// Exceptions of onRecord pass through. limit: only the records that end within the first limit
// bytes of the file are handed over (and the read counts as complete there); -1 all.
// control, when given, decides as it says. copy, when given, gets every byte of the log as it
// is read, from its version number on (bytes passed over too): a copy of the log in one reading,
// which may go beyond the result's m_endOffset (RestartFromCopy cuts it there).
CGameSafeReadResult ReadGameSafe(const std::string& path,
                                 const std::function<void(CGameEvent&)>& onRecord,
                                 int64_t limit = -1, IGameSafeReadControl* control = nullptr,
                                 CFileStream* copy = nullptr);

// The table whose object record a reader of the log passed over, at [begin, end) of the log at
// path (IGameSafeReadControl::PassedOver). Errors as those of the log's records.
std::unique_ptr<CVarTable> ReadGameSafeTable(const std::string& path, int64_t begin, int64_t end);

// Writes the text dump of every record of the log into file, each line prefixed with the
// record's number counted from 0 and a tab. A cut or damaged end is shown after the complete
// records were written; the result says whether the log was read to its proper end.
bool ExportGameSafe(const std::string& logPath, CStdioFile& file);
