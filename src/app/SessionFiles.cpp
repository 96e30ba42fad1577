#include "app/SessionFiles.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/TableTextCache.h"
#include "calc/tables/VarTable.h"
#include "core/services/FileDialog.h"
#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "platform/WholeFile.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ClientTexts.h"
#include "session/clients/Player.h"
#include "session/files/CommitMarker.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/uio.h>
#include <system_error>
#include <utility>
#include <vector>

namespace {
constexpr unsigned kCreateFlags =
    CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::shareDenyWrite;

// Both names denote one file.
bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}
}  // namespace

bool OpenFileAskingForName(const std::function<void(const std::string& path)>& open,
                           std::string& path, const std::string& defaultExtension,
                           std::string& error)
{
    for (;;) {
        try {
            open(path);
            return true;
        } catch (const CFileException& e) {
            error = e.what();
        }
        IFileDialogUi* dialog = GetFileDialogUi();
        if (!dialog)
            return false;
        // Cancel asks again for the same name: there is no way on without the file.
        std::string chosen = path;
        if (dialog->ChooseFileToSave(defaultExtension, chosen))
            path = chosen;
    }
}

// CSessionOutputFile

CSessionOutputFile::CSessionOutputFile(std::string path, std::string defaultExtension)
    : m_path(std::move(path)), m_defaultExtension(std::move(defaultExtension))
{
}

CSessionOutputFile::~CSessionOutputFile() = default;

CStdioFile* CSessionOutputFile::GetFile()
{
    if (m_file)
        return m_file.get();
    if (m_closed) {
        if (!m_writeFailureShown) {
            m_writeFailureShown = true;
            ShowMessage(StrFormat(kWriteFailedMessage, m_path.c_str(), kClosedReason));
        }
        return nullptr;
    }
    if (m_frozen)
        return nullptr;
    auto file = std::make_unique<CStdioFile>();
    std::string error;
    if (!OpenFileAskingForName([&](const std::string& path) { file->Open(path, kCreateFlags); },
                               m_path, m_defaultExtension, error)) {
        // In a turn the commit creates the file with the turn's lines, and holds the session
        // while it cannot: the lines wait for it, not lost.
        if (m_defer && m_defer()) {
            file->OpenWhenReleased(m_path, kCreateFlags);
            m_file = std::move(file);
            m_directoryEntryPending = true;
            return m_file.get();
        }
        if (!m_createFailureShown) {
            m_createFailureShown = true;
            ShowMessage(StrFormat(kCreateFailedMessage, m_path.c_str(), error.c_str()));
        }
        return nullptr;
    }
    m_file = std::move(file);
    m_directoryEntryPending = true;
    const std::string firstLines = GetFirstLines();
    if (!firstLines.empty())
        RunReported(m_writeFailureShown, kWriteFailedMessage, m_path, [&] {
            m_unsynced = true;
            m_file->WriteString(firstLines);
            m_file->Flush();
        });
    return m_file.get();
}

bool CSessionOutputFile::Append(const std::function<void(CStdioFile&)>& write)
{
    CStdioFile* file = GetFile();
    if (!file)
        return false;
    // In a turn the lines wait for the turn's commit, which appends them in their place among
    // the session's files. Otherwise they are held while they are written and go out at once:
    // a write that fails leaves nothing of them.
    CFileStream& stream = file->GetStream();
    const bool deferred = stream.IsHoldingWrites() || (m_defer && m_defer());
    stream.HoldWrites();
    const bool written = RunReported(m_writeFailureShown, kWriteFailedMessage, m_path, [&] {
        write(*file);
        if (!deferred) {
            m_unsynced = true;
            stream.ReleaseWrites();
        }
    });
    if (!written && !deferred)
        stream.DropHeldWrites();
    return written;
}

bool CSessionOutputFile::AppendUnheld(const std::function<void(CStdioFile&)>& write)
{
    CStdioFile* file = GetFile();
    if (!file)
        return false;
    CFileStream& stream = file->GetStream();
    if (stream.IsHoldingWrites() || (m_defer && m_defer()))
        return Append(write);
    // Held, a restore's copy of a data file of gigabytes would first be copied into memory
    // taken fresh for it.
    int64_t before = -1;
    const bool written = RunReported(m_writeFailureShown, kWriteFailedMessage, m_path, [&] {
        file->Flush();
        before = stream.GetLength();
        m_unsynced = true;
        write(*file);
        file->Flush();
    });
    if (written)
        return true;
    // What write gathered goes too.
    stream.DropHeldWrites();
    if (before >= 0 && TruncatePath(m_path, static_cast<off_t>(before)))
        stream.SeekToEnd();
    return false;
}

