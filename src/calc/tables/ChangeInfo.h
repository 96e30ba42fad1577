#pragma once
// Change records: per table, which records and variables changed since the changes were last
// passed on to the clients and the session log. The table set keeps one EEXMultiDBChangeInfo
// and records into it by three rules:
//   1. A record appended to a table is listed as new (and no longer as changed): MarkNewRecord.
//   2. A changed cell of an existing record: MarkChanged with the record that was written and
//      the column's own name (for an array element the element's name, as "x[2]"), and -1.
//   3. All records of a table deleted by a table load: MarkCleared; the whole table is then
//      passed on.
// These objects are never stored.
//
// Marking is on the hot path of every compiled store, so an entry keeps its records as bit
// sets and its variables as numbered slots; the ascending record lists and the sorted variable
// list that the getters hand out are built from them when asked for. A compiled store finds its
// entry and its variable's slot once (GetVariableSlot) and then marks with MarkChangedAt, which
// costs a few instructions. DeleteAll empties the entries but keeps them (and their slots), so
// entries and slots found before stay valid for the lifetime of the EEXMultiDBChangeInfo.
//
// A program writes its variables in every record it runs on, so a store asks first whether its
// mark would change anything (IsMarkedChanged): the entry remembers the record it last listed as
// changed, and a store remembers the round (the time since the last DeleteAll) in which its
// variable was listed. So a record is marked once per table, and a variable once per round;
// what the entry lists is exactly what marking at every store lists.

#include "core/containers/NumberArrays.h"
#include "core/containers/SortedNameList.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class EEXMultiDBChangeInfo;

// An ascending set of record numbers: a bit per record for the usual record numbers, a sorted
// set for the rare huge ones (so that a stray number cannot allocate megabytes of bits).
class CRecordSet {
public:
    // Records below this are kept as bits.
    static constexpr uint32_t kBitRecords = 1u << 22;

    bool Contains(uint32_t record) const
    {
        return record < kBitRecords ? ContainsAsBit(record) : m_large.count(record) != 0;
    }
    // Contains for the records kept as bits (false for the others).
    bool ContainsAsBit(uint32_t record) const
    {
        const size_t word = record >> 6;
        return record < kBitRecords && word < m_bits.size() &&
               (m_bits[word] >> (record & 63) & 1) != 0;
    }
    // Whether the record was added now (false when it was there already).
    bool Insert(uint32_t record)
    {
        if (record < kBitRecords) {
            const size_t word = record >> 6;
            if (word >= m_bits.size())
                m_bits.resize(word + 1);
            const uint64_t bit = uint64_t(1) << (record & 63);
            const bool added = (m_bits[word] & bit) == 0;
            m_bits[word] |= bit;
            return added;
        }
        return m_large.insert(record).second;
    }
    void Erase(uint32_t record);
    // Empties the set; the bits keep their memory for the next round.
    void Clear();
    // The records in ascending order.
    void CopyTo(CItemIDArray& list) const;

private:
    std::vector<uint64_t> m_bits;
    std::set<uint32_t> m_large;
};

class EEXDBChangeInfo : public CObject {
public:
    explicit EEXDBChangeInfo(std::string tableName, EEXMultiDBChangeInfo* owner = nullptr)
        : m_tableName(std::move(tableName)), m_owner(owner)
    {
    }

    const std::string& GetTableName() const { return m_tableName; }
    bool IsCleared() const { return m_cleared != 0; }
    void SetCleared();
    // Ascending sets of record numbers.
    const CItemIDArray& GetNewRecords() const;
    const CItemIDArray& GetChangedRecords() const;
    // The names of the variables that changed in any changed record, each with the int of its
    // first change.
    const CSortedNameList& GetChangedVariables() const;

    // Lists the record as new and takes it out of the changed records. A negative record is
    // no record and is ignored.
    void MarkNewRecord(int record);
    // Unless the record is listed as new: lists the record as changed and the variable (a name
    // already listed keeps its first value). A negative record is ignored.
    void MarkChanged(int record, const std::string& variableName, int32_t value)
    {
        if (record >= 0)
            MarkChangedAt(uint32_t(record), GetVariableSlot(variableName), value);
    }

