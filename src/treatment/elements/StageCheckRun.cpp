// The check run of a stage's programs, and the tests of a stage's timeout that the running
// treatment asks (the stages by state are the background's: params/ParamRuns.cpp).

#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "treatment/elements/ProgramContexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"

void EEXStage::ExecutePrograms(CMultiVarTable& tables)
{
    CCheckModeScope checkMode(tables);
    for (int i = 0; i < m_programs.GetSize(); ++i) {
        auto* program = dynamic_cast<EEXProgram*>(m_programs.GetItem(i));
        if (!program || !program->GetParsedProgram())
            continue;
        EnterContext(tables, SelectContextRule(CheckRunContextRules(), tables, *program, false),
                     *program);
        program->GetParsedProgram()->Execute(tables);
    }
}

bool EEXStage::EndsOnTimeout() const
{
    switch (timeouttype) {
    case timeoutIfNoInput: return !m_activeScreen.HasInput();
    case timeoutNever: return false;
    default: return true;
    }
}

bool EEXStage::AlwaysEndsOnTimeout() const { return timeouttype == timeoutAlways; }
