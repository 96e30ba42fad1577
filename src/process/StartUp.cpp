#include "process/StartUp.h"

#include "app/SrvrApp.h"
#include "core/messages/Message.h"
#include "core/time/TimeHelpers.h"

#include <cstdlib>
#include <ctime>

namespace {
// The stamp of format, or the end of the process when the time cannot be converted.
std::string StampOrEnd(std::string (*format)(int64_t, bool*), int64_t time)
{
    bool converted = false;
    std::string stamp = format(time, &converted);
    if (!converted) {
        ShowMessage(kTimeErrorMessage);
        std::exit(1);
    }
    return stamp;
}
}  // namespace

std::string StartUpDateStamp(int64_t time) { return StampOrEnd(FormatDateStamp, time); }

std::string StartUpTimeStamp(int64_t time) { return StampOrEnd(FormatTimeStamp, time); }

bool RunStartUp(CSrvrApp& app, const std::vector<std::string>& arguments)
{
    const int64_t now = std::time(nullptr);
    switch (app.InitInstance(arguments, StartUpTimeStamp(now), StartUpDateStamp(now))) {
    case startUpEndsProcess: return false;
    case startUpFailed:
        app.ExitInstance();
        app.RemoveSessionFiles();
        return false;
    case startUpRunning: break;
    }
    // /RESTORE: the crashed session is rebuilt before the first client is served. A restore
    // that ends early was shown; the session does not run on without what it was to restore.
    if (!app.GetRestoreFile().empty() && !app.RestoreSession(app.GetRestoreFile())) {
        app.ExitInstance();
        app.RemoveSessionFiles();
        return false;
    }
    return true;
}
