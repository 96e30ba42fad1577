#include "platform/Stream.h"

#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/ThreadBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <sys/uio.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The error of a write, flush or sync that failed with the system's error number err.
CFileException WriteError(const std::string& path, int err)
{
    return CFileException(
        err == ENOSPC ? CFileException::diskFull : CFileException::genericException, path, err);
}

// Joins the runs at the end of a byte vector.
class CJoiningSink final : public CRunSink {
public:
    explicit CJoiningSink(std::vector<uint8_t>& out) : m_out(out) {}

protected:
    void Take(const iovec* runs, size_t count) override
    {
        for (size_t k = 0; k < count; ++k)
            Join(runs[k].iov_base, runs[k].iov_len);
    }
    void CopySlow(const void* bytes, size_t count) override
    {
        Finish();
        Join(bytes, count);
    }

private:
    void Join(const void* bytes, size_t count)
    {
        const auto* from = static_cast<const uint8_t*>(bytes);
        m_out.insert(m_out.end(), from, from + count);
    }

    std::vector<uint8_t>& m_out;
};

// Writes runs to a file in few calls of the system (writev, up to IOV_MAX runs each): a run of
// kDirectRun bytes or more goes from where it is, smaller ones are copied into a window of
// kWindow bytes that the thread keeps, written when it is full. A table's line is three runs of a
// few dozen bytes (its start, its text, its end), for which one writev each would cost the system
// more than the copy into memory that stays in the processor's cache; joining the pieces whole
// first would copy them into memory that is fresh each time (bench/HeldWritesBench.cpp). Bytes
// given by Copy go into the window at once (m_copyAt), without a run. Each write is one of
// WriteRunsTo.
class CFileRunWriter final : public CRunSink {
public:
    CFileRunWriter(int fd, const std::string& path) : m_fd(fd), m_path(path) {}
    // Hands over the runs and window bytes still waiting; throws on failure.
    void Flush()
    {
        Finish();
        Settle();
        WriteWaiting();
    }

protected:
    void Take(const iovec* runs, size_t count) override
    {
        Settle();
        for (size_t k = 0; k < count; ++k) {
            const size_t size = runs[k].iov_len;
            if (size >= kDirectRun) {
                if (m_outCount == kRuns)
                    WriteWaiting();
                m_out[m_outCount++] = runs[k];
                m_lastInWindow = false;
                continue;
            }
            CopyIn(runs[k].iov_base, size);
        }
        OpenRoom();
    }
    void CopySlow(const void* bytes, size_t count) override
    {
        Finish();
        Settle();
        const auto* from = static_cast<const uint8_t*>(bytes);
        while (count > 0) {
            const size_t size = std::min(count, kWindow);
            CopyIn(from, size);
            from += size;
            count -= size;
        }
        OpenRoom();
    }

private:
    static constexpr size_t kWindow = size_t(256) << 10;
    static constexpr size_t kDirectRun = size_t(4) << 10;

    // Copies size bytes (at most kWindow) into the window, after what waits.
    void CopyIn(const void* bytes, size_t size)
    {
        if (m_window == nullptr) {
            std::vector<uint8_t>& window = m_kept.Bytes();
            window.resize(kWindow);
            m_window = window.data();
        }
        if (m_used + size > kWindow || (!m_lastInWindow && m_outCount == kRuns))
            WriteWaiting();
        uint8_t* at = m_window + m_used;
        std::memcpy(at, bytes, size);
        AddWindowRun(size);
    }
    // The size bytes at m_used of the window wait to be written.
    void AddWindowRun(size_t size)
    {
        // The copy continues the window's last run when nothing came between.
        if (m_lastInWindow)
            m_out[m_outCount - 1].iov_len += size;
        else
            m_out[m_outCount++] = iovec{m_window + m_used, size};
        m_used += size;
        m_lastInWindow = true;
    }
    // Accounts for the bytes that Copy put into the window since OpenRoom, and closes the room
    // (until OpenRoom), so that nothing is copied there behind the writer's back.
    void Settle()
    {
        if (m_copyAt != nullptr && size_t(m_copyAt - m_window) > m_used)
            AddWindowRun(size_t(m_copyAt - m_window) - m_used);
        m_copyAt = m_copyEnd = nullptr;
    }
    // Lets Copy put bytes after what waits in the window while they can be accounted for
    // without a further run (Settle).
    void OpenRoom()
    {
        if (m_window != nullptr && (m_lastInWindow || m_outCount < kRuns)) {
            m_copyAt = m_window + m_used;
            m_copyEnd = m_window + kWindow;
        }
    }
    void WriteWaiting()
    {
        if (m_outCount > 0 && !WriteRunsTo(m_fd, m_out, m_outCount, m_path)) {
            int err = errno;
            throw WriteError(m_path, err);
        }
        m_outCount = 0;
        m_used = 0;
        m_lastInWindow = false;
    }

