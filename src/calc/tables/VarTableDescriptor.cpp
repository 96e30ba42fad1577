// A context level's table lookup (with the "OLD" fallback) and its stored form.

#include "calc/tables/VarTableDescriptor.h"

#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableList.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"

VX_IMPLEMENT_CLASS(CVarTableDescriptor, EEXObject)

namespace {
const std::string kOldPrefix = "OLD";
}

CVarTable* CVarTableDescriptor::LookUpTable(const CVarTableList& tables) const
{
    if (CVarTable* table = tables.FindTable(m_tableName)) {
        // In check mode the set itself may answer an "OLD" name with the current table; only
        // the table of exactly this name is kept.
        if (table->GetName() == m_tableName) {
            m_table = table;
            m_nameEpoch = CurrentBindingEpoch();
        }
        return table;
    }
    if (m_tableName.compare(0, kOldPrefix.size(), kOldPrefix) == 0)
        return tables.FindTable(m_tableName.substr(kOldPrefix.size()));
    return nullptr;
}

bool CVarTableDescriptor::CompareCachedName() const
{
    if (m_table->GetName() != m_tableName)
        return false;
    m_nameEpoch = CurrentBindingEpoch();
    return true;
}

CVarTableDescriptor* CVarTableDescriptor::Clone() const
{
    return new CVarTableDescriptor(m_kind, m_tableName);
}

void CVarTableDescriptor::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_kind);
        ar.WriteString(m_tableName);
        return;
    }
    const int32_t kind = ar.ReadInt32();
    if (kind < kCurrentTable || kind > kRangeIterator)
        throw CArchiveException(CArchiveException::badSchema, "bad context level");
    std::string name = ar.ReadString();
    m_kind = kind;
    m_tableName = std::move(name);
    m_selection = nullptr;
    m_table = nullptr;
}
