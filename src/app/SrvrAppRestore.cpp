// Restore Session: the command with its file dialog and the restore itself (CRestarter).

#include "app/Restarter.h"
#include "app/SessionFiles.h"
#include "app/SrvrApp.h"

#include "core/services/FileDialog.h"
#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "session/clients/ClientMatcher.h"
#include "session/scheduler/Scheduler.h"
#include "session/turns/TurnCommit.h"

#include <exception>

void CSrvrApp::OnRestoreSession()
{
    if (m_session->IsClientOrderFixed()) {
        ShowMessage(CRestarter::kAlreadyStartedMessage);
        return;
    }
    // The information files of the sessions are where this session keeps its own.
    std::string path = JoinPath(m_settings.dirs.tempDir, "*_sessioninfo.txt");
    IFileDialogUi* dialog = GetFileDialogUi();
    const CFileDialogLookScope look(
        {"Restore Session", "Session information|*_sessioninfo.txt|All files|*||"});
    if (!dialog || !dialog->ChooseFileToOpen(".txt", path))
        return;
    RestoreSession(path);
}

bool CSrvrApp::RestoreSession(const std::string& sessionInfoPath, ERestoreReading reading)
{
    // Where start-up put this session's log, journal, treatments file and info file, and the
    // channel it listens on: the earlier session's values stand for these only while its files
    // are read.
    const CSessionDirectories ownDirs = m_settings.dirs;
    const int32_t channel = m_settings.channel;
    // While the restore writes this session's files, this session has no info file: a restore
    // cut off by a crash leaves the earlier session's info file the newest, and that one can
    // be restored again.
    RemoveFileQuietly(m_files.GetSessionInfoFileName());
    bool restored = false;
    std::string report;
    // Every treatment rebuilt and dropped again would write the clients file: it is written
    // once the restore has ended, as those writes would have left it.
    CClientMatcher& matcher = m_session->GetClientMatcher();
    if (reading == ERestoreReading::once)
        matcher.HoldClientsFileWrites();
    {
        // The restarter ends the restore (resumes sending, drops the ended treatments) however
        // the restore ends.
        CRestarter restarter(*this, reading);
        try {
            restored = restarter.RestoreSession(sessionInfoPath);
            if (restored)
                report = restarter.Describe();
        } catch (const std::exception& e) {
            ShowMessage(e.what());
        }
    }
    // A restore of start-up that ended early takes its session's files away (RemoveSessionFiles):
    // what it held is not written.
    matcher.ReleaseClientsFileWrites(restored || m_settings.restoreFile.empty());
    if (!restored && m_settings.dirs.adrDir != ownDirs.adrDir)
        // The clients file that the rebuilt treatments wrote went to the earlier session's
        // folder: nothing of this session stays there.
        for (const char* suffix : {"_clients.txt", "_clients.txt.new", "_clients_prev.txt"})
            RemoveFileQuietly(
                JoinPath(m_settings.dirs.adrDir, m_session->GetSessionName() + suffix));
    if (!restored && m_settings.dirs.xlsDir != ownDirs.xlsDir)
        // So did the data file with what a stopped restore had copied into it: it goes, and
        // the session makes its own in its own folder when it needs one.
        m_files.RemoveSessionDataFileIn(m_settings.dirs.xlsDir);
    m_settings.dirs.gsfDir = ownDirs.gsfDir;
    m_settings.dirs.tempDir = ownDirs.tempDir;
    m_settings.channel = channel;
    if (!restored) {
        // The session goes on as it was, with its own folders and info file (a server started
        // to restore ends, and takes its files with it: RemoveSessionFiles).
        m_settings.dirs = ownDirs;
        m_files.NameAddressAndPaymentFiles();
        if (m_settings.restoreFile.empty())
            m_files.WriteSessionInfo();
        return false;
    }
    // Everything the restore wrote is on the disk before the info file names it.
    m_files.SyncSessionFiles();
    // The info file that start-up wrote names the directories of the command line; the
    // restored session's are the earlier session's (its treatment directory above all).
    m_files.WriteSessionInfo();
    ShowMessage(report);
    return true;
}
