// Hostile and broken clients against the server's reading of its connections (the real rules
// for clients), each beside a second client that keeps being served.

#include "ConnectionTestSupport.h"
#include "MessageTestSupport.h"
#include "TestClient.h"

#include "protocol/ClientInfoMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

class HostileClientTest : public ConnectionTest {
protected:
    // A started server connection for the client that keeps the events it receives.
    std::unique_ptr<CTestConnection> Serve(CTestClient& client)
    {
        auto connection = ConnectionTest::Serve(client);
        connection->m_keepEvents = true;
        return connection;
    }

    // The client's message reaches its connection, and the connection's answer the client.
    void ExpectServed(CTestClient& client, CTestConnection& connection, int32_t round)
    {
        const size_t before = connection.m_received.size();
        CGESMTimeLog log;
        log.m_descriptionStr = "round " + std::to_string(round);
        ASSERT_TRUE(client.Send(log));
        ASSERT_TRUE(RunUntil([&] { return connection.m_received.size() == before + 1; }));
        auto* received = dynamic_cast<CGESMTimeLog*>(connection.m_events.back().get());
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->m_descriptionStr, log.m_descriptionStr);
        connection.SendEvent(std::make_unique<CGEMS_PGX_Unlock>(round));
        std::unique_ptr<CGEMS_PGX_Unlock> unlock = client.WaitFor<CGEMS_PGX_Unlock>();
        ASSERT_NE(unlock, nullptr);
        EXPECT_EQ(unlock->treatmentNumber, round);
        EXPECT_TRUE(connection.IsConnected());
        EXPECT_EQ(connection.m_closed, 0);
    }
};

// A chat message whose entry table is given as bytes.
Bytes ChatWithTable(const Bytes& table)
{
    return ::Record("CGESM_PGX_Chat", Concat({BaseFields(0, -1, 1, -2), I32(0), I32(0), I32(13),
                                              I32(0), I32(5), table}));
}

// The table form with one string column "x" whose prototype record is given, the arrays list
// given too, and no records.
Bytes TableWith(const Bytes& arrays, const Bytes& prototype)
{
    return Concat({{1, 0}, Str("x"), arrays, I32(1), prototype, Str("chat"), I32(0)});
}

// depth object arrays nested in each other (the innermost empty).
Bytes NestedArrays(int depth)
{
    Bytes inner = I32(0);
    for (int i = 0; i < depth; ++i)
        inner = ::Record("EEXObArray", Concat({I32(1), inner}));
    return inner;
}

// A client info whose name is a string of the given length: its length prefix, then as many
// bytes of it as given.
Bytes ClientInfoWithNameOfLength(uint32_t length, size_t bytesSent)
{
    return Concat({::Record("CGESMClientInfo", BaseFields(0, -1, -1, -2)),
                   {0xFF, 0xFF, 0xFF},
                   I32(int32_t(length)),
                   Bytes(bytesSent, 'a')});
}

}  // namespace