    int m_fd;
    const std::string& m_path;
    CThreadBuffer m_kept;
    uint8_t* m_window = nullptr;  // kWindow bytes of m_kept, once a small run came
    size_t m_used = 0;            // bytes of the window that wait
    iovec m_out[kRuns];           // what the next write hands over
    size_t m_outCount = 0;
    bool m_lastInWindow = false;  // the last run of m_out is the window's
};
}  // namespace

void CSharedFileBytes::AppendTo(std::vector<uint8_t>& out) const
{
    const size_t size = GetSize();
    if (out.capacity() < out.size() + size)
        out.reserve(std::max(out.size() + size, 2 * out.capacity()));
    CJoiningSink sink(out);
    HandRuns(sink);
    sink.Finish();
}

uint64_t CByteStream::Skip(uint64_t count)
{
    char discarded[4096];
    uint64_t done = 0;
    while (done < count) {
        const size_t n =
            Read(discarded, size_t(std::min<uint64_t>(count - done, sizeof discarded)));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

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
    try {
        m_holding = false;
        WriteGathered();
    } catch (const CFileException&) {
        // A destructor cannot report; callers that care call Close.
    }
    CloseDescriptor();
}

void CFileStream::CloseDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_readPos = m_readLen = 0;
    m_cachedFrom = 0;
    m_cutBackTo = -1;
    m_openPending = false;
    ClearGathered();
    m_holding = false;
}

bool CFileStream::TryOpen(const std::string& path, OpenMode mode)
{
    CloseDescriptor();
    int flags = O_RDONLY;
    switch (mode) {
    case modeRead: flags = O_RDONLY; break;
    case modeWrite: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case modeAppend: flags = O_WRONLY | O_CREAT | O_APPEND; break;
    case modeReadWrite: flags = O_RDWR; break;
    case modeCreateReadWrite: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    }
    m_path = path;
    m_append = mode == modeAppend;
    m_fd = OpenFileDescriptor(path, flags, 0666);
    if (m_fd < 0)
        return false;
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens for reading, but is no file.
        CloseDescriptor();
        errno = EISDIR;
        return false;
    }
    return true;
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
    if (!IsOpen())
        return;
    m_holding = false;
    try {
        WriteGathered();
        if (m_openPending)
            PrepareAppend();  // a file opened for writing is there, also without a byte
    } catch (...) {
        CloseDescriptor();
        throw;
    }
    const int fd = m_fd;
    m_fd = -1;
    CloseDescriptor();
    if (::close(fd) != 0 && errno != EINTR) {
        int err = errno;
        throw WriteError(m_path, err);
    }
}

namespace {
// Blocks of held writes that the thread keeps for its next hold, of whichever file: a large
// session holds megabytes of its files' writes at every turn, and blocks taken fresh from the
// allocator each time cost more than the writes into them.
constexpr size_t kMaxSpareHeldBlocks = 8;
thread_local bool t_spareHeldBlocksGone = false;
struct CSpareHeldBlocks {
    std::vector<std::vector<char>> blocks;
    ~CSpareHeldBlocks() { t_spareHeldBlocksGone = true; }
};
thread_local CSpareHeldBlocks t_spareHeldBlocks;
}  // namespace

