#pragma once
// The handlers through which windows learn that a table set changed, and the two lists of them
// that a set keeps. A handler is registered by the object that made it and removed by it again;
// the lists own the handlers still registered, so those are deleted with the set (after the set
// has told them that it is going).

#include "core/objects/EEXObArray.h"

#include <memory>

// Told when the set's list of tables changed and when the set is destroyed.
class CMultiVarTableStructureChangeHandler : public EEXObject {
public:
    ~CMultiVarTableStructureChangeHandler() override = default;
    virtual void OnStructureChanged() = 0;
    virtual void OnDestroyed() = 0;
};

// Value changes as well; the set itself only sends the structure and destruction
// notifications.
class CMultiVarTableChangeHandler : public EEXObject {
public:
    ~CMultiVarTableChangeHandler() override = default;
    virtual void OnValueChanged(int table, int record, int column, int hint) = 0;
    virtual void OnUpdate() = 0;
    virtual void OnStructureChanged() = 0;
    virtual void OnDestroyed() = 0;
};

// What both lists share: the notification walks the handlers registered when it starts, in list
// order, and skips a handler that an earlier one removed meanwhile. Lists are not copied.
template <class THandler>
class CMultiVarTableHandlerList : public EEXObArray {
public:
    CMultiVarTableHandlerList() = default;
    CMultiVarTableHandlerList(const CMultiVarTableHandlerList&) = delete;
    CMultiVarTableHandlerList& operator=(const CMultiVarTableHandlerList&) = delete;
    ~CMultiVarTableHandlerList() override = default;

    // Appends the handler and returns it; the list owns it until it is removed. A handler that
    // is registered already is not added again (the list would delete it twice).
    THandler* AddHandler(std::unique_ptr<THandler> handler)
    {
        THandler* added = handler.get();
        if (added && !Contains(added))
            Add(added);
        handler.release();  // the list owns it (now or from before)
        return added;
    }
    // Removes the handler from the list and hands it back; null when it is not registered.
    std::unique_ptr<THandler> RemoveHandler(THandler* handler)
    {
        if (!handler || !Contains(handler))
            return nullptr;
        for (int i = GetSize() - 1; i >= 0; --i)
            if (GetAt(i) == handler)
                RemoveAt(i);
        return std::unique_ptr<THandler>(handler);
    }

    void NotifyStructureChanged()
    {
        ForEach([](THandler& h) { h.OnStructureChanged(); });
    }
    void NotifyDestroyed()
    {
        ForEach([](THandler& h) { h.OnDestroyed(); });
    }

protected:
    bool Contains(const EEXObject* handler) const
    {
        for (const EEXObject* entry : *this)
            if (entry == handler)
                return true;
        return false;
    }

    template <class F>
    void ForEach(F f)
    {
        const CArray<EEXObject*> handlers(*this);
        for (EEXObject* handler : handlers)
            if (handler && Contains(handler))
                f(static_cast<THandler&>(*handler));
    }
};

class CMultiVarTableStructureChangeHandlerList
    : public CMultiVarTableHandlerList<CMultiVarTableStructureChangeHandler> {};

class CMultiVarTableChangeHandlerList
    : public CMultiVarTableHandlerList<CMultiVarTableChangeHandler> {
public:
    void NotifyValueChanged(int table, int record, int column, int hint)
    {
        ForEach(
            [&](CMultiVarTableChangeHandler& h) { h.OnValueChanged(table, record, column, hint); });
    }
    void NotifyUpdate()
    {
        ForEach([](CMultiVarTableChangeHandler& h) { h.OnUpdate(); });
    }
};
