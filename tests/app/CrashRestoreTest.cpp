// A server killed with SIGKILL in the middle of a treatment loses nothing it acknowledged: three
// scripted clients play a treatment of two periods against `varnex` processes; each process is
// killed at a point the clients can see (right after an input's unlock, between an input and
// its unlock, right after the last input of a period), the next process restores the session
// from the files the killed one left, the clients connect again and get their screens back,
// and the last process runs the treatment to its end. Every acknowledged input must then be in
// the tables that the last process wrote into its session data file.
//
// The first server of the chain restores a session that this test ran in its own process up
// to the first stage (a headless server cannot start a treatment of a fixed number of subjects
// from its command line), so the chain also shows that a restored session can be restored.

#include "LoopbackAppTest.h"
#include "ServerProcess.h"

#include "calc/tables/DBModification.h"
#include "protocol/InputMessages.h"
#include "treatment/elements/ContractButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace vxtest;

namespace {

// Three subjects, two periods; an offer, then a stage that starts for all together.
const char* kTreatment =
    "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 3;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 2;\n\t}\n"
    "\tstage \"Offer\"{\n\t\ttimeout = 3000;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"First\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n"
    "\tstage \"Go\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = 3000;\n"
    "\t\tscreen action{\n\t\t\tstandardbox \"Second\"{\n"
    "\t\t\t\tbutton \"Go\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";

constexpr int kClients = 3;

class CrashRestoreTest : public CQuesterLoopbackTest {
protected:
    // A server process that restores the session named last; its clients connected again.
    void StartRestoringServer(const std::string& prefix)
    {
        m_server.reset();
        m_clients.clear();
        const std::string info = m_dir.File(m_session + "_sessioninfo.txt");
        m_server = StartServer(m_work.Path(),
                               {"/DIR", m_dir.Path(), "/SESSIONPREFIX", prefix, "/RESTORE", info},
                               m_channel);
        ASSERT_NE(m_server, nullptr);
        ASSERT_TRUE(m_server->WaitForOutput(kReady)) << m_server->Errors();
        m_session = SessionOf(m_server->Output());
        ASSERT_EQ(m_session.rfind(prefix, 0), 0u) << m_server->Output();
        for (int c = 0; c < kClients; ++c) {
            auto client = std::make_unique<CTestClient>();
            ASSERT_TRUE(client->Connect(uint16_t(7000 + m_channel)));
            CGESMClientInfo hello;
            hello.m_name = "pc" + std::to_string(c + 1);
            hello.m_IPAddress = "10.0.0.1";
            ASSERT_TRUE(client->Send(hello));
            ASSERT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr) << m_server->Errors();
            m_clients.push_back(std::move(client));
        }
    }
    // The screen the client got back: its state, and the period it is in.
    std::pair<int32_t, int32_t> Screen(int client)
    {
        auto go = Client(client).WaitFor<CGEMS_PGX_GoStage>();
        EXPECT_NE(go, nullptr) << client << " " << (m_server ? m_server->Errors() : "");
        return go ? std::make_pair(go->m_state, go->m_period) : std::make_pair(-1, -1);
    }
    void SendOffer(int client, int32_t period, double value)
    {
        CGESM_PGX_StageDone input(-1, period, 13);
        input.m_buttonID = m_ok;
        input.m_doUnlockD = 1;
        input.m_modifications.Add(new EEXDBModification("subjects", "Offer", client,
                                                        std::make_unique<CValueReal>(value)));
        ASSERT_TRUE(Client(client).Send(input));
    }
    void SendGo(int client, int32_t period)
    {
        CGESM_PGX_StageDone input(-1, period, 15);
        input.m_buttonID = m_go;
        input.m_doUnlockD = 1;
        ASSERT_TRUE(Client(client).Send(input));
    }
    void WaitForUnlock(int client)
    {
        ASSERT_NE(Client(client).WaitFor<CGEMS_PGX_Unlock>(), nullptr)
            << client << " " << m_server->Errors();
    }
    void Kill()
    {
        m_server->Signal(SIGKILL);
        m_server->Wait();
    }
    // (period, subject, offer) of every "subjects" row of the session data file.
    std::set<std::tuple<std::string, std::string, std::string>> OffersInDataFile()
    {
        std::set<std::tuple<std::string, std::string, std::string>> offers;
        std::istringstream in(m_dir.Read(m_session + ".xls"));
        std::map<std::string, size_t> columns;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');)
                fields.push_back(field);
            if (fields.size() < 4 || fields[2] != "subjects")
                continue;
            if (std::find(fields.begin(), fields.end(), "Subject") != fields.end()) {
                columns.clear();
                for (size_t i = 3; i < fields.size(); ++i)
                    columns[fields[i]] = i;
                continue;
            }
            if (!columns.count("Offer") || !columns.count("Subject"))
                continue;
            auto at = [&](const char* name) {
                const size_t i = columns[name];
                return i < fields.size() ? fields[i] : std::string();
            };
            offers.insert({at("Period"), at("Subject"), at("Offer")});
        }
        return offers;
    }

    CTempDir m_work;  // the processes' working folder; the session's files are in m_dir
    std::unique_ptr<CServerProcess> m_server;
    std::string m_session = kSession;
    int m_channel = 0;
    int32_t m_ok = -1;
    int32_t m_go = -1;
};

