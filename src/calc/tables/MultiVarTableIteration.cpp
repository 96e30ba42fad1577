// Iteration over a table designation: a context level that moves from record to record, and
// the temporary tables of iterator designations.

#include "calc/tables/MultiVarTable.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/tables/VarTable.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/tables/VarTableDescriptor.h"
#include "calc/lang/VarTableExpression.h"
#include "core/Message.h"
#include "core/NumberText.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <cmath>
#include <cstdint>

namespace {
const std::string kOldPrefix = "OLD";
// Temporary iterator tables are named "(variable)": no identifier and so no table that a
// program declares can begin with "(".
constexpr char kIteratorTableOpen = '(';
constexpr char kIteratorTableClose = ')';
// An iterator makes one record per value; it may not make more than this many.
constexpr double kMaxIteratorRecords = 1 << 20;

bool IsIteratorTableName(const std::string& name)
{
    return !name.empty() && name.front() == kIteratorTableOpen;
}

double EvaluateBound(const CCalcExpression* expression, CMultiVarTable& tables)
{
    return expression ? expression->EvaluateReal(tables) : 0.0;
}

void ShowIteratorError(const CVarTableExpression& designation, const char* format,
                       const std::string& detail)
{
    CurrentSourceLine() = designation.GetLine();
    ShowMessage(StrFormat(format, designation.GetTableName().c_str(), detail.c_str()));
}
} // namespace

std::string CMultiVarTable::MakeIteratorTableName(const std::string& variableName) const
{
    const std::string base = kIteratorTableOpen + variableName + kIteratorTableClose;
    std::string name = base;
    for (int n = 2; FindExactTable(name); ++n)
        name = base + "#" + std::to_string(n);
    return name;
}

void CMultiVarTable::FillIteratorTable(CVarTable& table, const CVarTableExpression& designation)
{
    double from = 0, to = 0, step = 0;
    if (IsCheckMode()) {
        // The dry run sees one record with 0.
    } else if (designation.GetKind() == CVarTableExpression::kSubjectIterator) {
        from = 1;
        to = m_numSubjects;
        step = 1;
    } else {
        from = EvaluateBound(designation.GetFrom(), *this);
        to = EvaluateBound(designation.GetTo(), *this);
        step = EvaluateBound(designation.GetStep(), *this);
    }
    if (from == 0 && to == 0 && step == 0) {
        table.SetValue(0, table.AddRecord(), CValueReal(0));
        return;
    }
    // A step that is not positive would never reach the upper bound.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(from) || !std::isfinite(to)) {
        ShowIteratorError(designation,
                          "Iterator \"%s\" cannot run with the increment %s: it must be a "
                          "positive number and the bounds must be numbers.",
                          NumberToString(step));
        return;
    }
    const double limit = to + step / 2;
    if (from > limit)
        return;
    const double count = std::floor((limit - from) / step) + 1;
    if (count > kMaxIteratorRecords) {
        ShowIteratorError(designation, "Iterator \"%s\" would make %s records; it may make at "
                                       "most 1048576.",
                          NumberToString(count));
        return;
    }
    for (int k = 0;; ++k) {
        const double x = from + k * step;
        if (x > limit || k >= count)
            break;
        table.SetValue(0, table.AddRecord(), CValueReal(x));
    }
}

void CMultiVarTable::BeginIteration(const CVarTableExpression& designation)
{
    // Table functions open a level at every evaluation: the usual designations copy no name
    // and, with a descriptor of a removed level at hand, allocate nothing.
    const int32_t kind = designation.GetKind();
    const std::string& name = designation.GetTableName();
    switch (kind) {
    case CVarTableExpression::kCurrentTable:
        if (GetContextCount() == 0)
            throw CInvalidArgException();
        PushLevel(MakeDescriptor(kind, DescriptorAt(GetContextCount() - 1).GetTableName()), -1);
        return;
    case CVarTableExpression::kNamedTable:
        if (!FindExactTable(name) && name.compare(0, kOldPrefix.size(), kOldPrefix) == 0) {
            PushLevel(MakeDescriptor(kind, name.substr(kOldPrefix.size())), -1);
            return;
        }
        break;
    case CVarTableExpression::kCursorTable:
        break;
    case CVarTableExpression::kSubjectIterator:
    case CVarTableExpression::kRangeIterator: {
        // The iterator table is the level's own, whatever tables the set has.
        auto table = std::make_unique<CVarTable>(MakeIteratorTableName(name));
        table->AddVariable(name, CValueReal(0));
        FillIteratorTable(*table, designation);
        AppendTable(table.get());
        CVarTable* own = table.release();
        PushLevel(MakeDescriptor(kind, own->GetName()), -1);
        return;
    }
    default:
        // No such designation: a level without records.
        PushLevel(MakeDescriptor(CVarTableExpression::kNamedTable, std::string()), -1);
        return;
    }
    PushLevel(MakeDescriptor(kind, name), -1);
}

bool CMultiVarTable::NextIteration()
{
    const int index = GetContextCount() - 1;
    if (index < 0)
        return false;
    // Taken from the arrays directly: the index is the innermost level's.
    const auto& descriptor =
        *static_cast<const CVarTableDescriptor*>(m_contextDescriptors.GetData()[index]);
    const CVarTable* table = descriptor.GetTable(*this);
    const int32_t record = m_contextRecords.GetData()[index];
    if (descriptor.GetKind() == CVarTableExpression::kCursorTable) {
        // The cursor's selected records from its position on: the first step takes the record
        // at the position, every further step moves the position on.
        if (CVarTableCursor* cursor = descriptor.GetCursor(); cursor && table) {
            if (record >= 0)
                cursor->SetPosition(cursor->GetPosition() + 1);
            const CLongArray& selection = cursor->GetSelection();
            const int position = cursor->GetPosition();
            if (position >= 0 && position < selection.GetSize() && selection[position] >= 0 &&
                selection[position] < table->GetRecordCount()) {
                m_contextRecords[index] = selection[position];
                return true;
            }
        }
    } else if (table && int64_t(record) + 1 < table->GetRecordCount()) {
        m_contextRecords[index] = record + 1;
        return true;
    }
    RemoveIterationLevel();
    return false;
}

void CMultiVarTable::EndIteration() { RemoveIterationLevel(); }

CVarTableIteration::CVarTableIteration(CMultiVarTable& tables,
                                       const CVarTableExpression& designation)
    : m_tables(tables)
{
    if (designation.GetKind() == CVarTableExpression::kCurrentTable &&
        tables.GetContextCount() == 0)
        return;
    tables.BeginIteration(designation);
    m_active = true;
}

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
        delete TakeTable(temporary, false);
}

bool CMultiVarTable::CheckCursor(CVarTableCursor& cursor) { return cursor.Check(*this); }
