// What a running treatment does with a subject's stage-done and plot inputs, and the steps that
// every input shares: the gate, the copy back, the checker message, the stage end, the steps
// after the input and the unlock.

#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"

#include "calc/lang/CalcExpression.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/Trialer.h"
#include "core/GlobalNames.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"
#include "session/game/GameInputRules.h"
#include "session/files/GameSafe.h"
#include "session/game/GameTables.h"
#include "session/clients/Player.h"
#include "session/handlers/SessionServices.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/elements/Stage.h"

#include <memory>
#include <string>
#include <vector>

// ---- The steps every input shares ----

CGame::UnlockGuard::~UnlockGuard()
{
    // Runs on each way out of a handler that holds the guard, so a refused or objected input is
    // answered as well as an accepted one. Nothing is sent when the guard was not armed or has no
    // player.
    if (!m_armed || !m_player)
        return;
    // The unlock tells the client that its input is safe: it goes out once the clients' states
    // the input led to and its log records are on the disk.
    GetSessionServices().SendAnswerToClient(
        *m_player, std::make_unique<CGEMS_PGX_Unlock>(m_treatmentNumber));
}

// An input carries the state and period it was made in. Both must still be the subject's and the
// game's own, so an input that was under way while the subject moved on is dropped.
bool CGame::PassesGate(const CPlayer& player, int32_t state, int32_t period) const
{
    return state == player.GetState() && period == m_period &&
           CGenParam::IsActiveScreenState(state);
}

// Null means that the input fails the gate. Otherwise the result is built on the first input of
// the stage and reused for later ones. The map keeps ownership, so callers only borrow the
// pointer.
const CScreenInputs* CGame::ScreenOfInput(const CPlayer& player, int32_t state,
                                          int32_t period) const
{
    if (!PassesGate(player, state, period))
        return nullptr;
    const EEXStage* stage = StageAt(state);
    std::unique_ptr<CScreenInputs>& inputs = m_screenInputs[stage];
    if (!inputs)
        inputs = std::make_unique<CScreenInputs>(GetGenParam(), stage);
    return inputs.get();
}

// Only reports the refusal and undoes nothing: a caller that has already applied values must
// discard its trial itself. The report reads, for example, "stage done: the box is not on the
// screen".
void CGame::RefuseInput(const CPlayer& player, const char* kind, const std::string& reason) const
{
    GetSessionServices().ReportIgnoredClientInput(player, std::string(kind) + ": " + reason);
}

void CGame::Echo(CPlayer& player, const CGameEvent& input)
{
    GetSessionServices().SendEventCopyToClient(player, input);
}

void CGame::SendCheckerMessage(CPlayer& player, int32_t state, int32_t checkerId,
                               const CGESM_PGX_ButtonPressed* input)
{
    GetSessionServices().SendEventToClient(
        player, std::make_unique<CGEMS_PGX_CheckerMessage>(GetId(), m_period, state, checkerId,
                                                           input));
}

void CGame::EndStageOfInput(CPlayer& player, int32_t inputState, bool leave)
{
    // The input's programs or AfterInputSteps may already have moved the subject. Without the
    // comparison, inputState + 1 would overwrite the newer state and throw the subject back.
    if (!leave || player.GetState() != inputState)
        return;
    GetSessionServices().SendEventToClient(
        player, std::make_unique<CGESM_PGX_StageDone>(GetId(), m_period, inputState));
    // The state after an active one is the waiting state of the same stage. CountStageEntries
    // relies on this too: offsets 4 and 5 from the first stage both give stage 2.
    SetState(player, inputState + 1);
}

void CGame::AfterInputSteps()
{
    // Both handlers come here after the input's programs and before EndStageOfInput, so the
    // subject whose input this is has not yet left through that input.
    ApplyLeaveStageRequests();
    AdvanceWaitingSubjects();
    PostSchedule();
}

bool CGame::LeavesByButton(const EEXContractButton& button, int32_t state) const
{
    // Which of two flags counts depends on the stage. With both flags 0, the button keeps the
    // subject in a stage that always ends on timeout, but leaves any other stage.
    const EEXStage* stage = StageAt(state);
    if (stage && stage->AlwaysEndsOnTimeout())
        return button.terminatestage != 0;
    return button.donotterminatestage == 0;
}

