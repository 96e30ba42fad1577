// What a running treatment does with a subject's contract actions: make, decline, select.

#include "session/game/Game.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/NewRecordPeriod.h"
#include "calc/tables/Trialer.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/Transliteration.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"
#include "session/game/GameInputRules.h"
#include "session/game/GameTables.h"
#include "session/clients/Player.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/elements/Stage.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// What a contract entry goes into and brings: the target table, the checkers, the programs,
// whether the stage ends (a contract box's button decides by its leave rule), and the plot input
// that made it.
struct SContractTarget {
    std::string target;
    const EEXStageTreeItemArray* checkers = nullptr;
    const EEXStageTreeItemArray* programs = nullptr;
    const EEXContractButton* button = nullptr;
    bool leave = false;
    bool tryCheckers = true;
    const EEXPlotInput* plotInput = nullptr;
};

// The target of a contract entry: a contract box with its button, or a plot input or an inlet,
// each on the client's screen; the refusal when the input names none of them.
std::string FindContractTarget(const CScreenInputs& screen, const EEXStageTreeItemRefArray& index,
                               const CGESM_PGX_Contract& event, SContractTarget& made)
{
    if (event.m_windowID >= 0) {
        auto* box = index.FindElement<EEXContractWorkWindow>(event.m_windowID);
        auto* button = index.FindElement<EEXContractButton>(event.m_buttonID);
        if (!screen.HasElement(box) || !screen.HasElement(button))
            return "no contract box and button of the screen";
        made.target = box->table;
        made.checkers = &button->m_checkers;
        made.programs = &button->m_programs;
        made.button = button;
        return {};
    }
    EEXStageTreeItem* element = index.FindElement(event.m_buttonID);
    if (!screen.HasElement(element))
        return "the element is not on the screen";
    if (auto* input = dynamic_cast<EEXPlotInput*>(element)) {
        made.plotInput = input;
        made.target = input->table;
        made.checkers = &input->m_checkers;
        made.programs = &input->m_programs;
        made.leave = input->leavestage != 0;
    } else if (auto* inlet = dynamic_cast<EEXConnectorIn*>(element)) {
        made.target = inlet->table;
        made.programs = &inlet->m_programs;
        made.tryCheckers = false;
    } else {
        return "the element makes no contract";
    }
    return {};
}

// The selection in a contract list box: the box, the button or the item that acts (neither for
// none), and the record selected.
struct SContractSelection {
    const EEXShowContractWindow* box = nullptr;
    EEXContractButton* button = nullptr;
    EEXInfoItem* item = nullptr;
    int record = -1;
};

// The selection, its box and its button or item each on the client's screen and its record in
// the box's table; the refusal otherwise.
std::string FindSelection(const CScreenInputs& screen, const EEXStageTreeItemRefArray& index,
                          const CMultiVarTable& tables, const CGESM_PGX_Contract& event,
                          SContractSelection& selected)
{
    auto* box = index.FindElement<EEXShowContractWindow>(event.m_windowID);
    if (!screen.HasElement(box))
        return "no contract list box of the screen";
    EEXStageTreeItem* element = index.FindElement(event.m_buttonID);
    auto* button = dynamic_cast<EEXContractButton*>(element);
    auto* item = dynamic_cast<EEXInfoItem*>(element);
    if (event.m_buttonID >= 0 && (!screen.HasElement(element) || (!button && !item)))
        return "no button or item of the screen";
    const CVarTable* table = tables.FindTable(box->table);
    if (event.m_recordIDs.GetSize() == 0)
        return "the selection names no record";
    const int rec = event.m_recordIDs.GetAt(0);
    if (!table || rec < 0 || rec >= table->GetRecordCount())
        return StrFormat("the selection names record %d, which the table does not have", rec);
    selected = SContractSelection{box, button, item, rec};
    return {};
}

