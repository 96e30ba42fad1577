#pragma once
// Scripted clients over loopback for a fixture that runs a session on a manual event loop: the
// clients that connect to the session's listening socket and say hello, the players made of
// them, and treatments to run with them (stored in the fixture's folder).

#include "TempDir.h"
#include "protocol/TestClient.h"

#include "core/containers/NumberArrays.h"
#include "core/files/ImportFile.h"
#include "platform/EventLoop.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/documents/ServerDoc.h"
#include "session/game/Game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLoopbackClients {
protected:
    virtual ~CLoopbackClients() = default;

    // The port the session listens on, its client matcher and the fixture's folder.
    virtual uint16_t Port() const = 0;
    virtual CClientMatcher& Matcher() = 0;
    virtual const CTempDir& Folder() const = 0;
    CPlayer& Player(int index) { return *Matcher().GetPlayers().GetAt(index); }

    // A client that connected and said hello (a free connection until it becomes a player).
    CTestClient& ConnectClient(const std::string& name)
    {
        auto client =
            std::make_unique<CTestClient>([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        EXPECT_TRUE(client->Connect(Port()));
        CGESMClientInfo hello;
        hello.m_name = name;
        hello.m_IPAddress = "10.0.0.1";
        EXPECT_TRUE(client->Send(hello));
        EXPECT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        m_clients.push_back(std::move(client));
        return *m_clients.back();
    }

    // n clients ("pc1", "pc2", ...) that said hello become players 0 .. n-1, in Ready; list:
    // their indices.
    void ConnectPlayers(int n, CLongArray& list)
    {
        for (int i = 0; i < n; ++i)
            ConnectClient("pc" + std::to_string(i + 1));
        ASSERT_NE(Matcher().MakePlayersOfSelection(n, list), 0);
        ASSERT_EQ(Matcher().GetPlayerCount(), n);
    }
    void ConnectTwoPlayers(CLongArray& list) { ConnectPlayers(2, list); }
    void ConnectTwoPlayers()
    {
        CLongArray list;
        ConnectTwoPlayers(list);
    }

    // The text of a treatment of two subjects and one stage without time on its screen, so
    // that the stage clock ends the stage at once; background: more lines of its background.
    static std::string ClockedTreatmentText(int practicePeriods, int actualPeriods,
                                            const std::string& background = "")
    {
        return "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = "
               "1;\n\t\tnumpracticeperiods = " +
               std::to_string(practicePeriods) +
               ";\n\t\tnumactualperiods = " + std::to_string(actualPeriods) + ";\n" + background +
               "\t}\n\tstage \"A\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = "
               "0;\n\t\tscreen action{\n\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n"
               "\t\t\t\t\tlabel = \"<>Period <Period|1>\";\n\t\t\t\t}\n\t\t\t}\n"
               "\t\t}\n\t}\n}\n";
    }
    // That treatment, read from its text.
    std::unique_ptr<CGame> MakeClockedGame(int practicePeriods, int actualPeriods)
    {
        Folder().Write("clocked.txt", ClockedTreatmentText(practicePeriods, actualPeriods));
        EEXImportFile file(Folder().File("clocked.txt"));
        auto game = std::make_unique<CGame>();
        EXPECT_TRUE(game->ImportText(file));
        return game;
    }
    // The treatment stored as a document in the fixture's folder.
    void WriteTreatment(const std::string& file, const std::string& text)
    {
        Folder().Write("source.txt", text);
        CServerDoc document;
        ASSERT_TRUE(document.ImportTextFile(Folder().File("source.txt")));
        ASSERT_TRUE(document.OnSaveDocument(Folder().File(file)));
    }
    // Every client has received a period's tables and entered its stage.
    void WaitForStageEntries()
    {
        for (auto& client : m_clients) {
            ASSERT_NE(client->WaitFor<CGEMS_PGX_DBReplace>(), nullptr);
            ASSERT_NE(client->WaitFor<CGEMS_PGX_GoStage>(), nullptr);
        }
    }
    // The stage clock ends the stage (seconds 0 and -1); every client waits after it.
    void LetTheClockEndTheStage()
    {
        m_loop.AdvanceClock(1000);
        m_loop.AdvanceClock(1000);
        for (auto& client : m_clients) {
            auto change = client->WaitFor<CGEXXChangeState>();
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->newState, 14);
        }
    }

    CManualEventLoop m_loop;
    std::vector<std::unique_ptr<CTestClient>> m_clients;
};
