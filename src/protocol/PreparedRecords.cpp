/*
 * Serializes an event once and then makes each connection's message by copying those bytes and
 * patching int32 fields at remembered offsets. The record's constructor finds the offsets; for a
 * table change it also finds where the entries begin, so that joining means one header, a summed
 * count and the entries in a row. A run does this step by step and keeps running totals, which
 * makes a range of its records one slice of a single buffer. To send an entry, call AppendHeadTo,
 * send the bytes it returns, then call AppendTailTo.
 */
#include "protocol/PreparedRecords.h"

#include "core/objects/VersionArchive.h"
#include "platform/Stream.h"
#include "protocol/TableMessages.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The archive's own buffer over a record's bytes: records are small.
constexpr size_t kWriteBufferSize = 512;

void StoreLittleEndian(uint8_t* at, int32_t value)
{
    // Shifting the unsigned bits gives the same bytes on every host and for negative values: -2
    // becomes FE FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t LoadLittleEndian(const uint8_t* at)
{
    uint32_t bits = 0;
    // Widened before the shift: a plain uint8_t would become a signed int, and a byte from 0x80 up
    // shifted by 24 would reach its sign bit.
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Where the fields of a table change message stand after the base fields (marker, time,
// target, treatment number, owner): the period, then the entry count.
constexpr size_t kBaseFieldsSize = 24;
constexpr size_t kTreatmentFieldOffset = 16;

// Room for size more bytes at the end of out, growing it geometrically: a send buffer takes many
// messages one after another, and growing it by each one's size would copy it every time.
void ReserveMore(std::vector<uint8_t>& out, size_t size)
{
    const size_t needed = out.size() + size;
    // With capacity 1000, 900 bytes used and 200 to come, 1100 are needed and 2000 are reserved. A
    // single large message may exceed the doubling, hence the maximum of the two.
    if (needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
}

}  // namespace

CPreparedRecord::CPreparedRecord(const CGameEvent& event)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store | CArchive::bNoFlushOnDelete, 0,
                           kWriteBufferSize);
        StoreObjectStart(ar, event);
        // Brings the object's start out of the archive's buffer into the stream; without it the
        // size read next would miss those bytes and the target offset would be too small.
        ar.Flush();
        m_targetOffset = stream.Data().size() + CGameEvent::kTargetFieldOffset;
        const_cast<CGameEvent&>(event).Serialize(ar);  // logically const when storing
        // The archive is opened with bNoFlushOnDelete, so its destructor would not write the rest.
        // The block ends the archive before the stream's bytes are moved away.
        ar.Flush();
    }
    m_bytes = std::move(stream.Data());
    uint8_t expected[4];
    // Every later copy overwrites four bytes at this offset unchecked, so a changed base layout
    // must fail here and not corrupt messages.
    StoreLittleEndian(expected, event.target);
    if (m_bytes.size() < m_targetOffset + 4 ||
        std::memcmp(m_bytes.data() + m_targetOffset, expected, 4) != 0)
        throw std::logic_error("an event record without the target field in its place");
    if (const auto* changes = dynamic_cast<const CGEMS_PGX_DBModify*>(&event)) {
        const size_t fields = m_targetOffset - CGameEvent::kTargetFieldOffset;
        // The period and the entry count add 8 bytes to the base fields: with fields at 10, the
        // period stands at 34, the count at 38 and the entries begin at 42. If a check below
        // fails, m_entriesOffset stays 0 and the record is sent only whole, never joined.
        const size_t entries = fields + kBaseFieldsSize + 8;
        // Joined only when the fields stand where they are looked for.
        if (m_bytes.size() >= entries &&
            LoadLittleEndian(m_bytes.data() + entries - 4) == changes->GetModificationCount() &&
            LoadLittleEndian(m_bytes.data() + entries - 8) == changes->m_period &&
            LoadLittleEndian(m_bytes.data() + fields + kTreatmentFieldOffset) ==
                changes->treatmentNumber) {
            m_entriesOffset = entries;
            m_entryCount = changes->GetModificationCount();
            m_treatmentNumber = changes->treatmentNumber;
            m_period = changes->m_period;
        }
    }
}

