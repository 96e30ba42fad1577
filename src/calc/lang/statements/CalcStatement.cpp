/*
 * Implements the statement base, whose operations do nothing or succeed, and the assignment of an
 * expression to a variable or array element. An assignment evaluates its expression into a
 * temporary value of the expression's type and then stores that in the target. Compile replaces
 * this with a typed form bound to the target's place in the tables, or with a form that calls back
 * the interpreter. ExecuteCompiled uses whichever form exists and otherwise interprets, until
 * ReleaseCompiled drops it.
 */
#include "calc/lang/statements/CalcStatement.h"

#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/PrecompiledStatement.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/lang/terminals/PrecompiledArrayInfo.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "platform/Format.h"

VX_IMPLEMENT_CLASS(CCalcStatement, EEXObject)

void CCalcStatement::Serialize(CVersionArchive&) {}

CCalcStatement* CCalcStatement::Clone() const { return new CCalcStatement(*this); }

void CCalcStatement::Execute(CMultiVarTable&) const {}

// A statement class that overrides only Execute therefore still runs inside a compiled program.
void CCalcStatement::ExecuteCompiled(CMultiVarTable& tables) const { Execute(tables); }

// Success is the neutral answer, because a program's check stops at the first false.
bool CCalcStatement::Check(CMultiVarTable&) const { return true; }

void CCalcStatement::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CCalcStatement::Compile(CMultiVarTable&) {}

void CCalcStatement::ReleaseCompiled() {}

void CCalcStatement::Accept(CCalcProgram_visitor&) {}

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementAssignment, CCalcStatement)

CStatementAssignment::CStatementAssignment() = default;

// Takes ownership of both objects; the caller must not delete them.
CStatementAssignment::CStatementAssignment(CCalcVar* target, CCalcExpression* expression)
    : m_target(target), m_expression(expression)
{
}

// Clones both parts, so the copies share no tree nodes. The compiled form is left out because it
// belongs to the source: the default form even holds the source's address.
CStatementAssignment::CStatementAssignment(const CStatementAssignment& source)
    : CCalcStatement(source),
      m_target(CloneOwned(source.m_target)),
      m_expression(CloneOwned(source.m_expression))
{
}

std::atomic<uint64_t> CStatementAssignment::s_compiledFormChanges{0};

void CStatementAssignment::CountCompiledFormChange()
{
    // Relaxed order is enough for a count: no increment is lost between threads, but the counter
    // orders no other memory accesses.
    s_compiledFormChanges.fetch_add(1, std::memory_order_relaxed);
}

// A form that dies with its statement counts as a change too. After ReleaseCompiled m_compiled is
// null, so the same form is not counted twice.
CStatementAssignment::~CStatementAssignment()
{
    if (m_compiled)
        CountCompiledFormChange();
}

CStatementAssignment* CStatementAssignment::Clone() const
{
    return new CStatementAssignment(*this);
}

void CStatementAssignment::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_target.get());
        StoreObject(ar, m_expression.get());
        return;
    }
    // Both parts are read into locals in the order they were stored. If reading either one throws,
    // the statement keeps its old parts and its compiled form.
    auto target = LoadRequired<CCalcVar>(ar);
    auto expression = LoadRequired<CCalcExpression>(ar);
    // The compiled form was built from the old parts, so it goes before they are replaced.
    ReleaseCompiled();
    m_target = std::move(target);
    m_expression = std::move(expression);
}

void CStatementAssignment::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// Checks the expression first, then whether the target accepts its type, then whether it may be
// written in this set. Only when all pass is the assignment carried out, so a successful check
// changes the tables.
bool CStatementAssignment::Check(CMultiVarTable& tables) const
{
    // Only a default-constructed statement lacks its parts.
    if (!m_target || !m_expression || !m_expression->Check(tables))
        return false;
    const int32_t type = m_expression->GetType(tables);
    if (!m_target->CheckAssignable(type, tables))
        return false;
    if (!m_target->IsAssignableIn(tables)) {
        CurrentSourceLine() = m_target->GetLine();
        ShowMessage(StrFormat("Variable \"%s\" is read only.", m_target->GetName().c_str()));
        return false;
    }
    // A value without type would make a variable without type.
    const std::unique_ptr<CValue> value(CreateValue(type));
    if (!value) {
        CurrentSourceLine() = m_target->GetLine();
        ShowMessage(StrFormat("Variable \"%s\" cannot take a value without type.",
                              m_target->GetName().c_str()));
        return false;
    }
    // Declares the variable in the checked set.
    m_expression->Evaluate(tables, *value);
    // Later checks depend on this store: after a = 1, checking b = a must find a in the set to
    // know the type of the expression.
    m_target->SetValue(tables, *value);
    return true;
}

void CStatementAssignment::Execute(CMultiVarTable& tables) const
{
    if (!m_target || !m_expression)
        return;
    // An expression whose type cannot be found here (a variable this set lacks) assigns
    // nothing rather than a value without type.
    const std::unique_ptr<CValue> value(CreateValue(m_expression->GetType(tables)));
    if (!value)
        return;
    // The expression is evaluated completely before the target is written, so x = x + 1 with x at
    // 4 reads 4 and then stores 5.
    m_expression->Evaluate(tables, *value);
    m_target->SetValue(tables, *value);
}

