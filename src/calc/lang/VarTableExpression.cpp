/*
 * Builds table designations and turns them into runs over records. The parser's constructors
 * settle the kind, Check tests a designation against the table set, and Compile prepares
 * constants, bounds and loop variable for compiled statements. The interpreted path does not use
 * the compiled parts: CVarTableIteration calls BeginIteration, which for an iterator evaluates the
 * bound expressions and writes their values into a temporary table that becomes a context level.
 * Messages shown here take their line from CurrentSourceLine, so it is set just before each
 * ShowMessage.
 */
#include "calc/lang/VarTableExpression.h"

#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/lang/terminals/PrecompiledVariables.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "platform/Format.h"

#include <cmath>

VX_IMPLEMENT_CLASS(CVarTableExpression, EEXObject)

CVarTableExpression::CVarTableExpression() : CVarTableExpression(-1) {}

// The iterator constructors delegate to this one, so they start as kCurrentTable with an empty
// name and no columns; InitIterator then has to set the real kind.
CVarTableExpression::CVarTableExpression(int32_t line)
    : m_kind(kCurrentTable), m_line(line), m_firstColumn(-1), m_lastColumn(-1)
{
}

CVarTableExpression::CVarTableExpression(const std::string& tableName, int32_t line,
                                         int32_t firstColumn, int32_t lastColumn)
    : m_kind(kNamedTable),
      m_name(tableName),
      m_line(line),
      m_firstColumn(firstColumn),
      m_lastColumn(lastColumn)
{
}

CVarTableExpression::CVarTableExpression(const LoopVariable& variable, int32_t line)
    : CVarTableExpression(line)
{
    m_name = variable.name;
    InitIterator(nullptr, nullptr, nullptr);
}

// If to is null, the new from and step still make this a range iterator. The missing bound
// evaluates to 0, so the run goes from 1 to 0 by 1 and has no records.
CVarTableExpression::CVarTableExpression(const LoopVariable& variable, CCalcExpression* to,
                                         int32_t line)
    : CVarTableExpression(variable, new CCalcNumber(line, 1.0), to, new CCalcNumber(line, 1.0),
                          line)
{
}

CVarTableExpression::CVarTableExpression(const LoopVariable& variable, CCalcExpression* from,
                                         CCalcExpression* to, int32_t line)
    : CVarTableExpression(variable, from, to, new CCalcNumber(line, 1.0), line)
{
}

CVarTableExpression::CVarTableExpression(const LoopVariable& variable, CCalcExpression* from,
                                         CCalcExpression* to, CCalcExpression* step, int32_t line)
    : CVarTableExpression(line)
{
    m_name = variable.name;
    InitIterator(from, to, step);
}

CVarTableExpression::CVarTableExpression(CCalcVar* variable, int32_t line)
    : CVarTableExpression(line)
{
    TakeVariable(variable);
    InitIterator(nullptr, nullptr, nullptr);
}

CVarTableExpression::CVarTableExpression(CCalcVar* variable, CCalcExpression* to, int32_t line)
    : CVarTableExpression(variable, new CCalcNumber(line, 1.0), to, new CCalcNumber(line, 1.0),
                          line)
{
}

CVarTableExpression::CVarTableExpression(CCalcVar* variable, CCalcExpression* from,
                                         CCalcExpression* to, int32_t line)
    : CVarTableExpression(variable, from, to, new CCalcNumber(line, 1.0), line)
{
}

CVarTableExpression::CVarTableExpression(CCalcVar* variable, CCalcExpression* from,
                                         CCalcExpression* to, CCalcExpression* step, int32_t line)
    : CVarTableExpression(line)
{
    TakeVariable(variable);
    InitIterator(from, to, step);
}

// Takes ownership of all three expressions. One present bound is enough for kRangeIterator; only
// three nulls give kSubjectIterator, whose range comes from the table set instead.
void CVarTableExpression::InitIterator(CCalcExpression* from, CCalcExpression* to,
                                       CCalcExpression* step)
{
    m_from.reset(from);
    m_to.reset(to);
    m_step.reset(step);
    m_kind = (from || to || step) ? kRangeIterator : kSubjectIterator;
}

// Takes ownership and copies the name, because messages and the temporary table use m_name and not
// the variable. A null variable leaves the name empty.
void CVarTableExpression::TakeVariable(CCalcVar* variable)
{
    m_variable.reset(variable);
    if (m_variable)
        m_name = m_variable->GetName();
}

// The compiled members are left out on purpose of the list: they start null with m_compiled 0, so
// a copy has to be compiled itself and shares nothing with its source.
CVarTableExpression::CVarTableExpression(const CVarTableExpression& source)
    : EEXObject(source),
      m_kind(source.m_kind),
      m_name(source.m_name),
      m_from(CloneOwned(source.m_from)),
      m_to(CloneOwned(source.m_to)),
      m_step(CloneOwned(source.m_step)),
      m_variable(CloneOwned(source.m_variable)),
      m_line(source.m_line),
      m_firstColumn(source.m_firstColumn),
      m_lastColumn(source.m_lastColumn)
{
}

CVarTableExpression::~CVarTableExpression() { FreeCompiled(); }

