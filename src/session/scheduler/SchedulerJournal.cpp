/*
 * Keeps the scheduler's lists in memory and a file of records from which they can be rebuilt. A
 * setter first writes a record and then changes its list; replay reads an earlier session's
 * records, applies them to the same lists and copies their bytes into the current journal. A
 * record goes to the file at once or waits in m_pending until a commit appends and syncs the whole
 * batch. m_goodLength marks where the last complete record ends, and a failed write is cut back to
 * it. SetFiles must come before the first record, since opening needs the path.
 */
#include "session/scheduler/SchedulerJournal.h"

#include "calc/lang/statements/TreatmentLaunch.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "session/clients/GOrQHandler.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

VX_IMPLEMENT_CLASS(CScheduleInfo, EEXObject)

void CScheduleInfo::Serialize(CVersionArchive& ar)
{
    // Both branches must keep the same order and widths, 4 bytes of row and then 8 of time, or
    // journals already written can no longer be read.
    if (ar.IsStoring()) {
        ar.WriteInt32(m_row);
        ar.WriteInt64(m_time);
    } else {
        m_row = ar.ReadInt32();
        m_time = ar.ReadInt64();
    }
}

// ---- The journal file ----

std::string CSchedulerJournal::FilePath(const std::string& directory,
                                        const std::string& sessionName)
{
    return JoinPath(directory, sessionName + kSuffix);
}

CSchedulerJournal::CSchedulerJournal() = default;

CSchedulerJournal::~CSchedulerJournal()
{
    // An exception that left a destructor would end the program.
    try {
        Close();
    } catch (const std::exception&) {
        // Nothing can be shown any more; the file ends after its last complete record.
    }
}

void CSchedulerJournal::SetFileName(const std::string& directory, const std::string& sessionName)
{
    // Closing first sends waiting records to the old path, where they belong.
    Close();
    m_path = FilePath(directory, sessionName);
}

bool CSchedulerJournal::IsOpen() const { return m_file != nullptr; }

void CSchedulerJournal::Open()
{
    if (m_file)
        return;
    if (m_path.empty())
        throw CFileException(CFileException::badPath, m_path);
    // The stream becomes m_file only once the version is written, so a failure here leaves the
    // journal closed and the next record tries again.
    auto file = std::make_unique<CFileStream>(m_path, CFileStream::modeWrite);
    {
        CVersionArchive ar(file.get(), CArchive::store, CVersionArchive::kCurrentVersion, 4096);
        ar.Close();  // the version goes to disk at once
    }
    m_file = std::move(file);
    // The 4-byte version number is all the file holds so far; a cut back to this length keeps it.
    m_goodLength = sizeof(int32_t);
    m_versionSynced = false;
    m_rewriteVersion = false;
}

// Needs an open m_file. Until one sync has succeeded, the version number at the start may not have
// reached the disk, and a commit that is tried again rewrites only its own records. So a failed
// first sync makes the next call write the version again before it syncs.
void CSchedulerJournal::SyncFile()
{
    if (m_rewriteVersion) {
        CMemoryStream version;
        {
            CVersionArchive ar(&version, CArchive::store, CVersionArchive::kCurrentVersion, 16);
            ar.Flush();
        }
        // A descriptor of its own: the stream may append (O_APPEND writes only at the end).
        const int fd = OpenFileDescriptor(m_path, O_WRONLY);
        bool written =
            fd >= 0 && WriteAllTo(fd, version.Data().data(), version.Data().size(), m_path);
        // Taken before close, which may set errno itself; a failing close counts only when the
        // write went well, so the first error is the one reported.
        int error = errno;
        if (fd >= 0 && ::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written)
            throw CFileException(CFileException::genericException, m_path, error);
    }
    try {
        m_file->Sync();
    } catch (...) {
        if (!m_versionSynced)
            m_rewriteVersion = true;
        throw;
    }
    m_versionSynced = true;
    m_rewriteVersion = false;
}

