// The table set as a whole: construction, copying, the stored form, the table operations that
// tell the handlers, and the standard variables a program may not assign.

#include "calc/tables/MultiVarTable.h"

#include "calc/tables/Trialer.h"
#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <utility>

// Builds, copies, loads and stores a set of tables and keeps what refers to the tables consistent
// as they come and go. Copy and Load first gather the new contents in local variables, then drop
// the old references through ForgetTable, replace tables and levels, and tell the handlers last.
// Taking out a single table ends with the same two duties, forgetting and notifying. The merge and
// record functions build on the lookup and append functions, so a table they create is announced
// like any other.
VX_IMPLEMENT_CLASS(CMultiVarTable, EEXObject)

namespace {
// Archives before this version store the table names once more after the tables.
constexpr int32_t kVersionWithoutNameList = 12;

// The read-only standard variables: a program may assign every other variable.
struct ReadOnlyVariables {
    const std::string* table;
    std::vector<const std::string*> variables;
};

const std::vector<ReadOnlyVariables>& ReadOnlyStandardVariables()
{
    // Built on the first call and kept. The entries point at the global name strings instead of
    // copying them. A variable is read-only per table: g_varPeriod is listed for g_tableGlobals
    // but not for g_tableSubjects, so this list does not stop an assignment to it there.
    static const std::vector<ReadOnlyVariables> list = {
        {&g_tableGlobals,
         {&g_varPeriod, &g_varNumPeriods, &g_varTreatmentNumber, &g_varRepetition}},
        {&g_tableSubjects,
         {&g_varSubject, &g_varTotalProfit, &g_varClientNumber, &g_varLastClientNumber}},
        {&g_tableContracts, {&g_varPeriod}},
        {&g_tableSummary, {&g_varPeriod}},
        {&g_tableClients,
         {&g_varSubject, &g_varTreatmentNumber, &g_varClientNumber, &g_varClientName,
          &g_varStateString, &g_varRemainingSeconds, &g_varFinalProfit, &g_varMoneyAdded,
          &g_varShowUpFee, &g_varShowUpFeeInvested, &g_varMoneyToPay, &g_varMoneyEarned}},
        {&g_tableLogfile, {&g_varPeriod}},
        {&g_tableTreatments,
         {&g_varFileName, &g_varStartMethod, &g_varBackupFileName, &g_varTreatmentID,
          &g_varBaseTreatment, &g_varTreatmentNumber, &g_varNumberOfSubjects, &g_varStartTimeString,
          &g_varEndTimeString}},
        {&g_tableParticipations,
         {&g_varParticipationID, &g_varClientNumber, &g_varSubject, &g_varTreatmentNumber,
          &g_varStartInPeriod, &g_varFinishedPeriod}},
    };
    return list;
}

[[noreturn]] void ThrowDamaged(int cause = CArchiveException::badSchema)
{
    throw CArchiveException(cause, "damaged table set");
}

// Every entry of a loaded object array must be an object of class T.
template <class T>
void RequireElementsOf(const EEXObArray& array)
{
    // The cast also yields null for an empty entry, so a null is rejected like a foreign class.
    // The static_casts on loaded tables depend on this check.
    for (const EEXObject* element : array)
        if (!dynamic_cast<const T*>(element))
            ThrowDamaged(CArchiveException::badClass);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and copying

CMultiVarTable::CMultiVarTable(int numSubjects) : m_numSubjects(numSubjects) {}

// The count of one is only a start value; Copy replaces it at once, and a new set is filled by the
// same steps as an existing one.
CMultiVarTable::CMultiVarTable(const CMultiVarTable& other) : EEXObject(other), m_numSubjects(1)
{
    Copy(other);
}

CMultiVarTable::~CMultiVarTable()
{
    // The handlers may still read the set while they are told.
    NotifyStructureChanged();
    NotifyDestroyed();
    // The tables go first; the change entries, the levels and the handlers go with the parts.
    DeleteTables();
    m_trialItems.clear();
}

void CMultiVarTable::Copy(const CMultiVarTable& other)
{
    if (this == &other)
        return;
    // The clones are made before any member changes, so an exception while cloning leaves this set
    // as it was.
    EEXObArray tables(other.GetTables());
    EEXObArray descriptors(other.GetLevelDescriptors());
    // A pending item goes to the clone of its table.
    std::vector<std::unique_ptr<CVarListTrialItem>> items;
    for (const auto& item : other.m_trialItems) {
        // Tables are matched by address, and the position i found in the other set selects the
        // clone in tables, which has the same order. An item whose table is not in the other set's
        // list finds no match and is not copied.
        for (int i = 0; i < other.GetTableCount(); ++i) {
            if (other.GetTable(i) == item->m_table) {
                items.push_back(std::make_unique<CVarListTrialItem>(
                    static_cast<CVarTable*>(tables[i]), item->m_variableName, item->m_column,
                    item->m_record, *item->m_value));
                break;
            }
        }
    }

    m_numSubjects = other.m_numSubjects;
    SetAutoscope(other.GetAutoscopeFlag());
    ForgetTable(nullptr);
    ReplaceTables(tables);
    ReplaceLevels(other.GetLevelRecords(), descriptors);
    m_trial = other.m_trial;
    // The items can be put in place only now, because ForgetTable(nullptr) above erases every
    // pending item.
    m_trialItems = std::move(items);
    NotifyStructureChanged();
}

CMultiVarTable* CMultiVarTable::Clone() const { return new CMultiVarTable(*this); }

// ---------------------------------------------------------------------------------------------
// Persistence

void CMultiVarTable::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        Store(ar, [](CVersionArchive& out, const CVarTable& table) { StoreObject(out, &table); });
        return;
    }

