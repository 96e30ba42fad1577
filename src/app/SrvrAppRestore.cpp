// Restore Session: the command with its file dialog and the restore itself (CRestarter).

#include "app/Restarter.h"
#include "app/SrvrApp.h"

#include "core/FileDialog.h"
#include "core/Message.h"
#include "platform/FileSystem.h"

#include <exception>

void CSrvrApp::OnRestoreSession()
{
    if (IsClientOrderFixed()) {
        ShowMessage(CRestarter::kAlreadyStartedMessage);
        return;
    }
    // The information files of the sessions are where this session keeps its own.
    std::string path = JoinPath(m_dirs.tempDir, "*_sessioninfo.txt");
    IFileDialogUi* dialog = GetFileDialogUi();
    const CFileDialogLookScope look(
        {"Restore Session", "Session information|*_sessioninfo.txt|All files|*||"});
    if (!dialog || !dialog->ChooseFileToOpen(".txt", path))
        return;
    RestoreSession(path);
}

bool CSrvrApp::RestoreSession(const std::string& sessionInfoPath)
{
    // Where start-up put this session's log, journal, treatments file and info file, and the
    // channel it listens on: the earlier session's values stand for these only while its files
    // are read.
    const std::string gsfDir = m_dirs.gsfDir;
    const std::string tempDir = m_dirs.tempDir;
    const int32_t channel = m_channel;
    bool restored = false;
    std::string report;
    {
        // The restarter ends the restore (resumes sending, drops the ended treatments) however
        // the restore ends.
        CRestarter restarter(*this);
        try {
            restored = restarter.RestoreSession(sessionInfoPath);
            if (restored)
                report = restarter.Describe();
        } catch (const std::exception& e) {
            ShowMessage(e.what());
        }
    }
    m_dirs.gsfDir = gsfDir;
    m_dirs.tempDir = tempDir;
    m_channel = channel;
    if (!restored)
        return false;
    // The info file that start-up wrote names the directories of the command line; the
    // restored session's are the earlier session's (its treatment directory above all).
    WriteSessionInfo();
    ShowMessage(report);
    return true;
}
