#include "ConnectionTestSupport.h"

#include "core/messages/Message.h"
#include "platform/Format.h"
#include "platform/LoopThread.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableChangeJoining.h"
#include "protocol/TableMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

class GESocketTest : public ConnectionTest {};

// A server-to-client event whose record cannot be written: its fields fail half-way.
class CGEMSTestUnwritable : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSTestUnwritable)
public:
    explicit CGEMSTestUnwritable(bool outOfMemory = false) : m_outOfMemory(outOfMemory) {}
    void Serialize(CVersionArchive& ar) override
    {
        CGameEvent::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteString(std::string(100, 'x'));
            if (m_outOfMemory)
                throw std::bad_alloc();
            throw CArchiveException(CArchiveException::genericException, "unwritable");
        }
    }
    EEXObject* Clone() const override { return new CGEMSTestUnwritable(*this); }
    bool m_outOfMemory;
};

// A table change message of treatment 3, period 0: "Profit" of count subjects from first on,
// first + i * step for the i-th.
std::unique_ptr<CGEMS_PGX_DBModify> ProfitChanges(int64_t time, int32_t first, int32_t count,
                                                  double step)
{
    auto message = std::make_unique<CGEMS_PGX_DBModify>(3, 0);
    message->time = time;
    CVarTable values("subjects");
    values.AddVariable("Profit", CValueReal(0));
    CLongArray records;
    for (int32_t i = 0; i < count; ++i) {
        values.AddRecord();
        values.SetValueByName("Profit", i, CValueReal(first + i * step));
        records.Add(first + i);
    }
    message->AddModification(0, DBChangeRecord, "subjects", records, values);
    return message;
}

}  // namespace

VX_IMPLEMENT_CLASS(CGEMSTestUnwritable, CGameEvent)

TEST_F(GESocketTest, EventsTravelBothWaysInOrder)
{
    CSocket clientEnd, serverEnd;
    ConnectRaw(clientEnd, serverEnd);
    CTestConnection server(m_loop, std::move(serverEnd));
    CTestConnection client(m_loop, std::move(clientEnd), TestRulesFromServer());
    server.Start();
    client.Start();
    EXPECT_NE(server.GetConnectionId(), client.GetConnectionId());

    for (int32_t v : {5, -1, 7})
        client.SendEvent(Input(v));
    auto both = std::make_unique<CGEXXTestBoth>();
    both->target = 3;
    server.SendEvent(std::make_unique<CGEMSTestOutput>());
    server.SendEvent(std::move(both));
    client.SendEvent(std::make_unique<CGEXXTestBoth>());

    ASSERT_TRUE(
        RunUntil([&] { return server.m_received.size() == 4 && client.m_received.size() == 2; }));
    EXPECT_EQ(server.m_received, (std::vector<std::string>{"CGESMTestInput", "CGESMTestInput",
                                                           "CGESMTestInput", "CGEXXTestBoth"}));
    EXPECT_EQ(server.m_values, (std::vector<int32_t>{5, -1, 7}));
    EXPECT_EQ(client.m_received, (std::vector<std::string>{"CGEMSTestOutput", "CGEXXTestBoth"}));
    EXPECT_EQ(client.m_targets, (std::vector<int32_t>{-1, 3}));
    EXPECT_EQ(server.m_closed + client.m_closed, 0);
    EXPECT_TRUE(server.IsConnected());
}

