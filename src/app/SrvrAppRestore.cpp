// Restore Session: the command with its file dialog and the restore itself (CRestarter).

#include "app/Restarter.h"
#include "app/SrvrApp.h"

#include "core/FileDialog.h"
#include "core/Message.h"

#include <exception>

void CSrvrApp::OnRestoreSession()
{
    if (IsClientOrderFixed()) {
        ShowMessage(CRestarter::kAlreadyStartedMessage);
        return;
    }
    std::string path = "*_sessioninfo.txt";
    IFileDialogUi* dialog = GetFileDialogUi();
    if (!dialog || !dialog->ChooseFileToOpen(".txt", path))
        return;
    RestoreSession(path);
}

bool CSrvrApp::RestoreSession(const std::string& sessionInfoPath)
{
    // The restarter ends the restore (resumes sending, drops the ended treatments) however
    // the restore ends.
    CRestarter restarter(*this);
    try {
        return restarter.RestoreSession(sessionInfoPath);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return false;
    }
}