// The levels a selection's checks, checkers and programs see: the subject's and the selected
// record of the box's table.
void EnterSelectedRecord(CMultiVarTable& tables, int subject, const SContractSelection& selected)
{
    EnterSubjectContext(tables, subject);
    tables.PushContext(selected.box->table, selected.record);
}

// What the trial of a selection found: whether the box's condition holds in the selected record
// with the entry written into it, and the first checker of the button, then of the item, that
// objects there (null for none).
struct SSelectionTrial {
    bool conditionHolds = true;
    const EEXChecker* objecting = nullptr;
};

// Writes the entry into the selected record (a trial, which the caller commits or discards) and
// asks the box's condition and the checkers there.
SSelectionTrial TrySelection(CMultiVarTable& tables, int subject,
                             const SContractSelection& selected, const CVarTable& entry,
                             const CLongArray& acceptedCheckers)
{
    SSelectionTrial result;
    EnterSelectedRecord(tables, subject, selected);
    if (entry.GetRecordCount() > 0)
        tables.SetVariablesFromRecord(entry, 0);
    if (const std::unique_ptr<CCalcExpression> condition =
            ParseExpression(selected.box->condition)) {
        EnterSelectedRecord(tables, subject, selected);
        if (!condition->EvaluateBoolean(tables)) {
            result.conditionHolds = false;
            return result;
        }
    }
    const auto holds = [&](const EEXChecker& checker) {
        EnterSelectedRecord(tables, subject, selected);
        return CGameInputChecks::CheckerHolds(checker, tables);
    };
    result.objecting = CGameInputChecks::FirstObjectingChecker(
        selected.button ? &selected.button->m_checkers : nullptr, acceptedCheckers, holds);
    if (!result.objecting)
        result.objecting = CGameInputChecks::FirstObjectingChecker(
            selected.item ? &selected.item->m_checkers : nullptr, acceptedCheckers, holds);
    return result;
}

// The programs of the selection's button, then of its item, each in the selected record.
void RunSelectionPrograms(CGameProgramRuns& runs, CPlayer& player, CMultiVarTable& tables,
                          const SContractSelection& selected)
{
    const int subject = player.GetSubjectIndex();
    const std::vector<int> records{selected.record};
    EnterSelectedRecord(tables, subject, selected);
    if (selected.button)
        runs.RunRecordPrograms(player, &selected.button->m_programs, records);
    if (selected.item) {
        EnterSelectedRecord(tables, subject, selected);
        runs.RunRecordPrograms(player, &selected.item->m_programs, records);
    }
}

}  // namespace

void CGame::OnContract(CPlayer* player, CGESM_PGX_Contract* event)
{
    if (!player || !event)
        return;
    UnlockGuard unlock(*this, player, true);
    switch (event->m_action) {
    case ContractMake: OnContractMake(player, event); break;
    case ContractNoMake: OnContractNoMake(player, event); break;
    case ContractSelecte: OnContractSelect(player, event); break;
    case ContractNoSelect: OnContractNoSelect(player, event); break;
    default: break;
    }
}

void CGame::OnContractMake(CPlayer* player, CGESM_PGX_Contract* event)
{
    if (!player || !event)
        return;
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    SContractTarget made;
    if (std::string refusal =
            FindContractTarget(*screen, GetGenParam().GetElementIndex(), *event, made);
        !refusal.empty())
        return RefuseInput(*player, "contract", refusal);
    const std::string& target = made.target;
    const bool tryCheckers = made.tryCheckers;
    const bool leave = made.button ? LeavesByButton(*made.button, state) : made.leave;
    std::unique_ptr<CVarTable> kept;
    const CVarTable& entry = m_inputChecks.EnteredColumns(
        *player, "contract", *screen, event->m_record, target, made.plotInput, kept);
    // Only a contract box's items bound what an entry holds.
    const CScreenInputs* bounds = event->m_windowID >= 0 ? screen : nullptr;
    const EEXChecker* objecting = nullptr;
    if (tryCheckers) {
        std::string refusal;
        objecting = m_inputChecks.CheckOnACopy(*player, entry, target, made.checkers,
                                               event->m_IDsOfAcceptedCheckers, bounds, refusal);
        if (!refusal.empty())
            return RefuseInput(*player, "contract", refusal);
    }

    Echo(*player, *event);
    if (tryCheckers) {
        if (objecting) {
            const bool withInput =
                !objecting->yesButtonStr.empty() && !objecting->noButtonStr.empty();
            SendCheckerMessage(*player, state, objecting->GetId(), withInput ? event : nullptr);
            return;
        }
        SendCheckerMessage(*player, state, event->m_buttonID, nullptr);
    }
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    const std::vector<int> records = m_inputChecks.AppendRecords(*player, entry, target);
    m_programRuns.RunRecordPrograms(*player, made.programs, records);
    AfterInputSteps();
    SendCheckerMessage(*player, state, -1, nullptr);
    EndStageOfInput(*player, state, leave);
    UpdateViews();
}

