#pragma once
// One run of the README's launcher session (examples/launcher.txt: welcome, public goods,
// ultimatum, payment questionnaire) over one or more `varnex` processes in one folder, with four
// scripted subjects (LauncherSubject.h, inputs that differ from period to period), for the tests
// that kill the server and restore the session: what the run leaves (the profits of every period
// in the last server's data file, its payment file and its combined payment file) must be what
// the same run leaves without a crash.

#include "LauncherSubject.h"
#include "ServerProcess.h"
#include "TempDir.h"

#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/TestClient.h"
#include "treatment/questionnaire/Quester.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace vxtest {

inline const std::string kExamples = VX_SOURCE_DIR "/examples";
inline constexpr int kClients = 4;

// Fields of a line (tab-separated, its line end removed).
inline std::vector<std::string> Fields(std::string line)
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

inline std::vector<std::string> Lines(const std::string& text)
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
inline std::string Difference(const std::vector<std::string>& lines,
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
inline const std::map<std::string, std::vector<std::string>>& ComparedVariables()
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
inline std::vector<std::string> Profits(const std::string& dataFile)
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
    std::unique_ptr<CGameEvent> held;  // the screen it holds back
    std::string last;                  // what the server sent last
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
    bool Start() { return StartServer("s0_", LauncherArguments()); }
    // The clients file, the address and payment files go to a folder of their own (/PRIVDIR
    // "private" in the session's folder), as a lab keeps them on a disk of their own; call it
    // before Start.
    void KeepPrivateFilesApart()
    {
        std::filesystem::create_directory(m_dir->File("private"));
        m_private = true;
    }
    // A server that restores the session of the server before it, started in another folder
    // than the session's with nothing but the full path of the session info file: the restore
    // takes the session's folders from it. (The restoring session's own log and info file go
    // to that other folder.)
    bool Restore()
    {
        const std::string info = InfoFile();
        const std::string prefix = "s" + std::to_string(++m_restores) + "_";
        if (!StartServer(prefix, {"/RESTORE", info}, false))
            return false;
        // It says what it restored.
        const std::string said = "varnex: Session " + m_killedSession + " is restored.";
        if (m_server->Errors().find(said) == std::string::npos)
            return Fail("not said: " + said);
        return true;
    }
    void Kill()
    {
        if (!m_server->HasEnded())
            m_server->Signal(SIGKILL);
        m_server->Wait();
        m_killedSession = m_session;
        // A server that removed its session's files before its banner leaves no session (and
        // the files it leaves, its address file, are the next server's).
        for (const std::string& path : FilePaths())
            if (!m_session.empty() && path.find(m_session) != std::string::npos)
                m_killedFiles[path] = CTempDir::ReadBytes(path);
        for (CScripted& client : m_clients) {
            client.connection.reset();
            client.holding = false;
            client.held.reset();
            client.subject.ForgetUnacknowledged();
        }
        m_hold = nullptr;
        m_died = false;
    }

    // Connects the clients (by number, each once the one before it is known to the server).
    bool Connect(int count)
    {
        for (int c = 0; c < count; ++c) {
            CScripted& client = m_clients[size_t(c)];
            client.connection = std::make_unique<CTestClient>();
            if (!client.connection->Connect(uint16_t(7000 + m_channel)) ||
                !client.connection->Send(client.subject.Hello()))
                return !Died() && Fail("no connection for client " + std::to_string(c));
            if (!client.connection->WaitFor<CGEMSFirstInfoToClient>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)))
                return !Died() && Fail("not answered: client " + std::to_string(c));
            for (std::unique_ptr<CGameEvent>& event : client.connection->GetPassed())
                Handle(c, std::move(event));
            client.connection->GetPassed().clear();
        }
        return true;
    }

    void Hold(CHoldRule rule) { m_hold = std::move(rule); }
    // The subject answers the screen it held back, as it would have at once.
    bool Release(int c)
    {
        CScripted& client = m_clients[size_t(c)];
        if (!client.held)
            return Fail("client " + std::to_string(c) + " holds no screen");
        client.holding = false;
        const std::unique_ptr<CGameEvent> held = std::move(client.held);
        if (std::unique_ptr<CGameEvent> answer = client.subject.OnEvent(*held))
            if (!client.connection->Send(*answer))
                return Fail("not sent by client " + std::to_string(c));
        return true;
    }
    // Called with every message a subject gets, before it answers.
    void OnScreen(std::function<void(int client, const CLauncherSubject&, const CGameEvent&)> seen)
    {
        m_onScreen = std::move(seen);
    }
    // Called once, when the first subject is shown a screen of a questionnaire.
    void OnFirstQuestionnaireScreen(std::function<void()> reached)
    {
        m_onQuestionnaire = std::move(reached);
    }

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
                        return !Died() &&
                               Fail("connection of client " + std::to_string(c) + " ended");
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

    // Whether the server ended by itself (killed at a point of its own, or never started):
    // only when the run expects that (ExpectDeath); the Connect or Play that saw it then
    // returns false without a failure (Fail always returns false).
    bool Died()
    {
        if (!m_expectDeath || !m_server)
            return false;
        // A killed process closes its connections before it can be waited for.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!m_server->HasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_died = m_server->HasEnded();
        return m_died;
    }
    bool HasDied() const { return m_died; }
    void ExpectDeath(bool expect) { m_expectDeath = expect; }
    // The environment of the next server started ("NAME=value").
    void SetEnvironment(std::vector<std::string> environment)
    {
        m_environment = std::move(environment);
    }
    // A server of its own for the session, with the launcher from the examples (after a kill
    // that left nothing to restore); its files get the prefix.
    bool StartFresh(const std::string& prefix) { return StartServer(prefix, LauncherArguments()); }
    // The info file of the session of the last server (in the session's folder or, when the
    // server was started in another, there).
    std::string InfoFile() const
    {
        const std::string info = m_dir->File(m_session + "_sessioninfo.txt");
        return std::filesystem::exists(info) ? info : m_work.File(m_session + "_sessioninfo.txt");
    }
    // A restore that the server refused: what it said, or empty when it restored.
    const std::string& Session() const { return m_session; }
    CServerProcess& Server() { return *m_server; }
    const CTempDir& Folder() const { return *m_dir; }
    // The session's folder moves to another place (another disk, the lab's other computer): its
    // files go into a new folder and the old one is removed.
    void MoveSessionFolder()
    {
        auto moved = std::make_unique<CTempDir>();
        std::map<std::string, std::string> killed;
        for (auto& [path, content] : m_killedFiles)
            killed[path.rfind(m_dir->Path() + "/", 0) == 0
                       ? moved->File(path.substr(m_dir->Path().size() + 1))
                       : path] = std::move(content);
        m_killedFiles = std::move(killed);
        for (const std::string& name : m_dir->Entries())
            std::filesystem::rename(m_dir->File(name), moved->File(name));
        m_dir = std::move(moved);
    }
    // The files of the killed sessions as the kills left them, by path.
    const std::map<std::string, std::string>& KilledFiles() const { return m_killedFiles; }
    // Every file of the session's folder and of the servers' working folder now, by path.
    std::map<std::string, std::string> FilesNow() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& path : FilePaths())
            files[path] = CTempDir::ReadBytes(path);
        return files;
    }
    // The inputs the server acknowledged (the unlocks the subjects got), over every server.
    int Acknowledged() const
    {
        int count = 0;
        for (const CScripted& client : m_clients)
            count += client.acknowledged;
        return count;
    }
    // How often a subject was asked again for an input the server had acknowledged.
    int AskedAgain() const
    {
        int count = 0;
        for (const CScripted& client : m_clients)
            count += client.subject.AskedAgain();
        return count;
    }

    // Ends the last server with SIGTERM and takes what its session left.
    CRunResult Finish()
    {
        CRunResult result;
        m_server->Signal(SIGTERM);
        const int status = m_server->Wait();
        // Killed at a point of its own while it quit.
        if (m_expectDeath && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            m_died = true;
            return result;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Fail("exit status " + std::to_string(status));
        // The files of the killed sessions were only read.
        for (const auto& [path, content] : m_killedFiles)
            if (CTempDir::ReadBytes(path) != content)
                Fail("a file of a killed session changed: " + path);
        result.failure = m_failure;
        result.tables = Profits(m_dir->Read(m_session + ".xls"));
        result.payment = WithoutOwnName(CTempDir::ReadBytes(PrivateFile(m_session + ".pay")));
        result.combo = WithoutOwnName(CTempDir::ReadBytes(PrivateFile(m_session + "-combo.pay")));
        return result;
    }

    // ---- What the subjects and the files show ----
    const CScripted& Client(int c) const { return m_clients[size_t(c)]; }
    CScripted& Client(int c) { return m_clients[size_t(c)]; }
    bool AllFinished() const
    {
        for (int c = 0; c < kClients; ++c) {
            const CScripted& client = m_clients[size_t(c)];
            if (client.subject.IsFinished())
                continue;
            // A subject whose address the server has (the clients file says so) is done: the
            // questionnaire let it go with its last screen, which a client whose server was
            // killed before that screen was sent does not get again from the restored one.
            if (!m_paidIsFinished || !client.subject.IsPaid() || ClientsFileField(c, 13) != "1")
                return false;
        }
        return true;
    }
    void CountPaidAsFinished() { m_paidIsFinished = true; }
    // The client's line of the clients file, by the field numbers of CClientMatcher's file:
    // 4 treatment number, 6 period, 8 state, 11 questionnaire screen, 13 address given.
    std::string ClientsFileField(int client, size_t field) const
    {
        const std::string name = m_clients[size_t(client)].subject.Name();
        for (const std::string& line :
             Lines(CTempDir::ReadBytes(PrivateFile(m_session + "_clients.txt")))) {
            const std::vector<std::string> f = Fields(line);
            if (!f.empty() && f[0] == name)
                return field < f.size() ? f[field] : std::string();
        }
        return {};
    }
    const std::string& Failure() const { return m_failure; }
    void ClearFailure() { m_failure.clear(); }
    // The session of a server that died before it said its name (found by its files).
    void SetSession(const std::string& session) { m_session = session; }
    // The session's own tables ("treatments" says why each launch waits, "clients" where each
    // client stands), as the server writes them when it is ended: for a failure's text.
    std::string SessionTablesAtTheEnd()
    {
        m_server->Signal(SIGTERM);
        m_server->Wait();
        std::string text;
        for (const std::string& line : Lines(m_dir->Read(m_session + ".xls"))) {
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
                    (client.subject.IsFinished() ? ", finished" : "") + ", last " + client.last +
                    "\n";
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
public:
    bool StartServer(const std::string& prefix, std::vector<std::string> more,
                     bool inSessionFolder = true)
    {
        std::vector<std::string> arguments{"/SESSIONPREFIX", prefix};
        if (inSessionFolder)
            arguments.insert(arguments.begin(), {"/DIR", m_dir->Path()});
        arguments.insert(arguments.end(), more.begin(), more.end());
        m_server = vxtest::StartServer(m_work.Path(), arguments, m_channel, m_environment);
        if (!m_server || !m_server->WaitForOutput(kReady)) {
            if (m_server)
                Died();
            if (m_died)
                return false;
            return Fail("no server " + prefix);
        }
        m_session = SessionOf(m_server->Output());
        return true;
    }

    // The path of a file of the folder of the clients file, the address and payment files.
    std::string PrivateFile(const std::string& name) const
    {
        return m_dir->File(m_private ? "private/" + name : name);
    }

private:
    std::vector<std::string> LauncherArguments() const
    {
        std::vector<std::string> arguments{"/treatmentdir", kExamples, "/treatment",
                                           "launcher.txt"};
        if (m_private)
            arguments.insert(arguments.end(), {"/PRIVDIR", m_dir->File("private")});
        return arguments;
    }
    // The files of the session's folders (its own and the private one) and of the servers'
    // working folder.
    std::vector<std::string> FilePaths() const
    {
        std::vector<std::string> paths;
        for (const std::string& folder : {m_dir->Path(), m_dir->File("private"), m_work.Path()})
            if (std::filesystem::is_directory(folder))
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    if (entry.is_regular_file())
                        paths.push_back(entry.path().string());
        return paths;
    }

    void Handle(int c, std::unique_ptr<CGameEvent> event)
    {
        CScripted& client = m_clients[size_t(c)];
        client.last = event->GetRuntimeClass()->m_lpszClassName;
        if (const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(event.get()))
            client.last += " " + std::to_string(go->m_period) + " " + std::to_string(go->m_state);
        if (dynamic_cast<const CGEMS_PGX_Unlock*>(event.get()))
            ++client.acknowledged;
        if (m_onScreen)
            m_onScreen(c, client.subject, *event);
        if (m_onQuestionnaire && dynamic_cast<const CGEMSDoQuester*>(event.get()))
            std::exchange(m_onQuestionnaire, nullptr)();
        if (m_hold && m_hold(c, client.subject, *event)) {
            client.holding = true;
            client.held = std::move(event);
            return;
        }
        if (std::unique_ptr<CGameEvent> answer = client.subject.OnEvent(*event))
            if (!client.connection->Send(*answer))
                Fail("not sent by client " + std::to_string(c));
    }

    std::string WithoutOwnName(std::string text) const
    {
        const std::string own = PrivateFile(m_session);
        for (size_t at; (at = text.find(own)) != std::string::npos;)
            text.replace(at, own.size(), "<file>");
        return text;
    }

    CTempDir m_work;  // the processes' working folder
    std::unique_ptr<CTempDir> m_dir = std::make_unique<CTempDir>();  // the session's folder (/DIR)
    std::vector<CScripted> m_clients;
    std::unique_ptr<CServerProcess> m_server;
    int m_channel = 0;
    std::string m_session;
    std::string m_killedSession;
    std::map<std::string, std::string> m_killedFiles;  // by name, as the kill left them
    int m_restores = 0;
    CHoldRule m_hold;
    std::function<void()> m_onQuestionnaire;
    std::function<void(int, const CLauncherSubject&, const CGameEvent&)> m_onScreen;
    std::string m_failure;
    std::vector<std::string> m_environment;
    bool m_expectDeath = false;
    bool m_died = false;
    bool m_paidIsFinished = false;
    bool m_private = false;
};

// ---- The kill points ----

// The screen of a stage (state, period index) of the treatment that begins with that stage.
inline bool IsStage(const CLauncherSubject& subject, const CGameEvent& event,
                    const char* firstStage, int32_t period, int32_t state)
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
inline bool ReachWelcome(CLauncherRun& run)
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
inline bool ReachHalfAPeriod(CLauncherRun& run, int32_t p)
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
inline bool ReachPeriodStart(CLauncherRun& run, int32_t p)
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
inline bool ReachOfferMade(CLauncherRun& run, int32_t p)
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
inline bool ReachAddresses(CLauncherRun& run)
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

}  // namespace vxtest
