#include "protocol/ChunkedRecord.h"

#include "core/objects/VersionArchive.h"
#include "platform/PieceStream.h"
#include "protocol/GameEvent.h"
#include "protocol/PreparedRecords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// A random number for each byte value (splitmix64 from a fixed seed, the same in every run).
const std::array<uint64_t, 256>& Gear()
{
    static const std::array<uint64_t, 256> gear = [] {
        std::array<uint64_t, 256> values{};
        uint64_t state = 0x5661726e6578ULL;
        for (uint64_t& value : values) {
            state += 0x9E3779B97F4A7C15ULL;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            value = z ^ (z >> 31);
        }
        return values;
    }();
    return gear;
}

constexpr uint64_t TopBits(int count) { return ~uint64_t(0) << (64 - count); }

// The length of the piece that begins at data: where the rolling hash of the last 64 bytes has
// its top bits clear, within the bounds of a piece. The longer the piece grows, the fewer bits
// must be clear, so that repeating bytes (a column of like cells), whose hash takes only a few
// values, are cut at the same place of their pattern too, not at the longest length: the pieces
// after a change that shifted the bytes are then those of before.
size_t PieceLength(const uint8_t* data, size_t size)
{
    if (size <= CChunkedRecord::kMinPiece)
        return size;
    const size_t end = std::min(size, CChunkedRecord::kMaxPiece);
    // As many top bits as make a cut every kMeanPiece bytes on average past the least size.
    constexpr int kBits =
        std::bit_width(CChunkedRecord::kMeanPiece - CChunkedRecord::kMinPiece) - 1;
    constexpr size_t kQuarter = CChunkedRecord::kMaxPiece / 4;
    const std::array<uint64_t, 256>& gear = Gear();
    uint64_t hash = 0;
    for (size_t i = CChunkedRecord::kMinPiece - 64; i < end; ++i) {
        hash = (hash << 1) + gear[data[i]];
        if (i < CChunkedRecord::kMinPiece)
            continue;
        const uint64_t mask = i < kQuarter       ? TopBits(kBits)
                              : i < 2 * kQuarter ? TopBits(kBits - 3)
                              : i < 3 * kQuarter ? TopBits(3)
                                                 : TopBits(1);
        if ((hash & mask) == 0)
            return i + 1;
    }
    return end;
}

}  // namespace

CSharedBytes CChunkPool::Take(const uint8_t* data, size_t size)
{
    const size_t key =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto [first, last] = m_pieces.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (CSharedBytes piece = it->second.lock();
            piece && piece->size() == size && std::memcmp(piece->data(), data, size) == 0)
            return piece;
    if (m_pieces.size() >= m_sweepAt)
        Sweep();
    // Not made with make_shared: the bytes go when the last holder lets go, whatever the pool
    // still notes.
    CSharedBytes piece(new std::vector<uint8_t>(data, data + size));
    m_pieces.emplace(key, piece);
    return piece;
}

void CChunkPool::Sweep()
{
    for (auto it = m_pieces.begin(); it != m_pieces.end();)
        it = it->second.expired() ? m_pieces.erase(it) : std::next(it);
    m_sweepAt = std::max<size_t>(4096, 2 * m_pieces.size());
}

CChunkedRecord::CChunkedRecord(const CPreparedRecord& record, CChunkPool& pool)
{
    const std::vector<uint8_t>& bytes = record.GetBytes();
    const size_t head = record.GetTargetOffset() + 4;
    m_head.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(head));
    m_size = bytes.size();
    m_pieces.reserve((bytes.size() - head) / kMeanPiece + 1);
    AppendCut(bytes.data() + head, bytes.size() - head, pool);
}

CChunkedRecord::CChunkedRecord(const CGameEvent& event, CChunkPool& pool)
{
    // Blocks of a mean piece or more are held as they are; smaller ones are copied and cut.
    CPieceStream stream;
    size_t head = 0;
    {
        CVersionArchive ar(&stream, CArchive::store | CArchive::bNoFlushOnDelete, 0, kMeanPiece);
        StoreObjectStart(ar, event);
        ar.Flush();
        head = stream.GetSize() + CGameEvent::kTargetFieldOffset + 4;
        const_cast<CGameEvent&>(event).Serialize(ar);  // logically const when storing
        ar.Flush();
    }
    m_size = stream.GetSize();
    stream.ForEachRun([&](const uint8_t* data, size_t size, const CSharedRun* shared) {
        if (m_head.size() < head) {
            // The head is written before anything shared.
            if (shared || size < head - m_head.size())
                throw std::logic_error("a record whose head is not its own");
            const size_t take = head - m_head.size();
            m_head.insert(m_head.end(), data, data + take);
            data += take;
            size -= take;
        }
        if (shared)
            m_pieces.push_back({shared->block, data, size});
        else
            AppendCut(data, size, pool);
    });
    std::array<uint8_t, 4> target{};
    CPreparedRecord::StoreTarget(target.data(), event.target);
    if (m_head.size() != head || std::memcmp(m_head.data() + head - 4, target.data(), 4) != 0)
        throw std::logic_error("an event record without the target field in its place");
}

void CChunkedRecord::AppendCut(const uint8_t* data, size_t size, CChunkPool& pool)
{
    for (size_t at = 0; at < size;) {
        const size_t length = PieceLength(data + at, size - at);
        CSharedBytes piece = pool.Take(data + at, length);
        const uint8_t* start = piece->data();
        m_pieces.push_back({std::move(piece), start, length});
        at += length;
    }
}

void CChunkedRecord::AppendHeadTo(std::vector<uint8_t>& out, int32_t target) const
{
    const size_t start = out.size();
    out.insert(out.end(), m_head.begin(), m_head.end());
    CPreparedRecord::StoreTarget(out.data() + start + m_head.size() - 4, target);
}

void CChunkedRecord::AppendTo(std::vector<uint8_t>& out, int32_t target) const
{
    out.reserve(out.size() + m_size);
    AppendHeadTo(out, target);
    for (const CRecordPiece& piece : m_pieces)
        out.insert(out.end(), piece.data, piece.data + piece.size);
}
