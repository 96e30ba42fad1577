// Bindings of compiled code to the tables of a set: binding a table at a level, checking that a
// binding still fits the set, and binding array elements.

#include "calc/tables/MultiVarTable.h"

#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include <memory>
#include <utility>

namespace {
const char* const kStaleCompiledCode =
    "Compiled code no longer fits the tables it was compiled for (a table was replaced or "
    "changed its variables): it is not run.";
}  // namespace

CPrecompiledBinding CMultiVarTable::BindTable(CVarTable* table, int contextIndex) const
{
    CPrecompiledBinding binding;
    binding.m_table = table;
    binding.m_contextIndex = contextIndex;
    binding.m_setGeneration = m_structureGeneration;
    binding.m_tableGeneration = table ? table->GetStructureGeneration() : 0;
    if (!table)
        return binding;
    if (contextIndex >= 0 && contextIndex < GetContextCount()) {
        const CVarTableDescriptor& descriptor = DescriptorAt(contextIndex);
        binding.m_iteratorLevel = descriptor.IsIterator() && descriptor.GetTable(*this) == table;
        return binding;
    }
    // A table found by name that is the temporary table of an iterator level lives only as
    // long as that level: the binding goes to the level (the innermost one that has it).
    for (int index = GetContextCount() - 1; index >= 0; --index) {
        const CVarTableDescriptor& descriptor = DescriptorAt(index);
        if (descriptor.IsIterator() && descriptor.GetTable(*this) == table) {
            binding.m_contextIndex = index;
            binding.m_iteratorLevel = true;
            break;
        }
    }
    return binding;
}

bool CMultiVarTable::IsBindingCurrent(const CPrecompiledBinding& binding) const
{
    // Equal generations also mean the same set: the numbers are never reused.
    if (!binding.m_table || binding.m_setGeneration != m_structureGeneration)
        return false;
    if (binding.m_contextIndex < 0)
        return binding.m_table->GetStructureGeneration() == binding.m_tableGeneration;
    if (binding.m_contextIndex >= GetContextCount())
        return false;
    const CVarTableDescriptor& descriptor = DescriptorAt(binding.m_contextIndex);
    const CVarTable* levelTable = descriptor.GetTable(*this);
    if (binding.m_iteratorLevel)
        return descriptor.IsIterator() && levelTable;
    return levelTable == binding.m_table &&
           binding.m_table->GetStructureGeneration() == binding.m_tableGeneration;
}

// GetBoundTable, inline for the readers of this file.
inline CVarTable* CMultiVarTable::BoundTableOf(const CPrecompiledBinding& binding)
{
    if (binding.m_contextIndex >= GetContextCount())
        throw CInvalidArgException();
    // Compiled code asks for every value it reads or writes: the usual case, a table bound at a
    // level that still stands on it, is answered here. The level's cached table is what its
    // lookup would give, so this is IsBindingCurrent's answer for that case.
    if (binding.m_contextIndex >= 0 && !binding.m_iteratorLevel && binding.m_table &&
        binding.m_setGeneration == m_structureGeneration &&
        static_cast<const CVarTableDescriptor*>(
            m_contextDescriptors.GetData()[binding.m_contextIndex])
            ->HasCachedTable(binding.m_table) &&
        binding.m_table->GetStructureGeneration() == binding.m_tableGeneration)
        return binding.m_table;
    if (!IsBindingCurrent(binding)) {
        ReportStaleCompiledCode();
        return nullptr;
    }
    if (binding.m_iteratorLevel)
        return DescriptorAt(binding.m_contextIndex).GetTable(*this);
    return binding.m_table;
}

CVarTable* CMultiVarTable::GetBoundTable(const CPrecompiledBinding& binding)
{
    return BoundTableOf(binding);
}

double CMultiVarTable::GetReal(CVarTable* table, int contextIndex, int column)
{
    return table->GetNumber(column, BoundRecord(contextIndex));
}

double CMultiVarTable::GetBoundReal(const CPrecompiledBinding& binding, int column)
{
    CVarTable* table = BoundTableOf(binding);
    return table ? GetReal(table, binding.m_contextIndex, column) : 0.0;
}

void CMultiVarTable::NoteBoundCell(const CPrecompiledCell& cell, const CVarTable& table) const
{
    CPrecompiledCellCache& cache = cell.m_cache;
    const int contextIndex = cell.m_binding.m_contextIndex;
    // Only a level's own table, found under its name and kept by the level, at a level that has
    // its stamp: the cache's checks cover no more (an iterator level's table changes with its
    // steps, a table found by name has no level, and a level that found no table under its own
    // name may find another one later while it keeps its stamp).
    if (cell.m_binding.m_iteratorLevel || contextIndex < 0 ||
        size_t(contextIndex) >= m_levelStamps.size() ||
        !DescriptorAt(contextIndex).HasCachedTable(&table)) {
        cache.m_epoch = 0;
        return;
    }
    const CVarColumn& cells = table.GetColumn(cell.m_column);
    cache.m_epoch = CurrentBindingEpoch();
    cache.m_levelStamp = m_levelStamps[size_t(contextIndex)];
    cache.m_records = table.GetRecordCount();
    cache.m_reals = cells.GetKind() == CVarColumn::Kind::kReal ? cells.Reals() : nullptr;
    cache.m_ints = cells.GetKind() == CVarColumn::Kind::kInt ? cells.Ints() : nullptr;
}

