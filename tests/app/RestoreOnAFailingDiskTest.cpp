// A restore whose own files the disk does not confirm. The README's launcher session is killed
// while its ultimatum games run, and a server restores it while one change of a file that the
// restore writes for its session fails (a sync with EIO: its pages may be gone, and no later
// sync brings them back). Some of these failures were shown and passed over, some not even
// shown, and the restored session went on as if its files were on the disk. The restore must be
// given up instead: it says so once, naming the file, takes away what it had written, and leaves
// the killed session's files as they were; a restore on a healthy disk then brings back the
// session, which pays what the uncrashed session pays.

#include "LauncherCrashRun.h"

#include "app/Restarter.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace vxtest;

namespace {

struct CRefusal {
    const char* point;  // the sync of the restoring server's files that fails with EIO
    const char* file;   // the end of the path that the message names
};

TEST(RestoreOnAFailingDisk, ARestoreWhoseFilesTheDiskRefusesIsGivenUpAndCanBeMadeAgain)
{
    RegisterLauncherSessionClasses();
    CLauncherRun uncrashed;
    ASSERT_TRUE(uncrashed.Start() && uncrashed.Connect(kClients) && uncrashed.Play())
        << uncrashed.Failure();
    const CRunResult reference = uncrashed.Finish();
    ASSERT_EQ(reference.failure, "");
    const CRefusal refusals[] = {
        // The copy of the earlier log that the replay makes, and the log once it took the
        // copy's place.
        {"sync:.gsf.restore:1", ".gsf.restore"},
        {"sync:.gsf:1", ".gsf"},
        // The journal, the staged clients file of the restored session (its third, beside the
        // earlier session's files).
        {"sync:_scheduler.gsfs:1", "_scheduler.gsfs"},
        {"sync:_clients.txt.new:3", "_clients.txt.new"},
    };
    CLauncherRun run;
    ASSERT_TRUE(run.Start() && run.Connect(kClients)) << run.Failure();
    ASSERT_TRUE(ReachOfferMade(run, 0)) << run.Failure();
    run.Kill();
    const std::string killed = run.Session();
    // Each restore that is given up leaves the files as the kill left them, for the next.
    int restores = 0;
    for (const CRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.point);
        ++restores;
        run.SetEnvironment(
            {"VX_CRASH_FOLDER=/", std::string("VX_FAIL_AT=") + refusal.point, "VX_FAIL_ERROR=EIO"});
        run.ExpectDeath(true);
        EXPECT_FALSE(run.Restore());
        ASSERT_TRUE(run.HasDied()) << run.Failure();
        const std::string said = run.Errors();
        EXPECT_EQ(said.find("is restored"), std::string::npos) << said;
        const std::string told = "of the restored session could not be saved to the disk";
        const size_t at = said.find(told);
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(told, at + 1), std::string::npos) << said;
        const std::string line = said.substr(said.rfind('\n', at) + 1);
        EXPECT_NE(line.find(std::string(refusal.file) + " of the restored"), std::string::npos)
            << line;
        EXPECT_NE(line.find(std::strerror(EIO)), std::string::npos) << line;
        EXPECT_NE(line.find("The restore of session " + killed + " is given up"), std::string::npos)
            << line;
        // Nothing of the given-up session is left (the killed session's files are compared
        // with what the kill left when the run finishes).
        const std::string given = "s" + std::to_string(restores) + "_";
        for (const auto& [path, content] : run.FilesNow())
            EXPECT_NE(std::filesystem::path(path).filename().string().rfind(given, 0), 0u) << path;
    }
    run.SetEnvironment({});
    run.ExpectDeath(false);
    ASSERT_TRUE(run.Restore()) << run.Failure();
    ASSERT_TRUE(run.Connect(kClients) && run.Play()) << run.Failure();
    const CRunResult restored = run.Finish();
    ASSERT_EQ(restored.failure, "");
    EXPECT_EQ(restored.payment, reference.payment);
    EXPECT_EQ(restored.combo, reference.combo);
    EXPECT_EQ(restored.tables, reference.tables);
}

}  // namespace
