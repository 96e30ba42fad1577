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

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The plot input of each object of the event, each checked against the client's screen; the
// refusal of the first object that does not pass (inputs then holds those before it).
std::string FindPlotInputs(const CScreenInputs& screen, const EEXStageTreeItemRefArray& index,
                           const CMultiVarTable& tables, const CGESM_PGX_PlotInput& event,
                           int subject, std::vector<EEXPlotInput*>& inputs)
{
    for (const std::unique_ptr<EEXPlotObjectInput>& object : event.m_plotObjects) {
        if (!object)
            return "a plot object is missing";
        auto* input = index.FindElement<EEXPlotInput>(object->m_elementID);
        if (std::string refusal =
                screen.CheckPlotObject(*object, input, event.m_modifications, tables, subject);
            !refusal.empty())
            return refusal;
        inputs.push_back(input);
    }
    return {};
}

// Applies the modifications in each object's levels, in a trial that the caller commits or
// discards; refuse takes each modification refused. The first checker of an object's input
// that objects after its object was applied (null for none; the later objects are not applied).
const EEXChecker* ApplyPlotObjects(CMultiVarTable& tables, const CGESM_PGX_PlotInput& event,
                                   const std::vector<EEXPlotInput*>& inputs,
                                   const std::function<void(const std::string&)>& refuse)
{
    for (size_t i = 0; i < inputs.size(); ++i) {
        const EEXPlotObjectInput& object = *event.m_plotObjects[i];
        tables.SetContexts(object.m_contextTables, object.m_contextRecords);
        std::vector<std::string> refusals;
        tables.ApplyModifications(event.m_modifications, std::string(), &refusals);
        for (const std::string& refusal : refusals)
            refuse(refusal);
        if (const EEXChecker* objecting = CGameInputChecks::FirstObjectingChecker(
                &inputs[i]->m_checkers, event.m_IDsOfAcceptedCheckers,
                [&](const EEXChecker& checker) {
                    return CGameInputChecks::CheckerHolds(checker, tables);
                }))
            return objecting;
    }
    return nullptr;
}

}  // namespace

void CGame::OnPlotInput(CPlayer* player, CGESM_PGX_PlotInput* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(*this, player, event->m_doUnlock != 0);
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    CMultiVarTable& tables = *m_database;
    std::vector<EEXPlotInput*> inputs;
    if (std::string refusal = FindPlotInputs(*screen, GetGenParam().GetElementIndex(), tables,
                                             *event, player->GetSubjectIndex(), inputs);
        !refusal.empty())
        return RefuseInput(*player, "plot input", refusal);

    Echo(*player, *event);
    CVarTableContextSaver saver(tables);
    EEXDBTrialer trial(tables);
    if (const EEXChecker* objecting = ApplyPlotObjects(
            tables, *event, inputs,
            [&](const std::string& refusal) { RefuseInput(*player, "plot input", refusal); })) {
        trial.Discard();
        SendCheckerMessage(*player, state, objecting->GetId(), event);
        return;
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
