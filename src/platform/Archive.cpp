/*
 * Turns typed values into little-endian bytes and back through one buffer in front of a byte
 * stream. Typed writers end in Write and typed readers in Read, which check the direction and that
 * a stream is still attached, so the routines above them need no checks of their own. When
 * storing, m_pos counts the bytes waiting to be written; when loading, the bytes from m_pos to
 * m_end are still to be handed out. Close should end a storing archive whose caller must learn of
 * write errors, because the destructor swallows them.
 */
#include "platform/Archive.h"

#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

CArchive::CArchive(CByteStream* stream, unsigned mode, size_t bufferSize)
    : m_stream(stream),
      m_loading((mode & load) != 0),
      m_noFlushOnDelete((mode & bNoFlushOnDelete) != 0)
{
    // At least 16 bytes, so that a fixed-size primitive, 8 bytes at most, is always smaller than
    // the buffer and gets collected there.
    m_buffer.resize(bufferSize < 16 ? 16 : bufferSize);
}

CArchive::~CArchive()
{
    // After Close or Abort the stream is null, so nothing is written a second time.
    if (m_stream && !m_loading && !m_noFlushOnDelete) {
        try {
            FlushBuffer();
            m_stream->Flush();
        } catch (...) {
            // A destructor cannot report; callers that care call Close.
        }
    }
}

void CArchive::CheckStoring()
{
    if (m_loading)
        throw CArchiveException(CArchiveException::readOnly);
    if (!m_stream)
        throw CArchiveException(CArchiveException::genericException);
}

void CArchive::CheckLoading()
{
    if (!m_loading)
        throw CArchiveException(CArchiveException::writeOnly);
    if (!m_stream)
        throw CArchiveException(CArchiveException::genericException);
}

void CArchive::FlushBuffer()
{
    if (m_pos > 0) {
        size_t n = m_pos;
        // Cleared before the write: if the stream throws, a later flush, such as the destructor's,
        // does not send the same bytes again.
        m_pos = 0;
        m_stream->Write(m_buffer.data(), n);
    }
}

void CArchive::Flush()
{
    if (!m_stream || m_loading)
        return;
    FlushBuffer();
    m_stream->Flush();
}

void CArchive::Close()
{
    if (!m_stream)
        return;
    if (!m_loading) {
        try {
            Flush();
        } catch (...) {
            // Detached on failure too, so that the destructor does not retry; the caller still
            // gets the exception.
            m_stream = nullptr;
            throw;
        }
    }
    m_stream = nullptr;
}

void CArchive::Abort()
{
    m_stream = nullptr;
    // Drops what was buffered in either direction.
    m_pos = m_end = 0;
}

void CArchive::Write(const void* data, size_t count)
{
    CheckStoring();
    const auto* p = static_cast<const uint8_t*>(data);
    if (count >= m_buffer.size()) {
        // A block of a buffer or more goes to the stream in one piece, after what waits.
        FlushBuffer();
        m_stream->Write(p, count);
        return;
    }
    while (count > 0) {
        size_t room = m_buffer.size() - m_pos;
        // A full buffer is written only when more bytes arrive, so a block that just fills it
        // stays waiting until then.
        if (room == 0) {
            FlushBuffer();
            room = m_buffer.size();
        }
        size_t n = count < room ? count : room;
        std::memcpy(m_buffer.data() + m_pos, p, n);
        m_pos += n;
        p += n;
        count -= n;
    }
}

void CArchive::WriteShared(const CSharedRun& bytes)
{
    CheckStoring();
    // Small runs are copied into the buffer with their neighbours; larger ones must follow the
    // buffered bytes to keep the order.
    if (bytes.size < m_buffer.size()) {
        Write(bytes.Data(), bytes.size);
        return;
    }
    FlushBuffer();
    m_stream->WriteShared(bytes);
}

void CArchive::FillBuffer(size_t /*wanted*/)
{
    // Keep nothing: callers consume everything buffered before they ask for more.
    m_pos = 0;
    // A short read is fine, as Read comes back for the rest; zero bytes mean the end of the data.
    m_end = m_stream->Read(m_buffer.data(), m_buffer.size());
}

