#include "session/files/GameSafe.h"

#include "calc/tables/TableBytesCache.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/LoopThread.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"
#include "protocol/GameEvent.h"
#include "protocol/TableMessages.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <sys/uio.h>
#include <unistd.h>

VX_IMPLEMENT_CLASS_NOCREATE(CGameSafe, CObject)

namespace {
// The log file's bytes for the archive that reads it, up to the file's length when it was
// opened (a log is read once, past the system's cache: CReadOnceFile), read at the position it
// keeps, so that the offset of the archive's next item is known (what was handed out minus what
// the archive still holds). A pass over bytes only moves the position: bytes that the reader
// passes over (the cells of tables it does not build) are not read where they fill pieces of
// their own, unless a copy of the log is made as it is read.
class CLogInput : public CByteStream {
public:
    CLogInput(const std::string& path, CFileStream* copy) : m_file(path), m_copy(copy) {}

    size_t Read(void* buffer, size_t count) override
    {
        const size_t n = m_file.ReadAt(buffer, count, m_position);
        if (m_copy)
            Copy(buffer, n);
        m_position += int64_t(n);
        return n;
    }
    uint64_t Skip(uint64_t count) override
    {
        const int64_t n = std::min<int64_t>(int64_t(count), m_file.GetLength() - m_position);
        for (int64_t done = 0; m_copy && done < n;) {
            size_t available = 0;
            const uint8_t* bytes = m_file.View(m_position + done, available);
            const size_t part = size_t(std::min<int64_t>(int64_t(available), n - done));
            if (part == 0)
                break;
            Copy(bytes, part);
            done += int64_t(part);
        }
        m_position += n;
        return uint64_t(n);
    }
    void Write(const void*, size_t) override
    {
        throw CFileException(CFileException::accessDenied, m_file.GetPath());
    }
    int64_t GetLength() const { return m_file.GetLength(); }
    int64_t GetPosition() const { return m_position; }

private:
    // The copy is synced now and then, as the session syncs its log, so that the system's
    // cache does not fill with gigabytes waiting for the disk (CFileStream::Sync leaves the
    // synced pages out of the cache).
    void Copy(const void* bytes, size_t count)
    {
        // Written as they are, not gathered: a copy of them would cost as much again.
        const iovec run{const_cast<void*>(bytes), count};
        m_copy->WriteRuns(&run, 1);
        m_unsynced += int64_t(count);
        if (m_unsynced >= kSyncEvery) {
            m_copy->Sync();
            m_unsynced = 0;
        }
    }
    static constexpr int64_t kSyncEvery = int64_t(128) << 20;

    CReadOnceFile m_file;
    CFileStream* m_copy;
    int64_t m_position = 0;
    int64_t m_unsynced = 0;
};

// A session log opened for reading, its version number already read and checked.
class CGameSafeInput {
public:
    explicit CGameSafeInput(const std::string& path, CFileStream* copy = nullptr)
        : m_path(path), m_input(path, copy)
    {
        try {
            m_archive = std::make_unique<CVersionArchive>(
                &m_input, CArchive::load, CVersionArchive::kCurrentVersion, kArchiveBuffer);
        } catch (const CArchiveException& e) {
            if (e.m_cause != CArchiveException::endOfFile)
                throw;
            m_cutInVersion = true;
        }
    }

    CGameSafeReadResult Run(const std::function<void(CGameEvent&)>& onRecord, int64_t limit,
                            IGameSafeReadControl* control)
    {
        CGameSafeReadResult result;
        if (m_cutInVersion)
            return CutOff(result, 0);
        result.m_version = m_archive->GetVersion();
        CRecordTableLoader loadTable;
        if (control)
            loadTable = [&](const CGameEvent& record, CVersionArchive& ar,
                            std::unique_ptr<EEXObject>& table) {
                return ReadTable(ar, table, record, *control);
            };
        for (;;) {
            const int64_t offset = Consumed();
            result.m_endOffset = offset;
            if (offset >= m_input.GetLength() || (limit >= 0 && offset >= limit))
                return result;
            if (control && control->StopReading()) {
                result.m_end = gameSafeStopped;
                return result;
            }
            std::unique_ptr<CGameEvent> event;
            try {
                event = ReadGameEvent(*m_archive, loadTable);
            } catch (const CArchiveException& e) {
                if (e.m_cause == CArchiveException::endOfFile)
                    return CutOff(result, offset);
                return Damaged(result, offset, e.what());
            }
            if (!event)
                return Damaged(result, offset, "empty record");
            // A record that reaches beyond the limit is not one of those asked for.
            if (limit >= 0 && Consumed() > limit)
                return result;
            onRecord(*event);
            ++result.m_records;
        }
    }