    // Without a loadTable function the object array reads all the tables itself.
    Load(ar, nullptr);
}

void CMultiVarTable::Load(
    CVersionArchive& ar,
    const std::function<bool(CVersionArchive&, std::unique_ptr<EEXObject>&)>& loadTable)
{
    // Everything is read and checked before the set changes.
    const int32_t numSubjects = ar.ReadInt32();
    const int32_t autoscope = ar.ReadInt32();
    EEXObArray tables;
    // Older archives are read whole even when loadTable is given, because their separate name list
    // is matched by position. If B were passed over among A, B and C, C would be given B's name.
    if (loadTable && ar.GetVersion() >= kVersionWithoutNameList) {
        // As EEXObArray::Serialize reads them, but for the records passed over.
        const int32_t count = ar.ReadElementCount();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<EEXObject> table;
            // A false result passes the table over, but loadTable must still have consumed its
            // record, or the next read would start in the wrong place.
            if (loadTable(ar, table))
                tables.Add(table.release());
        }
    } else {
        tables.Serialize(ar);
    }
    RequireElementsOf<CVarTable>(tables);
    if (ar.GetVersion() < kVersionWithoutNameList) {
        const std::vector<std::string> names = ar.ReadStringArray();
        // The loop stops at the shorter of the two lists: surplus names are ignored, and tables
        // without an entry keep the name they were loaded with.
        for (int i = 0; i < tables.GetSize() && size_t(i) < names.size(); ++i)
            static_cast<CVarTable*>(tables[i])->SetName(names[size_t(i)]);
    }
    CLongArray records;
    records.Serialize(ar);
    EEXObArray descriptors;
    descriptors.Serialize(ar);
    RequireElementsOf<CVarTableDescriptor>(descriptors);
    // Records and descriptors go to ReplaceLevels as a pair of lists, so unequal lengths are
    // treated as damage while the set is still unchanged.
    if (descriptors.GetSize() != records.GetSize())
        ThrowDamaged();

    m_numSubjects = numSubjects;
    SetAutoscope(autoscope);
    // All pending trial items are dropped here, and the archive supplies none, so a loaded set
    // starts without any, unlike a copied one.
    ForgetTable(nullptr);
    ReplaceTables(tables);
    ReplaceLevels(records, descriptors);
    NotifyStructureChanged();
}

