// Recording the set's changes and telling its handlers.

#include "calc/tables/VarTableChanges.h"

#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarTable.h"

// Collects a set's writes as change records and passes structural events to two handler lists. A
// compiled store enters through MarkStore, which has FindChangeMark refresh the caller's mark if
// needed and then marks the record through the entry held there. Both notifications reach the
// structure handlers before the change handlers.
CVarTableChanges::~CVarTableChanges()
{
    // The change entries go before the handlers, as they always did.
    m_changeInfo.DeleteAll();
    m_structureHandlers.DeleteAll();
    m_changeHandlers.DeleteAll();
}

void CVarTableChanges::RecordChange(const CVarTable& table, int record, const std::string& name)
{
    m_changeInfo.MarkChanged(table.GetName(), record, name, -1);
}

void CVarTableChanges::FindChangeMark(CVarTable* table, int column, CChangeMark& mark)
{
    const uint64_t epoch = CurrentBindingEpoch();
    if (mark.m_epoch != epoch || mark.m_table != table || mark.m_column != column) {
        EEXDBChangeInfo& entry = m_changeInfo.FindOrMakeEntry(table->GetName());
        // The whole mark is replaced, so the m_listedRound noted for the former table or column
        // does not carry over to the new one.
        mark = {table, column, epoch, &entry,
                entry.GetVariableSlot(table->GetVariableName(column))};
    }
}

void CVarTableChanges::MarkStore(CVarTable* table, int column, int record, CChangeMark& mark)
{
    FindChangeMark(table, column, mark);
    EEXDBChangeInfo& entry = *mark.m_entry;
    // Without per-store checks, a record that already counts as marked for m_listedRound needs no
    // second marking.
    if (PerStoreChecks())
        entry.MarkChangedAt(uint32_t(record), mark.m_slot, column);
    else if (!entry.IsMarkedChanged(uint32_t(record), mark.m_listedRound))
        entry.MarkChangedNoting(uint32_t(record), mark.m_slot, column, mark.m_listedRound);
}

void CVarTableChanges::NotifyStructureChanged()
{
    m_structureHandlers.NotifyStructureChanged();
    m_changeHandlers.NotifyStructureChanged();
}

void CVarTableChanges::NotifyDestroyed()
{
    m_structureHandlers.NotifyDestroyed();
    m_changeHandlers.NotifyDestroyed();
}
