#include "calc/lang/tablefunctions/TableFunctionPlan.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/functions/PrecompiledArithmetic.h"
#include "calc/lang/logic/PrecompiledLogic.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/TableStatistics.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// The comparison code with its operands exchanged: a < b is b > a.
int32_t MirroredCode(int32_t code)
{
    switch (code) {
    case kCompareLess: return kCompareGreater;
    case kCompareLessOrEqual: return kCompareGreaterOrEqual;
    case kCompareGreaterOrEqual: return kCompareLessOrEqual;
    case kCompareGreater: return kCompareLess;
    default: return code;
    }
}

// The variable's binding when it reads a column of the table at the level (not an iterator's
// table); null otherwise.
const CPrecompiledRealExpressionVariable* ColumnAt(const CPrecompiledRealExpression* node,
                                                   int level)
{
    const auto* variable = dynamic_cast<const CPrecompiledRealExpressionVariable*>(node);
    if (!variable)
        return nullptr;
    const CPrecompiledBinding& binding = variable->GetCell().m_binding;
    return binding.m_contextIndex == level && !binding.m_iteratorLevel && binding.m_table ? variable
                                                                                          : nullptr;
}

// Whether the node reads nothing of the level and does nothing but compute: a number, a
// variable of an outer level, or + - * / of such (a leading minus, as in "== -1", is 0 - x).
bool IsInvariantAt(const CPrecompiledRealExpression* node, int level)
{
    if (!node)
        return false;
    if (dynamic_cast<const CPrecompiledRealExpressionNumber*>(node))
        return true;
    if (dynamic_cast<const CPrecompiledRealExpressionAddi*>(node) ||
        dynamic_cast<const CPrecompiledRealExpressionSubt*>(node) ||
        dynamic_cast<const CPrecompiledRealExpressionMult*>(node) ||
        dynamic_cast<const CPrecompiledRealExpressionDivi*>(node)) {
        const auto& operation = static_cast<const CPrecompiledRealOfReals&>(*node);
        return IsInvariantAt(operation.GetLeft(), level) &&
               IsInvariantAt(operation.GetRight(), level);
    }
    const auto* variable = dynamic_cast<const CPrecompiledRealExpressionVariable*>(node);
    return variable && variable->GetCell().m_binding.m_contextIndex >= 0 &&
           variable->GetCell().m_binding.m_contextIndex < level;
}

// The comparisons of a conjunction (a & b & ...), in the order its evaluation takes them; false
// when a part is no comparison of numbers or an operand is absent.
bool CollectComparisons(const CPrecompiledBooleanExpression* node,
                        std::vector<const CPrecompiledBooleanExpression*>& out)
{
    if (!node)
        return false;
    if (const auto* conjunction = dynamic_cast<const CPrecompiledBooleanExpressionAnd*>(node))
        return CollectComparisons(conjunction->GetLeft(), out) &&
               CollectComparisons(conjunction->GetRight(), out);
    out.push_back(node);
    return true;
}

// Whether the column binding fits the table as the function's level would stand on it now.
bool FitsTable(const CPrecompiledBinding& binding, const CVarTable& table,
               const CVarTableList& tables)
{
    return binding.m_table == &table &&
           binding.m_setGeneration == tables.GetStructureGeneration() &&
           binding.m_tableGeneration == table.GetStructureGeneration();
}
}  // namespace

// ---- NumberGroups ------------------------------------------------------------------------------

void CColumnConditionPlan::NumberGroups::Clear(size_t expectedKeys)
{
    size_t slots = 16;
    int bits = 4;
    while (slots < expectedKeys * 2) {
        slots *= 2;
        ++bits;
    }
    m_keys.assign(slots, 0);
    m_groups.assign(slots, -1);
    m_mask = slots - 1;
    m_shift = 64 - bits;
    m_count = 0;
}

