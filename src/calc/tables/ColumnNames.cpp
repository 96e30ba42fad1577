// The column names in one buffer and the index that finds a column by its name.

#include "calc/tables/ColumnNames.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {
// Names are short: whole words read (the last ones overlapping), multiplied in.
[[gnu::always_inline]] inline uint32_t HashOfName(std::string_view name)
{
    constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const size_t n = name.size();
    // Starting from the length separates names that mix the same word, such as "aa" and "aaa".
    uint64_t hash = n * kFactor;
    const auto mix = [&hash](uint64_t word) { hash = (hash ^ word) * kFactor; };
    if (n >= 8) {
        uint64_t word;
        // The strict comparison leaves the last word to the read below: 8 chars are read once, 12
        // chars as bytes 0 to 7 and 4 to 11. Nothing past the end is read.
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);
        mix(word);
    } else if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        mix(uint64_t(first) << 32 | last);
    } else if (n > 0) {
        // Covers every byte of 1 to 3 chars: the indexes are 0,0,0 for one, 0,1,1 for two and
        // 0,1,2 for three.
        mix(uint64_t(uint8_t(p[0])) << 16 | uint64_t(uint8_t(p[n / 2])) << 8 | uint8_t(p[n - 1]));
    }
    // The upper half is taken because multiplication carries only upwards, so its bits depend on
    // more of the input.
    return uint32_t(hash >> 32);
}

// Whether the names are equal: compared here, as names are short, without a call.
[[gnu::always_inline]] inline bool IsSameName(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    // Whole words, the last ones overlapping, as HashOfName reads them.
    const auto same = [p, q](size_t at, auto word) {
        // The argument only gives the width to compare; its value is not used.
        decltype(word) x, y;
        std::memcpy(&x, p + at, sizeof x);
        std::memcpy(&y, q + at, sizeof y);
        return x == y;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!same(i, uint64_t()))
                return false;
        return same(n - 8, uint64_t());
    }
    if (n >= 4)
        return same(0, uint32_t()) && same(n - 4, uint32_t());
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}
}  // namespace

int CColumnNames::Find(std::string_view name) const
{
    // Without slots the mask below would be meaningless; this is the state after Clear.
    if (m_slots.empty())
        return -1;
    const uint32_t hash = HashOfName(name);
    const size_t mask = m_slots.size() - 1;
    // Linear probing: with 16 slots a search starting at 15 goes on at 0. It ends because
    // ReserveSlots keeps a quarter of the slots free, and a free slot proves the name absent since
    // slots are not freed singly.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.column < 0)
            return -1;
        if (slot.hash == hash && IsSameName(Get(slot.column), name))
            return slot.column;
    }
}

std::vector<std::string> CColumnNames::ToStrings() const
{
    std::vector<std::string> names;
    names.reserve(m_ends.size());
    for (int column = 0; column < GetSize(); ++column)
        names.emplace_back(Get(column));
    return names;
}

void CColumnNames::Reserve(size_t names, size_t chars)
{
    // A run of names reserved at once gets room for exactly these, unless the lists double.
    const auto reserve = [](auto& list, size_t more) {
        // Doubling keeps many small reservations from moving the list each time: a full list of
        // 100 asked for 10 more gets 200, asked for 250 more gets 350.
        const size_t size = list.size() + more;
        if (list.capacity() < size)
            list.reserve(std::max(size, 2 * list.size()));
    };
    reserve(m_ends, names);
    reserve(m_chars, chars);
    ReserveSlots(m_ends.size() + names);
}

void CColumnNames::ReserveSlots(size_t names)
{
    // At most three quarters full.
    if (m_slots.size() * 3 >= names * 4)
        return;
    // The size stays a power of two, as the masks require. 16 slots serve 12 names; the 13th needs
    // 32.
    size_t size = 16;
    while (size * 3 < names * 4)
        size *= 2;
    std::vector<Slot> slots(size, Slot{0, -1});
    const size_t mask = size - 1;
    for (const Slot& slot : m_slots) {
        if (slot.column < 0)
            continue;
        size_t i = slot.hash & mask;
        // The stored hashes suffice and no names are compared, since the slots hold distinct
        // names.
        while (slots[i].column >= 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_slots = std::move(slots);
}

void CColumnNames::Append(std::string_view name)
{
    // Ends are kept in 32 bits, so the limits are checked before anything is changed.
    const size_t end = m_chars.size() + name.size();
    if (end > std::numeric_limits<uint32_t>::max() ||
        m_ends.size() >= size_t(std::numeric_limits<int32_t>::max()))
        throw CInvalidArgException();
    // std::less orders pointers into different buffers too, which the plain operator does not
    // guarantee.
    const std::less<const char*> before;
    if (!before(name.data(), m_chars.data()) &&
        before(name.data(), m_chars.data() + m_chars.size())) {
        // One of these names: copied before the buffer may move.
        const std::string copy(name);
        // The copy lies outside the buffer, so this goes only one level deep.
        Append(copy);
        return;
    }
    // Done before the name is added, so Index finds a free slot and allocates nothing.
    ReserveSlots(m_ends.size() + 1);
    m_ends.push_back(uint32_t(end));
    try {
        m_chars.append(name);
    } catch (...) {
        // Keeps the ends in step with the chars when the buffer cannot grow.
        m_ends.pop_back();
        throw;
    }
    Index(GetSize() - 1);
}

void CColumnNames::Index(int column)
{
    const std::string_view name = Get(column);
    const uint32_t hash = HashOfName(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.column < 0) {
            slot = {hash, column};
            return;
        }
        if (slot.hash == hash && IsSameName(Get(slot.column), name)) {
            // A repeated name takes over the slot: with "x" at columns 0 and 2, Find gives 2.
            slot.column = column;
            return;
        }
    }
}

void CColumnNames::Truncate(int count)
{
    if (count >= GetSize())
        return;
    m_ends.resize(size_t(count));
    // The last remaining end is the new length; with no names left there is no last end to ask
    // for.
    m_chars.resize(count == 0 ? 0 : m_ends.back());
    // The index again, from the names that stay.
    m_slots.assign(m_slots.size(), Slot{0, -1});
    // Rebuilding restores columns hidden by a later duplicate: with "x" at 0 and 2, cutting to 2
    // names makes Find give 0 again. Emptying single slots would also break the probe runs passing
    // through them.
    for (int column = 0; column < count; ++column)
        Index(column);
}

void CColumnNames::Clear()
{
    m_chars.clear();
    m_ends.clear();
    m_slots.clear();
}