void CSchedulerJournal::AppendRecordBytes(const uint8_t* bytes, size_t count)
{
    if (m_frozen)
        return;
    Open();
    try {
        m_file->Write(bytes, count);
        // Flushed record by record, so that a complete record leaves the stream's buffer at once;
        // getting it to the disk is SyncFile's part.
        m_file->Flush();
    } catch (...) {
        // Part of the record may have reached the file: cut it back to the last complete
        // record and append from there, so that later records stay readable.
        m_file.reset();
        // With m_goodLength 40 and 7 bytes of a failed record written, the file goes from 47 back
        // to 40. It must be reopened for appending, as modeWrite would start it empty.
        if (TruncatePath(m_path, static_cast<off_t>(m_goodLength))) {
            auto file = std::make_unique<CFileStream>();
            if (file->TryOpen(m_path, CFileStream::modeAppend))
                m_file = std::move(file);
        }
        // Without a file, reopening would empty the journal: later records are refused
        // instead (Open throws without a file name).
        if (!m_file)
            m_path.clear();
        throw;
    }
    // Moved only after the flush, so it does not count a record that failed.
    m_goodLength += static_cast<int64_t>(count);
}

template <class Fill>
void CSchedulerJournal::WriteRecord(EJournalKeyword keyword, Fill fill)
{
    if (m_frozen)
        return;
    // Once one record waits, the later ones wait too, even if m_defer now says no: written
    // directly they would overtake it, and replay depends on the order.
    const bool defer = !m_pending.empty() || (m_defer && m_defer());
    // The file exists from the first record on, also while its records wait; one that cannot be
    // created then is created by the commit, which holds the session until it can be.
    try {
        Open();
    } catch (const CFileException&) {
        if (!defer)
            throw;
    }
    // Built in memory whole first: a record that cannot be stored leaves nothing.
    StoreInKeptMemory(
        [&](CVersionArchive& ar) {
            ar.WriteInt32(keyword);
            fill(ar);
        },
        [&](const std::vector<uint8_t>& bytes) {
            if (defer)
                m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
            else
                AppendRecordBytes(bytes.data(), bytes.size());
        });
}

void CSchedulerJournal::SetCommitDeferral(std::function<bool()> defer)
{
    // Records that waited under the old rule are written before the new one holds, so none stays
    // behind when deferral is switched off.
    WritePendingNow();
    m_defer = std::move(defer);
}

void CSchedulerJournal::GetCommitLengths(int64_t& before, int64_t& after)
{
    // A file still to be created begins with its version number.
    before = m_file ? m_goodLength : 0;
    // With 12 bytes waiting, a file good up to 100 gives 100 and 112; without a file the result is
    // 0 and 16, the version's 4 bytes included.
    after =
        (m_file ? m_goodLength : int64_t(sizeof(int32_t))) + static_cast<int64_t>(m_pending.size());
}

bool CSchedulerJournal::FinishCommitChange(CCommitFailure& failure)
{
    // An outstanding cut is work even with no record waiting: the file may still hold bytes that a
    // cancelled commit wrote.
    if ((m_pending.empty() && !m_commitCutBack) || m_frozen)
        return true;
    try {
        Open();
        if (m_commitCutBack) {
            if (!TruncatePath(m_path, static_cast<off_t>(m_goodLength))) {
                int err = errno;
                throw CFileException(CFileException::genericException, m_path, err);
            }
            // The stream may still stand behind the cut; writing there would leave a gap in the
            // file.
            m_file->SeekToEnd();
            m_commitCutBack = false;
        }
        if (!m_pending.empty())
            m_file->Write(m_pending.data(), m_pending.size());
        SyncFile();
    } catch (const CFileException& e) {
        // How much of the batch got out is unknown, so the next try cuts back to m_goodLength and
        // writes all of m_pending again. If opening failed there is nothing to cut.
        m_commitCutBack = m_file != nullptr;
        // The failure always carries an error number: EIO stands in when the exception has none.
        failure = {m_path, e.m_lOsError != 0 ? e.m_lOsError : EIO};
        return false;
    }
    // Only a synced batch counts as good and leaves m_pending; until then both stay as they were
    // for the next try.
    m_goodLength += static_cast<int64_t>(m_pending.size());
    m_pending.clear();
    m_failureShown = false;
    return true;
}

void CSchedulerJournal::WritePendingNow()
{
    std::vector<uint8_t> bytes;
    // Taken out before writing: if the append succeeds and only the sync fails, bytes left in
    // m_pending would be appended a second time.
    bytes.swap(m_pending);
    if (bytes.empty() || m_frozen)
        return;
    try {
        AppendRecordBytes(bytes.data(), bytes.size());
        if (m_file)
            SyncFile();
        m_failureShown = false;
    } catch (const std::exception& e) {
        // One message per run of failures; the flag is cleared by the next write or commit that
        // succeeds.
        if (!m_failureShown)
            ShowMessage(
                StrFormat(CSchedulerState::kJournalNotWrittenMessage, m_path.c_str(), e.what()));
        m_failureShown = true;
    }
}

