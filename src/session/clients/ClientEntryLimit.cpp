// What one client connection may send of chat lines and contract actions (ClientEntryLimit.h).

#include "session/clients/ClientEntryLimit.h"

#include "calc/tables/VarTable.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"

#include <algorithm>

std::string CClientEntryLimit::Take(const CGameEvent& event, int64_t nowMs)
{
    const CVarTable* records = nullptr;
    const char* kind = nullptr;
    if (const auto* chat = dynamic_cast<const CGESM_PGX_Chat*>(&event)) {
        records = &chat->m_entry;
        kind = "chat entry";
    } else if (const auto* contract = dynamic_cast<const CGESM_PGX_Contract*>(&event)) {
        records = &contract->m_record;
        kind = "contract entry";
    } else {
        return {};
    }
    if (records->GetRecordCount() > kMaxRecordsPerEntry)
        return StrFormat("a %s of %d records, more than %d", kind, records->GetRecordCount(),
                         kMaxRecordsPerEntry);
    if (!m_windowOpen || nowMs - m_windowStart >= kWindowMs || nowMs < m_windowStart) {
        m_windowOpen = true;
        m_windowStart = nowMs;
        m_records = 0;
    }
    m_records += std::max(1, records->GetRecordCount());
    if (m_records > kMaxRecordsPerSecond)
        return StrFormat("more than %d records of chat and contract entries within a second",
                         kMaxRecordsPerSecond);
    return {};
}
