// The crash sweeps: the README's launcher session made to fail at a change of its files, in the
// manner of crash tests of databases. The server's file calls have a hook
// (platform/FileChanges.h) that acts at a chosen creation, write, rename, unlink, link, truncate
// or sync of a file in the session's folder. The session is played once with the hook counting
// the changes; then, for each point of a sample of them, the session is played with the same
// inputs and made to fail there:
//   - a kill (SIGKILL) before or after the change;
//   - a power cut: the kill also undoes what no sync had made durable (bytes written since a
//     file's last sync, names changed since a folder's last sync);
//   - a full disk: that change and every later write and creation fail with ENOSPC, and the
//     server is killed a moment later;
//   - a single I/O error: that change fails with EIO, and the server is killed a moment later;
//   - a single I/O error that the server outlives: it holds and goes on by itself;
//   - a power cut after such a hold at the session's start, at a change of the public goods game.
// A killed session is restored with /RESTORE on a healthy disk and played on to its end. Every
// run must pay what the uncrashed run pays (the profits of every period in the data file, the
// payment file and the combined payment file, value for value), and no subject may be asked
// again for an input the server had acknowledged. A server whose disk failed tells the
// experimenter once, in one message, and nothing of the old messages of a lost write of its log
// or data file. A run that pays otherwise is kept for a look (KeepForALook).
//
// A point is named by the kind of change, the file's name after the session's name and the
// number of such changes before it ("rename:_clients.txt:7"), so that it names the same step of
// the session in every run, however the clients' inputs fall into the server's turns.
//
// Each test runs a sample of its points; VX_CRASH_SWEEP=all runs every point of the sample's
// kinds, VX_CRASH_SWEEP=every every change there is, and VX_CRASH_SWEEP_SHARD=k/n the k-th of n
// parts of either, VX_CRASH_SWEEP_CHANGES the points of a counting run made before
// (VX_CRASH_SWEEP=count with VX_CRASH_SWEEP_LOG): scripts/crash-sweep.sh runs them all in
// parallel.

#include "LauncherCrashRun.h"

#include "app/Restarter.h"
#include "platform/FileChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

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

// How a run is made to fail at its point.
enum class EFault {
    kill,      // SIGKILL before or after the change
    powerCut,  // the same, and what no sync made durable is undone
    fullDisk,  // the change and every later write and creation fail (ENOSPC), killed after
    oneError,  // the change fails once (EIO), killed after with a power cut
    outlived,  // the change fails once (EIO), and the server goes on by itself
    // The backup copy of the payment questionnaire fails once (EIO) at the start, the server
    // holds and goes on by itself; a power cut then comes at the change: SIGKILL before or after
    // it, and what no sync made durable undone.
    heldThenPowerCut,
};

// Where the held session of EFault::heldThenPowerCut fails first.
constexpr const char* kHeldAt = "sync:_payment.vxq.saving:1";

const char* FaultName(EFault fault)
{
    switch (fault) {
    case EFault::kill: return "crash";
    case EFault::powerCut: return "power cut";
    case EFault::fullDisk: return "full disk";
    case EFault::oneError: return "I/O error";
    case EFault::outlived: return "outlived I/O error";
    case EFault::heldThenPowerCut: return "power cut after a hold";
    }
    return "fault";
}

// The hook's environment for the fault at the point (empty: only counting).
std::vector<std::string> FaultEnvironment(EFault fault, const std::string& point, bool after)
{
    if (point.empty())
        return {};
    if (fault == EFault::heldThenPowerCut)
        return {"VX_FAIL_AT=" + std::string(kHeldAt), "VX_CRASH_AT=" + point,
                std::string("VX_CRASH_WHEN=") + (after ? "after" : "before"), "VX_POWER_CUT=1"};
    if (fault == EFault::kill || fault == EFault::powerCut) {
        std::vector<std::string> environment{
            "VX_CRASH_AT=" + point, std::string("VX_CRASH_WHEN=") + (after ? "after" : "before")};
        if (fault == EFault::powerCut)
            environment.push_back("VX_POWER_CUT=1");
        return environment;
    }
    std::vector<std::string> environment{"VX_FAIL_AT=" + point};
    if (fault == EFault::fullDisk)
        environment.insert(environment.end(), {"VX_FAIL_ERROR=ENOSPC", "VX_FAIL_MODE=full"});
    if (fault != EFault::outlived)
        environment.push_back("VX_FAIL_KILL_MS=1500");
    // A sync that failed lost its pages: the kill after it cuts the power too, so that a sync
    // that trusted the failed one leaves what it did not write again.
    if (fault == EFault::oneError)
        environment.push_back("VX_POWER_CUT=1");
    return environment;
}