// Returns the first checker in list order that neither holds nor was accepted, or null if none
// objects or there is no list. With checkers 7 and 9 both failing and 7 accepted, the result is 9;
// once both are accepted it is null. The caller's holds decides in which context the conditions
// are read.
const EEXChecker* CGame::FirstObjectingChecker(
    const EEXStageTreeItemArray* checkers, const CLongArray& accepted,
    const std::function<bool(const EEXChecker&)>& holds) const
{
    if (!checkers)
        return nullptr;
    for (int i = 0; i < checkers->GetSize(); ++i) {
        const auto* checker = dynamic_cast<const EEXChecker*>(checkers->GetAt(i));
        if (!checker || holds(*checker))
            continue;
        // A checker the subject has accepted passes, whatever buttons its message offers.
        bool acceptedBefore = false;
        for (int a = 0; a < accepted.GetSize() && !acceptedBefore; ++a)
            acceptedBefore = accepted.GetAt(a) == checker->GetId();
        if (!acceptedBefore)
            return checker;
    }
    return nullptr;
}

bool CGame::CheckerHolds(const EEXChecker& checker, CMultiVarTable& tables)
{
    // A checker without a condition holds. The condition reads the tables in their current
    // context, so the caller must have applied the input and set the context levels first.
    const CCalcExpression* condition = checker.GetParsedCondition();
    return !condition || condition->EvaluateBoolean(tables);
}

// ---- Stage done ----

void CGame::OnStageDone(CPlayer* player, CGESM_PGX_StageDone* event)
{
    if (!player || !event)
        return;
    // Declared ahead of the saver and the trial, and therefore destroyed after them: the unlock is
    // sent once the contexts are restored and the trial is over.
    UnlockGuard unlock(GetId(), player, event->m_doUnlockD != 0);
    const int32_t state = event->m_state;
    // An input that comes too late ends here without a report, unlike the refusals below.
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
    // Checked before the tables are touched, so this refusal has nothing to discard.
    if (std::string refusal =
            screen->CheckModifications(event->m_modifications, tables, subject, box);
        !refusal.empty())
        return RefuseInput(*player, "stage done", refusal);
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, subject);
    EEXDBTrialer trial(tables);
    std::vector<std::string> refusals;
    // Single modifications that cannot be applied are collected instead of ending the input; the
    // rest of the input goes on.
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
    // Reported only now, so that an input refused for its bounds gives one line and not these as
    // well.
    for (const std::string& refusal : refusals)
        RefuseInput(*player, "stage done", refusal);
    // Checkers and programs start from the subject's own levels, whatever applying the input and
    // evaluating the bounds left behind.
    EnterSubjectContext(tables, subject);

    // What the element brings: its checkers and programs, and whether the stage ends.
    bool leave = true;
    bool checked = false;  // the element has a checker list
    bool tryCheckers = true;
    const EEXStageTreeItemArray* checkers = nullptr;
    const EEXStageTreeItemArray* programs = nullptr;
    bool pushFirstEntry = false;
    // Without an element the entered values are still committed, but no checker or program runs
    // and the subject stays in the stage.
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
        // An inlet runs its programs only: it has no checkers to ask and does not end the stage.
        programs = &inlet->m_programs;
        leave = false;
        tryCheckers = false;
    } else if (auto* item = dynamic_cast<EEXInfoItem*>(element)) {
        checkers = &item->m_checkers;
        programs = &item->m_programs;
        // Among items, only one laid out as a button ends the stage; any other leaves the subject
        // on the screen.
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
        // For an item or a trigger, the record of the first modification becomes the innermost
        // level, so that the conditions read the edited record. The subjects table is left out
        // because the subject's context is already installed. The level is not popped here: it is
        // still there when the programs run, and the saver removes it at the end.
        if (pushFirstEntry && first && first->m_tableName != g_tableSubjects)
            tables.PushContext(first->m_tableName, first->m_record);
        const EEXChecker* objecting = FirstObjectingChecker(
            checkers, event->m_IDsOfAcceptedCheckers,
            [&](const EEXChecker& checker) { return CheckerHolds(checker, tables); });
        if (objecting) {
            // Takes back all that the input wrote before the subject is asked. The input goes
            // along with the message only if the checker has a text for its yes button.
            trial.Discard();
            SendCheckerMessage(*player, state, objecting->GetId(),
                               objecting->yesButtonStr.empty() ? nullptr : event);
            return;
        }
    }
    // Past this point the input can no longer be refused, and the programs work on the committed
    // values.
    trial.Commit();
    if (leave && !isInlet)
        Echo(*player, *event);
    if (element)
        RunButtonPrograms(*player, programs);
    AfterInputSteps();
    // Here the number sent is the element's ID, not a checker's. It goes out for each element with
    // a checker list, even an empty one, and before the stage-done event of EndStageOfInput.
    if (checked)
        SendCheckerMessage(*player, state, event->m_buttonID, nullptr);
    EndStageOfInput(*player, state, leave);
    UpdateViews();
}

