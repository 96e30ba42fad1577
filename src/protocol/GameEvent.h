#pragma once
// The base of every message between the server and a subject client and of every event the
// server posts to itself. One class is one kind of message; its class name is its name on the
// wire. The name tells the direction: "CGEMS" server to client, "CGESM" client to server,
// "CGEXX" both ways, "CGEMM" server-internal (never sent).

#include "core/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>

class CGEHandler;
class CGOrQHandler;
class CPlayer;
class CStdioFile;
class CVersionArchive;

class CGameEvent : public EEXObject {
    VX_DECLARE_CLASS(CGameEvent)
public:
    // First four bytes of the stored base fields.
    static constexpr uint32_t kMarker = 0x8000000A;

    // Time now, target -1, treatment -1, owner -2, no sender, not transient.
    CGameEvent();
    // Copies all six base fields, the unstored ones included.
    CGameEvent(const CGameEvent& other);
    ~CGameEvent() override = default;

    // Copies the six base fields; nothing when other is this object.
    void CopyFrom(const CGameEvent& other);

    // The base fields (marker, time, target, treatmentNumber, owner). Overrides call this first
    // and then store or read their own fields.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // Orders the event queue: higher first; 0 unless a class says otherwise.
    virtual int GetPriority() const;
    // Calls the handler operation of the event's class with m_sender and this event; the base
    // (and every class without an operation) does nothing.
    virtual void Dispatch(CGEHandler& handler);
    // Applies an event read back from the session log to a treatment being restored; the base
    // does nothing.
    virtual void Replay(CGOrQHandler& handler);
    // Text dump: one line per field, each line MakeLinePrefix(prefix) + field name + "\t" +
    // value. The base writes time, target, treatmentNumber and owner unless the event is
    // transient. Throws CInvalidArgException, before writing anything, when the time cannot be
    // converted to local time.
    virtual void WriteText(CStdioFile& file, const std::string& prefix) const;

    // prefix + class name + "\t".
    std::string MakeLinePrefix(const std::string& prefix) const;

    int64_t time;                  // seconds since 1970-01-01 00:00 UTC; stored
    int32_t target = -1;           // client index an outgoing event is sent to; stored
    int32_t m_transient = 0;       // nonzero: exists only inside the server; not stored
    CPlayer* m_sender = nullptr;   // the client that sent it, set on receipt; not stored
    int32_t treatmentNumber = -1;  // id of the running treatment or questionnaire; stored
    // Replacement key in the event queue: -2 replaces nothing, -1 replaces every waiting
    // event with owner -1 or >= 0, a value >= 0 the waiting events with that owner. Stored.
    int32_t owner = -2;

protected:
    CGameEvent& operator=(const CGameEvent&) = default;
};

// Reads one object record of a game event; null for a null record; the caller owns the event.
// A damaged record, an unknown class name and a record of a class that is not a game event end
// in a CArchiveException; end of data and stream failures pass through as their exceptions.
std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar);

// Direction of an event class, taken from its class name.
enum EEventDirection : unsigned {
    eventServerToClient = 1,  // "CGEMS..."
    eventClientToServer = 2,  // "CGESM..."
    eventBothWays = 4,        // "CGEXX..."
    eventServerInternal = 8,  // "CGEMM..."
    eventOther = 16           // any other name, CGameEvent itself included
};

// The direction of the event class with this name.
EEventDirection GetEventDirection(const std::string& className);

// What the server accepts from a subject client.
constexpr unsigned kEventsFromClient = eventClientToServer | eventBothWays;
// What a subject client accepts from the server.
constexpr unsigned kEventsFromServer = eventServerToClient | eventBothWays;

// ReadGameEvent for input from the other side of a connection: a record whose class direction
// is not in allowedDirections (a mask of EEventDirection) is refused with a CArchiveException
// (cause badClass) before an object of it is made. The server reads its connections with
// kEventsFromClient.
std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar, unsigned allowedDirections);
