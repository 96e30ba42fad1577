#include "session/turns/TurnCommit.h"

#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/BreakKey.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/ServerSocket.h"
#include "session/files/CommitMarker.h"
#include "session/files/CommittedFile.h"
#include "session/files/FileRewrite.h"
#include "session/files/GameSafe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unistd.h>

// A thread that posts an attempt of the held commit every interval, and at once when the retry
// key is pressed; it lives as long as the hold. Its jobs go through the loop's gate and name the
// commit by its target id, so a job that comes after the commit or the loop does nothing.
class CTurnCommit::CRetryTicker {
public:
    // job runs each attempt on the loop's thread.
    CRetryTicker(CEventLoop& loop, int64_t intervalMs, CEventLoop::Job job)
        : m_gate(loop.GetPostGate()), m_job(std::move(job)), m_intervalMs(intervalMs)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CRetryTicker()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    CRetryTicker(const CRetryTicker&) = delete;
    CRetryTicker& operator=(const CRetryTicker&) = delete;

private:
    // How often the thread looks at the retry key.
    static constexpr int64_t kKeyPollMs = 100;

    void Run()
    {
        auto last = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stopping) {
            m_wake.wait_for(lock, std::chrono::milliseconds(kKeyPollMs));
            if (m_stopping)
                break;
            const auto now = std::chrono::steady_clock::now();
            if (!TakeRetryKey() && now - last < std::chrono::milliseconds(m_intervalMs))
                continue;
            last = now;
            m_gate->PostUrgent(m_job);
        }
    }

    std::shared_ptr<CPostGate> m_gate;
    CEventLoop::Job m_job;
    int64_t m_intervalMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

namespace {
// The system's text of an error number, and what the experimenter does about it.
std::string HoldMessage(const CCommitFailure& failure, int64_t intervalMs)
{
    const bool full = failure.error == ENOSPC || failure.error == EDQUOT;
    return StrFormat(CTurnCommit::kHoldMessage, failure.path.c_str(),
                     std::strerror(failure.error != 0 ? failure.error : EIO),
                     full ? CTurnCommit::kFreeSpaceAdvice : CTurnCommit::kCheckDiskAdvice,
                     int(std::max<int64_t>(1, intervalMs / 1000)), int(::getpid()));
}

// The log's records of a turn, appended and synced on a thread of their own while the loop's
// thread appends the turn's other files: the marker names the lengths of every one of them, so
// nothing orders them among themselves, and the staged files take their names only once all are
// on the disk. The syncs so wait for the disk together, not one after the other. Without
// records of the log or another appended file to write beside them (beside false) it runs at
// once, on the loop's thread.
class CLogSyncBeside {
public:
    CLogSyncBeside(CGameSafe& log, bool beside) : m_log(log)
    {
        if (!beside) {
            Run();
            return;
        }
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Run();  // no thread to spare: the log waits its turn
        }
    }
    // A commit broken off by an exception leaves the records waiting.
    ~CLogSyncBeside()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (!m_ended && !m_thrown)
            m_log.KeepSynced(m_synced, false);
    }
    CLogSyncBeside(const CLogSyncBeside&) = delete;
    CLogSyncBeside& operator=(const CLogSyncBeside&) = delete;

    // Waits for the log. True when it is on the disk and so is the rest of the turn
    // (turnComplete); failure names the log when only the log failed.
    bool End(bool turnComplete, CCommitFailure& failure)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_ended = true;
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        m_log.KeepSynced(m_synced, turnComplete);
        if (!m_synced && turnComplete) {
            failure.path = m_log.GetPath();
            failure.error = m_error;
        }
        return m_synced && turnComplete;
    }

private:
    void Run()
    {
        try {
            m_synced = m_log.SyncPending(m_error);
        } catch (...) {
            m_thrown = std::current_exception();
        }
    }

    CGameSafe& m_log;
    bool m_synced = false;
    int m_error = 0;
    std::exception_ptr m_thrown;
    bool m_ended = false;
    std::thread m_thread;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

