/*
 * Supplies the neutral defaults of the statement base class and the ownership, copying and
 * archiving of an assignment. The base methods write nothing, change nothing and pass the check,
 * so a derived statement overrides just what it needs. An assignment owns a target variable and an
 * expression, stored and loaded in that order.
 */
#include "calc/CalcStatement.h"

#include "calc/CalcOwnedObjects.h"
#include "calc/CalcTerminals.h"
#include "calc/CalcVisitors.h"

VX_IMPLEMENT_CLASS(CCalcStatement, EEXObject)

void CCalcStatement::Serialize(CVersionArchive&) {}

CCalcStatement* CCalcStatement::Clone() const { return new CCalcStatement(*this); }

void CCalcStatement::Execute(CMultiVarTable&) const {}

// Falls back to tree execution, so a statement that overrides Execute alone does the same work
// through either entry.
void CCalcStatement::ExecuteCompiled(CMultiVarTable& tables) const { Execute(tables); }

bool CCalcStatement::Check(CMultiVarTable&) const { return true; }

void CCalcStatement::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CCalcStatement::Compile(CMultiVarTable&) {}

void CCalcStatement::ReleaseCompiled() {}

void CCalcStatement::Accept(CCalcProgram_visitor&) {}

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementAssignment, CCalcStatement)

CStatementAssignment::CStatementAssignment() = default;

CStatementAssignment::CStatementAssignment(CCalcVar* target, CCalcExpression* expression)
    : m_target(target), m_expression(expression)
{
}

// Each part is cloned, so the copy shares no node with its source and the two can be destroyed
// independently.
CStatementAssignment::CStatementAssignment(const CStatementAssignment& source)
    : CCalcStatement(source), m_target(CloneOwned(source.m_target)),
      m_expression(CloneOwned(source.m_expression))
{
}

CStatementAssignment::~CStatementAssignment() = default;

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
    // Both parts go into locals first, so an exception from either read leaves the old target and
    // expression in place.
    auto target = LoadRequired<CCalcVar>(ar);
    auto expression = LoadRequired<CCalcExpression>(ar);
    ReleaseCompiled();
    m_target = std::move(target);
    m_expression = std::move(expression);
}

// Each concrete statement repeats this line, because *this must have the concrete type to select
// its Visit.
void CStatementAssignment::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// Not built yet: running, checking, collecting and compiling. Until they are, an assignment
// does nothing and never passes its check.
void CStatementAssignment::Execute(CMultiVarTable&) const {}

void CStatementAssignment::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementAssignment::Check(CMultiVarTable&) const { return false; }

void CStatementAssignment::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementAssignment::Compile(CMultiVarTable&) {}

void CStatementAssignment::ReleaseCompiled() {}

CPrecompiledLValue* CStatementAssignment::CompileTarget(CMultiVarTable&) { return nullptr; }