void CGame::OnContractNoMake(CPlayer* player, CGESM_PGX_Contract* event)
{
    OnContractNoSelect(player, event);
}

void CGame::OnContractSelect(CPlayer* player, CGESM_PGX_Contract* event)
{
    if (!player || !event)
        return;
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    CMultiVarTable& tables = *m_database;
    SContractSelection selected;
    if (std::string refusal =
            FindSelection(*screen, GetGenParam().GetElementIndex(), tables, *event, selected);
        !refusal.empty())
        return RefuseInput(*player, "contract", refusal);
    std::unique_ptr<CVarTable> kept;
    const CVarTable& entry = m_inputChecks.EnteredColumns(
        *player, "contract", *screen, event->m_record, selected.box->table, nullptr, kept);
    const int subject = player->GetSubjectIndex();
    CVarTableContextSaver saver(tables);
    EnterSelectedRecord(tables, subject, selected);
    if (std::string refusal = screen->CheckEnteredRecord(entry, 0, selected.box->table, tables);
        !refusal.empty())
        return RefuseInput(*player, "contract", refusal);

    Echo(*player, *event);
    EEXDBTrialer trial(tables);
    const SSelectionTrial tried =
        TrySelection(tables, subject, selected, entry, event->m_IDsOfAcceptedCheckers);
    if (!tried.conditionHolds) {
        trial.Discard();
        return;
    }
    if (tried.objecting) {
        trial.Discard();
        SendCheckerMessage(*player, state, tried.objecting->GetId(), event);
        return;
    }
    trial.Commit();
    SendCheckerMessage(*player, state, event->m_buttonID, nullptr);
    RunSelectionPrograms(m_programRuns, *player, tables, selected);
    AfterInputSteps();
    if (selected.button)
        EndStageOfInput(*player, state, LeavesByButton(*selected.button, state));
    UpdateViews();
}

void CGame::OnContractNoSelect(CPlayer* player, CGESM_PGX_Contract* event)
{
    if (!player || !event)
        return;
    const int32_t state = event->m_state;
    const CScreenInputs* screen = m_inputChecks.ScreenOfInput(*player, state, event->m_period);
    if (!screen)
        return;
    auto* button =
        GetGenParam().GetElementIndex().FindElement<EEXContractButton>(event->m_buttonID);
    const EEXStage* stage = StageAt(state);
    if (!stage || !screen->HasElement(button))
        return RefuseInput(*player, "contract", "no contract button of the screen");

    Echo(*player, *event);
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, player->GetSubjectIndex());
    std::string cancelTime = StrFormat("Time %sCancel", stage->m_name.c_str());
    ReplaceUmlauts(cancelTime);
    tables.SetVariable(cancelTime, CValueReal(event->m_userTime), 0);
    if (!button->eventtime.empty())
        tables.SetVariable(button->eventtime, CValueReal(event->m_eventTime), 0);
    EndStageOfInput(*player, state, LeavesByButton(*button, state));
    // Like every acknowledged input, the decline reaches the session log and the clients
    // before the unlock.
    UpdateViews();
}
