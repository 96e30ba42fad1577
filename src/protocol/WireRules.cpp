/*
 * Answers whether a class name is acceptable by searching two name lists that are sorted once, at
 * construction, and stay fixed afterwards. The two built-in rule sets are created on first use and
 * handed out through shared pointers, while With builds a wider set as a separate object, so
 * holders of the earlier one see no change.
 */
#include "protocol/WireRules.h"

#include <algorithm>

namespace {
// The sort has to come first: std::unique drops only neighbouring repeats, and Contains relies on
// the order. {"B", "A", "B"} becomes {"A", "B"}.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool Contains(const std::vector<std::string>& sorted, const std::string& name)
{
    return std::binary_search(sorted.begin(), sorted.end(), name);
}
}  // namespace

// Callers may pass names in any order and with repeats, as both lists go through Sorted here
// before anything can search them.
CWireRules::CWireRules(std::vector<std::string> eventClasses,
                       std::vector<std::string> nestedClasses, ENested nested, size_t maxRecordSize,
                       EPeer peer)
    : m_events(Sorted(std::move(eventClasses))),
      m_nested(Sorted(std::move(nestedClasses))),
      m_nestedRule(nested),
      m_maxRecordSize(maxRecordSize),
      m_peer(peer)
{
}

const std::shared_ptr<const CWireRules>& CWireRules::FromClients()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together; later calls return the same object.
    static const std::shared_ptr<const CWireRules> rules = std::make_shared<const CWireRules>(
        std::vector<std::string>{"CGESMClientInfo", "CGESMTimeLog", "CGESM_Logging",
                                 "CGESMAnswerBancrupt", "CGEXXChangeState", "CGESM_PGX_StageDone",
                                 "CGESM_PGX_Contract", "CGESM_PGX_PlotInput", "CGESM_PGX_Chat",
                                 "CGESMQuesterDone", "CGESMAdressDone"},
        // The values of entered modifications and of tables, the array definitions of tables,
        // the plot objects of a plot input.
        std::vector<std::string>{"CValueReal", "CValueInt", "CValueString", "CValueBoolean",
                                 "CValueColor", "CVarArrayInfo", "EEXPlotObjectInput"},
        ENested::listed, kMaxClientRecordSize, EPeer::client);
    return rules;
}

const std::shared_ptr<const CWireRules>& CWireRules::FromServer()
{
    // The nested list can stay empty because ENested::any makes AcceptsClass return before looking
    // at it.
    static const std::shared_ptr<const CWireRules> rules = std::make_shared<const CWireRules>(
        std::vector<std::string>{
            "CGEMSFirstInfoToClient", "CGEMSIDInfo", "CGEMSTime", "CGEMSUnBancrupt",
            "CGEMSParameters", "CGEMSSelectGame", "CGEMS_PGX_CheckerMessage", "CGEMS_PGX_DBModify",
            "CGEMS_PGX_DBReplace", "CGEMS_PGX_GoStage", "CGEMS_PGX_PeriodParameters",
            "CGEMS_PGX_StartExtProgram", "CGEMS_PGX_Unlock", "CGEMSDoQuester", "CGEXXChangeState",
            // The server ends a client's stage with the client's own message, and sends every
            // input that it takes back to its client, a bankruptcy answer too.
            "CGESM_PGX_StageDone", "CGESM_PGX_Contract", "CGESM_PGX_PlotInput", "CGESM_PGX_Chat",
            "CGESMAnswerBancrupt"},
        std::vector<std::string>{}, ENested::any, kUnbounded, EPeer::server);
    return rules;
}

std::shared_ptr<const CWireRules> CWireRules::With(const std::vector<std::string>& moreEvents,
                                                   const std::vector<std::string>& moreNested) const
{
    std::vector<std::string> events = m_events;
    events.insert(events.end(), moreEvents.begin(), moreEvents.end());
    std::vector<std::string> nested = m_nested;
    nested.insert(nested.end(), moreNested.begin(), moreNested.end());
    // Going through the constructor sorts the appended names in; the nested rule, size bound and
    // peer carry over unchanged.
    return std::make_shared<const CWireRules>(std::move(events), std::move(nested), m_nestedRule,
                                              m_maxRecordSize, m_peer);
}

bool CWireRules::AcceptsEvent(const std::string& className) const
{
    return Contains(m_events, className);
}

bool CWireRules::AcceptsClass(const std::string& className) const
{
    return m_nestedRule == ENested::any || Contains(m_nested, className);
}