// How often the text stands in the errors.
size_t Count(const std::string& errors, const std::string& text)
{
    size_t count = 0;
    for (size_t at = 0; (at = errors.find(text, at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// What a server whose disk failed told: each hold once (a server may hold, go on and hold again
// at a later turn), and no lost write of its log or data file. Empty when right.
std::string CheckDiskFailureMessages(const std::string& errors, const std::string& session)
{
    const size_t holds = Count(errors, "The session's files could not be written");
    const size_t resumed = Count(errors, "the session goes on.");
    if (holds > resumed + 1)
        return "the hold was told " + std::to_string(holds) + " times, and it went on " +
               std::to_string(resumed) + " times:\n" + errors;
    for (const std::string& lost :
         {session + ".gsf could not be written", session + ".xls could not be written",
          session + ".gsf could not be saved"})
        if (errors.find(lost) != std::string::npos)
            return "a lost write was told:\n" + errors;
    return {};
}

// What a run with a fault leaves for a look at the cause when it pays otherwise than the
// uncrashed run (KeepForALook).
struct CFaultRecord {
    std::vector<std::string> environment;       // the hook's settings of the failing server
    std::string changes;                        // the hook's log of that server's changes
    std::string failedServer;                   // what that server wrote to standard error
    std::string restoringServer;                // what the restoring server said of its restore
    std::string restoredClients;                // its clients file right after the restore
    std::map<std::string, std::string> killed;  // the killed session's files, as the kill left them
    std::map<std::string, std::string> end;     // every file at the end of the run
};

// What a run notes beside its result.
struct CRunNotes {
    std::string changesLog;  // the hook logs the changes into this file (empty: only with record)
    // How many changes were made when the first subject was shown the payment questionnaire, the
    // public goods game and the ultimatum game.
    size_t* questionnaireAt = nullptr;
    size_t* publicGoodsAt = nullptr;
    size_t* ultimatumAt = nullptr;
    std::string* failedServer = nullptr;  // what the server with the hook wrote to standard error
    CFaultRecord* record = nullptr;
    bool privateApart = false;  // the clients file in a folder of its own (KeepPrivateFilesApart)
};

// The lines of a file.
size_t LineCount(const std::string& path)
{
    std::ifstream in(path);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

// The session played with the hook set: failed at the point (empty: only counting into
// notes.changesLog), restored when it was killed, played to the end.
CRunResult RunWithFault(EFault fault, const std::string& point, bool after, std::string& outcome,
                        const CRunNotes& notes = {})
{
    CLauncherRun run;
    CTempDir logs;
    const std::string logPath = !notes.changesLog.empty() ? notes.changesLog
                                : notes.record            ? logs.File("changes.txt")
                                                          : std::string();
    const auto changesSoFar = [logPath](size_t* at) {
        if (at && *at == 0)
            *at = LineCount(logPath);
    };
    if (notes.questionnaireAt)
        run.OnFirstQuestionnaireScreen([&] { changesSoFar(notes.questionnaireAt); });
    if (notes.publicGoodsAt || notes.ultimatumAt)
        run.OnScreen([&](int, const CLauncherSubject& subject, const CGameEvent& event) {
            if (dynamic_cast<const CGEMS_PGX_GoStage*>(&event))
                changesSoFar(subject.Current() == "Contribution" ? notes.publicGoodsAt
                             : subject.Current() == "Offer"      ? notes.ultimatumAt
                                                                 : nullptr);
        });
    if (notes.privateApart)
        run.KeepPrivateFilesApart();
    std::vector<std::string> environment{"VX_CRASH_FOLDER=" + run.Folder().Path()};
    for (const std::string& entry : FaultEnvironment(fault, point, after))
        environment.push_back(entry);
    if (!logPath.empty())
        environment.push_back("VX_FILE_CHANGES_LOG=" + logPath);
    run.SetEnvironment(environment);
    // Whatever way the run ends, the record gets what it left.
    struct CRecorded {
        CLauncherRun& run;
        CFaultRecord* record;
        std::string logPath;
        ~CRecorded()
        {
            if (!record)
                return;
            record->changes = CTempDir::ReadBytes(logPath);
            record->killed = run.KilledFiles();
            record->end = run.FilesNow();
        }
    } recorded{run, notes.record, logPath};
    if (notes.record)
        notes.record->environment = environment;
    run.ExpectDeath(!point.empty() && fault != EFault::outlived);
    const bool started = run.Start();
    if (started && run.Connect(kClients))
        run.Play();
    const bool failing = fault != EFault::kill && fault != EFault::powerCut;
    // The faults whose kill comes a moment after the failure.
    const bool killedAfterFailure = fault == EFault::fullDisk || fault == EFault::oneError;
    const auto failed = [&] {
        return failing && run.Server().Errors().find(kFileHookFailureLine) != std::string::npos;
    };
    const auto noteFailedServer = [&] {
        if (notes.failedServer)
            *notes.failedServer = run.Server().Errors();
        if (notes.record)
            notes.record->failedServer = run.Server().Errors();
    };
    bool whileQuitting = false;
    if (!run.HasDied()) {
        if (!run.Failure().empty()) {
            noteFailedServer();
            return {{}, {}, {}, run.Failure()};
        }
        // The point may still come while the server quits.
        CRunResult result = run.Finish();
        noteFailedServer();
        if (!run.HasDied() && !(failed() && killedAfterFailure)) {
            outcome = fault == EFault::outlived && failed() ? "held and went on" : "not reached";
            if (outcome == "held and went on" &&
                run.Server().Errors().find("the session goes on") == std::string::npos)
                return {{}, {}, {}, "did not go on:\n" + run.Server().Errors()};
            if (failed())
                if (std::string told =
                        CheckDiskFailureMessages(run.Server().Errors(), run.Session());
                    !told.empty())
                    return {{}, {}, {}, told};
            return result;
        }
        whileQuitting = true;
    }
    noteFailedServer();
    if (failing)
        if (std::string told = CheckDiskFailureMessages(run.Server().Errors(), run.Session());
            !told.empty())
            return {{}, {}, {}, told};
    // Killed (or ended) at the point: restored by a server without the hook, on a healthy disk.
    run.SetEnvironment({});
    run.ExpectDeath(false);
    const bool beforeBanner = !started;
    // A server whose disk failed before its first turn reached the disk acknowledged nothing:
    // its session restores as the empty session it was, and the experimenter starts anew.
    const bool nothingAcknowledged = beforeBanner || run.Acknowledged() == 0;
    if (beforeBanner && run.Session().empty())
        run.SetSession(SessionInFolder(run.Folder(), "s0_"));
    run.Kill();
    outcome = whileQuitting ? "restored after a failure while quitting" : "restored";
    run.CountPaidAsFinished();
    const bool restored = !run.Session().empty() && run.Restore();
    if (notes.record) {
        notes.record->restoringServer = run.Errors();
        notes.record->restoredClients =
            CTempDir::ReadBytes(run.PrivateFile(run.Session() + "_clients.txt"));
    }
    if (!restored) {
        // Only a session that never got to serve a client may be refused: nothing of it was
        // lost, and the experimenter starts the session anew.
        if (!beforeBanner)
            return {{}, {}, {}, "the restore was refused: " + run.Failure()};
        outcome = "refused before the banner, started anew";
        run.ClearFailure();
        if (!run.StartFresh("f_"))
            return {{}, {}, {}, run.Failure()};
    } else if (run.Server().Errors().find(CRestarter::kStartedNothingLine) != std::string::npos) {
        if (!nothingAcknowledged)
            return {{}, {}, {}, "restored as an empty session: " + run.Server().Errors()};
        outcome = beforeBanner ? "restored empty before the banner, started anew"
                               : "restored empty before any input was acknowledged, started anew";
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

// The last count lines of a text.
std::string LastLines(const std::string& text, size_t count)
{
    const std::vector<std::string> lines = Lines(text);
    std::string last;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        last += lines[i] + "\n";
    return last;
}

// For a run that pays otherwise than the uncrashed one (none when passed): keeps what it left
// beside the test's output, in crash-sweep-kept/<point>-<process>-<n> under the working folder
// (the build folder; VX_CRASH_SWEEP_KEEP names another): killed/ the killed session's files as
// the kill left them, end/ every file at the end, the hook's log of the failing server's
// changes, what both servers said. Returns where, and what a look at the cause needs first:
// where the kill came and the changes before it, the clients files and the commit marker that
// the kill left, what the restore said and the clients file it wrote.
std::string KeepForALook(const CFaultRecord& record, const std::string& point, bool passed)
{
    namespace fs = std::filesystem;
    if (passed)
        return {};
    static int kept = 0;
    std::string name = point;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            c = '_';
    const char* base = std::getenv("VX_CRASH_SWEEP_KEEP");
    const fs::path folder =
        fs::path(base ? fs::path(base) : fs::current_path() / "crash-sweep-kept") /
        (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++kept));
    std::error_code error;
    fs::create_directories(folder / "killed", error);
    fs::create_directories(folder / "end", error);
    const auto keep = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    for (const auto& [path, bytes] : record.killed)
        keep(folder / "killed" / fs::path(path).filename(), bytes);
    for (const auto& [path, bytes] : record.end)
        keep(folder / "end" / fs::path(path).filename(), bytes);
    keep(folder / "changes.txt", record.changes);
    keep(folder / "failed-server.txt", record.failedServer);
    keep(folder / "restoring-server.txt", record.restoringServer);
    std::string environment;
    for (const std::string& entry : record.environment)
        environment += entry + "\n";
    keep(folder / "environment.txt", environment);

    std::string text = "\nkept for a look in " + folder.string() +
                       "\nthe failing server's hook:\n" + environment + "it said:\n";
    for (const std::string& line : Lines(record.failedServer))
        if (line.rfind("file hook: ", 0) == 0)
            text += line + "\n";
    text += "its last changes:\n" + LastLines(record.changes, 30);
    for (const auto& [path, bytes] : record.killed) {
        const std::string file = fs::path(path).filename().string();
        if (file.find("_clients") != std::string::npos || file.find("_commit") != std::string::npos)
            text += file + " as the kill left it:\n" + bytes + (bytes.empty() ? "(empty)\n" : "");
    }
    text += "the restore said:\n" + record.restoringServer + "the restored clients file:\n" +
            (record.restoredClients.empty() ? "(none yet)\n" : record.restoredClients);
    return text;
}

// The counting run: its result and the changes it made, named as the hook finds them again.
struct CReference {
    CRunResult result;
    std::vector<CChange> changes;
    // How many changes were made when the first subject was shown the payment questionnaire,
    // the public goods game and the ultimatum game.
    size_t questionnaireAt = 0;
    size_t publicGoodsAt = 0;
    size_t ultimatumAt = 0;
};

// The changes a hook's log lists, named as the hook finds them again.
std::vector<CChange> ReadChangesLog(const std::string& logPath)
{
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
    return ReadChanges(logPath, folder);
}

// The run without a fault, its changes counted into logPath; held: with the hold of
// EFault::heldThenPowerCut, which the server outlives (its changes are those that a power cut
// after the hold finds). VX_CRASH_SWEEP_CHANGES names the log of a counting run made before,
// whose changes are taken instead (the parts of a sweep then share one list of points).
CReference CountChanges(const std::string& logPath, bool held = false, bool privateApart = false)
{
    CReference reference;
    std::remove(logPath.c_str());
    std::string outcome;
    CRunNotes notes;
    notes.changesLog = logPath;
    notes.questionnaireAt = &reference.questionnaireAt;
    notes.publicGoodsAt = &reference.publicGoodsAt;
    notes.ultimatumAt = &reference.ultimatumAt;
    notes.privateApart = privateApart;
    reference.result = held ? RunWithFault(EFault::outlived, kHeldAt, false, outcome, notes)
                            : RunWithFault(EFault::kill, "", false, outcome, notes);
    EXPECT_EQ(reference.result.failure, "");
    if (held) {
        EXPECT_EQ(outcome, "held and went on");
    }
    EXPECT_EQ(Lines(reference.result.payment).size(), size_t(kClients + 2))
        << reference.result.payment;
    const char* shared = std::getenv("VX_CRASH_SWEEP_CHANGES");
    reference.changes = ReadChangesLog(shared ? shared : logPath);
    // Where the games began in that run (VX_CRASH_SWEEP=count keeps it beside its log).
    if (std::ifstream at(std::string(shared ? shared : "") + ".at"); shared && at)
        at >> reference.questionnaireAt >> reference.publicGoodsAt >> reference.ultimatumAt;
    EXPECT_GT(reference.changes.size(), 100u);
    return reference;
}

// The sample of a sweep's points, chosen after the counting run.
using CSampleOf = std::function<std::function<bool(const CChange&)>(const CReference&)>;

// The points of a sweep: the changes of the sample (every change with VX_CRASH_SWEEP=every),
// each with whether the fault comes after it; without VX_CRASH_SWEEP about count of them spread
// over the whole session. VX_CRASH_SWEEP_POINT names one ("rename:_clients.txt:7 after"), for a
// look at it; VX_CRASH_SWEEP_SHARD=k/n keeps the k-th of n parts.
std::vector<std::pair<const CChange*, bool>> ChoosePoints(
    const std::vector<CChange>& changes, const std::function<bool(const CChange&)>& sampled,
    size_t count, bool alternate)
{
    const char* sweep = std::getenv("VX_CRASH_SWEEP");
    const std::string mode = sweep ? sweep : "";
    std::vector<const CChange*> sample;
    for (const CChange& change : changes)
        if (mode == "every" || sampled(change))
            sample.push_back(&change);
    std::vector<std::pair<const CChange*, bool>> points;  // the change, the fault after it
    if (mode.empty()) {
        // count of them over the first 85% of the sample: the last occurrences of the files
        // written every turn lie beyond the changes of a run whose inputs fell into fewer turns
        // (on a loaded machine), which would not reach them.
        const size_t spread = sample.size() * 85 / 100;
        const size_t step = std::max<size_t>(1, spread / count);
        for (size_t i = 0; i < spread && points.size() < count; i += step)
            points.push_back({sample[i], alternate && (i / step) % 2 == 1});
    } else {
        for (size_t i = 0; i < sample.size(); ++i)
            points.push_back({sample[i], alternate && i % 2 == 1});
    }
    // VX_CRASH_SWEEP_WHEN=both: each point before and after its change.
    if (const char* when = std::getenv("VX_CRASH_SWEEP_WHEN");
        alternate && when && std::string(when) == "both") {
        std::vector<std::pair<const CChange*, bool>> both;
        for (const auto& [change, after] : points)
            for (bool at : {false, true})
                both.push_back({change, at});
        points.swap(both);
    }
    if (const char* one = std::getenv("VX_CRASH_SWEEP_POINT")) {
        const std::string wanted = one;
        points.clear();
        // A disk failure's point is named without "before" or "after".
        for (const CChange& change : changes)
            for (bool after : {false, true})
                if (change.Point() + (after ? " after" : " before") == wanted ||
                    (!after && change.Point() == wanted))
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
    return points;
}

// Runs the fault at each point and checks every run against the reference. The points reached
// must be nearly all of them: a point is named by its file and occurrence, which a run whose
// inputs fall into other turns may not reach, but a sweep that reaches few of its points tests
// little.
void Sweep(EFault fault, const CSampleOf& sampleOf, size_t count, bool alternate,
           bool privateApart = false)
{
    RegisterLauncherSessionClasses();
    CTempDir logs;
    // VX_CRASH_SWEEP_LOG keeps the counted changes in a file of that name.
    const char* kept = std::getenv("VX_CRASH_SWEEP_LOG");
    const CReference reference = CountChanges(kept ? kept : logs.File("changes.txt"),
                                              fault == EFault::heldThenPowerCut, privateApart);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // VX_CRASH_SWEEP=count: only the counting run (into VX_CRASH_SWEEP_LOG).
    if (const char* sweep = std::getenv("VX_CRASH_SWEEP"); sweep && std::string(sweep) == "count") {
        std::printf("%zu changes counted\n", reference.changes.size());
        if (kept)
            std::ofstream(std::string(kept) + ".at")
                << reference.questionnaireAt << " " << reference.publicGoodsAt << " "
                << reference.ultimatumAt << "\n";
        return;
    }
    const auto points = ChoosePoints(reference.changes, sampleOf(reference), count, alternate);
    ASSERT_FALSE(points.empty());
    size_t passed = 0, reached = 0;
    for (const auto& [change, after] : points) {
        const std::string name = change->Point() + (alternate ? after ? " after" : " before" : "");
        SCOPED_TRACE(name);
        std::string outcome;
        CFaultRecord record;
        CRunNotes notes;
        notes.record = &record;
        notes.privateApart = privateApart;
        const CRunResult run = RunWithFault(fault, change->Point(), after, outcome, notes);
        const std::string differences =
            Compare(run, reference.result, outcome.find("while quitting") != std::string::npos);
        std::printf("%s point %s: %s, %s\n", FaultName(fault), name.c_str(), outcome.c_str(),
                    differences.empty() ? "pays as without the fault" : "FAILED");
        std::fflush(stdout);
        EXPECT_EQ(differences, "") << KeepForALook(record, name, differences.empty());
        passed += differences.empty();
        reached += outcome != "not reached";
    }
    std::printf(
        "%s sweep: %zu of %zu points passed (%zu reached; %zu changes counted, public goods "
        "from change %zu on, the ultimatum game from %zu on, the questionnaire from %zu on)\n",
        FaultName(fault), passed, points.size(), reached, reference.changes.size(),
        reference.publicGoodsAt, reference.ultimatumAt, reference.questionnaireAt);
    EXPECT_EQ(passed, points.size());
    if (!std::getenv("VX_CRASH_SWEEP_POINT")) {
        EXPECT_GE(reached * 10, points.size() * 9) << "the sweep reached few of its points";
    }
}

bool IsRenameOrSync(const CChange& change)
{
    return change.kind == "rename" || change.kind == "sync";
}

// Every rename, sync and creation, and the writes of the sample.
bool IsPowerCutSampled(const CChange& change)
{
    return IsSampled(change) && change.kind != "unlink" && change.kind != "link" &&
           change.kind != "truncate";
}

// A sample that is the same for every run.
CSampleOf Always(bool (*sampled)(const CChange&))
{
    return [sampled](const CReference&) { return sampled; };
}

bool AnyChange(const CChange&) { return true; }

bool IsLogSync(const CChange& change) { return change.file == ".gsf" && change.kind == "sync"; }

// The changes of the public goods game (of them those that sampled takes): from the first
// subject's first screen of it to the first screen of the ultimatum game.
CSampleOf PublicGoods(bool (*sampled)(const CChange&) = AnyChange)
{
    return [sampled](const CReference& reference) {
        return std::function<bool(const CChange&)>(
            [first = reference.changes.data(), from = reference.publicGoodsAt,
             to = reference.ultimatumAt, sampled](const CChange& change) {
                const size_t at = size_t(&change - first);
                return at >= from && at < to && sampled(change);
            });
    };
}

bool IsMarkerCreation(const CChange& change)
{
    return change.kind == "create" && change.file == "_commit.txt.new";
}

// The backup copy of a document that a launch starts is part of the turn that registers the
// launch: the disk refusing its write, sync or rename holds the session, and the message names
// the copy. A server that outlives the failure goes on by itself once the disk takes the copy;
// one killed at the hold (a power cut with it) is restored to the last complete turn. Either
// run pays what the uncrashed session pays.
TEST(CrashSweep, ABackupCopyThatTheDiskRefusesHoldsTheSession)
{
    RegisterLauncherSessionClasses();
    CTempDir logs;
    const CReference reference = CountChanges(logs.File("changes.txt"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    struct CCase {
        const char* point;
        const char* copy;  // the name of the copy after the session's name
        EFault fault;
        const char* outcome;  // how the outcome begins (the launcher's files are read and backed
                              // up before any client comes: a killed session restores empty)
    };
    const CCase cases[] = {
        {"write:_ultimatum.vxt.saving:1", "_ultimatum.vxt", EFault::outlived, "held and went on"},
        {"sync:_ultimatum.vxt.saving:1", "_ultimatum.vxt", EFault::outlived, "held and went on"},
        {"rename:_payment.vxq:1", "_payment.vxq", EFault::outlived, "held and went on"},
        {"write:_public-goods.vxt.saving:1", "_public-goods.vxt", EFault::fullDisk, "restored"},
        {"sync:_payment.vxq.saving:1", "_payment.vxq", EFault::oneError, "restored"},
        {"rename:_ultimatum.vxt:1", "_ultimatum.vxt", EFault::oneError, "restored"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.point);
        // The session makes that change.
        ASSERT_TRUE(std::any_of(reference.changes.begin(), reference.changes.end(),
                                [&](const CChange& change) { return change.Point() == c.point; }));
        std::string outcome, errors;
        CFaultRecord record;
        CRunNotes notes;
        notes.failedServer = &errors;
        notes.record = &record;
        const CRunResult run = RunWithFault(c.fault, c.point, false, outcome, notes);
        // On a fast machine the session may end before the kill that follows the failure: it
        // comes while the server quits, as in the sweeps.
        const std::string differences =
            Compare(run, reference.result, outcome.find("while quitting") != std::string::npos);
        EXPECT_EQ(differences, "") << KeepForALook(record, c.point, differences.empty());
        EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
        // The hold's message names the copy.
        const std::string told = "The session's files could not be written: ";
        const size_t at = errors.find(told);
        ASSERT_NE(at, std::string::npos) << errors;
        const std::string named =
            errors.substr(at + told.size(), errors.find(" (", at) - at - told.size());
        EXPECT_TRUE(named.size() > std::strlen(c.copy) &&
                    named.compare(named.size() - std::strlen(c.copy), std::string::npos, c.copy) ==
                        0)
            << named;
    }
}

// A quit while the disk refuses a turn whose lines had reached the data file already (its log's
// sync fails, and keeps failing): the session gives the turn up, and its files go back to the
// last complete turn, the data file the experimenter reads byte for byte as it was before that
// turn. Where the disk refuses even that cut (every change fails), the data file keeps the
// lines, the turn's commit marker stays, and the quit's one message says so. Either way a
// restore on a healthy disk plays on and pays what the uncrashed session pays, and asks no
// subject again for an input it saw accepted.
TEST(CrashSweep, AQuitWhileTheDiskRefusesATurnCutsItsLinesFromTheDataFile)
{
    RegisterLauncherSessionClasses();
    std::string outcome;
    const CRunResult reference = RunWithFault(EFault::kill, "", false, outcome);
    ASSERT_EQ(reference.failure, "");
    struct CCase {
        const char* mode;  // how the disk fails from the turn's log sync on (FileChanges.h)
        bool cut;          // the disk takes the cut
    };
    for (const CCase& c : {CCase{"repeat", true}, CCase{"broken", false}}) {
        SCOPED_TRACE(c.mode);
        CLauncherRun run;
        CTempDir arm;
        const std::string armed = arm.File("armed");
        run.SetEnvironment({"VX_CRASH_FOLDER=" + run.Folder().Path(), "VX_FAIL_AT=sync:.gsf:1",
                            std::string("VX_FAIL_MODE=") + c.mode, "VX_FAIL_ARMED_BY=" + armed});
        ASSERT_TRUE(run.Start() && run.Connect(kClients)) << run.Failure();
        // In the public goods game's second period three subjects contributed; the fourth holds
        // back its contribution, which ends the period (the period's tables go to the data file).
        constexpr int32_t kPeriod = 1;
        run.Hold([](int client, const CLauncherSubject& subject, const CGameEvent& event) {
            return client == 3 && IsStage(subject, event, "Contribution", kPeriod, 13);
        });
        ASSERT_TRUE(run.Play([&] {
            for (int k = 0; k < 3; ++k)
                if (run.Client(k).acknowledged != 1 + kPeriod + 1)
                    return false;
            return run.Client(3).holding;
        })) << run.Failure();
        const std::string data = run.Folder().File(run.Session() + ".xls");
        const std::string complete = CTempDir::ReadBytes(data);
        std::ofstream(armed) << "armed\n";
        ASSERT_TRUE(run.Release(3)) << run.Failure();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (run.Server().Errors().find("The session's files could not be written") ==
                   std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The session holds, and the turn's lines reached the data file before the log's sync
        // failed.
        const std::string held = CTempDir::ReadBytes(data);
        ASSERT_GT(held.size(), complete.size()) << run.Server().Errors();
        ASSERT_EQ(held.compare(0, complete.size(), complete), 0);

        run.Server().Signal(SIGTERM);
        const int status = run.Server().Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string errors = run.Server().Errors();
        const std::string marker = run.Folder().File(run.Session() + "_commit.txt");
        EXPECT_EQ(Count(errors, "The session ends while its files cannot be written"), 1u)
            << errors;
        if (c.cut) {
            EXPECT_EQ(CTempDir::ReadBytes(data), complete);
            EXPECT_NE(errors.find("the files stay as they were then"), std::string::npos) << errors;
        } else {
            EXPECT_EQ(CTempDir::ReadBytes(data), held);
            EXPECT_TRUE(std::filesystem::exists(marker));
            // The files that keep part of it are named, the data file among them.
            const std::string refused = "refused to cut it away from ";
            const size_t named = errors.find(refused);
            ASSERT_NE(named, std::string::npos) << errors;
            EXPECT_NE(errors.substr(named, errors.find(" (", named) - named).find(data),
                      std::string::npos)
                << errors;
            EXPECT_NE(errors.find("The commit marker " + marker + " stays"), std::string::npos)
                << errors;
        }

        run.SetEnvironment({});
        run.Kill();
        ASSERT_TRUE(run.Restore()) << run.Failure();
        ASSERT_TRUE(run.Connect(kClients) && run.Play()) << run.Failure();
        EXPECT_EQ(run.AskedAgain(), 0);
        EXPECT_EQ(Compare(run.Finish(), reference, false), "");
    }
}

TEST(CrashSweep, AKillAtAnyChangeOfTheFilesRestoresToWhatTheUncrashedSessionPays)
{
    Sweep(EFault::kill, Always(IsSampled), 20, true);
}

// What no sync made durable is gone after a power cut: the commit never tells a client of a
// turn whose files a power cut could take back.
TEST(CrashSweep, APowerCutAtAnyChangeRestoresToWhatTheUncrashedSessionPays)
{
    Sweep(EFault::powerCut, Always(IsPowerCutSampled), 10, true);
}

// From any change on the disk is full: the server holds, and what it told the clients was safe
// is on the disk.
TEST(CrashSweep, AFullDiskFromAnyChangeOnLosesNoAcknowledgedInput)
{
    Sweep(EFault::fullDisk, Always(AnyChange), 6, false);
}

// One I/O error at a rename or a sync, and a power cut a moment later: the server holds, and a
// failed sync is not trusted (what it lost is written again before the next one).
TEST(CrashSweep, AnIoErrorAtAnyRenameOrSyncLosesNoAcknowledgedInput)
{
    Sweep(EFault::oneError, Always(IsRenameOrSync), 6, false);
}

// The session holds at its start (the disk refuses the backup copy of the payment
// questionnaire once), goes on by itself, and the power is cut later, at a change of the public
// goods game: the held turn's attempts are all on the disk or none of them, and the restore
// pays what the uncrashed session pays. (The same hold killed a moment after the failure, as
// ABackupCopyThatTheDiskRefusesHoldsTheSession does, lands wherever play stands then.)
TEST(CrashSweep, APowerCutAfterAHoldRestoresToWhatTheUncrashedSessionPays)
{
    Sweep(EFault::heldThenPowerCut, PublicGoods(), 4, true);
}

// The clients file in a folder of its own (/PRIVDIR, a disk of its own in a lab): a turn that
// stages it syncs that folder before it writes its commit marker. The marker of the turn before,
// removed since, must not come back beside the new staged file, or a restore would take that
// file for the turn before's and read the clients of a turn whose log records never reached the
// disk. A power cut right before each marker of the public goods game restores to what the
// uncrashed session pays.
TEST(CrashSweep, APowerCutBeforeAMarkerKeepsAClientsFileInAFolderOfItsOwnToItsTurn)
{
    Sweep(EFault::powerCut, PublicGoods(IsMarkerCreation), 4, false, true);
}

// One I/O error that the server outlives: it holds, tries again, goes on by itself, and the
// session pays as without it.
TEST(CrashSweep, AServerThatOutlivesAnIoErrorGoesOnByItself)
{
    Sweep(EFault::outlived, Always(IsLogSync), 2, false);
}

}  // namespace