CVarTableExpression* CVarTableExpression::Clone() const { return new CVarTableExpression(*this); }

void CVarTableExpression::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(kStoredFormMarker);
        ar.WriteInt32(m_kind);
        ar.WriteString(m_name);
        StoreObject(ar, m_from.get());
        StoreObject(ar, m_to.get());
        StoreObject(ar, m_step.get());
        StoreObject(ar, m_variable.get());
        ar.WriteInt32(m_line);
        ar.WriteInt32(m_firstColumn);
        ar.WriteInt32(m_lastColumn);
        return;
    }
    // Everything is read into locals first. If the marker is wrong or a later read throws, the
    // object still has its former fields and compiled parts.
    if (ar.ReadInt32() != kStoredFormMarker)
        throw CArchiveException(CArchiveException::badSchema, "table designation not stored");
    const int32_t kind = ReadInt32InRange(ar, kCurrentTable, kRangeIterator);
    std::string name = ar.ReadString();
    auto from = LoadOwned<CCalcExpression>(ar);
    auto to = LoadOwned<CCalcExpression>(ar);
    auto step = LoadOwned<CCalcExpression>(ar);
    auto variable = LoadOwned<CCalcVar>(ar);
    const int32_t line = ar.ReadInt32();
    const int32_t firstColumn = ar.ReadInt32();
    const int32_t lastColumn = ar.ReadInt32();

    // The compiled parts were made from the bounds that are about to be replaced, so they must go;
    // otherwise Compile would see m_compiled set and keep them.
    FreeCompiled();
    m_kind = kind;
    m_name = std::move(name);
    m_from = std::move(from);
    m_to = std::move(to);
    m_step = std::move(step);
    m_variable = std::move(variable);
    m_line = line;
    m_firstColumn = firstColumn;
    m_lastColumn = lastColumn;
}

void CVarTableExpression::GetSourceLocation(int32_t& line, int32_t& firstColumn,
                                            int32_t& lastColumn) const
{
    line = m_line;
    firstColumn = m_firstColumn;
    lastColumn = m_lastColumn;
}

bool CVarTableExpression::Check(CMultiVarTable& tables) const
{
    const auto fail = [this](const std::string& message) {
        CurrentSourceLine() = m_line;
        ShowMessage(message);
        return false;
    };
    const bool namesTable = m_kind == kNamedTable || m_kind == kCursorTable;
    // A cursor's table is looked up by name just like a named one. A kind outside the enumeration
    // ends with the same message, while the current table and iterators pass this test without a
    // lookup.
    if ((namesTable && !tables.FindTable(m_name)) || m_kind < kCurrentTable ||
        m_kind > kRangeIterator)
        return fail(StrFormat("No DB \"%s\" available.", m_name.c_str()));
    const struct {
        const CCalcExpression* bound;
        const char* message;
    } bounds[] = {{m_from.get(), "Iterator minimum has wrong type"},
                  {m_to.get(), "Iterator maximum has wrong type"},
                  {m_step.get(), "Iterator increment has wrong type"}};
    for (const auto& b : bounds) {
        if (!b.bound)
            continue;
        // The bound's own check comes before the question for its type. Its failure is passed on
        // without a further message from here.
        if (!b.bound->Check(tables))
            return false;
        if (!IsAssignableType(kTypeReal, b.bound->GetType(tables)))
            return fail(b.message);
    }
    return true;
}

bool CheckNotIterator(const CVarTableExpression& designation)
{
    if (!designation.IsIterator())
        return true;
    CurrentSourceLine() = designation.GetLine();
    ShowMessage(
        "In this version, iterators are not supported. Please use for( i, ... ) { "
        "statements } instead.");
    return false;
}

// Does nothing when already compiled. To pick up changed tables or a changed number of subjects,
// call FreeCompiled first.
void CVarTableExpression::Compile(CMultiVarTable& tables)
{
    if (m_compiled)
        return;
    // If the name does not resolve to a real variable, target and value both stay null, yet the
    // designation still counts as compiled. Users of GetCompiledTarget and GetCompiledValue must
    // expect null.
    if (m_variable) {
        CPrecompiledCell cell;
        CVarTable* table = nullptr;
        int contextIndex = -1;
        if (tables.ResolveRealVariable(m_variable->GetName(), m_variable->GetLevel(), table,
                                       contextIndex, cell.m_column)) {
            cell.m_binding = tables.BindTable(table, contextIndex);
            // Target and value share one binding and one column, so what a loop assigns through
            // the target is what it reads back through the value.
            m_compiledTarget = std::make_unique<CPrecompiledLValueSimple>(
                cell.m_binding, m_variable->GetName(), cell.m_column);
            m_compiledValue = std::make_unique<CPrecompiledRealExpressionVariable>(cell);
        }
    }
    const auto compileBound = [&tables](const std::unique_ptr<CCalcExpression>& bound) {
        return CPrecompiledRealPtr(bound ? bound->CompileReal(tables) : nullptr);
    };
    if (m_kind == kSubjectIterator) {
        m_compiledFrom = std::make_unique<CPrecompiledRealExpressionNumber>(1.0);
        // The number of subjects is frozen into a constant here, whereas FillIteratorTable asks
        // for it on each run.
        m_compiledTo = std::make_unique<CPrecompiledRealExpressionNumber>(tables.GetNumSubjects());
        m_compiledStep = std::make_unique<CPrecompiledRealExpressionNumber>(1.0);
    } else {
        m_compiledFrom = compileBound(m_from);
        m_compiledTo = compileBound(m_to);
        m_compiledStep = compileBound(m_step);
    }
    // Set last: if compiling a bound throws, the flag stays 0 and the next Compile builds all
    // parts again.
    m_compiled = 1;
}

