// A whole session from the command line, as a lab runs it without windows: the program started
// as its own process on the example launcher (examples/launcher.txt), which needs no subjects
// and starts at the end of start-up; its program launches the other examples. Four scripted
// clients connect, each is welcomed on its own (welcome.vxt), the four play the public goods
// game together (public-goods.vxt), then two pairs the ultimatum game (ultimatum.vxt), and each
// fills in the payment questionnaire (payment.vxq). SIGTERM ends the session; its data file,
// its payment file and its session log hold what was played.
//
// The examples are kept in the text form and as stored documents (the launches open stored
// documents): the first test checks that each stored document is what its text gives, and
// writes them anew when VX_WRITE_EXAMPLES is set.

#include "LauncherSessionRun.h"
#include "TempDir.h"

#include "core/files/ImportFile.h"
#include "protocol/TestClient.h"
#include "platform/Format.h"
#include "session/files/GameSafe.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vxtest;

namespace {

const std::string kExamples = VX_SOURCE_DIR "/examples";

// The examples that the launcher launches: the text and its stored document.
const struct {
    const char* text;
    const char* stored;
} kStoredExamples[] = {
    {"launcher.txt", "launcher.vxt"},         {"welcome.txt", "welcome.vxt"},
    {"public-goods.txt", "public-goods.vxt"}, {"ultimatum.txt", "ultimatum.vxt"},
    {"payment.txt", "payment.vxq"},
};

// The stored document of an example's text, written into directory; its path.
std::string StoreExample(const std::string& text, const std::string& stored,
                         const std::string& directory)
{
    const std::string path = directory + "/" + stored;
    if (stored.size() > 4 && stored.substr(stored.size() - 4) == ".vxq") {
        EEXQuesterDoc document;
        document.OnNewDocument();
        EEXImportFile file(kExamples + "/" + text);
        std::string word;
        if (!file.ReadWord(word) || word != "questionnaires" || !document.ImportQuestionnaire(file))
            return {};
        document.SetTitle(stored);
        return document.OnSaveDocument(path) ? path : std::string();
    }
    CServerDoc document;
    if (!document.ImportTextFile(kExamples + "/" + text))
        return {};
    return document.OnSaveDocument(path) ? path : std::string();
}

TEST(LauncherExamples, EachStoredDocumentIsWhatItsTextGives)
{
    RegisterLauncherSessionClasses();
    CTempDir dir;
    const bool write = std::getenv("VX_WRITE_EXAMPLES") != nullptr;
    for (const auto& example : kStoredExamples) {
        SCOPED_TRACE(example.text);
        const std::string path =
            StoreExample(example.text, example.stored, write ? kExamples : dir.Path());
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(CTempDir::ReadBytes(path), CTempDir::ReadBytes(kExamples + "/" + example.stored))
            << "examples/" << example.stored
            << " differs from its text: run this test with VX_WRITE_EXAMPLES=1";
    }
}

// ---- The session
// ---------------------------------------------------------------------------------

// The pieces of a text that each end with the separator (lines, or fields with one more
// separator added).
std::vector<std::string> Lines(const std::string& text, const std::string& separator)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find(separator, from)) != std::string::npos;
         from = end + separator.size())
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// A number as the table files write it (at most 15 significant digits).
std::string FormatNumber(double value) { return StrFormat("%.15g", value); }

