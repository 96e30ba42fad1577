// The README's launcher session (examples/launcher.txt: welcome, public goods, ultimatum,
// payment questionnaire) killed with SIGKILL and restored must pay what the same session pays
// without a crash. Four scripted subjects (LauncherSubject.h, with inputs that differ from
// period to period) play it against `varnex` processes; the same inputs are played once without
// a crash, and then once for each kill point of the table below: the server is killed when the
// subjects and the session's files show the point reached, a new server restores the session
// from the files the killed one left (as the README's example does, without /TREATMENTDIR), the
// subjects connect again under their names and play on to the end. The profits of every period
// in the last server's data file, its payment file and its combined payment file must then be
// the uncrashed run's, value for value.
//
// Each kill point is reached deterministically: the subjects that are to wait hold back the
// screen that would make them answer (they never see it before the kill), the others go on
// until the server acknowledged their inputs (unlocks) or showed them a screen, and where the
// restore reads a state from the clients file, the test waits until that file shows it.

#include "LauncherCrashRun.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// A run of the session with the same inputs, killed and restored at each of the points.
CRunResult RunKilledAt(const std::vector<CKillPoint>& points)
{
    CLauncherRun run;
    if (!run.Start() || !run.Connect(points.empty() ? kClients : points.front().connected))
        return {{}, {}, {}, run.Failure()};
    for (const CKillPoint& point : points) {
        if (!point.reach(run))
            return {{}, {}, {}, std::string(point.name) + ": " + run.Failure()};
        run.Kill();
        if (!run.Restore() || !run.Connect(kClients))
            return {{}, {}, {}, std::string(point.name) + " restored: " + run.Failure()};
    }
    run.Hold(nullptr);
    if (!run.Play())
        return {{}, {}, {}, "to the end: " + run.Failure()};
    return run.Finish();
}

// Every kill point in one test: they share the uncrashed run.
TEST(CrashRestoreLauncher, KilledAndRestoredSessionsPayWhatTheUncrashedSessionPays)
{
    RegisterLauncherSessionClasses();
    const CRunResult reference = RunKilledAt({});
    ASSERT_EQ(reference.failure, "");
    // The reference is a whole session: all four paid, every period's profits in its tables.
    ASSERT_EQ(Lines(reference.payment).size(), size_t(kClients + 2)) << reference.payment;
    ASSERT_FALSE(reference.tables.empty());

    const CKillPoint welcome{"welcome", 3, ReachWelcome};
    const CKillPoint halfAPeriod{"half a period", kClients,
                                 [](CLauncherRun& run) { return ReachHalfAPeriod(run, 4); }};
    const CKillPoint betweenPeriods{"between periods", kClients,
                                    [](CLauncherRun& run) { return ReachPeriodStart(run, 6); }};
    const CKillPoint offerMade{"offer made", kClients,
                               [](CLauncherRun& run) { return ReachOfferMade(run, 1); }};
    const CKillPoint addresses{"addresses", kClients, ReachAddresses};
    const CKillPoint earlyHalfPeriod{"half the third period", kClients,
                                     [](CLauncherRun& run) { return ReachHalfAPeriod(run, 2); }};
    const CKillPoint laterPeriodStart{"start of the eighth period", kClients,
                                      [](CLauncherRun& run) { return ReachPeriodStart(run, 7); }};
    const std::vector<std::vector<CKillPoint>> cases = {
        {welcome},
        {halfAPeriod},
        {betweenPeriods},
        {offerMade},
        {addresses},
        // Twice in one session: the ultimatum and the questionnaire are launched after the
        // second restore, from the treatment folder that the first one kept.
        {earlyHalfPeriod, laterPeriodStart},
    };
    for (const std::vector<CKillPoint>& points : cases) {
        std::string name;
        for (const CKillPoint& point : points)
            name += std::string(name.empty() ? "" : ", ") + point.name;
        SCOPED_TRACE(name);
        const CRunResult restored = RunKilledAt(points);
        ASSERT_EQ(restored.failure, "");
        EXPECT_EQ(restored.payment, reference.payment);
        EXPECT_EQ(restored.combo, reference.combo);
        EXPECT_EQ(restored.tables, reference.tables)
            << "only after the restore:\n"
            << Difference(restored.tables, reference.tables) << "only without a crash:\n"
            << Difference(reference.tables, restored.tables);
    }
}

}  // namespace
