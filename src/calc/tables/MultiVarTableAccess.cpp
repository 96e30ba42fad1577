// Reading and writing variables through a table set: by name from a context level, by bound
// position, by text and record by record; trial values and the outside modifications.

#include "calc/tables/MultiVarTable.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/Trialer.h"
#include "calc/tables/VarArrayInfo.h"
#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <utility>

namespace {
// Filled by ShowNoSuchRecord in the order variable, table, record number. The text speaks of a
// refused write, so reads do not use it.
const char* const kNoSuchRecord =
    "Variable \"%s\" of table \"%s\" cannot be set: the table has no record %d.";

// A reset copy of the value: the prototype of a variable that a write adds.
std::unique_ptr<CValue> ResetCopy(const CValue& value)
{
    // The clone takes the value's own class and the reset touches the copy alone, so the caller's
    // value can still be stored afterwards.
    std::unique_ptr<CValue> copy(value.Clone());
    copy->Reset();
    return copy;
}

// Records count from 0: a table with 3 records accepts 0 to 2. The count itself, 3, is not a
// record yet, though CommitTrial and ApplyModification take it as the place to append.
bool IsRecordOf(const CVarTable& table, int record)
{
    return record >= 0 && record < table.GetRecordCount();
}

// Reports a program's write into a record that does not exist.
void ShowNoSuchRecord(const std::string& name, const CVarTable& table, int record)
{
    ShowMessage(StrFormat(kNoSuchRecord, name.c_str(), table.GetName().c_str(), record));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Trial items

CValue* CMultiVarTable::FindTrialValue(const CVarTable* table, int column, int record) const
{
    // Searched from the newest item back, because AddTrialItem never replaces an earlier one.
    // After writes of 1 and then 2 to the same cell, this finds 2. The returned value belongs to
    // its item and dies with it on commit or discard.
    for (auto it = m_trialItems.rbegin(); it != m_trialItems.rend(); ++it) {
        const CVarListTrialItem& item = **it;
        if (item.m_table == table && item.m_column == column && item.m_record == record)
            return item.m_value.get();
    }
    return nullptr;
}

// Nothing is checked or written to the table here. The record may lie outside the table, and
// CommitTrial decides then whether it can be written or appended.
void CMultiVarTable::AddTrialItem(CVarTable* table, const std::string& name, int column, int record,
                                  const CValue& value)
{
    m_trialItems.push_back(std::make_unique<CVarListTrialItem>(table, name, column, record, value));
}

// The mark is a flag and not a depth: beginning twice still leaves 1, and one commit or discard
// ends the trial.
void CMultiVarTable::BeginTrial() { m_trial = 1; }

void CMultiVarTable::CommitTrial()
{
    // The items leave the set first: a message shown below cannot see them twice.
    std::vector<std::unique_ptr<CVarListTrialItem>> items = std::move(m_trialItems);
    m_trialItems.clear();
    // The trial ends before the first write, so a read made during the loop gets the table's cells
    // and not trial values.
    m_trial = 0;
    // Items are replayed in the order they were added, so the last write to a cell wins.
    for (const auto& item : items) {
        CVarTable& table = *item->m_table;
        // Counted again for each item, since an earlier one may have appended. With 2 records,
        // items for records 2 and 3 in that order both succeed; in the reverse order the item for
        // 3 is refused and the one for 2 is appended.
        const int count = table.GetRecordCount();
        // A record beyond the next one cannot be made by appending one record.
        if (item->m_record < 0 || item->m_record > count) {
            ShowNoSuchRecord(item->m_variableName, table, item->m_record);
            // Only this item is dropped; the ones after it are still written.
            continue;
        }
        const bool appended = item->m_record == count;
        if (appended)
            table.AddRecord();
        // SetValue stands first so that it runs in both cases. An appended record is marked as new
        // even when SetValue returns false, because the record itself is already a change.
        if (table.SetValue(item->m_column, item->m_record, *item->m_value) || appended) {
            if (appended)
                m_changeInfo.MarkNewRecord(table.GetName(), item->m_record);
            else
                RecordChange(table, item->m_record, item->m_variableName);
        }
    }
}

void CMultiVarTable::DiscardTrial()
{
    // Only the pending values are dropped. A column that SetVariable added during the trial stays
    // in its table.
    m_trialItems.clear();
    m_trial = 0;
}

// ---------------------------------------------------------------------------------------------
// By name

void CMultiVarTable::SetVariable(const std::string& name, const CValue& value, int level)
{
    CVarTable* table = nullptr;
    int record = -1;
    // A write looks at the given level alone and never moves outward as the reads do. With no
    // table there, it ends silently.
    GetContext(level, table, record);
    if (!table)
        return;
    // An unknown name becomes a new column of this table, with a reset copy as prototype, so the
    // written value reaches only the current record and not the default of the others.
    int column = table->FindColumn(name);
    const bool added = column < 0;
    if (added)
        column = table->AddVariable(name, *ResetCopy(value));
    // The column is added before this test because a trial item needs a column number. The record
    // is left unchecked until the commit.
    if (IsTrial()) {
        AddTrialItem(table, name, column, record, value);
        return;
    }
    // An equal value is neither stored nor listed as a change; IsSame is asked first to skip the
    // store.
    if (IsRecordOf(*table, record)) {
        if (!table->GetColumn(column).IsSame(record, value) &&
            table->SetValue(column, record, value))
            RecordChange(*table, record, name);
    } else if (!added) {
        // A write that has just added the variable is accepted without a record. In an empty
        // table, the first write of a new name only creates the column, and the second one shows
        // this message.
        ShowNoSuchRecord(name, *table, record);
    }
    // A new column gives every record a new cell, so all of them are listed, not just the one
    // written.
    if (added)
        for (int r = 0; r < table->GetRecordCount(); ++r)
            RecordChange(*table, r, name);
}

// The cell of the column at the record (the prototype outside the records), or the latest
// trial value for it.
inline CValueView CMultiVarTable::CellOrTrialValue(const CVarTable& table, int column,
                                                   int record) const
{
    // Pending values are looked up before the record is checked, so a value written for the record
    // about to be appended can be read back before that record exists.
    if (IsTrial())
        if (const CValue* pending = FindTrialValue(&table, column, record))
            return CValueView(pending);
    return IsRecordOf(table, record) ? table.GetColumn(column).View(record)
                                     : CValueView(table.GetColumnPrototype(column));
}

bool CMultiVarTable::FindVariableLevel(const std::string& name, int level, CVarTable*& table,
                                       int& column, int& record, CNameBinding* binding) const
{
    GetContext(level, table, record);
    // The binding skips the name search while the starting table, its structure generation and its
    // column count are unchanged. The name itself is not compared, so a binding must serve one
    // name only. The record is not cached; it comes from GetContext each time.
    if (binding && table && binding->table == table &&
        binding->generation == table->GetStructureGeneration() &&
        binding->columns == table->GetColumnCount()) {
        column = binding->column;
        return true;
    }
    while (table) {
        column = table->FindColumn(name);
        if (column >= 0) {
            // The table stored is the one where the name was found. If that was an outer level,
            // the test above fails on the next call and the search runs again from the inner
            // table, so an inner variable added meanwhile is not missed.
            if (binding)
                *binding = {table, table->GetStructureGeneration(), table->GetColumnCount(),
                            column};
            return true;
        }
        // Level -1 names one fixed level; incrementing it would jump to level 0, so that search
        // stops after one table.
        if (level == -1 || !IsAutoscope())
            break;
        // The record moves outward along with the table, so the caller reads the outer table at
        // its own context's record.
        GetContext(++level, table, record);
    }
    return false;
}

CValueView CMultiVarTable::GetVariableCell(const std::string& name, int level, bool typeOnly)
{
    CVarTable* table = nullptr;
    int column = -1, record = -1;
    if (!FindVariableLevel(name, level, table, column, record))
        return CValueView();
    // Record -1 is never a real record, so a type-only request gets the column's prototype, unless
    // the trial holds an item for record -1.
    return CellOrTrialValue(*table, column, typeOnly ? -1 : record);
}

bool CMultiVarTable::GetVariable(const std::string& name, CValue& out, int level,
                                 CNameBinding* binding)
{
    CVarTable* table = nullptr;
    int column = -1, record = -1;
    // When the name is not found, out keeps its old value.
    if (!FindVariableLevel(name, level, table, column, record, binding))
        return false;
    CellOrTrialValue(*table, column, record).AssignTo(out);
    return true;
}

int32_t CMultiVarTable::GetVariableType(const std::string& name, int level, CNameBinding* binding)
{
    CVarTable* table = nullptr;
    int column = -1, record = -1;
    if (!FindVariableLevel(name, level, table, column, record, binding))
        return kTypeNone;
    // Outside a trial the prototype alone gives the type, so neither the record nor a cell is
    // needed.
    if (!IsTrial())
        return table->GetColumnPrototype(column)->GetType();
    return CellOrTrialValue(*table, column, -1).GetType();
}

CValueView CMultiVarTable::GetArrayElementCell(const std::string& arrayName, double index,
                                               int level)
{
    CVarTable* table = nullptr;
    int record = -1;
    GetContext(level, table, record);
    while (table) {
        // A table that gives no column for this index is passed over, so with autoscope the
        // element may come from an outer table.
        const int column = table->GetArrayElementColumn(arrayName, index);
        if (column >= 0)
            return CellOrTrialValue(*table, column, record);
        if (level == -1 || !IsAutoscope())
            break;
        GetContext(++level, table, record);
    }
    return CValueView();
}

bool CMultiVarTable::GetArrayElement(const std::string& arrayName, double index, CValue& out,
                                     int level)
{
    // The empty view stands for a missing element and must be tested before AssignTo.
    const CValueView cell = GetArrayElementCell(arrayName, index, level);
    if (!cell)
        return false;
    cell.AssignTo(out);
    return true;
}

// Returns false only when no array or element is found. Unlike SetVariable, it never adds a column
// for a missing element.
bool CMultiVarTable::SetArrayElement(const std::string& arrayName, double index,
                                     const CValue& value, int level)
{
    CVarTable* table = nullptr;
    int contextIndex = -1;
    if (!FindArrayContext(arrayName, level, table, contextIndex))
        return false;
    // FindArrayContext yields a context index, not a record; BoundRecord turns it into the record
    // that context stands on.
    const int record = BoundRecord(contextIndex);
    const int column = table->GetArrayElementColumn(arrayName, index);
    if (column < 0)
        return false;
    // The change is listed under the element's own name, as "x[2]".
    const std::string& elementName = table->GetVariableName(column);
    if (IsTrial()) {
        AddTrialItem(table, elementName, column, record, value);
        return true;
    }
    if (!IsRecordOf(*table, record)) {
        ShowNoSuchRecord(elementName, *table, record);
        // True although nothing was stored: the element was found and the message has already been
        // shown.
        return true;
    }
    if (table->SetValue(column, record, value))
        RecordChange(*table, record, elementName);
    return true;
}

bool CMultiVarTable::IsArrayVariable(const std::string& arrayName, int level) const
{
    CVarTable* table = nullptr;
    int record = -1;
    // Only the table of this level is asked; autoscope plays no part here.
    GetContext(level, table, record);
    return table && table->IsArray(arrayName);
}

void CMultiVarTable::DefineArray(const std::string& name, double minIndex, double maxIndex,
                                 double step, const CValue& prototype)
{
    CVarTable* table = nullptr;
    int record = -1;
    // Arrays are defined in the table of level 0, and without one the call does nothing.
    GetContext(0, table, record);
    if (table)
        table->DefineArray(name, minIndex, maxIndex, step, prototype);
}

// ---------------------------------------------------------------------------------------------
// By bound position

bool CMultiVarTable::SetValue(CVarTable* table, int contextIndex, int column, const CValue& value)
{
    // The shared path of the typed setters below. It writes straight to the table, makes no trial
    // item and lists no change; StoreAndRecord adds the listing. The table must not be null.
    const int record = BoundRecord(contextIndex);
    if (!IsRecordOf(*table, record)) {
        ShowNoSuchRecord(table->GetVariableName(column), *table, record);
        return false;
    }
    return table->SetValue(column, record, value);
}

bool CMultiVarTable::StoreAndRecord(CVarTable* table, int contextIndex, int column,
                                    const CValue& value, CChangeMark& mark)
{
    // A false result covers both a missing record and a store the table did not make; neither is
    // marked.
    if (!SetValue(table, contextIndex, column, value))
        return false;
    // SetValue stored: the record exists.
    MarkStore(table, column, BoundRecord(contextIndex), mark);
    return true;
}

// Keeps the change entry and the variable's slot in the mark, so repeated stores skip both name
// lookups. A new epoch, table or column makes the mark stale and it is filled again.
void CMultiVarTable::FindChangeMark(CVarTable* table, int column, CChangeMark& mark)
{
    const uint64_t epoch = CurrentBindingEpoch();
    if (mark.m_epoch != epoch || mark.m_table != table || mark.m_column != column) {
        EEXDBChangeInfo& entry = m_changeInfo.FindOrMakeEntry(table->GetName());
        mark = {table, column, epoch, &entry,
                entry.GetVariableSlot(table->GetVariableName(column))};
    }
}

// The record must not be negative, as the casts would turn -1 into 4294967295. StoreAndRecord
// calls this only after SetValue has checked the record.
void CMultiVarTable::MarkStore(CVarTable* table, int column, int record, CChangeMark& mark)
{
    FindChangeMark(table, column, mark);
    EEXDBChangeInfo& entry = *mark.m_entry;
    // With per-store checks, every store is marked. Otherwise the round kept in the mark lets a
    // record that is already listed be skipped.
    if (PerStoreChecks())
        entry.MarkChangedAt(uint32_t(record), mark.m_slot, column);
    else if (!entry.IsMarkedChanged(uint32_t(record), mark.m_listedRound))
        entry.MarkChangedNoting(uint32_t(record), mark.m_slot, column, mark.m_listedRound);
}

bool CMultiVarTable::SetReal(CVarTable* table, int contextIndex, int column, double value)
{
    return SetValue(table, contextIndex, column, CValueReal(value));
}

std::string CMultiVarTable::GetString(CVarTable* table, int contextIndex, int column)
{
    // Reads by position hand the record to the table as it is and show no message.
    return table->GetText(column, BoundRecord(contextIndex));
}

bool CMultiVarTable::SetString(CVarTable* table, int contextIndex, int column,
                               const std::string& value)
{
    return SetValue(table, contextIndex, column, CValueString(value));
}

int32_t CMultiVarTable::GetColor(CVarTable* table, int contextIndex, int column)
{
    return table->GetPackedInt(column, BoundRecord(contextIndex));
}

bool CMultiVarTable::SetColor(CVarTable* table, int contextIndex, int column, int32_t value)
{
    return SetValue(table, contextIndex, column, CValueColor(value));
}

int32_t CMultiVarTable::GetBoolean(CVarTable* table, int contextIndex, int column)
{
    // Reads the same packed integer as a color; it is not reduced to 0 or 1 here.
    return GetColor(table, contextIndex, column);
}

bool CMultiVarTable::SetBoolean(CVarTable* table, int contextIndex, int column, int32_t value)
{
    // Any nonzero number is stored as true, so 2 and 1 give the same value.
    return SetValue(table, contextIndex, column, CValueBoolean(value != 0));
}

// ---------------------------------------------------------------------------------------------
// Bulk writes

std::string CMultiVarTable::ApplyModification(const EEXDBModification& modification,
                                              const std::string& currentTable)
{
    // An empty result means applied, or noted during a trial; any other text is the reason for
    // refusal. All checks come before the first change, so a refused modification leaves no record
    // or value behind.
    const CVarTable* named = FindExactTable(modification.m_tableName);
    // An unknown table is checked as one with 0 records, so the modification's own refusal takes
    // precedence over the missing table.
    std::string refusal = modification.CheckBeforeApply(named ? named->GetRecordCount() : 0);
    if (!refusal.empty())
        return refusal;
    if (!named)
        return modification.Refusal("there is no such table.");

    // A modification of the current table is applied at its own record.
    std::unique_ptr<CVarTableContextGuard> level;
    // The guard is declared outside this block so that it lasts until the function returns; the
    // variable text and the record are both resolved under the pushed context.
    if (modification.m_tableName == currentTable) {
        PushContext(modification.m_tableName, modification.m_record);
        level = std::make_unique<CVarTableContextGuard>(*this);
    }
    CVarTable* table = nullptr;
    int contextIndex = 0, column = -1, type = 0;
    std::string columnName;
    if (!ResolveVariableText(modification.m_variableText, 0, table, contextIndex, column, type,
                             columnName))
        return modification.Refusal("there is no such variable.");
    // Nothing writes into a table other than the one the modification names.
    if (table != named)
        return modification.Refusal(
            StrFormat("the variable belongs to table \"%s\".", table->GetName().c_str()));
    // One past the end is allowed and means append. With 4 records, 0 to 3 are overwritten, 4 adds
    // a record and 5 is refused.
    const int record = BoundRecord(contextIndex);
    if (record < 0 || record > table->GetRecordCount())
        return modification.Refusal(
            StrFormat("record %d is outside 0..%d.", record, table->GetRecordCount()));
    const CValue& value = *modification.GetValue();
    // A record still to be appended has no cell, so the prototype stands in for the type check.
    const CValueView cell = IsRecordOf(*table, record)
                                ? table->GetValueCell(column, record)
                                : CValueView(table->GetColumnPrototype(column));
    if (!cell->CanAssignFrom(value))
        return modification.Refusal(
            StrFormat("a value of type %s does not fit the variable of type %s.",
                      GetTypeName(value.GetType()).c_str(), GetTypeName(cell.GetType()).c_str()));

    // The append is put off as well: CommitTrial adds the record when it reaches this item.
    if (IsTrial()) {
        AddTrialItem(table, columnName, column, record, value);
        return {};
    }
    // The record must exist before SetValue can write into it. It is marked as new even if the
    // value then changes nothing.
    if (record == table->GetRecordCount()) {
        table->AddRecord();
        m_changeInfo.MarkNewRecord(table->GetName(), record);
    }
    if (table->SetValue(column, record, value))
        RecordChange(*table, record, columnName);
    return {};
}

// Each modification stands alone: a refusal neither stops the later ones nor undoes the earlier
// ones. Order matters, since with 4 records, records 4 and 5 can both be added only in that order.
// The refusals pointer may be null.
void CMultiVarTable::ApplyModifications(const EEXDBModificationArray& modifications,
                                        const std::string& currentTable,
                                        std::vector<std::string>* refusals)
{
    for (int i = 0; i < modifications.GetSize(); ++i) {
        const EEXDBModification* modification = modifications.GetModification(i);
        std::string refusal =
            modification ? ApplyModification(*modification, currentTable)
                         : StrFormat("Modification %d refused: it is not a modification.", i);
        if (!refusal.empty() && refusals)
            refusals->push_back(std::move(refusal));
    }
}

void CMultiVarTable::SetVariablesFromRecord(const CVarTable& source, int sourceRecord)
{
    CVarTable* table = nullptr;
    int record = -1;
    GetContext(0, table, record);
    // A missing target table or source record ends the call without a message; only a missing
    // target record is reported below.
    if (!table || !IsRecordOf(source, sourceRecord))
        return;
    // A trial cannot copy the record at once, so each source column becomes its own item, and
    // names the target lacks are added first with a reset prototype.
    if (IsTrial()) {
        for (int sourceColumn = 0; sourceColumn < source.GetColumnCount(); ++sourceColumn) {
            const std::string& name = source.GetVariableName(sourceColumn);
            const CValueView cell = source.GetValueCell(sourceColumn, sourceRecord);
            const CValue& value = *cell;
            int column = table->FindColumn(name);
            if (column < 0)
                column = table->AddVariable(name, *ResetCopy(value));
            AddTrialItem(table, name, column, record, value);
        }
        return;
    }
    if (!IsRecordOf(*table, record)) {
        // The asterisk takes the place of a variable name, as the whole record is meant; the
        // change below is listed the same way.
        ShowNoSuchRecord("*", *table, record);
        return;
    }
    table->CopyRecordFrom(record, source, sourceRecord);
    RecordChange(*table, record, "*");
}

// On success contextName and record describe the level where the name was found, and the callers
// use them to reach their own table. The test is a plain function pointer, so the lambdas passed
// in cannot capture anything.
const CVarTable* CMultiVarTable::FindCollectSource(
    int level, const CMultiVarTable& source, bool (*defines)(const CVarTable&, const std::string&),
    const std::string& name, std::string& contextName, int& record) const
{
    // From the level outward (for -1: the outermost level, then from level 0 outward).
    for (int l = level; ContextIndexOf(l) >= 0; l = l == -1 ? 0 : l + 1) {
        // Contexts come from this set, while the tables are looked up by the same name in the
        // source set.
        GetContextName(l, contextName, record);
        const CVarTable* sourceTable = source.FindTable(contextName);
        // A context whose table the source lacks ends the search; outer levels are not tried.
        if (!sourceTable)
            return nullptr;
        if (defines(*sourceTable, name))
            return sourceTable;
    }
    return nullptr;
}

void CMultiVarTable::CollectVariable(const std::string& name, int level,
                                     const CMultiVarTable& source)
{
    std::string contextName;
    int record = -1;
    // A table counts as defining the name when it yields a cell for it at record 0, whichever
    // record the context is on.
    const auto defines = [](const CVarTable& t, const std::string& n) {
        return static_cast<bool>(t.GetValueCellByName(n, 0));
    };
    const CVarTable* sourceTable =
        FindCollectSource(level, source, defines, name, contextName, record);
    CVarTable* table = sourceTable ? FindTable(contextName) : nullptr;
    if (!table)
        return;
    // The source supplies only the kind of value: what arrives in this set is the reset copy, not
    // the source's contents.
    const std::unique_ptr<CValue> reset = ResetCopy(*sourceTable->GetValueCellByName(name, 0));
    int column = table->FindColumn(name);
    if (column < 0)
        column = table->AddVariable(name, *reset);
    if (IsTrial()) {
        // A negative record gets no trial item, whereas outside a trial it is passed on to
        // SetValueByName.
        if (record >= 0)
            AddTrialItem(table, name, column, record, *reset);
    } else if (record < 0 || IsRecordOf(*table, record)) {
        table->SetValueByName(name, record, *reset);
        RecordChange(*table, record, name);
    }
}

void CMultiVarTable::CollectArray(const std::string& arrayName, int level,
                                  const CMultiVarTable& source)
{
    std::string contextName;
    int record = -1;
    const CVarTable* sourceTable = FindCollectSource(
        level, source, [](const CVarTable& t, const std::string& n) { return t.IsArray(n); },
        arrayName, contextName, record);
    CVarTable* table = sourceTable ? FindTable(contextName) : nullptr;
    // An array already defined here keeps its bounds and values.
    if (!table || table->IsArray(arrayName))
        return;
    const CVarArrayInfo& info = sourceTable->GetArrayInfo(sourceTable->FindArray(arrayName));
    // Without elements there is no first column to take the prototype from.
    if (info.GetElementCount() <= 0)
        return;
    double minIndex = 0, maxIndex = 0, step = 0;
    sourceTable->GetArrayBounds(arrayName, minIndex, maxIndex, step);
    // The first element at record 0 serves as the model for all elements, reset so that its
    // contents are not carried over.
    table->DefineArray(arrayName, minIndex, maxIndex, step,
                       *ResetCopy(*sourceTable->GetValueCell(info.m_firstColumn, 0)));
}

// ---------------------------------------------------------------------------------------------
// EEXDBTrialer

EEXDBTrialer::EEXDBTrialer(CMultiVarTable& tables) : m_tables(tables)
{
    // The trial covers the whole table set for the life of this object, unless Commit or Discard
    // ends it sooner.
    m_tables.BeginTrial();
    m_active = true;
}

EEXDBTrialer::~EEXDBTrialer()
{
    // Leaving the scope without a commit, also through an exception, drops the pending values.
    if (m_active)
        m_tables.DiscardTrial();
}

void EEXDBTrialer::Commit()
{
    if (!m_active)
        return;
    // Cleared before the commit, so an exception from it does not make the destructor discard as
    // well. A second Commit, or a Discard after it, does nothing.
    m_active = false;
    m_tables.CommitTrial();
}

void EEXDBTrialer::Discard()
{
    if (!m_active)
        return;
    m_active = false;
    m_tables.DiscardTrial();
}
