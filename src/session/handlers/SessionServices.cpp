/*
 * Holds the pointer to the installed session services and the interface's default ways of sending.
 * The sends to several players and the answer to an input all end in the virtual
 * SendEventToClient, so an implementation that overrides it decides how each of them is delivered.
 * While no services are installed, callers get a shared object that does nothing, so
 * GetSessionServices always has something to return.
 */
#include "session/handlers/SessionServices.h"

#include "calc/tables/MultiVarTable.h"
#include "protocol/GameEvent.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"

#include <cstdio>

#include <memory>

CNullSessionServices::CNullSessionServices() : m_tables(std::make_unique<CMultiVarTable>()) {}

CNullSessionServices::~CNullSessionServices() = default;

CMultiVarTable& CNullSessionServices::GetSessionTables() { return *m_tables; }

namespace {

CNullSessionServices& NullServices()
{
    // Built at the first call, so it exists even for a caller that runs during static
    // initialization.
    static CNullSessionServices services;
    return services;
}

// Not owned; null selects the null services.
ISessionServices* g_services = nullptr;

}  // namespace

void ISessionServices::SendEventCopyToClient(CPlayer& player, const CGameEvent& event)
{
    SendEventToClient(player, CloneAs(&event));
}

void ISessionServices::SendEventToPlayers(const std::vector<CPlayer*>& players,
                                          std::unique_ptr<CGameEvent> event)
{
    // Each player gets a clone, and the original is destroyed on return.
    if (!event)
        return;
    for (CPlayer* player : players)
        if (player)
            SendEventCopyToClient(*player, *event);
}

void ISessionServices::SendTablesToPlayers(
    const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
    CMultiVarTable& tables, const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext)
{
    for (CPlayer* player : players) {
        if (!player)
            continue;
        // All players share one table set, so the context has to be set before each message is
        // made; otherwise a message would be built under the previous player's context.
        setContext(tables, *player);
        SendEventToClient(*player,
                          std::make_unique<CGEMS_PGX_DBReplace>(treatmentId, period, tables));
    }
}

void ISessionServices::SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer)
{
    // The unlock tells the client that its input is safe: the clients' states it led to and
    // the log records of the input reach the disk first, so that not even a power cut can lose
    // an acknowledged input.
    if (CClientMatcher* matcher = GetSessionMatcher())
        matcher->WriteClientsFileIfChanged();
    // Without an open log there is nothing to sync, and the answer still goes out.
    if (CGameSafe* log = GetGameSafe())
        log->SyncToDisk();
    SendEventToClient(player, std::move(answer));
}

void ISessionServices::ReportIgnoredClientInput(const CPlayer& player, const std::string& what)
{
    std::fprintf(stderr, "varnex: ignored from client \"%s\": %s\n", player.GetClientName().c_str(),
                 what.c_str());
}

ISessionServices& GetSessionServices() { return g_services ? *g_services : NullServices(); }

// Keeps only the address, so the services must outlive their installation.
void SetSessionServices(ISessionServices* services) { g_services = services; }
