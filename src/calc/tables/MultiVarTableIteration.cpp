// Iteration: a context level that moves from record to record, and the temporary tables of
// iterator levels.

#include "calc/tables/MultiVarTable.h"

#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "calc/values/Value.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <memory>

namespace {
const std::string kOldPrefix = "OLD";
// Temporary iterator tables are named "(variable)": no identifier and so no table that a
// program declares can begin with "(".
constexpr char kIteratorTableOpen = '(';
constexpr char kIteratorTableClose = ')';

bool IsIteratorTableName(const std::string& name)
{
    return !name.empty() && name.front() == kIteratorTableOpen;
}
}  // namespace

std::string CMultiVarTable::MakeIteratorTableName(const std::string& variableName) const
{
    const std::string base = kIteratorTableOpen + variableName + kIteratorTableClose;
    std::string name = base;
    for (int n = 2; FindExactTable(name); ++n)
        name = base + "#" + std::to_string(n);
    return name;
}

void CMultiVarTable::BeginTableIteration(int32_t kind, const std::string& tableName,
                                         CRecordSelection* selection)
{
    // Table functions open a level at every evaluation: the usual kinds copy no name and, with
    // a descriptor of a removed level at hand, allocate nothing.
    switch (kind) {
    case CVarTableDescriptor::kCurrentTable:
        if (GetContextCount() == 0)
            throw CInvalidArgException();
        PushLevel(MakeDescriptor(kind, DescriptorAt(GetContextCount() - 1).GetTableName()), -1);
        return;
    case CVarTableDescriptor::kNamedTable:
        if (!FindExactTable(tableName) &&
            tableName.compare(0, kOldPrefix.size(), kOldPrefix) == 0) {
            PushLevel(MakeDescriptor(kind, tableName.substr(kOldPrefix.size())), -1);
            return;
        }
        PushLevel(MakeDescriptor(kind, tableName), -1);
        return;
    case CVarTableDescriptor::kCursorTable: {
        std::unique_ptr<CVarTableDescriptor> descriptor = MakeDescriptor(kind, tableName);
        descriptor->SetSelection(selection);
        PushLevel(std::move(descriptor), -1);
        return;
    }
    default:
        // No such kind of table level: a level without records.
        PushLevel(MakeDescriptor(CVarTableDescriptor::kNamedTable, std::string()), -1);
        return;
    }
}

std::unique_ptr<CVarTable> CMultiVarTable::MakeIteratorTable(const std::string& variableName) const
{
    auto table = std::make_unique<CVarTable>(MakeIteratorTableName(variableName));
    table->AddVariable(variableName, CValueReal(0));
    return table;
}

void CMultiVarTable::BeginIteratorIteration(int32_t kind, std::unique_ptr<CVarTable> table)
{
    // The iterator table is the level's own, whatever tables the set has.
    const CVarTable* own = AppendTable(std::move(table));
    PushLevel(MakeDescriptor(kind, own->GetName()), -1);
}

bool CMultiVarTable::NextIteration()
{
    const int index = GetContextCount() - 1;
    if (index < 0)
        return false;
    // Taken from the arrays directly: the index is the innermost level's.
    const CVarTableDescriptor& descriptor = LevelDescriptor(index);
    const CVarTable* table = descriptor.GetTable(*this);
    const int32_t record = GetLevelRecord(index);
    // The level moves (or goes): a bound run relies on its record.
    EndBoundRun();
    if (descriptor.GetKind() == CVarTableDescriptor::kCursorTable) {
        // The selected records from the selection's position on: the first step takes the
        // record at the position, every further step moves the position on.
        if (CRecordSelection* selection = descriptor.GetSelection(); selection && table) {
            if (record >= 0)
                ++selection->m_position;
            const CLongArray& records = selection->m_records;
            const int position = selection->m_position;
            if (position >= 0 && position < records.GetSize() && records[position] >= 0 &&
                records[position] < table->GetRecordCount()) {
                MoveInnermostLevel(records[position]);
                return true;
            }
        }
    } else if (table && int64_t(record) + 1 < table->GetRecordCount()) {
        MoveInnermostLevel(record + 1);
        return true;
    }
    RemoveIterationLevel();
    return false;
}

void CMultiVarTable::EndIteration() { RemoveIterationLevel(); }

void CMultiVarTable::RemoveIterationLevel()
{
    const int index = GetContextCount() - 1;
    if (index < 0)
        throw CInvalidArgException();
    const CVarTableDescriptor& descriptor = DescriptorAt(index);
    // Only a table that an iteration made is ever taken out: never one of the user's.
    const std::string temporary =
        descriptor.IsIterator() && IsIteratorTableName(descriptor.GetTableName())
            ? descriptor.GetTableName()
            : std::string();
    PopContext();
    // The temporary table goes with its level; code bound to the level stays valid.
    if (!temporary.empty())
        TakeTable(temporary, false);
}
