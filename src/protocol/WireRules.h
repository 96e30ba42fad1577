#pragma once
// What a connection accepts from its peer. The stream of a connection is outside input, so the
// reader keeps to closed lists decided on class names alone, before any object is made: the
// event classes the peer may send, and the classes that may stand as records nested inside
// them. It also bounds the size of one record: a record that grows beyond the bound ends the
// connection, so a peer cannot make the server hold more than that for it.
//
// The server reads its clients with FromClients(): only the eleven messages a subject client
// sends, inside them only values, array definitions of tables and plot objects, at most
// kMaxClientRecordSize bytes per record; every event read has the routing fields a client must
// not choose overwritten and its texts made safe (CGameEvent::MakeSafeFromClient). A client
// reads the server with FromServer(): the messages the server sends, nested records of any
// registered class, records of any size.
//
// Rules are immutable and shared by the connections that use them.

#include "core/objects/VersionArchive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWireRules : public CRecordClassFilter {
public:
    // The largest record a subject client may send: its messages are a few kilobytes (a stage's
    // entered values, a chat line, a questionnaire's answers), so one MiB leaves ample room.
    static constexpr size_t kMaxClientRecordSize = 1024 * 1024;
    // No bound beyond the archive's own.
    static constexpr size_t kUnbounded = SIZE_MAX;

    enum class ENested { listed, any };
    enum class EPeer { server, client };

    CWireRules(std::vector<std::string> eventClasses, std::vector<std::string> nestedClasses,
               ENested nested, size_t maxRecordSize, EPeer peer);

    // The server's rules for its subject clients.
    static const std::shared_ptr<const CWireRules>& FromClients();
    // A client's rules for the server.
    static const std::shared_ptr<const CWireRules>& FromServer();

    // A copy that also accepts the given event and nested classes (tests use it for their own
    // event classes).
    std::shared_ptr<const CWireRules> With(const std::vector<std::string>& moreEvents,
                                           const std::vector<std::string>& moreNested = {}) const;

    // Whether a record of this class may arrive as a message.
    bool AcceptsEvent(const std::string& className) const;
    // Whether a record of this class may stand nested inside a message.
    bool AcceptsClass(const std::string& className) const override;
    size_t GetMaxRecordSize() const { return m_maxRecordSize; }
    // The peer is a subject client: the events read are made safe (MakeSafeFromClient).
    bool IsFromClient() const { return m_peer == EPeer::client; }

private:
    std::vector<std::string> m_events;  // sorted
    std::vector<std::string> m_nested;  // sorted
    ENested m_nestedRule;
    size_t m_maxRecordSize;
    EPeer m_peer;
};
