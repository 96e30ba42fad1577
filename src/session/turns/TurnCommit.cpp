#include "session/turns/TurnCommit.h"

#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/ServerSocket.h"
#include "session/files/CommitMarker.h"
#include "session/files/CommittedFile.h"
#include "session/files/GameSafe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CTurnCommit::CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log)
    : m_loop(loop), m_target(loop), m_matcher(matcher), m_log(log)
{
    AddFile(m_matcher.GetClientsCommitFile());
    m_log.SetDeferral([this] { return Defer(); });
}

CTurnCommit::~CTurnCommit()
{
    m_heldConnections.clear();
    CommitNow();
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
    if (file.HasCommitChange())
        CommitNow();
    m_files.erase(at);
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
    if (m_arranged)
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
    for (ICommittedFile* file : m_files)
        file->DropCommitChange();
    m_syncBeforeSends = false;
    TakeHeldConnections([](CGEServerSocket& connection) { connection.DropHeldSends(); });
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
    std::vector<ICommittedFile*> changed;
    for (ICommittedFile* file : m_files)
        if (file->HasCommitChange())
            changed.push_back(file);
    if (!changed.empty()) {
        CommitFiles(changed);
    } else {
        m_log.WritePending();
        if (m_syncBeforeSends && m_log.IsOpen())
            m_log.SyncToDisk();
    }
    m_syncBeforeSends = false;
    TakeHeldConnections([](CGEServerSocket& connection) { connection.ReleaseHeldSends(); });
}

void CTurnCommit::CommitFiles(const std::vector<ICommittedFile*>& changed)
{
    CCommitMarker marker;
    std::vector<ICommittedFile*> staged;
    for (ICommittedFile* file : changed) {
        if (file->IsRewritten()) {
            if (file->StageCommitChange()) {
                staged.push_back(file);
                marker.staged.push_back(file->GetCommitKey());
            }
        } else if (CCommitMarker::CLengths* lengths = marker.Find(file->GetCommitKey())) {
            file->GetCommitLengths(lengths->before, lengths->after);
        }
    }
    marker.log.before = m_log.GetGoodLength();
    marker.log.after = marker.log.before + static_cast<int64_t>(m_log.GetPendingSize());
    // Without a log there is no session to restore, and so no marker.
    std::string markerPath;
    if (m_log.IsOpen()) {
        markerPath = CommitMarkerPath(m_log.GetDirectory(), m_log.GetSessionName());
        if (!WriteCommitMarker(markerPath, marker)) {
            if (!m_markerFailureShown)
                ShowMessage(
                    StrFormat(kMarkerFailedMessage, markerPath.c_str(), std::strerror(errno)));
            m_markerFailureShown = true;
            markerPath.clear();
        } else {
            m_markerFailureShown = false;
        }
    }
    for (ICommittedFile* file : changed)
        if (!file->IsRewritten())
            file->FinishCommitChange();
    m_log.WritePending();
    if (m_log.IsOpen())
        m_log.SyncToDisk();
    for (ICommittedFile* file : staged)
        file->FinishCommitChange();
    if (!markerPath.empty())
        ::RemoveFile(markerPath);
}