void CSchedulerJournal::FreezeCommitFile()
{
    // From here on records are dropped without an error and commits report success, while the
    // lists in memory go on changing.
    m_pending.clear();
    m_frozen = true;
}

bool CSchedulerJournal::CutBackCommitFile(int64_t length, CCommitFailure& failure)
{
    int osError = 0;
    if (!CutBackAppendedFile(m_path, length, &osError)) {
        // The next commit cuts it there before it appends.
        m_goodLength = std::min(m_goodLength, length);
        // The smaller length was kept above, so a failed cut cannot raise the mark. This flag
        // makes FinishCommitChange repeat the cut even when no record waits.
        m_commitCutBack = m_file != nullptr;
        failure = {m_path, osError};
        return false;
    }
    // What a commit wrote after length is gone: the next record goes there, or, when the file
    // was made in that turn, into the file made anew with its version.
    if (length < int64_t(sizeof(int32_t)))
        m_file.reset();
    else if (m_file)
        m_file->SeekToEnd();
    // After a reset of m_file this value is passing: Open sets the length to 4 when it makes the
    // file anew.
    m_goodLength = length;
    m_commitCutBack = false;
    return true;
}

void CSchedulerJournal::Write(EJournalKeyword keyword, int32_t number)
{
    WriteRecord(keyword, [&](CArchive& ar) { ar.WriteInt32(number); });
}

void CSchedulerJournal::Write(EJournalKeyword keyword, int32_t first, int32_t second)
{
    WriteRecord(keyword, [&](CArchive& ar) {
        ar.WriteInt32(first);
        ar.WriteInt32(second);
    });
}

// The index comes before the object, the order in which ReplayJournal reads them back.
void CSchedulerJournal::WriteObject(EJournalKeyword keyword, int32_t index, const EEXObject* object)
{
    WriteRecord(keyword, [&](CVersionArchive& ar) {
        ar.WriteInt32(index);
        StoreObject(ar, object);
    });
}

void CSchedulerJournal::SyncToDisk()
{
    WritePendingNow();
    if (m_file) {
        try {
            // Needed besides the sync in WritePendingNow, which returns early when nothing waits:
            // records written directly have only been flushed.
            SyncFile();
        } catch (const std::exception&) {
            // The records are written; only their way to the disk is not confirmed.
        }
    }
}

void CSchedulerJournal::Close()
{
    // This may itself open the file, so m_file is tested only afterwards.
    WritePendingNow();
    if (m_file)
        m_file->Close();
    m_file.reset();
}

// ---- The lists ----

CSchedulerState::CSchedulerState(CMultiVarTable& sessionTables) : m_treatments(sessionTables) {}

CSchedulerState::~CSchedulerState() = default;

void CSchedulerState::SetFiles(const std::string& tempDir, const std::string& gsfDir,
                               const std::string& sessionName)
{
    m_tempDir = tempDir;
    m_gsfDir = gsfDir;
    m_treatments.SetFileNames(tempDir, sessionName);
    m_journal.SetFileName(gsfDir, sessionName);
}

namespace {
// Grows and does not shrink: with 3 entries, index 5 gives 6, the new ones null for the pointer
// lists. Lists of row numbers need -1 instead, so m_dropoutLaunches is resized by its own code.
template <class T>
void GrowTo(std::vector<T>& list, int index)
{
    if (static_cast<int>(list.size()) <= index)
        list.resize(size_t(index) + 1);
}
}  // namespace

