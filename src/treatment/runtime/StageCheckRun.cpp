// The check run of a stage's programs, and the tests of stages and states that the running
// treatment asks.

#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "treatment/params/GenParam.h"
#include "treatment/runtime/ProgramContexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"
#include "treatment/runtime/StateNames.h"

void EEXStage::ExecutePrograms(CMultiVarTable& tables)
{
    // The scope object lives until the loop is over, so all programs run under it, in list order.
    CCheckModeScope checkMode(tables);
    for (int i = 0; i < m_programs.GetSize(); ++i) {
        auto* program = dynamic_cast<EEXProgram*>(m_programs.GetItem(i));
        if (!program || !program->GetParsedProgram())
            continue;
        // The context is entered anew before each program, because the rule chosen depends on that
        // program; entries without a parsed program never get this far.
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

// ---- Stages by state ----------------------------------------------------------------------------

int32_t CGenParam::GetLastState() const { return 2 * m_stages.GetSize() + stateBeforeStage1; }

EEXStage* CGenParam::GetStageByState(int32_t state) const
{
    if (state <= stateBeforeStage1)
        return nullptr;
    // Two neighbouring states share a stage: offsets 0 and 1 give index 0, offsets 2 and 3 give
    // index 1. The 64-bit type keeps the subtraction from overflowing.
    const int64_t stage = (int64_t(state) - stateFirstStage) / 2;
    if (stage >= m_stages.GetSize())
        return nullptr;
    return dynamic_cast<EEXStage*>(m_stages.GetItem(int(stage)));
}

EEXStage* CGenParam::GetLastStage() const
{
    if (m_stages.GetSize() == 0)
        return nullptr;
    return dynamic_cast<EEXStage*>(m_stages.GetItem(m_stages.GetSize() - 1));
}

bool CGenParam::IsActiveScreenState(int32_t state)
{
    // Above stateBeforeStage1 the odd states are those of the active screen.
    return state > stateBeforeStage1 && state % 2 == 1;
}
