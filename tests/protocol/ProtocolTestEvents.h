#pragma once
// Small event classes for the tests of the event base, the queue and the handler. Their names
// carry the direction prefixes of real messages so that the direction checks see them alike.

#include "core/objects/VersionArchive.h"
#include "protocol/GameEvent.h"
#include "protocol/WireRules.h"

#include <functional>
#include <memory>

// A client-to-server event with one field of its own.
class CGESMTestInput : public CGameEvent {
    VX_DECLARE_CLASS(CGESMTestInput)
public:
    int32_t m_value = 0;
    void Serialize(CVersionArchive& ar) override
    {
        CGameEvent::Serialize(ar);
        if (ar.IsStoring())
            ar.WriteInt32(m_value);
        else
            m_value = ar.ReadInt32();
    }
    EEXObject* Clone() const override { return new CGESMTestInput(*this); }
};

// A server-to-client event.
class CGEMSTestOutput : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSTestOutput)
public:
    EEXObject* Clone() const override { return new CGEMSTestOutput(*this); }
};

// A both-ways event.
class CGEXXTestBoth : public CGameEvent {
    VX_DECLARE_CLASS(CGEXXTestBoth)
public:
    EEXObject* Clone() const override { return new CGEXXTestBoth(*this); }
};

// A server-internal event with a settable priority and a hook run when it is dispatched.
class CGEMMTestInternal : public CGameEvent {
    VX_DECLARE_CLASS(CGEMMTestInternal)
public:
    CGEMMTestInternal() { m_transient = 1; }
    CGEMMTestInternal(int priority, int32_t ownerKey, int tag) : m_priority(priority), m_tag(tag)
    {
        m_transient = 1;
        owner = ownerKey;
    }
    ~CGEMMTestInternal() override
    {
        if (m_onDelete)
            m_onDelete(m_tag);
    }
    int GetPriority() const override { return m_priority; }
    void Dispatch(CGEHandler& handler) override
    {
        if (m_onDispatch)
            m_onDispatch(handler, *this);
    }
    EEXObject* Clone() const override { return new CGEMMTestInternal(*this); }

    int m_priority = 0;
    int m_tag = 0;
    std::function<void(CGEHandler&, CGEMMTestInternal&)> m_onDispatch;
    std::function<void(int)> m_onDelete;
};

// Registers the core, calc, treatment and protocol classes and the test events after resetting
// the registry.
void RegisterTestEvents();

// Rules that accept every class registered now, as a message and nested, records of any size,
// without making events safe: a reader that checks nothing beyond the archive.
std::shared_ptr<const CWireRules> AnyClassRules();
// The server's rules for its clients and a client's rules for the server, each with the test
// events of its direction added.
std::shared_ptr<const CWireRules> TestRulesFromClients();
std::shared_ptr<const CWireRules> TestRulesFromServer();