void CFileStream::Gather(const char* bytes, size_t count)
{
    while (count > 0) {
        if (m_ownBlocks.empty() || m_ownBlocks.back().size() == m_ownBlocks.back().capacity()) {
            std::vector<char>& own = m_ownBlocks.emplace_back();
            if (m_holding && !t_spareHeldBlocksGone && !t_spareHeldBlocks.blocks.empty()) {
                own.swap(t_spareHeldBlocks.blocks.back());
                t_spareHeldBlocks.blocks.pop_back();
            } else {
                own.reserve(m_holding ? kHeldBlockSize : std::max(kBufferSize, count));
            }
        }
        // Within its capacity the block never moves, so the runs before stay where they are.
        std::vector<char>& block = m_ownBlocks.back();
        const size_t n = std::min(count, block.capacity() - block.size());
        block.insert(block.end(), bytes, bytes + n);
        const char* at = block.data() + block.size() - n;
        Gathered* last = m_gathered.empty() ? nullptr : &m_gathered.back();
        if (last != nullptr && !last->shared && last->own + last->size == at)
            last->size += n;
        else
            m_gathered.push_back(Gathered{at, n, nullptr});
        bytes += n;
        count -= n;
        m_gatheredSize += n;
    }
}

void CFileStream::ClearGathered()
{
    // One block of the ordinary size stays for the next writes; a hold's blocks go to the
    // thread's spare ones, as far as they take them.
    m_gathered.clear();
    for (std::vector<char>& block : m_ownBlocks) {
        if (t_spareHeldBlocksGone || t_spareHeldBlocks.blocks.size() == kMaxSpareHeldBlocks)
            break;
        if (block.capacity() == kHeldBlockSize) {
            block.clear();
            t_spareHeldBlocks.blocks.emplace_back().swap(block);
        }
    }
    if (!m_ownBlocks.empty() && m_ownBlocks.front().capacity() > 0 &&
        m_ownBlocks.front().capacity() <= 4 * kBufferSize) {
        m_ownBlocks.resize(1);
        m_ownBlocks.front().clear();
    } else {
        m_ownBlocks.clear();
    }
    m_gatheredSize = 0;
}

void CFileStream::OpenWhenReleased(const std::string& path, OpenMode mode)
{
    CloseDescriptor();
    m_path = path;
    m_pendingMode = mode;
    m_openPending = true;
    m_holding = true;
}

