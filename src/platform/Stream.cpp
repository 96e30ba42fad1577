#include "platform/Stream.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The error of a write, flush or sync that failed with the system's error number err.
CFileException WriteError(const std::string& path, int err)
{
    return CFileException(err == ENOSPC ? CFileException::diskFull
                                        : CFileException::genericException,
                          path, err);
}
} // namespace

size_t CMemoryStream::Read(void* buffer, size_t count)
{
    size_t available = m_data.size() - m_readPos;
    size_t n = count < available ? count : available;
    if (n > 0) {
        std::memcpy(buffer, m_data.data() + m_readPos, n);
        m_readPos += n;
    }
    return n;
}

void CMemoryStream::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    m_data.insert(m_data.end(), p, p + count);
}

CFileStream::~CFileStream()
{
    if (m_file)
        std::fclose(m_file);
}

bool CFileStream::TryOpen(const std::string& path, OpenMode mode)
{
    if (m_file)
        std::fclose(m_file);
    const char* m = "rb";
    switch (mode) {
    case modeRead: m = "rb"; break;
    case modeWrite: m = "wb"; break;
    case modeAppend: m = "ab"; break;
    case modeReadWrite: m = "r+b"; break;
    case modeCreateReadWrite: m = "w+b"; break;
    }
    m_file = std::fopen(path.c_str(), m);
    m_path = path;
    return m_file != nullptr;
}

void CFileStream::Open(const std::string& path, OpenMode mode)
{
    if (!TryOpen(path, mode)) {
        int err = errno;
        int cause = CFileException::genericException;
        if (err == ENOENT)
            cause = CFileException::fileNotFound;
        else if (err == EACCES || err == EPERM)
            cause = CFileException::accessDenied;
        else if (err == ENOTDIR || err == ENAMETOOLONG)
            cause = CFileException::badPath;
        throw CFileException(cause, path, err);
    }
}

void CFileStream::Close()
{
    if (!m_file)
        return;
    std::FILE* f = m_file;
    m_file = nullptr;
    bool failed = std::fflush(f) != 0;
    int err = errno;
    if (std::fclose(f) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    if (failed)
        throw WriteError(m_path, err);
}

size_t CFileStream::Read(void* buffer, size_t count)
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_path);
    size_t n = std::fread(buffer, 1, count, m_file);
    if (n < count && std::ferror(m_file))
        throw CFileException(CFileException::genericException, m_path, errno);
    return n;
}

void CFileStream::Write(const void* buffer, size_t count)
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_path);
    if (count > 0 && std::fwrite(buffer, 1, count, m_file) != count) {
        int err = errno;
        throw WriteError(m_path, err);
    }
}

void CFileStream::Flush()
{
    if (m_file && std::fflush(m_file) != 0) {
        int err = errno;
        throw WriteError(m_path, err);
    }
}

void CFileStream::Sync()
{
    if (!m_file)
        throw CFileException(CFileException::genericException, m_path);
    Flush();
    if (::fdatasync(fileno(m_file)) != 0) {
        int err = errno;
        throw WriteError(m_path, err);
    }
}

int64_t CFileStream::GetLength() const
{
    if (!m_file)
        return 0;
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

void CFileStream::SeekToBegin()
{
    if (m_file)
        std::fseek(m_file, 0, SEEK_SET);
}

void CFileStream::SeekToEnd()
{
    if (m_file)
        std::fseek(m_file, 0, SEEK_END);
}

int64_t CFileStream::GetPosition() const
{
    const off_t position = m_file ? ftello(m_file) : -1;
    if (position < 0)
        throw CFileException(CFileException::genericException, m_path, m_file ? errno : 0);
    return static_cast<int64_t>(position);
}

void CFileStream::Seek(int64_t position)
{
    if (!m_file || position < 0)
        throw CFileException(CFileException::genericException, m_path);
    if (fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        throw CFileException(CFileException::genericException, m_path, errno);
}