    int32_t GetVersion() const { return m_archive ? m_archive->GetVersion() : 0; }

private:
    // Where the archive's next item begins in the file.
    int64_t Consumed() const
    {
        return m_input.GetPosition() -
               int64_t(m_archive ? m_archive->GetBufferedCount() : size_t(0));
    }
    bool ReadTable(CVersionArchive& ar, std::unique_ptr<EEXObject>& object,
                   const CGameEvent& record, IGameSafeReadControl& control)
    {
        const int64_t begin = Consumed();
        object = LoadObjectStart(ar);
        auto* table = dynamic_cast<CVarTable*>(object.get());
        if (!table) {
            if (object)
                LoadObjectFields(ar, *object);
            return true;
        }
        std::string passed;
        LoadObjectFieldsWith(ar, *table, [&] {
            table->LoadDeciding(ar, [&](const std::string& name) {
                if (control.KeepTable(record, name))
                    return true;
                passed = name;
                return false;
            });
        });
        if (passed.empty())
            return true;
        object.reset();
        control.PassedOver(record, passed, begin, Consumed());
        return false;
    }

    CGameSafeReadResult& CutOff(CGameSafeReadResult& result, int64_t offset) const
    {
        result.m_end = gameSafeCutOff;
        result.m_endOffset = offset;
        result.m_message = StrFormat(kGameSafeCutOffMessage, m_path.c_str(), result.m_records,
                                     static_cast<long long>(offset), result.m_records);
        return result;
    }
    CGameSafeReadResult& Damaged(CGameSafeReadResult& result, int64_t offset,
                                 const char* reason) const
    {
        result.m_end = gameSafeDamaged;
        result.m_endOffset = offset;
        result.m_message = StrFormat(kGameSafeDamagedMessage, m_path.c_str(), result.m_records,
                                     static_cast<long long>(offset), reason, result.m_records);
        return result;
    }

    // The archive reads the file in pieces of this size: large enough for few calls of the
    // system, small enough that the cells passed over are mostly not read.
    static constexpr size_t kArchiveBuffer = 64 * 1024;

    std::string m_path;
    CLogInput m_input;
    std::unique_ptr<CVersionArchive> m_archive;
    bool m_cutInVersion = false;
};
}  // namespace

CGameSafe::CGameSafe()
    : m_keptTables(std::make_unique<CKeptTableBytes>(std::vector<std::string>{
          g_tableClients, g_tableTreatments, g_tableSessionGlobals, g_tableParticipations}))
{
}

CGameSafe::~CGameSafe()
{
    // Records that waited for the end of a turn are not lost with the object.
    if (m_storeArchive && !m_pending.IsEmpty() && !m_frozen) {
        try {
            AppendBytes(m_pending);
        } catch (...) {
            // Nothing can be shown any more; the file ends after its last complete record.
        }
    }
    CloseQuietly();
}

void CGameSafe::CloseQuietly()
{
    // The archive first: its destructor flushes (nothing is pending) while the file is open.
    m_storeArchive.reset();
    m_writeFile.reset();
}

void CGameSafe::Open(const std::string& directory, const std::string& sessionName)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::Open");
    CloseQuietly();
    m_sessionName = sessionName;
    m_directory = directory;
    m_path = JoinPath(directory, sessionName + kExtension);
    CreateLogFile();
}

void CGameSafe::CreateLogFile()
{
    auto file = std::make_unique<CFileStream>(m_path, CFileStream::modeWrite);
    auto archive = std::make_unique<CVersionArchive>(file.get(), CArchive::store,
                                                     CVersionArchive::kCurrentVersion, 4096);
    // The version number goes to disk at once: a session that crashes before its first
    // record leaves a log that reads as empty, not a file that cannot be read.
    archive->Flush();
    m_writeFile = std::move(file);
    m_storeArchive = std::move(archive);
    m_goodLength = sizeof(int32_t);
    m_failureShown = false;
    m_syncFailureShown = false;
    m_directoryEntryPending = true;
    m_commitCutBack = false;
    m_versionPending = true;
    m_rewriteVersion = false;
    m_syncedLength = -1;
    m_frozen = false;
}

