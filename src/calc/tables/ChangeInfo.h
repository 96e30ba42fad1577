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

#include "core/NumberArrays.h"
#include "core/SortedNameList.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EEXDBChangeInfo : public CObject {
public:
    explicit EEXDBChangeInfo(std::string tableName) : m_tableName(std::move(tableName)) {}

    const std::string& GetTableName() const { return m_tableName; }
    bool IsCleared() const { return m_cleared != 0; }
    void SetCleared() { m_cleared = 1; }
    // Ascending sets of record numbers.
    const CItemIDArray& GetNewRecords() const { return m_newRecords; }
    const CItemIDArray& GetChangedRecords() const { return m_changedRecords; }
    // The names of the variables that changed in any changed record, each with the int of its
    // first change.
    const CSortedNameList& GetChangedVariables() const { return m_changedVariables; }

    // Lists the record as new and takes it out of the changed records. A negative record is
    // no record and is ignored.
    void MarkNewRecord(int record);
    // Unless the record is listed as new: lists the record as changed and the variable (a name
    // already listed keeps its first value). A negative record is ignored.
    void MarkChanged(int record, const std::string& variableName, int32_t value);

private:
    std::string m_tableName;
    int32_t m_cleared = 0;
    CItemIDArray m_newRecords;
    CItemIDArray m_changedRecords;
    CSortedNameList m_changedVariables;
};

// At most one entry per table name, in order of first change.
class EEXMultiDBChangeInfo : public CObject {
public:
    EEXMultiDBChangeInfo() = default;
    EEXMultiDBChangeInfo(const EEXMultiDBChangeInfo&) = delete;
    EEXMultiDBChangeInfo& operator=(const EEXMultiDBChangeInfo&) = delete;
    ~EEXMultiDBChangeInfo() override = default;

    int GetSize() const { return int(m_entries.size()); }
    // The entry at index (CInvalidArgException outside the entries).
    EEXDBChangeInfo& GetAt(int index) const;
    // The entry of the table (exact name); a new, empty one is appended when there is none.
    EEXDBChangeInfo& GetTableChangeInfo(const std::string& tableName);

    // The three rules above, on the table's entry.
    void MarkNewRecord(const std::string& tableName, int record);
    void MarkChanged(const std::string& tableName, int record, const std::string& variableName,
                     int32_t value);
    void MarkCleared(const std::string& tableName);

    // Deletes every entry (once the changes were passed on).
    void DeleteAll();

private:
    std::vector<std::unique_ptr<EEXDBChangeInfo>> m_entries;
    std::unordered_map<std::string, int> m_entryIndex;  // table name -> entry
    // The entry found last: programs write one table many times in a row.
    int m_lastEntry = -1;
};