CTurnCommit::CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log)
    : m_loop(loop), m_target(loop), m_matcher(matcher), m_log(log)
{
    AddFile(m_matcher.GetClientsCommitFile());
    m_log.SetDeferral([this] { return Defer(); });
}

CTurnCommit::~CTurnCommit()
{
    m_heldConnections.clear();
    CommitBeforeEnd();
    m_ticker.reset();
    // Given back also when frozen: a frozen file writes nothing without them either.
    m_log.SetDeferral({});
    for (ICommittedFile* file : m_files)
        file->SetCommitDeferral({});
}

void CTurnCommit::AddFile(ICommittedFile& file)
{
    m_files.push_back(&file);
    file.SetCommitDeferral([this] { return Defer(); });
}

void CTurnCommit::RemoveFile(ICommittedFile& file)
{
    const auto at = std::find(m_files.begin(), m_files.end(), &file);
    if (at == m_files.end())
        return;
    const bool kept = std::find(m_keptFiles.begin(), m_keptFiles.end(), &file) != m_keptFiles.end();
    if (kept || file.HasCommitChange())
        CommitNow();
    // A file that leaves the commit while its change cannot be written gives it up: nothing of
    // a turn that is not complete may reach it later, and what an attempt of it appended goes.
    if (m_holding || m_frozen) {
        file.FreezeCommitFile();
        if (const auto start = m_turnStarts.find(file.GetCommitKey());
            start != m_turnStarts.end()) {
            CCommitFailure ignored;
            file.CutBackCommitFile(start->second, ignored);
        }
    }
    for (std::vector<ICommittedFile*>* list : {&m_keptFiles, &m_installing})
        list->erase(std::remove(list->begin(), list->end(), &file), list->end());
    m_turnStarts.erase(file.GetCommitKey());
    m_files.erase(std::find(m_files.begin(), m_files.end(), &file));
    file.SetCommitDeferral({});
}

void CTurnCommit::EndScope(bool toNextTurn)
{
    if (m_scopes == 0 || --m_scopes > 0 || !m_arranged || m_loop.IsInTurn())
        return;
    if (!toNextTurn) {
        CommitNow();
        return;
    }
    // What waits stays; the first job of the next turn arranges its commit, and any job before
    // it that writes or sends arranges it as well.
    m_arranged = false;
    m_loop.Post(m_loop.BindToTarget(m_target.GetTargetId(), [this](CLoopTarget&) { Defer(); }));
}

bool CTurnCommit::Defer()
{
    // While the session holds, everything waits for the held commit's next attempt.
    if (m_arranged || m_holding || m_frozen)
        return true;
    if (m_scopes > 0 && !m_loop.IsInTurn()) {
        m_arranged = true;
        return true;
    }
    if (!m_loop.DeferToTurnEnd(
            m_loop.BindToTarget(m_target.GetTargetId(), [this](CLoopTarget&) { CommitNow(); })))
        return false;
    m_arranged = true;
    return true;
}

bool CTurnCommit::HoldSendsOf(CGEServerSocket& connection)
{
    if (!Defer())
        return false;
    m_heldConnections.push_back(connection.GetConnectionId());
    return true;
}

bool CTurnCommit::DeferAnswer()
{
    if (!Defer())
        return false;
    m_syncBeforeSends = true;
    return true;
}

void CTurnCommit::DropTurn()
{
    m_log.DropPending();
    // A turn on the disk whose files are still being put in place is complete: it stays.
    for (ICommittedFile* file : m_files)
        if (std::find(m_installing.begin(), m_installing.end(), file) == m_installing.end())
            file->DropCommitChange();
    m_keptFiles.clear();
    // What a failed attempt of the dropped turn appended goes. A file whose cut the system
    // refuses keeps its start, which the next commit's marker names as that turn's beginning,
    // and owes the cut: that commit takes the file, also when its turn wrote nothing to it, and
    // makes the cut before anything more reaches the file (ChangedFiles).
    CCommitFailure ignored;
    CutBackTurn(ignored);
    m_syncBeforeSends = false;
    TakeHeldConnections([](CGEServerSocket& connection) { connection.DropHeldSends(); });
}

