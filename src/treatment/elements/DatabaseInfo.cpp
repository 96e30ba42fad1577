/*
 * Gives a table declaration its text words, its fixed properties and its split variable list. A
 * name passed to the constructor goes through SetPropertiesFromName, which overrides lifetime,
 * execute and both flags for a standard table. The variable list lives in three members, the text
 * and two parallel lists, and SetUses changes the text so that all three stay in step.
 */
#include "treatment/elements/DatabaseInfo.h"

#include "calc/lang/BuiltinSemantics.h"
#include "core/text/GlobalNames.h"

VX_IMPLEMENT_CLASS(EEXDatabaseInfo, EEXStageTreeItem)

const char* TableLifetimeName(int32_t lifetime)
{
    switch (lifetime) {
    case lifetimePeriod: return "PERIOD";
    case lifetimeTreatment: return "TREATMENT";
    case lifetimeSession: return "SESSION";
    default: return "";
    }
}

const char* TableExecuteName(int32_t execute)
{
    switch (execute) {
    case executeWithFirst: return "WITHFIRST";
    case executeWithEach: return "WITHEACH";
    case executeWithLast: return "WITHLAST";
    default: return "";
    }
}

EEXDatabaseInfo::EEXDatabaseInfo(const std::string& name) : m_name(name)
{
    // The result is not needed: for a name outside the standard list the member defaults simply
    // stay.
    SetPropertiesFromName();
}

EEXDatabaseInfo& EEXDatabaseInfo::operator=(const EEXDatabaseInfo& other)
{
    if (&other == this)
        return *this;
    EEXStageTreeItem::CopyFrom(other);
    m_name = other.m_name;
    lifetime = other.lifetime;
    execute = other.execute;
    SetUses(other.m_uses);
    m_isStandard = other.m_isStandard;
    m_isRemovable = other.m_isRemovable;
    return *this;
}

bool EEXDatabaseInfo::SetPropertiesFromName()
{
    static const struct {
        const std::string& name;
        int32_t lifetime;
        int32_t execute;
        int32_t removable;
    } kStandardTables[] = {
        {g_tableSubjects, lifetimePeriod, executeWithEach, 0},
        {g_tableGlobals, lifetimePeriod, executeWithFirst, 0},
        {g_tableClients, lifetimeSession, executeWithEach, 0},
        {g_tableTreatments, lifetimeSession, executeWithEach, 1},
        {g_tableSummary, lifetimeTreatment, executeWithLast, 1},
        {g_tableContracts, lifetimePeriod, executeWithFirst, 1},
        {g_tableLogfile, lifetimePeriod, executeWithEach, 1},
        {g_tableSessionGlobals, lifetimeSession, executeWithEach, 1},
        {g_tableParticipations, lifetimeSession, executeWithEach, 0},
    };
    for (const auto& standard : kStandardTables) {
        if (m_name == standard.name) {
            lifetime = standard.lifetime;
            execute = standard.execute;
            m_isStandard = 1;
            m_isRemovable = standard.removable;
            return true;
        }
    }
    return false;
}

bool EEXDatabaseInfo::IsRecordListTable() const
{
    return !m_isStandard || m_name == g_tableContracts;
}

void EEXDatabaseInfo::SetUses(const std::string& uses)
{
    m_uses = uses;
    ParseVariableList();
}

void EEXDatabaseInfo::ParseVariableList()
{
    m_declaredNames.clear();
    m_declaredTypes.clear();
    size_t start = 0;
    while (start < m_uses.size()) {
        size_t comma = m_uses.find(',', start);
        // The last entry has no comma after it; taking the end of the text instead moves start
        // past the size and ends the loop.
        if (comma == std::string::npos)
            comma = m_uses.size();
        const std::string entry = StringTrim(m_uses.substr(start, comma - start));
        start = comma + 1;
        std::string type = "real";
        std::string name = entry;
        // The search begins at index 1. In "int a, b" the first entry has its blank at 3 and gives
        // type int and name a; the entry b has none and stays a real.
        const size_t blank = entry.find(' ', 1);
        if (!entry.empty() && blank != std::string::npos) {
            type = entry.substr(0, blank);
            name = StringTrim(entry.substr(blank + 1));
        }
        // A skipped entry adds to neither list, so one index means the same variable in both.
        if (name.empty())
            continue;
        m_declaredNames.push_back(name);
        m_declaredTypes.push_back(type);
    }
}
