// What one client connection may send within its bounds (ClientEntryLimit.h).

#include "session/clients/ClientEntryLimit.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"

#include <algorithm>
#include <cstdint>

int CClientEntryLimit::CountItems(const CGameEvent& event)
{
    if (const auto* stageDone = dynamic_cast<const CGESM_PGX_StageDone*>(&event))
        return std::max(1, stageDone->m_modifications.GetSize());
    if (const auto* plot = dynamic_cast<const CGESM_PGX_PlotInput*>(&event))
        return std::max<int>(1,
                             plot->m_modifications.GetSize() +
                                 int(std::min<size_t>(plot->m_plotObjects.size(), INT32_MAX / 2)));
    return 1;
}

std::string CClientEntryLimit::Take(const CGameEvent& event, int64_t arrivalMs)
{
    const CVarTable* records = nullptr;
    const char* kind = nullptr;
    if (const auto* chat = dynamic_cast<const CGESM_PGX_Chat*>(&event)) {
        records = &chat->m_entry;
        kind = "chat entry";
    } else if (const auto* contract = dynamic_cast<const CGESM_PGX_Contract*>(&event)) {
        records = &contract->m_record;
        kind = "contract entry";
    }
    if (records && records->GetRecordCount() > kMaxRecordsPerEntry)
        return StrFormat("a %s of %d records, more than %d", kind, records->GetRecordCount(),
                         kMaxRecordsPerEntry);
    if (!m_windowOpen || arrivalMs - m_windowStart >= kWindowMs || arrivalMs < m_windowStart) {
        m_windowOpen = true;
        m_windowStart = arrivalMs;
        m_items = 0;
    }
    m_items += records ? std::max(1, records->GetRecordCount()) : CountItems(event);
    if (m_items > kMaxItemsPerSecond)
        return StrFormat(
            "more than %d items (messages, entry records, entered values and plot "
            "objects) within a second",
            kMaxItemsPerSecond);
    return {};
}
