// A quit signal during start-up: the stage start-up has reached decides what it stops. Until
// start-up has ended the signal asks it to stop (the restore checks the request between its
// steps, its records and its pieces); during a restore's reading and rebuilding, and during the
// start of the /TREATMENT treatment of a session that restores nothing, it also breaks the
// programs that run at once, since nothing of them is kept. The signal comes on
// the watcher's thread and the stages change on the user-interface thread: the request is set
// before the stage is read, and the stage before the request is read, so that one of the two
// threads sees the other's step (a break is never left pending for a session that runs on).

#include "app/SrvrApp.h"

#include "core/files/FileHelpers.h"
#include "core/text/GlobalNames.h"
#include "platform/BreakKey.h"
#include "platform/FileSystem.h"
#include "session/files/TreatmentsTable.h"
#include "session/turns/TurnCommit.h"

#include <filesystem>

void CSrvrApp::RequestStartUpStop()
{
    m_startUpStop = true;
    if (const int stage = m_startUpStage; stage == startUpTreatmentStart || stage == startUpRestore)
        SetQuitBreakPending();
}

void CSrvrApp::SetRestoreBreakable(bool breakable)
{
    int from = breakable ? startUpBegun : startUpRestore;
    m_startUpStage.compare_exchange_strong(from, breakable ? startUpRestore : startUpBegun);
}

bool CSrvrApp::RunStartUpTreatment(const std::function<bool()>& start)
{
    // A restored session's start-up has made the files its own: a signal takes the quit path.
    if (m_settings.restoreFile.empty()) {
        m_startUpStage = startUpTreatmentStart;
        if (m_startUpStop)
            return false;
    }
    CCommitScope commit(m_session->GetTurnCommit());
    const bool started = start();
    if (IsBreakKeyPending())
        commit.LeaveToNextTurn();
    return started;
}

bool CSrvrApp::EndStartUp()
{
    m_startUpStage = startUpEnded;
    return !m_settings.restoreFile.empty() || !m_startUpStop;
}

void CSrvrApp::RemoveBackupCopies()
{
    CTreatmentsTable& treatments = m_session->GetScheduler().GetTreatmentsTable();
    // A restore's table names the earlier session's copies too: those stay.
    std::string own = "@";
    own += m_session->GetSessionName();
    own += '_';
    for (int row = 0; row < treatments.GetRowCount(); ++row) {
        const std::string copy = treatments.GetString(row, g_varBackupFileName);
        const std::string name = std::filesystem::path(copy).filename().string();
        if (name.rfind(own, 0) == 0 && copy == JoinPath(m_settings.dirs.vxtDir, name))
            RemoveFileQuietly(copy);
    }
}