TEST_F(GESocketTest, EachRecordIsOnTheWireAtOnceInTheNetworkForm)
{
    CSocket client;
    auto connection = Serve(client);
    auto first = std::make_unique<CGEMSTestOutput>();
    first->time = 0x01020304;
    first->target = 2;
    first->treatmentNumber = 1;
    first->owner = -1;
    // The network form has no version in front of the first record.
    const Bytes expected = {0,    15,   'C',  'G', 'E',  'M',  'S',  'T',  'e',  's',  't',
                            'O',  'u',  't',  'p', 'u',  't',  0x0A, 0x00, 0x00, 0x80, 0x04,
                            0x03, 0x02, 0x01, 0,   0,    0,    0,    2,    0,    0,    0,
                            1,    0,    0,    0,   0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(Record(first.get()), expected);
    connection->SendEvent(std::move(first));
    // Only this record is waiting: it arrives without more data behind it.
    EXPECT_EQ(ReceiveRaw(client, expected.size()), expected);

    auto second = std::make_unique<CGEXXTestBoth>();
    Bytes secondBytes = Record(second.get());
    connection->SendEvent(std::move(second));
    EXPECT_EQ(ReceiveRaw(client, secondBytes.size()), secondBytes);
}

TEST_F(GESocketTest, APreparedRecordGoesOutAsTheEventsRecordWithEachConnectionsTarget)
{
    CGEMSTestOutput event;
    event.time = 0x01020304;
    event.treatmentNumber = 1;
    event.owner = -1;
    const auto record = std::make_shared<const CPreparedRecord>(event);
    // The record of the fixture above, with the target of each connection.
    const auto expected = [](uint8_t target) {
        return Bytes{0,    15,   'C',  'G', 'E',  'M',  'S',  'T',    'e',  's',  't',
                     'O',  'u',  't',  'p', 'u',  't',  0x0A, 0x00,   0x00, 0x80, 0x04,
                     0x03, 0x02, 0x01, 0,   0,    0,    0,    target, 0,    0,    0,
                     1,    0,    0,    0,   0xFF, 0xFF, 0xFF, 0xFF};
    };
    EXPECT_EQ(record->GetSize(), expected(2).size());
    CSocket first, second;
    auto one = Serve(first);
    auto other = Serve(second);
    // In order with the events around it.
    auto before = std::make_unique<CGEXXTestBoth>();
    Bytes wanted = Record(before.get());
    one->SendEvent(std::move(before));
    one->SendRecord(record, 2);
    other->SendRecord(record, 7);
    one->SendRecord(record, 3);
    for (uint8_t target : {2, 3}) {
        const Bytes bytes = expected(target);
        wanted.insert(wanted.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(ReceiveRaw(first, wanted.size()), wanted);
    EXPECT_EQ(ReceiveRaw(second, expected(7).size()), expected(7));

    // An event whose record cannot be written is refused when the record is prepared.
    const CGEMSTestUnwritable unwritable;
    EXPECT_THROW(CPreparedRecord prepared(unwritable), CArchiveException);
}

// The table changes of one turn go out joined where nothing but unlocks and clock seconds came
// between: the joined message is the last one's with the entries of all, in their order, and
// reads back as such.
TEST_F(GESocketTest, TableChangesOfATurnGoOutJoined)
{
    auto changes = [](int64_t time, int32_t period, const std::vector<double>& profits) {
        auto message = std::make_unique<CGEMS_PGX_DBModify>(3, period);
        message->time = time;
        for (size_t i = 0; i < profits.size(); ++i) {
            CVarTable values("subjects");
            values.AddVariable("Profit", CValueReal(0));
            values.AddRecord();
            values.SetValueByName("Profit", 0, CValueReal(profits[i]));
            CLongArray records;
            records.Add(int32_t(i));
            message->AddModification(period, DBChangeRecord, "subjects", records, values);
        }
        return message;
    };
    const auto first = changes(11, 0, {1, 2});
    const auto second = changes(12, 0, {5});
    const auto otherPeriod = changes(13, 1, {7});
    auto held = [&](const CGEMS_PGX_DBModify& message) {
        return CHeldSend{nullptr, std::make_shared<const CPreparedRecord>(message), 4, nullptr};
    };
    auto event = [](std::unique_ptr<CGameEvent> e) {
        return CHeldSend{std::move(e), nullptr, -1, nullptr};
    };
    auto names = [](const std::vector<std::unique_ptr<CGameEvent>>& messages) {
        std::vector<std::string> result;
        for (const auto& message : messages)
            result.push_back(
                dynamic_cast<const CPreparedEntry*>(message.get())
                    ? "changes x" +
                          std::to_string(
                              dynamic_cast<const CPreparedEntry*>(message.get())->m_records.size())
                    : message->GetRuntimeClass()->m_lpszClassName);
        return result;
    };

    std::vector<CHeldSend> turn;
    turn.push_back(held(*first));
    turn.push_back(event(std::make_unique<CGEMS_PGX_Unlock>(3)));
    turn.push_back(held(*second));
    turn.push_back(event(std::make_unique<CGEMSTime>(5, 0)));
    turn.push_back(held(*otherPeriod));
    const std::vector<std::unique_ptr<CGameEvent>> joined = JoinTableChanges(turn);
    EXPECT_EQ(names(joined), (std::vector<std::string>{"changes x2", "CGEMS_PGX_Unlock",
                                                       "CGEMSTime", "changes x1"}));
    // The joined message: the second one's time and period, the first one's entries and then
    // the second one's, the connection's target.
    auto expected = changes(12, 0, {1, 2});
    expected->AddModification(0, DBChangeRecord, "subjects",
                              second->m_modifications[0]->m_recordIndices,
                              second->m_modifications[0]->m_values);
    expected->target = 4;
    Bytes bytes;
    dynamic_cast<const CPreparedEntry&>(*joined[0]).AppendTo(bytes);
    EXPECT_EQ(bytes, Record(expected.get()));

    // Anything else between two of them keeps both apart; so does another treatment.
    auto other = changes(14, 0, {8});
    other->treatmentNumber = 5;
    turn.push_back(held(*first));
    turn.push_back(event(std::make_unique<CGEXXTestBoth>()));
    turn.push_back(held(*second));
    turn.push_back(held(*other));
    EXPECT_EQ(
        names(JoinTableChanges(turn)),
        (std::vector<std::string>{"changes x1", "CGEXXTestBoth", "changes x1", "changes x1"}));
}

// The table changes that a turn sends to all clients share one run: each connection sends the
// bytes JoinTableChanges makes of the records of each range it held (all of them, or those
// before and those after a message of its own), with its own target, and the entries go out
// from the shared bytes even when the socket takes them in many pieces, in order with the
// connection's own messages.
TEST_F(GESocketTest, ASharedRunGoesOutAsTheJoinedMessageOfTheRecordsEachConnectionKept)
{
    // Large enough that the socket takes the entries in pieces.
    auto changes = [](int64_t time, int32_t first) {
        return std::make_shared<const CPreparedRecord>(*ProfitChanges(time, first, 20000, 0.5));
    };
    const auto one = changes(11, 0);
    const auto two = changes(12, 20000);
    const auto three = changes(13, 40000);
    auto joined = [](const std::vector<std::shared_ptr<const CPreparedRecord>>& records,
                     int32_t target) {
        std::vector<CHeldSend> held;
        for (const auto& record : records)
            held.push_back(CHeldSend{nullptr, record, target, nullptr, 0});
        Bytes bytes;
        const auto messages = JoinTableChanges(held);
        EXPECT_EQ(messages.size(), size_t(1));
        dynamic_cast<const CPreparedEntry&>(*messages.at(0)).AppendTo(bytes);
        return bytes;
    };

    auto run = std::make_shared<CPreparedRun>(one);
    ASSERT_TRUE(run->CanTake(*two));
    run->Take(two);
    run->Take(three);
    // One connection held a message of its own after the second record, and the run again
    // after it, and an empty range after a second message; the other held the run all along.
    // The connections let go of it: sealed, it takes no more.
    std::vector<CHeldSend> split;
    split.push_back(CHeldSend{nullptr, nullptr, 4, run, 2, 0});
    split.push_back(CHeldSend{std::make_unique<CGEXXTestBoth>(), nullptr, -1, nullptr, 0});
    split.push_back(CHeldSend{nullptr, nullptr, 4, run, 3, 2});
    split.push_back(CHeldSend{std::make_unique<CGEXXTestBoth>(), nullptr, -1, nullptr, 0});
    split.push_back(CHeldSend{nullptr, nullptr, 4, run, 0, 3});
    std::vector<CHeldSend> all;
    all.push_back(CHeldSend{nullptr, nullptr, 7, run, 0});
    auto splitMessages = JoinTableChanges(split);
    auto allMessages = JoinTableChanges(all);
    EXPECT_FALSE(run->CanTake(*changes(14, 60000)));
    ASSERT_EQ(splitMessages.size(), size_t(4));
    ASSERT_EQ(allMessages.size(), size_t(1));

    Bytes wantedSplit = joined({one, two}, 4);
    const Bytes between = Record(splitMessages[1].get());
    wantedSplit.insert(wantedSplit.end(), between.begin(), between.end());
    const Bytes third = joined({three}, 4);
    wantedSplit.insert(wantedSplit.end(), third.begin(), third.end());
    wantedSplit.insert(wantedSplit.end(), between.begin(), between.end());
    const Bytes wantedAll = joined({one, two, three}, 7);
    CSocket firstEnd, secondEnd;
    auto first = Serve(firstEnd);
    auto second = Serve(secondEnd);
    for (auto& message : splitMessages)
        first->SendEvent(std::move(message));
    second->SendEvent(std::move(allMessages[0]));
    EXPECT_EQ(ReceiveRaw(firstEnd, wantedSplit.size()), wantedSplit);
    EXPECT_EQ(ReceiveRaw(secondEnd, wantedAll.size()), wantedAll);
}

TEST_F(GESocketTest, ManySharedRunsBetweenOwnEventsGoOutInOrderWhateverTheSocketTakes)
{
    // Shared runs of several sizes between events of the connection's own, more of them than
    // one send buffer and one call of the system take, queued while the peer reads nothing, so
    // that the socket takes them in pieces that end anywhere.
    auto run = [](int32_t first, int32_t count) {
        auto shared = std::make_shared<CPreparedRun>(
            std::make_shared<const CPreparedRecord>(*ProfitChanges(first, first, count, 0.25)));
        shared->Seal();
        return shared;
    };
    CSocket clientEnd;
    auto connection = Serve(clientEnd);
    Bytes wanted;
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t count = i % 7 == 0 ? 20000 : 1 + i % 5;
        auto shared = run(i * 10000, count);
        auto entry = std::make_unique<CPreparedEntry>(std::shared_ptr<const CPreparedRun>(shared),
                                                      5, 0, shared->GetRecordCount());
        entry->AppendTo(wanted);
        connection->SendEvent(std::move(entry));
        if (i % 3 == 0) {
            auto own = std::make_unique<CGEXXTestBoth>();
            own->time = i;
            const Bytes record = Record(own.get());
            wanted.insert(wanted.end(), record.begin(), record.end());
            connection->SendEvent(std::move(own));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReceiveRaw(clientEnd, wanted.size()), wanted);
}

TEST_F(GESocketTest, TablesSharedByAllClientsGoOutAsEachClientsOwnRecord)
{
    // The tables of a period with each client's own subject in the context: one record shared
    // by all, each client's copy with its own target and subject.
    CMultiVarTable tables(1);
    tables.AddTable("globals");
    tables.AddRecord("globals");
    tables.AddTable("subjects");
    CVarTable* subjects = tables.FindTable("subjects");
    subjects->AddVariable("Profit", CValueReal(0));
    for (int32_t i = 0; i < 3000; ++i) {
        subjects->AddRecord();
        subjects->SetValueByName("Profit", i, CValueReal(i * 0.5));
    }
    auto replaceFor = [&](int32_t subject, int32_t target) {
        tables.SetContext2("globals", 0, "subjects", subject);
        auto replace = std::make_unique<CGEMS_PGX_DBReplace>(3, 2, tables);
        replace->time = 77;
        replace->target = target;
        return replace;
    };
    const auto record = CPreparedRecord::WithOwnField(*replaceFor(0, -1), 0, *replaceFor(1, -1), 1);
    ASSERT_NE(record, nullptr);
    // Records that differ in more than the field share nothing.
    auto otherPeriod = replaceFor(1, -1);
    otherPeriod->m_period = 3;
    EXPECT_EQ(CPreparedRecord::WithOwnField(*replaceFor(0, -1), 0, *otherPeriod, 1), nullptr);
    EXPECT_EQ(CPreparedRecord::WithOwnField(*replaceFor(0, -1), 0, *replaceFor(0, -1), 0), nullptr);

    CSocket clientEnd;
    auto connection = Serve(clientEnd);
    Bytes wanted;
    for (const int32_t subject : {0, 1, 2, 255, 256, 2999, 7}) {
        const Bytes own = Record(replaceFor(subject, subject + 10).get());
        Bytes copy;
        CPreparedEntry entry(record, subject + 10, subject);
        entry.AppendTo(copy);
        EXPECT_EQ(copy, own) << subject;
        wanted.insert(wanted.end(), own.begin(), own.end());
        connection->SendEvent(std::make_unique<CPreparedEntry>(record, subject + 10, subject));
        auto between = std::make_unique<CGEXXTestBoth>();
        between->time = subject;
        const Bytes next = Record(between.get());
        wanted.insert(wanted.end(), next.begin(), next.end());
        connection->SendEvent(std::move(between));
    }
    EXPECT_EQ(ReceiveRaw(clientEnd, wanted.size()), wanted);
}

TEST_F(GESocketTest, LargeRecordsGoOutWholeFromPiecesThatTheRecordsAfterThemShare)
{
    // A questionnaire's set: the "clients" table of a large session, of numbers and texts.
    CMultiVarTable tables(1);
    tables.AddTable("clients");
    CVarTable* clients = tables.FindTable("clients");
    clients->AddVariable("ClientNumber", CValueReal(0));
    clients->AddVariable("StateString", CValueString(""));
    clients->AddVariable("MoneyEarned", CValueReal(0));
    for (int32_t i = 0; i < 4000; ++i) {
        clients->AddRecord();
        clients->SetValueByName("ClientNumber", i, CValueReal(i + 1));
        clients->SetValueByName("StateString", i, CValueString(i % 3 ? "Welcome" : "Contribution"));
        clients->SetValueByName("MoneyEarned", i, CValueReal(i * 0.25));
    }
    // The plain record of the set's message to a client.
    const std::vector<int32_t> targets{0, 1, 300};
    const auto plain = [&](int32_t treatment) {
        std::vector<Bytes> records;
        CGEMS_PGX_DBReplace message(treatment, 0, tables);
        message.time = 77;
        for (const int32_t target : targets) {
            message.target = target;
            records.push_back(Record(&message));
        }
        return records;
    };
    const auto chunked = [&](int32_t treatment, CChunkPool& pool) {
        CGEMS_PGX_DBReplace message(treatment, 0, tables);
        message.time = 77;
        return std::make_shared<const CChunkedRecord>(CPreparedRecord(message), pool);
    };
    CChunkPool pool;
    const std::vector<Bytes> firstPlain = plain(5);
    const auto first = chunked(5, pool);
    ASSERT_GE(first->GetSize(), CChunkedRecord::kWorthFrom);
    // The next questionnaire's: a text grew in the middle of the table, a number changed near
    // its end. Its pieces are those of the first but around the two changes.
    clients->SetValueByName("StateString", 1500, CValueString("*** Contribution ***"));
    clients->SetValueByName("MoneyEarned", 3900, CValueReal(-1));
    const std::vector<Bytes> secondPlain = plain(6);
    const auto second = chunked(6, pool);
    size_t own = 0;
    for (const CRecordPiece& piece : second->GetPieces())
        if (std::none_of(first->GetPieces().begin(), first->GetPieces().end(),
                         [&](const CRecordPiece& earlier) { return earlier.bytes == piece.bytes; }))
            own += piece.size;
    EXPECT_LE(own, 4 * CChunkedRecord::kMaxPiece) << "of " << second->GetSize();
    // Without a pool to share with, the same bytes.
    CChunkPool alone;
    Bytes unshared;
    chunked(6, alone)->AppendTo(unshared, 300);
    EXPECT_EQ(unshared, secondPlain[2]);

    // Each connection's copy is the plain record with its own target, in order with the
    // events around it whatever the socket takes at once.
    CSocket clientEnd;
    auto connection = Serve(clientEnd);
    Bytes wanted;
    for (size_t t = 0; t < targets.size(); ++t) {
        for (const auto& [record, bytes] :
             {std::pair{first, firstPlain[t]}, std::pair{second, secondPlain[t]}}) {
            Bytes copy;
            record->AppendTo(copy, targets[t]);
            EXPECT_EQ(copy, bytes) << targets[t];
            wanted.insert(wanted.end(), bytes.begin(), bytes.end());
            auto entry = std::make_unique<CPreparedEntry>(record);
            entry->target = targets[t];
            connection->SendEvent(std::move(entry));
        }
        auto between = std::make_unique<CGEXXTestBoth>();
        between->time = targets[t];
        const Bytes next = Record(between.get());
        wanted.insert(wanted.end(), next.begin(), next.end());
        connection->SendEvent(std::move(between));
    }
    EXPECT_EQ(ReceiveRaw(clientEnd, wanted.size()), wanted);
}

TEST_F(GESocketTest, NullEventsAreSkippedQuietlyAndStrandNothing)
{
    CSocket client;
    auto connection = Serve(client);
    auto a = std::make_unique<CGEMSTestOutput>();
    auto b = std::make_unique<CGEXXTestBoth>();
    Bytes expected = Record(a.get());
    Bytes bBytes = Record(b.get());
    expected.insert(expected.end(), bBytes.begin(), bBytes.end());
    connection->SendEvent(std::move(a));
    connection->SendEvent(std::move(b));
    connection->SendEvent(nullptr);
    EXPECT_EQ(ReceiveRaw(client, expected.size()), expected);

    // Events sent right behind the null are never stranded.
    for (int round = 0; round < 20; ++round) {
        auto c = std::make_unique<CGEMSTestOutput>();
        Bytes cBytes = Record(c.get());
        connection->SendEvent(std::move(c));
        connection->SendEvent(nullptr);
        ASSERT_EQ(ReceiveRaw(client, cBytes.size()), cBytes) << round;
    }
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 0);
    EXPECT_TRUE(connection->IsConnected());
}

TEST_F(GESocketTest, ReceivedNullRecordsAreEntriesAndLateNotificationsFindNothing)
{
    CSocket client;
    auto connection = Serve(client);
    CGESMTestInput input;
    input.m_value = 42;
    Bytes bytes = {1};
    Bytes record = Record(&input);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(1);
    SendRaw(client, bytes);
    ASSERT_TRUE(RunUntil([&] { return connection->m_notifications == 3; }));
    EXPECT_EQ(connection->m_received, (std::vector<std::string>{"null", "CGESMTestInput", "null"}));
    EXPECT_EQ(connection->m_values, (std::vector<int32_t>{42}));
    EXPECT_FALSE(connection->HasReceivedEvents());
    EXPECT_EQ(connection->GetReceivedEvent(), nullptr);
}

TEST_F(GESocketTest, PeerClosingGivesExactlyOneClosedNotification)
{
    CSocket client;
    auto connection = Serve(client);
    SendRaw(client, Record(std::make_unique<CGESMTestInput>().get()));
    ASSERT_TRUE(RunUntil([&] { return connection->m_received.size() == 1; }));
    client.Close();
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    EXPECT_FALSE(connection->IsConnected());

    // A write on the broken connection starts nothing and breaks nothing further; the events
    // stay queued and are deleted unsent with the connection.
    int deleted = 0;
    for (int tag = 0; tag < 3; ++tag) {
        auto e = std::make_unique<CGEMMTestInternal>(0, -2, tag);
        e->m_onDelete = [&](int) { ++deleted; };
        connection->SendEvent(std::move(e));
    }
    connection->Disconnect();
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
    EXPECT_EQ(deleted, 0);
    connection.reset();
    EXPECT_EQ(deleted, 3);
}

#ifndef NDEBUG
TEST_F(GESocketTest, SendingOffTheLoopsThreadEndsTheProcessInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CSocket client;
    auto connection = Serve(client);
    EXPECT_DEATH(
        {
            const CLoopThreadScope loopThread(m_loop);
            std::thread other([&] { connection->SendEvent(std::make_unique<CGEMSTestOutput>()); });
            other.join();
        },
        "CGESocket::SendEvent called off the event loop's thread");
    // On the loop's thread the event goes out.
    const CLoopThreadScope loopThread(m_loop);
    auto event = std::make_unique<CGEMSTestOutput>();
    const Bytes bytes = Record(event.get());
    connection->SendEvent(std::move(event));
    EXPECT_EQ(ReceiveRaw(client, bytes.size()), bytes);
}
#endif

TEST_F(GESocketTest, DisconnectEndsTheConnectionOnceAndThePeerSeesTheEnd)
{
    CSocket client;
    auto connection = Serve(client);
    // The last message, sent and not yet read by the peer when the connection ends in order,
    // still reaches it, and then the end (no reset).
    auto last = std::make_unique<CGEMSTestOutput>();
    const Bytes lastBytes = Record(last.get());
    connection->SendEvent(std::move(last));
    Bytes peek(lastBytes.size());
    ASSERT_EQ(::recv(client.GetHandle(), peek.data(), peek.size(), MSG_PEEK | MSG_WAITALL),
              ssize_t(peek.size()));
    connection->Disconnect();
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    EXPECT_EQ(ReceiveRaw(client, lastBytes.size()), lastBytes);
    uint8_t b;
    EXPECT_EQ(client.Receive(&b, 1), 0) << errno;
    connection->Disconnect();
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
}

TEST_F(GESocketTest, DamagedOrRefusedInputClosesOnlyThatConnection)
{
    CGESMTestInput good;
    good.m_value = 9;
    const Bytes goodRecord = Record(&good);
    CGEMMTestInternal internal;
    CGEMSTestOutput output;
    // A string length far beyond any real message, and then the client hangs up.
    Bytes hugeString = {0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x0F, 'C'};
    struct Case {
        const char* name;
        Bytes bytes;
        bool closeAfter;
        bool breach;  // the bytes break the rules: the end is a reset
    };
    const std::vector<Case> cases = {
        {"unknown tag", {7}, false, true},
        {"unknown class",
         {0, 11, 'C', 'G', 'E', 'S', 'M', 'N', 'o', 'S', 'u', 'c', 'h'},
         false,
         true},
        {"server-internal class from a client", Record(&internal), false, true},
        {"server-to-client class from a client", Record(&output), false, true},
        {"not an event", {0, 4, 'C', 'X', 'Y', 'Z'}, false, true},
        {"record cut off", Bytes(goodRecord.begin(), goodRecord.end() - 3), true, false},
        {"huge string length", hugeString, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSocket goodClient, badClient;
        auto goodConnection = Serve(goodClient);
        auto badConnection = Serve(badClient);
        // A good record in front of the damage is delivered.
        Bytes bytes = goodRecord;
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        SendRaw(badClient, bytes);
        if (c.closeAfter)
            ::shutdown(badClient.GetHandle(), SHUT_WR);
        ASSERT_TRUE(RunUntil([&] { return badConnection->m_closed > 0; }));
        EXPECT_EQ(badConnection->m_values, (std::vector<int32_t>{9}));
        EXPECT_FALSE(badConnection->IsConnected());
        EXPECT_EQ(badConnection->GetBreach().empty(), !c.breach) << badConnection->GetBreach();
        // The bad client sees the end of its connection: a breach ends it with a reset, the
        // first news the client gets of it (no orderly end before it); a client that hung up
        // gets the orderly end.
        uint8_t b;
        errno = 0;
        const ssize_t got = badClient.Receive(&b, sizeof b);
        if (c.breach) {
            EXPECT_EQ(got, -1);
            EXPECT_EQ(errno, ECONNRESET);
        } else {
            EXPECT_EQ(got, 0) << errno;
        }

        // The other connection goes on both ways.
        SendRaw(goodClient, goodRecord);
        ASSERT_TRUE(RunUntil([&] { return goodConnection->m_values.size() == 1; }));
        auto reply = std::make_unique<CGEMSTestOutput>();
        Bytes replyBytes = Record(reply.get());
        goodConnection->SendEvent(std::move(reply));
        EXPECT_EQ(ReceiveRaw(goodClient, replyBytes.size()), replyBytes);
        EXPECT_EQ(goodConnection->m_closed, 0);
        EXPECT_TRUE(goodConnection->IsConnected());
        EXPECT_EQ(badConnection->m_closed, 1);
    }
}

TEST_F(GESocketTest, DestroyingAConnectionStopsItsWorkWhereverItWaits)
{
    // Reading waiting for data, writing waiting for events.
    {
        CSocket client;
        auto connection = Serve(client);
        auto e = std::make_unique<CGEMSTestOutput>();
        Bytes bytes = Record(e.get());
        connection->SendEvent(std::move(e));
        EXPECT_EQ(ReceiveRaw(client, bytes.size()), bytes);
        connection.reset();
        uint8_t b;
        EXPECT_EQ(client.Receive(&b, 1), 0);
        // A notification still queued, if any, finds no connection.
        m_loop.RunPending();
    }
    // Writing held up by a client that does not read, with events still queued.
    {
        CSocket client;
        auto connection = Serve(client);
        for (int i = 0; i < 16; ++i) {
            auto bulk = std::make_unique<CGEMSTestBulk>();
            bulk->m_payload.assign(1u << 20, char('a' + i));
            connection->SendEvent(std::move(bulk));
        }
        connection.reset();
        m_loop.RunPending();
    }
    // Never started: nothing to stop.
    {
        CSocket client, server;
        ConnectRaw(client, server);
        CTestConnection idle(m_loop, std::move(server));
    }
}

TEST_F(GESocketTest, AFloodingClientIsHeldBackUntilTheUserInterfaceThreadCatchesUp)
{
    CSocket client;
    auto connection = Serve(client);
    constexpr int32_t kCount = int32_t(CGESocket::kMaxReceivedWaiting) * 2 + 500;
    const Bytes stream = InputRecords(kCount);
    // About 1 MB: more than the receive side takes while the loop does not run, so the writer
    // has a thread of its own.
    std::thread writer([&] { client.SendAll(stream.data(), stream.size()); });

    // Without the loop running, reading stops at the limit of waiting entries.
    // (The deadline only guards against a hang.)
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_loop.GetPendingCount() < CGESocket::kMaxReceivedWaiting &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_loop.GetPendingCount(), CGESocket::kMaxReceivedWaiting);
    EXPECT_TRUE(connection->HasReceivedEvents());

    ASSERT_TRUE(RunUntil([&] { return connection->m_values.size() == size_t(kCount); }));
    writer.join();
    for (int32_t v = 0; v < kCount; ++v)
        ASSERT_EQ(connection->m_values[size_t(v)], v);
    EXPECT_EQ(connection->m_closed, 0);
}

// A connection that the server ends while its client floods it, with nothing taking the
// client's records (the loop has not run): the connection closes at once, so the client's send
// fails with a reset instead of waiting against a receive buffer that nobody reads until the
// connection object goes. (A regression hangs the writer, and the test, until ctest's
// timeout.)
TEST_F(GESocketTest, AClientFloodingAnEndedConnectionGetsAnErrorFromSend)
{
    CSocket client;
    auto connection = Serve(client);
    const Bytes burst = InputRecords(1000);
    // Until reading has stopped at the bound of waiting entries and the socket takes no more:
    // the window of the server's side is shut.
    for (size_t sent = 0;;) {
        const bool stopped = m_loop.GetPendingCount() >= CGESocket::kMaxReceivedWaiting;
        const ssize_t n = ::send(client.GetHandle(), burst.data() + sent, burst.size() - sent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent = (sent + size_t(n)) % burst.size();
            continue;
        }
        ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
        if (stopped)
            break;
        std::this_thread::yield();
    }
    ASSERT_EQ(m_loop.GetPendingCount(), CGESocket::kMaxReceivedWaiting);

    // Blocking sends without a timeout, as a flooding client makes them.
    int sendError = 0;
    std::thread flood([&] {
        while (client.SendAll(burst.data(), burst.size())) {
        }
        sendError = errno;
    });
    // What a breach of the bounds on the loop's thread does (CGEServerSocket). The reset is
    // the client's first news of the end: an orderly end before it would leave the client's
    // sends waiting for its next probe of the shut window whenever nothing of it is left
    // unread, and turn the reset into EPIPE otherwise.
    connection->DisconnectForBreach();
    flood.join();
    EXPECT_EQ(sendError, ECONNRESET);
    // The connection object is still there; its end is told once as ever.
    EXPECT_FALSE(connection->IsConnected());
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    EXPECT_EQ(connection->m_closed, 1);
}

TEST_F(GESocketTest, APeerThatStopsReadingIsGivenUpAtTheBoundOfUnsentEvents)
{
    constexpr size_t kBound = 50;
    // A reading peer within the bound is served as ever.
    {
        CSocket client;
        auto connection = Serve(client);
        connection->SetMaxUnsent(kBound);
        Bytes expected;
        for (size_t i = 0; i < kBound - 1; ++i) {
            auto e = std::make_unique<CGEMSTestOutput>();
            Bytes record = Record(e.get());
            expected.insert(expected.end(), record.begin(), record.end());
            connection->SendEvent(std::move(e));
        }
        EXPECT_EQ(ReceiveRaw(client, expected.size()), expected);
        EXPECT_TRUE(connection->IsConnected());
    }
    // A peer that reads nothing: once its socket is full, events pile up to the bound, and the
    // next one ends the connection instead of waiting in memory.
    CSocket client;
    auto connection = Serve(client);
    connection->SetMaxUnsent(kBound);
    for (int i = 0; i < 100000 && connection->IsConnected(); ++i) {
        ASSERT_LE(connection->GetUnsentCount(), kBound);
        auto bulk = std::make_unique<CGEMSTestBulk>();
        bulk->m_payload.assign(64 * 1024, 'b');
        connection->SendEvent(std::move(bulk));
    }
    EXPECT_FALSE(connection->IsConnected());
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed == 1; }));
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
}