// Returns the new row, or -1 when the table could not add one. A baseRow of -1 makes the row its
// own base.
int CSchedulerState::AddTreatmentRow(int baseRow, const std::string& fileName,
                                     const std::string& startMethod)
{
    const int row = m_treatments.AppendRow();
    if (row < 0)
        return -1;
    if (baseRow == -1)
        baseRow = row;
    // Each list is extended at its own end, so an entry that is already there is not overwritten.
    // Going through the setters puts the empty entries in the journal too; SetLaunch adds the one
    // entry that lets the loop end.
    while (static_cast<int>(m_launches.size()) <= row) {
        const int index = static_cast<int>(m_launches.size());
        SetPrototype(static_cast<int>(m_prototypes.size()), nullptr);
        SetLaunch(index, nullptr);
        SetDropoutLaunch(static_cast<int>(m_dropoutLaunches.size()), -1);
    }
    m_treatments.SetString(row, g_varFileName, fileName);
    m_treatments.SetStartMethod(row, startMethod);
    // Treatment numbers in the table count from 1, rows from 0: row 4 has ID 5, and with itself as
    // base also base treatment 5.
    m_treatments.SetNumber(row, g_varTreatmentID, row + 1);
    m_treatments.SetNumber(row, g_varBaseTreatment, baseRow + 1);
    m_treatments.SetNumberOfSubjects(row, -1);
    m_treatments.SetTreatmentNumber(row, -1);
    m_treatments.SetBackupFileName(row, "");
    m_treatments.SetStartTimeString(row, "");
    m_treatments.SetEndTimeString(row, "");
    m_treatments.SetErrorString(row, "");
    // Called last, so that the table is saved with the row's columns filled in.
    OnTreatmentsRowAdded();
    return row;
}

void CSchedulerState::OnTreatmentsRowAdded() { m_treatments.Save(); }

// Steps through the rows that have a launch, in rising order. With rows 2, 5 and 9, -1 gives 2, 5
// gives 9 and 9 gives -1. As it searches by value, a launch may be dropped between two steps.
int CSchedulerState::GetNextLaunchRow(int afterRow) const
{
    const auto next = m_launchRows.upper_bound(afterRow);
    return next == m_launchRows.end() ? -1 : *next;
}

// The list keeps ownership: the pointer is good only until the row's prototype is replaced or
// taken.
CGOrQHandler* CSchedulerState::GetPrototype(int row) const
{
    return row >= 0 && row < static_cast<int>(m_prototypes.size()) ? m_prototypes[size_t(row)].get()
                                                                   : nullptr;
}

// The Apply methods change memory only. Replay uses them as well and copies the record bytes
// itself, so a record written here would appear twice.
void CSchedulerState::ApplyPrototype(int row, std::unique_ptr<CGOrQHandler> handler)
{
    GrowTo(m_prototypes, row);
    m_prototypes[size_t(row)] = std::move(handler);
}

// The record must come before the move, which leaves handler null.
void CSchedulerState::SetPrototype(int row, std::unique_ptr<CGOrQHandler> handler)
{
    Record([&] {
        if (handler)
            m_journal.WriteObject(journalSetPrototype, row, handler.get());
        else
            m_journal.Write(journalClearPrototype, row);
    });
    ApplyPrototype(row, std::move(handler));
}

// Hands ownership to the caller and journals the row as empty. A row past the end gives null, and
// the list still grows to include it, as it will in replay.
std::unique_ptr<CGOrQHandler> CSchedulerState::TakePrototype(int row)
{
    std::unique_ptr<CGOrQHandler> handler;
    if (row >= 0 && row < static_cast<int>(m_prototypes.size()))
        handler = std::move(m_prototypes[size_t(row)]);
    Record([&] { m_journal.Write(journalClearPrototype, row); });
    ApplyPrototype(row, nullptr);
    return handler;
}

void CSchedulerState::Record(const std::function<void()>& write)
{
    RunReported(m_journalFailureShown, kJournalNotWrittenMessage, m_journal.GetPath(), write);
}

// Writes the launch as it stands now, for a change made in the object itself through GetLaunch's
// pointer; replay then replaces the whole launch.
void CSchedulerState::JournalLaunch(int row)
{
    CStatementTreatmentLaunch* launch = GetLaunch(row);
    Record([&] {
        if (launch)
            m_journal.WriteObject(journalSetLaunch, row, launch);
        else
            m_journal.Write(journalClearLaunch, row);
    });
}

CStatementTreatmentLaunch* CSchedulerState::GetLaunch(int row) const
{
    return row >= 0 && row < static_cast<int>(m_launches.size()) ? m_launches[size_t(row)].get()
                                                                 : nullptr;
}

void CSchedulerState::ApplyLaunch(int row, std::unique_ptr<CStatementTreatmentLaunch> launch)
{
    GrowTo(m_launches, row);
    // Tested before the move. m_launchRows must name exactly the rows with a launch, because
    // GetNextLaunchRow looks nowhere else; the hook comes last and finds both up to date.
    if (launch)
        m_launchRows.insert(row);
    else
        m_launchRows.erase(row);
    m_launches[size_t(row)] = std::move(launch);
    OnLaunchChanged(row);
}