size_t CColumnConditionPlan::NumberGroups::SlotOf(uint64_t bits) const
{
    // The high bits of the product (Fibonacci hashing): every bit of the number counts, also
    // for whole numbers, whose low bits are all 0.
    return size_t((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
}

int CColumnConditionPlan::NumberGroups::FindOrAdd(double key)
{
    const uint64_t bits = std::bit_cast<uint64_t>(key + 0.0);
    for (size_t slot = SlotOf(bits);; slot = (slot + 1) & m_mask) {
        if (m_groups[slot] < 0) {
            m_keys[slot] = bits;
            m_groups[slot] = m_count++;
            return m_groups[slot];
        }
        if (m_keys[slot] == bits)
            return m_groups[slot];
    }
}

int CColumnConditionPlan::NumberGroups::Find(double key) const
{
    if (m_groups.empty())
        return -1;
    const uint64_t bits = std::bit_cast<uint64_t>(key + 0.0);
    for (size_t slot = SlotOf(bits);; slot = (slot + 1) & m_mask) {
        if (m_groups[slot] < 0)
            return -1;
        if (m_keys[slot] == bits)
            return m_groups[slot];
    }
}

// ---- The plan ----------------------------------------------------------------------------------

double CColumnConditionPlan::Invariant::Evaluate(CMultiVarTable& tables) const
{
    return m_expression ? m_expression->Evaluate(tables) : m_number;
}

std::unique_ptr<CColumnConditionPlan> CColumnConditionPlan::Make(
    const CPrecompiledBooleanExpression* condition, const CPrecompiledRealExpression* value,
    int level)
{
    std::vector<const CPrecompiledBooleanExpression*> comparisons;
    if (level < 0 || !CollectComparisons(condition, comparisons) ||
        comparisons.size() > kMaxTerms + 1)
        return nullptr;
    std::vector<Term> terms;
    for (const CPrecompiledBooleanExpression* comparison : comparisons) {
        int32_t code = 0;
        const CPrecompiledRealExpression* left = nullptr;
        const CPrecompiledRealExpression* right = nullptr;
        if (!GetRealComparison(*comparison, code, left, right))
            return nullptr;
        const CPrecompiledRealExpressionVariable* key = ColumnAt(left, level);
        const CPrecompiledRealExpression* other = right;
        if (!key) {
            key = ColumnAt(right, level);
            other = left;
            code = MirroredCode(code);
        }
        // Every column of one table: the one the function's level stands on.
        if (!key || !IsInvariantAt(other, level) ||
            (!terms.empty() &&
             key->GetCell().m_binding.m_table != terms.front().key.m_binding.m_table))
            return nullptr;
        Term& term = terms.emplace_back();
        term.code = code;
        term.key = key->GetCell();
        if (const auto* number = dynamic_cast<const CPrecompiledRealExpressionNumber*>(other))
            term.other.m_number = number->GetValue();
        else
            term.other.m_expression = other;
    }

    std::unique_ptr<CColumnConditionPlan> plan(new CColumnConditionPlan());
    plan->m_level = level;
    plan->m_code = terms.front().code;
    plan->m_key = terms.front().key;
    plan->m_other = terms.front().other;
    plan->m_more.assign(terms.begin() + 1, terms.end());

    if (!value)
        return plan;
    if (const CPrecompiledRealExpressionVariable* column = ColumnAt(value, level)) {
        // Another table at the level cannot be: both were bound at the same level.
        if (column->GetCell().m_binding.m_table != plan->m_key.m_binding.m_table)
            return nullptr;
        plan->m_valueKind = ValueKind::kColumn;
        plan->m_value = column->GetCell();
        return plan;
    }
    if (!IsInvariantAt(value, level))
        return nullptr;
    plan->m_valueKind = ValueKind::kInvariant;
    if (const auto* number = dynamic_cast<const CPrecompiledRealExpressionNumber*>(value))
        plan->m_invariantValue.m_number = number->GetValue();
    else
        plan->m_invariantValue.m_expression = value;
    return plan;
}

CVarTable* CColumnConditionPlan::FindTable(const CVarTableExpression& designation,
                                           const CVarTableContextStack& tables) const
{
    // The level the function opens must be the one its nodes were compiled in.
    if (tables.GetContextCount() != m_level)
        return nullptr;
    // The table found last is found again while no table was replaced, renamed or reshaped
    // and, for the current table, the innermost level is the same.
    const uint64_t epoch = CurrentBindingEpoch();
    const uint64_t levelStamp = designation.GetKind() == CVarTableExpression::kCurrentTable
                                    ? tables.GetLevelStamp(m_level - 1)
                                    : 0;
    if (m_found.m_table && m_found.m_epoch == epoch &&
        m_found.m_setGeneration == tables.GetStructureGeneration() &&
        m_found.m_levelStamp == levelStamp)
        return m_found.m_table;
    m_found.m_table = nullptr;
    std::string current;
    const std::string* name = nullptr;
    switch (designation.GetKind()) {
    case CVarTableExpression::kCurrentTable:
        if (m_level == 0)
            return nullptr;
        current = tables.GetCurrentTableName();
        name = &current;
        break;
    case CVarTableExpression::kNamedTable: name = &designation.GetTableName(); break;
    default: return nullptr;
    }
    // Only a table of exactly that name is what the level would stand on without further
    // lookups ("OLD" names and check mode take the plain way).
    CVarTable* table = tables.FindTable(*name);
    if (!table || table->GetName() != *name || !FitsTable(m_key.m_binding, *table, tables))
        return nullptr;
    for (const Term& term : m_more)
        if (!FitsTable(term.key.m_binding, *table, tables))
            return nullptr;
    if (m_valueKind == ValueKind::kColumn && !FitsTable(m_value.m_binding, *table, tables))
        return nullptr;
    if (levelStamp != 0 || designation.GetKind() != CVarTableExpression::kCurrentTable)
        m_found = {epoch, tables.GetStructureGeneration(), levelStamp, table};
    return table;
}

template <class TAggregate>
bool CColumnConditionPlan::Evaluate(const CVarTableExpression& designation, CMultiVarTable& tables,
                                    double& result) const
{
    const CVarTable* table = FindTable(designation, tables);
    if (!table)
        return false;
    if (table->GetRecordCount() == 0) {
        result = TAggregate().GetResult();
        return true;
    }
    // Read once: it is the same at every record.
    const double key = m_other.Evaluate(tables);
    const bool indexed = m_code == kCompareEqual && m_other.m_expression &&
                         m_valueKind != ValueKind::kInvariant && m_more.empty();
    result =
        indexed ? Indexed<TAggregate>(*table, key, tables) : Scan<TAggregate>(*table, key, tables);
    return true;
}

namespace {
// The records are compared a block at a time: the comparison and the key column's type are
// chosen once per block, and the loop over the block only compares and notes.
constexpr int kBlockRecords = 256;

// Writes the records of [begin, end) whose key compares true with key to selected, in record
// order; returns how many.
template <class TCompare, class TKey>
int SelectBlock(TCompare compare, const TKey* keys, int begin, int end, double key,
                int32_t* selected)
{
    int count = 0;
    for (int record = begin; record < end; ++record) {
        selected[count] = record;
        count += compare(double(keys[record]), key) ? 1 : 0;
    }
    return count;
}

template <class TKey>
int SelectBlockByCode(int32_t code, const TKey* keys, int begin, int end, double key,
                      int32_t* selected)
{
    return WithComparisonOfCode(
        code, [&](auto compare) { return SelectBlock(compare, keys, begin, end, key, selected); });
}

// SelectBlockByCode on the numbers of any column (the cells of other types are 0).
int SelectBlockOfColumn(int32_t code, const CVarColumn& keys, int begin, int end, double key,
                        int32_t* selected)
{
    switch (keys.GetKind()) {
    case CVarColumn::Kind::kReal:
        return SelectBlockByCode(code, keys.Reals(), begin, end, key, selected);
    case CVarColumn::Kind::kInt:
        return SelectBlockByCode(code, keys.Ints(), begin, end, key, selected);
    default: {
        int count = 0;
        for (int record = begin; record < end; ++record) {
            selected[count] = record;
            count += CompareNumbers(code, keys.GetNumber(record), key) ? 1 : 0;
        }
        return count;
    }
    }
}

// Keeps of the selected records, in their order, those whose key compares true with key; returns
// how many.
template <class TKey>
int KeepByCode(int32_t code, const TKey* keys, double key, int32_t* selected, int count)
{
    return WithComparisonOfCode(code, [&](auto compare) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t record = selected[i];
            selected[kept] = record;
            kept += compare(double(keys[record]), key) ? 1 : 0;
        }
        return kept;
    });
}

// KeepByCode on the numbers of any column (the cells of other types are 0).
int KeepByColumn(int32_t code, const CVarColumn& keys, double key, int32_t* selected, int count)
{
    switch (keys.GetKind()) {
    case CVarColumn::Kind::kReal: return KeepByCode(code, keys.Reals(), key, selected, count);
    case CVarColumn::Kind::kInt: return KeepByCode(code, keys.Ints(), key, selected, count);
    default: {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t record = selected[i];
            selected[kept] = record;
            kept += CompareNumbers(code, keys.GetNumber(record), key) ? 1 : 0;
        }
        return kept;
    }
    }
}