std::shared_ptr<const CPreparedRecord> CPreparedRecord::WithOwnField(const CGameEvent& a,
                                                                     int32_t valueA,
                                                                     const CGameEvent& b,
                                                                     int32_t valueB)
{
    auto record = std::make_shared<CPreparedRecord>(a);
    const CPreparedRecord other(b);
    const std::vector<uint8_t>& x = record->m_bytes;
    const std::vector<uint8_t>& y = other.m_bytes;
    // Equal lengths are also what lets std::mismatch walk y by x's range without running past its
    // end.
    if (valueA == valueB || x.size() != y.size() || record->m_targetOffset != other.m_targetOffset)
        return nullptr;
    const auto [first, ignored] = std::mismatch(x.begin(), x.end(), y.begin());
    if (first == x.end())
        return nullptr;
    const size_t differs = size_t(first - x.begin());
    uint8_t wantA[4], wantB[4];
    StoreLittleEndian(wantA, valueA);
    StoreLittleEndian(wantB, valueB);
    // The field is the four bytes that hold the two values and cover the first difference;
    // everything else must be the same.
    for (size_t at = differs >= 3 ? differs - 3 : 0; at <= differs && at + 4 <= x.size(); ++at) {
        // The first difference need not be the field's first byte. For values 1 and 257 the bytes
        // are 01 00 00 00 and 01 01 00 00, which differ first at the field's second byte, so
        // starts up to three bytes earlier are tried.
        if (std::memcmp(x.data() + at, wantA, 4) != 0 || std::memcmp(y.data() + at, wantB, 4) != 0)
            continue;
        // Only the bytes after the field are compared: those before it lie before the first
        // difference and so are equal. A field at or before the target is refused because
        // AppendHeadTo sends the target first and subtracts its end from the field's offset.
        if (at < record->m_targetOffset + 4 ||
            !std::equal(x.begin() + std::ptrdiff_t(at + 4), x.end(),
                        y.begin() + std::ptrdiff_t(at + 4)))
            return nullptr;
        record->m_fieldOffset = at;
        return record;
    }
    return nullptr;
}

void CPreparedRecord::StoreTarget(uint8_t* at, int32_t target) { StoreLittleEndian(at, target); }

void CPreparedRecord::AppendTo(std::vector<uint8_t>& out, int32_t target) const
{
    const size_t start = out.size();
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    // Counted from start, as out may already hold other messages, and taken after the insert,
    // which may have moved the buffer.
    StoreLittleEndian(out.data() + start + m_targetOffset, target);
}

bool CPreparedRecord::CanJoin(const CPreparedRecord& other) const
{
    return IsTableChanges() && other.IsTableChanges() &&
           m_treatmentNumber == other.m_treatmentNumber && m_period == other.m_period;
}

void CPreparedRecord::AppendJoined(
    std::vector<uint8_t>& out, int32_t target,
    const std::vector<std::shared_ptr<const CPreparedRecord>>& records)
{
    // Also the way for a record that is no table change: its entries offset is 0, so the joining
    // below would not fit it.
    if (records.size() == 1) {
        records.front()->AppendTo(out, target);
        return;
    }
    // The last record's header (its time), the count of all entries, then every entry.
    const CPreparedRecord& last = *records.back();
    int64_t count = 0;
    // One header plus all entries: two records of 100 and 120 bytes with 40-byte headers make 40 +
    // 60 + 80 = 180.
    size_t size = last.m_entriesOffset;
    for (const auto& record : records) {
        count += record->m_entryCount;
        size += record->m_bytes.size() - record->m_entriesOffset;
    }
    const size_t start = out.size();
    ReserveMore(out, size);
    out.insert(out.end(), last.m_bytes.begin(),
               last.m_bytes.begin() + std::ptrdiff_t(last.m_entriesOffset));
    StoreLittleEndian(out.data() + start + last.m_targetOffset, target);
    StoreLittleEndian(out.data() + start + last.m_entriesOffset - 4, int32_t(count));
    for (const auto& record : records)
        out.insert(out.end(), record->m_bytes.begin() + std::ptrdiff_t(record->m_entriesOffset),
                   record->m_bytes.end());
}

// Calls Take without CanTake, which needs m_last to be set. The first record is therefore taken
// whatever its size.
CPreparedRun::CPreparedRun(std::shared_ptr<const CPreparedRecord> first) { Take(first); }

bool CPreparedRun::CanTake(const CPreparedRecord& record) const
{
    // m_size counts the header of each record, though a joined message has only one, so the
    // message never exceeds the bound.
    return !m_sealed && record.IsTableChanges() && m_last->CanJoin(record) &&
           m_size + record.GetSize() <= kMaxJoinedBytes;
}

