#include "platform/StdioFile.h"

#include "platform/Exceptions.h"
#include "platform/ThreadBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kReadAhead = 4096;

// Copies the text [p, end) to out with each line feed made CR LF; out has room for twice the
// text. Returns the end of what it wrote.
char* CopyWithLineEnds(const char* p, const char* end, char* out)
{
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lf = found ? static_cast<const char*>(found) : end;
        std::memcpy(out, p, static_cast<size_t>(lf - p));
        out += lf - p;
        p = lf;
        if (found) {
            *out++ = '\r';
            *out++ = '\n';
            ++p;
        }
    }
    return out;
}
}  // namespace

CStdioFile::~CStdioFile()
{
    try {
        m_stream.Close();
    } catch (const CFileException&) {
        // A destructor cannot report; callers that care call Close.
    }
}

namespace {
CFileStream::OpenMode StreamMode(unsigned flags)
{
    const bool writing = (flags & (CStdioFile::modeWrite | CStdioFile::modeReadWrite)) != 0;
    if ((flags & CStdioFile::modeCreate) && (flags & CStdioFile::modeNoTruncate))
        return CFileStream::modeAppend;
    if (flags & CStdioFile::modeCreate)
        return (flags & CStdioFile::modeReadWrite) ? CFileStream::modeCreateReadWrite
                                                   : CFileStream::modeWrite;
    return writing ? CFileStream::modeReadWrite : CFileStream::modeRead;
}
}  // namespace

void CStdioFile::Open(const std::string& path, unsigned flags)
{
    m_stream.Open(path, StreamMode(flags));
    m_textMode = (flags & typeBinary) == 0;
    DiscardReadAhead();
}

void CStdioFile::OpenWhenReleased(const std::string& path, unsigned flags)
{
    m_stream.OpenWhenReleased(path, StreamMode(flags));
    m_textMode = (flags & typeBinary) == 0;
    DiscardReadAhead();
}

void CStdioFile::Close()
{
    DiscardReadAhead();
    m_stream.Close();
}

int CStdioFile::PeekRawByte()
{
    if (m_rawPos == m_rawLen) {
        if (m_raw.size() < kReadAhead)
            m_raw.resize(kReadAhead);
        m_rawPos = 0;
        m_rawLen = m_stream.Read(m_raw.data(), m_raw.size());
        if (m_rawLen == 0)
            return -1;
    }
    return static_cast<unsigned char>(m_raw[m_rawPos]);
}

size_t CStdioFile::Read(void* buffer, size_t count)
{
    auto* out = static_cast<char*>(buffer);
    size_t n = 0;
    if (!m_textMode) {
        // Bytes a line read took ahead come first.
        n = std::min(count, m_rawLen - m_rawPos);
        if (n > 0)
            std::memcpy(out, m_raw.data() + m_rawPos, n);
        m_rawPos += n;
        return n < count ? n + m_stream.Read(out + n, count - n) : n;
    }
    while (n < count) {
        int b = PeekRawByte();
        if (b < 0)
            break;
        // The bytes up to the next CR pass as they are, copied at once.
        const char* from = m_raw.data() + m_rawPos;
        const size_t span = std::min(count - n, m_rawLen - m_rawPos);
        const void* cr = std::memchr(from, '\r', span);
        const size_t plain = cr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : span;
        if (plain > 0) {
            std::memcpy(out + n, from, plain);
            n += plain;
            m_rawPos += plain;
            continue;
        }
        ++m_rawPos;
        if (b == '\r' && PeekRawByte() == '\n') {
            ++m_rawPos;
            b = '\n';
        }
        out[n++] = static_cast<char>(b);
    }
    return n;
}

bool CStdioFile::ReadString(std::string& line, size_t maxLength)
{
    line.clear();
    int b = PeekRawByte();
    if (b < 0)
        return false;
    while (b >= 0) {
        ++m_rawPos;
        if (b == '\n')
            break;
        if (b == '\r' && m_textMode && PeekRawByte() == '\n') {
            ++m_rawPos;
            break;
        }
        if (line.size() >= maxLength)
            throw CFileException(CFileException::genericException, GetFilePath());
        line += static_cast<char>(b);
        b = PeekRawByte();
    }
    return true;
}

int64_t CStdioFile::GetPosition() const
{
    return m_stream.GetPosition() - static_cast<int64_t>(m_rawLen - m_rawPos);
}

void CStdioFile::Seek(int64_t position)
{
    DiscardReadAhead();
    m_stream.Seek(position);
}

void CStdioFile::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    // After reading, the file stands behind the bytes read ahead: writing starts where
    // reading stopped.
    if (m_rawLen != 0)
        Seek(GetPosition());
    if (!m_textMode) {
        m_stream.Write(p, count);
        return;
    }
    // The text goes to the stream in pieces of up to kPiece bytes with its line ends made CR LF:
    // one write of the stream per piece, not two per line. The piece's memory is the thread's
    // (CThreadBuffer): a file written whole and closed (the clients file at every turn) does not
    // take it fresh from the system each time.
    constexpr size_t kPiece = size_t(64) << 10;
    const char* end = p + count;
    CThreadBuffer kept;
    std::vector<uint8_t>& piece = kept.Bytes();
    // Each piece holds what kPiece bytes of the text become (at most twice as many bytes),
    // copied line by line.
    piece.resize(2 * std::min(count, kPiece));
    while (p < end) {
        const char* stop = p + std::min(static_cast<size_t>(end - p), kPiece);
        char* begin = reinterpret_cast<char*>(piece.data());
        const char* out = CopyWithLineEnds(p, stop, begin);
        p = stop;
        m_stream.Write(begin, static_cast<size_t>(out - begin));
    }
}

void CStdioFile::WriteShared(const std::shared_ptr<const CSharedFileBytes>& piece)
{
    if (m_rawLen != 0)
        Seek(GetPosition());
    m_stream.WriteSharedPiece(piece);
}

void CStdioFile::AppendTextAsWritten(const char* text, size_t count, std::string& out)
{
    if (!std::memchr(text, '\n', count)) {
        out.append(text, count);
        return;
    }
    const size_t at = out.size();
    out.resize(at + 2 * count);
    out.resize(size_t(CopyWithLineEnds(text, text + count, out.data() + at) - out.data()));
}