int64_t CFileStream::PrepareAppend()
{
    if (m_openPending) {
        // The gathered bytes survive the opening: TryOpen would drop them.
        const int flags = m_pendingMode == modeAppend            ? O_WRONLY | O_CREAT | O_APPEND
                          : m_pendingMode == modeCreateReadWrite ? O_RDWR | O_CREAT | O_TRUNC
                                                                 : O_WRONLY | O_CREAT | O_TRUNC;
        const int fd = OpenFileDescriptor(m_path, flags, 0666);
        if (fd < 0) {
            int err = errno;
            throw WriteError(m_path, err);
        }
        m_fd = fd;
        m_append = m_pendingMode == modeAppend;
        m_openPending = false;
    }
    if (m_cutBackTo >= 0) {
        // A failed write left the file cut back here (or tried to): the bytes go there again.
        if (!CutBack(m_cutBackTo)) {
            int err = errno;
            throw WriteError(m_path, err);
        }
        return m_cutBackTo;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return -1;
    if (m_append)
        return int64_t(st.st_size);
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at == off_t(st.st_size) ? int64_t(at) : -1;
}

bool CFileStream::CutBack(int64_t length)
{
    return TruncateDescriptor(m_fd, off_t(length), m_path) &&
           (m_append || ::lseek(m_fd, off_t(length), SEEK_SET) >= 0);
}

template <class Step>
void CFileStream::WriteCuttingBack(Step write, int64_t& from)
{
    from = -1;
    from = PrepareAppend();
    try {
        write();
    } catch (...) {
        if (from >= 0) {
            const int saved = errno;
            CutBack(from);
            errno = saved;
        }
        throw;
    }
}

template <class Step>
void CFileStream::WritePlain(Step write)
{
    int64_t from = -1;
    WriteCuttingBack(write, from);
    m_cutBackTo = -1;
}

void CFileStream::WriteGathered(EOnFailure onFailure, bool sync)
{
    if (m_holding || (m_fd < 0 && !m_openPending) || (m_gatheredSize == 0 && !sync))
        return;
    const int64_t owed = m_cutBackTo;
    int64_t from = -1;
    std::optional<CWritebackAhead> writebackAhead;
    if (sync)
        writebackAhead.emplace();
    try {
        WriteCuttingBack(
            [&] {
                if (m_gatheredSize > 0 && m_gathered.size() == 1 && !m_gathered.front().shared) {
                    const Gathered& own = m_gathered.front();
                    if (!WriteAllTo(m_fd, own.own, own.size, m_path)) {
                        int err = errno;
                        throw WriteError(m_path, err);
                    }
                } else if (m_gatheredSize > 0) {
                    CFileRunWriter writer(m_fd, m_path);
                    for (const Gathered& block : m_gathered) {
                        if (block.shared)
                            block.shared->HandRuns(writer);
                        else
                            writer.Add(block.own, block.size);
                    }
                    writer.Flush();
                }
                if (sync && !SyncDescriptor(m_fd, m_path)) {
                    int err = errno;
                    throw WriteError(m_path, err);
                }
            },
            from);
    } catch (...) {
        // Kept, the bytes go again from where they began (a file still to be opened, or one
        // whose earlier cut failed again, keeps what it had to do); dropped, nothing of them
        // stays in a file that was cut back (a cut that failed leaves what the system took).
        if (onFailure == keepOnFailure && (from >= 0 || m_openPending || m_cutBackTo >= 0)) {
            if (from >= 0)
                m_cutBackTo = from;
        } else {
            // A cut owed from before that the system refused again stays owed: nothing of
            // these bytes reached the file.
            m_cutBackTo = from < 0 ? owed : -1;
            ClearGathered();
        }
        throw;
    }
    m_cutBackTo = -1;
    ClearGathered();
    if (sync)
        DropSyncedFromCache();
}

void CFileStream::DropReadAhead()
{
    if (m_readPos < m_readLen && !m_append)
        ::lseek(m_fd, -off_t(m_readLen - m_readPos), SEEK_CUR);
    m_readPos = m_readLen = 0;
}

size_t CFileStream::Read(void* buffer, size_t count)
{
    if (m_fd < 0)
        throw CFileException(CFileException::genericException, m_path);
    if (m_gatheredSize != 0) {
        if (m_holding)
            throw CFileException(CFileException::genericException, m_path);
        WriteGathered();
    }
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_readPos < m_readLen) {
            const size_t n = std::min(count - done, m_readLen - m_readPos);
            std::memcpy(out + done, m_buffer.data() + m_readPos, n);
            m_readPos += n;
            done += n;
            continue;
        }
        // A large read goes straight to the caller; a small one fills the read-ahead.
        const bool direct = count - done >= kBufferSize;
        if (!direct && m_buffer.size() < kBufferSize)
            m_buffer.resize(kBufferSize);
        ssize_t n;
        do
            n = direct ? ::read(m_fd, out + done, count - done)
                       : ::read(m_fd, m_buffer.data(), m_buffer.size());
        while (n < 0 && errno == EINTR);
        if (n < 0)
            throw CFileException(CFileException::genericException, m_path, errno);
        if (n == 0)
            break;
        if (direct) {
            done += size_t(n);
        } else {
            m_readPos = 0;
            m_readLen = size_t(n);
        }
    }
    return done;
}

void CFileStream::Write(const void* buffer, size_t count)
{
    if (!IsOpen())
        throw CFileException(CFileException::genericException, m_path);
    if (count == 0)
        return;
    DropReadAhead();
    const auto* bytes = static_cast<const char*>(buffer);
    if (!m_holding && m_gatheredSize == 0 && count >= kBufferSize) {
        WritePlain([&] {
            if (!WriteAllTo(m_fd, bytes, count, m_path)) {
                int err = errno;
                throw WriteError(m_path, err);
            }
        });
        return;
    }
    Gather(bytes, count);
    if (m_gatheredSize >= kBufferSize)
        WriteGathered();
}

