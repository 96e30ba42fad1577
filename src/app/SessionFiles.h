#pragma once
// The text files a session writes while it runs, beside its log: the session data file (the
// tables of every treatment and questionnaire, an end line when one ends) and the time file
// (the lines of the clients' time logs); the address and payment files of the address form; the
// table backups of Save All Tables and the names of the backup copies of started documents.
//
// What a restore or the experimenter reads is on the disk before anything names it or tells a
// client of it: the data file is synced by each turn's commit (and its folder once, after the
// file was created), the address and payment files by the write that writes them (the backup
// copies of started documents: session/scheduler/Scheduler.h, MakeBackupCopy).
//
// All are text files: "\n" is CR LF on disk, fields are separated by tabs, texts are 8-bit.
//
// Invariants of the session data file and the time file (CSessionOutputFile):
// - The file is created (emptied) at its first write and from then on only appended to; a
//   failed write never cuts away what was written before it, and leaves nothing of itself (no
//   cut line).
// - Every write is flushed before the call returns, so a crash of the program loses nothing
//   already written.
// - A file that cannot be created makes the experimenter choose another name in the save-file
//   dialog, again after Cancel, until a file opens; the file keeps that name. Without a dialog
//   (no display) the failure is shown once and creating it is tried again at the next write;
//   in a turn of the session's commit, the commit creates it with the turn's lines and holds the
//   session until it can (session/turns/TurnCommit.h).
// - A failed write is shown once until a write succeeds again; the session goes on.
// - Texts that came from clients never break a line: a time-file line holds no control
//   character but its tabs (table values are written with escapes by the tables themselves).
//
// Everything runs on the user-interface thread.

#include "calc/tables/TableTextCache.h"
#include "core/text/GlobalNames.h"
#include "platform/BurstWrite.h"
#include "session/files/CommittedFile.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class CGESMTimeLog;
class CMultiVarTable;
class CPlayerArray;
class CStdioFile;
struct CPaymentColumn;

// Opens a file at path through open (which throws CFileException when it cannot). When it does
// not open, the experimenter chooses another name in the save-file dialog (initial name path),
// again after Cancel, until a file opens; path then holds the name that opened. Without a file
// dialog: false, with the system's reason in error.
bool OpenFileAskingForName(const std::function<void(const std::string& path)>& open,
                           std::string& path, const std::string& defaultExtension,
                           std::string& error);

// A text file of the session that is appended to while the session runs (see above). As a file
// of the turn's commit (session/files/CommittedFile.h, key "data"), what a turn appends is held
// and handed to the system, synced, by the commit, which keeps it while the disk refuses it.
class CSessionOutputFile : public ICommittedFile {
public:
    CSessionOutputFile(std::string path, std::string defaultExtension);
    ~CSessionOutputFile() override;
    CSessionOutputFile(const CSessionOutputFile&) = delete;
    CSessionOutputFile& operator=(const CSessionOutputFile&) = delete;

    // The name of the file (the one chosen in the dialog once it was created under another).
    const std::string& GetPath() const { return m_path; }
    bool IsOpen() const { return m_file != nullptr; }
    // The open file, created at the first call; null when it cannot be created (shown once).
    CStdioFile* GetFile();
    // Lets write append to the file, then flushes it. False when the file is not there or the
    // write failed (shown once until a write succeeds again).
    bool Append(const std::function<void(CStdioFile&)>& write);
    // Append for more bytes than are worth holding (an earlier session's data file, copied by
    // a restore): outside a turn the writes go to the system as they come, and a write that
    // fails cuts the file back to its length before write began (shown as for Append). In a
    // turn, Append.
    bool AppendUnheld(const std::function<void(CStdioFile&)>& write);
    // Syncs and closes the file for good, at the end of the session: a later write is refused
    // (shown as a failed write), never made to a new file.
    void Close();
    // Hands over what waits and waits until the file is on the disk, with its folder once after
    // the file was created. True when there is no file; false when it failed (shown as for
    // Append).
    bool SyncToDisk();