void CGameSafe::NoteSync(bool succeeded)
{
    if (succeeded) {
        m_versionPending = false;
        m_rewriteVersion = false;
        m_syncedLength = m_goodLength;
    } else if (m_versionPending) {
        m_rewriteVersion = true;
    }
}

void CGameSafe::RewriteVersionIfLost()
{
    if (!m_rewriteVersion)
        return;
    CMemoryStream version;
    {
        CVersionArchive archive(&version, CArchive::store, CVersionArchive::kCurrentVersion, 16);
        archive.Flush();
    }
    m_storeArchive->Flush();
    m_writeFile->Seek(0);
    m_writeFile->Write(version.Data().data(), version.Data().size());
    m_writeFile->Flush();
    m_writeFile->SeekToEnd();
    m_rewriteVersion = false;
}

void CGameSafe::BuildRecord(const CGameEvent& event, CPieceStream& out)
{
    // The record is stored at the end of out in place: a record of the table set of a large
    // session is megabytes, and a copy of it costs more than its making (its kept stored forms
    // are not copied at all). An event that cannot be stored leaves out as it was.
    const CPieceStream::CMark before = out.GetMark();
    try {
        CVersionArchive ar(&out, CArchive::store, 0, kRecordBuffer);
        StoreObject(ar, &event);
        ar.Close();
    } catch (...) {
        out.Revert(before);
        throw;
    }
}

void CGameSafe::AppendBytes(const CPieceStream& bytes)
{
    if (!m_storeArchive)
        throw CFileException(CFileException::genericException, m_path);
    try {
        // The archive holds nothing back (every append ends with a flush): the runs go to the
        // file after what it wrote.
        m_storeArchive->Flush();
        m_runs.clear();
        bytes.GetRuns(m_runs);
        m_writeFile->WriteRuns(m_runs.data(), m_runs.size());
        m_storeArchive->Flush();
    } catch (...) {
        RecoverAfterFailedWrite();
        throw;
    }
    m_goodLength += static_cast<int64_t>(bytes.GetSize());
}

void CGameSafe::WriteRecordNow(const CGameEvent& event)
{
    struct CCleared {
        CPieceStream& record;
        ~CCleared() { record.Clear(kMaxKeptPendingBytes); }
    } cleared{m_record};
    BuildRecord(event, m_record);
    AppendBytes(m_record);
}

bool CGameSafe::RecoverAfterFailedWrite()
{
    // Part of the record may be on disk or still in the file's buffer: close without caring,
    // then cut the file back to its last complete record, so later records stay readable.
    if (m_storeArchive)
        m_storeArchive->Abort();
    m_storeArchive.reset();
    m_writeFile.reset();
    if (!TruncatePath(m_path, static_cast<off_t>(m_goodLength)))
        return false;
    auto file = std::make_unique<CFileStream>();
    if (!file->TryOpen(m_path, CFileStream::modeAppend))
        return false;
    // Appends after the version number already in the file, so none is written again.
    m_storeArchive = std::make_unique<CVersionArchive>(file.get(), CArchive::store, 0, 4096);
    m_writeFile = std::move(file);
    return true;
}

bool CGameSafe::WriteEvent(const CGameEvent& event)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::WriteEvent");
    if (event.m_transient)
        return true;
    if (m_frozen)
        return false;
    // The record is made now, with the event's values of now, also when it waits.
    if (DefersNextRecord())
        return RunReported(m_failureShown, kWriteFailedMessage, m_path,
                           [&] { BuildRecord(event, m_pending); });
    return RunReported(m_failureShown, kWriteFailedMessage, m_path, [&] { WriteRecordNow(event); });
}

bool CGameSafe::WriteTableSet(int32_t treatmentNumber, int32_t period, CMultiVarTable& tables)
{
    return WriteEvent(
        CGEMS_PGX_DBReplace::Borrowing(treatmentNumber, period, tables, m_keptTables.get()));
}

bool CGameSafe::DefersNextRecord()
{
    return m_storeArchive && (!m_pending.IsEmpty() || (m_defer && m_defer()));
}

void CGameSafe::SetDeferral(std::function<bool()> defer)
{
    WritePending();
    m_defer = std::move(defer);
}