TEST_F(HostileClientTest, EachHostileStreamEndsOnlyItsOwnConnection)
{
    const Bytes goodString = ::Record("CValueString", Concat({I32(3), Str("")}));
    CGEMMNextPeriod nextPeriod(1, 2);
    CGEMS_PGX_GoStage goStage(1, 0, 13);
    CGESMTimeLog tooLong;
    tooLong.m_descriptionStr.assign(CWireRules::kMaxClientRecordSize + 1, 'x');
    struct Case {
        const char* name;
        Bytes bytes;
        std::string breach;  // what the connection tells of the end, in front
    };
    const std::string refused = "a damaged or refused message (";
    const std::string beyond =
        "a message of more than " + std::to_string(CWireRules::kMaxClientRecordSize) + " bytes";
    const std::vector<Case> cases = {
        {"server-internal event", CTestClient::RecordOf(&nextPeriod),
         refused + "event not accepted from this side)"},
        {"server-to-client event", CTestClient::RecordOf(&goStage),
         refused + "event not accepted from this side)"},
        {"server-to-client event nested in a chat entry",
         ChatWithTable(TableWith(I32(0), CTestClient::RecordOf(&goStage))), "a damaged"},
        {"foreign class nested in a chat entry",
         ChatWithTable(TableWith(I32(0), ::Record("CVarTable", {}))), "a damaged"},
        {"objects nested deeply in a chat entry",
         ChatWithTable(TableWith(Concat({I32(1), NestedArrays(5000)}), goodString)), "a damaged"},
        {"absurd string length", ClientInfoWithNameOfLength(0x7FFFFFF0, 16),
         refused + "string too long)"},
        {"garbage bytes", Bytes(64, 0x5A), refused + "illegal tag)"},
        // The record is refused once more of it has come than a client's record may have,
        // without waiting for the rest the length promises.
        {"string growing beyond the bound of a record",
         ClientInfoWithNameOfLength(200u << 20, CWireRules::kMaxClientRecordSize + 4096), beyond},
        {"whole record beyond the bound", CTestClient::RecordOf(&tooLong), beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestClient good = MakeClient();
        CTestClient bad = MakeClient();
        auto goodConnection = Serve(good);
        auto badConnection = Serve(bad);
        ExpectServed(good, *goodConnection, 1);

        // A good message in front of the damage is delivered.
        CGEXXChangeState change(1);
        ASSERT_TRUE(bad.Send(change));
        // May fail once the server has closed; then the send learns of the reset.
        const int sendError = bad.SendRaw(c.bytes) ? 0 : errno;
        ASSERT_TRUE(bad.WaitForEnd());
        // A breach ends the connection with a reset, the first news the client gets of the
        // end (no orderly end before it, which a client whose sends wait for a shut window
        // would see only at its next probe of the window).
        EXPECT_TRUE(sendError == ECONNRESET || (sendError == 0 && bad.GetEndError() == ECONNRESET))
            << sendError << " " << bad.GetEndError();
        ASSERT_TRUE(RunUntil([&] { return badConnection->m_closed > 0; }));
        EXPECT_EQ(badConnection->m_received, (std::vector<std::string>{"CGEXXChangeState"}));
        EXPECT_FALSE(badConnection->IsConnected());
        // The end is told with its reason (the server writes it to standard error).
        EXPECT_EQ(badConnection->GetBreach().rfind(c.breach, 0), 0u) << badConnection->GetBreach();
        EXPECT_TRUE(goodConnection->GetBreach().empty());

        ExpectServed(good, *goodConnection, 2);
        m_loop.RunPending();
        EXPECT_EQ(badConnection->m_closed, 1);
    }
}

TEST_F(HostileClientTest, RoutingFieldsAreOverwrittenAndTextsMadeSafeOnReceipt)
{
    CTestClient good = MakeClient();
    CTestClient other = MakeClient();
    auto goodConnection = Serve(good);
    auto otherConnection = Serve(other);

    // Meant to clear the server's queue of every client's waiting events, and aimed at client 5.
    CGEXXChangeState clearing(1);
    clearing.owner = -1;
    clearing.target = 5;
    clearing.treatmentNumber = 3;
    CGESMClientInfo info;
    info.m_name = "pc\t1\r\n";
    info.m_IPAddress = std::string(1000, '1');
    // A record just below the bound is taken; its text is cut to the bound of a text.
    CGESMTimeLog log;
    log.m_descriptionStr.assign(CWireRules::kMaxClientRecordSize - 100, 'd');
    for (const CGameEvent* event : std::vector<const CGameEvent*>{&clearing, &info, &log})
        ASSERT_TRUE(other.Send(*event));
    ASSERT_TRUE(RunUntil([&] { return otherConnection->m_events.size() == 3; }));

    const CGameEvent& change = *otherConnection->m_events[0];
    EXPECT_EQ(change.owner, -2);
    EXPECT_EQ(change.target, -1);
    EXPECT_EQ(change.treatmentNumber, 3);
    auto* receivedInfo = dynamic_cast<CGESMClientInfo*>(otherConnection->m_events[1].get());
    ASSERT_NE(receivedInfo, nullptr);
    EXPECT_EQ(receivedInfo->m_name, "pc 1  ");
    EXPECT_EQ(receivedInfo->m_IPAddress, std::string(255, '1'));
    auto* receivedLog = dynamic_cast<CGESMTimeLog*>(otherConnection->m_events[2].get());
    ASSERT_NE(receivedLog, nullptr);
    EXPECT_EQ(receivedLog->m_descriptionStr, std::string(16 * 1024, 'd'));

    // Neutralised, not refused: both connections go on.
    ExpectServed(other, *otherConnection, 1);
    ExpectServed(good, *goodConnection, 2);
}