void CFileStream::WriteSharedPiece(const std::shared_ptr<const CSharedFileBytes>& piece)
{
    if (!IsOpen())
        throw CFileException(CFileException::genericException, m_path);
    if (piece->GetSize() == 0)
        return;
    if (!m_holding && piece->GetSize() < kBufferSize) {
        CThreadBuffer buffer;
        std::vector<uint8_t>& bytes = buffer.Bytes();
        piece->AppendTo(bytes);
        Write(bytes.data(), bytes.size());
        return;
    }
    if (!m_holding) {
        DropReadAhead();
        WriteGathered();
        WritePlain([&] {
            CFileRunWriter writer(m_fd, m_path);
            piece->HandRuns(writer);
            writer.Flush();
        });
        return;
    }
    DropReadAhead();
    m_gathered.push_back(Gathered{nullptr, 0, piece});
    m_gatheredSize += piece->GetSize();
}

void CFileStream::WriteRuns(const iovec* runs, size_t count)
{
    if (!IsOpen())
        throw CFileException(CFileException::genericException, m_path);
    if (m_holding) {
        for (size_t k = 0; k < count; ++k)
            Write(runs[k].iov_base, runs[k].iov_len);
        return;
    }
    DropReadAhead();
    WriteGathered();
    WritePlain([&] {
        if (!WriteRunsTo(m_fd, runs, count, m_path)) {
            int err = errno;
            throw WriteError(m_path, err);
        }
    });
}

CReadOnceFile::CReadOnceFile(const std::string& path) : m_path(path)
{
    m_fd = OpenFileDescriptor(path, O_RDONLY | O_DIRECT);
    m_direct = m_fd >= 0;
    if (m_fd < 0 && errno == EINVAL)
        m_fd = OpenFileDescriptor(path, O_RDONLY);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = m_fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (m_fd >= 0)
            ::close(m_fd);
        throw CFileException(err == ENOENT                   ? CFileException::fileNotFound
                             : err == EACCES || err == EPERM ? CFileException::accessDenied
                                                             : CFileException::genericException,
                             path, err);
    }
    m_length = int64_t(st.st_size);
    void* memory = nullptr;
    if (::posix_memalign(&memory, kAlignment, kPieceSize) != 0) {
        ::close(m_fd);
        throw std::bad_alloc();
    }
    m_piece = static_cast<uint8_t*>(memory);
}

CReadOnceFile::~CReadOnceFile()
{
    std::free(m_piece);
    ::close(m_fd);
}

void CReadOnceFile::Fill(int64_t offset)
{
    m_pieceStart = offset / int64_t(kAlignment) * int64_t(kAlignment);
    m_pieceSize = 0;
    const size_t wanted = size_t(std::min<int64_t>(int64_t(kPieceSize), m_length - m_pieceStart));
    while (m_pieceSize < wanted) {
        ssize_t n;
        do
            n = ::pread(m_fd, m_piece + m_pieceSize, kPieceSize - m_pieceSize,
                        off_t(m_pieceStart) + off_t(m_pieceSize));
        while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EINVAL && m_direct) {
            // The file system refuses direct reads after all: through the cache.
            const int fd = OpenFileDescriptor(m_path, O_RDONLY);
            if (fd < 0)
                throw CFileException(CFileException::genericException, m_path, errno);
            ::close(m_fd);
            m_fd = fd;
            m_direct = false;
            continue;
        }
        if (n < 0)
            throw CFileException(CFileException::genericException, m_path, errno);
        if (n == 0)
            break;
        m_pieceSize += size_t(n);
        // A direct read continues at an aligned offset only.
        if (m_direct && m_pieceSize % kAlignment != 0)
            break;
    }
    m_pieceSize = std::min(m_pieceSize, wanted);
}

const uint8_t* CReadOnceFile::View(int64_t offset, size_t& count)
{
    count = 0;
    if (offset < 0 || offset >= m_length)
        return m_piece;
    if (offset < m_pieceStart || offset >= m_pieceStart + int64_t(m_pieceSize))
        Fill(offset);
    const int64_t at = offset - m_pieceStart;
    if (at >= int64_t(m_pieceSize))
        return m_piece;
    count = m_pieceSize - size_t(at);
    return m_piece + at;
}

