#include "calc/lang/statements/CalcProgram.h"

#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/PrecompiledStatement.h"
#include "calc/lang/statements/ProgramCode.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcProgram, EEXObArray)

CCalcProgram::CCalcProgram(const CCalcProgram& source) : EEXObArray(source) {}

CCalcProgram::CCalcProgram() = default;

CCalcProgram::~CCalcProgram() = default;

CCalcProgram* CCalcProgram::Clone() const { return new CCalcProgram(*this); }

void CCalcProgram::Serialize(CVersionArchive& ar)
{
    if (ar.IsLoading()) {
        ReleaseCompiled();
        m_compiled = 0;
    }
    EEXObArray::Serialize(ar);
    if (ar.IsLoading()) {
        for (const EEXObject* element : *this) {
            if (!dynamic_cast<const CCalcStatement*>(element)) {
                DeleteAll();
                throw CArchiveException(CArchiveException::badClass, "not a statement");
            }
        }
    }
}

CCalcStatement* CCalcProgram::GetStatement(int index) const
{
    return static_cast<CCalcStatement*>(GetAt(index));
}

void CCalcProgram::Execute(CMultiVarTable& tables) const
{
    for (int i = 0; i < GetSize(); ++i)
        GetStatement(i)->Execute(tables);
}

void CCalcProgram::ExecuteCompiled(CMultiVarTable& tables) const
{
    // Compiled against tables that have since been replaced, or against another set: the
    // compiled forms may not run (PrecompiledBinding.h). A statement that is not compiled runs
    // with the interpreter.
    if (m_compiled && m_compiledGeneration != tables.GetStructureGeneration()) {
        tables.ReportStaleCompiledCode();
        return;
    }
    // The statements run in a bound run of the program (PrecompiledBinding.h): the bindings
    // of its cells are checked once for the run, not at every read and store. A statement that
    // ended the run (it changed a context stack or moved cells) is followed by the run's
    // checks again.
    CBoundRunScope run(tables, m_run);
    if (m_compiled) {
        // Its runs of assignments of numbers as register code (ProgramCode.h).
        if (!m_code || !m_code->Fits(*this))
            m_code = std::make_unique<CProgramCode>(*this);
        m_code->Execute(*this, tables, run);
        return;
    }
    for (int i = 0; i < GetSize(); ++i) {
        run.Resume();
        const CCalcStatement* statement = GetStatement(i);
        if (const CPrecompiledStatement* compiled = statement->GetDirectCompiled())
            compiled->Execute(tables);
        else
            statement->ExecuteCompiled(tables);
    }
}

void CCalcProgram::Append(CCalcProgram& other)
{
    if (&other == this)
        return;
    for (EEXObject* statement : other)
        Add(statement);
    other.RemoveAll();
}

bool CCalcProgram::Check(CMultiVarTable& tables) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (!GetStatement(i)->Check(tables))
            return false;
    return true;
}

bool CCalcProgram::CheckDefines(const std::string& variableName, CMultiVarTable& tables) const
{
    if (!Check(tables))
        return false;
    if (tables.GetVariableCell(variableName, 0, false))
        return true;
    ShowMessage("You must define variable: " + variableName);
    return false;
}

void CCalcProgram::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    for (int i = 0; i < GetSize(); ++i)
        GetStatement(i)->CollectVariables(collector, source);
}

void CCalcProgram::Compile(CMultiVarTable& tables)
{
    if (m_compiled)
        return;
    try {
        for (int i = 0; i < GetSize(); ++i)
            GetStatement(i)->Compile(tables);
    } catch (...) {
        // Nothing stays half compiled.
        for (int i = 0; i < GetSize(); ++i)
            GetStatement(i)->ReleaseCompiled();
        throw;
    }
    m_compiledGeneration = tables.GetStructureGeneration();
    m_run = CPrecompiledRunBinding();
    m_code.reset();
    m_compiled = 1;
}

void CCalcProgram::ReleaseCompiled()
{
    if (!m_compiled)
        return;
    m_code.reset();
    for (int i = 0; i < GetSize(); ++i)
        GetStatement(i)->ReleaseCompiled();
    m_compiled = 0;
}

std::unique_ptr<CCalcProgram> ProgramOrEmpty(CCalcProgram* program)
{
    return std::unique_ptr<CCalcProgram>(program ? program : new CCalcProgram);
}

std::unique_ptr<CCalcProgram> LoadProgramInPlace(CVersionArchive& ar)
{
    auto program = std::make_unique<CCalcProgram>();
    CTreeNestingGuard nesting(ar);
    program->Serialize(ar);
    return program;
}
