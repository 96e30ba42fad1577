#pragma once
// The archive: typed little-endian primitives over a byte stream, through a buffer.
// Every file and wire format of the program is built from these items.
//
// Size: CArchive keeps about 70 member functions because each primitive of the formats has a
// write, a read and a stream operator each way: more than 30 of them are one-line forwarders
// that give the formats' code one name per item. The buffer's handling is the rest.

#include "platform/ThreadBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CByteStream;
struct CSharedRun;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // Largest string, in bytes (8-bit) or 16-bit units, that a reader accepts. Longer prefixes
    // in a stream are taken as damage.
    static constexpr uint64_t kMaxStringLength = 256u * 1024u * 1024u;
    // Largest element count of a stored array that a reader accepts.
    static constexpr uint32_t kMaxElementCount = 64u * 1024u * 1024u;

    CArchive(CByteStream* stream, unsigned mode, size_t bufferSize = 4096);
    virtual ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    CByteStream* GetStream() const { return m_stream; }
    // Loading: how many bytes the archive has taken from its stream and not yet handed out, so
    // that the stream position minus this count is where the next item begins.
    size_t GetBufferedCount() const { return m_loading ? m_end - m_pos : 0; }

    // Writes the buffered bytes to the stream and flushes it.
    void Flush();
    // Flushes (when storing) and detaches from the stream.
    void Close();
    // Detaches without writing what is buffered.
    void Abort();

    // Raw bytes.
    void Write(const void* data, size_t count);
    // Write of the shared bytes; a block of a buffer or more goes to the stream as it is
    // (CByteStream::WriteShared), so that a stream that keeps it need not copy it.
    void WriteShared(const CSharedRun& bytes);
    void Read(void* data, size_t count);
    // Loading: passes over count bytes, or a string, as Read and ReadString would read them and
    // with their checks (the end of the data raises endOfFile, a damaged length the error of
    // ReadString), keeping nothing.
    void Skip(uint64_t count);
    void SkipString()
    {
        // A short string whose bytes are buffered: passed over here.
        if (m_pos < m_end && m_buffer[m_pos] < 0xFF && m_end - m_pos > m_buffer[m_pos]) {
            m_pos += size_t(1) + m_buffer[m_pos];
            return;
        }
        SkipStringSlow();
    }

    // Primitives.
    void WriteByte(uint8_t v) { Write(&v, 1); }
    void WriteWord(uint16_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt32(uint32_t v);
    void WriteInt64(int64_t v) { WriteUInt64(static_cast<uint64_t>(v)); }
    void WriteUInt64(uint64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteString(const std::string& s);
    void WriteCount(uint32_t n);
    void WriteStringArray(const std::vector<std::string>& a);

    uint8_t ReadByte();
    uint16_t ReadWord();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32();
    int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
    uint64_t ReadUInt64();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    uint32_t ReadCount();
    std::vector<std::string> ReadStringArray();
    // An int32 element count of a stored array: refused when negative or absurd.
    int32_t ReadElementCount();

    // Stream operators for the fixed-size primitives and strings.
    // clang-format off
    CArchive& operator<<(uint8_t v) { WriteByte(v); return *this; }
    CArchive& operator<<(uint16_t v) { WriteWord(v); return *this; }
    CArchive& operator<<(int32_t v) { WriteInt32(v); return *this; }
    CArchive& operator<<(uint32_t v) { WriteUInt32(v); return *this; }
    CArchive& operator<<(int64_t v) { WriteInt64(v); return *this; }
    CArchive& operator<<(uint64_t v) { WriteUInt64(v); return *this; }
    CArchive& operator<<(float v) { WriteFloat(v); return *this; }
    CArchive& operator<<(double v) { WriteDouble(v); return *this; }
    CArchive& operator<<(const std::string& v) { WriteString(v); return *this; }
    CArchive& operator<<(const char* v) { WriteString(v); return *this; }

    CArchive& operator>>(uint8_t& v) { v = ReadByte(); return *this; }
    CArchive& operator>>(uint16_t& v) { v = ReadWord(); return *this; }
    CArchive& operator>>(int32_t& v) { v = ReadInt32(); return *this; }
    CArchive& operator>>(uint32_t& v) { v = ReadUInt32(); return *this; }
    CArchive& operator>>(int64_t& v) { v = ReadInt64(); return *this; }
    CArchive& operator>>(uint64_t& v) { v = ReadUInt64(); return *this; }
    CArchive& operator>>(float& v) { v = ReadFloat(); return *this; }
    CArchive& operator>>(double& v) { v = ReadDouble(); return *this; }
    CArchive& operator>>(std::string& v) { v = ReadString(); return *this; }
    // clang-format on

    // bool is stored as a 4-byte BOOL.
    CArchive& operator<<(bool v) = delete;
    CArchive& operator>>(bool& v) = delete;
    void WriteBool(bool v) { WriteInt32(v ? 1 : 0); }
    bool ReadBool() { return ReadInt32() != 0; }

private:
    void FillBuffer(size_t wanted);
    void FlushBuffer();
    void CheckStoring();
    void CheckLoading();
    uint64_t ReadLengthAfterFF(bool& utf16);
    void SkipStringSlow();
    std::string ReadBytesOfLength(uint64_t n);

    CByteStream* m_stream;
    bool m_loading;
    bool m_noFlushOnDelete;
    // The buffer's memory is the thread's (an archive is made for every record the session logs
    // or sends).
    CThreadBuffer m_kept;
    std::vector<uint8_t>& m_buffer = m_kept.Bytes();
    size_t m_pos = 0;  // next byte to read or write in the buffer
    size_t m_end = 0;  // end of valid bytes when loading
};

// The fields of a Serialize that reads and writes with one routine, decided by the archive's
// mode: a storing archive writes the member, a loading one reads it. An int16 is written from
// the low 16 bits of its 32-bit member and read zero-extended into it.
void SerializeInt16(CArchive& ar, int32_t& value);
void SerializeInt32(CArchive& ar, int32_t& value);
void SerializeDouble(CArchive& ar, double& value);
void SerializeString(CArchive& ar, std::string& value);
void SerializeStringArray(CArchive& ar, std::vector<std::string>& values);
