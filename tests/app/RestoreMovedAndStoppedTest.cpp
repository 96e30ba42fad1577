// A restore of a session whose folder was moved, and one stopped by a quit signal. The README's
// launcher session is killed while its ultimatum games run (welcome and public goods ended),
// and its folder moves to another place, the old one gone: the backup copies that the
// treatments file names by their old absolute paths are found in the new folder, each named
// once. A restore of it in this process is stopped by SIGTERM as it rebuilds the treatments (the
// quit's OnSignal, called as the first line is said): it says so, takes away what it wrote of
// its own session and leaves the killed session's files as they were. A server then restores the
// session from its new place, and the subjects play on to the end: the session must pay what the
// same session pays without a crash.

#include "AppTestSupport.h"
#include "LauncherCrashRun.h"

#include "app/QuitSignals.h"
#include "app/Restarter.h"
#include "app/SrvrApp.h"
#include "core/messages/Message.h"
#include "platform/EventLoop.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>

using namespace vxtest;

namespace {

// Says what it is shown, and gives the quit a SIGTERM as the first backup copy found in the
// moved folder is said: the restore is rebuilding the treatments.
class CSignalOnBackupLineUi : public CRecordingMessageUi {
public:
    void ShowMessageBox(const std::string& text) override
    {
        CRecordingMessageUi::ShowMessageBox(text);
        if (m_quit && !m_signalled && text.find("is used in its place") != std::string::npos) {
            m_signalled = true;
            m_quit->OnSignal(SIGTERM);
        }
    }
    CHeadlessQuit* m_quit = nullptr;
    bool m_signalled = false;
};

// What the run pays, played with the same inputs to its end: without a crash, or killed while
// the ultimatum games run, its folder moved and a restore of it stopped before it is restored.
CRunResult Play(bool killed, std::string& said)
{
    CLauncherRun run;
    if (!run.Start() || !run.Connect(kClients))
        return {{}, {}, {}, run.Failure()};
    if (killed) {
        if (!ReachOfferMade(run, 0))
            return {{}, {}, {}, run.Failure()};
        run.Kill();
        const std::string oldFolder = run.Folder().Path();
        run.MoveSessionFolder();
        const std::string folder = run.Folder().Path();
        const std::string info = run.InfoFile();
        std::map<std::string, std::string> before;
        for (const std::string& name : run.Folder().Entries())
            before[name] = run.Folder().Read(name);
        {
            // The restore of the command line, as start-up runs it, in this process.
            CTempDir work;
            CManualEventLoop loop;
            CSignalOnBackupLineUi ui;
            const CScopedMessageUi scopedUi(ui);
            CSrvrApp app(work.Path(), &loop);
            // No grace runs out: nothing runs a program here to break.
            CHeadlessQuit::SOptions options;
            options.graceMs = 3600 * 1000;
            CHeadlessQuit quit(app, loop, options);
            ui.m_quit = &quit;
            if (app.InitInstance({"/SESSIONPREFIX", "stopped_", "/RESTORE", info}, "240307_1306",
                                 "240307") != startUpRunning)
                return {{}, {}, {}, "no start-up"};
            const std::string name = app.GetSession().GetSessionName();
            const bool restored = app.RestoreSession(app.GetSettings().restoreFile);
            app.ExitInstance();
            app.RemoveSessionFiles();
            std::string shown;
            for (const std::string& line : ui.m_shown)
                shown += line + "\n";
            EXPECT_TRUE(ui.m_signalled) << shown;
            EXPECT_FALSE(restored) << shown;
            const std::string stopped = StrFormat(CRestarter::kStoppedMessage,
                                                  run.Session().c_str(), run.Session().c_str());
            EXPECT_EQ(std::count(ui.m_shown.begin(), ui.m_shown.end(), stopped), 1) << shown;
            EXPECT_EQ(shown.find("is restored"), std::string::npos) << shown;
            // Nothing of the stopped restore's session is left, and the killed session's files
            // are as they were.
            for (const std::string* place : {&work.Path(), &folder})
                for (const auto& entry : std::filesystem::directory_iterator(*place))
                    EXPECT_EQ(entry.path().filename().string().find(name), std::string::npos)
                        << entry.path();
            EXPECT_EQ(run.Folder().Entries().size(), before.size());
            for (const auto& [file, content] : before)
                EXPECT_TRUE(run.Folder().Read(file) == content) << file;
        }
        if (!run.Restore())
            return {{}, {}, {}, run.Failure()};
        said = run.Errors();
        // Every backup copy is named once with the copy used in its place, none is lost.
        EXPECT_EQ(said.find("could not be loaded"), std::string::npos) << said;
        for (const std::string& copy : run.Folder().Entries()) {
            if (copy.front() != '@' || copy.find(run.Session()) == std::string::npos)
                continue;
            const std::string line =
                StrFormat(CRestarter::kBackupFoundElsewhereMessage,
                          (oldFolder + "/" + copy).c_str(), (folder + "/" + copy).c_str());
            size_t count = 0;
            for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1))
                ++count;
            EXPECT_LE(count, 1u) << said;
            if (copy.find("ultimatum") != std::string::npos ||
                copy.find("launcher") != std::string::npos) {
                EXPECT_EQ(count, 1u) << line << "\n" << said;
            }
        }
        EXPECT_NE(said.find(StrFormat(CRestarter::kRestoredClientsLine, kClients, 0)),
                  std::string::npos)
            << said;
        if (!run.Connect(kClients))
            return {{}, {}, {}, run.Failure()};
    }
    run.Hold(nullptr);
    if (!run.Play())
        return {{}, {}, {}, "to the end: " + run.Failure()};
    return run.Finish();
}

TEST(RestoreMovedAndStopped, AMovedSessionRestoresFromItsNewPlaceAfterAStoppedRestore)
{
    RegisterLauncherSessionClasses();
    std::string said;
    const CRunResult reference = Play(false, said);
    ASSERT_EQ(reference.failure, "");
    ASSERT_EQ(Lines(reference.payment).size(), size_t(kClients + 2)) << reference.payment;
    const CRunResult restored = Play(true, said);
    ASSERT_EQ(restored.failure, "") << said;
    EXPECT_EQ(restored.payment, reference.payment);
    EXPECT_EQ(restored.combo, reference.combo);
    EXPECT_EQ(restored.tables, reference.tables);
}

}  // namespace
