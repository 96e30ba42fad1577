// Bytes held as pieces: what a stream that keeps shared blocks holds, and how it reaches a file
// (with as few calls of the system as the runs take, and as other writes under a hold).

#include "platform/Archive.h"
#include "platform/FileChanges.h"
#include "platform/PieceStream.h"
#include "platform/Stream.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace {

std::shared_ptr<std::vector<uint8_t>> Block(size_t size, uint8_t first)
{
    auto block = std::make_shared<std::vector<uint8_t>>(size);
    for (size_t k = 0; k < size; ++k)
        (*block)[k] = uint8_t(first + k * 7);
    return block;
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(PieceStream, HoldsTheBytesWrittenWithTheBlocksAsTheyWereAtTheirWrite)
{
    // Through an archive: a run smaller than its buffer is copied, a larger one kept as the
    // block, up to its size then; the owner may append to the block in place.
    const auto small = Block(100, 1);
    const auto large = Block(5000, 2);
    CPieceStream stream;
    std::vector<uint8_t> expected;
    {
        CArchive ar(&stream, CArchive::store, 4096);
        ar.WriteInt32(7);
        ar.WriteShared({small, small->size()});
        ar.WriteShared({large, 4096});
        ar.WriteShared({large, 0});
        ar.WriteByte(9);
        ar.Close();
    }
    expected = {7, 0, 0, 0};
    expected.insert(expected.end(), small->begin(), small->end());
    expected.insert(expected.end(), large->begin(), large->begin() + 4096);
    expected.push_back(9);
    large->reserve(large->size() + 10);
    large->push_back(1);
    EXPECT_EQ(stream.GetSize(), expected.size());
    EXPECT_EQ(stream.Flatten(), expected);
    std::vector<iovec> runs;
    stream.GetRuns(runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].iov_base, large->data());

    // Going back to a mark forgets the copied bytes and the blocks after it; Clear all.
    const CPieceStream::CMark mark = stream.GetMark();
    stream.Write("abc", 3);
    stream.WriteShared({small, small->size()});
    stream.Revert(mark);
    EXPECT_EQ(stream.Flatten(), expected);
    EXPECT_EQ(small.use_count(), 1);
    stream.Clear(0);
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_EQ(large.use_count(), 1);
    EXPECT_TRUE(stream.Flatten().empty());
}

TEST(PieceStream, RunsReachTheFileInOrderInFewWrites)
{
    // More runs than one call of the system takes (some empty), after bytes the file stream
    // gathered: all in order, each call one change of the file; under a hold they wait as
    // other writes do.
    CTempDir folder;
    CTempDir other;
    const std::string log = other.File("changes.txt");
    std::vector<std::shared_ptr<std::vector<uint8_t>>> blocks;
    std::vector<iovec> runs;
    std::string expected = "head";
    for (size_t k = 0; k < 2500; ++k) {
        blocks.push_back(Block(k % 5 == 0 ? 0 : 1 + k % 300, uint8_t(k)));
        runs.push_back({blocks.back()->data(), blocks.back()->size()});
        expected += AsString(*blocks.back());
    }
    ::setenv("VX_FILE_CHANGES_LOG", log.c_str(), 1);
    ::setenv("VX_CRASH_FOLDER", folder.Path().c_str(), 1);
    ResetFileChangeHook();
    {
        CFileStream file(folder.File("runs.bin"), CFileStream::modeWrite);
        file.Write("head", 4);
        file.WriteRuns(runs.data(), runs.size());
        EXPECT_EQ(folder.Read("runs.bin"), expected);
        file.HoldWrites();
        file.WriteRuns(runs.data(), 3);
        EXPECT_EQ(folder.Read("runs.bin"), expected);
        file.ReleaseWrites();
        for (size_t k = 0; k < 3; ++k)
            expected += AsString(*blocks[k]);
        EXPECT_EQ(folder.Read("runs.bin"), expected);
        file.Close();
    }
    ::unsetenv("VX_FILE_CHANGES_LOG");
    ::unsetenv("VX_CRASH_FOLDER");
    ResetFileChangeHook();
    std::ifstream in(log);
    int writes = 0;
    for (std::string line; std::getline(in, line);)
        writes += line.find("\twrite\t") != std::string::npos;
    // The head, the runs in ceil(2500 / IOV_MAX) calls at least, the held ones.
    EXPECT_GE(writes, 1 + 3 + 1);
    EXPECT_LE(writes, 1 + 6 + 1);
}
