// Running the program elements: conditions, the runs of programs and external programs, and the
// declaration pass of a program (Programs.h); the context its table gives it there is set in
// plots/ProgramTableContexts.cpp.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/front/StringParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/services/SystemHelpers.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ProgramContexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"

// ---- Conditions and runs ------------------------------------------------------------------------

bool EEXAnyProgram::EvaluateCondition(CMultiVarTable& tables)
{
    if (!m_parsedCondition)
        return true;
    if (m_precompiledCondition)
        return m_precompiledCondition->Evaluate(tables) != 0;
    return m_parsedCondition->EvaluateBoolean(tables);
}

bool EEXAnyProgram::EvaluatePrecompiledCondition(CMultiVarTable& tables)
{
    // A condition that could not be compiled (it has no truth value, or the element was never
    // compiled) is not evaluated from a form that does not exist.
    if (m_precompiledCondition)
        return m_precompiledCondition->Evaluate(tables) != 0;
    return EvaluateCondition(tables);
}

void EEXAnyProgram::Run(CMultiVarTable&) {}

void EEXAnyProgram::RunPrecompiled(CMultiVarTable& tables) { Run(tables); }

void EEXProgram::Run(CMultiVarTable& tables)
{
    if (m_parsedProgram)
        m_parsedProgram->Execute(tables);
}

void EEXProgram::RunPrecompiled(CMultiVarTable& tables)
{
    if (m_parsedProgram)
        m_parsedProgram->ExecuteCompiled(tables);
}

// ---- External programs --------------------------------------------------------------------------

bool EEXExternalProgram::ExpandCommandLine(std::string& commandLine, std::string& workingDirectory,
                                           CMultiVarTable& tables, std::string& error) const
{
    CStringParser(commandline).Evaluate(error, tables, commandLine, std::string());
    if (!error.empty())
        return false;
    CStringParser(currentdirectory).Evaluate(error, tables, workingDirectory, std::string());
    return error.empty();
}

void EEXExternalProgram::Run(CMultiVarTable& tables)
{
    // The dry run of a check (before every start) starts nothing.
    if (tables.IsCheckMode())
        return;
    std::string commandLine;
    std::string workingDirectory;
    std::string error;
    // A command line cut short by a failing insert could start another program than the one
    // written: nothing is started then.
    if (!ExpandCommandLine(commandLine, workingDirectory, tables, error)) {
        ShowMessage("The external program \"" + commandline + "\" is not started: " + error);
        return;
    }
    if (!commandLine.empty())
        StartProgram(commandLine, workingDirectory);
}

void EEXProgram::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(tables);
    SetTableContext(path, tables);
    if (m_parsedProgram)
        m_parsedProgram->Execute(tables);
}

void EEXExternalProgram::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                          EEXStageTreeItemPath*)
{
    CStringParser(commandline).CollectVariables(target, source);
    CStringParser(currentdirectory).CollectVariables(target, source);
}
