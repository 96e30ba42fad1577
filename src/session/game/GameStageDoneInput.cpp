// What a running treatment does with a subject's stage-done input: a button or an item that
// acts, with the values entered, checked and applied (the steps it shares with every other
// input are in GameInputSteps.cpp).

#include "session/game/Game.h"

#include "calc/tables/Trialer.h"
#include "protocol/InputMessages.h"
#include "session/clients/Player.h"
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

void CGame::OnStageDone(CPlayer* player, CGESM_PGX_StageDone* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(*this, player, event->m_doUnlockD != 0);
    const int32_t state = event->m_state;
    const CScreenInputs* screen = ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    const int subject = player->GetSubjectIndex();
    const EEXStageTreeItemRefArray& index = GetGenParam().GetElementIndex();
    const EEXStageTreeItem* box = nullptr;
    if (event->m_windowID >= 0) {
        box = index.FindElement(event->m_windowID);
        if (!screen->HasElement(box))
            return RefuseInput(*player, "stage done", "the box is not on the screen");
    }
    EEXStageTreeItem* element = nullptr;
    if (event->m_buttonID >= 0) {
        element = index.FindElement(event->m_buttonID);
        if (!screen->HasElement(element))
            return RefuseInput(*player, "stage done", "the element is not on the screen");
    }
    CMultiVarTable& tables = *m_database;
    const std::string currentTable = CScreenInputs::InputTableOfBox(box);
    if (std::string refusal =
            screen->CheckModifications(event->m_modifications, tables, subject, box);
        !refusal.empty())
        return RefuseInput(*player, "stage done", refusal);
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, subject);
    EEXDBTrialer trial(tables);
    std::vector<std::string> refusals;
    tables.ApplyModifications(event->m_modifications, currentTable, &refusals);
    // What items enter stays within their bounds, evaluated as the checkers are: with the
    // input applied, so that a bound on another value of the same screen sees the value
    // entered with it. A plot input and an inlet have no item bounds. An input refused so is
    // refused whole, with this one line.
    const bool itemInput = !dynamic_cast<const EEXPlotInput*>(element) &&
                           !dynamic_cast<const EEXConnectorIn*>(element);
    if (itemInput)
        if (std::string refusal =
                screen->CheckEnteredValues(event->m_modifications, tables, subject);
            !refusal.empty()) {
            trial.Discard();
            return RefuseInput(*player, "stage done", refusal);
        }
    for (const std::string& refusal : refusals)
        RefuseInput(*player, "stage done", refusal);
    EnterSubjectContext(tables, subject);

    // What the element brings: its checkers and programs, and whether the stage ends.
    bool leave = true;
    bool checked = false;  // the element has a checker list
    bool tryCheckers = true;
    const EEXStageTreeItemArray* checkers = nullptr;
    const EEXStageTreeItemArray* programs = nullptr;
    bool pushFirstEntry = false;
    if (!element) {
        leave = false;
        tryCheckers = false;
    } else if (auto* button = dynamic_cast<EEXContractButton*>(element)) {
        checkers = &button->m_checkers;
        programs = &button->m_programs;
        leave = button->donotterminatestage == 0;
        checked = true;
        // A button's checkers read the subject's tables, also in a list box whose records the
        // input edits (only an item's and an on/off trigger's see the edited record).
    } else if (auto* plotInput = dynamic_cast<EEXPlotInput*>(element)) {
        checkers = &plotInput->m_checkers;
        programs = &plotInput->m_programs;
        leave = plotInput->leavestage != 0;
        checked = true;
    } else if (auto* inlet = dynamic_cast<EEXConnectorIn*>(element)) {
        programs = &inlet->m_programs;
        leave = false;
        tryCheckers = false;
    } else if (auto* item = dynamic_cast<EEXInfoItem*>(element)) {
        checkers = &item->m_checkers;
        programs = &item->m_programs;
        leave = item->layoutKind == layoutKindButton;
        checked = true;
        pushFirstEntry = true;
    } else if (auto* trigger = dynamic_cast<EEXOnOffTrigger*>(element)) {
        checkers = &trigger->m_checkers;
        programs = &trigger->m_programs;
        leave = false;
        checked = true;
        pushFirstEntry = true;
    }
    const bool isInlet = dynamic_cast<EEXConnectorIn*>(element) != nullptr;

    if (tryCheckers) {
        const EEXDBModification* first = event->m_modifications.GetSize() > 0
                                             ? event->m_modifications.GetModification(0)
                                             : nullptr;
        if (pushFirstEntry && first && first->m_tableName != g_tableSubjects)
            tables.PushContext(first->m_tableName, first->m_record);
        const EEXChecker* objecting = FirstObjectingChecker(
            checkers, event->m_IDsOfAcceptedCheckers,
            [&](const EEXChecker& checker) { return CheckerHolds(checker, tables); });
        if (objecting) {
            trial.Discard();
            SendCheckerMessage(*player, state, objecting->GetId(),
                               objecting->yesButtonStr.empty() ? nullptr : event);
            return;
        }
    }
    trial.Commit();
    if (leave && !isInlet)
        Echo(*player, *event);
    if (element)
        m_programRuns.RunButtonPrograms(*player, programs);
    AfterInputSteps();
    if (checked)
        SendCheckerMessage(*player, state, event->m_buttonID, nullptr);
    EndStageOfInput(*player, state, leave);
    UpdateViews();
}
