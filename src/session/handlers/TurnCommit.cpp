/*
 * Gathers the file writes and client messages of one event loop turn into a single commit. The
 * clients file and the log ask through the callbacks set here, connections through HoldSendsOf,
 * and Defer either arranges one CommitNow for the turn's end or returns false, so that the caller
 * acts at once.
 */
#include "session/handlers/TurnCommit.h"

#include "session/clients/ClientMatcher.h"
#include "session/files/GameSafe.h"
#include "session/clients/ServerSocket.h"

CTurnCommit::CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log)
    : m_loop(loop), m_target(loop), m_matcher(matcher), m_log(log)
{
    m_matcher.SetClientsFileDeferral([this] { return Defer(); });
    m_log.SetDeferral([this] { return Defer(); });
}

CTurnCommit::~CTurnCommit()
{
    // Emptied first, so that the last CommitNow writes the files but finds no connection to
    // release.
    m_heldConnections.clear();
    CommitNow();
    m_log.SetDeferral({});
    m_matcher.SetClientsFileDeferral({});
}

bool CTurnCommit::Defer()
{
    if (m_arranged)
        return true;
    if (!m_loop.DeferToTurnEnd(m_loop.BindToTarget(m_target.GetTargetId(), [this](CLoopTarget&) {
            CommitNow();
        })))
        return false;
    // Set only once the loop has taken the job; set after a refusal, it would make later callers
    // wait for a commit nobody arranged.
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
    // m_arranged stays as it is, so a commit already arranged still runs and writes the clients
    // file.
    m_log.DropPending();
    m_syncBeforeSends = false;
    std::vector<uint64_t> held;
    held.swap(m_heldConnections);
    for (uint64_t id : held)
        if (auto* connection = dynamic_cast<CGEServerSocket*>(m_loop.FindTarget(id)))
            connection->DropHeldSends();
}

void CTurnCommit::CommitNow()
{
    // Cleared before the writes, so that a Defer call made during them arranges a new commit
    // instead of counting on this one.
    m_arranged = false;
    m_matcher.WriteClientsFileIfChanged();
    m_log.WritePending();
    if (m_syncBeforeSends) {
        m_syncBeforeSends = false;
        if (m_log.IsOpen())
            m_log.SyncToDisk();
    }
    std::vector<uint64_t> held;
    held.swap(m_heldConnections);
    // Ids are looked up afresh; one that no longer leads to a server socket is skipped.
    for (uint64_t id : held)
        if (auto* connection = dynamic_cast<CGEServerSocket*>(m_loop.FindTarget(id)))
            connection->ReleaseHeldSends();
}
