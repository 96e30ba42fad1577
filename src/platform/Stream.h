#pragma once
// Byte streams under the archives: memory and files (sockets come with the connections).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

// Takes bytes run by run (CSharedFileBytes::HandRuns): Add gathers the runs, kRuns at a time,
// and hands each such window to Take, the last one at Finish. Copy takes bytes that need not stay
// after the call (a table's short lines); a sink that copies into memory of its own lets Copy put
// them there at once, without a run (m_copyAt).
class CRunSink {
public:
    static constexpr size_t kRuns = 1024;  // the system's IOV_MAX
    virtual ~CRunSink() = default;
    void Add(const void* bytes, size_t count)
    {
        if (count == 0)
            return;
        if (m_count == kRuns)
            TakeWindow();
        m_runs[m_count++] = iovec{const_cast<void*>(bytes), count};
    }
    // The bytes after the runs and bytes before them; they are taken before Copy returns.
    void Copy(const void* bytes, size_t count)
    {
        if (m_count == 0 && count <= size_t(m_copyEnd - m_copyAt)) {
            if (count > 0)
                std::memcpy(m_copyAt, bytes, count);
            m_copyAt += count;
            return;
        }
        CopySlow(bytes, count);
    }
    // Hands over the runs still gathered.
    void Finish()
    {
        if (m_count > 0)
            TakeWindow();
    }

protected:
    // The next count runs, in order. Take may throw: the runs after them are not handed over.
    virtual void Take(const iovec* runs, size_t count) = 0;
    // Copy where there is no room at m_copyAt or runs wait: by default the runs waiting and the
    // bytes go to Take at once, for a sink whose Take is done with its runs' bytes when it
    // returns.
    virtual void CopySlow(const void* bytes, size_t count)
    {
        Add(bytes, count);
        Finish();
    }
    // Where Copy puts bytes while no run waits, up to m_copyEnd: the sink's own memory, of which
    // it accounts for the bytes put there before it takes anything else.
    uint8_t* m_copyAt = nullptr;
    uint8_t* m_copyEnd = nullptr;

private:
    void TakeWindow()
    {
        const size_t count = m_count;
        m_count = 0;
        Take(m_runs, count);
    }

    iovec m_runs[kRuns];
    size_t m_count = 0;
};

// Bytes that stay as they are while they are shared, given by parts that are joined only when
// they are needed (a file that holds its writes keeps them so, not a copy, and writes them from
// where they are).
class CSharedFileBytes {
public:
    virtual ~CSharedFileBytes() = default;
    virtual size_t GetSize() const = 0;
    // Adds the bytes to sink as runs, in order (Finish is the caller's); each run stays as it is
    // while the piece lives, so that the sink may keep the runs rather than their bytes.
    virtual void HandRuns(CRunSink& sink) const = 0;
    // Appends the bytes to out (the runs joined).
    void AppendTo(std::vector<uint8_t>& out) const;
};

// The first size bytes of a block that its owner leaves as they are while anyone holds the
// block: it may append to the block in place (without moving it), never change those bytes.
struct CSharedRun {
    std::shared_ptr<const std::vector<uint8_t>> block;
    size_t size = 0;
    const uint8_t* Data() const { return block->data(); }
};

class CByteStream {
public:
    virtual ~CByteStream() = default;
    // Reads up to count bytes; returns how many were read, 0 only at the end of the data.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all count bytes or throws CFileException.
    virtual void Write(const void* buffer, size_t count) = 0;
    // Writes the bytes; a stream that keeps what it is written may keep the block instead of a
    // copy of them.
    virtual void WriteShared(const CSharedRun& bytes) { Write(bytes.Data(), bytes.size); }
    virtual void Flush() {}
    // Passes over up to count bytes as Read would read them; returns how many there were (fewer
    // only at the end of the data). A stream that can move its position does so without
    // reading the bytes.
    virtual uint64_t Skip(uint64_t count);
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

// A file read once, in pieces at mostly ascending offsets, past the system's cache where the
// file system takes such reads (O_DIRECT), else through it: a restore reads gigabytes of an
// earlier session's files that nothing reads again, and reading them into the cache costs the
// system about what writing them does. Each piece is one read of the system.
class CReadOnceFile {
public:
    // Throws CFileException (as CFileStream::Open) when the file cannot be opened.
    explicit CReadOnceFile(const std::string& path);
    ~CReadOnceFile();
    CReadOnceFile(const CReadOnceFile&) = delete;
    CReadOnceFile& operator=(const CReadOnceFile&) = delete;