void CArchive::Read(void* data, size_t count)
{
    CheckLoading();
    auto* p = static_cast<uint8_t*>(data);
    while (count > 0) {
        if (m_pos == m_end) {
            FillBuffer(count);
            if (m_end == 0)
                throw CArchiveException(CArchiveException::endOfFile);
        }
        size_t avail = m_end - m_pos;
        size_t n = count < avail ? count : avail;
        std::memcpy(p, m_buffer.data() + m_pos, n);
        m_pos += n;
        p += n;
        count -= n;
    }
}

void CArchive::Skip(uint64_t count)
{
    CheckLoading();
    // The buffered bytes go first and the stream skips the rest: with 10 buffered and a count of
    // 25, the stream is asked for 15. The buffer is then empty, so the next Read refills from
    // behind the skipped bytes.
    const size_t buffered = size_t(std::min<uint64_t>(count, m_end - m_pos));
    m_pos += buffered;
    count -= buffered;
    if (count > 0 && m_stream->Skip(count) != count)
        throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::WriteWord(uint16_t v)
{
    // Shifts fix the byte order whatever the host's is: 0x1234 is stored as 34 12.
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteUInt32(uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void CArchive::WriteUInt64(uint64_t v)
{
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    Write(b, 8);
}

// The bit pattern is stored unchanged, so NaNs and negative zero survive the round trip.
void CArchive::WriteFloat(float v) { WriteUInt32(std::bit_cast<uint32_t>(v)); }
void CArchive::WriteDouble(double v) { WriteUInt64(std::bit_cast<uint64_t>(v)); }

uint8_t CArchive::ReadByte()
{
    uint8_t v;
    Read(&v, 1);
    return v;
}

uint16_t CArchive::ReadWord()
{
    uint8_t b[2];
    Read(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadUInt32()
{
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t CArchive::ReadUInt64()
{
    uint8_t b[8];
    Read(b, 8);
    uint64_t v = 0;
    // Starts at the highest byte, so that b[0] ends up lowest.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

float CArchive::ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
double CArchive::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }

void CArchive::WriteString(const std::string& s)
{
    // The length takes the shortest form that fits, and the largest value of each form announces
    // the next. 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The word
    // form stops below 0xFFFE because a reader takes that word as the UTF-16 mark.
    uint64_t n = s.size();
    if (n < 0xFF) {
        WriteByte(uint8_t(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(uint16_t(n));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        if (n < 0xFFFFFFFFu) {
            WriteUInt32(uint32_t(n));
        } else {
            WriteUInt32(0xFFFFFFFFu);
            WriteUInt64(n);
        }
    }
    Write(s.data(), s.size());
}

// Reads the length forms after a 0xFF prefix byte. A word 0xFFFE marks a UTF-16 string whose
// own length follows in the same forms (byte, then word, then uint32, then 64-bit).
uint64_t CArchive::ReadLengthAfterFF(bool& utf16)
{
    uint16_t w = ReadWord();
    if (w == 0xFFFE) {
        utf16 = true;
        uint8_t b = ReadByte();
        if (b < 0xFF)
            return b;
        // Here 0xFFFE is an ordinary length, as the mark has already been read.
        w = ReadWord();
    }
    if (w < 0xFFFF)
        return w;
    uint32_t d = ReadUInt32();
    if (d < 0xFFFFFFFFu)
        return d;
    uint64_t q = ReadUInt64();
    // Refused here, before a caller doubles the length for UTF-16.
    if (q > 0x7FFFFFFFu)
        throw CArchiveException(CArchiveException::genericException);
    return q;
}

std::string CArchive::ReadBytesOfLength(uint64_t n)
{
    if (n > kMaxStringLength)
        throw CArchiveException(CArchiveException::genericException, "string too long");
    std::string s;
    // Grow with the data that actually arrives, so a damaged length cannot allocate much
    // before the stream runs out.
    constexpr size_t kChunk = 64 * 1024;
    while (s.size() < n) {
        size_t part = size_t(n - s.size());
        if (part > kChunk)
            part = kChunk;
        size_t old = s.size();
        s.resize(old + part);
        // Throws endOfFile when the data runs out, so at most one chunk is allocated beyond what
        // was there.
        Read(s.data() + old, part);
    }
    return s;
}

std::string CArchive::ReadString()
{
    uint8_t b = ReadByte();
    if (b < 0xFF)
        return ReadBytesOfLength(b);
    bool utf16 = false;
    uint64_t n = ReadLengthAfterFF(utf16);
    if (!utf16)
        return ReadBytesOfLength(n);
    // The length counts 16-bit units of two bytes each, so half the limit keeps the byte count
    // within it.
    if (n > kMaxStringLength / 2)
        throw CArchiveException(CArchiveException::genericException, "string too long");
    std::string raw = ReadBytesOfLength(n * 2);
    std::u16string units(size_t(n), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8));
    return Utf16ToCp1252(units);
}

void CArchive::SkipStringSlow()
{
    // Takes the strings the inline SkipString cannot pass over: those with a longer length form or
    // not wholly in the buffer.
    const uint8_t b = ReadByte();
    if (b < 0xFF) {
        Skip(b);
        return;
    }
    bool utf16 = false;
    const uint64_t n = ReadLengthAfterFF(utf16);
    // The limits of ReadBytesOfLength and ReadString.
    if (n > (utf16 ? kMaxStringLength / 2 : kMaxStringLength))
        throw CArchiveException(CArchiveException::genericException, "string too long");
    Skip(utf16 ? n * 2 : n);
}

void CArchive::WriteCount(uint32_t n)
{
    // Unlike string lengths, counts have no mark at 0xFFFE: 65534 is stored as FE FF, 65535 as FF
    // FF FF FF 00 00.
    if (n <= 0xFFFE) {
        WriteWord(uint16_t(n));
    } else {
        WriteWord(0xFFFF);
        WriteUInt32(n);
    }
}

uint32_t CArchive::ReadCount()
{
    uint16_t w = ReadWord();
    if (w != 0xFFFF)
        return w;
    uint32_t n = ReadUInt32();
    if (n > kMaxElementCount)
        throw CArchiveException(CArchiveException::genericException, "count too large");
    return n;
}

void CArchive::WriteStringArray(const std::vector<std::string>& a)
{
    WriteCount(uint32_t(a.size()));
    for (const auto& s : a)
        WriteString(s);
}

std::vector<std::string> CArchive::ReadStringArray()
{
    uint32_t n = ReadCount();
    std::vector<std::string> a;
    // Grows with the strings actually read, without reserving n, so a damaged count ends at the
    // end of the data.
    for (uint32_t i = 0; i < n; ++i)
        a.push_back(ReadString());
    return a;
}

int32_t CArchive::ReadElementCount()
{
    int32_t n = ReadInt32();
    // The sign is tested first, since the comparison with the limit is unsigned.
    if (n < 0 || uint32_t(n) > kMaxElementCount)
        throw CArchiveException(CArchiveException::genericException, "bad element count");
    return n;
}

void SerializeInt16(CArchive& ar, int32_t& value)
{
    // Only values from 0 to 65535 come back unchanged: 70000 returns as 4464.
    if (ar.IsStoring())
        ar.WriteWord(static_cast<uint16_t>(value));
    else
        value = ar.ReadWord();
}

void SerializeInt32(CArchive& ar, int32_t& value)
{
    if (ar.IsStoring())
        ar.WriteInt32(value);
    else
        value = ar.ReadInt32();
}

void SerializeDouble(CArchive& ar, double& value)
{
    if (ar.IsStoring())
        ar.WriteDouble(value);
    else
        value = ar.ReadDouble();
}

void SerializeString(CArchive& ar, std::string& value)
{
    if (ar.IsStoring())
        ar.WriteString(value);
    else
        value = ar.ReadString();
}

void SerializeStringArray(CArchive& ar, std::vector<std::string>& values)
{
    if (ar.IsStoring())
        ar.WriteStringArray(values);
    else
        values = ar.ReadStringArray();
}
