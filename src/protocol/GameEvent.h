#pragma once
// The base of every message between the server and a subject client and of every event the
// server posts to itself. One class is one kind of message; its class name is its name on the
// wire. The name tells the direction: "CGEMS" server to client, "CGESM" client to server,
// "CGEXX" both ways, "CGEMM" server-internal (never sent). What a reader accepts from the other
// side of a connection is not derived from the name, though: it is a closed list of classes
// (CWireRules).

#include "core/objects/EEXObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CGEHandler;
class CPlayer;
class CReplayHandler;
class CStdioFile;
class CVersionArchive;
class CWireRules;

class CGameEvent : public EEXObject {
    VX_DECLARE_CLASS(CGameEvent)
public:
    // First four bytes of the stored base fields.
    static constexpr uint32_t kMarker = 0x8000000A;
    // Where the target field stands in the stored fields: after the marker and the time.
    static constexpr size_t kTargetFieldOffset = 12;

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
    // Applies an event read back from the session log to a treatment or questionnaire being
    // restored; the base does nothing.
    virtual void Replay(CReplayHandler& handler);
    // Text dump: one line per field, each line MakeLinePrefix(prefix) + field name + "\t" +
    // value. The base writes time, target, treatmentNumber and owner unless the event is
    // transient. Throws CInvalidArgException, before writing anything, when the time cannot be
    // converted to local time.
    virtual void WriteText(CStdioFile& file, const std::string& prefix) const;

    // prefix + class name + "\t".
    std::string MakeLinePrefix(const std::string& prefix) const;

    // Makes an event that a subject client sent safe to handle, before anything else sees it:
    // the routing fields a client must not choose get the server's values (owner -2, so that it
    // replaces no queued event; target -1, the server is no client; not transient; no sender
    // until the connection sets it), and the texts that reach the session's files are made safe
    // (ClientTexts.h). Overrides with texts call the base first.
    virtual void MakeSafeFromClient();

    int64_t time;                  // seconds since 1970-01-01 00:00 UTC; stored
    int32_t target = -1;           // client index an outgoing event is sent to; stored
    int32_t m_transient = 0;       // nonzero: exists only inside the server; not stored
    CPlayer* m_sender = nullptr;   // the client that sent it, set on receipt; not stored
    int32_t treatmentNumber = -1;  // id of the running treatment or questionnaire; stored
    // Replacement key in the event queue: -2 replaces nothing, -1 replaces every waiting
    // event with owner -1 or >= 0, a value >= 0 the waiting events with that owner. Stored.
    int32_t owner = -2;
    // The event loop's millisecond at which the record arrived on its connection, stamped on
    // the I/O thread; -1 for an event not received. Not stored.
    int64_t m_arrivalMs = -1;

protected:
    CGameEvent& operator=(const CGameEvent&) = default;
};

// Reads one object record of a game event; null for a null record; the caller owns the event.
// A damaged record, an unknown class name and a record of a class that is not a game event end
// in a CArchiveException; end of data and stream failures pass through as their exceptions.
std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar);
// The same with the tables of a record of a whole table set (CGEMS_PGX_DBReplace) read by
// loadTable (CGEMS_PGX_DBReplace::Load), which is given the record (its base fields read): a
// reader of the session log passes over the tables it need not build. Without loadTable,
// ReadGameEvent.
using CRecordTableLoader = std::function<bool(const CGameEvent& record, CVersionArchive&,
                                              std::unique_ptr<EEXObject>& table)>;
std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar, const CRecordTableLoader& loadTable);

// ReadGameEvent for input from the other side of a connection: a record whose class the rules
// do not accept as a message is refused with a CArchiveException (cause badClass) before an
// object of it is made, and so is every record nested in its fields whose class the rules do
// not accept there. With rules for a subject client (CWireRules::IsFromClient) the event is
// made safe (CGameEvent::MakeSafeFromClient) before it is returned.
std::unique_ptr<CGameEvent> ReadGameEvent(CVersionArchive& ar, const CWireRules& rules);
