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

#include "LauncherSubject.h"
#include "ServerProcess.h"
#include "TempDir.h"

#include "protocol/SessionMessages.h"
#include "protocol/TestClient.h"
#include "treatment/questionnaire/Quester.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vxtest;

namespace {

const std::string kExamples = VX_SOURCE_DIR "/examples";
constexpr int kClients = 4;

// Fields of a line (tab-separated, its line end removed).
std::vector<std::string> Fields(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');)
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of a sorted list that the other sorted list lacks, one a line.
std::string Difference(const std::vector<std::string>& lines,
                       const std::vector<std::string>& other)
{
    std::vector<std::string> only;
    std::set_difference(lines.begin(), lines.end(), other.begin(), other.end(),
                        std::back_inserter(only));
    std::string text;
    for (const std::string& line : only)
        text += line + "\n";
    return text;
}

// The variables of the tables that a session's course must not change, whatever the order in
// which the clients' inputs of a stage came ("GroupContribution", the sum when a subject
// contributed, depends on it): in "subjects" of every treatment what the subjects entered and
// what they earned, in the session's "clients" at the end what each client is paid.
const std::map<std::string, std::vector<std::string>>& ComparedVariables()
{
    static const std::map<std::string, std::vector<std::string>> variables = {
        {"subjects",
         {"Period", "Subject", "ClientNumber", "Group", "Type", "Participate", "Contribution",
          "Offer", "OfferReceived", "Accept", "Profit", "TotalProfit"}},
        {"clients", {"ClientNumber", "ClientName", "FinalProfit", "MoneyEarned", "Progress"}}};
    return variables;
}

// Those variables of every row of a session data file, as "treatment table name=value ...",
// sorted; the session's own tables only from the quit (treatment -1), the treatments' own
// tables from every treatment.
std::vector<std::string> Profits(const std::string& dataFile)
{
    std::vector<std::string> rows;
    std::map<std::string, std::vector<std::string>> headers;  // by "treatment table"
    for (const std::string& line : Lines(dataFile)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 4)
            continue;
        const auto compared = ComparedVariables().find(f[2]);
        if (compared == ComparedVariables().end() || (f[2] == "clients") != (f[1] == "-1"))
            continue;
        const std::string key = f[1] + "\t" + f[2];
        // A table's header line names its variables; its rows follow it.
        if (std::find(f.begin(), f.end(), compared->second.front()) != f.end()) {
            headers[key].assign(f.begin() + 3, f.end());
            continue;
        }
        const std::vector<std::string>& header = headers[key];
        std::string row = key;
        for (const std::string& variable : compared->second) {
            const auto at = std::find(header.begin(), header.end(), variable);
            if (at != header.end() && size_t(at - header.begin()) + 3 < f.size())
                row += "\t" + variable + "=" + f[size_t(at - header.begin()) + 3];
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What a run leaves that must not depend on a crash.
struct CRunResult {
    // Profits: what the session data file shows of every period's profits (see Profits).
    std::vector<std::string> tables;
    // The payment file and the combined payment file, the session's own file name in the last
    // line replaced by "<file>".
    std::string payment;
    std::string combo;
    std::string failure;  // empty when the run played to its end
};

// A screen that a subject holds back: it is not answered before the kill (the server shows it
// again once restored).
using CHoldRule = std::function<bool(int client, const CLauncherSubject&, const CGameEvent&)>;

struct CScripted {
    explicit CScripted(int client) : subject(client, true) {}
    CLauncherSubject subject;
    std::unique_ptr<CTestClient> connection;
    int acknowledged = 0;  // the unlocks it got: its acknowledged inputs
    bool holding = false;
    std::string last;  // what the server sent last
};

// One session of the launcher, over one or more server processes in one folder.
class CLauncherRun {
public:
    CLauncherRun()
    {
        for (int c = 0; c < kClients; ++c)
            m_clients.emplace_back(c);
    }

    // The first server: the launcher from the examples, as ./run.sh starts it.
    bool Start()
    {
        return StartServer("s0_", {"/treatmentdir", kExamples, "/treatment", "launcher.txt"});
    }
    // A server that restores the session of the server before it, with the folder and nothing
    // else that the restore does not read from the session info file.
    bool Restore()
    {
        const std::string info = m_dir.File(m_session + "_sessioninfo.txt");
        const std::string prefix = "s" + std::to_string(++m_restores) + "_";
        if (!StartServer(prefix, {"/RESTORE", info}))
            return false;
        // It says what it restored.
        const std::string said = "varnex: Session " + m_killedSession + " is restored.";
        if (m_server->Errors().find(said) == std::string::npos)
            return Fail("not said: " + said);
        return true;
    }
    void Kill()
    {
        m_server->Signal(SIGKILL);
        m_server->Wait();
        m_killedSession = m_session;
        for (const std::string& name : m_dir.Entries())
            if (name.find(m_session) != std::string::npos)
                m_killedFiles[name] = m_dir.Read(name);
        for (CScripted& client : m_clients) {
            client.connection.reset();
            client.holding = false;
        }
        m_hold = nullptr;
    }

    // Connects the clients (by number, each once the one before it is known to the server).
    bool Connect(int count)
    {
        for (int c = 0; c < count; ++c) {
            CScripted& client = m_clients[size_t(c)];
            client.connection = std::make_unique<CTestClient>();
            if (!client.connection->Connect(uint16_t(7000 + m_channel)) ||
                !client.connection->Send(client.subject.Hello()))
                return Fail("no connection for client " + std::to_string(c));
            if (!client.connection->WaitFor<CGEMSFirstInfoToClient>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)))
                return Fail("not answered: client " + std::to_string(c));
            for (std::unique_ptr<CGameEvent>& event : client.connection->GetPassed())
                Handle(c, std::move(event));
            client.connection->GetPassed().clear();
        }
        return true;
    }

    void Hold(CHoldRule rule) { m_hold = std::move(rule); }

    // Plays until reached() holds, or (without it) until every connected subject is finished.
    bool Play(const std::function<bool()>& reached = nullptr)
    {
        auto heard = std::chrono::steady_clock::now();
        for (;;) {
            if (reached ? reached() : AllFinished())
                return true;
            bool any = false;
            for (int c = 0; c < kClients; ++c) {
                CScripted& client = m_clients[size_t(c)];
                if (!client.connection)
                    continue;
                std::unique_ptr<CGameEvent> event =
                    client.connection->Receive(std::chrono::milliseconds(5));
                if (!event) {
                    if (client.connection->IsEnded() || client.connection->IsDamaged())
                        return Fail("connection of client " + std::to_string(c) + " ended");
                    continue;
                }
                any = true;
                Handle(c, std::move(event));
            }
            if (any)
                heard = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - heard > kPatience)
                return Fail("nothing more came\n" + Standing() + SessionTablesAtTheEnd());
        }
    }

    // Ends the last server with SIGTERM and takes what its session left.
    CRunResult Finish()
    {
        CRunResult result;
        m_server->Signal(SIGTERM);
        const int status = m_server->Wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Fail("exit status " + std::to_string(status));
        // The files of the killed sessions were only read.
        for (const auto& [name, content] : m_killedFiles)
            if (m_dir.Read(name) != content)
                Fail("a file of a killed session changed: " + name);
        result.failure = m_failure;
        result.tables = Profits(m_dir.Read(m_session + ".xls"));
        result.payment = WithoutOwnName(m_dir.Read(m_session + ".pay"));
        result.combo = WithoutOwnName(m_dir.Read(m_session + "-combo.pay"));
        return result;
    }

    // ---- What the subjects and the files show ----
    const CScripted& Client(int c) const { return m_clients[size_t(c)]; }
    bool AllFinished() const
    {
        for (const CScripted& client : m_clients)
            if (!client.subject.IsFinished())
                return false;
        return true;
    }
    // The client's line of the clients file, by the field numbers of CClientMatcher's file:
    // 4 treatment number, 6 period, 8 state, 11 questionnaire screen, 13 address given.
    std::string ClientsFileField(int client, size_t field) const
    {
        const std::string name = m_clients[size_t(client)].subject.Name();
        for (const std::string& line : Lines(m_dir.Read(m_session + "_clients.txt"))) {
            const std::vector<std::string> f = Fields(line);
            if (!f.empty() && f[0] == name)
                return field < f.size() ? f[field] : std::string();
        }
        return {};
    }
    const std::string& Failure() const { return m_failure; }
    // The session's own tables ("treatments" says why each launch waits, "clients" where each
    // client stands), as the server writes them when it is ended: for a failure's text.
    std::string SessionTablesAtTheEnd()
    {
        m_server->Signal(SIGTERM);
        m_server->Wait();
        std::string text;
        for (const std::string& line : Lines(m_dir.Read(m_session + ".xls"))) {
            const std::vector<std::string> f = Fields(line);
            if (f.size() > 3 && f[1] == "-1" && (f[2] == "treatments" || f[2] == "clients"))
                text += line + "\n";
        }
        return text;
    }
    // Where each subject stands, for a failure's text.
    std::string Standing() const
    {
        std::string text;
        for (const CScripted& client : m_clients)
            text += client.subject.Name() + ": in \"" + client.subject.Current() + "\", " +
                    std::to_string(client.acknowledged) + " acknowledged" +
                    (client.holding ? ", holding" : "") +
                    (client.subject.IsFinished() ? ", finished" : "") + ", last " +
                    client.last + "\n";
        return text;
    }
    std::string Errors() const { return m_server ? m_server->Errors() : std::string(); }

    bool Fail(const std::string& text)
    {
        if (m_failure.empty())
            m_failure = text + (m_server ? "\n" + m_server->Errors() : std::string());
        return false;
    }

private:
    bool StartServer(const std::string& prefix, std::vector<std::string> more)
    {
        std::vector<std::string> arguments{"/DIR", m_dir.Path(), "/SESSIONPREFIX", prefix};
        arguments.insert(arguments.end(), more.begin(), more.end());
        m_server = vxtest::StartServer(m_work.Path(), arguments, m_channel);
        if (!m_server || !m_server->WaitForOutput(kReady))
            return Fail("no server " + prefix);
        m_session = SessionOf(m_server->Output());
        return true;
    }

    void Handle(int c, std::unique_ptr<CGameEvent> event)
    {
        CScripted& client = m_clients[size_t(c)];
        client.last = event->GetRuntimeClass()->m_lpszClassName;
        if (const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(event.get()))
            client.last += " " + std::to_string(go->m_period) + " " + std::to_string(go->m_state);
        if (dynamic_cast<const CGEMS_PGX_Unlock*>(event.get()))
            ++client.acknowledged;
        if (m_hold && m_hold(c, client.subject, *event)) {
            client.holding = true;
            return;
        }
        if (std::unique_ptr<CGameEvent> answer = client.subject.OnEvent(*event))
            if (!client.connection->Send(*answer))
                Fail("not sent by client " + std::to_string(c));
    }

    std::string WithoutOwnName(std::string text) const
    {
        const std::string own = m_dir.Path() + "/" + m_session;
        for (size_t at; (at = text.find(own)) != std::string::npos;)
            text.replace(at, own.size(), "<file>");
        return text;
    }

    CTempDir m_work;  // the processes' working folder
    CTempDir m_dir;   // the session's folder (/DIR)
    std::vector<CScripted> m_clients;
    std::unique_ptr<CServerProcess> m_server;
    int m_channel = 0;
    std::string m_session;
    std::string m_killedSession;
    std::map<std::string, std::string> m_killedFiles;  // by name, as the kill left them
    int m_restores = 0;
    CHoldRule m_hold;
    std::string m_failure;
};

// ---- The kill points ----

// The screen of a stage (state, period index) of the treatment that begins with that stage.
bool IsStage(const CLauncherSubject& subject, const CGameEvent& event, const char* firstStage,
             int32_t period, int32_t state)
{
    const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(&event);
    return go && subject.Current() == firstStage && go->m_period == period &&
           go->m_state == state;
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
        return run.Client(0).acknowledged == 1 + p + 1 &&
               run.Client(1).acknowledged == 1 + p + 1 && run.Client(2).holding &&
               run.Client(3).holding;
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
        {welcome},       {halfAPeriod}, {betweenPeriods},
        {offerMade},     {addresses},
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
            << "only after the restore:\n" << Difference(restored.tables, reference.tables)
            << "only without a crash:\n" << Difference(reference.tables, restored.tables);
    }
}

} // namespace