    // The slot of the variable name in this entry, made when the name has none yet (a slot
    // is listed only once a change is marked with it). Slots stay valid as long as the entry.
    int GetVariableSlot(const std::string& variableName);
    // The round: a number that changes with every DeleteAll of the owner (never 0).
    uint64_t GetRound() const { return m_round; }
    // Whether MarkChangedAt(record, slot, ...) would change nothing because it was done in this
    // round and the record is the last one listed as changed (listedRound: what
    // MarkChangedNoting noted for the slot).
    bool IsMarkedChanged(uint32_t record, uint64_t listedRound) const
    {
        return int64_t(record) == m_lastChanged && listedRound == m_round;
    }
    // MarkChangedAt, noting in listedRound the round when the slot's variable is listed now,
    // and in the entry the record when it is listed as changed now.
    void MarkChangedNoting(uint32_t record, int slot, int32_t value, uint64_t& listedRound)
    {
        // The usual case: a program's first store into a record in a round in which its
        // variable is listed already, the entry active and its lists to be built anew.
        // MarkChangedInFull would list the record (unless new) and change nothing else.
        if (m_slots[size_t(slot)].listed && !m_listsValid && m_active &&
            record < CRecordSet::kBitRecords && !m_newRecords.ContainsAsBit(record)) {
            m_changedRecords.Insert(record);
            listedRound = m_round;
            m_lastChanged = record;
            return;
        }
        MarkChangedNotingInFull(record, slot, value, listedRound);
    }
    // MarkChanged with the slot of the variable's name, for a record that is not negative.
    void MarkChangedAt(uint32_t record, int slot, int32_t value)
    {
        // The usual case of a program that writes its variables in every record: variable and
        // record are listed already (so the record is not new) and the lists are to be built
        // anew already. Nothing changes.
        if (m_slots[size_t(slot)].listed && !m_listsValid && m_changedRecords.ContainsAsBit(record))
            return;
        MarkChangedInFull(record, slot, value);
    }

private:
    friend class EEXMultiDBChangeInfo;

    struct Slot {
        std::string name;
        int32_t value = 0;
        bool listed = false;
    };

    // The lists are built again when asked for next; an entry emptied by DeleteAll joins its
    // owner's entries again.
    void Touch()
    {
        m_listsValid = false;
        if (!m_active)
            Activate();
    }
    void Activate();
    // Back to the state of a new entry (slots kept, none listed).
    void Reset();
    void MarkChangedInFull(uint32_t record, int slot, int32_t value);
    void MarkChangedNotingInFull(uint32_t record, int slot, int32_t value, uint64_t& listedRound);
    void BuildLists() const;

    std::string m_tableName;
    EEXMultiDBChangeInfo* m_owner;  // not owned; null for an entry of its own
    bool m_active = true;
    int32_t m_cleared = 0;
    CRecordSet m_newRecords;
    CRecordSet m_changedRecords;
    std::vector<Slot> m_slots;
    std::unordered_map<std::string, int> m_slotIndex;
    mutable bool m_listsValid = true;
    // The rounds count the DeleteAll calls (never 0, so that a round noted as 0 is none); the
    // last record listed as changed is forgotten (-1) whenever the changed records or the
    // lists' validity may have changed otherwise.
    uint64_t m_round = 1;
    mutable int64_t m_lastChanged = -1;
    mutable CItemIDArray m_newList;
    mutable CItemIDArray m_changedList;
    mutable CSortedNameList m_variableList;
};

// At most one entry per table name, in order of first change.
class EEXMultiDBChangeInfo : public CObject {
public:
    EEXMultiDBChangeInfo() = default;
    EEXMultiDBChangeInfo(const EEXMultiDBChangeInfo&) = delete;
    EEXMultiDBChangeInfo& operator=(const EEXMultiDBChangeInfo&) = delete;
    ~EEXMultiDBChangeInfo() override = default;

    int GetSize() const { return int(m_order.size()); }
    // The entry at index (CInvalidArgException outside the entries).
    EEXDBChangeInfo& GetAt(int index) const;
    // The entry of the table (exact name); a new, empty one is appended when there is none.
    EEXDBChangeInfo& GetTableChangeInfo(const std::string& tableName);
    // The entry of the table without listing it: it joins the entries once a change is
    // marked in it. For compiled stores, which keep the entry (it stays valid as long as this
    // object).
    EEXDBChangeInfo& FindOrMakeEntry(const std::string& tableName);

    // The three rules above, on the table's entry.
    void MarkNewRecord(const std::string& tableName, int record);
    void MarkChanged(const std::string& tableName, int record, const std::string& variableName,
                     int32_t value);
    void MarkCleared(const std::string& tableName);

    // Empties every entry (once the changes were passed on); the list of entries is empty
    // afterwards.
    void DeleteAll();

private:
    friend class EEXDBChangeInfo;

    // Every entry ever made, by table name; the listed ones in m_order.
    std::vector<std::unique_ptr<EEXDBChangeInfo>> m_entries;
    std::unordered_map<std::string, EEXDBChangeInfo*> m_entryIndex;
    std::vector<EEXDBChangeInfo*> m_order;
    // The entry found last: programs write one table many times in a row.
    EEXDBChangeInfo* m_lastEntry = nullptr;
};