bool CTurnCommit::CutBackTurn(CCommitFailure& uncut)
{
    for (ICommittedFile* file : m_files) {
        const auto start = m_turnStarts.find(file->GetCommitKey());
        if (start == m_turnStarts.end())
            continue;
        CCommitFailure failure;
        if (file->CutBackCommitFile(start->second, failure))
            m_turnStarts.erase(start);
        else if (uncut.path.empty())
            uncut = failure;
        else
            uncut.path += ", " + failure.path;
    }
    return m_turnStarts.empty();
}

template <class Take>
void CTurnCommit::TakeHeldConnections(Take take)
{
    std::vector<uint64_t> held;
    held.swap(m_heldConnections);
    for (uint64_t id : held)
        if (auto* connection = dynamic_cast<CGEServerSocket*>(m_loop.FindTarget(id)))
            take(*connection);
}

void CTurnCommit::CommitNow()
{
    m_arranged = false;
    if (m_frozen)
        return;
    CCommitFailure failure;
    if (!TryCommit(failure)) {
        m_failedPath = failure.path;
        m_failedError = failure.error;
        EnterHold(failure);
        return;
    }
    m_syncBeforeSends = false;
    TakeHeldConnections([](CGEServerSocket& connection) { connection.ReleaseHeldSends(); });
    if (m_holding)
        LeaveHold();
}

void CTurnCommit::RetryNow()
{
    if (m_holding)
        CommitNow();
}

bool CTurnCommit::CommitBeforeEnd()
{
    if (!m_frozen)
        CommitNow();
    if (m_holding)
        Abandon();
    return !m_frozen;
}

std::vector<ICommittedFile*> CTurnCommit::ChangedFiles()
{
    std::vector<ICommittedFile*> changed;
    for (ICommittedFile* file : m_files) {
        const bool kept =
            std::find(m_keptFiles.begin(), m_keptFiles.end(), file) != m_keptFiles.end();
        // A file still holding what a dropped turn appended (its cut refused) is cut back by
        // the next commit, within its marker.
        const bool uncut = m_turnStarts.count(file->GetCommitKey()) != 0;
        if (kept || uncut || file->HasCommitChange())
            changed.push_back(file);
    }
    return changed;
}

bool CTurnCommit::TryCommit(CCommitFailure& failure)
{
    // A turn that is on the disk already only has its staged files to put in place.
    if (!m_installing.empty() || !m_markerPath.empty())
        if (!FinishInstall(failure))
            return false;
    const std::vector<ICommittedFile*> changed = ChangedFiles();
    if (!changed.empty()) {
        // The files keep their change for the next attempt until the turn is on the disk.
        m_keptFiles = changed;
        return CommitFiles(changed, failure);
    }
    // Every record that reaches the log reaches the disk in its turn: a later sync never has
    // to stand for the pages of an earlier one.
    if ((m_log.HasPending() || m_syncBeforeSends) && !m_log.CommitPending(failure.error)) {
        failure.path = m_log.GetPath();
        return false;
    }
    return true;
}

