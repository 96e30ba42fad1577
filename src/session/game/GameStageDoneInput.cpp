// What a running treatment does with a subject's stage-done input: a button or an item that
// acts, with the values entered, checked and applied (the steps it shares with every other
// input are in GameInputSteps.cpp).

#include "session/game/Game.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/Trialer.h"
#include "protocol/InputMessages.h"
#include "session/clients/Player.h"
#include "session/game/GameInputChecks.h"
#include "session/game/GameInputRules.h"
#include "session/game/GameTables.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kStageDone = "stage done";

// What the element of a stage-done input brings: its checkers and programs, and whether the
// stage ends. Without an element (a box's values alone) nothing is checked and the stage goes
// on.
struct SElementEffect {
    const EEXStageTreeItemArray* checkers = nullptr;
    const EEXStageTreeItemArray* programs = nullptr;
    bool leave = true;
    bool checked = false;  // the element has a checker list
    bool tryCheckers = true;
    // The checkers see the record that the input's first entry edits.
    bool pushFirstEntry = false;
    bool isInlet = false;
};

SElementEffect EffectOf(EEXStageTreeItem* element)
{
    SElementEffect effect;
    if (!element) {
        effect.leave = false;
        effect.tryCheckers = false;
    } else if (auto* button = dynamic_cast<EEXContractButton*>(element)) {
        effect.checkers = &button->m_checkers;
        effect.programs = &button->m_programs;
        effect.leave = button->donotterminatestage == 0;
        effect.checked = true;
        // A button's checkers read the subject's tables, also in a list box whose records the
        // input edits (only an item's and an on/off trigger's see the edited record).
    } else if (auto* plotInput = dynamic_cast<EEXPlotInput*>(element)) {
        effect.checkers = &plotInput->m_checkers;
        effect.programs = &plotInput->m_programs;
        effect.leave = plotInput->leavestage != 0;
        effect.checked = true;
    } else if (auto* inlet = dynamic_cast<EEXConnectorIn*>(element)) {
        effect.programs = &inlet->m_programs;
        effect.leave = false;
        effect.tryCheckers = false;
        effect.isInlet = true;
    } else if (auto* item = dynamic_cast<EEXInfoItem*>(element)) {
        effect.checkers = &item->m_checkers;
        effect.programs = &item->m_programs;
        effect.leave = item->layoutKind == layoutKindButton;
        effect.checked = true;
        effect.pushFirstEntry = true;
    } else if (auto* trigger = dynamic_cast<EEXOnOffTrigger*>(element)) {
        effect.checkers = &trigger->m_checkers;
        effect.programs = &trigger->m_programs;
        effect.leave = false;
        effect.checked = true;
        effect.pushFirstEntry = true;
    }
    return effect;
}

// The box and the element that the input names, each looked for on the client's screen; the
// refusal when one of them is not on it.
std::string FindOnScreen(const CScreenInputs& screen, const EEXStageTreeItemRefArray& index,
                         const CGESM_PGX_StageDone& event, const EEXStageTreeItem*& box,
                         EEXStageTreeItem*& element)
{
    if (event.m_windowID >= 0) {
        box = index.FindElement(event.m_windowID);
        if (!screen.HasElement(box))
            return "the box is not on the screen";
    }
    if (event.m_buttonID >= 0) {
        element = index.FindElement(event.m_buttonID);
        if (!screen.HasElement(element))
            return "the element is not on the screen";
    }
    return {};
}

// The box and element of the input on the client's screen (FindOnScreen), and the modifications
// checked against the screen's inputs; the refusal of the first step that fails.
std::string LocateAndCheckInput(const CScreenInputs& screen, const EEXStageTreeItemRefArray& index,
                                const CGESM_PGX_StageDone& event, CMultiVarTable& tables,
                                int subject, const EEXStageTreeItem*& box,
                                EEXStageTreeItem*& element)
{
    if (std::string refusal = FindOnScreen(screen, index, event, box, element); !refusal.empty())
        return refusal;
    return screen.CheckModifications(event.m_modifications, tables, subject, box);
}

// The input's values applied on trial in the subject's context. What items enter stays within
// their bounds, evaluated as the checkers are: with the input applied, so that a bound on
// another value of the same screen sees the value entered with it. A plot input and an inlet
// have no item bounds. A value out of its bounds refuses the input whole: that one refusal, the
// trial discarded. Otherwise the values that could not be written are in told.
std::string ApplyOnTrial(CMultiVarTable& tables, EEXDBTrialer& trial, const CScreenInputs& screen,
                         const CGESM_PGX_StageDone& event, const EEXStageTreeItem* box,
                         const EEXStageTreeItem* element, int subject,
                         std::vector<std::string>& told)
{
    tables.ApplyModifications(event.m_modifications, CScreenInputs::InputTableOfBox(box), &told);
    const bool itemInput = !dynamic_cast<const EEXPlotInput*>(element) &&
                           !dynamic_cast<const EEXConnectorIn*>(element);
    if (!itemInput)
        return {};
    std::string refusal = screen.CheckEnteredValues(event.m_modifications, tables, subject);
    if (!refusal.empty())
        trial.Discard();
    return refusal;
}

// The first of the element's checkers that objects to the input applied; null for none.
const EEXChecker* ObjectingChecker(CMultiVarTable& tables, const SElementEffect& effect,
                                   const CGESM_PGX_StageDone& event)
{
    if (!effect.tryCheckers)
        return nullptr;
    const EEXDBModification* first =
        event.m_modifications.GetSize() > 0 ? event.m_modifications.GetModification(0) : nullptr;
    if (effect.pushFirstEntry && first && first->m_tableName != g_tableSubjects)
        tables.PushContext(first->m_tableName, first->m_record);
    return CGameInputChecks::FirstObjectingChecker(
        effect.checkers, event.m_IDsOfAcceptedCheckers,
        [&](const EEXChecker& checker) { return CGameInputChecks::CheckerHolds(checker, tables); });
}

}  // namespace

void CGame::OnStageDone(CPlayer* player, CGESM_PGX_StageDone* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(*this, player, event->m_doUnlockD != 0);
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    const int subject = player->GetSubjectIndex();
    const EEXStageTreeItem* box = nullptr;
    EEXStageTreeItem* element = nullptr;
    CMultiVarTable& tables = *m_database;
    if (std::string refusal = LocateAndCheckInput(*screen, GetGenParam().GetElementIndex(), *event,
                                                  tables, subject, box, element);
        !refusal.empty())
        return RefuseInput(*player, kStageDone, refusal);

    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, subject);
    EEXDBTrialer trial(tables);
    std::vector<std::string> told;
    if (std::string refusal =
            ApplyOnTrial(tables, trial, *screen, *event, box, element, subject, told);
        !refusal.empty())
        return RefuseInput(*player, kStageDone, refusal);
    for (const std::string& refusal : told)
        RefuseInput(*player, kStageDone, refusal);
    EnterSubjectContext(tables, subject);

    const SElementEffect effect = EffectOf(element);
    if (const EEXChecker* objecting = ObjectingChecker(tables, effect, *event)) {
        trial.Discard();
        SendCheckerMessage(*player, state, objecting->GetId(),
                           objecting->yesButtonStr.empty() ? nullptr : event);
        return;
    }
    trial.Commit();
    if (effect.leave && !effect.isInlet)
        Echo(*player, *event);
    if (element)
        m_programRuns.RunButtonPrograms(*player, effect.programs);
    AfterInputSteps();
    if (effect.checked)
        SendCheckerMessage(*player, state, event->m_buttonID, nullptr);
    EndStageOfInput(*player, state, effect.leave);
    UpdateViews();
}
