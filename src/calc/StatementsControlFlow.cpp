/*
 * Holds the structure of the if, while, repeat and for statements: ownership of their parts, deep
 * copies, archiving and release of compiled state. Each owns a body program that the code uses
 * without a null check, while the condition or range is null after default construction. Loading
 * reads the parts into locals in stored order, releases compiled state and then moves the new
 * parts in, so a read that throws leaves the statement as it was. The branches of an if form a
 * chain through the else part, handled by recursion.
 */
#include "calc/StatementsControlFlow.h"

#include "calc/CalcOwnedObjects.h"
#include "calc/CalcProgram.h"
#include "calc/CalcExpression.h"
#include "calc/CalcVisitors.h"
#include "calc/VarTableExpression.h"

// Not built yet: running, checking, collecting and compiling. Until they are, these statements
// do nothing and never pass their check.

VX_IMPLEMENT_CLASS(CStatementIF, CCalcStatement)

CStatementIF::CStatementIF() : m_program(new CCalcProgram) {}

// Takes ownership of all three parts. The program goes through ProgramOrEmpty because m_program is
// dereferenced unchecked later; a null elsePart ends the chain.
CStatementIF::CStatementIF(CCalcExpression* condition, CCalcProgram* program,
                           CStatementIF* elsePart)
    : m_condition(condition), m_program(ProgramOrEmpty(program)), m_elsePart(elsePart)
{
}

// Cloning the else part comes back to this constructor, so a chain of three branches yields three
// new nodes with their own conditions and programs.
CStatementIF::CStatementIF(const CStatementIF& source)
    : CCalcStatement(source), m_condition(CloneOwned(source.m_condition)),
      m_program(CloneOwned(source.m_program)), m_elsePart(CloneOwned(source.m_elsePart))
{
}

CStatementIF::~CStatementIF() = default;

CStatementIF* CStatementIF::Clone() const { return new CStatementIF(*this); }

void CStatementIF::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_condition.get());
        // The body is written in place, without the object record that StoreObject makes for the
        // other parts. LoadProgramInPlace is the matching read, so the two must change together.
        m_program->Serialize(ar);
        StoreObject(ar, m_elsePart.get());
        return;
    }
    // Loaded as optional, unlike the condition of a loop: an else branch is itself a CStatementIF,
    // and one without a test has no condition.
    auto condition = LoadOwned<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    // Loading the else part runs this method again for the next branch, until a null part ends the
    // chain.
    auto elsePart = LoadOwned<CStatementIF>(ar);
    // Works on the old program and else chain, so it has to come before the moves that destroy
    // them. By now all three reads have succeeded.
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
    m_elsePart = std::move(elsePart);
}

void CStatementIF::Execute(CMultiVarTable&) const {}

void CStatementIF::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementIF::Check(CMultiVarTable&) const { return false; }

void CStatementIF::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementIF::Compile(CMultiVarTable&) {}

// Releases this branch and then follows the chain, so one call on the first if reaches the program
// of each later branch.
void CStatementIF::ReleaseCompiled()
{
    m_program->ReleaseCompiled();
    if (m_elsePart)
        m_elsePart->ReleaseCompiled();
}

void CStatementIF::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementWHILE, CCalcStatement)

CStatementWHILE::CStatementWHILE() : m_program(new CCalcProgram) {}

// A null program is handled by ProgramOrEmpty; a null condition is kept as null.
CStatementWHILE::CStatementWHILE(CCalcExpression* condition, CCalcProgram* program)
    : m_condition(condition), m_program(ProgramOrEmpty(program))
{
}

CStatementWHILE::CStatementWHILE(const CStatementWHILE& source)
    : CCalcStatement(source), m_condition(CloneOwned(source.m_condition)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementWHILE::~CStatementWHILE() = default;

CStatementWHILE* CStatementWHILE::Clone() const { return new CStatementWHILE(*this); }

void CStatementWHILE::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_condition.get());
        m_program->Serialize(ar);
        return;
    }
    // The order must match the storing branch above: condition, then body.
    auto condition = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    // Applies to the body about to be replaced, not to the one just read.
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
}