bool CGameSafe::WritePending()
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::WritePending");
    if (m_pending.IsEmpty() || m_frozen)
        return true;
    CPieceStream bytes;
    bytes.Swap(m_pending);
    const bool written =
        RunReported(m_failureShown, kWriteFailedMessage, m_path, [&] { AppendBytes(bytes); });
    // The memory serves the next turn's records, unless records came meanwhile: memory fresh
    // from the system costs a fault for each of its pages, and a large session's turns write
    // megabytes. The kept blocks of the records are let go, so that the tables' stored forms
    // can be changed in place again.
    bytes.Clear(kMaxKeptPendingBytes);
    if (m_pending.IsEmpty())
        m_pending.Swap(bytes);
    return written;
}

void CGameSafe::CutBackForCommit()
{
    if (!m_commitCutBack)
        return;
    if (!TruncatePath(m_path, static_cast<off_t>(m_goodLength))) {
        int err = errno;
        throw CFileException(CFileException::genericException, m_path, err);
    }
    m_writeFile->SeekToEnd();
    m_commitCutBack = false;
}

bool CGameSafe::PrepareCommit(int& error)
{
    if (!m_storeArchive)
        return true;
    try {
        CutBackForCommit();
    } catch (const CFileException& e) {
        error = e.m_lOsError != 0 ? e.m_lOsError : EIO;
        return false;
    }
    return true;
}

void CGameSafe::Freeze()
{
    m_pending.Clear(kMaxKeptPendingBytes);
    m_frozen = true;
}

bool CGameSafe::CommitPending(int& error)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::CommitPending");
    const bool synced = SyncPending(error);
    KeepSynced(synced, true);
    return synced;
}

bool CGameSafe::SyncPending(int& error)
{
    if (!m_storeArchive || m_frozen)
        return true;  // no log: nothing of the session is restored, nothing waits
    try {
        const CWritebackAhead writebackAhead;
        CutBackForCommit();
        RewriteVersionIfLost();
        m_storeArchive->Flush();
        if (!m_pending.IsEmpty()) {
            m_runs.clear();
            m_pending.GetRuns(m_runs);
            m_writeFile->WriteRuns(m_runs.data(), m_runs.size());
        }
        m_writeFile->Sync();
        int osError = 0;
        if (m_directoryEntryPending && !SyncDirectoryOf(m_path, &osError))
            throw CFileException(CFileException::genericException, m_path, osError);
        m_directoryEntryPending = false;
    } catch (const CFileException& e) {
        // What reached the file of these records is cut away now or at the next commit.
        m_commitCutBack = true;
        try {
            CutBackForCommit();
        } catch (const CFileException&) {
        }
        error = e.m_lOsError != 0 ? e.m_lOsError : EIO;
        return false;
    }
    return true;
}

void CGameSafe::KeepSynced(bool synced, bool turnComplete)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::KeepSynced");
    if (!m_storeArchive || m_frozen)
        return;
    if (synced && turnComplete) {
        m_goodLength += static_cast<int64_t>(m_pending.GetSize());
        m_failureShown = false;
        m_syncFailureShown = false;
        // The memory serves the next turn's records; the kept blocks are let go (WritePending).
        m_pending.Clear(kMaxKeptPendingBytes);
    } else if (synced) {
        // Another file of the turn failed: the records wait for the turn's next attempt, which
        // writes them anew where they begin.
        m_commitCutBack = true;
    }
    NoteSync(synced);
}

void CGameSafe::DropPending()
{
    m_pending.Clear(kMaxKeptPendingBytes);
    try {
        if (m_storeArchive)
            CutBackForCommit();
    } catch (const CFileException&) {
        // The system refuses even the cut: the file keeps what reached it of the records.
    }
}

bool CGameSafe::SyncToDisk()
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::SyncToDisk");
    if (!m_storeArchive || m_frozen)
        return false;
    WritePending();
    // The turns' commits sync what they append: a log with nothing written since the last sync
    // that succeeded has nothing to make safe.
    if (m_goodLength == m_syncedLength && !m_directoryEntryPending && !m_commitCutBack)
        return true;
    const bool synced = RunReported(m_syncFailureShown, kSyncFailedMessage, m_path, [&] {
        RewriteVersionIfLost();
        // Every record was flushed when it was written; the archive holds nothing back.
        m_storeArchive->Flush();
        m_writeFile->Sync();
        int osError = 0;
        if (m_directoryEntryPending && !SyncDirectoryOf(m_path, &osError))
            throw CFileException(CFileException::genericException, m_path, osError);
        m_directoryEntryPending = false;
    });
    NoteSync(synced);
    return synced;
}

