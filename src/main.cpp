// The process entry of the server. With a display it shows its windows (ui/WindowsMain.h).
// Without one, or with "--headless", it runs headless: messages and questions on standard error
// and the terminal, the plain event loop, SIGINT and SIGTERM taking the quit path ahead of the
// session's queued work (app/QuitSignals.h); once the session's files are closed the process
// ends without tearing down what it holds.

#include "app/CommandLine.h"
#include "app/HeadlessMessageUi.h"
#include "app/QuitSignals.h"
#include "app/SrvrApp.h"
#include "core/messages/Message.h"
#include "platform/BreakKey.h"
#include "platform/EventLoop.h"
#include "platform/Format.h"
#include "process/ProcessState.h"
#include "process/StartUp.h"
#include "ui/WindowsMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kHeadlessOption = "--headless";

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// A display to show windows on: X11, Wayland, or a Qt platform chosen explicitly (offscreen).
bool HasDisplay()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread exists (process/ProcessState.h).
    BlockQuitSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto headless = std::find(arguments.begin(), arguments.end(), kHeadlessOption);
    const bool windows = headless == arguments.end() && HasDisplay();
    if (headless != arguments.end())
        arguments.erase(headless);
    switch (FindInfoRequest(arguments)) {
    case infoHelp: std::fputs(GetCommandLineHelp().c_str(), stdout); return 0;
    case infoVersion: std::printf("%s\n", GetVersionLine().c_str()); return 0;
    case infoNone: break;
    }

    RegisterAllClasses();
    InitBreakKey();
    InitRetryKey();
    if (windows)
        return RunWithWindows(argc, argv, arguments);
    std::string workingDirectory;
    if (!GetUsableWorkingDirectory(workingDirectory))
        return 1;
    const bool terminal = CHeadlessMessageUi::HasTerminal();
    CHeadlessMessageUi ui(stdin, stderr, terminal);
    const CScopedMessageUi scopedUi(ui);

    CPlainEventLoop loop;
    CSrvrApp app(workingDirectory, &loop);
    // From here on a quit signal is taken, also while start-up still runs a treatment.
    const CHeadlessQuitWatch quit(app, loop, terminal,
                                  [&ui](const std::string& note) { ui.Tell(note); });
    if (!RunStartUp(app, arguments))
        EndProcess(1);
    // Other documents come with the treatment documents and are named, not opened.
    for (const std::string& document : app.GetSettings().documentsToOpen)
        ShowMessage(StrFormat("\"%s\" is not opened: this server opens no documents yet.",
                              document.c_str()));
    // The treatment of /TREATMENT starts at the end of start-up, with the clients there are
    // (none yet): a treatment that needs no subjects starts, for example one whose programs
    // launch the others as clients come; any other shows why it cannot and stays open.
    std::string treatment;
    if (app.GetOpenTreatment())
        treatment = StrFormat(app.StartOpenTreatment() ? "Treatment %s is started.\n"
                                                       : "Treatment %s is open, not started.\n",
                              app.GetSettings().treatmentFile.c_str());
    // A quit signal during the treatment's start stopped it: the session ends before it runs.
    if (!FinishStartUp(app))
        EndProcess(1);
    std::printf("%s%s%sCtrl-C or SIGTERM ends the session.\n", app.DescribeSession().c_str(),
                treatment.c_str(), app.DescribeNetwork().c_str());
    std::fflush(stdout);

    loop.Run();
    app.CloseSessionFiles();
    std::printf("Session %s ended; its files are closed.\n",
                app.GetSession().GetSessionName().c_str());
    EndProcess(0);
}