size_t CReadOnceFile::ReadAt(void* buffer, size_t count, int64_t offset)
{
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        size_t available = 0;
        const uint8_t* bytes = View(offset + int64_t(done), available);
        if (available == 0)
            break;
        const size_t n = std::min(available, count - done);
        std::memcpy(out + done, bytes, n);
        done += n;
    }
    return done;
}

void CFileStream::Flush() { WriteGathered(); }

void CFileStream::ReleaseWrites()
{
    m_holding = false;
    try {
        WriteGathered(keepOnFailure);
    } catch (...) {
        m_holding = m_gatheredSize > 0;
        throw;
    }
}

void CFileStream::SyncHeldWrites()
{
    if (!IsOpen())
        throw CFileException(CFileException::genericException, m_path);
    m_holding = false;
    try {
        WriteGathered(keepOnFailure, true);
    } catch (...) {
        m_holding = m_gatheredSize > 0;
        throw;
    }
}

void CFileStream::DropHeldWrites()
{
    ClearGathered();
    m_holding = false;
    if (m_cutBackTo >= 0 && (m_fd < 0 || CutBack(m_cutBackTo)))
        m_cutBackTo = -1;
}

void CFileStream::OweCutBack(int64_t length)
{
    if (m_fd < 0 || length < 0)
        return;
    m_readPos = m_readLen = 0;
    m_cutBackTo = length;
}

void CFileStream::Sync()
{
    if (!IsOpen())
        throw CFileException(CFileException::genericException, m_path);
    m_holding = false;
    WriteGathered(dropOnFailure, true);
}

void CFileStream::DropSyncedFromCache()
{
    static const int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), 1);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return;
    // The last page stays until it is full, and a file cut shorter starts anew. Only the range
    // not dropped before is named: the system walks the range it is given.
    if (int64_t(st.st_size) < m_cachedFrom)
        m_cachedFrom = 0;
    const int64_t upTo = int64_t(st.st_size) / page * page;
    if (upTo <= m_cachedFrom)
        return;
    // Only advice: the data is on the disk whatever it does.
    ::posix_fadvise(m_fd, off_t(m_cachedFrom), off_t(upTo - m_cachedFrom), POSIX_FADV_DONTNEED);
    m_cachedFrom = upTo;
}

int64_t CFileStream::GetLength() const
{
    if (m_openPending)
        return int64_t(m_gatheredSize);
    if (m_fd < 0)
        return 0;
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return 0;
    int64_t length = static_cast<int64_t>(st.st_size);
    if (m_cutBackTo >= 0)
        return m_cutBackTo + int64_t(m_gatheredSize);
    if (m_gatheredSize != 0) {
        const off_t at = m_append ? off_t(length) : ::lseek(m_fd, 0, SEEK_CUR);
        length = std::max<int64_t>(length, int64_t(at) + int64_t(m_gatheredSize));
    }
    return length;
}

void CFileStream::SeekToBegin() { Seek(0); }

void CFileStream::SeekToEnd()
{
    if (m_fd < 0)
        return;
    WriteGathered();
    m_readPos = m_readLen = 0;
    ::lseek(m_fd, 0, SEEK_END);
}

int64_t CFileStream::GetPosition() const
{
    if (m_openPending)
        return int64_t(m_gatheredSize);
    const off_t at = m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_CUR) : -1;
    if (at < 0)
        throw CFileException(CFileException::genericException, m_path, m_fd >= 0 ? errno : 0);
    if (m_cutBackTo >= 0 || (m_append && m_gatheredSize != 0))
        return GetLength();
    return static_cast<int64_t>(at) - int64_t(m_readLen - m_readPos) + int64_t(m_gatheredSize);
}

void CFileStream::Seek(int64_t position)
{
    if (m_fd < 0 || position < 0)
        throw CFileException(CFileException::genericException, m_path);
    WriteGathered();
    m_readPos = m_readLen = 0;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        throw CFileException(CFileException::genericException, m_path, errno);
}
