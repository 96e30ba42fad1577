// Restore Session: the command with its file dialog and the restore itself (CRestarter).

#include "app/Restarter.h"
#include "app/SessionFiles.h"
#include "app/SrvrApp.h"

#include "core/services/FileDialog.h"
#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/scheduler/Scheduler.h"
#include "session/turns/TurnCommit.h"

#include <cstring>
#include <exception>

namespace {
// True when the disk refused a file of the restore since refusedBefore (DiskRefusals): the
// restore is given up, told once its files are removed in a restore of start-up.
bool GiveUpIfNotOnDisk(CSrvrApp& app, unsigned long long refusedBefore,
                       const std::string& earlierSession)
{
    const CDiskRefusals refused = DiskRefusals();
    if (refused.count == refusedBefore)
        return false;
    const std::string text = StrFormat(CRestarter::kNotOnDiskMessage, refused.path.c_str(),
                                       std::strerror(refused.error), earlierSession.c_str());
    if (app.GetSettings().restoreFile.empty())
        ShowMessage(text);
    else
        app.TellOnceFilesRemoved(text);
    return true;
}
}  // namespace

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
    // Whatever the disk refuses from here on gives the restore up (GiveUpIfNotOnDisk).
    const unsigned long long refusedBefore = DiskRefusals().count;
    bool restored = false;
    std::string report;
    std::string earlierSession;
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
            earlierSession = restarter.GetSessionName();
            if (restored)
                report = restarter.Describe();
        } catch (const std::exception& e) {
            ShowMessage(e.what());
        }
    }
    // Everything the restore wrote is on the disk before the clients file and the info file
    // name it.
    if (restored) {
        m_files.SyncSessionFiles();
        restored = !GiveUpIfNotOnDisk(*this, refusedBefore, earlierSession);
    }
    // A restore of start-up that ended early takes its session's files away (RemoveSessionFiles):
    // what it held is not written.
    matcher.ReleaseClientsFileWrites(restored || m_settings.restoreFile.empty());
    if (restored)
        restored = !GiveUpIfNotOnDisk(*this, refusedBefore, earlierSession);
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
    // The info file that start-up wrote names the directories of the command line; the
    // restored session's are the earlier session's (its treatment directory above all).
    m_files.WriteSessionInfo();
    ShowMessage(report);
    return true;
}
