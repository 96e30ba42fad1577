// The files the application keeps for its session: the session info file, the session data
// file and the time file, the address and payment files, Save All Tables, the backups of
// started documents, the file part of Restore Session and the text export of a session log.

#include "app/SessionFileSet.h"

#include "app/SessionFiles.h"

#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/files/FileRewrite.h"
#include "session/files/GameSafe.h"
#include "session/turns/TurnCommit.h"
#include "session/clients/Player.h"
#include "session/events/SrvrGEHandler.h"
#include "session/scheduler/Scheduler.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/files/TreatmentsTable.h"
#include "session/runtime/Session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace {
using CInfoEntry = std::pair<const char*, std::string*>;

// The keys of the session info file after "session" and "portnumber", in the file's order, with
// the members they stand for.
std::array<CInfoEntry, 12> InfoEntries(CSessionDirectories& d, std::string& adressFileName,
                                       std::string& paymentFileName)
{
    // The pairs hold pointers into the caller's settings, so one table serves both directions:
    // WriteSessionInfo reads through them and ReadSessionInfo assigns through them. A key added
    // here, with the array size raised, is written and read back without further code. The
    // pointers are good only as long as the settings object lives.
    return {{{"homeDir", &d.homeDir},
             {"xlsDir", &d.xlsDir},
             {"sbjDir", &d.sbjDir},
             {"adrDir", &d.adrDir},
             {"payDir", &d.payDir},
             {"gsfDir", &d.gsfDir},
             {"vxtDir", &d.vxtDir},
             {"treatmentDir", &d.treatmentDir},
             {"tempDir", &d.tempDir},
             {"pellorDir", &d.pellorDir},
             {"adressFileName", &adressFileName},
             {"paymentFileName", &paymentFileName}}};
}
}  // namespace

// Until JoinSession runs m_session is null, and nearly every method here takes the session's name
// or parts from it without a test, so no file may be asked for between the two calls.
CSessionFileSet::CSessionFileSet(CSessionSettings& settings, CEventLoop* loop)
    : m_settings(settings)
{
    m_paymentFilesWrite.SetLoop(loop);
}

CSessionFileSet::~CSessionFileSet() = default;

void CSessionFileSet::JoinSession(CSession& session)
{
    // The pointer comes first because the turn commit is reached through it. The session data file
    // is not added here but when GetSessionDataFile makes it.
    m_session = &session;
    m_session->GetTurnCommit()->AddFile(m_paymentFilesWrite);
}

std::string CSessionFileSet::GetSessionInfoFileName() const
{
    // The path follows tempDir as it is at the call, so a changed folder moves the next info file.
    // With tempDir "/data/tmp" and a session "abc" the file is "abc_sessioninfo.txt" in that
    // folder.
    return JoinPath(m_settings.dirs.tempDir, m_session->GetSessionName() + "_sessioninfo.txt");
}

bool CSessionFileSet::WriteSessionInfo()
{
    const std::string path = GetSessionInfoFileName();
    // These two lines stand outside the table because neither is a string member of the settings
    // that the table could point to: the name comes from the session and the channel is a number.
    std::string text = StrFormat("session\t%s\n", m_session->GetSessionName().c_str());
    text += StrFormat("portnumber\t%d\n", m_settings.channel);
    for (const auto& [key, member] :
         InfoEntries(m_settings.dirs, m_settings.adressFileName, m_settings.paymentFileName))
        text += StrFormat("%s\t%s\n", key, member->c_str());
    // Whole or not at all: a restore never finds half an info file.
    if (ReplaceFileWhole(path, [&](CStdioFile& file) { file.WriteString(text); }))
        return true;
    // The message names the folder and not the file, since the folder is the setting a user can
    // change.
    ShowMessage(StrFormat(kSessionInfoNotWrittenMessage, m_settings.dirs.tempDir.c_str()));
    return false;
}