void CPreparedRun::Take(const std::shared_ptr<const CPreparedRecord>& record)
{
    const std::vector<uint8_t>& bytes = record->GetBytes();
    const auto entries = bytes.begin() + std::ptrdiff_t(record->GetEntriesOffset());
    CRecordHead head;
    head.header.assign(bytes.begin(), entries);
    head.targetOffset = record->GetTargetOffset();
    // Running totals let a range be had by subtraction: records of 3, 2 and 4 entries store 3, 5
    // and 9, and the range from 1 to 3 has 9 - 3 = 6.
    head.entriesSoFar =
        (m_records.empty() ? 0 : m_records.back().entriesSoFar) + record->GetEntryCount();
    // May move the buffer, so a pointer from AppendHeadTo holds only while no further record is
    // taken; hence ranges are queued after Seal.
    m_entries.insert(m_entries.end(), entries, bytes.end());
    head.bytesSoFar = m_entries.size();
    m_records.push_back(std::move(head));
    m_size += record->GetSize();
    m_last = record;
}

const uint8_t* CPreparedRun::AppendHeadTo(std::vector<uint8_t>& out, int32_t target, size_t begin,
                                          size_t end, size_t& size) const
{
    // As AppendJoined: the last record's header with the count of all entries, then every
    // entry (for one record its own bytes).
    const CRecordHead& last = m_records.at(end - 1);
    const int64_t entriesBefore = begin > 0 ? m_records.at(begin - 1).entriesSoFar : 0;
    const size_t bytesBefore = begin > 0 ? m_records.at(begin - 1).bytesSoFar : 0;
    const size_t start = out.size();
    ReserveMore(out, last.header.size());
    out.insert(out.end(), last.header.begin(), last.header.end());
    StoreLittleEndian(out.data() + start + last.targetOffset, target);
    // The header ends where the entries begin, so its last four bytes, now the last of out, are
    // the entry count.
    StoreLittleEndian(out.data() + out.size() - 4, int32_t(last.entriesSoFar - entriesBefore));
    size = last.bytesSoFar - bytesBefore;
    return m_entries.data() + bytesBefore;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRecord> record, int32_t recordTarget)
{
    target = recordTarget;
    m_records.push_back(std::move(record));
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRun> run, int32_t runTarget,
                               size_t begin, size_t end)
    : m_run(std::move(run)), m_runBegin(begin), m_runEnd(end)
{
    target = runTarget;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRecord> record, int32_t recordTarget,
                               int32_t fieldValue)
    : m_ownField(std::move(record)), m_fieldValue(fieldValue)
{
    target = recordTarget;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CChunkedRecord> chunked)
    : m_chunked(std::move(chunked))
{
}

// The sources are tried in a fixed order, and each constructor fills just one. The returned
// pointer leads into bytes owned by the run or record that this entry holds, so the entry must
// outlive the sending.
const uint8_t* CPreparedEntry::AppendHeadTo(std::vector<uint8_t>& out, size_t& size) const
{
    size = 0;
    if (m_chunked) {
        m_chunked->AppendTo(out, target);
        return nullptr;
    }
    if (m_run)
        return m_run->AppendHeadTo(out, target, m_runBegin, m_runEnd, size);
    if (m_ownField) {
        // Up to the target field and the field itself; the bytes between are shared.
        const std::vector<uint8_t>& bytes = m_ownField->GetBytes();
        const size_t head = m_ownField->GetTargetOffset() + 4;
        const size_t start = out.size();
        ReserveMore(out, head);
        out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(head));
        StoreLittleEndian(out.data() + start + head - 4, target);
        // With the target at 20 and the field at 60, head is 24 and the 36 bytes from 24 to 59 are
        // shared. WithOwnField keeps the field at or after head, so this cannot go below zero; it
        // is 0 when the two fields touch.
        size = m_ownField->GetFieldOffset() - head;
        return bytes.data() + head;
    }
    CPreparedRecord::AppendJoined(out, target, m_records);
    return nullptr;
}

void CPreparedEntry::AppendTailTo(std::vector<uint8_t>& out) const
{
    if (!m_ownField)
        return;
    const std::vector<uint8_t>& bytes = m_ownField->GetBytes();
    const size_t field = m_ownField->GetFieldOffset();
    const size_t start = out.size();
    ReserveMore(out, bytes.size() - field);
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(field), bytes.end());
    // The tail begins with the field itself, so the value goes to its first four bytes, over the
    // one from the record's first event.
    StoreLittleEndian(out.data() + start, m_fieldValue);
}

void CPreparedEntry::AppendTo(std::vector<uint8_t>& out) const
{
    size_t size = 0;
    const uint8_t* shared = AppendHeadTo(out, size);
    ReserveMore(out, size);
    // A null result comes with size 0, so nothing is inserted for messages already appended whole.
    out.insert(out.end(), shared, shared + size);
    AppendTailTo(out);
}
