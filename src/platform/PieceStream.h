#pragma once
// Bytes built in memory to be written to a file later, in which large blocks that their owner
// leaves as they are (CSharedRun) are held by reference instead of copied: the session log's
// records of a turn, whose table sets are megabytes of stored columns that the log keeps from
// one record to the next. What it holds are the bytes written to it, in order; the bytes not
// shared are copied into memory that the stream keeps until Clear. A write-only stream: Read
// throws.

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CPieceStream : public CByteStream {
public:
    // Where the stream stood; Revert goes back there.
    struct CMark {
        size_t copied = 0;
        size_t pieces = 0;
        size_t size = 0;
    };

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    // Keeps the block (an empty one is left out).
    void WriteShared(const CSharedRun& bytes) override;

    // Every byte written since the last Clear, shared ones included.
    size_t GetSize() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    CMark GetMark() const { return {m_copied.size(), m_pieces.size(), m_size}; }
    // Forgets what was written after the mark.
    void Revert(const CMark& mark);
    // Forgets everything and lets the blocks go; the memory of the copied bytes stays for the
    // next ones when it is at most keepBytes.
    void Clear(size_t keepBytes);
    void Swap(CPieceStream& other) noexcept;
    // Appends the bytes to runs as (address, length) runs in order, for writev; they stay valid
    // until the stream changes.
    void GetRuns(std::vector<iovec>& runs) const;
    // Calls run(data, size, shared) for each run of bytes in order (none empty), with the kept
    // block of a shared run as shared and null for bytes copied into the stream.
    template <class Run>
    void ForEachRun(Run run) const
    {
        size_t from = 0;
        for (const CPiece& piece : m_pieces) {
            if (piece.at > from)
                run(m_copied.data() + from, piece.at - from,
                    static_cast<const CSharedRun*>(nullptr));
            run(piece.bytes.Data(), piece.bytes.size, &piece.bytes);
            from = piece.at;
        }
        if (m_copied.size() > from)
            run(m_copied.data() + from, m_copied.size() - from,
                static_cast<const CSharedRun*>(nullptr));
    }
    // The bytes in one piece.
    std::vector<uint8_t> Flatten() const;

private:
    // Shared bytes that follow the copied bytes up to at.
    struct CPiece {
        size_t at = 0;
        CSharedRun bytes;
    };
    std::vector<uint8_t> m_copied;
    std::vector<CPiece> m_pieces;
    size_t m_size = 0;
};