void CSchedulerState::SetLaunch(int row, std::unique_ptr<CStatementTreatmentLaunch> launch)
{
    Record([&] {
        if (launch)
            m_journal.WriteObject(journalSetLaunch, row, launch.get());
        else
            m_journal.Write(journalClearLaunch, row);
    });
    ApplyLaunch(row, std::move(launch));
}

void CSchedulerState::ApplyWakeup(int index, std::unique_ptr<CScheduleInfo> entry)
{
    GrowTo(m_wakeups, index);
    m_wakeups[size_t(index)] = std::move(entry);
}

int CSchedulerState::AddWakeup(std::unique_ptr<CScheduleInfo> entry)
{
    const int index = static_cast<int>(m_wakeups.size());
    Record([&] { m_journal.WriteObject(journalSetWakeup, index, entry.get()); });
    ApplyWakeup(index, std::move(entry));
    return index;
}

// Entries behind the removed one move down: after removing 0, the former 1 is 0, so indexes held
// elsewhere go stale. An index out of range changes nothing, in replay as here.
void CSchedulerState::ApplyRemoveWakeup(int index)
{
    if (index >= 0 && index < static_cast<int>(m_wakeups.size()))
        m_wakeups.erase(m_wakeups.begin() + index);
}

void CSchedulerState::RemoveWakeup(int index)
{
    Record([&] { m_journal.Write(journalRemoveWakeup, index); });
    ApplyRemoveWakeup(index);
}

void CSchedulerState::SetWelcomeLaunch(int row)
{
    Record([&] { m_journal.Write(journalWelcomeLaunch, row); });
    m_welcomeLaunch = row;
}

int CSchedulerState::GetDropoutLaunch(int row) const
{
    return row >= 0 && row < static_cast<int>(m_dropoutLaunches.size())
               ? m_dropoutLaunches[size_t(row)]
               : -1;
}

void CSchedulerState::ApplyDropoutLaunch(int row, int launchRow)
{
    // New entries are filled with -1 for none, since 0 is a real row.
    if (static_cast<int>(m_dropoutLaunches.size()) <= row)
        m_dropoutLaunches.resize(size_t(row) + 1, -1);
    m_dropoutLaunches[size_t(row)] = launchRow;
}

void CSchedulerState::SetDropoutLaunch(int row, int launchRow)
{
    Record([&] { m_journal.Write(journalDropoutLaunch, row, launchRow); });
    ApplyDropoutLaunch(row, launchRow);
}

void CSchedulerState::SetDefaultDropoutLaunch(int row)
{
    Record([&] { m_journal.Write(journalDefaultDropoutLaunch, row); });
    m_defaultDropoutLaunch = row;
}

// ---- Replay ----

namespace {
// A row or index of a record read back; beyond the bound it is damage.
int32_t ReadIndex(CArchive& ar)
{
    const int32_t index = ar.ReadInt32();
    // Checked before any list grows to the index, so a damaged number cannot ask for a huge
    // resize.
    if (index < 0 || index >= CSchedulerState::kMaxRows)
        throw CArchiveException(CArchiveException::badIndex);
    return index;
}
// A row that may be -1 (none).
int32_t ReadRowOrNone(CArchive& ar)
{
    const int32_t row = ar.ReadInt32();
    if (row < -1 || row >= CSchedulerState::kMaxRows)
        throw CArchiveException(CArchiveException::badIndex);
    return row;
}
}  // namespace

