/*
 * Keeps the condition of a runnable element, and the code of a program, as text, as its parse and
 * as a compiled form made from the parse. Setters replace text and parse together and clear the
 * compiled mark, so that the next Precompile works again. Copies take the text and a clone of the
 * parse and start uncompiled; each derived CopyFrom leaves the condition to the base version.
 */
#include "treatment/elements/Programs.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "treatment/elements/ElementConditions.h"
#include "treatment/elements/ParsedTexts.h"

VX_IMPLEMENT_CLASS(EEXAnyProgram, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXProgram, EEXAnyProgram)
VX_IMPLEMENT_CLASS(EEXExternalProgram, EEXAnyProgram)
VX_IMPLEMENT_CLASS(EEXTableDumper, EEXAnyProgram)
VX_IMPLEMENT_CLASS(EEXTableLoader, EEXAnyProgram)

// ---- EEXAnyProgram ------------------------------------------------------------------------------

EEXAnyProgram::EEXAnyProgram() = default;

EEXAnyProgram::~EEXAnyProgram() = default;

EEXAnyProgram* EEXAnyProgram::Clone() const
{
    auto copy = std::make_unique<EEXAnyProgram>();
    copy->CopyFrom(*this);
    return copy.release();
}

void EEXAnyProgram::SetCondition(const std::string& condition)
{
    m_condition = condition;
    m_parsedCondition = ParseOptionalExpression(condition);
    // Precompile keeps a compiled form that exists, so leaving this one would go on testing the
    // old condition.
    m_precompiledCondition.reset();
    SetPrecompiled(false);
}

void EEXAnyProgram::DeleteParsedExpressions()
{
    m_parsedCondition.reset();
    m_precompiledCondition.reset();
    SetPrecompiled(false);
}

void EEXAnyProgram::Precompile(CMultiVarTable& tables, int32_t /*mode*/)
{
    if (IsPrecompiled())
        return;
    // DeleteParsedExpressions leaves the text, from which the parse is rebuilt here. A text that
    // does not parse stays null and compiles like an empty condition, to constant true.
    if (!m_condition.empty() && !m_parsedCondition)
        m_parsedCondition = ParseOptionalExpression(m_condition);
    if (!m_precompiledCondition)
        m_precompiledCondition = CompileConditionOrTrue(m_parsedCondition.get(), tables);
    SetPrecompiled(true);
}

void EEXAnyProgram::CopyFrom(const EEXAnyProgram& source)
{
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
    // Qualified, so that it drops only the condition's forms on a derived element too. Without the
    // self test above, it would delete the very parse that is cloned below.
    EEXAnyProgram::DeleteParsedExpressions();
    m_condition = source.m_condition;
    m_parsedCondition = CloneExpression(source.m_parsedCondition.get());
}

// ---- EEXProgram ---------------------------------------------------------------------------------

EEXProgram::EEXProgram() : m_parsedProgram(NewEmptyProgram()) {}

// The base starts empty because its unique_ptr members leave it without a copy constructor;
// CopyFrom then fills the fields.
EEXProgram::EEXProgram(const EEXProgram& other) : EEXAnyProgram(), table(), ownervariable()
{
    CopyFrom(other);
}

EEXProgram& EEXProgram::operator=(const EEXProgram& other)
{
    CopyFrom(other);
    return *this;
}

EEXProgram::~EEXProgram() = default;

void EEXProgram::CopyFrom(const EEXProgram& other)
{
    if (&other == this)
        return;
    DeleteParsedExpressions();
    EEXAnyProgram::CopyFrom(other);
    table = other.table;
    ownervariable = other.ownervariable;
    m_programText = other.m_programText;
    m_parsedProgram = CloneProgram(other.m_parsedProgram.get());
}

void EEXProgram::SetProgramText(const std::string& text)
{
    m_programText = text;
    m_parsedProgram = ParseElementProgram(text);
    SetPrecompiled(false);
}

void EEXProgram::DeleteParsedExpressions()
{
    EEXAnyProgram::DeleteParsedExpressions();
    // The program text stays, but Precompile rebuilds only the condition from its text: the
    // program does nothing when run until it gets a parse again.
    m_parsedProgram.reset();
}

void EEXProgram::Precompile(CMultiVarTable& tables, int32_t mode)
{
    // Tested before the base call, because the base sets the same mark and a later test would skip
    // the program.
    if (IsPrecompiled())
        return;
    EEXAnyProgram::Precompile(tables, mode);
    if (m_parsedProgram)
        m_parsedProgram->Compile(tables);
}

// ---- EEXExternalProgram, EEXTableDumper, EEXTableLoader ----------------------------------------

void EEXExternalProgram::CopyFrom(const EEXExternalProgram& other)
{
    if (&other == this)
        return;
    EEXAnyProgram::CopyFrom(other);
    runonclient = other.runonclient;
    startnewprogram = other.startnewprogram;
    commandline = other.commandline;
    currentdirectory = other.currentdirectory;
}

void EEXTableDumper::CopyFrom(const EEXTableDumper& other)
{
    if (&other == this)
        return;
    EEXAnyProgram::CopyFrom(other);
    outputfilename = other.outputfilename;
    tabledescriptions = other.tabledescriptions;
}

EEXTableLoader* EEXTableLoader::Clone() const
{
    // Until release, the unique_ptr frees the copy if CopyFrom throws; afterwards the caller owns
    // it.
    auto copy = std::make_unique<EEXTableLoader>();
    copy->CopyFrom(*this);
    return copy.release();
}

void EEXTableLoader::CopyFrom(const EEXTableLoader& other)
{
    if (&other == this)
        return;
    EEXAnyProgram::CopyFrom(other);
    inputreplacefilename = other.inputreplacefilename;
    inputappendfilename = other.inputappendfilename;
    inputmodifyfilename = other.inputmodifyfilename;
    inputmodifyfilekeyvars = other.inputmodifyfilekeyvars;
}
