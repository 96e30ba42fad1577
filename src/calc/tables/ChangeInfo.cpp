/*
 * Collects what changed in each table and hands it out as sorted lists. Marks go into record sets
 * and variable slots, and Touch makes the built lists invalid and enters an inactive entry into
 * its owner's order. The getters build the lists on demand; DeleteAll empties the listed entries
 * and begins a new round for them. One rule ties the shortcuts together: while m_lastChanged names
 * a record, that record is in the changed set and the lists are invalid, so skipping a repeated
 * mark loses nothing.
 */
#include "calc/tables/ChangeInfo.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <bit>

// ---------------------------------------------------------------------------------------------
// CRecordSet

void CRecordSet::Erase(uint32_t record)
{
    if (record < kBitRecords) {
        const size_t word = record >> 6;
        // A word beyond the vector was never inserted into, so there is nothing to erase. Record
        // 70 is bit 6 of word 1.
        if (word < m_bits.size())
            m_bits[word] &= ~(uint64_t(1) << (record & 63));
        return;
    }
    m_large.erase(record);
}

void CRecordSet::Clear()
{
    std::fill(m_bits.begin(), m_bits.end(), uint64_t(0));
    m_large.clear();
}

void CRecordSet::CopyTo(CItemIDArray& list) const
{
    list.RemoveAll();
    for (size_t word = 0; word < m_bits.size(); ++word) {
        // Each step clears the lowest set bit, and countr_zero gives its position: word 1 with
        // bits 1 and 3 set adds 65 and then 67.
        for (uint64_t bits = m_bits[word]; bits != 0; bits &= bits - 1)
            list.Add(uint32_t(word * 64 + size_t(std::countr_zero(bits))));
    }
    // These all lie at or above kBitRecords, so adding them after the bits keeps the list
    // ascending.
    for (const uint32_t record : m_large)
        list.Add(record);
}

// ---------------------------------------------------------------------------------------------
// EEXDBChangeInfo

void EEXDBChangeInfo::SetCleared()
{
    m_cleared = 1;
    Touch();
}

void EEXDBChangeInfo::MarkNewRecord(int record)
{
    if (record < 0)
        return;
    m_newRecords.Insert(uint32_t(record));
    m_changedRecords.Erase(uint32_t(record));
    // The remembered record may be the one just taken out of the changed records.
    m_lastChanged = -1;
    Touch();
}

int EEXDBChangeInfo::GetVariableSlot(const std::string& variableName)
{
    // The new slot's number is the current count, so with three slots the next name gets 3. If the
    // push fails the name must leave the index again, or it would point past the slots.
    const auto [it, added] = m_slotIndex.try_emplace(variableName, int(m_slots.size()));
    if (added) {
        try {
            m_slots.push_back(Slot{variableName});
        } catch (...) {
            m_slotIndex.erase(it);
            throw;
        }
    }
    return it->second;
}

void EEXDBChangeInfo::MarkChangedNotingInFull(uint32_t record, int slot, int32_t value,
                                              uint64_t& listedRound)
{
    // Marking comes first, because only what is really listed afterwards may be noted. A record
    // listed as new lists neither itself nor the variable; noting them anyway would let a later
    // store skip a mark that is still needed.
    MarkChangedAt(record, slot, value);
    if (m_slots[size_t(slot)].listed)
        listedRound = m_round;
    if (m_changedRecords.Contains(record))
        m_lastChanged = record;
}

void EEXDBChangeInfo::Activate()
{
    m_active = true;
    // Reached only while the entry is inactive, so m_order holds it at most once.
    if (m_owner)
        m_owner->m_order.push_back(this);
}

void EEXDBChangeInfo::MarkChangedInFull(uint32_t record, int slot, int32_t value)
{
    // A new record leaves the variables and the built lists untouched too.
    if (m_newRecords.Contains(record))
        return;
    m_changedRecords.Insert(record);
    Slot& s = m_slots[size_t(slot)];
    if (!s.listed) {
        s.listed = true;
        s.value = value;
    }
    Touch();
}

