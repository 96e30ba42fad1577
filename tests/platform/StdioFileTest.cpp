#include "platform/Exceptions.h"
#include "platform/StdioFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {
std::string ReadAll(CStdioFile& file, size_t chunk)
{
    std::string result;
    std::string buffer(chunk, '\0');
    while (size_t n = file.Read(buffer.data(), chunk))
        result.append(buffer, 0, n);
    return result;
}
} // namespace

TEST(StdioFile, TextModeWritesLineFeedsAsCrLfAndReadsThemBack)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    {
        CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeReadWrite |
                                  CStdioFile::shareDenyWrite);
        file.WriteString("a\nb\r\nc\r");
        file.WriteString("\n");
        file.Close();
    }
    // A carriage return in memory is written unchanged, so CR LF becomes CR CR LF.
    EXPECT_EQ(CTempDir::ReadBytes(path), "a\r\nb\r\r\nc\r\r\n");

    CStdioFile in(path, CStdioFile::modeRead | CStdioFile::shareDenyNone);
    EXPECT_EQ(ReadAll(in, 3), "a\nb\r\nc\r\n");
}

TEST(StdioFile, ReadingAcceptsBareLineFeedsAndPairsAcrossTheReadAhead)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    // The CR LF pair straddles the 4096-byte read-ahead; a lone CR and a final CR stay.
    std::string bytes = std::string(4095, 'x') + "\r\n" + "y\nz\rw\r";
    CTempDir::WriteBytes(path, bytes);
    CStdioFile text(path, CStdioFile::modeRead);
    EXPECT_EQ(ReadAll(text, 100), std::string(4095, 'x') + "\n" + "y\nz\rw\r");

    CStdioFile binary(path, CStdioFile::modeRead | CStdioFile::typeBinary);
    EXPECT_EQ(ReadAll(binary, 100), bytes);
}

TEST(StdioFile, CreateTruncatesAndFailuresThrow)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    CTempDir::WriteBytes(path, "old contents");
    {
        CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
        file.WriteString("new");
    }
    EXPECT_EQ(CTempDir::ReadBytes(path), "new");
    EXPECT_THROW(CStdioFile(dir.Path("missing/t.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite),
                 CFileException);
    EXPECT_THROW(CStdioFile(dir.Path("absent.txt"), CStdioFile::modeRead), CFileException);
}
