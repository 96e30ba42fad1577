#include "session/SessionServices.h"

#include "calc/tables/MultiVarTable.h"
#include "protocol/GameEvent.h"

#include <memory>

namespace {

class CNullSessionServices : public ISessionServices {
public:
    CMultiVarTable& GetSessionTables() override { return m_tables; }
    CGameSafe* GetGameSafe() override { return nullptr; }
    std::string GetSessionName() const override { return {}; }
    std::string GetAddressDirectory() const override { return "."; }
    void SendEventToClient(CPlayer&, std::unique_ptr<CGameEvent>) override {}
    void SendEventToAllClients(int32_t, std::unique_ptr<CGameEvent>) override {}
    void SetClientState(CPlayer&, int32_t) override {}
    void ResendClientState(CPlayer&) override {}
    void PostEvent(std::unique_ptr<CGameEvent>) override {}
    void UpdateTableWindowsOfHandler(CGOrQHandler*) override {}
    void OnHandlerEnded(CGOrQHandler&) override {}

private:
    CMultiVarTable m_tables;
};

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
