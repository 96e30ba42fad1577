#include "session/SessionServices.h"

#include "calc/tables/MultiVarTable.h"
#include "protocol/GameEvent.h"

#include <memory>

CNullSessionServices::CNullSessionServices() : m_tables(std::make_unique<CMultiVarTable>()) {}

CNullSessionServices::~CNullSessionServices() = default;

CMultiVarTable& CNullSessionServices::GetSessionTables() { return *m_tables; }

namespace {

CNullSessionServices& NullServices()
{
    static CNullSessionServices services;
    return services;
}

ISessionServices* g_services = nullptr;

} // namespace

void ISessionServices::SendEventCopyToClient(CPlayer& player, const CGameEvent& event)
{
    SendEventToClient(player, CloneAs(&event));
}

ISessionServices& GetSessionServices()
{
    return g_services ? *g_services : NullServices();
}

void SetSessionServices(ISessionServices* services)
{
    g_services = services;
}