    // ---- The turn's commit ----
    const char* GetCommitKey() const override { return "data"; }
    bool IsRewritten() const override { return false; }
    // What waits is written first.
    void SetCommitDeferral(std::function<bool()> defer) override;
    bool HasCommitChange() override;
    void GetCommitLengths(int64_t& before, int64_t& after) override;
    // Hands over the held lines and syncs the file (creating it first when it could not be
    // created at the turn's first line; making a cut that CutBackCommitFile owes first, also
    // without lines), all or nothing; nothing shown.
    bool FinishCommitChange(CCommitFailure& failure) override;
    // The held lines are dropped.
    void DropCommitChange() override;
    // The held lines are dropped and nothing more is written.
    void FreezeCommitFile() override;
    // Cut back by its name, with nothing held (the file may be closed for good). A cut that the
    // system refuses stays owed by the open file (CFileStream::OweCutBack).
    bool CutBackCommitFile(int64_t length, CCommitFailure& failure) override;

    // "%s" path, "%s" reason: the file cannot be created and no dialog can ask for another.
    static constexpr const char* kCreateFailedMessage =
        "The file %s can not be created (%s). The session goes on; what it should receive is "
        "missing from it until it can be created.";
    // "%s" path, "%s" reason.
    static constexpr const char* kWriteFailedMessage =
        "The file %s could not be written (%s). The session goes on; what could not be "
        "written is missing from the file.";
    // The reason of kWriteFailedMessage for a write after Close.
    static constexpr const char* kClosedReason = "the session's files are closed";

protected:
    // What a new file begins with (a header line); nothing by default.
    virtual std::string GetFirstLines() const { return {}; }

private:
    // The folder synced once after the file was created; throws CFileException when it fails.
    void SyncDirectoryEntry();

    std::string m_path;
    std::string m_defaultExtension;
    std::unique_ptr<CStdioFile> m_file;
    bool m_directoryEntryPending = false;  // created, and its folder not synced since
    bool m_unsynced = false;  // bytes handed to the system after the last sync that succeeded
    bool m_createFailureShown = false;
    bool m_writeFailureShown = false;
    bool m_closed = false;  // Close came
    bool m_frozen = false;  // FreezeCommitFile came
    std::function<bool()> m_defer;
};

// The line prefix of a table in the session's table files: "%s\t%d" of the session name and
// the treatment number (-1 for the session-level tables).
std::string MakeTableLinePrefix(const std::string& sessionName, int32_t treatmentNumber);

// Writes the table of that name (header line and records, without types) with the prefix of
// the session and treatment number; nothing when the tables have no table of that name. No
// flush.
void WriteTableToFile(CStdioFile& file, const std::string& sessionName,
                      const CMultiVarTable& tables, int32_t treatmentNumber,
                      const std::string& tableName);

// A file's writer of tables that gets the session-level tables again and again (the session
// data file at the end of every treatment, the inspection dump at every period change): the
// texts of their cells are kept from one writing to the next (CTableTextCache). The bytes are
// those of WriteTableToFile.
class CKeptTableTexts {
public:
    void WriteTable(CStdioFile& file, const std::string& sessionName, const CMultiVarTable& tables,
                    int32_t treatmentNumber, const std::string& tableName);

private:
    // The texts of the four session-level tables, by name in this order.
    static inline const std::string* const kKeptTexts[] = {
        &g_tableClients, &g_tableTreatments, &g_tableSessionGlobals, &g_tableParticipations};
    CTableTextCache m_texts[std::size(kKeptTexts)];
};

// The session data file: xlsDir/session.xls.
class CSessionDataFile : public CSessionOutputFile {
public:
    CSessionDataFile(const std::string& xlsDir, const std::string& sessionName);

