#pragma once
// Byte streams under the archives: memory and files (sockets come with the connections).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CByteStream {
public:
    virtual ~CByteStream() = default;
    // Reads up to count bytes; returns how many were read, 0 only at the end of the data.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all count bytes or throws CFileException.
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual void Flush() {}
};

// A stream over a byte vector: writes append, reads consume from the read position.
class CMemoryStream : public CByteStream {
public:
    CMemoryStream() = default;
    explicit CMemoryStream(std::vector<uint8_t> data) : m_data(std::move(data)) {}

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t>& Data() { return m_data; }
    size_t GetPosition() const { return m_readPos; }
    void SeekToBegin() { m_readPos = 0; }

private:
    std::vector<uint8_t> m_data;
    size_t m_readPos = 0;
};

// A binary file stream.
class CFileStream : public CByteStream {
public:
    // modeWrite and modeCreateReadWrite create the file or truncate it; modeReadWrite opens an
    // existing file.
    enum OpenMode { modeRead, modeWrite, modeAppend, modeReadWrite, modeCreateReadWrite };

    CFileStream() = default;
    CFileStream(const std::string& path, OpenMode mode) { Open(path, mode); }
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Throws CFileException when the file cannot be opened.
    void Open(const std::string& path, OpenMode mode);
    // Returns false instead of throwing.
    bool TryOpen(const std::string& path, OpenMode mode);
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes and closes; throws CFileException when the data could not be written.
    void Close();
    const std::string& GetFilePath() const { return m_path; }

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void Flush() override;
    // Flushes, then waits until the file's data is on the disk (fdatasync), so that it survives
    // a crash of the computer, not only of the program. Throws CFileException when either fails.
    void Sync();

    int64_t GetLength() const;
    void SeekToBegin();
    void SeekToEnd();
    // The byte offset from the start of the file; Seek goes back to such an offset. Both throw
    // CFileException when the file cannot tell or take the position.
    int64_t GetPosition() const;
    void Seek(int64_t position);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};
