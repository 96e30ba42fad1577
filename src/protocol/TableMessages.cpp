/*
 * Carries table changes and whole table sets as events, and hands them to a CReplayHandler on
 * replay. A CGEMS_PGX_DBModify owns a list of CDBModification entries, which it writes with their
 * columns grouped by value type and rebuilds on loading. A CGEMS_PGX_DBReplace either owns its
 * table set or borrows the caller's to avoid a copy; loading and cloning give a message that owns
 * its tables. Reading mirrors writing step by step, so a change to one side must be made on the
 * other.
 */
#include "protocol/TableMessages.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/TableBytesCache.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/ReplayHandler.h"

#include <memory>

namespace {
// Stands where a type name would otherwise come and ends an entry's columns. Reader and writer
// share it, so changing it makes stored streams unreadable.
const char kEndOfVariables[] = "NO MORE VARIABLES";

// A new value of the type's default payload (codes 1-5).
std::unique_ptr<CValue> MakeDefaultValue(int32_t typeCode)
{
    // Every code without a case becomes a color, so callers must rule out kTypeNone first, as
    // ReadModification does.
    switch (typeCode) {
    case kTypeReal: return std::make_unique<CValueReal>();
    case kTypeInt: return std::make_unique<CValueInt>();
    case kTypeString: return std::make_unique<CValueString>();
    case kTypeBoolean: return std::make_unique<CValueBoolean>();
    default: return std::make_unique<CValueColor>();
    }
}

// Reads one value of the type in its payload form into the cell.
void ReadPayloadInto(CVersionArchive& ar, int32_t typeCode, CValue& cell)
{
    // The casts are unchecked: the cell must come from MakeDefaultValue with the same type code.
    // Booleans take an int32 in the stream, and any nonzero value counts as true.
    switch (typeCode) {
    case kTypeReal: static_cast<CValueReal&>(cell).SetValue(ar.ReadDouble()); break;
    case kTypeInt: static_cast<CValueInt&>(cell).SetValue(ar.ReadInt32()); break;
    case kTypeString: static_cast<CValueString&>(cell).SetValue(ar.ReadString()); break;
    case kTypeBoolean: static_cast<CValueBoolean&>(cell).SetValue(ar.ReadInt32() != 0); break;
    default: static_cast<CValueColor&>(cell).SetValue(ar.ReadInt32()); break;
    }
}
}  // namespace

// CDBModification

CDBModification::CDBModification(int32_t period, int32_t operation, std::string tableName,
                                 const CLongArray& recordIndices, const CVarTable& values)
    : m_period(period),
      m_operation(operation),
      m_DB(std::move(tableName)),
      m_recordIndices(recordIndices),
      m_values(values)
{
}

CDBModification::CDBModification(const CDBModification& other)
    : CObject(other),
      m_period(other.m_period),
      m_operation(other.m_operation),
      m_DB(other.m_DB),
      m_recordIndices(other.m_recordIndices),
      m_values(other.m_values)
{
}

// The self-contained form of one change, with its own period and the whole table.
// CGEMS_PGX_DBModify does not use it for its entries but writes the form of WriteModification.
void CDBModification::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_period);
        ar.WriteInt32(m_operation);
        ar.WriteString(m_DB);
    } else {
        m_period = ar.ReadInt32();
        m_operation = ar.ReadInt32();
        m_DB = ar.ReadString();
    }
    m_recordIndices.Serialize(ar);
    m_values.Serialize(ar);
}

CDBModification* CDBModification::Clone() const { return new CDBModification(*this); }

