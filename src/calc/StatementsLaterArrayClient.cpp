/*
 * Holds the data of three statements: a program with a kind and a seconds expression, an array
 * declaration with an element type and a designation, and a client dropout that is just a kind.
 * Their numeric codes are range-checked on loading, before they reach a member. The first two also
 * read all their parts into locals and assign them last, so a failed load leaves the statement
 * unchanged.
 */
#include "calc/StatementsLaterArrayClient.h"

#include "calc/CalcExpression.h"
#include "calc/CalcOwnedObjects.h"
#include "calc/CalcProgram.h"
#include "calc/CalcVisitors.h"
#include "calc/Value.h"
#include "calc/VarTableExpression.h"

// Not built yet: queuing, declaring arrays, checking and collecting. Until they are, these
// statements do nothing and never pass their check.

VX_IMPLEMENT_CLASS(CStatementLATER, CCalcStatement)

CStatementLATER::CStatementLATER() : CStatementLATER(kOnce, nullptr, nullptr) {}

// Takes ownership of seconds and program. The kind is not checked here as it is on loading, so the
// caller must keep it within kOnce to kRepeat.
CStatementLATER::CStatementLATER(int32_t kind, CCalcExpression* seconds, CCalcProgram* program)
    : m_kind(kind), m_seconds(seconds), m_program(ProgramOrEmpty(program))
{
}

// The kind is a plain number and is copied; the expression and the program are cloned, so the copy
// owns its own.
CStatementLATER::CStatementLATER(const CStatementLATER& source)
    : CCalcStatement(source), m_kind(source.m_kind), m_seconds(CloneOwned(source.m_seconds)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementLATER::~CStatementLATER() = default;

CStatementLATER* CStatementLATER::Clone() const { return new CStatementLATER(*this); }

void CStatementLATER::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_kind);
        StoreObject(ar, m_seconds.get());
        m_program->Serialize(ar);
        return;
    }
    // A kind added beyond kRepeat needs this upper limit moved too, or its statements could be
    // stored but not loaded again.
    const int32_t kind = ReadInt32InRange(ar, kOnce, kRepeat);
    auto seconds = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    // All reads are done and nothing from here on throws, so the three members change together.
    m_kind = kind;
    m_seconds = std::move(seconds);
    m_program = std::move(program);
}

void CStatementLATER::Execute(CMultiVarTable&) const {}

bool CStatementLATER::Check(CMultiVarTable&) const { return false; }

void CStatementLATER::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementLATER::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementArray, CCalcStatement)

CStatementArray::CStatementArray() : m_typeCode(kTypeReal) {}

// Takes ownership of the designation, which should be an iterator: loading refuses any other.
CStatementArray::CStatementArray(int32_t typeCode, CVarTableExpression* designation)
    : m_typeCode(typeCode), m_designation(designation)
{
}

CStatementArray::CStatementArray(const CStatementArray& source)
    : CCalcStatement(source), m_typeCode(source.m_typeCode),
      m_designation(CloneOwned(source.m_designation))
{
}

CStatementArray::~CStatementArray() = default;

CStatementArray* CStatementArray::Clone() const { return new CStatementArray(*this); }

void CStatementArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_typeCode);
        StoreObject(ar, m_designation.get());
        return;
    }
    // Element types run from 1 (real) to 5 (color). Code 0 and the check-only codes 6 to 8 cannot
    // type an array element.
    const int32_t typeCode = ReadInt32InRange(ar, kTypeReal, kTypeColor);
    auto designation = LoadRequired<CVarTableExpression>(ar);
    // Tested while the designation is still in a local: when refused, it is destroyed with the
    // exception and the old one stays.
    if (!designation->IsIterator())
        throw CArchiveException(CArchiveException::badSchema, "array without bounds");
    m_typeCode = typeCode;
    m_designation = std::move(designation);
}

void CStatementArray::Execute(CMultiVarTable&) const {}

void CStatementArray::ExecuteCompiled(CMultiVarTable&) const {}

bool CStatementArray::Check(CMultiVarTable&) const { return false; }

void CStatementArray::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

void CStatementArray::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementClientDropout, CCalcStatement)

CStatementClientDropout::CStatementClientDropout() : CStatementClientDropout(kRelease) {}

CStatementClientDropout::CStatementClientDropout(int32_t kind) : m_kind(kind) {}

CStatementClientDropout* CStatementClientDropout::Clone() const
{
    // There are no owned nodes to clone, so a member-wise copy is enough.
    return new CStatementClientDropout(*this);
}

void CStatementClientDropout::Serialize(CVersionArchive& ar)
{
    // The kind is the whole record. When the read throws, the assignment does not happen and the
    // old kind remains.
    if (ar.IsStoring())
        ar.WriteInt32(m_kind);
    else
        m_kind = ReadInt32InRange(ar, kRelease, kReplace);
}

// Not built yet: removing the client (the session's part) and the check. Until they are,
// nothing happens and the check fails.
void CStatementClientDropout::Execute(CMultiVarTable&) const {}

bool CStatementClientDropout::Check(CMultiVarTable&) const { return false; }

void CStatementClientDropout::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
