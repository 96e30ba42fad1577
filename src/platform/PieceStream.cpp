/*
 * Keeps copied bytes in one vector and shared blocks in a second list, each block with the offset
 * in the copied bytes where it belongs. Walking the two together gives back the order of writing.
 */
#include "platform/PieceStream.h"

#include "platform/Exceptions.h"

#include <sys/uio.h>

size_t CPieceStream::Read(void*, size_t) { throw CFileException(CFileException::accessDenied, ""); }

void CPieceStream::Write(const void* buffer, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    m_copied.insert(m_copied.end(), bytes, bytes + count);
    m_size += count;
}

void CPieceStream::WriteShared(const CSharedRun& bytes)
{
    if (bytes.size == 0)
        return;
    // Writing 10 bytes, a shared block of 5000 and 4 more bytes leaves a piece at 10, 14 copied
    // bytes and a size of 5014.
    m_pieces.push_back({m_copied.size(), bytes});
    m_size += bytes.size;
}

void CPieceStream::Revert(const CMark& mark)
{
    // Cutting both back is enough because writes only append. A mark from before a Clear must not
    // be used: resize would fill up with zeros.
    m_copied.resize(mark.copied);
    m_pieces.resize(mark.pieces);
    m_size = mark.size;
}

void CPieceStream::Clear(size_t keepBytes)
{
    // clear() keeps the capacity; swapping with an empty vector gives the memory back.
    if (m_copied.capacity() > keepBytes)
        std::vector<uint8_t>().swap(m_copied);
    m_copied.clear();
    m_pieces.clear();
    m_size = 0;
}

void CPieceStream::Swap(CPieceStream& other) noexcept
{
    m_copied.swap(other.m_copied);
    m_pieces.swap(other.m_pieces);
    std::swap(m_size, other.m_size);
}

void CPieceStream::GetRuns(std::vector<iovec>& runs) const
{
    // The bytes are not changed through the runs (writev only reads them).
    ForEachRun([&](const uint8_t* data, size_t size, const CSharedRun*) {
        runs.push_back({const_cast<uint8_t*>(data), size});
    });
}

std::vector<uint8_t> CPieceStream::Flatten() const
{
    std::vector<iovec> runs;
    GetRuns(runs);
    std::vector<uint8_t> bytes;
    bytes.reserve(m_size);
    for (const iovec& run : runs) {
        const auto* data = static_cast<const uint8_t*>(run.iov_base);
        bytes.insert(bytes.end(), data, data + run.iov_len);
    }
    return bytes;
}