// Adds the numbers of the selected records of the column to the aggregate, in their order.
template <class TAggregate, class TCell>
void AddCells(TAggregate& aggregate, const TCell* cells, const int32_t* selected, int count)
{
    for (int i = 0; i < count; ++i)
        aggregate.Add(double(cells[selected[i]]));
}

template <class TAggregate>
void AddColumn(TAggregate& aggregate, const CVarColumn& values, const int32_t* selected, int count)
{
    switch (values.GetKind()) {
    case CVarColumn::Kind::kReal: AddCells(aggregate, values.Reals(), selected, count); break;
    case CVarColumn::Kind::kInt: AddCells(aggregate, values.Ints(), selected, count); break;
    default:
        for (int i = 0; i < count; ++i)
            aggregate.Add(values.GetNumber(selected[i]));
        break;
    }
}
}  // namespace

template <class TAggregate>
double CColumnConditionPlan::Scan(const CVarTable& table, double key, CMultiVarTable& tables) const
{
    TAggregate aggregate;
    const int records = table.GetRecordCount();
    const CVarColumn& keys = table.GetColumn(m_key.m_column);
    int32_t selected[kBlockRecords];
    bool invariantRead = false;
    double invariant = 0;
    // The further comparisons' outer values, each read when a record first reaches it.
    double moreKeys[kMaxTerms];
    size_t moreRead = 0;
    for (int begin = 0; begin < records; begin += kBlockRecords) {
        const int end = std::min(records, begin + kBlockRecords);
        int count = SelectBlockOfColumn(m_code, keys, begin, end, key, selected);
        for (size_t t = 0; t < m_more.size() && count > 0; ++t) {
            if (t == moreRead)
                moreKeys[moreRead++] = m_more[t].other.Evaluate(tables);
            count = KeepByColumn(m_more[t].code, table.GetColumn(m_more[t].key.m_column),
                                 moreKeys[t], selected, count);
        }
        if (count == 0)
            continue;
        if constexpr (TAggregate::kStopsAtFirst)
            count = 1;
        switch (m_valueKind) {
        case ValueKind::kNone:
            for (int i = 0; i < count; ++i)
                aggregate.Add(0);
            break;
        case ValueKind::kColumn:
            AddColumn(aggregate, table.GetColumn(m_value.m_column), selected, count);
            break;
        case ValueKind::kInvariant:
            // Read at the first selected record, as the plain evaluation would first read it.
            if (!invariantRead) {
                invariant = m_invariantValue.Evaluate(tables);
                invariantRead = true;
            }
            for (int i = 0; i < count; ++i)
                aggregate.Add(invariant);
            break;
        }
        if constexpr (TAggregate::kStopsAtFirst)
            break;
    }
    return aggregate.GetResult();
}