TEST_F(GESocketTest, ADeadlineIsToldOnceToAConnectionThatIsStillThere)
{
    CSocket first, second, third;
    auto early = Serve(first);
    auto ended = Serve(second);
    auto late = Serve(third);
    ended->SetDeadline(1);
    ended->Disconnect();
    early->SetDeadline(5);
    late->SetDeadline(30);
    ASSERT_TRUE(RunUntil([&] { return late->m_deadlines == 1; }));
    m_loop.RunPending();
    EXPECT_EQ(early->m_deadlines, 1);
    EXPECT_EQ(late->m_deadlines, 1);
    // A connection that broke before its deadline is not told.
    EXPECT_EQ(ended->m_deadlines, 0);
    EXPECT_EQ(ended->m_closed, 1);
}

TEST_F(GESocketTest, RecordsAreDeliveredWholeWhateverPiecesTheyArriveIn)
{
    CSocket client;
    auto connection = Serve(client);
    CGESMTestBulk longRecord, middleRecord;
    longRecord.m_payload.assign(300000, 'L');
    for (size_t i = 0; i < longRecord.m_payload.size(); i += 7)
        longRecord.m_payload[i] = char('a' + i % 26);
    middleRecord.m_payload.assign(20000, 'M');
    Bytes stream;
    auto add = [&](const Bytes& record) {
        stream.insert(stream.end(), record.begin(), record.end());
    };
    for (int32_t v : {1, 2}) {
        add(Record(Input(v).get()));
        add(Record(v == 1 ? &longRecord : &middleRecord));
    }
    add(Record(Input(3).get()));

    // Pieces of one byte up to more than a read takes, each sent on its own.
    std::thread writer([&] {
        static constexpr size_t kPieces[] = {1, 7, 1000, 70000, 3, 16384};
        size_t pos = 0;
        for (size_t i = 0; pos < stream.size(); ++i) {
            size_t n = std::min(kPieces[i % std::size(kPieces)], stream.size() - pos);
            if (!client.SendAll(stream.data() + pos, n))
                return;
            pos += n;
        }
    });
    ASSERT_TRUE(RunUntil([&] { return connection->m_values.size() == 3; }));
    writer.join();
    EXPECT_EQ(connection->m_values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(connection->m_received,
              (std::vector<std::string>{"CGESMTestInput", "CGESMTestBulk", "CGESMTestInput",
                                        "CGESMTestBulk", "CGESMTestInput"}));
    ASSERT_EQ(connection->m_payloads.size(), 2u);
    EXPECT_EQ(connection->m_payloads[0], longRecord.m_payload);
    EXPECT_EQ(connection->m_payloads[1], middleRecord.m_payload);
    EXPECT_EQ(connection->m_closed, 0);
}

TEST_F(GESocketTest, EverythingSentBeforeThePeerClosedIsDeliveredBeforeTheClosedNotification)
{
    CSocket client;
    auto connection = Serve(client);
    constexpr int32_t kCount = int32_t(CGESocket::kMaxReceivedWaiting) * 2 + 500;
    const Bytes stream = InputRecords(kCount);
    // The client sends everything and closes while the connection is held back.
    std::thread writer([&] {
        client.SendAll(stream.data(), stream.size());
        client.Shutdown();
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_loop.GetPendingCount() < CGESocket::kMaxReceivedWaiting &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_loop.GetPendingCount(), CGESocket::kMaxReceivedWaiting);

    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    writer.join();
    EXPECT_EQ(connection->m_receivedAtClose, size_t(kCount));
    ASSERT_EQ(connection->m_values.size(), size_t(kCount));
    for (int32_t v = 0; v < kCount; ++v)
        ASSERT_EQ(connection->m_values[size_t(v)], v);
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
}

TEST_F(GESocketTest, ManyConnectionsAreServedByOneThread)
{
    CSocket firstClient;
    auto first = Serve(firstClient);
    const int threads = CountThreads();

    constexpr int kConnections = 200;
    std::vector<CSocket> clients(kConnections);
    std::vector<std::unique_ptr<CTestConnection>> connections;
    for (auto& client : clients)
        connections.push_back(Serve(client));
    EXPECT_EQ(CountThreads(), threads);

    // Every connection reads and writes on its own.
    for (int i = 0; i < kConnections; ++i)
        SendRaw(clients[size_t(i)], Record(Input(i).get()));
    ASSERT_TRUE(RunUntil([&] {
        for (auto& connection : connections)
            if (connection->m_values.empty())
                return false;
        return true;
    }));
    for (int i = 0; i < kConnections; ++i) {
        EXPECT_EQ(connections[size_t(i)]->m_values, (std::vector<int32_t>{i}));
        auto reply = std::make_unique<CGEMSTestOutput>();
        reply->target = i;
        connections[size_t(i)]->SendEvent(std::move(reply));
    }
    for (int i = 0; i < kConnections; ++i) {
        CGEMSTestOutput expected;
        expected.target = i;
        Bytes bytes = Record(&expected);
        // The time field differs; the rest of the record is the same.
        Bytes got = ReceiveRaw(clients[size_t(i)], bytes.size());
        ASSERT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(std::equal(got.end() - 12, got.end(), bytes.end() - 12)) << i;
    }
    EXPECT_EQ(CountThreads(), threads);
    for (auto& connection : connections)
        EXPECT_EQ(connection->m_closed, 0);
}

TEST_F(GESocketTest, AnEventThatCannotBeWrittenEndsOnlyItsConnectionAfterTheRecordsBeforeIt)
{
    struct Case {
        const char* name;
        bool outOfMemory;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"damaged event", false, {}},
        {"no memory",
         true,
         {"A client connection was refused or closed: the system has no memory left for it."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConnectionShortages();
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CSocket goodClient, badClient;
        auto goodConnection = Serve(goodClient);
        auto badConnection = Serve(badClient);

        auto before = std::make_unique<CGEMSTestOutput>();
        Bytes beforeBytes = Record(before.get());
        int deleted = 0;
        auto behind = std::make_unique<CGEMMTestInternal>(0, -2, 1);
        behind->m_onDelete = [&](int) { ++deleted; };
        badConnection->SendEvent(std::move(before));
        badConnection->SendEvent(std::make_unique<CGEMSTestUnwritable>(c.outOfMemory));
        badConnection->SendEvent(std::move(behind));
        // Twice, to see that it is told once.
        badConnection->SendEvent(std::make_unique<CGEMSTestUnwritable>(c.outOfMemory));

        ASSERT_TRUE(RunUntil([&] { return badConnection->m_closed > 0; }));
        EXPECT_FALSE(badConnection->IsConnected());
        // The record before it arrives whole, and nothing of the one that failed.
        EXPECT_EQ(ReceiveRaw(badClient, beforeBytes.size() + 1), beforeBytes);
        EXPECT_EQ(ui.m_shown, c.told);
        EXPECT_EQ(deleted, 0);

        SendRaw(goodClient, Record(Input(4).get()));
        ASSERT_TRUE(RunUntil([&] { return goodConnection->m_values.size() == 1; }));
        auto reply = std::make_unique<CGEMSTestOutput>();
        Bytes replyBytes = Record(reply.get());
        goodConnection->SendEvent(std::move(reply));
        EXPECT_EQ(ReceiveRaw(goodClient, replyBytes.size()), replyBytes);
        EXPECT_TRUE(goodConnection->IsConnected());
        badConnection.reset();
        EXPECT_EQ(deleted, 1);
    }
}

TEST_F(GESocketTest, AConnectionThatCannotBeServedClosesAndTheExperimenterIsToldOnce)
{
    ResetConnectionShortages();
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CSocket clients[4], servers[4];
    for (int i = 0; i < 4; ++i)
        ConnectRaw(clients[i], servers[i]);
    // A connection is served and closed while descriptors are plenty; with it goes the I/O
    // thread.
    {
        CTestConnection served(m_loop, std::move(servers[3]));
        served.Start();
        SendRaw(clients[3], Record(Input(7).get()));
        ASSERT_TRUE(RunUntil([&] { return served.m_values.size() == 1; }));
        clients[3].Close();
        ASSERT_TRUE(RunUntil([&] { return served.m_closed == 1; }));
    }
    std::unique_ptr<CTestConnection> refused[2];
    std::string told;
    {
        // No descriptor is left for the I/O thread's own.
        CScopedFileLimit limit(0);
        for (int i = 0; i < 2; ++i) {
            refused[i] = std::make_unique<CTestConnection>(m_loop, std::move(servers[i]));
            refused[i]->Start();
        }
        told = StrFormat(
            "A client connection was refused or closed: the server has reached its "
            "limit of open files (%ld). Raise the limit for sessions of this size "
            "(see the README).",
            limit.GetLimit());
    }
    ASSERT_TRUE(RunUntil([&] { return refused[0]->m_closed + refused[1]->m_closed == 2; }));
    m_loop.RunPending();
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{told}));
    for (auto& connection : refused) {
        EXPECT_FALSE(connection->IsConnected());
        EXPECT_EQ(connection->m_closed, 1);
    }
    uint8_t b;
    EXPECT_EQ(clients[0].Receive(&b, 1), 0);

    // With descriptors again, the next connection is served.
    CTestConnection served(m_loop, std::move(servers[2]));
    served.Start();
    SendRaw(clients[2], Record(Input(8).get()));
    ASSERT_TRUE(RunUntil([&] { return served.m_values.size() == 1; }));
    EXPECT_EQ(served.m_values[0], 8);
    EXPECT_EQ(ui.m_shown.size(), 1u);
}

// A new client's first message (a server's hello) is announced ahead of the work that waits in
// the loop, so that a busy server answers it at once; the records after it queue as usual, so a
// client cannot jump the queue with all it sends.
TEST_F(GESocketTest, OnlyTheFirstRecordsOfAConnectionGoAheadOfTheWorkWaiting)
{
    CSocket client, serverEnd;
    ConnectRaw(client, serverEnd);
    CTestConnection connection(m_loop, std::move(serverEnd));
    connection.SetFirstReceiptUrgent();
    connection.Start();
    int notifiedBeforeTheWork = -1;
    m_loop.Post([&] { notifiedBeforeTheWork = connection.m_notifications; });
    const auto waitForPending = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_loop.GetPendingCount() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_loop.GetPendingCount() == count;
    };
    SendRaw(client, InputRecords(1));
    ASSERT_TRUE(waitForPending(2));
    SendRaw(client, InputRecords(1));
    ASSERT_TRUE(waitForPending(3));
    m_loop.RunPending();
    EXPECT_EQ(notifiedBeforeTheWork, 1);
    EXPECT_EQ(connection.m_notifications, 2);
    EXPECT_EQ(connection.m_received.size(), 2u);
}
