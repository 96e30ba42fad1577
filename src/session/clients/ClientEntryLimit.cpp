// What one client connection may send within its bounds (ClientEntryLimit.h).

#include "session/clients/ClientEntryLimit.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"
#include "treatment/elements/Screen.h"

#include <algorithm>
#include <cstdint>

// A screen that the treatment's check lets through is always submitted whole.
static_assert(CClientEntryLimit::kMaxValuesPerMessage == 4 * EEXScreen::kMaxInputItems);

// The sizes are widened to 64 bits before they are added, so the sum cannot overflow an int.
int64_t CClientEntryLimit::CountValues(const CGameEvent& event)
{
    if (const auto* stageDone = dynamic_cast<const CGESM_PGX_StageDone*>(&event))
        return stageDone->m_modifications.GetSize();
    if (const auto* plot = dynamic_cast<const CGESM_PGX_PlotInput*>(&event))
        return int64_t(plot->m_modifications.GetSize()) + int64_t(plot->m_plotObjects.size());
    return 0;
}

// The bounds on a single message come first, so a message refused there never reaches the window's
// counters.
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
    const int64_t values = CountValues(event);
    if (values > kMaxValuesPerMessage)
        return StrFormat("a message of %lld entered values, more than %d", (long long)values,
                         kMaxValuesPerMessage);
    // A window opened at 5000 ms still takes a message of 5999, while one of 6000 opens the next.
    // An arrival before the start also opens a new window.
    if (!m_windowOpen || arrivalMs - m_windowStart >= kWindowMs || arrivalMs < m_windowStart) {
        m_windowOpen = true;
        m_windowStart = arrivalMs;
        m_messages = 0;
        m_values = 0;
    }
    // An entry without records still counts as one message. Entries of 32 records reach 480 after
    // fifteen, and the sixteenth makes 512 and is refused.
    m_messages += records ? std::max(1, records->GetRecordCount()) : 1;
    m_values += values;
    // The counters keep what a refused message added, so later messages in the same window are
    // refused too.
    if (m_messages > kMaxMessagesPerSecond)
        return StrFormat("more than %d messages (an entry counting its records) within a second",
                         kMaxMessagesPerSecond);
    // Two messages of 2000 values just fit; one more value in the window does not.
    if (m_values > kMaxValuesPerSecond)
        return StrFormat("more than %d entered values within a second", kMaxValuesPerSecond);
    return {};
}