void CMultiVarTable::Store(
    CVersionArchive& ar,
    const std::function<void(CVersionArchive&, const CVarTable&)>& storeTable) const
{
    ar.WriteInt32(m_numSubjects);
    ar.WriteInt32(GetAutoscopeFlag());
    // The tables as an object array.
    ar.WriteInt32(GetTableCount());
    // An empty entry still gets a record, since the count written above includes it. For the same
    // reason storeTable has to write exactly one record per call.
    for (const EEXObject* table : GetTables()) {
        if (table)
            storeTable(ar, *static_cast<const CVarTable*>(table));
        else
            StoreObject(ar, nullptr);
    }
    StoreLevels(ar);
}

// ---------------------------------------------------------------------------------------------
// Tables

CVarTable* CMultiVarTable::AppendTable(std::unique_ptr<CVarTable> table)
{
    CVarTable* added = AppendToList(std::move(table));
    NotifyStructureChanged();
    return added;
}

void CMultiVarTable::AddTable(const std::string& name)
{
    // An existing table is left as it is, and the handlers are not told.
    if (FindExactTable(name))
        return;
    AppendTable(std::make_unique<CVarTable>(name));
}

CVarTable* CMultiVarTable::InsertTable(const std::string& name, std::unique_ptr<CVarTable>& table)
{
    // When the name is taken, table stays with the caller; it is moved from only when it is really
    // added. A caller can tell the two cases apart by whether table is still set.
    if (CVarTable* existing = FindExactTable(name))
        return existing;
    if (!table)
        return nullptr;
    table->SetName(name);
    return AppendTable(std::move(table));
}

std::unique_ptr<CVarTable> CMultiVarTable::RemoveTable(const std::string& name)
{
    return TakeTable(name, true);
}

std::unique_ptr<CVarTable> CMultiVarTable::RemoveUncompiledTable(const std::string& name)
{
    return TakeTable(name, false);
}

// With renewGeneration false the structure generation stays, so what was compiled against the rest
// of the set is not invalidated. That is right only if nothing was compiled against the removed
// table.
std::unique_ptr<CVarTable> CMultiVarTable::TakeTable(const std::string& name, bool renewGeneration)
{
    CVarTable* table = FindExactTable(name);
    if (!table)
        return nullptr;
    // From here taken owns the table, so the pointer is still valid while ForgetTable compares
    // against it and the handlers are told.
    std::unique_ptr<CVarTable> taken = TakeFromList(table);
    ForgetTable(table, renewGeneration);
    NotifyStructureChanged();
    return taken;
}

void CMultiVarTable::ForgetTable(const CVarTable* table, bool renewGeneration)
{
    // What was compiled against the table can no longer use it.
    if (renewGeneration)
        RenewStructureGeneration();
    ForgetLevelTables(table);
    // A null table stands for all tables: every pending item goes. Otherwise only the items that
    // point at this table are erased.
    std::erase_if(m_trialItems, [table](const std::unique_ptr<CVarListTrialItem>& item) {
        return !table || item->m_table == table;
    });
}

void CMultiVarTable::DeleteAll()
{
    // The references go while the tables still exist, so none is left pointing at a deleted one.
    ForgetTable(nullptr);
    DeleteTables();
}

void CMultiVarTable::AddTablesFrom(const CMultiVarTable& source)
{
    m_numSubjects = source.m_numSubjects;
    SetAutoscope(source.GetAutoscopeFlag());
    for (const EEXObject* element : source.GetTables()) {
        const auto* sourceTable = static_cast<const CVarTable*>(element);
        CVarTable* table = FindExactTable(sourceTable->GetName());
        // AddTable returns nothing, so the new table is looked up again. A table that already
        // exists is kept and only receives the source's variables.
        if (!table) {
            AddTable(sourceTable->GetName());
            table = FindExactTable(sourceTable->GetName());
        }
        table->AddVariablesFrom(*sourceTable);
    }
}