void CSessionOutputFile::Close()
{
    m_closed = true;
    if (!m_file)
        return;
    // On the disk with its folder's entry, as at a commit, then closed.
    if (SyncToDisk())
        RunReported(m_writeFailureShown, kWriteFailedMessage, m_path, [&] { m_file->Close(); });
    m_file.reset();
}

void CSessionOutputFile::SetCommitDeferral(std::function<bool()> defer)
{
    // What waits is written now (a failure shown as for Append).
    if (HasCommitChange() && !m_frozen)
        RunReported(m_writeFailureShown, kWriteFailedMessage, m_path,
                    [&] { m_file->GetStream().SyncHeldWrites(); });
    if (m_file && m_file->GetStream().IsHoldingWrites())
        m_file->GetStream().DropHeldWrites();
    m_defer = std::move(defer);
}

bool CSessionOutputFile::HasCommitChange()
{
    return m_file && m_file->GetStream().IsHoldingWrites();
}

void CSessionOutputFile::GetCommitLengths(int64_t& before, int64_t& after)
{
    before = after = 0;
    if (!m_file)
        return;
    after = m_file->GetStream().GetLength();
    before = after - int64_t(m_file->GetStream().GetGatheredSize());
}

void CSessionOutputFile::DropCommitChange()
{
    if (HasCommitChange())
        m_file->GetStream().DropHeldWrites();
}

bool CSessionOutputFile::SyncToDisk()
{
    // Nothing was handed to the system since the last sync that succeeded (the turns' commits
    // sync what they append): nothing to make safe.
    if (!m_file || (!m_unsynced && !m_directoryEntryPending && !HasCommitChange()))
        return true;
    return RunReported(m_writeFailureShown, kWriteFailedMessage, m_path, [&] {
        m_file->GetStream().Sync();
        SyncDirectoryEntry();
        m_unsynced = false;
    });
}

void CSessionOutputFile::SyncDirectoryEntry()
{
    int osError = 0;
    if (m_directoryEntryPending && !SyncDirectoryOf(m_path, &osError))
        throw CFileException(CFileException::genericException, m_path, osError);
    m_directoryEntryPending = false;
}

void CSessionOutputFile::FreezeCommitFile()
{
    DropCommitChange();
    m_frozen = true;
    // Whatever is still gathered never goes out, not even when the file is closed.
    m_file.reset();
}

bool CSessionOutputFile::CutBackCommitFile(int64_t length, CCommitFailure& failure)
{
    int osError = 0;
    if (!CutBackAppendedFile(m_path, length, &osError)) {
        // The cut stays owed: the next commit makes it (FinishCommitChange) before anything
        // more reaches the file, and so does any other write.
        if (m_file)
            m_file->GetStream().OweCutBack(length);
        failure = {m_path, osError};
        return false;
    }
    // Nothing is held (the change was dropped): only the position moves; a file made in that
    // turn is made anew, with its first lines, at the next write.
    if (length == 0)
        m_file.reset();
    else if (m_file)
        m_file->GetStream().SeekToEnd();
    return true;
}

bool CSessionOutputFile::FinishCommitChange(CCommitFailure& failure)
{
    if (!HasCommitChange() && !(m_file && m_file->GetStream().IsCutBackOwed()))
        return true;
    try {
        m_file->GetStream().SyncHeldWrites();
        SyncDirectoryEntry();
        m_unsynced = false;
    } catch (const CFileException& e) {
        failure = {m_path, e.m_lOsError != 0 ? e.m_lOsError : EIO};
        return false;
    }
    m_writeFailureShown = false;
    return true;
}

// Table lines

std::string MakeTableLinePrefix(const std::string& sessionName, int32_t treatmentNumber)
{
    return StrFormat("%s\t%d", sessionName.c_str(), treatmentNumber);
}

void WriteTableToFile(CStdioFile& file, const std::string& sessionName,
                      const CMultiVarTable& tables, int32_t treatmentNumber,
                      const std::string& tableName)
{
    if (const CVarTable* table = tables.FindTable(tableName))
        table->WriteTable(MakeTableLinePrefix(sessionName, treatmentNumber), file, false);
}

// CSessionDataFile

CSessionDataFile::CSessionDataFile(const std::string& xlsDir, const std::string& sessionName)
    : CSessionOutputFile(JoinPath(xlsDir, sessionName + ".xls"), ".xls"), m_sessionName(sessionName)
{
}