    // Appends the table of that name with the prefix of the treatment number; true and
    // nothing written when the tables have no such table.
    bool WriteTable(const CMultiVarTable& tables, int32_t treatmentNumber,
                    const std::string& tableName);
    // Appends every table in table order, each with its own header line.
    bool WriteTables(const CMultiVarTable& tables, int32_t treatmentNumber);
    // Appends "%s\t%d\t<<  end" for a treatment or questionnaire that ended.
    bool WriteEndLine(int32_t treatmentNumber);
    // Appends every line of another session data file (a restored session's), each with its
    // line end; with a limit only the lines within its first limit bytes. False, and nothing
    // written, when that file cannot be read; a file that is this one is not copied into itself.
    // The lines that end in CR LF are copied as they are, in large pieces (read so and written
    // again, they are the same bytes); lineByLine: every line read and written on its own.
    // stop, when given, is asked before each piece and each line: true ends the copy there
    // (what was copied stays; the caller that stops takes the file away).
    bool AppendLinesOf(const std::string& path, int64_t limit = -1, bool lineByLine = false,
                       const std::function<bool()>& stop = {});

    static constexpr const char* kEndMarker = "<<  end";

private:
    std::string m_sessionName;
    CKeptTableTexts m_texts;
};

// The time file: xlsDir/session_time.xls, with its header line.
class CTimeFile : public CSessionOutputFile {
public:
    CTimeFile(const std::string& xlsDir, const std::string& sessionName);

    // Appends "%d\t%s\t" (treatment number, the sender text the connection put into the event)
    // and the event's description: one line, whatever the client put into its texts.
    bool WriteLine(const CGESMTimeLog& event);

    static constexpr const char* kHeader =
        "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\tEvent\t"
        "Parameters\n";

protected:
    std::string GetFirstLines() const override { return kHeader; }
};

// A table set with the treatment number its lines carry.
struct CNumberedTables {
    int32_t treatmentNumber;
    const CMultiVarTable* tables;
};

// Save All Tables: writes every table of the sets, in order, into the first of
// xlsDir/session_backup_n.xls (n = 1, 2, ... kMaxTableBackups) that opens (an existing one is
// overwritten), in the layout of the session data file. Returns the file's name; empty when no
// file could be opened or written, which is shown.
std::string SaveTablesToBackup(const std::string& xlsDir, const std::string& sessionName,
                               const std::vector<CNumberedTables>& tableSets);
constexpr int kMaxTableBackups = 1000;
// "%s" the name of the first backup file, "%s" reason.
constexpr const char* kTableBackupFailedMessage =
    "The tables could not be saved: no backup file could be created beside %s (%s).";
// "%s" the backup file, "%s" reason.
constexpr const char* kTableBackupWriteFailedMessage =
    "The tables could not be saved into %s (%s).";

// The name for the backup copy of a started document: vxtDir/@session_base extension, where
// base is name without its folders and extension, cut to 32 characters; the file name is made
// a plain one ("/", "\" and NUL become "_", also in the session name); "-1", "-2", ... go before
// the extension while a file of that name exists or taken says the name is taken (a copy that
// waits to be written). The result always lies inside vxtDir. The copy itself is written by
// the scheduler (CScheduler::MakeBackupCopy).
std::string MakeBackupFileName(const std::string& vxtDir, const std::string& sessionName,
                               const std::string& name, const std::string& extension,
                               const std::function<bool(const std::string& path)>& taken = {});

// The three files of the address form, written together whenever the address form is reached
// or an address arrives: the address file (one more block, appended), the payment file and the
// combined payment file (each written anew), in that order.
//
// Invariants:
// - Each file is on the disk when Write returns: the address file synced (and its folder once,
//   when the file was new; a block that fails leaves nothing of itself, cut away again before
//   the next block where the system refused that at once), the payment file and the combined
//   payment file written whole
//   (platform/WholeFile.h: a temporary file, synced, renamed over the old one, the folder
//   synced), so that at every instant each holds its old or its new content.
// - A file that cannot be opened makes the experimenter choose another name in the save-file
//   dialog, again after Cancel, until one opens; that name stays in force for the rest of the
//   session. Without a dialog (no display) the failure is shown, the other files are still
//   written, and the next call tries that file again.
// - A write that fails after opening is shown as well; the session goes on.
// - A failure of a file is shown once until that file is written again.
// - Write is true only when all three files were written whole.
class CAddressAndPaymentFiles {
public:
    // comboFileName: payDir/session-combo.pay.
    explicit CAddressAndPaymentFiles(std::string comboFileName);

