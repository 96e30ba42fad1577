// What the running treatment asks of the background (GenParam.h): the compiled forms of its
// programs, screens and stages (the order of each element's own compiling is in
// elements/RuntimeHooks.cpp), and its stages by the subject states of StateNames.h.

#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/StateNames.h"

// ---- Compiling ----------------------------------------------------------------------------------

void CGenParam::Precompile(CMultiVarTable& tables, int32_t mode)
{
    ApplyToProgramsInTableContext(m_programs, tables, PrecompileWith(RunnerMode(mode)));
    tables.SetContext2(g_tableGlobals, -1, g_tableSubjects, -1);
    m_activeScreen.Precompile(tables, mode);
    m_waitingScreen.Precompile(tables, mode);
    m_stages.Precompile(tables, mode);
    m_precompiled = 1;
}

void CGenParam::ReleasePrecompiled()
{
    m_programs.ReleasePrecompiled();
    m_activeScreen.ReleasePrecompiled();
    m_waitingScreen.ReleasePrecompiled();
    m_stages.ReleasePrecompiled();
    m_precompiled = 0;
}

// ---- Stages by state ----------------------------------------------------------------------------

int32_t CGenParam::GetLastState() const { return 2 * m_stages.GetSize() + stateBeforeStage1; }

EEXStage* CGenParam::GetStageByState(int32_t state) const
{
    if (state <= stateBeforeStage1)
        return nullptr;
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
    return state > stateBeforeStage1 && state % 2 == 1;
}
