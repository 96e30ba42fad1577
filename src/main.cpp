// The process entry of the server. Without windows it runs headless: messages and questions on
// standard error and the terminal, the plain event loop, SIGINT and SIGTERM taking the quit path.

#include "app/CommandLine.h"
#include "app/HeadlessMessageUi.h"
#include "app/QuitSignals.h"
#include "app/SrvrApp.h"
#include "core/Message.h"
#include "platform/BreakKey.h"
#include "platform/EventLoop.h"
#include "platform/Format.h"
#include "process/ProcessState.h"
#include "process/StartUp.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before any thread exists (process/ProcessState.h).
    BlockQuitSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    switch (FindInfoRequest(arguments)) {
    case infoHelp:
        std::fputs(GetCommandLineHelp().c_str(), stdout);
        return 0;
    case infoVersion:
        std::printf("%s\n", GetVersionLine().c_str());
        return 0;
    case infoNone:
        break;
    }

    RegisterAllClasses();
    InitBreakKey();
    std::string workingDirectory;
    if (!GetUsableWorkingDirectory(workingDirectory))
        return 1;
    CHeadlessMessageUi ui(stdin, stderr, CHeadlessMessageUi::HasTerminal());
    const CScopedMessageUi scopedUi(ui);

    CPlainEventLoop loop;
    CSrvrApp app(workingDirectory, &loop);
    const int64_t now = std::time(nullptr);
    switch (app.InitInstance(arguments, StartUpTimeStamp(now), StartUpDateStamp(now))) {
    case startUpEndsProcess:
        return 1;
    case startUpFailed:
        app.ExitInstance();
        return 1;
    case startUpRunning:
        break;
    }
    // The treatment of /TREATMENT is open (not started); other documents come with the
    // treatment documents and are named, not opened.
    for (const std::string& document : app.GetDocumentsToOpen())
        ShowMessage(StrFormat("\"%s\" is not opened: this server opens no documents yet.",
                              document.c_str()));
    std::string treatment;
    if (app.GetOpenTreatment())
        treatment = StrFormat("Treatment %s is open, not started.\n",
                              app.GetTreatmentFile().c_str());
    std::printf("%s%s%sCtrl-C or SIGTERM ends the session.\n", app.DescribeSession().c_str(),
                treatment.c_str(), app.DescribeNetwork().c_str());
    std::fflush(stdout);

    const CQuitSignalWatcher watcher([&](int) {
        loop.Post([&] {
            if (app.SaveAllModified())
                loop.Quit();
        });
    });
    loop.Run();
    app.ExitInstance();
    std::printf("Session %s ended; its files are closed.\n", app.GetSessionName().c_str());
    return 0;
}