// Applies an earlier journal record by record to the lists. Records before a stopping point stay
// applied and copied, whether the journal ends early, has an unknown keyword or throws.
CJournalReplayResult CSchedulerState::ReplayJournal(const std::string& earlierSessionName,
                                                    int64_t limit, const std::string& gsfDir)
{
    const std::string earlierPath =
        CSchedulerJournal::FilePath(gsfDir.empty() ? m_gsfDir : gsfDir, earlierSessionName);
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(earlierPath, std::ios::binary);
        if (!in)
            throw CFileException(CFileException::fileNotFound, earlierPath);
        // Read whole before m_journal.Open(), which starts its file empty and could be given the
        // same path.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A negative limit takes the whole file. With 100 bytes, a limit of 80 keeps 80; a record that
    // crosses it is handled as cut off.
    if (limit >= 0 && size_t(limit) < bytes.size())
        bytes.resize(size_t(limit));
    const int64_t size = static_cast<int64_t>(bytes.size());
    CMemoryStream stream(bytes);
    CJournalReplayResult result;
    // A journal that breaks off still counts as success: what came before the offset is complete
    // and in use.
    const auto cutOff = [&](int64_t offset) {
        result.m_end = journalCutOff;
        result.m_endOffset = offset;
        result.m_success = true;
        result.m_message = StrFormat(kCutOffMessage, earlierPath.c_str(), result.m_records,
                                     static_cast<long long>(offset), result.m_records);
        ShowMessage(result.m_message);
        return result;
    };

    std::unique_ptr<CVersionArchive> ar;
    try {
        ar = std::make_unique<CVersionArchive>(&stream, CArchive::load,
                                               CVersionArchive::kCurrentVersion, 4096);
    } catch (const CArchiveException& e) {
        // The file ends within its version number. The current journal is still created, holding
        // only a version.
        if (e.m_cause != CArchiveException::endOfFile)
            throw;
        m_journal.Open();
        return cutOff(0);
    }
    m_journal.Open();
    // The archive reads ahead: with 300 bytes taken from the stream and 240 of them unread in its
    // buffer, the next record starts at 60.
    const auto position = [&] {
        return static_cast<int64_t>(stream.GetPosition() - ar->GetBufferedCount());
    };
    for (;;) {
        const int64_t start = position();
        if (start >= size) {
            result.m_success = true;
            result.m_endOffset = start;
            return result;
        }
        try {
            const int32_t keyword = ar->ReadInt32();
            switch (keyword) {
            case journalSetPrototype: {
                const int32_t row = ReadIndex(*ar);
                // Loaded in full before it is applied, so a record that breaks off here leaves the
                // row as it was.
                auto handler = LoadObjectAs<CGOrQHandler>(*ar);
                ApplyPrototype(row, std::move(handler));
                break;
            }
            case journalClearPrototype: ApplyPrototype(ReadIndex(*ar), nullptr); break;
            case journalSetWakeup: {
                const int32_t index = ReadIndex(*ar);
                auto entry = LoadObjectAs<CScheduleInfo>(*ar);
                ApplyWakeup(index, std::move(entry));
                break;
            }
            case journalRemoveWakeup: ApplyRemoveWakeup(ReadIndex(*ar)); break;
            case journalSetLaunch: {
                const int32_t row = ReadIndex(*ar);
                auto launch = LoadObjectAs<CStatementTreatmentLaunch>(*ar);
                ApplyLaunch(row, std::move(launch));
                break;
            }
            case journalClearLaunch: ApplyLaunch(ReadIndex(*ar), nullptr); break;
            case journalWelcomeLaunch: m_welcomeLaunch = ReadRowOrNone(*ar); break;
            case journalDropoutLaunch: {
                const int32_t row = ReadIndex(*ar);
                ApplyDropoutLaunch(row, ReadRowOrNone(*ar));
                break;
            }
            case journalDefaultDropoutLaunch: m_defaultDropoutLaunch = ReadRowOrNone(*ar); break;
            default:
                // Records carry no length, so one of unknown kind cannot be skipped; m_success is
                // not set.
                result.m_end = journalUnknownKeyword;
                result.m_endOffset = start;
                result.m_message = kUnknownKeywordMessage;
                ShowMessage(result.m_message);
                return result;
            }
        } catch (const CArchiveException& e) {
            // Only running out of bytes is a cut-off; other archive errors, such as a bad index,
            // go to the caller.
            if (e.m_cause == CArchiveException::endOfFile)
                return cutOff(start);
            throw;
        } catch (const CInvalidArgException&) {
            throw CArchiveException(CArchiveException::badClass, "unknown class");
        }
        // The record is whole and applied: it goes into the current journal as it stands.
        const int64_t end = position();
        // From 40 to 64, 24 bytes are copied unchanged. This bypasses WriteRecord, so deferral
        // does not apply, and an error here leaves the function, as it lies outside the try.
        m_journal.AppendRecordBytes(bytes.data() + start, size_t(end - start));
        ++result.m_records;
    }
}

bool CSchedulerState::LoadTreatmentsTable(const std::string& earlierSessionName,
                                          const CRestorePoint& point, const std::string& tempDir,
                                          std::string* readPath)
{
    // An empty tempDir means this session's own directory, as an empty gsfDir does in
    // ReplayJournal.
    return m_treatments.Load(tempDir.empty() ? m_tempDir : tempDir, earlierSessionName, readPath,
                             &point);
}
