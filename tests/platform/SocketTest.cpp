/*
 * Runs the socket class over real loopback connections, both directly and beneath archives. A pair
 * of connected sockets is built first; data, a close or a shutdown on one end is then observed at
 * the other. Calls that may block get a thread of their own, which is joined before its result is
 * read.
 */
#include "platform/Socket.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

// A connected pair over loopback.
struct CLoopbackPair {
    CSocket listener, client, server;
    // Port 0 lets the system pick a free port, so it has to be read back before the client can
    // connect. The system completes the connection from the listen queue, which is why Connect can
    // come before Accept on one thread.
    CLoopbackPair()
    {
        EXPECT_TRUE(listener.Listen("127.0.0.1", 0));
        uint16_t port = listener.GetLocalPort();
        EXPECT_NE(port, 0);
        EXPECT_TRUE(client.Connect("127.0.0.1", port));
        std::string peer;
        EXPECT_TRUE(listener.Accept(server, &peer));
        EXPECT_EQ(peer, "127.0.0.1");
    }
};

}  // namespace

TEST(Socket, ArchivesRunOverALoopbackConnectionBothWays)
{
    CLoopbackPair pair;
    CSocketFile clientFile(pair.client), serverFile(pair.server);
    {
        CArchive out(&clientFile, CArchive::store);
        out << int32_t(-7) << std::string("hello") << 2.5;
        // The reads below wait on this same thread, so the bytes must have left the archive's
        // buffer by then.
        out.Flush();
    }
    CArchive in(&serverFile, CArchive::load);
    EXPECT_EQ(in.ReadInt32(), -7);
    EXPECT_EQ(in.ReadString(), "hello");
    EXPECT_EQ(in.ReadDouble(), 2.5);

    // A large block crosses in several receive calls.
    std::vector<uint8_t> block(300000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    // The block may be larger than the socket buffers hold; writing it on the reading thread could
    // then wait forever.
    std::thread writer([&] {
        CArchive out(&serverFile, CArchive::store);
        out.Write(block.data(), block.size());
        out.Flush();
    });
    std::vector<uint8_t> got(block.size());
    CArchive back(&clientFile, CArchive::load);
    back.Read(got.data(), got.size());
    writer.join();
    EXPECT_EQ(got, block);
}

TEST(Socket, PeerCloseIsEndOfFileAndAWriteToAClosedPeerFailsWithoutASignal)
{
    CLoopbackPair pair;
    CSocketFile serverFile(pair.server);
    uint8_t b = 0x42;
    // One byte is sent before the close: it must still arrive, and only the read after it meets
    // the end of the file.
    pair.client.SendAll(&b, 1);
    pair.client.Close();

    CArchive in(&serverFile, CArchive::load);
    EXPECT_EQ(in.ReadByte(), 0x42);
    try {
        in.ReadInt32();
        FAIL() << "no end of file";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }

    // The peer is gone: sending soon fails (EPIPE or ECONNRESET) instead of killing the process.
    std::vector<uint8_t> chunk(65536, 1);
    bool failed = false;
    // The first sends can succeed, because the system accepts the bytes before the peer's refusal
    // comes back. The loop stops at the first failure, or after 1000 chunks of 65536 bytes.
    for (int i = 0; i < 1000 && !failed; ++i) {
        try {
            serverFile.Write(chunk.data(), chunk.size());
        } catch (const CFileException& e) {
            EXPECT_NE(e.m_lOsError, 0);
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

TEST(Socket, ShutdownWakesABlockedReceiveAndAShutListenerStopsAccepting)
{
    CLoopbackPair pair;
    // 99 is no possible result of receiving one byte, so the 0 must come from Receive.
    ssize_t result = 99;
    std::thread reader([&] {
        uint8_t b;
        result = pair.server.Receive(&b, 1);
    });
    // The reader may or may not have reached Receive by now; the result is 0 either way.
    pair.server.Shutdown();
    reader.join();
    EXPECT_EQ(result, 0);

    bool accepted = true;
    std::thread acceptor([&] {
        CSocket s;
        accepted = pair.listener.Accept(s);
    });
    pair.listener.Shutdown();
    acceptor.join();
    EXPECT_FALSE(accepted);
}

TEST(Socket, BadAddressesAreRefused)
{
    CSocket s;
    EXPECT_FALSE(s.Listen("not an address", 0));
    EXPECT_FALSE(s.IsValid());
    // 300 does not fit in one part of a dotted address.
    EXPECT_FALSE(s.Connect("300.1.1.1", 1));
    EXPECT_FALSE(s.IsValid());
}

TEST(Socket, NonBlockingAcceptTellsWhetherARequestWaits)
{
    CSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    ASSERT_TRUE(listener.SetNonBlocking());
    CSocket server;
    // The result is an error number, not a bool: EAGAIN when no request waits, 0 when one was
    // accepted.
    EXPECT_EQ(listener.AcceptNonBlocking(server), EAGAIN);
    EXPECT_FALSE(server.IsValid());

    CSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.GetLocalPort()));
    std::string peer;
    // The test counts on the request being queued by the time Connect returns, as this call does
    // not wait for it.
    ASSERT_EQ(listener.AcceptNonBlocking(server, &peer), 0);
    EXPECT_EQ(peer, "127.0.0.1");
    // The accepted socket does not wait either: nothing has come yet.
    uint8_t b;
    EXPECT_EQ(server.Receive(&b, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
}