namespace {
// "%s" the file, "%s" the reason.
constexpr const char* kSessionInfoUnreadable = "The file %s could not be read (%s).";
// "%s" the file.
constexpr const char* kSessionInfoEmpty = "The file %s is empty: it is no session info file.";
// "%s" the file, "%s" what it is instead.
constexpr const char* kSessionInfoNotOne = "The file %s is no session info file: %s.";
// An info file holds a dozen short lines.
constexpr int64_t kMaxSessionInfoLength = 1 << 20;

// Why the file at path is no session info file that a restore can read; empty when it may be
// one. A session info file is a short text of lines "key<TAB>value".
std::string WhyNoSessionInfo(const std::string& path)
{
    CFileStream file;
    // The reason is taken from errno directly after the failed open, before another call can
    // overwrite it.
    if (!file.TryOpen(path, CFileStream::modeRead))
        return StrFormat(kSessionInfoUnreadable, path.c_str(), std::strerror(errno));
    const int64_t length = file.GetLength();
    if (length == 0)
        return StrFormat(kSessionInfoEmpty, path.c_str());
    // The limit is 1048576 bytes: a file of exactly that length passes and one byte more is
    // refused, before any line of it is read into memory.
    if (length > kMaxSessionInfoLength)
        return StrFormat(kSessionInfoNotOne, path.c_str(), "it is far too long");
    // A file shorter than four bytes gives a smaller read count and skips the document test. A
    // text that merely starts with a full stop, also 46, is not taken for a document, since the
    // next three bytes must be zero.
    uint8_t head[4] = {};
    const size_t read = file.Read(head, sizeof head);
    // Stored documents begin with their version number, 46, as a little-endian int32.
    if (read == 4 && head[0] == 46 && head[1] == 0 && head[2] == 0 && head[3] == 0)
        return StrFormat(kSessionInfoNotOne, path.c_str(),
                         "it is a stored treatment or questionnaire document");
    // Empty means only that nothing above ruled the file out. Its lines have not been looked at,
    // so ReadSessionInfo can still refuse it for its session name.
    return {};
}

// Whether the name can name a session's files inside its folders.
bool IsSessionName(const std::string& name)
{
    // The name becomes part of file names such as name + ".xls", so a separator would lead into
    // another folder and an embedded null would cut the name short wherever it is passed as a C
    // string. Up to 255 characters pass.
    return !name.empty() && name.size() < 256 && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}
}  // namespace

bool CSessionFileSet::CheckSessionInfoFile(const std::string& path)
{
    const std::string why = WhyNoSessionInfo(path);
    if (!why.empty())
        ShowMessage(std::string(kSessionInfoNotReadMessage) + "\n" + why);
    return why.empty();
}

std::string CSessionFileSet::ReadSessionInfo(const std::string& path)
{
    // The check has already shown its reason, so the empty name is returned without a second
    // message.
    if (!CheckSessionInfoFile(path))
        return {};
    CStdioFile file;
    try {
        // The check opened the file separately, so it can still vanish or become unreadable before
        // this second open; hence the handler of its own.
        file.Open(path, CStdioFile::modeRead | CStdioFile::shareDenyNone);
    } catch (const CFileException& e) {
        ShowMessage(std::string(kSessionInfoNotReadMessage) + "\n" +
                    StrFormat(kSessionInfoUnreadable, path.c_str(), e.what()));
        return {};
    }
    // Read whole before anything changes, so that a read error changes nothing.
    std::vector<std::pair<std::string, std::string>> lines;
    try {
        std::string line;
        while (file.ReadString(line, kMaxSessionInfoLength)) {
            // A line without a tab has no key and is passed over, blank lines included.
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            // The value ends at a second tab or at the end of the line. For
            // "portnumber<TAB>7000<TAB>x" tab is 10 and end is 15, so the value is the 4
            // characters from position 11, "7000".
            const size_t end = line.find('\t', tab + 1);
            lines.emplace_back(
                line.substr(0, tab),
                line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1));
        }
    } catch (const CFileException& e) {
        ShowMessage(std::string(kSessionInfoNotReadMessage) + "\n" +
                    StrFormat(kSessionInfoUnreadable, path.c_str(), e.what()));
        return {};
    }
    std::string session;
    // When several lines have the key "session", the last one counts.
    for (const auto& [key, value] : lines)
        if (key == "session")
            session = value;
    // The name is judged before the loop below touches m_settings, so a refused file leaves the
    // channel, folders and file names as they were.
    if (!IsSessionName(session)) {
        ShowMessage(std::string(kSessionInfoNotReadMessage) + "\n" +
                    StrFormat(kSessionInfoNotOne, path.c_str(),
                              session.empty() ? "it names no session"
                                              : "the session it names is no file name"));
        return {};
    }
    // Values are applied in the file's order, so a repeated key ends with its last value. A key
    // that the file lacks keeps the current setting, while a key with an empty value empties it.
    // The "session" line matches no table entry and passes without effect.
    for (const auto& [key, value] : lines) {
        if (key == "portnumber") {
            int channel = 0;
            // A value that does not start with a number leaves the channel unchanged.
            if (std::sscanf(value.c_str(), "%d", &channel) == 1)
                m_settings.channel = channel;
        } else {
            for (const auto& [name, member] : InfoEntries(
                     m_settings.dirs, m_settings.adressFileName, m_settings.paymentFileName))
                if (key == name)
                    *member = value;
        }
    }
    // The name is only returned; m_settings.sessionName is not changed by it.
    return session;
}

