#include "platform/StdioFile.h"

#include "platform/Exceptions.h"

#include <cstring>

namespace {
constexpr size_t kReadAhead = 4096;
}

CStdioFile::~CStdioFile()
{
    try {
        m_stream.Close();
    } catch (const CFileException&) {
        // A destructor cannot report; callers that care call Close.
    }
}

void CStdioFile::Open(const std::string& path, unsigned flags)
{
    CFileStream::OpenMode mode = CFileStream::modeRead;
    bool writing = (flags & (modeWrite | modeReadWrite)) != 0;
    if (flags & modeCreate)
        mode = (flags & modeReadWrite) ? CFileStream::modeCreateReadWrite : CFileStream::modeWrite;
    else if (writing)
        mode = CFileStream::modeReadWrite;
    m_stream.Open(path, mode);
    m_textMode = (flags & typeBinary) == 0;
    m_rawPos = m_rawLen = 0;
}

void CStdioFile::Close()
{
    m_rawPos = m_rawLen = 0;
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
    if (!m_textMode)
        return m_stream.Read(buffer, count);
    auto* out = static_cast<char*>(buffer);
    size_t n = 0;
    while (n < count) {
        int b = PeekRawByte();
        if (b < 0)
            break;
        ++m_rawPos;
        if (b == '\r' && PeekRawByte() == '\n') {
            ++m_rawPos;
            b = '\n';
        }
        out[n++] = static_cast<char>(b);
    }
    return n;
}

void CStdioFile::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    if (!m_textMode) {
        m_stream.Write(p, count);
        return;
    }
    const char* end = p + count;
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lf = found ? static_cast<const char*>(found) : end;
        m_stream.Write(p, static_cast<size_t>(lf - p));
        if (lf == end)
            break;
        m_stream.Write("\r\n", 2);
        p = lf + 1;
    }
}
