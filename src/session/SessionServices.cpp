/*
 * Keeps the one process-wide pointer to the session's services and falls back to a null
 * implementation with its own table set while none is installed, so callers get a usable reference
 * at any time.
 */
#include "session/SessionServices.h"

#include "calc/tables/MultiVarTable.h"
#include "protocol/GameEvent.h"
#include "session/Player.h"

#include <cstdio>

#include <memory>

CNullSessionServices::CNullSessionServices() : m_tables(std::make_unique<CMultiVarTable>()) {}

CNullSessionServices::~CNullSessionServices() = default;

CMultiVarTable& CNullSessionServices::GetSessionTables() { return *m_tables; }

namespace {

CNullSessionServices& NullServices()
{
    // Built on the first call that needs it, then shared by later ones.
    static CNullSessionServices services;
    return services;
}

ISessionServices* g_services = nullptr;

} // namespace

void ISessionServices::SendEventCopyToClient(CPlayer& player, const CGameEvent& event)
{
    // The send takes over the event it is given, so the caller's event is cloned and stays
    // untouched.
    SendEventToClient(player, CloneAs(&event));
}

void ISessionServices::ReportIgnoredClientInput(const CPlayer& player, const std::string& what)
{
    std::fprintf(stderr, "varnex: ignored from client \"%s\": %s\n",
                 player.GetClientName().c_str(), what.c_str());
}

ISessionServices& GetSessionServices()
{
    return g_services ? *g_services : NullServices();
}

// Only the pointer is kept: the services must outlive their use here, and null brings back the
// fallback.
void SetSessionServices(ISessionServices* services)
{
    g_services = services;
}