void CSessionFileSet::FindMovedSessionFolders(const std::string& sessionInfoPath,
                                              const std::string& ownTreatmentDir)
{
    // Made absolute first, because the parent of a bare file name would be an empty path instead
    // of the current folder.
    const std::string infoFolder =
        std::filesystem::absolute(std::filesystem::path(sessionInfoPath)).parent_path().string();
    // Several settings often name the same folder. If homeDir and xlsDir are both a missing
    // "D:/lab", both are replaced but the message is shown once.
    std::vector<std::string> told;
    // treatmentDir is left out because it falls back to ownTreatmentDir below and not to the info
    // file's folder. The address and payment file names are not adjusted here either;
    // NameAddressAndPaymentFiles builds them from the folders.
    std::array<std::string*, 9> folders = {
        &m_settings.dirs.homeDir, &m_settings.dirs.xlsDir,  &m_settings.dirs.sbjDir,
        &m_settings.dirs.adrDir,  &m_settings.dirs.payDir,  &m_settings.dirs.gsfDir,
        &m_settings.dirs.vxtDir,  &m_settings.dirs.tempDir, &m_settings.dirs.pellorDir};
    for (std::string* folder : folders) {
        // An empty setting stays empty: it names no folder that could have gone.
        if (folder->empty() || IsDirectory(*folder))
            continue;
        if (std::find(told.begin(), told.end(), *folder) == told.end()) {
            told.push_back(*folder);
            ShowMessage(StrFormat(kSessionFolderGoneMessage, folder->c_str(), infoFolder.c_str()));
        }
        *folder = infoFolder;
    }
    // The comparison with ownTreatmentDir avoids announcing that a missing folder is replaced by
    // itself.
    if (!m_settings.dirs.treatmentDir.empty() && !IsDirectory(m_settings.dirs.treatmentDir) &&
        m_settings.dirs.treatmentDir != ownTreatmentDir) {
        ShowMessage(StrFormat(kTreatmentFolderGoneMessage, m_settings.dirs.treatmentDir.c_str(),
                              ownTreatmentDir.c_str()));
        m_settings.dirs.treatmentDir = ownTreatmentDir;
    }
}

void CSessionFileSet::NameAddressAndPaymentFiles()
{
    // Both names are computed once from the folders and session name of this moment, so a later
    // change of either needs another call.
    m_settings.adressFileName =
        JoinPath(m_settings.dirs.adrDir, m_session->GetSessionName() + ".adr");
    m_settings.paymentFileName =
        JoinPath(m_settings.dirs.payDir, m_session->GetSessionName() + ".pay");
}

CSessionDataFile& CSessionFileSet::GetSessionDataFile()
{
    // The folder and name are fixed when the object is made; changing xlsDir afterwards does not
    // move the file. Adding it to the commit inside this branch keeps it from being added twice.
    if (!m_sessionDataFile) {
        m_sessionDataFile =
            std::make_unique<CSessionDataFile>(m_settings.dirs.xlsDir, m_session->GetSessionName());
        if (m_session->GetTurnCommit())
            m_session->GetTurnCommit()->AddFile(*m_sessionDataFile);
    }
    return *m_sessionDataFile;
}

bool CSessionFileSet::WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                              const std::string& tableName)
{
    return GetSessionDataFile().WriteTable(tables, treatmentNumber, tableName);
}

void CSessionFileSet::RemoveSessionDataFileIn(const std::string& folder)
{
    // The paths are compared as text, so the folder must be spelled as xlsDir was when the file
    // was made; otherwise nothing happens.
    const std::string dataFile = JoinPath(folder, m_session->GetSessionName() + ".xls");
    if (!m_sessionDataFile || m_sessionDataFile->GetPath() != dataFile)
        return;
    // The order matters: the commit was given this very object and must let go of it before it is
    // destroyed, and the object goes before the file on the disk is removed. A later write makes a
    // new object in the xlsDir of that time.
    m_session->GetTurnCommit()->RemoveFile(*m_sessionDataFile);
    m_sessionDataFile.reset();
    RemoveFileQuietly(dataFile);
}