void CStatementWHILE::Execute(CMultiVarTable&) const {}

void CStatementWHILE::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementWHILE::Check(CMultiVarTable&) const { return false; }

void CStatementWHILE::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementWHILE::Compile(CMultiVarTable&) {}

void CStatementWHILE::ReleaseCompiled() { m_program->ReleaseCompiled(); }

void CStatementWHILE::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementREPEAT, CCalcStatement)

CStatementREPEAT::CStatementREPEAT() : m_program(new CCalcProgram) {}

// Takes the body first and the condition second, the reverse of the while constructor.
CStatementREPEAT::CStatementREPEAT(CCalcProgram* program, CCalcExpression* condition)
    : m_program(ProgramOrEmpty(program)), m_condition(condition)
{
}

CStatementREPEAT::CStatementREPEAT(const CStatementREPEAT& source)
    : CCalcStatement(source), m_program(CloneOwned(source.m_program)),
      m_condition(CloneOwned(source.m_condition))
{
}

CStatementREPEAT::~CStatementREPEAT() = default;

CStatementREPEAT* CStatementREPEAT::Clone() const { return new CStatementREPEAT(*this); }

void CStatementREPEAT::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        // The condition is written before the body, although the constructor takes them the other
        // way round. The fields thus have the same order as those of a while.
        StoreObject(ar, m_condition.get());
        m_program->Serialize(ar);
        return;
    }
    auto condition = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    // The old body must still be in place here; after the moves it no longer exists.
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
}

void CStatementREPEAT::Execute(CMultiVarTable&) const {}

void CStatementREPEAT::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementREPEAT::Check(CMultiVarTable&) const { return false; }

void CStatementREPEAT::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementREPEAT::Compile(CMultiVarTable&) {}

void CStatementREPEAT::ReleaseCompiled() { m_program->ReleaseCompiled(); }

void CStatementREPEAT::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementFOR, CCalcStatement)

CStatementFOR::CStatementFOR() : m_program(new CCalcProgram) {}

// Takes ownership of both. The range is not tested here as it is on loading, so the caller must
// pass an iterator with a variable.
CStatementFOR::CStatementFOR(CVarTableExpression* range, CCalcProgram* program)
    : m_range(range), m_program(ProgramOrEmpty(program))
{
}

CStatementFOR::CStatementFOR(const CStatementFOR& source)
    : CCalcStatement(source), m_range(CloneOwned(source.m_range)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementFOR::~CStatementFOR() = default;

CStatementFOR* CStatementFOR::Clone() const { return new CStatementFOR(*this); }

void CStatementFOR::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_range.get());
        m_program->Serialize(ar);
        return;
    }
    auto range = LoadRequired<CVarTableExpression>(ar);
    // The loop runs over its variable reference: a range without one cannot run.
    if (!range->IsIterator() || !range->GetVariable())
        throw CArchiveException(CArchiveException::badSchema, "for range is no loop");
    // The body is read only after the range has passed its test, so a refused range ends loading
    // with the old parts untouched.
    auto program = LoadProgramInPlace(ar);
    // Frees what the old range and body hold; the new range is still in its local and is not
    // affected.
    ReleaseCompiled();
    m_range = std::move(range);
    m_program = std::move(program);
}

void CStatementFOR::Execute(CMultiVarTable&) const {}

void CStatementFOR::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementFOR::Check(CMultiVarTable&) const { return false; }

void CStatementFOR::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementFOR::Compile(CMultiVarTable&) {}

void CStatementFOR::ReleaseCompiled()
{
    // The range is null after default construction, and Serialize comes here in that state when it
    // fills a new statement.
    if (m_range)
        m_range->FreeCompiled();
    m_program->ReleaseCompiled();
}

void CStatementFOR::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