template <class TAggregate>
void CColumnConditionPlan::BuildIndex(const CVarTable& table, CMultiVarTable&) const
{
    GroupIndex& index = m_index;
    const int records = table.GetRecordCount();
    index.m_groups.Clear(size_t(records));
    std::vector<TAggregate> aggregates;
    for (int record = 0; record < records; ++record) {
        const double key = table.GetNumberAt(m_key.m_column, record);
        if (std::isnan(key))
            continue;  // equal to nothing
        const int group = index.m_groups.FindOrAdd(key);
        if (size_t(group) == aggregates.size())
            aggregates.emplace_back();
        aggregates[size_t(group)].Add(
            m_valueKind == ValueKind::kColumn ? table.GetNumberAt(m_value.m_column, record) : 0.0);
    }
    index.m_results.clear();
    index.m_results.reserve(aggregates.size());
    for (const TAggregate& aggregate : aggregates)
        index.m_results.push_back(aggregate.GetResult());
    index.m_none = TAggregate().GetResult();
    index.m_built = true;
}

template <class TAggregate>
double CColumnConditionPlan::Indexed(const CVarTable& table, double key,
                                     CMultiVarTable& tables) const
{
    GroupIndex& index = m_index;
    const int records = table.GetRecordCount();
    const uint64_t keyVersion = table.GetColumnVersion(m_key.m_column);
    const uint64_t valueVersion =
        m_valueKind == ValueKind::kColumn ? table.GetColumnVersion(m_value.m_column) : 0;
    if (index.m_table != &table || index.m_generation != table.GetStructureGeneration() ||
        index.m_records != records || index.m_keyVersion != keyVersion ||
        index.m_valueVersion != valueVersion) {
        // The columns are seen for the first time (or changed): one pass, and the index is
        // built if the next evaluation finds them unchanged.
        index.m_table = &table;
        index.m_generation = table.GetStructureGeneration();
        index.m_records = records;
        index.m_keyVersion = keyVersion;
        index.m_valueVersion = valueVersion;
        index.m_built = false;
        return Scan<TAggregate>(table, key, tables);
    }
    if (!index.m_built)
        BuildIndex<TAggregate>(table, tables);
    const int group = std::isnan(key) ? -1 : index.m_groups.Find(key);
    return group < 0 ? index.m_none : index.m_results[size_t(group)];
}

template bool CColumnConditionPlan::Evaluate<CCountAggregate>(const CVarTableExpression&,
                                                              CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CSumAggregate>(const CVarTableExpression&,
                                                            CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CAverageAggregate>(const CVarTableExpression&,
                                                                CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CProductAggregate>(const CVarTableExpression&,
                                                                CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CMinimumAggregate>(const CVarTableExpression&,
                                                                CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CMaximumAggregate>(const CVarTableExpression&,
                                                                CMultiVarTable&, double&) const;
template bool CColumnConditionPlan::Evaluate<CStandardDeviationSums>(const CVarTableExpression&,
                                                                     CMultiVarTable&,
                                                                     double&) const;
template bool CColumnConditionPlan::Evaluate<CFirstValue>(const CVarTableExpression&,
                                                          CMultiVarTable&, double&) const;