void CGameSafe::RestartFrom(const std::string& earlierSessionName, int64_t limit,
                            const std::string& earlierDirectory)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::RestartFrom");
    const std::string earlierPath = JoinPath(
        earlierDirectory.empty() ? m_directory : earlierDirectory, earlierSessionName + kExtension);
    // Opened before the current log is touched; stays readable even when it is the same file.
    CGameSafeInput input(earlierPath);
    m_pending.Clear(kMaxKeptPendingBytes);  // the log starts anew
    CloseQuietly();
    RemoveFile(m_path);
    CreateLogFile();
    const CGameSafeReadResult result =
        input.Run([this](CGameEvent& event) { WriteRecordNow(event); }, limit, nullptr);
    if (result.m_end == gameSafeCutOff)
        ShowMessage(result.m_message);
    else if (result.m_end == gameSafeDamaged)
        throw CArchiveException(CArchiveException::badSchema, result.m_message);
}

void CGameSafe::RestartFromCopy(const std::string& copyPath, int64_t length)
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::RestartFromCopy");
    m_pending.Clear(kMaxKeptPendingBytes);  // the log starts anew
    CloseQuietly();
    int osError = 0;
    if (!TruncatePath(copyPath, static_cast<off_t>(length)) ||
        !RenameFile(copyPath, m_path, &osError))
        throw CFileException(CFileException::genericException, m_path, osError ? osError : errno);
    auto file = std::make_unique<CFileStream>(m_path, CFileStream::modeAppend);
    // Appends after the version number already in the file, so none is written again.
    m_storeArchive = std::make_unique<CVersionArchive>(file.get(), CArchive::store, 0, 4096);
    m_writeFile = std::move(file);
    m_goodLength = length;
    m_failureShown = false;
    m_syncFailureShown = false;
    m_directoryEntryPending = true;
}

bool CGameSafe::Close()
{
    VX_ASSERT_LOOP_THREAD("CGameSafe::Close");
    if (!m_storeArchive)
        return true;
    if (m_frozen) {
        CloseQuietly();
        return true;
    }
    WritePending();
    try {
        m_storeArchive->Close();
        m_writeFile->Close();
    } catch (const std::exception& e) {
        CloseQuietly();
        ShowMessage(StrFormat(kCloseFailedMessage, m_path.c_str(), e.what()));
        return false;
    }
    CloseQuietly();
    return true;
}

CGameSafeReadResult ReadGameSafe(const std::string& path,
                                 const std::function<void(CGameEvent&)>& onRecord, int64_t limit,
                                 IGameSafeReadControl* control, CFileStream* copy)
{
    CGameSafeInput input(path, copy);
    return input.Run(onRecord, limit, control);
}

std::unique_ptr<CVarTable> ReadGameSafeTable(const std::string& path, int64_t begin, int64_t end)
{
    CFileStream file(path, CFileStream::modeRead);
    // The log's version number, then the table's object record.
    CMemoryStream bytes;
    std::vector<uint8_t>& data = bytes.Data();
    data.resize(sizeof(int32_t) + size_t(std::max<int64_t>(end - begin, 0)));
    size_t read = file.Read(data.data(), sizeof(int32_t));
    file.Seek(begin);
    for (size_t n = 1; read < data.size() && n > 0; read += n)
        n = file.Read(data.data() + read, data.size() - read);
    if (read < data.size())
        throw CArchiveException(CArchiveException::endOfFile);
    CVersionArchive ar(&bytes, CArchive::load, CVersionArchive::kCurrentVersion);
    return LoadObjectAs<CVarTable>(ar);
}

bool ExportGameSafe(const std::string& logPath, CStdioFile& file)
{
    int number = 0;
    const CGameSafeReadResult result = ReadGameSafe(logPath, [&](CGameEvent& event) {
        event.WriteText(file, StrFormat("%d\t", number));
        ++number;
    });
    if (result.m_end == gameSafeComplete)
        return true;
    ShowMessage(result.m_message);
    return false;
}
