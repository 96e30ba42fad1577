#include "session/events/PlayersClock.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "session/clients/Player.h"

void CPlayersClock::AddTimeInfos(const CPlayerArray& players)
{
    for (int i = GetSize(); i < players.GetSize(); ++i)
        m_entries.push_back(std::make_unique<CPlayersTimeInfo>(players.GetAt(i)));
}

CPlayersTimeInfo* CPlayersClock::GetAt(int clientIndex) const
{
    if (clientIndex < 0 || clientIndex >= GetSize())
        return nullptr;
    return m_entries[size_t(clientIndex)].get();
}

void CPlayersClock::SetStopTable(CVarTable* table, int32_t treatmentNumber)
{
    m_stopTable = table;
    m_stopTableOwner = table ? treatmentNumber : -1;
}

void CPlayersClock::ForgetStopTableOf(int32_t treatmentNumber)
{
    if (m_stopTable && m_stopTableOwner == treatmentNumber)
        SetStopTable(nullptr, -1);
}

bool CPlayersClock::IsAuctionStopped() const
{
    if (!m_stopTable || m_stopTable->GetRecordCount() < 1)
        return false;
    const int column = m_stopTable->FindColumn(g_varAuctionNoStop);
    if (column < 0)
        return false;
    CValueReal value;
    m_stopTable->GetValue(column, 0, value);
    return value.GetValue() > 0.0;
}
