#pragma once
// A file of 8-bit text in the line-end convention of the documents the program exchanges: in
// text mode (the default) a line feed in memory is the pair CR LF on disk, and reading turns
// each CR LF pair back into one line feed (a lone CR or LF is delivered as it is, so files with
// bare line feeds read alike). With typeBinary the bytes pass unchanged.
//
// Reading goes through a read-ahead buffer; positions are byte offsets in the file as it is on
// disk, so that a reader can note the start of a line and come back to it.

#include "platform/Stream.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CStdioFile {
public:
    // The open flags, with the values that callers pass as numbers (4130 = create, read/write,
    // deny write; 64 = read only, deny none). Sharing flags are accepted and have no effect here.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        // With modeCreate and modeWrite: an existing file keeps its content and every write
        // goes to its end (the file is opened for writing only).
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };

    CStdioFile() = default;
    // Opens the file; throws CFileException when it cannot be opened.
    CStdioFile(const std::string& path, unsigned flags) { Open(path, flags); }
    // Closes the file if still open; a failure to write the last data is not reported here.
    virtual ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // modeCreate creates the file or truncates it (appends to it with modeNoTruncate). Throws
    // CFileException on failure.
    void Open(const std::string& path, unsigned flags);
    // For writing, with flags as for Open: the file is opened (created) only when the writes
    // that the stream holds meanwhile are released (CFileStream::OpenWhenReleased).
    void OpenWhenReleased(const std::string& path, unsigned flags);
    bool IsOpen() const { return m_stream.IsOpen(); }
    // Flushes and closes; throws CFileException when the data could not be written.
    virtual void Close();
    const std::string& GetFilePath() const { return m_stream.GetFilePath(); }

    // Up to count bytes in memory form; 0 only at the end of the file. Throws on a read error.
    size_t Read(void* buffer, size_t count);
    // Writes all bytes, in text mode each line feed as CR LF; throws CFileException on failure.
    void Write(const void* buffer, size_t count);
    void WriteString(const std::string& text) { Write(text.data(), text.size()); }
    // Writes the bytes of piece as they are (in text mode already in the form that
    // AppendTextAsWritten gives): while the stream holds its writes it keeps the piece itself,
    // which must then stay as it is (platform/Stream.h).
    void WriteShared(const std::shared_ptr<const CSharedFileBytes>& piece);
    bool IsTextMode() const { return m_textMode; }
    // Appends the text to out in the form a text-mode file holds it (each line feed CR LF).
    static void AppendTextAsWritten(const char* text, size_t count, std::string& out);
    // Hands what was written so far to the system; throws CFileException when it cannot be
    // written.
    void Flush() { m_stream.Flush(); }
    // Flushes and waits until the file's data is on the disk; throws CFileException on failure.
    void Sync() { m_stream.Sync(); }
    // The stream under the text (for held writes and the length; platform/Stream.h).
    CFileStream& GetStream() { return m_stream; }

    // The longest line ReadString takes by default.
    static constexpr size_t kMaxLineLength = size_t(64) << 20;
    // Reads the next line into line, without its line feed. False at the end of the file when
    // no character was left to read (a last line without line feed is still a line). A line
    // longer than maxLength throws CFileException (the file is not a text of lines), as does a
    // read error.
    bool ReadString(std::string& line, size_t maxLength = kMaxLineLength);
    // The offset in the file of the next byte to be read; Seek makes the byte at that offset
    // the next one (for reading, or for writing when nothing is read ahead). Both throw
    // CFileException on failure.
    int64_t GetPosition() const;
    void Seek(int64_t position);

private:
    // The next byte of the file without taking it, or -1 at its end.
    int PeekRawByte();
    // Drops the bytes read ahead.
    void DiscardReadAhead() { m_rawPos = m_rawLen = 0; }

    CFileStream m_stream;
    bool m_textMode = true;
    std::vector<char> m_raw;  // bytes read ahead from the file
    size_t m_rawPos = 0;
    size_t m_rawLen = 0;
};