TEST(LauncherSession, FourClientsPlayTheLaunchedTreatmentsToTheEnd)
{
    RegisterLauncherSessionClasses();
    CTempDir dir;
    int channel = 0;
    const std::unique_ptr<CServerProcess> started = StartServer(
        dir.Path(), {"/treatmentdir", kExamples, "/treatment", "launcher.txt"}, channel);
    ASSERT_NE(started, nullptr);
    CServerProcess& server = *started;
    ASSERT_TRUE(server.WaitForOutput(kReady)) << server.Output() << server.Errors();
    EXPECT_NE(server.Output().find("Treatment " + kExamples + "/launcher.txt is started.\n"),
              std::string::npos)
        << server.Output() << server.Errors();
    const std::string session = SessionOf(server.Output());

    constexpr int kClients = 4;
    std::vector<CPlayed> played(kClients);
    PlayAll(uint16_t(7000 + channel), played);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        const CPlayed& p = played[size_t(i)];
        EXPECT_EQ(p.failure, "") << server.Errors();
        // The treatments by their first stage: the welcome, the public goods game and the
        // ultimatum game.
        EXPECT_EQ(p.games, (std::vector<std::string>{"Welcome", "Contribution", "Offer"}));
        // One welcome, ten contributions, three periods of the ultimatum game with one input
        // each (the proposer's offer or the responder's answer).
        EXPECT_EQ(p.inputs, 1 + 10 + 3);
        EXPECT_TRUE(p.finished);
    }

    server.Signal(SIGTERM);
    const int status = server.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Standard error holds only the notes on the clients' versions: they send none.
    for (const std::string& line : Lines(server.Errors(), "\n")) {
        EXPECT_EQ(line.rfind("varnex: Client \"", 0), 0u) << line;
        EXPECT_NE(line.find("\" at 127.0.0.1 connecting without a version: its hello names none."),
                  std::string::npos)
            << line;
    }

    // The payment file, as the last address left it: every client in client order (the order
    // they connected in), paid its show-up fee of 10 from the welcome, (32 - contribution) * 10
    // periods * 0.05 from the public goods game, and from three periods of the ultimatum game
    // 18 as proposer (the first of each pair by client order) or 12 as responder.
    const std::vector<std::string> payment = Lines(dir.Read(session + ".pay"), "\r\n");
    ASSERT_EQ(payment.size(), size_t(kClients + 2)) << dir.Read(session + ".pay");
    EXPECT_EQ(payment[0], "Subject\tComputer\tInterested\tName\tProfit\tSignature\tYour earnings");
    double sum = 0;
    std::vector<std::string> clientNames;
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(payment[size_t(i + 1)]);
        const std::vector<std::string> fields = Lines(payment[size_t(i + 1)] + "\t", "\t");
        ASSERT_EQ(fields.size(), 7u);
        ASSERT_EQ(fields[1].rfind("pc", 0), 0u);
        const int client = std::stoi(fields[1].substr(2)) - 1;
        clientNames.push_back(fields[1]);
        const double amount =
            10 + (32 - CLauncherSubject::Contribution(client)) * 10 * 0.05 + (i % 2 == 0 ? 18 : 12);
        sum += amount;
        const std::string n = std::to_string(client + 1);
        EXPECT_EQ(payment[size_t(i + 1)],
                  StrFormat("%d\t%s\tOK\tLast%s, First%s\t%.02f\t\t%.02f", i + 1, fields[1].c_str(),
                            n.c_str(), n.c_str(), amount, amount));
    }
    EXPECT_EQ(payment.back(),
              StrFormat("Experiment \t\t\t%s\t%.02f\t\t", dir.File(session + ".pay").c_str(), sum));

    // The session data file: the tables of every treatment as it ended, then the session's
    // tables at the quit. "treatments" shows the launcher (started from the command line), its
    // five launches (never started themselves) and the runs they started, each ended.
    const std::string data = dir.Read(session + ".xls");
    std::vector<std::string> runs;
    std::vector<std::string> clients;
    for (const std::string& line : Lines(data, "\r\n")) {
        const std::vector<std::string> f = Lines(line + "\t", "\t");
        if (f.size() < 4 || f[0] != session || f[1] != "-1" || f[3] == "TreatmentID" ||
            f[3] == "ClientNumber")
            continue;
        if (f[2] == "treatments") {
            ASSERT_EQ(f.size(), 15u) << line;
            // StartMethod, FileName, whether it started, whether it ended, ErrorString.
            runs.push_back(f[5] + " " + f[6] + (f[10] == "\"\"" ? " waits" : " started") +
                           (f[11] == "\"\"" ? "" : " ended") +
                           (f[12] == "\"\"" ? "" : " " + f[12]));
        } else if (f[2] == "clients") {
            // ClientName, TreatmentNumber, MoneyEarned, Progress.
            ASSERT_EQ(f.size(), 18u) << line;
            clients.push_back(f[4] + " " + f[5] + " " + f[14] + " " + f[16]);
        }
    }
    EXPECT_EQ(runs, (std::vector<std::string>{
                        "\"menu\" \"launcher.txt\" started ended",
                        "\"welcome();\" \"welcome.vxt\" waits",
                        "\"whenever(clients.count(Progress==1 & TreatmentNumber==-1)>=4);\" "
                        "\"public-goods.vxt\" waits",
                        "\"whenever(clients.count(Progress==3 & TreatmentNumber==-1)>=2);\" "
                        "\"ultimatum.vxt\" waits",
                        "\"whenever(clients.count(Progress==5 & TreatmentNumber==-1)>=1);\" "
                        "\"payment.vxq\" waits",
                        "\"auto\" \"welcome.vxt\" started ended",
                        "\"auto\" \"welcome.vxt\" started ended",
                        "\"auto\" \"welcome.vxt\" started ended",
                        "\"auto\" \"welcome.vxt\" started ended",
                        "\"auto\" \"public-goods.vxt\" started ended",
                        "\"auto\" \"ultimatum.vxt\" started ended",
                        "\"auto\" \"ultimatum.vxt\" started ended",
                        "\"auto\" \"payment.vxq\" started ended",
                        "\"auto\" \"payment.vxq\" started ended",
                    }))
        << data;
    // Every client is out of every treatment, paid as the payment file says, and through the
    // whole session (Progress 6).
    std::vector<std::string> expectedClients;
    for (int i = 0; i < kClients; ++i) {
        const int client = std::stoi(clientNames[size_t(i)].substr(2)) - 1;
        const double amount =
            10 + (32 - CLauncherSubject::Contribution(client)) * 10 * 0.05 + (i % 2 == 0 ? 18 : 12);
        expectedClients.push_back("\"" + clientNames[size_t(i)] + "\" -1 " + FormatNumber(amount) +
                                  " 6");
    }
    EXPECT_EQ(clients, expectedClients) << data;
    // Each run's tables end with its end line: the launcher 1, the welcomes 2 to 5, the public
    // goods game 6, the ultimatum games 7 and 8.
    for (int treatment = 1; treatment <= 8; ++treatment)
        EXPECT_NE(data.find(session + "\t" + std::to_string(treatment) + "\t<<  end\r\n"),
                  std::string::npos)
            << treatment;

    // The session log: complete, with the table changes of every run (1 to 10: the launcher,
    // four welcomes, the public goods game, two ultimatum games, two questionnaires) and of the
    // session's own tables (-1).
    std::set<int32_t> logged;
    const CGameSafeReadResult read =
        ReadGameSafe(dir.File(session + ".gsf"),
                     [&](CGameEvent& event) { logged.insert(event.treatmentNumber); });
    EXPECT_EQ(read.m_end, gameSafeComplete) << read.m_message;
    EXPECT_EQ(logged, (std::set<int32_t>{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