void CStatementAssignment::ExecuteCompiled(CMultiVarTable& tables) const
{
    // Not compiled (or released): the interpreter runs the statement.
    if (m_compiled)
        m_compiled->Execute(tables);
    else
        Execute(tables);
}

void CStatementAssignment::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    if (!m_target || !m_expression)
        return;
    m_target->CollectVariables(collector, source);
    m_expression->CollectVariables(collector, source);
}

namespace {
// The typed assignment of the expression's type, when the expression compiles to it.
std::unique_ptr<CPrecompiledStatement> CompileAssignment(std::unique_ptr<CPrecompiledLValue> target,
                                                         const CCalcExpression& expression,
                                                         CMultiVarTable& tables)
{
    // The expression's type chooses, not the target's: the cell converts or refuses.
    switch (expression.GetType(tables)) {
    // In each typed case a null result from the expression's compiler leaves the switch with
    // nothing built. The target is moved only once the value exists.
    case kTypeReal:
        if (CPrecompiledRealPtr value{expression.CompileReal(tables)})
            return std::make_unique<CPrecompiledStatementAssignmentReal>(std::move(target),
                                                                         std::move(value));
        break;
    case kTypeString:
        if (CPrecompiledStringPtr value{expression.CompileString(tables)})
            return std::make_unique<CPrecompiledStatementAssignmentString>(std::move(target),
                                                                           std::move(value));
        break;
    case kTypeBoolean:
        if (CPrecompiledBooleanPtr value{expression.CompileBoolean(tables)})
            return std::make_unique<CPrecompiledStatementAssignmentBoolean>(std::move(target),
                                                                            std::move(value));
        break;
    case kTypeColor:
        if (CPrecompiledColorPtr value{expression.CompileColor(tables)})
            return std::make_unique<CPrecompiledStatementAssignmentColor>(std::move(target),
                                                                          std::move(value));
        break;
    default:
        // An int expression or one without type runs through the interpreter.
        break;
    }
    // Null is not an error here; Compile answers it with the interpreter form.
    return nullptr;
}
}  // namespace

// Once this returns, m_compiled is set, either to a typed form or to the default one. If compiling
// throws, it stays null and ExecuteCompiled interprets the statement.
void CStatementAssignment::Compile(CMultiVarTable& tables)
{
    if (m_compiled)
        return;
    if (m_target && m_expression) {
        // The target is bound first; without it the expression is not compiled at all.
        if (std::unique_ptr<CPrecompiledLValue> target{CompileTarget(tables)})
            m_compiled = CompileAssignment(std::move(target), *m_expression, tables);
    }
    // A target that cannot be bound (a variable that does not exist yet) is written by the
    // interpreter, which creates it in the table of the reference's level.
    if (!m_compiled)
        m_compiled = std::make_unique<CPrecompiledStatementDefault>(this);
    // A second, non-owning pointer to the same form. It is valid only while m_compiled holds that
    // form, so both must change together.
    m_directCompiled = m_compiled.get();
}

void CStatementAssignment::ReleaseCompiled()
{
    // Cleared before the form is destroyed, so that it never points to a deleted object.
    m_directCompiled = nullptr;
    if (!m_compiled)
        return;
    // Reached only when a form existed, so repeated releases do not raise the count.
    CountCompiledFormChange();
    m_compiled->Release();
    m_compiled.reset();
}

// Returns null when the target has no place in the tables yet, which sends the whole assignment to
// the interpreter.
std::unique_ptr<CPrecompiledLValue> CStatementAssignment::CompileTarget(CMultiVarTable& tables)
{
    if (!m_target)
        return nullptr;
    // The cast is unchecked: it relies on every target that is not simple being a CCalcArrayVar.
    // Another kind of target needs its own branch before this one.
    if (!m_target->IsSimple()) {
        const auto& element = static_cast<const CCalcArrayVar&>(*m_target);
        std::unique_ptr<CPrecompiledArrayInfo> info = CompileArrayElement(
            tables, element.GetName(), element.GetIndexExpression(), element.GetLevel());
        if (!info)
            return nullptr;
        return std::make_unique<CPrecompiledLValueArray>(std::move(info));
    }
    // ResolveVariable fills these. The type found is not used afterwards, since the expression's
    // type selects the form.
    CVarTable* table = nullptr;
    int contextIndex = -1, column = -1, type = kTypeNone;
    if (!tables.ResolveVariable(m_target->GetName(), m_target->GetLevel(), table, contextIndex,
                                column, type))
        return nullptr;
    // The table binding and the column are fixed now, not looked up by each run. They fit only the
    // table structure seen here, which is why CCalcProgram::ExecuteCompiled compares structure
    // generations before it runs compiled statements.
    return std::make_unique<CPrecompiledLValueSimple>(tables.BindTable(table, contextIndex),
                                                      m_target->GetName(), column);
}