void EEXDBChangeInfo::Reset()
{
    m_active = false;
    m_cleared = 0;
    m_newRecords.Clear();
    m_changedRecords.Clear();
    // The slots stay in place because stores keep their numbers; only the listing is undone.
    for (Slot& slot : m_slots)
        slot.listed = false;
    m_listsValid = false;
    m_lastChanged = -1;
    // Makes the rounds noted by stores stale: a store that noted 1 no longer matches 2, marks in
    // full again and so brings the entry back into the order.
    ++m_round;
}

void EEXDBChangeInfo::BuildLists() const
{
    // Valid lists must be made invalid by the next mark.
    m_lastChanged = -1;
    m_newRecords.CopyTo(m_newList);
    m_changedRecords.CopyTo(m_changedList);
    m_variableList = CSortedNameList();
    for (const Slot& slot : m_slots)
        if (slot.listed)
            m_variableList.Add(slot.name, slot.value);
    // Set last, so that a build broken off by an exception is done again at the next request.
    m_listsValid = true;
}

const CItemIDArray& EEXDBChangeInfo::GetNewRecords() const
{
    if (!m_listsValid)
        BuildLists();
    // The reference is to a member that is refilled in place after further marks; copy the list to
    // keep its present content.
    return m_newList;
}

const CItemIDArray& EEXDBChangeInfo::GetChangedRecords() const
{
    if (!m_listsValid)
        BuildLists();
    return m_changedList;
}

const CSortedNameList& EEXDBChangeInfo::GetChangedVariables() const
{
    if (!m_listsValid)
        BuildLists();
    return m_variableList;
}

// ---------------------------------------------------------------------------------------------
// EEXMultiDBChangeInfo

EEXDBChangeInfo& EEXMultiDBChangeInfo::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return *m_order[size_t(index)];
}

EEXDBChangeInfo& EEXMultiDBChangeInfo::FindOrMakeEntry(const std::string& tableName)
{
    // Entries are not destroyed before this object, so the remembered pointer also holds across
    // DeleteAll.
    if (m_lastEntry && m_lastEntry->GetTableName() == tableName)
        return *m_lastEntry;
    const auto [it, added] = m_entryIndex.try_emplace(tableName, nullptr);
    if (added) {
        try {
            m_entries.push_back(std::make_unique<EEXDBChangeInfo>(tableName, this));
        } catch (...) {
            // Otherwise a later search would find the name with a null entry.
            m_entryIndex.erase(it);
            throw;
        }
        it->second = m_entries.back().get();
        // An entry is constructed active; made inactive here, it enters m_order with its first
        // mark.
        it->second->m_active = false;
    }
    m_lastEntry = it->second;
    return *it->second;
}

EEXDBChangeInfo& EEXMultiDBChangeInfo::GetTableChangeInfo(const std::string& tableName)
{
    EEXDBChangeInfo& entry = FindOrMakeEntry(tableName);
    if (!entry.m_active)
        entry.Activate();
    return entry;
}

void EEXMultiDBChangeInfo::MarkNewRecord(const std::string& tableName, int record)
{
    // Tested before the search, so a negative record does not even make an entry.
    if (record >= 0)
        FindOrMakeEntry(tableName).MarkNewRecord(record);
}

void EEXMultiDBChangeInfo::MarkChanged(const std::string& tableName, int record,
                                       const std::string& variableName, int32_t value)
{
    if (record < 0)
        return;
    // The entry is listed even when the record is new (it is listed already then).
    EEXDBChangeInfo& entry = GetTableChangeInfo(tableName);
    entry.MarkChangedAt(uint32_t(record), entry.GetVariableSlot(variableName), value);
}

void EEXMultiDBChangeInfo::MarkCleared(const std::string& tableName)
{
    FindOrMakeEntry(tableName).SetCleared();
}

void EEXMultiDBChangeInfo::DeleteAll()
{
    // Entries outside m_order have had no mark since their last reset, so they need none now.
    for (EEXDBChangeInfo* entry : m_order)
        entry->Reset();
    m_order.clear();
}
