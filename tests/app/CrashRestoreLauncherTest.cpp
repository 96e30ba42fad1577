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

// ---- The kill points ----

// The screen of a stage (state, period index) of the treatment that begins with that stage.
bool IsStage(const CLauncherSubject& subject, const CGameEvent& event, const char* firstStage,
             int32_t period, int32_t state)
{
    const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(&event);
    return go && subject.Current() == firstStage && go->m_period == period && go->m_state == state;
}

// A point of the session, reached by the run: true once the run stands there.
struct CKillPoint {
    const char* name;
    int connected;  // the clients connected before it
    std::function<bool(CLauncherRun&)> reach;
};

// In the welcome instances: clients 1 and 2 were welcomed, client 3 is at its welcome screen,
// client 4 has not come yet.
bool ReachWelcome(CLauncherRun& run)
{
    run.Hold([](int c, const CLauncherSubject& subject, const CGameEvent& event) {
        return c == 2 && IsStage(subject, event, "Welcome", 0, 13);
    });
    return run.Play([&] {
        return run.Client(0).acknowledged == 1 && run.Client(1).acknowledged == 1 &&
               run.Client(2).holding && run.ClientsFileField(2, 8) == "13";
    });
}

// In the public goods game's period (index p): clients 1 and 2 contributed (acknowledged),
// clients 3 and 4 are at the screen.
bool ReachHalfAPeriod(CLauncherRun& run, int32_t p)
{
    run.Hold([p](int c, const CLauncherSubject& subject, const CGameEvent& event) {
        return c >= 2 && IsStage(subject, event, "Contribution", p, 13);
    });
    return run.Play([&] {
        return run.Client(0).acknowledged == 1 + p + 1 && run.Client(1).acknowledged == 1 + p + 1 &&
               run.Client(2).holding && run.Client(3).holding;
    });
}

// Between the public goods game's periods: period p (index) has begun, nobody has seen it.
bool ReachPeriodStart(CLauncherRun& run, int32_t p)
{
    run.Hold([p](int, const CLauncherSubject& subject, const CGameEvent& event) {
        return IsStage(subject, event, "Contribution", p, 13);
    });
    return run.Play([&] {
        for (int c = 0; c < kClients; ++c)
            if (!run.Client(c).holding || run.ClientsFileField(c, 6) != std::to_string(p) ||
                run.ClientsFileField(c, 8) != "13")
                return false;
        return true;
    });
}

// In the ultimatum games' period (index p), between offer and answer: both proposers' offers
// are acknowledged, both responders are at the screen of the answer.
bool ReachOfferMade(CLauncherRun& run, int32_t p)
{
    run.Hold([p](int, const CLauncherSubject& subject, const CGameEvent& event) {
        return IsStage(subject, event, "Offer", p, 15);
    });
    return run.Play([&] {
        int responders = 0, proposers = 0;
        for (int c = 0; c < kClients; ++c) {
            if (run.Client(c).holding && run.ClientsFileField(c, 8) == "15")
                ++responders;
            else if (run.Client(c).acknowledged == 1 + 10 + p + 1)
                ++proposers;
        }
        return responders == 2 && proposers == 2;
    });
}

// In the payment questionnaire: clients 1 and 2 gave their addresses and were thanked, clients
// 3 and 4 are at the address form.
bool ReachAddresses(CLauncherRun& run)
{
    run.Hold([](int c, const CLauncherSubject&, const CGameEvent& event) {
        const auto* shown = dynamic_cast<const CGEMSDoQuester*>(&event);
        return c >= 2 && shown && dynamic_cast<const EEXQuesterAdress*>(shown->m_screen.get());
    });
    return run.Play([&] {
        return run.Client(0).subject.IsFinished() && run.Client(1).subject.IsFinished() &&
               run.ClientsFileField(0, 13) == "1" && run.ClientsFileField(1, 13) == "1" &&
               run.Client(2).holding && run.Client(3).holding;
    });
}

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