    // Writes the three files of the players, with the extra columns. addressFileName and
    // paymentFileName are the names in force, replaced by the names chosen in the dialog.
    // mayWait false (a turn's commit, which must not wait for the experimenter): a file that
    // cannot be opened or written is neither asked for nor shown, the result is false and
    // failure (when given) names the file and the system's error. With failure (the commit) the
    // write stops at that file, and the next write with failure begins with it.
    bool Write(const CPlayerArray& players, const std::vector<CPaymentColumn>& extraColumns,
               std::string& addressFileName, std::string& paymentFileName, bool mayWait = true,
               CCommitFailure* failure = nullptr);
    const std::string& GetComboFileName() const { return m_comboFileName; }

private:
    enum EFile { addressFile, paymentFile, comboFile, fileCount };
    // Opens the file (dialog loop), lets write fill it and closes it, on the disk (appended to
    // or written whole, see above); a failure is shown (see Write for mayWait).
    bool WriteFile(EFile which, std::string& path, const std::string& defaultExtension,
                   const std::function<void(CStdioFile&, const std::string& path)>& write,
                   bool mayWait, CCommitFailure* failure);

    std::string m_comboFileName;
    bool m_failureShown[fileCount] = {};
    bool m_addressEntryPending = false;  // the address file was created, its folder not synced
    // The address file (its name) that a failed block left longer than m_addressCutTo, its
    // length before that block, because the system refused the cut: the next write cuts it
    // first. Empty: none.
    std::string m_addressCutPath;
    int64_t m_addressCutTo = 0;
    int m_commitResume = 0;  // the file the commit's next attempt begins with (see Write)
};

// The write of the address and payment files that a burst of addresses asks for once
// (platform/BurstWrite.h), as a file of the turn's commit (key "payment", written at once, not
// staged): the addresses of a turn are written by the commit at the turn's end, once for all of
// them and on the disk, once the turn is in the files a restore reads and before the turn's
// messages go out (the screen that follows the address form); outside a turn (a restore) the
// write waits behind the jobs queued then. The commit waits for no one: when a file cannot be
// opened or written there, the commit holds the session, as for any of its files, and writes
// them again at each attempt until they are written (session/turns/TurnCommit.h). A write that
// a broken-off turn held stays pending for the end of the session (WriteIfPending).
// Loop thread only.
class CPaymentFilesWrite : public ICommittedFile {
public:
    // write(failure) writes the files (CAddressAndPaymentFiles::Write): without failure where
    // it may wait; with failure for the commit, false (failure set) when they could not all be
    // written.
    explicit CPaymentFilesWrite(std::function<bool(CCommitFailure* failure)> write)
        : m_writeFiles(std::move(write)), m_write([this] { m_writeFiles(nullptr); })
    {
    }

    // The loop of the writes outside a turn (CBurstWrite::SetLoop).
    void SetLoop(CEventLoop* loop) { m_write.SetLoop(loop); }
    // An address arrived or the address form was reached.
    void Mark();
    // What is pending written now.
    void WriteIfPending();
    // A change pending that no job writes: the owner calls WriteIfPending later (at the end of
    // a hold of the session's files).
    void MarkHeld() { m_write.MarkHeld(); }

    // ---- The turn's commit ----
    const char* GetCommitKey() const override { return "payment"; }
    bool IsRewritten() const override { return false; }
    // What the commit holds is written first.
    void SetCommitDeferral(std::function<bool()> defer) override;
    bool HasCommitChange() override { return m_held; }
    // Written once the turn is on the disk (IsWrittenAfterTurn).
    bool IsWrittenAfterTurn() const override { return true; }
    // False (failure set) while the files cannot be written: the change stays held.
    bool FinishCommitChange(CCommitFailure& failure) override;
    void DropCommitChange() override { m_held = false; }
    // What is held is given up: the files stay those of the last complete turn.
    void FreezeCommitFile() override;

private:
    std::function<bool(CCommitFailure* failure)> m_writeFiles;
    CBurstWrite m_write;
    std::function<bool()> m_defer;
    bool m_held = false;  // pending for the turn's commit
};
