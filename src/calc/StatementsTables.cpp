/*
 * Gives the do and new statements their common part: a table designation and a body program, with
 * ownership, copying, archiving and release. The two subclasses add cloning and visiting under
 * their own type and inherit the archive layout, so both store the same fields. Loading tests the
 * designation before it reads the body and changes the statement last.
 */
#include "calc/StatementsTables.h"

#include "calc/CalcOwnedObjects.h"
#include "calc/CalcProgram.h"
#include "calc/CalcVisitors.h"
#include "calc/VarTableExpression.h"

CTableStatement::CTableStatement() : CTableStatement(nullptr, nullptr) {}

// Takes ownership of both arguments. A null designation becomes a default one and a null program
// goes through ProgramOrEmpty; the default constructor passes two nulls and relies on this.
CTableStatement::CTableStatement(CVarTableExpression* designation, CCalcProgram* program)
    : m_designation(designation ? designation : new CVarTableExpression),
      m_program(ProgramOrEmpty(program))
{
}

CTableStatement::CTableStatement(const CTableStatement& source)
    : CCalcStatement(source), m_designation(CloneOwned(source.m_designation)),
      m_program(CloneOwned(source.m_program))
{
}

CTableStatement::~CTableStatement() = default;

void CTableStatement::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_designation.get());
        m_program->Serialize(ar);
        return;
    }
    auto designation = LoadRequired<CVarTableExpression>(ar);
    // Only the current or a named table can be worked on record by record.
    if (designation->GetKind() != CVarTableExpression::kCurrentTable &&
        designation->GetKind() != CVarTableExpression::kNamedTable)
        throw CArchiveException(CArchiveException::badSchema, "designation is no table");
    // The body follows the designation in the archive and is read only once that has been
    // accepted.
    auto program = LoadProgramInPlace(ar);
    // Must run while m_program is still the old body, which the move below destroys.
    ReleaseCompiled();
    m_designation = std::move(designation);
    m_program = std::move(program);
}

void CTableStatement::ReleaseCompiled() { m_program->ReleaseCompiled(); }

// Not built yet: iterating over the records, checking, collecting and compiling. Until they
// are, do and new do nothing and never pass their check.

VX_IMPLEMENT_CLASS(CStatementDO, CCalcStatement)

CStatementDO::CStatementDO() = default;

CStatementDO::CStatementDO(CVarTableExpression* designation, CCalcProgram* program)
    : CTableStatement(designation, program)
{
}

// Each subclass needs its own Clone, because *this must have the concrete type for the copy to
// remain the same kind of statement.
CStatementDO* CStatementDO::Clone() const { return new CStatementDO(*this); }

void CStatementDO::Execute(CMultiVarTable&) const {}

void CStatementDO::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementDO::Check(CMultiVarTable&) const { return false; }

void CStatementDO::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementDO::Compile(CMultiVarTable&) {}

void CStatementDO::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementNEW, CCalcStatement)

CStatementNEW::CStatementNEW() = default;

CStatementNEW::CStatementNEW(CVarTableExpression* designation, CCalcProgram* program)
    : CTableStatement(designation, program)
{
}

CStatementNEW* CStatementNEW::Clone() const { return new CStatementNEW(*this); }

void CStatementNEW::Execute(CMultiVarTable&) const {}

void CStatementNEW::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementNEW::Check(CMultiVarTable&) const { return false; }

void CStatementNEW::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementNEW::Compile(CMultiVarTable&) {}

void CStatementNEW::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
