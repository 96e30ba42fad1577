#pragma once
// What the session runtime asks of the application while a session runs: the session-level
// tables and log, the session's name and address directory, sending events to the clients,
// changing a client's state, posting to the server's event handler, the table windows and the
// scheduler. The application object implements this interface and installs it at start-up.
// Until one is installed a null implementation stands in: empty session tables, no log, no
// name, the working directory, and whatever it is asked to send or post is deleted.
//
// Everything here runs on the user-interface thread. Operations that take an event take it
// over, as sending and posting do everywhere in the runtime.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CDatabaseDump;
class CGEServerSocket;
class CGameEvent;
class CGameSafe;
class CGOrQHandler;
class CMultiVarTable;
class CPlayer;
class CSrvrGEHandler;
struct CPaymentColumn;
class CStdioFile;

class ISessionServices {
public:
    virtual ~ISessionServices() = default;

    // The session-level table set ("treatments", "clients", "sessionglobals", "participations").
    virtual CMultiVarTable& GetSessionTables() = 0;
    // The session log, null while none is open.
    virtual CGameSafe* GetGameSafe() = 0;
    virtual std::string GetSessionName() const = 0;
    // The directory of the clients file, the client order and the address file.
    virtual std::string GetAddressDirectory() const = 0;

    // Sends the event to the client (stamped with the time and the client's index as target);
    // a failed send removes that client's connection. Nothing is sent while sending is
    // suspended (the replay of a restore).
    virtual void SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event) = 0;
    // A clone of the event to every client whose treatment number is treatmentId.
    virtual void SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event) = 0;
    // The event to each of these clients, in their order, as SendEventToClient sends it to
    // one (each with its own index as target). Here a clone to each.
    virtual void SendEventToPlayers(const std::vector<CPlayer*>& players,
                                    std::unique_ptr<CGameEvent> event);
    // Each of these clients, in their order, a CGEMS_PGX_DBReplace of the treatment's tables
    // for the period, with the context that setContext gives the tables for that client, as
    // SendEventToClient sends it. setContext may change only the context of the tables. Here
    // one message made for each.
    virtual void SendTablesToPlayers(
        const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
        CMultiVarTable& tables,
        const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext);
    // Sets the client's state with everything that goes with it: its "StateString" in
    // "clients", the state-reached event, the clients file and the Connection Monitor.
    virtual void SetClientState(CPlayer& player, int32_t state) = 0;
    // The client's identity and current state once more (after a reconnection).
    virtual void ResendClientState(CPlayer& player) = 0;
    // Posts the event to the server's event handler.
    virtual void PostEvent(std::unique_ptr<CGameEvent> event) = 0;
    // Refreshes the open table windows of the handler's tables (of the session tables for
    // null).
    virtual void UpdateTableWindowsOfHandler(CGOrQHandler* handler) = 0;
    // Tells the scheduler that the handler has ended.
    virtual void OnHandlerEnded(CGOrQHandler& handler) = 0;
    // The table of that name of the handler with that number changed: its open window is
    // refreshed (queued; a table named "time" at once). Nothing here.
    virtual void OnTableChanged(int32_t, const std::string&) {}
    // The records of the named table of the set changed: the open window of (number, name) is
    // refreshed as OnTableChanged does, when the set has the table. Nothing here.
    virtual void RefreshTableWindowRows(int32_t, const std::string&, CMultiVarTable&) {}

    // What a running treatment needs besides; each does nothing (or has nothing) here.
    // The client matcher with the session's clients, and the server's event handler.
    virtual CClientMatcher* GetSessionMatcher() { return nullptr; }
    virtual CSrvrGEHandler* GetSessionEventHandler() { return nullptr; }
    // Appends the named table of a handler's tables (its id) to the session data file; true
    // when written (or when there is no such table).
    virtual bool WriteTableToSessionFile(const CMultiVarTable&, int32_t, const std::string&)
    {
        return true;
    }
    // Appends the end line of a treatment or questionnaire to the session data file.
    virtual bool WriteSessionFileEndLine(int32_t) { return true; }
    // The handler's end: it leaves the running handlers at once and is deleted once the event
    // being handled is done (at once when no event is being handled), when the event handler
    // owns it.
    virtual void EndHandler(CGOrQHandler&) {}
    // The list of tables of the running handlers changed (the windows' tables menu).
    virtual void RebuildTablesMenu() {}
    // The directory of the application's temporary files (the dump of a running treatment's
    // tables); the address directory unless the application has one of its own.
    virtual std::string GetTempDirectory() const { return GetAddressDirectory(); }
    // The dump of the running treatments' tables that holds its bytes to the end of each turn
    // (session/files/DatabaseDump.h); none here: each dump is written at once.
    virtual CDatabaseDump* GetDatabaseDump() { return nullptr; }
    // The full path of the session data file; empty while it has not been created.
    virtual std::string GetSessionDataFilePath() { return {}; }
    // Writes the named table of a handler's tables (its id) into the open file in the form of
    // the session data file; nothing here.
    virtual void WriteTableToFile(CStdioFile&, const CMultiVarTable&, int32_t, const std::string&)
    {
    }
    // A bankrupt client goes on: the money of its subject and of its "clients" record becomes
    // 0; nothing here.
    virtual void ContinueAfterBankruptcy(CPlayer&) {}

    // SendEventToClient with a clone of the event; the caller keeps its event.
    void SendEventCopyToClient(CPlayer& player, const CGameEvent& event);

    // ---- The end of a turn of the event loop (session/turns/TurnCommit.h) ----
    // The connection's messages wait for the end of the current turn: true when they do (the
    // connection holds them until it is told to release them). Never here.
    virtual bool HoldSendsOf(CGEServerSocket&) { return false; }
    // Sends the answer to a client's input (its unlock) once the input is safe: the clients
    // file written with the states the input led to and the session log's records on the
    // disk. Here at once: the clients file if a change waits, a sync of the log, the send.
    virtual void SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer);

    // ---- What a running questionnaire asks beyond the above. The defaults do nothing (and
    // report failure); the application overrides what it has.
    // Appends the text (whole lines) to the session data file and flushes it.
    virtual bool WriteSessionFileText(const std::string&) { return false; }
    // The address file gets the addresses, the payment files are written anew, with the extra
    // columns of the address form.
    virtual void WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>&) {}
    // The address and payment files are out of date: written as WriteAddressAndPaymentFiles
    // writes them, at once here; the application writes them once for a burst of addresses.
    virtual void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns)
    {
        WriteAddressAndPaymentFiles(extraColumns);
    }
    // Takes a running handler out of the running handlers; its owner deletes it.
    virtual void RemoveHandler(CGOrQHandler&) {}
    // A client's message that changes nothing (a forged or late answer): noted on standard
    // error with the client's name, never shown in a window.
    virtual void ReportIgnoredClientInput(const CPlayer& player, const std::string& what);
};

// Services that do nothing: empty session tables, no log, no name, the working directory;
// whatever they are asked to send or post is deleted. They stand in until the application
// installs its own.
class CNullSessionServices : public ISessionServices {
public:
    CNullSessionServices();
    ~CNullSessionServices() override;

    CMultiVarTable& GetSessionTables() override;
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
    std::unique_ptr<CMultiVarTable> m_tables;
};

// The installed services (the null services until some are installed).
ISessionServices& GetSessionServices();
// Installs services; null restores the null services. The caller keeps ownership.
void SetSessionServices(ISessionServices* services);

// Installs services for the lifetime of the scope (tests).
class CScopedSessionServices {
public:
    explicit CScopedSessionServices(ISessionServices& services) : m_previous(&GetSessionServices())
    {
        SetSessionServices(&services);
    }
    ~CScopedSessionServices() { SetSessionServices(m_previous); }
    CScopedSessionServices(const CScopedSessionServices&) = delete;
    CScopedSessionServices& operator=(const CScopedSessionServices&) = delete;

private:
    ISessionServices* m_previous;
};