bool CTurnCommit::CommitFiles(const std::vector<ICommittedFile*>& changed, CCommitFailure& failure)
{
    // A log cut back after a failed attempt first, so that a marker left by that attempt reads
    // as a turn left out while the staged files are written again.
    if (!m_log.PrepareCommit(failure.error)) {
        failure.path = m_log.GetPath();
        return false;
    }
    CCommitMarker marker;
    std::vector<ICommittedFile*> staged;
    std::set<std::string> stagedFolders;
    {
        // The staged files are synced side by side: nothing orders them among themselves, and
        // the marker that names them is written only once all are on the disk.
        CStagingSyncGroup stagingSyncs;
        for (ICommittedFile* file : changed) {
            if (file->IsWrittenAfterTurn()) {
                continue;
            } else if (file->IsRewritten()) {
                if (!file->StageCommitChange(failure))
                    return false;
                staged.push_back(file);
                marker.staged.push_back(file->GetCommitKey());
            } else if (CCommitMarker::CLengths* lengths = marker.Find(file->GetCommitKey())) {
                file->GetCommitLengths(lengths->before, lengths->after);
                // An earlier attempt of this turn may have appended the file already (a later
                // step failed): the turn still begins where the first attempt found the file,
                // or a restore that leaves the turn out would keep what it appended there.
                const auto [first, fresh] =
                    m_turnStarts.emplace(file->GetCommitKey(), lengths->before);
                if (!fresh)
                    lengths->before = first->second;
            }
        }
        if (!stagingSyncs.Finish(&failure.path, &failure.error))
            return false;
    }
    marker.log.before = m_log.GetGoodLength();
    marker.log.after = marker.log.before + static_cast<int64_t>(m_log.GetPendingSize());
    // Without a log there is no session to restore, and so no marker.
    std::string markerPath;
    if (m_log.IsOpen()) {
        markerPath = CommitMarkerPath(m_log.GetDirectory(), m_log.GetSessionName());
        // The staged files' names reach the disk before the marker's: a staged file that the
        // marker names is there whenever the marker is (the marker's own folder is synced with
        // it).
        for (ICommittedFile* file : staged)
            stagedFolders.insert(file->GetCommitFolder());
        stagedFolders.erase(FolderOf(markerPath));
        // Before a staged name in another folder reaches the disk, the removal of the marker of
        // an earlier turn does (it was not synced when it went): a power cut must not bring that
        // marker back beside the new staged file, which a restore would take for that turn's.
        if (!stagedFolders.empty() &&
            !SyncDirectoryOf(JoinPath(FolderOf(markerPath), "."), &failure.error)) {
            failure.path = FolderOf(markerPath);
            return false;
        }
        for (const std::string& folder : stagedFolders)
            if (!folder.empty() && !SyncDirectoryOf(JoinPath(folder, "."), &failure.error)) {
                failure.path = folder;
                return false;
            }
        if (!WriteCommitMarker(markerPath, marker, &failure.error)) {
            failure.path = markerPath;
            return false;
        }
    }
    CLogSyncBeside logSync(
        m_log, m_log.HasPending() && std::any_of(changed.begin(), changed.end(), [](auto* file) {
                   return !file->IsRewritten() && !file->IsWrittenAfterTurn();
               }));
    std::vector<ICommittedFile*> afterTurn;
    for (ICommittedFile* file : changed)
        if (file->IsWrittenAfterTurn()) {
            afterTurn.push_back(file);
        } else if (!file->IsRewritten() && !file->FinishCommitChange(failure)) {
            logSync.End(false, failure);
            return false;
        }
    if (!logSync.End(true, failure))
        return false;
    // The turn is on the disk: from here on a failure holds the session only until the staged
    // files have taken their names.
    m_keptFiles.clear();
    m_turnStarts.clear();
    m_installing = staged;
    m_installing.insert(m_installing.end(), afterTurn.begin(), afterTurn.end());
    m_markerPath = markerPath;
    return FinishInstall(failure);
}