    const std::string& GetPath() const { return m_path; }
    // The file's length when it was opened; nothing after it is read.
    int64_t GetLength() const { return m_length; }
    // The bytes from offset on that the piece holding offset has: a pointer valid until the
    // next call, and their count (0 at the end of the file). Throws CFileException when the
    // file cannot be read.
    const uint8_t* View(int64_t offset, size_t& count);
    // Copies up to count bytes at offset into buffer; fewer only at the end of the file.
    size_t ReadAt(void* buffer, size_t count, int64_t offset);

private:
    // The piece that holds offset, read.
    void Fill(int64_t offset);

    static constexpr size_t kPieceSize = size_t(1) << 20;
    static constexpr size_t kAlignment = 4096;
    std::string m_path;
    int m_fd = -1;
    bool m_direct = false;
    int64_t m_length = 0;
    uint8_t* m_piece = nullptr;  // kPieceSize bytes, aligned for direct reads
    int64_t m_pieceStart = 0;
    size_t m_pieceSize = 0;
};

// A binary file stream over a file descriptor with a buffer of its own: reads are taken ahead,
// writes gathered and handed to the system in large pieces (through platform/FileChanges.h, like
// every change of a file). Flush hands over what was gathered.
//
// A write that fails never leaves part of its bytes at the end of the file: a write that
// appends (at the file's end, as every write of the session's files does) cuts the file back to
// where its bytes began when the system refuses some of them (a full disk, an I/O error), and
// so does a sync that fails after them. Where the stream writes into the middle of a file, what
// the system took stays.
//
// Held writes: between HoldWrites and ReleaseWrites nothing written reaches the system, however
// much is gathered and whatever Flush is called meanwhile; ReleaseWrites hands it over at once.
// The session so appends what a turn wrote to a file at the turn's end, in the order the files
// of a restore must reach the disk. A release that fails keeps what the hold gathered, still
// held, and the file cut back to where those bytes begin: the next release (or SyncHeldWrites)
// writes them again from there, whole, and a dropped hold leaves the file as it was before it.
// A cut that the system refuses stays owed (OweCutBack): the next write or sync makes it before
// anything more reaches the file, and fails while the system still refuses it.
class CFileStream : public CByteStream {
public:
    // modeWrite and modeCreateReadWrite create the file or truncate it; modeReadWrite opens an
    // existing file; modeAppend creates it when missing and writes at its end.
    enum OpenMode { modeRead, modeWrite, modeAppend, modeReadWrite, modeCreateReadWrite };

    CFileStream() = default;
    CFileStream(const std::string& path, OpenMode mode) { Open(path, mode); }
    // Closes the file; what could not be written any more is not reported here.
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Throws CFileException when the file cannot be opened.
    void Open(const std::string& path, OpenMode mode);
    // Returns false instead of throwing (errno tells why).
    bool TryOpen(const std::string& path, OpenMode mode);
    // For writing (modeWrite, modeAppend, modeCreateReadWrite): nothing is opened yet and the
    // writes are held (HoldWrites); the file is opened when they are released, and a release
    // whose open fails keeps them as any failed release does (a file that could not be created
    // at once is created by the commit that writes its bytes).
    void OpenWhenReleased(const std::string& path, OpenMode mode);
    // Open, or to be opened when the held writes are released.
    bool IsOpen() const { return m_fd >= 0 || m_openPending; }
    // Flushes (held writes too) and closes; throws CFileException when the data could not be
    // written. The file is closed also then.
    void Close();
    const std::string& GetFilePath() const { return m_path; }

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    // Writes the bytes of piece, which stay as they are while it is shared: a hold keeps the
    // piece itself, not a copy, until its bytes go out; otherwise as Write.
    void WriteSharedPiece(const std::shared_ptr<const CSharedFileBytes>& piece);
    // Writes the runs one after the other, as Write would each of them: without a hold, with
    // as few calls of the system as it takes (writev), copying none of them.
    void WriteRuns(const iovec* runs, size_t count);
    void Flush() override;
    // Flushes (held writes too), then waits until the file's data is on the disk (fdatasync), so
    // that it survives a crash of the computer, not only of the program. Throws CFileException
    // when either fails (the bytes of this flush are then cut back and dropped). What is then on
    // the disk leaves the system's cache (but for a last page not yet full): the session's log
    // and data file grow by gigabytes in a large session and are not read back, and a cache that
    // fills the memory makes every later write pay for taking pages back.
    void Sync();