void CDBModification::WriteText(CStdioFile& file, const std::string& prefix) const
{
    file.WriteString(prefix + StrFormat("m_period\t%d\n", m_period));
    static const char* const kOperationNames[] = {"DBAddRecord", "DBChangeRecord", "DBChangeTable"};
    // The names are indexed from code 1; a code outside the range gets no operation line instead
    // of reading past the array.
    if (m_operation >= DBAddRecord && m_operation <= DBChangeTable)
        file.WriteString(prefix + "m_operation\t" + kOperationNames[m_operation - 1] + "\n");
    file.WriteString(prefix + "m_DB\t" + m_DB + "\n");
    // A whole-table entry has no index list: its records are the table's own, so a record
    // without an entry in the list is shown under its own index.
    CLongArray indices(m_recordIndices);
    // With the list holding only 7 and three records in the table, the records are shown as 7, 1
    // and 2.
    for (int r = indices.GetSize(); r < m_values.GetRecordCount(); ++r)
        indices.Add(r);
    m_values.WriteTableWithIndex(prefix + m_DB, indices, file, false);
}

// CGEMS_PGX_DBModify

VX_IMPLEMENT_CLASS(CGEMS_PGX_DBModify, CGameEvent)

CGEMS_PGX_DBModify::CGEMS_PGX_DBModify(int32_t treatmentNumber, int32_t period) : m_period(period)
{
    this->treatmentNumber = treatmentNumber;
}

CGEMS_PGX_DBModify::CGEMS_PGX_DBModify(int32_t treatmentNumber, int32_t period, int32_t operation,
                                       const std::string& tableName,
                                       const CLongArray& recordIndices, const CVarTable& values)
    : CGEMS_PGX_DBModify(treatmentNumber, period)
{
    AddModification(period, operation, tableName, recordIndices, values);
}

CGEMS_PGX_DBModify::~CGEMS_PGX_DBModify() = default;

// The entry keeps the period given here in memory, but the message's stream has only the message's
// own m_period. Pass the same period if it is to survive storing and loading.
void CGEMS_PGX_DBModify::AddModification(int32_t period, int32_t operation,
                                         const std::string& tableName,
                                         const CLongArray& recordIndices, const CVarTable& values)
{
    m_modifications.push_back(
        std::make_unique<CDBModification>(period, operation, tableName, recordIndices, values));
}

void CGEMS_PGX_DBModify::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        // A reader takes one value per listed record from each column: an entry whose table
        // has another number of records would make the rest of the stream unreadable, so it
        // is refused before anything is written.
        for (const auto& entry : m_modifications) {
            // Two indices with a three-record table throw. An empty list passes because no columns
            // are written for it, and so does a table without variables, which has no values to
            // miscount.
            const int n = entry->m_recordIndices.GetSize();
            if (n > 0 && entry->m_values.GetRecordCount() != n && !entry->m_values.HasNoVariables())
                throw CInvalidArgException();
        }
    }
    CGameEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_period);
        ar.WriteInt32(int32_t(m_modifications.size()));
        for (const auto& entry : m_modifications)
            WriteModification(ar, *entry);
        return;
    }
    // Read before the entries, because each of them takes over this period.
    m_period = ar.ReadInt32();
    // Entries are appended one by one, so a failure midway leaves those already read in the
    // message.
    m_modifications.clear();
    const int32_t count = ar.ReadElementCount();
    for (int32_t i = 0; i < count; ++i)
        m_modifications.push_back(ReadModification(ar, m_period));
}

// Writes the table name, operation and indices, then for each type in use its name, the variable
// names and the values, and last the end marker. Without indices the marker follows at once, even
// if the entry's table has variables.
void CGEMS_PGX_DBModify::WriteModification(CVersionArchive& ar, const CDBModification& entry) const
{
    ar.WriteString(entry.m_DB);
    ar.WriteInt32(entry.m_operation);
    // Serialize serves both directions and so is not const; the cast is needed to store from a
    // const entry.
    const_cast<CLongArray&>(entry.m_recordIndices).Serialize(ar);
    if (entry.m_recordIndices.GetSize() > 0) {
        // Grouping by type can change the column order: a real, a string and another real come
        // back with both reals ahead of the string. Readers must look variables up by name, not by
        // position.
        for (int32_t type = kTypeReal; type <= kTypeColor; ++type) {
            std::vector<std::string> names;
            entry.m_values.GetVariablesOfType(type, names);
            if (names.empty())
                continue;
            ar.WriteString(DBValueTypeName(type));
            ar.WriteStringArray(names);
            entry.m_values.SerializeColumnsOfType(type, ar);
        }
    }
    ar.WriteString(kEndOfVariables);
}