bool CTurnCommit::FinishInstall(CCommitFailure& failure)
{
    // The staged files take their names; then each of their folders is synced once, by the
    // FinishCommitChange of its first file (whose staged file is renamed already, so that it
    // only syncs the folder and names itself in a failure, as it would have alone). Until the
    // folders are synced, every one of these files stays to be installed: an attempt after a
    // failure renames what is left and syncs the folders again.
    size_t renamed = 0;
    std::vector<std::pair<std::string, ICommittedFile*>> folders;
    for (; renamed < m_installing.size(); ++renamed) {
        ICommittedFile* file = m_installing[renamed];
        const std::string folder = file->IsRewritten() ? file->GetCommitFolder() : "";
        if (folder.empty())
            break;
        if (!file->RenameCommitChange(failure))
            return false;
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const auto& known) { return known.first == folder; }))
            folders.emplace_back(folder, file);
    }
    for (const auto& [folder, first] : folders)
        if (!first->FinishCommitChange(failure))
            return false;
    m_installing.erase(m_installing.begin(), m_installing.begin() + std::ptrdiff_t(renamed));
    while (!m_installing.empty()) {
        if (!m_installing.front()->FinishCommitChange(failure))
            return false;
        m_installing.erase(m_installing.begin());
    }
    // The marker of a complete turn may stay (or come back after a power cut): a restore reads
    // the turn as complete either way (CommitMarker.h).
    if (!m_markerPath.empty())
        ::RemoveFile(m_markerPath);
    m_markerPath.clear();
    return true;
}

void CTurnCommit::EnterHold(const CCommitFailure& failure)
{
    if (m_holding)
        return;
    m_holding = true;
    TakeRetryKey();  // a request from before the hold is none for it
    // The message comes from a job of its own: a message box must not run the loop inside the
    // commit. With windows it waits for the experimenter, whose closing it is a word to try
    // again.
    m_loop.Post(
        m_loop.BindToTarget(m_target.GetTargetId(),
                            [this, text = HoldMessage(failure, m_retryIntervalMs)](CLoopTarget&) {
                                ShowMessage(text);
                                RetryNow();
                            }));
    if (m_retryIntervalMs > 0)
        m_ticker = std::make_unique<CRetryTicker>(
            m_loop, m_retryIntervalMs,
            m_loop.BindToTarget(m_target.GetTargetId(), [this](CLoopTarget&) { RetryNow(); }));
}

void CTurnCommit::LeaveHold()
{
    m_holding = false;
    m_ticker.reset();
    std::fputs(kResumedLine, stderr);
    m_loop.Post(m_loop.BindToTarget(m_target.GetTargetId(), [this](CLoopTarget&) {
        if (m_onResume)
            m_onResume();
    }));
}

void CTurnCommit::Abandon()
{
    const std::string markerPath =
        m_log.IsOpen() ? CommitMarkerPath(m_log.GetDirectory(), m_log.GetSessionName()) : "";
    m_holding = false;
    m_frozen = true;
    m_ticker.reset();
    m_keptFiles.clear();
    m_syncBeforeSends = false;
    m_log.Freeze();
    for (ICommittedFile* file : m_files)
        file->FreezeCommitFile();
    // The files go back to the last complete turn: what the given-up turn's attempts appended
    // is cut away. Where the system refuses that, the marker of the turn stays (it is never
    // removed before the turn is on the disk), and the message says so.
    CCommitFailure uncut;
    if (int error = 0; !m_log.PrepareCommit(error))
        uncut = {m_log.GetPath(), error};
    CutBackTurn(uncut);
    m_turnStarts.clear();
    const char* failedError = std::strerror(m_failedError != 0 ? m_failedError : EIO);
    if (uncut.path.empty()) {
        ShowMessage(StrFormat(kAbandonedMessage, m_failedPath.c_str(), failedError));
    } else {
        const bool marked = !markerPath.empty() && PathExists(markerPath);
        ShowMessage(StrFormat(
            kAbandonedUncutMessage, m_failedPath.c_str(), failedError, uncut.path.c_str(),
            std::strerror(uncut.error != 0 ? uncut.error : EIO),
            marked ? StrFormat(kMarkerStaysNote, markerPath.c_str()).c_str() : kUnmarkedNote));
    }
    TakeHeldConnections([](CGEServerSocket& connection) { connection.DropHeldSends(); });
}