bool CSessionFileSet::WriteSessionFileEndLine(int32_t treatmentNumber)
{
    return GetSessionDataFile().WriteEndLine(treatmentNumber);
}

bool CSessionFileSet::WriteSessionFileText(const std::string& text)
{
    // The text goes out exactly as given, so the caller supplies the line ends.
    return GetSessionDataFile().Append([&](CStdioFile& file) { file.WriteString(text); });
}

std::string CSessionFileSet::GetSessionDataFilePath()
{
    // Asking for the path must not create the file, so this reads the member and does not go
    // through GetSessionDataFile.
    return m_sessionDataFile && m_sessionDataFile->IsOpen() ? m_sessionDataFile->GetPath()
                                                            : std::string();
}

void CSessionFileSet::WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables,
                                       int32_t treatmentNumber, const std::string& tableName)
{
    m_dumpTexts.WriteTable(file, m_session->GetSessionName(), tables, treatmentNumber, tableName);
}

bool CSessionFileSet::WriteTimeFileLine(const CGESMTimeLog& event)
{
    // As with the session data file, xlsDir counts as it is at the first event and later changes
    // have no effect.
    if (!m_timeFile)
        m_timeFile =
            std::make_unique<CTimeFile>(m_settings.dirs.xlsDir, m_session->GetSessionName());
    return m_timeFile->WriteLine(event);
}

bool CSessionFileSet::RestoreSessionFiles(const std::string& oldSessionName,
                                          const CRestorePoint& point, int64_t logLength,
                                          const std::string& logCopy, ERestoreReading reading,
                                          const std::function<bool()>& stop)
{
    // The data file comes first because it is the step that can be stopped; up to here the session
    // log and the clients and treatments files are untouched. This call also makes the session's
    // own data file when there is none yet.
    GetSessionDataFile().AppendLinesOf(JoinPath(m_settings.dirs.xlsDir, oldSessionName + ".xls"),
                                       point.GetDataLimit(), reading == ERestoreReading::plain,
                                       stop);
    // Asked again because the copy's end does not tell here whether it finished or was stopped. An
    // empty function is tested first, since calling one throws.
    if (stop && stop())
        return false;
    // A failure with the log is shown and the steps after it still run, so the result true says
    // only that the restore was not stopped. Without a copy, a logLength of 0 counts as a real
    // length and only a negative one takes the point's limit.
    try {
        // The earlier log is in the earlier session's log folder, wherever this one's is.
        if (!logCopy.empty())
            m_session->GetSessionLog().RestartFromCopy(logCopy, logLength);
        else
            m_session->GetSessionLog().RestartFrom(oldSessionName,
                                                   logLength >= 0 ? logLength : point.GetLogLimit(),
                                                   m_settings.dirs.gsfDir);
    } catch (const std::exception& e) {
        // A copy that did not take the log's place goes.
        if (!logCopy.empty())
            RemoveFileQuietly(logCopy);
        ShowMessage(e.what());
    }
    m_session->GetClientMatcher().WriteClientsFile();
    // Marked so that the save below takes place even when the table itself has not changed.
    m_session->GetScheduler().GetTreatmentsTable().MarkModified();
    m_session->GetScheduler().SaveTreatmentsIfModified();
    return true;
}

void CSessionFileSet::SyncSessionFiles()
{
    // Only what already exists is synced: no output file is created just to be flushed.
    m_session->GetScheduler().GetJournal().SyncToDisk();
    // The log syncs its folder once after it was created, the output files theirs.
    if (m_session->GetSessionLog().IsOpen())
        m_session->GetSessionLog().SyncToDisk();
    if (m_sessionDataFile)
        m_sessionDataFile->SyncToDisk();
    if (m_timeFile)
        m_timeFile->SyncToDisk();
}

std::string CSessionFileSet::MakeBackupFileName(const std::string& name,
                                                const std::string& extension) const
{
    const CScheduler& scheduler = m_session->GetScheduler();
    // The leading colons select the free function, which the method of the same name would hide.
    // The callback covers copies the scheduler has still to write: they are not on the disk yet,
    // so two starts in quick succession could otherwise get the same name.
    return ::MakeBackupFileName(
        m_settings.dirs.vxtDir, m_session->GetSessionName(), name, extension,
        [&](const std::string& path) { return scheduler.IsBackupCopyWaiting(path); });
}

