// What a running treatment does with a subject's plot input: the plot objects entered in a plot
// box, checked and applied (the steps it shares with every other input are in
// GameInputSteps.cpp).

#include "session/game/Game.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/Trialer.h"
#include "protocol/InputMessages.h"
#include "session/clients/Player.h"
#include "session/game/GameInputRules.h"
#include "treatment/elements/Checker.h"
#include "treatment/plots/PlotItems.h"

#include <memory>
#include <string>
#include <vector>

void CGame::OnPlotInput(CPlayer* player, CGESM_PGX_PlotInput* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(*this, player, event->m_doUnlock != 0);
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    const int subject = player->GetSubjectIndex();
    const EEXStageTreeItemRefArray& index = GetGenParam().GetElementIndex();
    CMultiVarTable& tables = *m_database;
    std::vector<EEXPlotInput*> inputs;
    for (const std::unique_ptr<EEXPlotObjectInput>& object : event->m_plotObjects) {
        if (!object)
            return RefuseInput(*player, "plot input", "a plot object is missing");
        auto* input = index.FindElement<EEXPlotInput>(object->m_elementID);
        if (std::string refusal =
                screen->CheckPlotObject(*object, input, event->m_modifications, tables, subject);
            !refusal.empty())
            return RefuseInput(*player, "plot input", refusal);
        inputs.push_back(input);
    }

    Echo(*player, *event);
    CVarTableContextSaver saver(tables);
    EEXDBTrialer trial(tables);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const EEXPlotObjectInput& object = *event->m_plotObjects[i];
        tables.SetContexts(object.m_contextTables, object.m_contextRecords);
        std::vector<std::string> refusals;
        tables.ApplyModifications(event->m_modifications, std::string(), &refusals);
        for (const std::string& refusal : refusals)
            RefuseInput(*player, "plot input", refusal);
        const EEXChecker* objecting = CGameInputChecks::FirstObjectingChecker(
            &inputs[i]->m_checkers, event->m_IDsOfAcceptedCheckers, [&](const EEXChecker& checker) {
                return CGameInputChecks::CheckerHolds(checker, tables);
            });
        if (objecting) {
            trial.Discard();
            SendCheckerMessage(*player, state, objecting->GetId(), event);
            return;
        }
    }
    trial.Commit();
    SendCheckerMessage(*player, state, -1, nullptr);
    bool leave = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const EEXPlotObjectInput& object = *event->m_plotObjects[i];
        tables.SetContexts(object.m_contextTables, object.m_contextRecords);
        m_programRuns.RunPlotInputPrograms(*player, &inputs[i]->m_programs);
        leave = leave || inputs[i]->leavestage != 0;
    }
    AfterInputSteps();
    EndStageOfInput(*player, state, leave);
    UpdateViews();
}
