// The scripted test client itself: what the tests of the server rely on.

#include "ConnectionTestSupport.h"
#include "TestClient.h"

#include "protocol/GameSelectionMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

namespace {
using TestClientTest = ConnectionTest;
}  // namespace

TEST_F(TestClientTest, WaitsForAnEventOfAClassAndKeepsWhatCameBefore)
{
    CTestClient client = MakeClient();
    auto connection = Serve(client);
    CGenParam background;
    background.numsubjects = 3;
    background.m_stages.Add(std::make_unique<EEXStage>());
    connection->SendEvent(std::make_unique<CGEMS_PGX_GoStage>(4, 0, 13));
    connection->SendEvent(std::make_unique<CGEMSParameters>(4, &background));
    connection->SendEvent(std::make_unique<CGEMS_PGX_Unlock>(4));

    std::unique_ptr<CGEMSParameters> parameters = client.WaitFor<CGEMSParameters>();
    ASSERT_NE(parameters, nullptr);
    auto* received = dynamic_cast<CGenParam*>(parameters->m_genParam.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->numsubjects, 3);
    EXPECT_EQ(received->m_stages.GetSize(), 1);
    ASSERT_EQ(client.GetPassed().size(), 1u);
    EXPECT_NE(dynamic_cast<CGEMS_PGX_GoStage*>(client.GetPassed()[0].get()), nullptr);
    EXPECT_NE(client.WaitFor<CGEMS_PGX_Unlock>(), nullptr);

    // Nothing more comes: the wait ends at its deadline, the connection stands.
    EXPECT_EQ(client.Receive(std::chrono::milliseconds(20)), nullptr);
    EXPECT_FALSE(client.IsEnded());
    EXPECT_FALSE(client.IsDamaged());

    // The client's messages reach the server, whole.
    CGEXXChangeState change(13);
    ASSERT_TRUE(client.Send(change));
    ASSERT_TRUE(RunUntil([&] { return connection->m_received.size() == 1; }));
    EXPECT_EQ(connection->m_received[0], "CGEXXChangeState");

    connection->Disconnect();
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_TRUE(client.IsEnded());
}

TEST_F(TestClientTest, ReadsWithTheClientsRules)
{
    // A raw server end: the bytes a broken or foreign server might send.
    CTestClient client = MakeClient();
    CSocket server;
    ConnectRaw(client.GetSocket(), server);
    CGESMTestInput input;  // a message no server sends
    const Bytes record = CTestClient::RecordOf(&input);
    ASSERT_TRUE(server.SendAll(record.data(), record.size()));
    EXPECT_EQ(client.Receive(), nullptr);
    EXPECT_TRUE(client.IsDamaged());
    EXPECT_FALSE(client.IsEnded());
}
