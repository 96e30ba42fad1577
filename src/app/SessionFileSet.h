#pragma once
// The files the application keeps for its session, beside those the running session and its
// scheduler keep (the log, the journal, the clients file and the treatments file): the session
// info file, the session data file, the time file, the address and payment files, the table
// backups of Save All Tables, the names of the backup copies of started documents, the file
// part of Restore Session and the text export of a session log (the file classes are in
// SessionFiles.h). It is the running session's host (ISessionHost): session code asks it for
// these files through session.GetHost().
//
// Invariants:
// - The session data file and the time file are made at their first write, in xlsDir as it is
//   then, and are files of the session's turn commit from then on.
// - The address and payment files are written while the session holds its files only by the
//   turn's commit; other writes wait for the hold's end (OnHoldEnded).
// - The folders and file names are the application's settings (SessionSettings.h): reading a
//   session info file, or finding a restored session's folders moved, changes them; nothing
//   else here does.
//
// The application owns the one object (CSrvrApp::GetFiles). It is made before the session whose
// host it is, joins that session at once (JoinSession) and outlives it. Everything runs on the
// user-interface thread.

#include "app/Restarter.h"
#include "app/SessionFiles.h"
#include "app/SessionSettings.h"
#include "session/files/CommitMarker.h"
#include "session/running/RunningSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAddressAndPaymentFiles;
class CEventLoop;
class CGESMTimeLog;
class CMultiVarTable;
class CSession;
class CStdioFile;
class CTimeFile;
struct CPaymentColumn;

class CSessionFileSet : public ISessionHost {
public:
    // settings: the application's, which the session info file reads and writes. loop: where
    // the payment files' write waits outside a turn (CPaymentFilesWrite).
    CSessionFileSet(CSessionSettings& settings, CEventLoop* loop);
    ~CSessionFileSet() override;
    CSessionFileSet(const CSessionFileSet&) = delete;
    CSessionFileSet& operator=(const CSessionFileSet&) = delete;
    // The session whose files these are, once, before anything else: the payment files' write
    // becomes a file of its turn commit.
    void JoinSession(CSession& session);

    // The session's name before its log is open (the settings'; the session gives the log's
    // name once it is open, CRunningSession::GetSessionName).
    std::string GetSessionName() const override { return m_settings.sessionName; }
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
    // The session data file, when it is open in folder: it is closed, left out of the turn's
    // commit and removed (a stopped restore's copy in the earlier session's folder).
    void RemoveSessionDataFileIn(const std::string& folder);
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
    std::string GetTempDirectory() const override { return m_settings.dirs.tempDir; }
    std::string GetAddressDirectory() const override { return m_settings.dirs.adrDir; }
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

    // The end of the session's files (CSrvrApp::CloseSessionFiles): the session data file and
    // the time file are synced and closed; a later write is refused and shown.
    void CloseOutputFiles();
    // The session data file and the time file are let go unwritten, before they are removed
    // with the session's other files (CSrvrApp::RemoveSessionFiles).
    void DropOutputFiles();

private:
    CSessionSettings& m_settings;
    CSession* m_session = nullptr;  // not owned; set once by JoinSession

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
};