// Reads exactly what WriteModification wrote; the period comes from the message because the
// entry's stream does not hold it.
std::unique_ptr<CDBModification> CGEMS_PGX_DBModify::ReadModification(CVersionArchive& ar,
                                                                      int32_t period)
{
    std::string name = ar.ReadString();
    const int32_t operation = ar.ReadInt32();
    CLongArray indices;
    indices.Serialize(ar);
    const int n = indices.GetSize();
    // The entry's table is built in place: a client reads one entry per change it is sent, so
    // a table made and then copied would cost twice per change.
    auto result = std::make_unique<CDBModification>();
    result->m_period = period;
    result->m_operation = operation;
    result->m_DB = std::move(name);
    result->m_recordIndices = std::move(indices);
    // The records must exist before the columns, since the loop below fills rows 0 to n-1 of each
    // new column.
    result->m_values.AddRecords(n);
    for (std::string s = ar.ReadString(); s != kEndOfVariables; s = ar.ReadString()) {
        const int32_t type = ParseTypeNameUpper(s);
        // An unknown type has values of unknown width, so the rest of the stream could not be
        // located; reading stops here.
        if (type == kTypeNone)
            throw CArchiveException(CArchiveException::badSchema, "unknown value type");
        const std::vector<std::string> names = ar.ReadStringArray();
        // The prototype stays at the default while cell is overwritten with each value read. With
        // one object for both, a later variable would be added with the previous column's last
        // value.
        const std::unique_ptr<CValue> prototype = MakeDefaultValue(type);
        const std::unique_ptr<CValue> cell = MakeDefaultValue(type);
        for (const std::string& variable : names) {
            const int column = result->m_values.AddVariable(variable, *prototype);
            // Values come column by column: two names and three records mean three values for the
            // first name, then three for the second.
            for (int record = 0; record < n; ++record) {
                ReadPayloadInto(ar, type, *cell);
                result->m_values.SetValue(column, record, *cell);
            }
        }
    }
    return result;
}

// The entries sit in unique_ptrs and cannot be copied member by member, so CopyFrom clones each of
// them.
CGEMS_PGX_DBModify* CGEMS_PGX_DBModify::Clone() const
{
    auto copy = std::make_unique<CGEMS_PGX_DBModify>();
    copy->CopyFrom(*this);
    return copy.release();
}

void CGEMS_PGX_DBModify::CopyFrom(const CGEMS_PGX_DBModify& other)
{
    // Without this check a copy onto itself would clear the list before cloning from it.
    if (&other == this)
        return;
    CGameEvent::CopyFrom(other);
    m_period = other.m_period;
    m_modifications.clear();
    for (const auto& entry : other.m_modifications)
        m_modifications.push_back(std::unique_ptr<CDBModification>(entry->Clone()));
}

void CGEMS_PGX_DBModify::Replay(CReplayHandler& handler) { handler.ApplyModifications(*this); }

void CGEMS_PGX_DBModify::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string linePrefix = MakeLinePrefix(prefix);
    for (const auto& entry : m_modifications)
        entry->WriteText(file, linePrefix);
}

// CGEMS_PGX_DBReplace

VX_IMPLEMENT_CLASS(CGEMS_PGX_DBReplace, CGameEvent)

CGEMS_PGX_DBReplace::CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period,
                                         const CMultiVarTable& tables)
    : m_period(period), m_database(std::make_unique<CMultiVarTable>(tables))
{
    this->treatmentNumber = treatmentNumber;
}