void CKeptTableTexts::WriteTable(CStdioFile& file, const std::string& sessionName,
                                 const CMultiVarTable& tables, int32_t treatmentNumber,
                                 const std::string& tableName)
{
    const CVarTable* table = tables.FindTable(tableName);
    if (!table)
        return;
    for (size_t k = 0; k < std::size(kKeptTexts); ++k)
        if (tableName == *kKeptTexts[k]) {
            m_texts[k].WriteTable(*table, MakeTableLinePrefix(sessionName, treatmentNumber), file);
            return;
        }
    WriteTableToFile(file, sessionName, tables, treatmentNumber, tableName);
}

bool CSessionDataFile::WriteTable(const CMultiVarTable& tables, int32_t treatmentNumber,
                                  const std::string& tableName)
{
    if (!tables.FindTable(tableName))
        return true;
    return Append([&](CStdioFile& file) {
        m_texts.WriteTable(file, m_sessionName, tables, treatmentNumber, tableName);
    });
}

bool CSessionDataFile::WriteTables(const CMultiVarTable& tables, int32_t treatmentNumber)
{
    return Append([&](CStdioFile& file) {
        tables.WriteTables(file, MakeTableLinePrefix(m_sessionName, treatmentNumber), false);
    });
}

bool CSessionDataFile::WriteEndLine(int32_t treatmentNumber)
{
    return Append([&](CStdioFile& file) {
        file.WriteString(
            StrFormat("%s\t%d\t%s\n", m_sessionName.c_str(), treatmentNumber, kEndMarker));
    });
}

namespace {
// Copies the lines of the file at path that end in CR LF and end within its first limit bytes
// (-1: all) to out as they are, from its start to the first line that ends otherwise (or that
// is longer than kLongestLine); returns where that line begins (the end of what was copied).
// The file is read once, past the system's cache (CReadOnceFile). stop (when given) is asked
// before each piece: true ends the copy there.
int64_t CopyCrLfLines(const std::string& path, CFileStream& out, int64_t limit,
                      const std::function<bool()>& stop)
{
    constexpr size_t kLongestLine = size_t(1) << 20;
    constexpr int64_t kSyncEvery = int64_t(128) << 20;
    CReadOnceFile in(path);
    int64_t copied = 0;  // written: whole lines that end in CR LF
    int64_t synced = 0;
    std::string carry;  // the bytes after them that the pieces so far hold: a line begun
    for (int64_t at = 0;;) {
        if (stop && stop())
            return copied;
        size_t count = 0;
        const char* const begin = reinterpret_cast<const char*>(in.View(at, count));
        if (count == 0)
            return copied;
        const char* const end = begin + count;
        const char* done = begin;  // the bytes of the piece up to here end such a line
        bool other = false;
        for (const char* p = begin;;) {
            const void* found = std::memchr(p, '\n', size_t(end - p));
            if (!found)
                break;
            const char* lf = static_cast<const char*>(found);
            // The byte before a piece's first byte is the carried line's last, or the line end
            // of the line before (or the file's start).
            const char before = lf > begin ? lf[-1] : carry.empty() ? '\n' : carry.back();
            if ((limit >= 0 && at + (lf - begin) + 1 > limit) || before != '\r') {
                other = true;
                break;
            }
            done = p = lf + 1;
        }
        if (done > begin) {
            const iovec runs[2] = {{carry.data(), carry.size()},
                                   {const_cast<char*>(begin), size_t(done - begin)}};
            out.WriteRuns(runs, 2);
            copied = at + (done - begin);
            carry.clear();
            // Synced now and then, as the session syncs its files, so that the system's cache
            // does not fill with gigabytes waiting for the disk (not in a turn, whose commit
            // holds the file's writes).
            if (copied - synced >= kSyncEvery && !out.IsHoldingWrites()) {
                out.Sync();
                synced = copied;
            }
        }
        if (other)
            return copied;
        carry.append(done, size_t(end - done));
        if (carry.size() > kLongestLine)
            return copied;
        at += int64_t(count);
    }
}
}  // namespace