void CMultiVarTable::MergeTables(const CMultiVarTable& structureSet, const CMultiVarTable& valueSet)
{
    MergeTablesWith(structureSet, valueSet, nullptr);
}

// One entry per appended table is added to sources, in the order of appending: the value table
// whose structure was copied, or null where the two structures were merged.
void CMultiVarTable::MergeTablesSharing(const CMultiVarTable& structureSet,
                                        const CMultiVarTable& valueSet,
                                        std::vector<const CVarTable*>& sources)
{
    MergeTablesWith(structureSet, valueSet, &sources);
}

void CMultiVarTable::MergeTablesWith(const CMultiVarTable& structureSet,
                                     const CMultiVarTable& valueSet,
                                     std::vector<const CVarTable*>* sources)
{
    m_numSubjects = valueSet.m_numSubjects;
    SetAutoscope(valueSet.GetAutoscopeFlag());
    for (const EEXObject* s : structureSet.GetTables()) {
        const auto* structure = static_cast<const CVarTable*>(s);
        for (const EEXObject* v : valueSet.GetTables()) {
            const auto* values = static_cast<const CVarTable*>(v);
            // Only names present in both sets give a table, in the order of structureSet: A, B, C
            // against C, A appends A and then C. A name this set already has is skipped, which
            // also covers a name repeated in either set.
            if (values->GetName() != structure->GetName() || FindExactTable(structure->GetName()))
                continue;
            auto table = std::make_unique<CVarTable>(structure->GetName());
            if (sources && values->MergesAsItself(*structure)) {
                table->CopyStructure(*values);
                sources->push_back(values);
            } else {
                table->MergeStructures(*structure, *values);
                if (sources)
                    sources->push_back(nullptr);
            }
            AppendTable(std::move(table));
        }
    }
    // AppendTable has already told the handlers of each new table; this call reaches them even
    // when no name matched.
    NotifyStructureChanged();
}

int CMultiVarTable::AddRecord(const std::string& name)
{
    CVarTable* table = FindTable(name);
    if (!table) {
        AddTable(name);
        table = FindTable(name);
    }
    // In check mode a table that has a record gets no further one, and the index of its first
    // record is returned.
    if (IsCheckMode() && table->GetRecordCount() > 0)
        return 0;
    const int record = table->AddRecord();
    GetChangeInfo().MarkNewRecord(table->GetName(), record);
    return record;
}

// The result says whether anything was added, 1 or 0; it is neither an index nor a count. In check
// mode the requested number is ignored and one record is enough.
int CMultiVarTable::EnsureRecord(const std::string& name, int record)
{
    CVarTable* table = FindTable(name);
    if (!table) {
        AddTable(name);
        table = FindTable(name);
    }
    if (IsCheckMode()) {
        if (table->GetRecordCount() > 0)
            return 0;
        table->AddRecord();
        return 1;
    }
    if (record < table->GetRecordCount())
        return 0;
    // Records are added one by one so that each is marked as new: with 2 records and record 5 the
    // loop adds 2, 3, 4 and 5.
    while (record >= table->GetRecordCount())
        GetChangeInfo().MarkNewRecord(table->GetName(), table->AddRecord());
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Standard tables

bool CMultiVarTable::IsAssignableStandardVariable(const std::string& variableName, int level) const
{
    CVarTable* table = nullptr;
    int record = -1;
    GetContext(level, table, record);
    // With no table at this level there is no entry to look up, and the variable counts as
    // assignable, as it does in a table that is not listed.
    if (!table)
        return true;
    for (const ReadOnlyVariables& entry : ReadOnlyStandardVariables()) {
        if (*entry.table != table->GetName())
            continue;
        for (const std::string* variable : entry.variables)
            if (*variable == variableName)
                return false;
    }
    return true;
}
