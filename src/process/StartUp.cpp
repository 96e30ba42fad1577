#include "process/StartUp.h"

#include "app/SrvrApp.h"
#include "core/messages/Message.h"
#include "core/time/TimeHelpers.h"
#include "platform/Format.h"

#include <cstdio>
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

// A start-up whose session does not run: its files go. False, for the caller to return.
bool EndWithoutSession(CSrvrApp& app)
{
    app.ExitInstance();
    app.RemoveSessionFiles();
    return false;
}

// The end of a start-up that a quit signal stopped (FinishStartUp): false.
bool EndStoppedStartUp(CSrvrApp& app)
{
    const std::string name = app.GetSession().GetSessionName();
    // The start that the signal broke off had not finished: none of it is written.
    app.DropTurnOfBrokenJob();
    EndWithoutSession(app);
    ShowMessage(StrFormat(kStartUpStoppedMessage, name.c_str()));
    return false;
}
}  // namespace

std::string StartUpDateStamp(int64_t time) { return StampOrEnd(FormatDateStamp, time); }

std::string StartUpTimeStamp(int64_t time) { return StampOrEnd(FormatTimeStamp, time); }

bool RunStartUp(CSrvrApp& app, const std::vector<std::string>& arguments)
{
    const int64_t now = std::time(nullptr);
    switch (app.InitInstance(arguments, StartUpTimeStamp(now), StartUpDateStamp(now))) {
    case startUpEndsProcess: return false;
    case startUpFailed: return EndWithoutSession(app);
    case startUpRunning: break;
    }
    // /RESTORE: the crashed session is rebuilt before the first client is served. A restore
    // that ends early was shown; the session does not run on without what it was to restore.
    if (!app.GetSettings().restoreFile.empty() &&
        !app.RestoreSession(app.GetSettings().restoreFile))
        return EndWithoutSession(app);
    // A signal while the command line was carried out: the treatment of /TREATMENT is not
    // started (with windows not opened either). A restored session runs on, and the signal's
    // quit ends it.
    if (app.GetSettings().restoreFile.empty() && app.IsStartUpStopRequested())
        return EndStoppedStartUp(app);
    return true;
}

void EndProcess(int exitCode)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

bool FinishStartUp(CSrvrApp& app) { return app.EndStartUp() || EndStoppedStartUp(app); }