bool CSessionDataFile::AppendLinesOf(const std::string& path, int64_t limit, bool lineByLine,
                                     const std::function<bool()>& stop)
{
    CStdioFile* current = GetFile();
    if (!current || IsSameFile(path, GetPath()))
        return false;
    CStdioFile old;
    try {
        old.Open(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
    } catch (const CFileException&) {
        return false;
    }
    const auto copy = [&](CStdioFile& file) {
        // The lines that end in CR LF go over as they are, in large pieces: read as lines and
        // written again, they are the same bytes. From the first line that ends otherwise (or
        // that is longer than a piece), line by line.
        if (!lineByLine)
            old.Seek(CopyCrLfLines(path, file.GetStream(), limit, stop));
        std::string line;
        while (!(stop && stop()) && old.ReadString(line)) {
            if (limit >= 0 && old.GetPosition() > limit)
                break;
            line += '\n';
            file.WriteString(line);
        }
    };
    return lineByLine ? Append(copy) : AppendUnheld(copy);
}

// CTimeFile

CTimeFile::CTimeFile(const std::string& xlsDir, const std::string& sessionName)
    : CSessionOutputFile(JoinPath(xlsDir, sessionName + "_time.xls"), ".xls")
{
}

bool CTimeFile::WriteLine(const CGESMTimeLog& event)
{
    // The connection cleaned both texts on receipt; a line of this file is still never broken
    // by whatever reached the event on another way.
    std::string sender = event.m_clientText;
    std::string description = event.m_descriptionStr;
    CleanClientText(sender, EClientText::fields);
    CleanClientText(description, EClientText::fields);
    return Append([&](CStdioFile& file) {
        file.WriteString(StrFormat("%d\t%s\t", event.treatmentNumber, sender.c_str()) +
                         description + "\n");
    });
}

// Save All Tables

std::string SaveTablesToBackup(const std::string& xlsDir, const std::string& sessionName,
                               const std::vector<CNumberedTables>& tableSets)
{
    auto backupName = [&](int n) {
        return JoinPath(xlsDir, StrFormat("%s_backup_%d.xls", sessionName.c_str(), n));
    };
    CStdioFile file;
    std::string path;
    std::string firstError;
    for (int n = 1; n <= kMaxTableBackups && !file.IsOpen(); ++n) {
        path = backupName(n);
        try {
            file.Open(path, CStdioFile::modeCreate | CStdioFile::modeReadWrite |
                                CStdioFile::shareDenyWrite);
        } catch (const CFileException& e) {
            if (firstError.empty())
                firstError = e.what();
        }
    }
    if (!file.IsOpen()) {
        ShowMessage(
            StrFormat(kTableBackupFailedMessage, backupName(1).c_str(), firstError.c_str()));
        return {};
    }
    try {
        for (const CNumberedTables& set : tableSets)
            set.tables->WriteTables(file, MakeTableLinePrefix(sessionName, set.treatmentNumber),
                                    false);
        file.Close();
    } catch (const CFileException& e) {
        ShowMessage(StrFormat(kTableBackupWriteFailedMessage, path.c_str(), e.what()));
        return {};
    }
    return path;
}

// The names of the backup copies of started documents

std::string MakeBackupFileName(const std::string& vxtDir, const std::string& sessionName,
                               const std::string& name, const std::string& extension,
                               const std::function<bool(const std::string& path)>& taken)
{
    std::string base = name;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    size_t separator = base.rfind('\\');
    if (separator == std::string::npos)
        separator = base.rfind('/');
    if (separator != std::string::npos)
        base.erase(0, separator + 1);
    if (base.size() > 32)
        base.resize(32);
    // Neither the treatment's name nor the session's is a path: they name one file inside
    // vxtDir.
    std::string stem = "@" + sessionName + "_" + base;
    for (char& c : stem)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    std::string path = JoinPath(vxtDir, stem + extension);
    for (int n = 1; PathExists(path) || (taken && taken(path)); ++n)
        path = JoinPath(vxtDir, StrFormat("%s-%d%s", stem.c_str(), n, extension.c_str()));
    return path;
}

// Address and payment files

namespace {
// The first failure of a write that may not wait, for the turn's commit.
void NoteFailure(CCommitFailure* failure, const std::string& path, int osError)
{
    if (failure && failure->path.empty())
        *failure = {path, osError != 0 ? osError : EIO};
}
}  // namespace

CAddressAndPaymentFiles::CAddressAndPaymentFiles(std::string comboFileName)
    : m_comboFileName(std::move(comboFileName))
{
}

bool CAddressAndPaymentFiles::WriteFile(
    EFile which, std::string& path, const std::string& defaultExtension,
    const std::function<void(CStdioFile&, const std::string& path)>& write, bool mayWait,
    CCommitFailure* failure)
{
    bool& shown = m_failureShown[which];
    // The address file grows by a block; the payment files are written anew, whole.
    const bool appended = which == addressFile;
    CStdioFile grown;
    CWholeFile whole;
    std::string error;
    const auto open = [&](const std::string& name) {
        if (!appended) {
            whole.Create(name);
            return;
        }
        if (!PathExists(name))
            m_addressEntryPending = true;
        grown.Open(name,
                   CStdioFile::modeCreate | CStdioFile::modeNoTruncate | CStdioFile::modeWrite);
        // What a block before left that the system refused to cut away goes first.
        if (name == m_addressCutPath && grown.GetStream().GetLength() > m_addressCutTo)
            grown.GetStream().OweCutBack(m_addressCutTo);
    };
    if (!mayWait) {
        // One try, nothing asked or shown.
        try {
            open(path);
        } catch (const CFileException& e) {
            NoteFailure(failure, path, e.m_lOsError);
            return false;
        }
    } else if (!OpenFileAskingForName(open, path, defaultExtension, error)) {
        if (!shown) {
            shown = true;
            ShowMessage(
                StrFormat(CSessionOutputFile::kCreateFailedMessage, path.c_str(), error.c_str()));
        }
        return false;
    }
    const auto writeAndClose = [&] {
        if (!appended) {
            write(whole, path);
            whole.Close();
            return;
        }
        // Held to its end and handed over in one piece: a block that cannot be written leaves
        // nothing of itself, however large it is (a stream hands over what it gathered as it
        // fills). Where the system refuses to cut it away, the next block's write does it first.
        CFileStream& stream = grown.GetStream();
        const int64_t start = stream.GetLength();
        stream.HoldWrites();
        try {
            write(grown, path);
            stream.SyncHeldWrites();
        } catch (...) {
            stream.DropHeldWrites();
            if (stream.IsCutBackOwed()) {
                m_addressCutPath = path;
                m_addressCutTo = start;
            }
            throw;
        }
        m_addressCutPath.clear();
        grown.Close();
        int osError = 0;
        if (m_addressEntryPending && !SyncDirectoryOf(path, &osError))
            throw CFileException(CFileException::genericException, path, osError);
        m_addressEntryPending = false;
    };
    if (mayWait)
        return RunReported(shown, CSessionOutputFile::kWriteFailedMessage, path, writeAndClose);
    try {
        writeAndClose();
    } catch (const CFileException& e) {
        NoteFailure(failure, path, e.m_lOsError);
        return false;
    } catch (const std::exception&) {
        NoteFailure(failure, path, EIO);
        return false;
    }
    shown = false;
    return true;
}

bool CAddressAndPaymentFiles::Write(const CPlayerArray& players,
                                    const std::vector<CPaymentColumn>& extraColumns,
                                    std::string& addressFileName, std::string& paymentFileName,
                                    bool mayWait, CCommitFailure* failure)
{
    struct SFile {
        EFile which;
        std::string& path;
        const char* extension;
        std::function<void(CStdioFile&, const std::string&)> write;
    };
    const SFile files[] = {
        {addressFile, addressFileName, ".adr",
         [&](CStdioFile& file, const std::string& name) { players.WriteText(file, name); }},
        {paymentFile, paymentFileName, ".pay",
         [&](CStdioFile& file, const std::string& name) {
             players.WritePaymentFile(file, name, extraColumns);
         }},
        {comboFile, m_comboFileName, ".pay",
         [&](CStdioFile& file, const std::string& name) {
             players.WriteComboPaymentFile(file, name, extraColumns);
         }},
    };
    // The commit's write stops at the first file that fails and its next attempt goes on from
    // there: the files before it have the change already (the address file gets its block once).
    // Any other write tries every file, whatever became of the one before.
    const int from = failure ? m_commitResume : 0;
    m_commitResume = 0;
    bool all = true;
    for (int k = from; k < fileCount; ++k) {
        const SFile& file = files[k];
        if (WriteFile(file.which, file.path, file.extension, file.write, mayWait, failure))
            continue;
        all = false;
        if (failure) {
            m_commitResume = k;
            break;
        }
    }
    return all;
}

// CPaymentFilesWrite

void CPaymentFilesWrite::Mark()
{
    // In a turn the commit writes it; a job posted before for the same change then finds it
    // written.
    if (m_defer && m_defer()) {
        m_write.MarkHeld();
        m_held = true;
        return;
    }
    m_write.Mark();
}

void CPaymentFilesWrite::WriteIfPending()
{
    m_held = false;
    m_write.WriteIfPending();
}

void CPaymentFilesWrite::SetCommitDeferral(std::function<bool()> defer)
{
    if (m_held)
        WriteIfPending();
    m_defer = std::move(defer);
}

bool CPaymentFilesWrite::FinishCommitChange(CCommitFailure& failure)
{
    if (!m_held)
        return true;
    // While the files cannot be written the change stays held: the commit holds the session
    // and writes them again at its next attempt.
    if (!m_writeFiles(&failure))
        return false;
    m_held = false;
    m_write.Clear();
    return true;
}

void CPaymentFilesWrite::FreezeCommitFile()
{
    m_held = false;
    m_write.Clear();
}