// ---- Plot input ----

void CGame::OnPlotInput(CPlayer* player, CGESM_PGX_PlotInput* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(GetId(), player, event->m_doUnlock != 0);
    const int32_t state = event->m_state;
    const CScreenInputs* screen = ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    const int subject = player->GetSubjectIndex();
    const EEXStageTreeItemRefArray& index = GetGenParam().GetElementIndex();
    CMultiVarTable& tables = *m_database;
    std::vector<EEXPlotInput*> inputs;
    // All objects are checked before a value is written, so one bad object refuses the whole
    // input. The pointers are stored in the order of the objects, and the loops below pair them by
    // index.
    for (const std::unique_ptr<EEXPlotObjectInput>& object : event->m_plotObjects) {
        if (!object)
            return RefuseInput(*player, "plot input", "a plot object is missing");
        auto* input = index.FindElement<EEXPlotInput>(object->m_elementID);
        if (std::string refusal = screen->CheckPlotObject(*object, input, event->m_modifications,
                                                         tables, subject);
            !refusal.empty())
            return RefuseInput(*player, "plot input", refusal);
        inputs.push_back(input);
    }

    Echo(*player, *event);
    CVarTableContextSaver saver(tables);
    // One trial spans all objects: if the second object's checker objects, what was written for
    // the first is discarded too.
    EEXDBTrialer trial(tables);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const EEXPlotObjectInput& object = *event->m_plotObjects[i];
        // Each object brings its own context levels. The event's single list of modifications is
        // applied in them, and the object's checkers read the tables in the same levels.
        tables.SetContexts(object.m_contextTables, object.m_contextRecords);
        std::vector<std::string> refusals;
        tables.ApplyModifications(event->m_modifications, std::string(), &refusals);
        for (const std::string& refusal : refusals)
            RefuseInput(*player, "plot input", refusal);
        const EEXChecker* objecting = FirstObjectingChecker(
            &inputs[i]->m_checkers, event->m_IDsOfAcceptedCheckers,
            [&](const EEXChecker& checker) { return CheckerHolds(checker, tables); });
        if (objecting) {
            trial.Discard();
            SendCheckerMessage(*player, state, objecting->GetId(), event);
            return;
        }
    }
    trial.Commit();
    SendCheckerMessage(*player, state, -1, nullptr);
    bool leave = false;
    // Programs wait for a second loop because a later object's checker could still have objected.
    // The contexts are installed again, since the first loop ended in those of the last object.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const EEXPlotObjectInput& object = *event->m_plotObjects[i];
        tables.SetContexts(object.m_contextTables, object.m_contextRecords);
        RunPlotInputPrograms(*player, &inputs[i]->m_programs);
        // One object that leaves the stage is enough: flags 0 and 1 give true. The stage still
        // ends only after the programs of all objects have run.
        leave = leave || inputs[i]->leavestage != 0;
    }
    AfterInputSteps();
    EndStageOfInput(*player, state, leave);
    UpdateViews();
}