TEST_F(CrashRestoreTest, KilledServersLoseNoAcknowledgedInputAndTheSessionRunsToItsEnd)
{
    // The session begins in this process: three clients in the first stage of period 1.
    CLongArray list;
    ConnectPlayers(kClients, list);
    for (int i = 0; i < kClients; ++i) {
        Player(i).SetState(stateReady);
        m_app->GetSession().GetSessionTables().AddRecord(g_tableClients);
    }
    WriteTreatment("t.vxt", kTreatment);
    {
        CServerDoc document(&m_app->GetDocuments());
        ASSERT_TRUE(document.OnOpenDocument(m_dir.File("t.vxt")));
        Matcher().MarkSelected(list);
        m_app->GetDocuments().StartDocument(document, list);
    }
    CGame* game = m_app->GetSession().GetEventHandler().FindGame(1);
    ASSERT_NE(game, nullptr);
    const EEXStageTreeItemRefArray& index = game->GetGenParam().GetElementIndex();
    for (int32_t id = 0; id < index.GetSize(); ++id)
        if (const auto* button = index.FindElement<EEXContractButton>(id))
            (button->m_name == "OK" ? m_ok : m_go) = id;
    ASSERT_GE(m_ok, 0);
    ASSERT_GE(m_go, 0);
    for (int c = 0; c < kClients; ++c)
        ASSERT_EQ(Screen(c), std::make_pair(13, 0));
    m_app.reset();
    m_clients.clear();

    // Server 1: client 1's offer is acknowledged, then the server is killed.
    StartRestoringServer("p1_");
    for (int c = 0; c < kClients; ++c)
        ASSERT_EQ(Screen(c), std::make_pair(13, 0));
    SendOffer(0, 0, 11);
    WaitForUnlock(0);
    Kill();

    // Server 2: client 1 waits after its offer. Client 2's offer is acknowledged; client 3's
    // is sent and the server killed before its answer (it may have been handled, with the
    // second stage beginning for all, or not).
    StartRestoringServer("p2_");
    ASSERT_EQ(Screen(0), std::make_pair(14, 0));
    ASSERT_EQ(Screen(1), std::make_pair(13, 0));
    ASSERT_EQ(Screen(2), std::make_pair(13, 0));
    SendOffer(1, 0, 12);
    WaitForUnlock(1);
    SendOffer(2, 0, 13);
    Kill();

    // Server 3: either client 3's offer was kept and everybody is in the second stage, or it
    // was not (it was never acknowledged) and client 3 makes it again. Then everybody goes on;
    // the server is killed right after the last answer, when the period ends.
    StartRestoringServer("p3_");
    const auto third = Screen(2);
    if (third.first == 13) {
        ASSERT_EQ(Screen(0), std::make_pair(14, 0));
        ASSERT_EQ(Screen(1), std::make_pair(14, 0));
        SendOffer(2, 0, 13);
        WaitForUnlock(2);
        ASSERT_EQ(Screen(2), std::make_pair(15, 0));
    } else {
        ASSERT_EQ(third, std::make_pair(15, 0));
    }
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ(Screen(c), std::make_pair(15, 0)) << c;
    for (int c = 0; c < kClients; ++c) {
        SendGo(c, 0);
        WaitForUnlock(c);
    }
    Kill();

    // Server 4: the second period, whether its start was lost or not; played to the end.
    StartRestoringServer("p4_");
    for (int c = 0; c < kClients; ++c)
        ASSERT_EQ(Screen(c), std::make_pair(13, 1)) << c;
    for (int c = 0; c < kClients; ++c) {
        SendOffer(c, 1, 21 + c);
        WaitForUnlock(c);
    }
    for (int c = 0; c < kClients; ++c)
        ASSERT_EQ(Screen(c), std::make_pair(15, 1)) << c;
    for (int c = 0; c < kClients; ++c) {
        SendGo(c, 1);
        WaitForUnlock(c);
    }
    // The treatment ends: its end line reaches the session data file.
    const std::string endLine = m_session + "\t1\t<<  end";
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (m_dir.Read(m_session + ".xls").find(endLine) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << m_server->Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_server->Signal(SIGTERM);
    const int status = m_server->Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << m_server->Errors();
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const auto offers = OffersInDataFile();
    for (const auto& expected :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"1", "1", "11"},
                                                                        {"1", "2", "12"},
                                                                        {"1", "3", "13"},
                                                                        {"2", "1", "21"},
                                                                        {"2", "2", "22"},
                                                                        {"2", "3", "23"}})
        EXPECT_EQ(offers.count(expected), 1u)
            << std::get<0>(expected) << " " << std::get<1>(expected) << " " << std::get<2>(expected)
            << "\n"
            << m_dir.Read(m_session + ".xls");
}

}  // namespace