void CSessionFileSet::MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns)
{
    // Stored before the mark, because the waiting write reads m_paymentColumns when it runs and
    // not when it is asked for. Three calls in a burst leave one write with the third call's
    // columns.
    m_paymentColumns = extraColumns;
    m_paymentFilesWrite.Mark();
}

void CSessionFileSet::WritePaymentFilesIfChanged() { m_paymentFilesWrite.WriteIfPending(); }

void CSessionFileSet::WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& extraColumns)
{
    // A null failure selects the form outside the commit: problems may be shown, and a hold
    // postpones the write. The outcome is not returned but recorded through SetPaymentWritten.
    WritePaymentFiles(extraColumns, nullptr);
}

bool CSessionFileSet::WritePaymentFiles(const std::vector<CPaymentColumn>& extraColumns,
                                        CCommitFailure* failure)
{
    // While the session holds its files, the payment files would show what no client has been
    // told and a restore may not bring back: outside the held commit they wait for the hold's
    // end (OnHoldEnded).
    if (!failure && m_session->IsHoldingFiles()) {
        // The columns are kept for the postponed write. The false returned here means not written
        // yet, and the session's payment state is left alone.
        m_paymentColumns = extraColumns;
        m_paymentFilesWrite.MarkHeld();
        return false;
    }
    // The combined file's path is fixed at the first write, while the other two names are passed
    // anew each time and so follow the settings.
    if (!m_paymentFiles)
        m_paymentFiles = std::make_unique<CAddressAndPaymentFiles>(
            JoinPath(m_settings.dirs.payDir, m_session->GetSessionName() + "-combo.pay"));
    const bool written = m_paymentFiles->Write(m_session->GetClientMatcher().GetPlayers(),
                                               extraColumns, m_settings.adressFileName,
                                               m_settings.paymentFileName, !failure, failure);
    // Success is recorded in both forms. A failure is recorded only outside the commit; inside it,
    // the caller learns of it through failure and the earlier state stands.
    if (written || !failure)
        m_session->SetPaymentWritten(written);
    return written;
}

std::string CSessionFileSet::OnSaveAllTables()
{
    // Every running treatment's tables in the order the event handler runs them, then the
    // session-level tables; a running questionnaire works on the session-level tables.
    std::vector<CNumberedTables> tableSets;
    // The cast drops handlers that are not a CGame. With games 1 and 3 running the sets are 1, 3
    // and -1; with none running the session-level set is still saved. The sets point to the live
    // tables, so they are good only within this call.
    for (int i = 0; i < m_session->GetEventHandler().GetHandlerCount(); ++i)
        if (CGame* game = dynamic_cast<CGame*>(m_session->GetEventHandler().GetHandlerAt(i)))
            tableSets.push_back({game->GetId(), &game->GetDatabase()});
    tableSets.push_back({-1, &m_session->GetSessionTables()});
    return SaveTablesToBackup(m_settings.dirs.xlsDir, m_session->GetSessionName(), tableSets);
}

void CSessionFileSet::ExportGameSafe(const std::string& logPath, const std::string& outputPath)
{
    {
        // The log is tried before the output is created, because modeCreate empties an existing
        // file: a mistyped log path must not cost the user an earlier export. The block ends this
        // trial open before the export reads the log itself.
        CFileStream log;
        if (!log.TryOpen(logPath, CFileStream::modeRead)) {
            ShowMessage(kCannotOpenFileMessage + logPath);
            return;
        }
    }
    CStdioFile output;
    try {
        output.Open(outputPath,
                    CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        ShowMessage(kCannotCreateFileMessage + outputPath);
        return;
    }
    // A damaged or cut log is shown after its complete records were written; any other
    // failure ends the export with what was written so far.
    try {
        ::ExportGameSafe(logPath, output);
        // Closed inside the try so that a write error that appears only when buffered text is
        // flushed is shown as well.
        output.Close();
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
}

void CSessionFileSet::CloseOutputFiles()
{
    // The objects are kept, unlike in DropOutputFiles, so a later write meets the closed file and
    // does not start a new one.
    if (m_sessionDataFile)
        m_sessionDataFile->Close();
    if (m_timeFile)
        m_timeFile->Close();
}

void CSessionFileSet::DropOutputFiles()
{
    if (m_sessionDataFile) {
        // Taken out of the commit before the object is destroyed, as in RemoveSessionDataFileIn.
        // Nothing is removed from the disk here, and a write after this would make the files anew.
        m_session->GetTurnCommit()->RemoveFile(*m_sessionDataFile);
        m_sessionDataFile.reset();
    }
    m_timeFile.reset();
}
