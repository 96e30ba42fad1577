// The crash sweep: the README's launcher session killed at a change of its files, in the manner
// of crash tests of databases. The server's file calls have a hook (platform/FileChanges.h) that
// ends the process with SIGKILL at a chosen creation, write, rename, unlink, link, truncate or sync
// of a file in the session's folder, before or after it. The session is played once with the
// hook counting the changes; then, for each point of a sample of them, the session is played
// with the same inputs and killed there, restored with /RESTORE and played on to its end. Every
// run must pay what the uncrashed run pays (the profits of every period in the data file, the
// payment file and the combined payment file, value for value), and no subject may be asked
// again for an input the server had acknowledged.
//
// A point is named by the kind of change, the file's name after the session's name and the
// number of such changes before it ("rename:_clients.txt:7"), so that it names the same step of
// the session in every run, however the clients' inputs fall into the server's turns.
//
// The test runs a sample of about twenty points; VX_CRASH_SWEEP=all runs every point of the
// sample's kinds, VX_CRASH_SWEEP=every every change there is, and VX_CRASH_SWEEP_SHARD=k/n the
// k-th of n parts of either (scripts/crash-sweep.sh runs them all in parallel).

#include "LauncherCrashRun.h"

#include "app/Restarter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace vxtest;

namespace {

// One change of a file, as the hook's log names it.
struct CChange {
    std::string kind;
    std::string file;    // the name after the session's name ("_clients.txt", ".gsf", ...)
    int occurrence = 0;  // its number among the changes of that kind and file, from 1
    std::string Point() const { return kind + ":" + file + ":" + std::to_string(occurrence); }
};

// The changes the hook's log lists, in order, each named as the hook finds it again in another
// run: the file's name after the session's name (which holds the minute of the run), and its
// number among the changes of that kind whose path ends in that name, as the hook counts.
std::vector<CChange> ReadChanges(const std::string& logPath, const std::string& folder)
{
    std::vector<CChange> changes;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string number, kind, path;
        std::getline(fields, number, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, path);
        std::string name = path.compare(0, folder.size() + 1, folder + "/") == 0
                               ? path.substr(folder.size())
                               : path;
        // "/s0_261216_1426_clients.txt" -> "_clients.txt", "/@s0_261216_1426_welcome.vxt"
        // -> "_welcome.vxt"; the folder's own sync "/." stays.
        if (const size_t session = name.find("s0_");
            session != std::string::npos && name.size() >= session + 14)
            name = name.substr(session + 14);
        changes.push_back({kind, name, 0});
    }
    for (size_t i = 0; i < changes.size(); ++i)
        for (size_t j = 0; j <= i; ++j)
            if (changes[j].kind == changes[i].kind &&
                changes[j].file.size() >= changes[i].file.size() &&
                changes[j].file.compare(changes[j].file.size() - changes[i].file.size(),
                                        changes[i].file.size(), changes[i].file) == 0)
                ++changes[i].occurrence;
    return changes;
}

// Whether the change belongs to the sample: every rename, unlink, link, truncate and sync, every
// change of the files a restore reads besides the log, and the log's and data file's changes
// around treatments' starts and ends (their creations and every tenth write).
bool IsSampled(const CChange& change)
{
    // A copy's temporary name holds the process number: no other run has it.
    if (change.file.find(".copy") != std::string::npos)
        return false;
    if (change.kind != "write" && change.kind != "create")
        return true;
    for (const char* file : {"_clients.txt", "_treatments.gsft", "_scheduler.gsfs",
                             "_sessioninfo.txt", "_commit.txt", ".vxt", ".vxq"})
        if (change.file.find(file) != std::string::npos)
            return true;
    return change.kind == "create" || change.occurrence % 10 == 1;
}

// A run's result against the reference; empty when equal. A session killed while it quit
// appends its session tables once more when it quits again (as every attempt to quit does):
// then the rows are compared as sets.
std::string Compare(CRunResult run, CRunResult reference, bool rowsAsSets)
{
    if (!run.failure.empty())
        return run.failure;
    if (rowsAsSets)
        for (std::vector<std::string>* rows : {&run.tables, &reference.tables})
            rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
    std::string differences;
    if (run.payment != reference.payment)
        differences += "payment file:\n" + run.payment + "instead of\n" + reference.payment;
    if (run.combo != reference.combo)
        differences += "combined payment file:\n" + run.combo + "instead of\n" + reference.combo;
    if (run.tables != reference.tables)
        differences += "tables, only after the restore:\n" +
                       Difference(run.tables, reference.tables) + "only without a crash:\n" +
                       Difference(reference.tables, run.tables);
    return differences;
}

// The name of the session whose files in the folder begin with the prefix (its log's name).
std::string SessionInFolder(const CTempDir& folder, const std::string& prefix)
{
    for (const std::string& name : folder.Entries())
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".gsf") == 0)
            return name.substr(0, name.size() - 4);
    return {};
}