void CVarTableExpression::FreeCompiled()
{
    m_compiledTarget.reset();
    m_compiledValue.reset();
    m_compiledFrom.reset();
    m_compiledTo.reset();
    m_compiledStep.reset();
    m_compiled = 0;
}

// ---------------------------------------------------------------------------------------------
// Iteration over a designation

namespace {
// An iterator makes one record per value; it may not make more than this many.
constexpr double kMaxIteratorRecords = 1 << 20;

// An absent bound counts as 0, so a missing step is refused later as not positive unless from and
// to are 0 as well.
double EvaluateBound(const CCalcExpression* expression, CMultiVarTable& tables)
{
    return expression ? expression->EvaluateReal(tables) : 0.0;
}

// The format must hold exactly two %s, first for the iterator's name and then for the detail.
void ShowIteratorError(const CVarTableExpression& designation, const char* format,
                       const std::string& detail)
{
    CurrentSourceLine() = designation.GetLine();
    ShowMessage(StrFormat(format, designation.GetTableName().c_str(), detail.c_str()));
}

// Appends one record per value of the iterator's loop variable to its temporary table.
void FillIteratorTable(CMultiVarTable& tables, CVarTable& table,
                       const CVarTableExpression& designation)
{
    double from = 0, to = 0, step = 0;
    if (tables.IsCheckMode()) {
        // The dry run sees one record with 0.
    } else if (designation.GetKind() == CVarTableExpression::kSubjectIterator) {
        from = 1;
        to = tables.GetNumSubjects();
        step = 1;
    } else {
        from = EvaluateBound(designation.GetFrom(), tables);
        to = EvaluateBound(designation.GetTo(), tables);
        step = EvaluateBound(designation.GetStep(), tables);
    }
    // Three zeros stand for the single record with 0. Check mode arrives here with the initial
    // values, and so does a range whose bounds all evaluate to 0, which therefore never reaches
    // the test of the step. A subject iterator has step 1 and cannot get here outside check mode.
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
    // Half a step of tolerance keeps the last value in spite of rounding: 0 to 1 by 0.1 has the
    // limit 1.05 and gives 11 values. It also lets the last value pass the upper bound by up to
    // half a step: 1 to 2 by 0.6 has the limit 2.3 and gives 1, 1.6 and 2.2.
    const double limit = to + step / 2;
    if (from > limit)
        return;
    // Kept as a double, so that a huge count can be compared with the maximum without overflowing
    // an integer.
    const double count = std::floor((limit - from) / step) + 1;
    // Tested before the first record is added, so a refused iterator leaves the table empty and
    // not partly filled. The message spells the maximum out as text; change it together with
    // kMaxIteratorRecords.
    if (count > kMaxIteratorRecords) {
        ShowIteratorError(designation,
                          "Iterator \"%s\" would make %s records; it may make at "
                          "most 1048576.",
                          NumberToString(count));
        return;
    }
    for (int k = 0;; ++k) {
        // Each value is computed from k, not by adding step to the one before, so rounding errors
        // do not pile up. The count test below ends the loop even where rounding would let one
        // more value under the limit.
        const double x = from + k * step;
        if (x > limit || k >= count)
            break;
        table.SetValue(0, table.AddRecord(), CValueReal(x));
    }
}
}  // namespace

void BeginIteration(CMultiVarTable& tables, const CVarTableExpression& designation)
{
    if (!designation.IsIterator()) {
        tables.BeginTableIteration(designation.GetKind(), designation.GetTableName());
        return;
    }
    // The bounds are evaluated before the level stands.
    std::unique_ptr<CVarTable> table = tables.MakeIteratorTable(designation.GetTableName());
    FillIteratorTable(tables, *table, designation);
    // The level is pushed even when the table stayed empty after an error or an empty range, so
    // callers end the iteration in the same way in every case.
    tables.BeginIteratorIteration(designation.GetKind(), std::move(table));
}

CVarTableIteration::CVarTableIteration(CMultiVarTable& tables,
                                       const CVarTableExpression& designation)
    : m_tables(tables)
{
    // With no context there is no current table to open. m_active stays false, so Next returns
    // false at once and the destructor removes nothing.
    if (designation.GetKind() == CVarTableExpression::kCurrentTable &&
        tables.GetContextCount() == 0)
        return;
    BeginIteration(tables, designation);
    // From here on this object owes the removal of one level. Next clears the flag when
    // NextIteration has removed it at the end, which keeps the destructor from ending an outer
    // level.
    m_active = true;
}
