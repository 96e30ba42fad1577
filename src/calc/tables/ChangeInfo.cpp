#include "calc/tables/ChangeInfo.h"

#include "platform/Exceptions.h"

void EEXDBChangeInfo::MarkNewRecord(int record)
{
    if (record < 0)
        return;
    m_newRecords.AddSorted(uint32_t(record));
    m_changedRecords.RemoveValue(uint32_t(record));
}

void EEXDBChangeInfo::MarkChanged(int record, const std::string& variableName, int32_t value)
{
    if (record < 0 || m_newRecords.FindSorted(uint32_t(record)))
        return;
    m_changedRecords.AddSorted(uint32_t(record));
    m_changedVariables.Add(variableName, value);
}

EEXDBChangeInfo& EEXMultiDBChangeInfo::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return *m_entries[size_t(index)];
}

EEXDBChangeInfo& EEXMultiDBChangeInfo::GetTableChangeInfo(const std::string& tableName)
{
    if (m_lastEntry >= 0 && m_entries[size_t(m_lastEntry)]->GetTableName() == tableName)
        return *m_entries[size_t(m_lastEntry)];
    const auto [it, added] = m_entryIndex.try_emplace(tableName, GetSize());
    if (added) {
        try {
            m_entries.push_back(std::make_unique<EEXDBChangeInfo>(tableName));
        } catch (...) {
            m_entryIndex.erase(it);
            throw;
        }
    }
    m_lastEntry = it->second;
    return *m_entries[size_t(it->second)];
}

void EEXMultiDBChangeInfo::MarkNewRecord(const std::string& tableName, int record)
{
    if (record >= 0)
        GetTableChangeInfo(tableName).MarkNewRecord(record);
}

void EEXMultiDBChangeInfo::MarkChanged(const std::string& tableName, int record,
                                       const std::string& variableName, int32_t value)
{
    if (record >= 0)
        GetTableChangeInfo(tableName).MarkChanged(record, variableName, value);
}

void EEXMultiDBChangeInfo::MarkCleared(const std::string& tableName)
{
    GetTableChangeInfo(tableName).SetCleared();
}

void EEXMultiDBChangeInfo::DeleteAll()
{
    m_entries.clear();
    m_entryIndex.clear();
    m_lastEntry = -1;
}
