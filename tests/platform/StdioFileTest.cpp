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
}  // namespace

TEST(StdioFile, TextModeWritesLineFeedsAsCrLfAndReadsThemBack)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    {
        CStdioFile file(
            path, CStdioFile::modeCreate | CStdioFile::modeReadWrite | CStdioFile::shareDenyWrite);
        file.WriteString("a\nb\r\nc\r");
        file.WriteString("\n");
        file.Close();
    }
    // A carriage return in memory is written unchanged, so CR LF becomes CR CR LF.
    EXPECT_EQ(CTempDir::ReadBytes(path), "a\r\nb\r\r\nc\r\r\n");

    CStdioFile in(path, CStdioFile::modeRead | CStdioFile::shareDenyNone);
    EXPECT_EQ(ReadAll(in, 3), "a\nb\r\nc\r\n");
}

// A text of several hundred kilobytes goes out in pieces: line feeds at, before and after
// every edge of a piece, and long runs without one, come out exactly as a byte-by-byte
// translation makes them.
TEST(StdioFile, ALongTextIsWrittenWholeWithEveryLineFeedAsCrLf)
{
    CTempDir dir;
    const std::string path = dir.Path("long.txt");
    std::string text;
    for (size_t i = 0; text.size() < (size_t(1) << 20) + 7; ++i) {
        const size_t run = (i * 7919) % 700;  // 0 to 699 characters before the next line feed
        text.append(run, char('a' + i % 26));
        text += '\n';
        if (i % 97 == 0)
            text.append(size_t(300) << 10, 'x');  // a line longer than a piece
    }
    std::string expected;
    for (const char c : text)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    {
        CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
        file.WriteString(text);
        file.WriteString("tail without line feed");
        file.Close();
    }
    EXPECT_TRUE(CTempDir::ReadBytes(path) == expected + "tail without line feed");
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
    // modeNoTruncate keeps what is there and writes at the end; a missing file is created.
    for (int i = 0; i < 2; ++i) {
        CStdioFile file(
            path, CStdioFile::modeCreate | CStdioFile::modeNoTruncate | CStdioFile::modeWrite);
        file.WriteString("\nmore");
    }
    EXPECT_EQ(CTempDir::ReadBytes(path), "new\r\nmore\r\nmore");
    {
        CStdioFile file(dir.Path("new.txt"), CStdioFile::modeCreate | CStdioFile::modeNoTruncate |
                                                 CStdioFile::modeWrite);
        file.WriteString("x");
    }
    EXPECT_EQ(CTempDir::ReadBytes(dir.Path("new.txt")), "x");
    EXPECT_THROW(
        CStdioFile(dir.Path("missing/t.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite),
        CFileException);
    EXPECT_THROW(CStdioFile(dir.Path("absent.txt"), CStdioFile::modeRead), CFileException);
}

TEST(StdioFile, ReadStringTakesLinesOfBothLineEndsAndComesBackToANotedPosition)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    // CR LF and bare LF lines, an empty line, a lone CR inside a line, a CR LF pair across
    // the 4096-byte read-ahead and a last line without line end.
    const std::string longLine(4094, 'x');
    CTempDir::WriteBytes(path, "a\tb\r\nc\n\r\nd\re\r\n" + longLine + "\r\nlast");
    CStdioFile file(path, CStdioFile::modeRead | CStdioFile::shareDenyNone);
    std::string line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "a\tb");
    const int64_t second = file.GetPosition();
    EXPECT_EQ(second, 5);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "c");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "");
    file.Seek(second);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "c");
    ASSERT_TRUE(file.ReadString(line));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "d\re");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, longLine);
    const int64_t last = file.GetPosition();
    EXPECT_EQ(last, int64_t(14 + longLine.size() + 2));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(line, "");
    file.Seek(last);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "last");
}

TEST(StdioFile, ReadStringRefusesALineBeyondTheLimit)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    CTempDir::WriteBytes(path, "12345\r\n123456\r\n");
    CStdioFile file(path, CStdioFile::modeRead);
    std::string line;
    ASSERT_TRUE(file.ReadString(line, 5));
    EXPECT_EQ(line, "12345");
    EXPECT_THROW(file.ReadString(line, 5), CFileException);
}

TEST(StdioFile, ReadingAndWritingGoOnWhereALineReadStopped)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    CTempDir::WriteBytes(path, "one\r\ntwo\r\nthree\r\n");
    {
        // A binary read takes the bytes the line read took ahead first.
        CStdioFile binary(path, CStdioFile::modeRead | CStdioFile::typeBinary);
        std::string line;
        ASSERT_TRUE(binary.ReadString(line));
        EXPECT_EQ(line, "one\r");
        EXPECT_EQ(ReadAll(binary, 4), "two\r\nthree\r\n");
    }
    {
        CStdioFile file(path, CStdioFile::modeReadWrite);
        std::string line;
        ASSERT_TRUE(file.ReadString(line));
        file.WriteString("TWO\n");
        file.Close();
    }
    EXPECT_EQ(CTempDir::ReadBytes(path), "one\r\nTWO\r\nthree\r\n");
}
