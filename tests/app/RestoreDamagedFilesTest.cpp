// What a restore says of damaged files, and how the session plays on. The README's launcher
// session is killed at one point of its ultimatum games (both proposers' offers made; the
// welcome and public goods games ended), one of the files it left is damaged, and a new server
// restores it: each case gives the exact lines the restore says before its report, once each,
// and the clients that the restore leaves outside every treatment. Then the subjects connect
// again and play on: every other subject finishes the session (the payment questionnaire's
// last screen), and nothing waits without a word.

#include "AppTestSupport.h"
#include "LauncherCrashRun.h"

#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace vxtest;

namespace {

// Where the first table of the first table set of a treatment number begins in a session log.
class CFirstTableOf : public IGameSafeReadControl {
public:
    explicit CFirstTableOf(int32_t number) : m_number(number) {}
    bool StopReading() override { return m_begin >= 0; }
    bool KeepTable(const CGameEvent& record, const std::string&) override
    {
        return record.treatmentNumber != m_number || m_begin >= 0;
    }
    void PassedOver(const CGameEvent&, const std::string&, int64_t begin, int64_t) override
    {
        if (m_begin < 0)
            m_begin = begin;
    }
    int64_t m_begin = -1;

private:
    int32_t m_number;
};

// The highest treatment number that has a table set in the log.
int32_t LastStarted(const std::string& log)
{
    int32_t last = -1;
    ReadGameSafe(log, [&](CGameEvent& event) {
        if (dynamic_cast<CGEMS_PGX_DBReplace*>(&event))
            last = std::max(last, event.treatmentNumber);
    });
    return last;
}

struct CDamageCase {
    const char* name;
    // Damages the killed session's files in its folder.
    std::function<void(const CTempDir& folder, const std::string& session)> damage;
    // What the restore says before "Session ... is restored.", {folder} and {session} standing
    // for the session's folder and name.
    std::vector<std::string> said;
    // The clients (from 0) that it leaves outside every treatment.
    std::set<int> waiting;
    // The restore sets the clients back (it says so): they answer again what they are shown.
    bool setBack = false;
};

void Truncate(const std::string& path, int64_t length)
{
    std::filesystem::resize_file(path, uintmax_t(length));
}

class RestoreDamagedFiles : public testing::TestWithParam<CDamageCase> {};

TEST_P(RestoreDamagedFiles, EachIsToldOnceAndTheOthersPlayOn)
{
    RegisterLauncherSessionClasses();
    const CDamageCase& c = GetParam();
    CLauncherRun run;
    ASSERT_TRUE(run.Start() && run.Connect(kClients)) << run.Failure();
    ASSERT_TRUE(ReachOfferMade(run, 0)) << run.Failure();
    run.Kill();
    const std::string session = run.Session();
    c.damage(run.Folder(), session);
    ASSERT_TRUE(run.Restore()) << run.Failure();
    // The lines before the report, in order.
    std::vector<std::string> said;
    for (const std::string& line : Lines(run.Errors())) {
        if (line.find("is restored.") != std::string::npos)
            break;
        said.push_back(line);
    }
    // "{n}" stands for a number, "{*}" for any text.
    std::vector<std::string> expected;
    bool matches = said.size() == c.said.size();
    for (size_t i = 0; i < c.said.size(); ++i) {
        const std::string line =
            Replaced(Replaced("varnex: " + c.said[i], "{folder}", run.Folder().Path()), "{session}",
                     session);
        expected.push_back(line);
        std::string pattern;
        for (size_t at = 0; at < line.size(); ++at) {
            if (line.compare(at, 3, "{n}") == 0) {
                pattern += "[0-9]+";
                at += 2;
            } else if (line.compare(at, 3, "{*}") == 0) {
                pattern += ".*";
                at += 2;
            } else {
                if (std::strchr("\\^$.|?*+()[]{}", line[at]))
                    pattern += '\\';
                pattern += line[at];
            }
        }
        matches = matches && i < said.size() && std::regex_match(said[i], std::regex(pattern));
    }
    EXPECT_TRUE(matches) << testing::PrintToString(said) << "\nexpected\n"
                         << testing::PrintToString(expected);
    const std::string outside = StrFormat("varnex: %d clients, %d of them outside every treatment.",
                                          kClients, int(c.waiting.size()));
    EXPECT_NE(run.Errors().find(outside), std::string::npos) << run.Errors();

    // Played on: every subject that the restore kept finishes; the others stay where they are.
    if (c.setBack)
        for (int client = 0; client < kClients; ++client)
            run.Client(client).subject.AnswerAgain();
    ASSERT_TRUE(run.Connect(kClients)) << run.Failure();
    run.Hold(nullptr);
    run.CountPaidAsFinished();
    ASSERT_TRUE(run.Play([&] {
        for (int client = 0; client < kClients; ++client)
            if (!c.waiting.count(client) && !run.Client(client).subject.IsFinished() &&
                run.ClientsFileField(client, 13) != "1")
                return false;
        return true;
    })) << run.Failure();
    for (const int client : c.waiting)
        EXPECT_FALSE(run.Client(client).subject.IsFinished()) << client;
}

const CDamageCase kCases[] = {
    {"nothing damaged", [](const CTempDir&, const std::string&) {}, {}, {}},
    {"treatments file cut off",
     [](const CTempDir& folder, const std::string& session) {
         const std::string path = folder.File(session + "_treatments.gsft");
         Truncate(path, int64_t(std::filesystem::file_size(path)) / 2);
     },
     {"The treatments file {folder}/{session}_treatments.gsft is cut off or damaged: its "
      "previous copy {folder}/{session}_treatments_prev.gsft is read instead, which is one "
      "change older.",
      "The session log holds the runs of treatments 7 (logged up to its period 1), 8 (logged up "
      "to its period 1), which the treatments file read does not name: they are not restored, "
      "and their clients 1, 2, 3, 4 wait outside every treatment."},
     {0, 1, 2, 3}},
    {"log cut inside the start of the last treatment",
     [](const CTempDir& folder, const std::string& session) {
         const std::string log = folder.File(session + ".gsf");
         CFirstTableOf first(LastStarted(log));
         ReadGameSafe(
             log, [](CGameEvent&) {}, -1, &first);
         ASSERT_GT(first.m_begin, 0);
         Truncate(log, first.m_begin + 10);
     },
     {"The session log {folder}/{session}.gsf ends inside record {n} (byte {n}), probably cut "
      "off by a crash. The {n} complete records before it were read.",
      "The session log ends before treatment 8 (ultimatum.vxt) started, which the treatments "
      "file names as running: it is not restored, and its clients 3, 4 wait outside every "
      "treatment."},
     {2, 3}},
    {"clients file cut off",
     [](const CTempDir& folder, const std::string& session) {
         const std::string path = folder.File(session + "_clients.txt");
         Truncate(path, int64_t(std::filesystem::file_size(path)) / 2);
     },
     {"The clients file {folder}/{session}_clients.txt is cut off: its previous copy "
      "{folder}/{session}_clients_prev.txt is read instead, which is one change older; there "
      "clients {*} stand where they stood before that change."},
     {},
     true},
    {"backup copy of the ultimatum game gone",
     [](const CTempDir& folder, const std::string& session) {
         std::filesystem::remove(folder.File("@" + session + "_ultimatum.vxt"));
     },
     {"The backup copy {folder}/@{session}_ultimatum.vxt of treatment 7 could not be loaded: "
      "File not found",
      "Treatment 7 is not restored: its clients wait outside every treatment.",
      "The backup copy {folder}/@{session}_ultimatum.vxt of treatment 8 could not be loaded: "
      "File not found",
      "Treatment 8 is not restored: its clients wait outside every treatment."},
     {0, 1, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreDamagedFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CDamageCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
