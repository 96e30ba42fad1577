#pragma once
// What the clients' side of the session asks of the running session: the players, their
// connections, the client matcher, the clients file and the payment files, the handler base and
// the change propagation call it. The running session (CRunningSession,
// session/running/RunningSession.h) owns the client matcher and sends through the players, so it
// lies above this folder; this folder reaches it only through this interface, which it
// implements. Each function means what the function of that name of CRunningSession means.
//
// Everything runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>

class CClientMatcher;
class CGEServerSocket;
class CGOrQHandler;
class CGameEvent;
class CGameSafe;
class CMultiVarTable;
class CPlayer;

class ISessionCalls {
public:
    virtual ~ISessionCalls() = default;

    // What the session owns.
    virtual CMultiVarTable& GetSessionTables() = 0;
    virtual CGameSafe* GetGameSafe() = 0;
    virtual CClientMatcher* GetSessionMatcher() = 0;
    virtual bool IsHoldingFiles() const = 0;

    // Its name and folders.
    virtual std::string GetSessionName() const = 0;
    virtual std::string GetAddressDirectory() const = 0;

    // Sending to the clients, their states, the event handler.
    virtual void SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event) = 0;
    virtual void SendEventCopyToClient(CPlayer& player, const CGameEvent& event) = 0;
    virtual void SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event) = 0;
    virtual bool HoldSendsOf(CGEServerSocket& connection) = 0;
    virtual void SetClientState(CPlayer& player, int32_t state) = 0;
    virtual void PostEvent(std::unique_ptr<CGameEvent> event) = 0;

    // The handlers.
    virtual void UpdateTableWindowsOfHandler(CGOrQHandler* handler) = 0;
    virtual void OnHandlerEnded(CGOrQHandler& handler) = 0;
};

// The running session, null while none runs: the session that GetRunningSession() gives
// (session/running/RunningSession.h), where both are defined and the session is installed.
ISessionCalls* GetSessionCalls();
// The running session's tables; without a session one empty set stands in for them.
CMultiVarTable& RunningSessionTables();
