// The steps that every input of a subject shares once it passed its checks (GameInputChecks.h):
// the copy back, the checker message, the stage end, the steps after the input and the unlock;
// and the run of a later program, which ends with the same steps.

#include "session/game/Game.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"
#include "session/clients/Player.h"
#include "session/events/LaterEvents.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/Stage.h"

#include <memory>
#include <string>
#include <vector>

// ---- The steps every input shares ----

CGame::UnlockGuard::~UnlockGuard()
{
    if (!m_armed || !m_player)
        return;
    // The unlock tells the client that its input is safe: it goes out once the clients' states
    // the input led to and its log records are on the disk.
    m_session.SendAnswerToClient(*m_player, std::make_unique<CGEMS_PGX_Unlock>(m_treatmentNumber));
}

void CGame::RefuseInput(const CPlayer& player, const char* kind, const std::string& reason) const
{
    Session().ReportIgnoredClientInput(player, std::string(kind) + ": " + reason);
}

void CGame::Echo(CPlayer& player, const CGameEvent& input)
{
    Session().SendEventCopyToClient(player, input);
}

void CGame::SendCheckerMessage(CPlayer& player, int32_t state, int32_t checkerId,
                               const CGESM_PGX_ButtonPressed* input)
{
    Session().SendEventToClient(player, std::make_unique<CGEMS_PGX_CheckerMessage>(
                                            GetId(), m_period, state, checkerId, input));
}

void CGame::EndStageOfInput(CPlayer& player, int32_t inputState, bool leave)
{
    if (!leave || player.GetState() != inputState)
        return;
    Session().SendEventToClient(
        player, std::make_unique<CGESM_PGX_StageDone>(GetId(), m_period, inputState));
    SetState(player, inputState + 1);
}

void CGame::AfterInputSteps()
{
    m_stageFlow.ApplyLeaveStageRequests();
    m_stageFlow.AdvanceWaitingSubjects();
    PostSchedule();
}

bool CGame::LeavesByButton(const EEXContractButton& button, int32_t state) const
{
    const EEXStage* stage = StageAt(state);
    if (stage && stage->AlwaysEndsOnTimeout())
        return button.terminatestage != 0;
    return button.donotterminatestage == 0;
}

// ---- A later program ----

double CGame::OnLaterEvent(CLaterEvent& laterEvent)
{
    CCalcProgram* program = laterEvent.GetProgram();
    if (!program)
        return -1.0;
    CMultiVarTable& tables = *m_database;
    tables.SetContexts(laterEvent.GetContextTables(), laterEvent.GetContextRecords());
    // Compiled against the tables as they are now: a repeating program outlives the tables of
    // the stage it was asked for in.
    program->ReleaseCompiled();
    program->Compile(tables);
    program->ExecuteCompiled(tables);
    AfterInputSteps();
    UpdateViews();
    // A treatment that ended with this program asks for nothing more.
    if (laterEvent.GetKind() != laterRepeat || !IsRunning())
        return -1.0;
    const CCalcExpression* seconds = laterEvent.GetSecondsExpression();
    if (!seconds)
        return -1.0;
    tables.SetContexts(laterEvent.GetContextTables(), laterEvent.GetContextRecords());
    return seconds->EvaluateReal(tables);
}
