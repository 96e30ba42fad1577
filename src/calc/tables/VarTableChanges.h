#pragma once
// What a table set (CMultiVarTable) tells others about its changes: the change records that are
// passed on to the clients and the session log (ChangeInfo.h), and the change handlers through
// which windows learn that the set changed (MultiVarTableHandlers.h). A part of the set: the set
// derives from it, records its writes here and tells the handlers when its list of tables
// changed.
//
// Invariants:
// - A change is recorded under the table's name; a compiled store keeps where it records
//   (CChangeMark) and finds it again only when its table, its column or the binding epoch
//   changed.
// - The set owns a handler from its registration until it is removed; the handlers still
//   registered are told that the set is going and are deleted with it.
// - Neither the change records nor the handlers are copied or stored with the set.

#include "calc/tables/ChangeInfo.h"
#include "calc/tables/MultiVarTableHandlers.h"

#include <cstdint>
#include <memory>
#include <string>

class CVarTable;

class CVarTableChanges {
public:
    CVarTableChanges(const CVarTableChanges&) = delete;
    CVarTableChanges& operator=(const CVarTableChanges&) = delete;

    // ---- Change records ---------------------------------------------------------------------

    EEXMultiDBChangeInfo& GetChangeInfo() { return m_changeInfo; }
    const EEXMultiDBChangeInfo& GetChangeInfo() const { return m_changeInfo; }
    // Lists the record as changed and the variable, unless the record is listed as new.
    void MarkChanged(const std::string& tableName, int record, const std::string& variableName,
                     int32_t hint = -1)
    {
        m_changeInfo.MarkChanged(tableName, record, variableName, hint);
    }
    // MarkChanged of a written cell under the table's name.
    void RecordChange(const CVarTable& table, int record, const std::string& name);
    // Deletes the change entries (once they were passed on).
    void ClearChangeInfo() { m_changeInfo.DeleteAll(); }
    // The entry and slot of the mark's table and column, found again unless the mark still
    // holds them (MarkStore).
    void FindChangeMark(CVarTable* table, int column, CChangeMark& mark);
    // The change mark of a store into the record: the entry and slot of the mark's table and
    // column when the mark still holds them, found again otherwise.
    void MarkStore(CVarTable* table, int column, int record, CChangeMark& mark);

    // ---- Handlers ---------------------------------------------------------------------------

    CMultiVarTableStructureChangeHandler* AddStructureChangeHandler(
        std::unique_ptr<CMultiVarTableStructureChangeHandler> handler)
    {
        return m_structureHandlers.AddHandler(std::move(handler));
    }
    std::unique_ptr<CMultiVarTableStructureChangeHandler> RemoveStructureChangeHandler(
        CMultiVarTableStructureChangeHandler* handler)
    {
        return m_structureHandlers.RemoveHandler(handler);
    }
    CMultiVarTableChangeHandler* AddChangeHandler(
        std::unique_ptr<CMultiVarTableChangeHandler> handler)
    {
        return m_changeHandlers.AddHandler(std::move(handler));
    }
    std::unique_ptr<CMultiVarTableChangeHandler> RemoveChangeHandler(
        CMultiVarTableChangeHandler* handler)
    {
        return m_changeHandlers.RemoveHandler(handler);
    }

protected:
    CVarTableChanges() = default;
    ~CVarTableChanges();

    // Tells both handler lists that the list of tables changed.
    void NotifyStructureChanged();
    // Tells both handler lists that the set is going (after NotifyStructureChanged).
    void NotifyDestroyed();

private:
    EEXMultiDBChangeInfo m_changeInfo;
    CMultiVarTableStructureChangeHandlerList m_structureHandlers;
    CMultiVarTableChangeHandlerList m_changeHandlers;
};