// Makes a message that refers to the caller's tables, which must outlive it, as must kept when
// given. Without kept the storer stays empty and Serialize takes its ordinary path.
CGEMS_PGX_DBReplace CGEMS_PGX_DBReplace::Borrowing(int32_t treatmentNumber, int32_t period,
                                                   CMultiVarTable& tables, CKeptTableBytes* kept)
{
    CTableStorer storeTable;
    // The lambda holds only the pointer, so storing works on the caller's kept bytes at the time
    // of the call.
    if (kept)
        storeTable = [kept](CVersionArchive& out, const CVarTable& table) {
            kept->Store(out, table);
        };
    return CGEMS_PGX_DBReplace(treatmentNumber, period, &tables, std::move(storeTable));
}

CGEMS_PGX_DBReplace CGEMS_PGX_DBReplace::Borrowing(int32_t treatmentNumber, int32_t period,
                                                   CMultiVarTable& tables, CTableStorer storeTable)
{
    return CGEMS_PGX_DBReplace(treatmentNumber, period, &tables, std::move(storeTable));
}

CGEMS_PGX_DBReplace::CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period,
                                         CMultiVarTable* borrowed, CTableStorer storeTable)
    : m_period(period), m_borrowed(borrowed), m_storeTable(std::move(storeTable))
{
    this->treatmentNumber = treatmentNumber;
}

// Takes over the set instead of copying it; null is refused, so a message made this way starts
// with tables.
CGEMS_PGX_DBReplace::CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period,
                                         std::unique_ptr<CMultiVarTable> tables)
    : m_period(period), m_database(std::move(tables))
{
    if (!m_database)
        throw CInvalidArgException();
    this->treatmentNumber = treatmentNumber;
}

CGEMS_PGX_DBReplace::~CGEMS_PGX_DBReplace() = default;

void CGEMS_PGX_DBReplace::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading()) {
        Load(ar, nullptr);
        return;
    }
    CGameEvent::Serialize(ar);
    ar.WriteInt32(m_period);
    // A borrowed set with a storer goes out through that storer, any other set through its own
    // Serialize. With no set an empty one is written, because Load expects a table set after the
    // period.
    if (m_borrowed && m_storeTable)
        m_borrowed->Store(ar, m_storeTable);
    else if (CMultiVarTable* tables = Tables())
        tables->Serialize(ar);
    else
        CMultiVarTable(1).Serialize(ar);
}

// Replaces the message's content from the archive, with loadTable passed on to the table set;
// Serialize passes null for it. A storing archive is refused before anything changes.
void CGEMS_PGX_DBReplace::Load(
    CVersionArchive& ar,
    const std::function<bool(CVersionArchive&, std::unique_ptr<EEXObject>&)>& loadTable)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    CGameEvent::Serialize(ar);
    m_period = ar.ReadInt32();
    // Forgets the borrowed set without touching it, so loading never writes into the caller's
    // tables.
    m_borrowed = nullptr;
    m_database.reset();
    // Loaded into a local set and taken over only when complete: if reading throws, the message
    // has no tables rather than half of them.
    auto tables = std::make_unique<CMultiVarTable>(1);
    tables->Load(ar, loadTable);
    m_database = std::move(tables);
}

// The clone owns a full copy of the tables even when this message only borrows them, so it can
// outlive the lender. The storer is not carried over.
CGEMS_PGX_DBReplace* CGEMS_PGX_DBReplace::Clone() const
{
    auto copy = std::make_unique<CGEMS_PGX_DBReplace>();
    // Copies just the base fields; period and tables follow separately.
    copy->CGameEvent::CopyFrom(*this);
    copy->m_period = m_period;
    if (const CMultiVarTable* tables = Tables())
        copy->m_database = std::make_unique<CMultiVarTable>(*tables);
    return copy.release();
}

void CGEMS_PGX_DBReplace::Replay(CReplayHandler& handler) { handler.MergeDatabase(*this); }

void CGEMS_PGX_DBReplace::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string linePrefix = MakeLinePrefix(prefix);
    file.WriteString(linePrefix + StrFormat("m_period\t%d\n", m_period));
    // A message without tables ends its dump after the period line.
    if (const CMultiVarTable* tables = Tables())
        tables->Dump(file, linePrefix);
}
