/*
 * Keeps class records by name in a sorted map of plain pointers, so a registered record must
 * outlive its entry.
 */
#include "platform/ClassRegistry.h"

#include "platform/RuntimeClass.h"

void CClassRegistry::Register(const CRuntimeClass* cls)
{
    if (cls)
        m_classes[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CClassRegistry::Lookup(const std::string& name) const
{
    auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : it->second;
}

std::vector<std::string> CClassRegistry::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_classes)
        names.push_back(entry.first);
    return names;
}

CClassRegistry& ClassRegistry()
{
    // Built on the first call, so it exists even for a caller that runs during static
    // initialization.
    static CClassRegistry registry;
    return registry;
}