double CMultiVarTable::ReadBoundNumberChecked(const CPrecompiledCell& cell)
{
    CVarTable* table = BoundTableOf(cell.m_binding);
    if (!table)
        return 0.0;
    NoteBoundCell(cell, *table);
    const double value = GetReal(table, cell.m_binding.m_contextIndex, cell.m_column);
    if (CurrentBoundRunKey() != kNoBoundRun)
        TakeIntoBoundRun(cell);
    return value;
}

void CMultiVarTable::StoreBoundRealChecked(const CPrecompiledCell& cell, double value,
                                           CChangeMark& mark)
{
    CVarTable* table = BoundTableOf(cell.m_binding);
    if (!table)
        return;
    NoteBoundCell(cell, *table);
    if (StoreAndRecord(table, cell.m_binding.m_contextIndex, cell.m_column, CValueReal(value),
                       mark) &&
        CurrentBoundRunKey() != kNoBoundRun)
        TakeIntoBoundRun(cell, &mark);
}

void CMultiVarTable::StoreBoundRealUnbound(const CPrecompiledCell& cell, double value,
                                           CChangeMark& mark)
{
    const CPrecompiledCellCache& cache = cell.m_cache;
    const int contextIndex = cell.m_binding.m_contextIndex;
    CVarTable* table = cell.m_binding.m_table;
    if (cache.m_reals && cache.m_epoch == CurrentBindingEpoch() &&
        IsLevelStamp(contextIndex, cache.m_levelStamp)) {
        const int32_t record = GetLevelRecord(contextIndex);
        if (uint32_t(record) < uint32_t(cache.m_records)) {
            table->SetRealAt(cell.m_column, record, value);
            MarkStore(table, cell.m_column, record, mark);
            if (CurrentBoundRunKey() != kNoBoundRun)
                TakeIntoBoundRun(cell, &mark);
            return;
        }
    }
    StoreBoundRealChecked(cell, value, mark);
}

void CMultiVarTable::BeginBoundRunAnew(CPrecompiledRunBinding& run)
{
    if (PerStoreChecks()) {
        EndBoundRun();
        return;
    }
    if (!IsBoundRunCurrent(run)) {
        run.m_key = NextBoundRunKey();
        run.m_set = this;
        run.m_setGeneration = m_structureGeneration;
        run.m_epoch = CurrentBindingEpoch();
        run.m_levelCount = 0;
    }
    ActivateBoundRunKey(run.m_key);
}

void CMultiVarTable::TakeIntoBoundRun(const CPrecompiledCell& cell, const CChangeMark* mark)
{
    CPrecompiledRunBinding* run = m_boundRun;
    if (!run || run->m_key != CurrentBoundRunKey())
        return;
    CPrecompiledCellCache& cache = cell.m_cache;
    const int contextIndex = cell.m_binding.m_contextIndex;
    // The cache holds what the binding gives now: noted in this epoch (the run's, as the run is
    // active) for the level as it stands, on a numeric column; a store's on a real column with
    // its mark for this table and column.
    if (cache.m_epoch != run->m_epoch || !IsLevelStamp(contextIndex, cache.m_levelStamp) ||
        (!cache.m_reals && !cache.m_ints))
        return;
    if (mark && (!cache.m_reals || !mark->m_entry || mark->m_table != cell.m_binding.m_table ||
                 mark->m_column != cell.m_column || mark->m_epoch != run->m_epoch))
        return;
    const int32_t record = GetLevelRecord(contextIndex);
    if (uint32_t(record) >= uint32_t(cache.m_records))
        return;
    int found = 0;
    while (found < run->m_levelCount && run->m_levels[found].m_contextIndex != contextIndex)
        ++found;
    if (found == run->m_levelCount) {
        if (found == CPrecompiledRunBinding::kMaxLevels)
            return;
        run->m_levels[found] = {contextIndex, cache.m_records, cache.m_levelStamp};
        ++run->m_levelCount;
    }
    cache.m_runKey = run->m_key;
    cache.m_runSet = this;
}

bool CMultiVarTable::TakeIntoBoundRunUnread(const CPrecompiledCell& cell, CChangeMark* mark)
{
    // IsBindingCurrent first: a binding that does not fit is left to the code's own reads and
    // stores, which show the message where they would.
    if (CurrentBoundRunKey() == kNoBoundRun || !IsBindingCurrent(cell.m_binding))
        return false;
    CVarTable* table = BoundTableOf(cell.m_binding);
    if (!table)
        return false;
    NoteBoundCell(cell, *table);
    if (mark)
        FindChangeMark(table, cell.m_column, *mark);
    TakeIntoBoundRun(cell, mark);
    const CPrecompiledCellCache& cache = cell.m_cache;
    return cache.m_runKey == CurrentBoundRunKey() && cache.m_runSet == this &&
           (cache.m_reals || (!mark && cache.m_ints));
}

void CMultiVarTable::ReportStaleCompiledCode()
{
    if (m_staleReportedGeneration == m_structureGeneration)
        return;
    m_staleReportedGeneration = m_structureGeneration;
    ShowMessage(kStaleCompiledCode);
}

bool CMultiVarTable::FindArrayContext(const std::string& arrayName, int level, CVarTable*& table,
                                      int& contextIndex) const
{
    int record = -1;
    GetContext(level, table, record);
    while (table && !table->IsArray(arrayName)) {
        if (level == -1 || !IsAutoscope()) {
            table = nullptr;
            return false;
        }
        GetContext(++level, table, record);
    }
    if (!table)
        return false;
    contextIndex = ContextIndexOf(level);
    return true;
}