// The session played with the hook set: killed at the point (empty: only counting into
// logPath), restored, played to the end.
CRunResult RunWithHook(const std::string& point, bool after, const std::string& logPath,
                       std::string& outcome)
{
    CLauncherRun run;
    std::vector<std::string> environment{"VX_CRASH_FOLDER=" + run.Folder().Path()};
    if (!point.empty()) {
        environment.push_back("VX_CRASH_AT=" + point);
        environment.push_back(std::string("VX_CRASH_WHEN=") + (after ? "after" : "before"));
    }
    if (!logPath.empty())
        environment.push_back("VX_FILE_CHANGES_LOG=" + logPath);
    run.SetEnvironment(environment);
    run.ExpectDeath(!point.empty());
    const bool started = run.Start();
    if (started && run.Connect(kClients))
        run.Play();
    bool whileQuitting = false;
    if (!run.HasDied()) {
        if (!run.Failure().empty())
            return {{}, {}, {}, run.Failure()};
        // The point may still come while the server quits.
        CRunResult result = run.Finish();
        if (!run.HasDied()) {
            outcome = "not reached";
            return result;
        }
        whileQuitting = true;
    }
    // Killed at the point: restored by a server without the hook.
    run.SetEnvironment({});
    run.ExpectDeath(false);
    const bool beforeBanner = !started;
    if (beforeBanner && run.Session().empty())
        run.SetSession(SessionInFolder(run.Folder(), "s0_"));
    run.Kill();
    outcome = whileQuitting ? "restored after a kill while quitting" : "restored";
    run.CountPaidAsFinished();
    if (run.Session().empty() || !run.Restore()) {
        // Only a session that never got to serve a client may be refused: nothing of it was
        // lost, and the experimenter starts the session anew.
        if (!beforeBanner)
            return {{}, {}, {}, "the restore was refused: " + run.Failure()};
        outcome = "refused before the banner, started anew";
        run.ClearFailure();
        if (!run.StartFresh("f_"))
            return {{}, {}, {}, run.Failure()};
    } else if (run.Server().Errors().find(CRestarter::kStartedNothingLine) != std::string::npos) {
        if (!beforeBanner)
            return {{}, {}, {}, "restored as an empty session: " + run.Server().Errors()};
        outcome = "restored empty before the banner, started anew";
        run.Kill();
        if (!run.StartFresh("f_"))
            return {{}, {}, {}, run.Failure()};
    }
    if (!run.Connect(kClients) || !run.Play())
        return {{},
                {},
                {},
                "after the restore: " + run.Failure() + "\nthe restoring server said:\n" +
                    run.Server().Errors() + run.Server().Output()};
    if (run.AskedAgain() != 0)
        return {{}, {}, {}, std::to_string(run.AskedAgain()) + " acknowledged inputs asked again"};
    return run.Finish();
}

TEST(CrashSweep, AKillAtAnyChangeOfTheFilesRestoresToWhatTheUncrashedSessionPays)
{
    RegisterLauncherSessionClasses();
    CTempDir logs;
    std::string outcome;
    // VX_CRASH_SWEEP_LOG keeps the counted changes in a file of that name.
    const char* kept = std::getenv("VX_CRASH_SWEEP_LOG");
    const std::string logPath = kept ? kept : logs.File("changes.txt");
    std::remove(logPath.c_str());
    const CRunResult reference = RunWithHook("", false, logPath, outcome);
    ASSERT_EQ(reference.failure, "");
    ASSERT_EQ(Lines(reference.payment).size(), size_t(kClients + 2)) << reference.payment;
    // The counted run's folder is gone; its changes name their files after the folder.
    std::string folder;
    {
        std::ifstream in(logPath);
        std::string line;
        std::getline(in, line);
        const size_t path = line.rfind('\t');
        folder = line.substr(path + 1);
        folder = folder.substr(0, folder.rfind('/'));
    }
    const std::vector<CChange> changes = ReadChanges(logPath, folder);
    ASSERT_GT(changes.size(), 100u);

    const char* sweep = std::getenv("VX_CRASH_SWEEP");
    const std::string mode = sweep ? sweep : "";
    std::vector<const CChange*> sample;
    for (const CChange& change : changes)
        if (mode == "every" || IsSampled(change))
            sample.push_back(&change);
    std::vector<std::pair<const CChange*, bool>> points;  // the change, killed after it
    if (mode.empty()) {
        // About twenty points spread over the whole session, before and after in turn.
        const size_t step = std::max<size_t>(1, sample.size() / 20);
        for (size_t i = 0; i < sample.size(); i += step)
            points.push_back({sample[i], (i / step) % 2 == 1});
    } else {
        for (size_t i = 0; i < sample.size(); ++i)
            points.push_back({sample[i], i % 2 == 1});
    }
    // One point by its name ("rename:_clients.txt:7 after"), for a look at it.
    if (const char* one = std::getenv("VX_CRASH_SWEEP_POINT")) {
        const std::string wanted = one;
        points.clear();
        for (const CChange& change : changes)
            for (bool after : {false, true})
                if (change.Point() + (after ? " after" : " before") == wanted)
                    points.push_back({&change, after});
    }
    if (const char* shard = std::getenv("VX_CRASH_SWEEP_SHARD")) {
        int k = 0, n = 1;
        if (std::sscanf(shard, "%d/%d", &k, &n) == 2 && n > 0) {
            std::vector<std::pair<const CChange*, bool>> mine;
            for (size_t i = 0; i < points.size(); ++i)
                if (int(i % size_t(n)) == k)
                    mine.push_back(points[i]);
            points.swap(mine);
        }
    }
    int passed = 0, reached = 0;
    for (const auto& [change, after] : points) {
        const std::string name = change->Point() + (after ? " after" : " before");
        SCOPED_TRACE(name);
        const CRunResult run = RunWithHook(change->Point(), after, {}, outcome);
        const std::string differences =
            Compare(run, reference, outcome.find("while quitting") != std::string::npos);
        std::printf("crash point %s: %s, %s\n", name.c_str(), outcome.c_str(),
                    differences.empty() ? "pays as without the crash" : "FAILED");
        std::fflush(stdout);
        EXPECT_EQ(differences, "");
        passed += differences.empty();
        reached += outcome != "not reached";
    }
    std::printf("crash sweep: %d of %zu points passed (%d reached; %zu changes counted)\n", passed,
                points.size(), reached, changes.size());
}

}  // namespace