    void HoldWrites() { m_holding = true; }
    // Ends the hold and hands over what it kept; throws CFileException when that fails: the
    // bytes then stay gathered and held, and the file is cut back to where they begin.
    void ReleaseWrites();
    // Ends the hold, hands over what it kept and waits until the file's data is on the disk, as
    // one step: throws CFileException when the write or the sync fails, and then nothing of the
    // bytes counts as written: they stay gathered and held, and the file is cut back to where
    // they begin, so that the next attempt writes them anew (a sync that failed may have lost
    // pages that a later sync would not write again).
    void SyncHeldWrites();
    bool IsHoldingWrites() const { return m_holding; }
    // Ends the hold and drops what it kept: none of it reaches the file (which a failed release
    // had cut back is cut back there again; when the system refuses, the cut stays owed).
    void DropHeldWrites();
    // The file is to end at length before anything more reaches it (a cut that the system
    // refused, length shorter than the file): the next write or sync makes the cut first, and
    // throws while the system refuses it, the cut still owed. What is gathered goes after it.
    void OweCutBack(int64_t length);
    // A cut is owed (OweCutBack, or a failed write of gathered bytes at the file's end).
    bool IsCutBackOwed() const { return m_cutBackTo >= 0; }
    // The bytes written and not yet handed to the system.
    size_t GetGatheredSize() const { return m_gatheredSize; }

    // The file's length, with what is gathered and not yet handed over.
    int64_t GetLength() const;
    void SeekToBegin();
    void SeekToEnd();
    // The byte offset from the start of the file; Seek goes back to such an offset. Both throw
    // CFileException when the file cannot tell or take the position.
    int64_t GetPosition() const;
    void Seek(int64_t position);

private:
    static constexpr size_t kBufferSize = 64 * 1024;
    // What a hold gathers goes into blocks of this size, so that a large hold is never copied
    // again as it grows.
    static constexpr size_t kHeldBlockSize = 1024 * 1024;
    // Appends to the gathered bytes.
    void Gather(const char* bytes, size_t count);
    // Forgets the gathered bytes, keeping one small block for the next ones.
    void ClearGathered();
    // What a failed write does with the gathered bytes.
    enum EOnFailure { dropOnFailure, keepOnFailure };
    // Hands the gathered bytes to the system (nothing while holding), with sync waiting until
    // they are on the disk; throws on failure, after the file was cut back to where the bytes
    // began (when they were appended) and the bytes dropped or kept. The held pieces' runs are
    // written from where they are, the small ones copied into a window the thread keeps
    // (CFileRunWriter in Stream.cpp).
    void WriteGathered(EOnFailure onFailure = dropOnFailure, bool sync = false);
    // Runs write, which hands bytes to the system at the file's position; when it throws, the
    // file is cut back to where they began (when they went to its end) and from says where that
    // was (-1: not at the end; nothing cut).
    template <class Step>
    void WriteCuttingBack(Step write, int64_t& from);
    // WriteCuttingBack of bytes that are not gathered (nothing gathered waits before them).
    template <class Step>
    void WritePlain(Step write);
    // Where the next bytes go when that is the file's end, else -1; a failed write before
    // (m_cutBackTo) is cut back there first (throws when that fails).
    int64_t PrepareAppend();
    // Cuts the file back to length and puts the position there; false when the system refuses.
    bool CutBack(int64_t length);
    // Drops what was read ahead, putting the descriptor back to the position the reader stands.
    void DropReadAhead();
    // Asks the system to drop the file's synced pages from its cache (see Sync).
    void DropSyncedFromCache();
    void CloseDescriptor();

    int m_fd = -1;
    std::string m_path;
    bool m_append = false;
    bool m_holding = false;
    std::vector<char> m_buffer;
    size_t m_readPos = 0;  // next byte read ahead to hand out
    size_t m_readLen = 0;  // bytes read ahead in m_buffer
    // Written and not yet handed over, in order: runs of the file's own bytes, and the shared
    // pieces of a hold (WriteSharedPiece) between them.
    struct Gathered {
        const char* own = nullptr;  // a run of one of m_ownBlocks
        size_t size = 0;
        std::shared_ptr<const CSharedFileBytes> shared;  // when set, the bytes instead of own
    };
    std::vector<Gathered> m_gathered;
    // The memory of the own runs: blocks that are never moved, each filled to its capacity
    // before the next, whatever shared pieces come between the runs in them (a hold of a
    // table's lines and the few own bytes around each table needs no block per table).
    std::vector<std::vector<char>> m_ownBlocks;
    size_t m_gatheredSize = 0;
    int64_t m_cachedFrom = 0;  // where the pages that Sync has not dropped from the cache begin
    // Where the gathered bytes begin in the file after a failed write of them cut it back
    // there; -1 while none failed. The file may still be longer when the cut failed too.
    int64_t m_cutBackTo = -1;
    // OpenWhenReleased: the file is opened in this mode before the next bytes go out.
    bool m_openPending = false;
    OpenMode m_pendingMode = modeWrite;
};
