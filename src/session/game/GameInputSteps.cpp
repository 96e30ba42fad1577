// The steps that every input of a subject shares: the gate, the rules of the screen, the
// checkers, the copy back, the checker message, the stage end, the steps after the input and the
// unlock; and the records of an entry tried on a copy and then appended.

#include "calc/tables/NewRecordPeriod.h"
#include "calc/tables/VarTable.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "session/events/LaterEvents.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/Trialer.h"
#include "core/text/GlobalNames.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"
#include "session/game/GameInputRules.h"
#include "session/files/GameSafe.h"
#include "session/game/GameTables.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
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

namespace {

// The table that the records of a contract entry are tried in.
constexpr const char* kTrialTable = "__";

// The table "__" in the set while the scope lives, for the checkers' expression trees: its
// leaving keeps the game's compiled programs current. A table of that name that the set holds
// is set aside and put back afterwards.
class CTrialTableScope {
public:
    CTrialTableScope(CMultiVarTable& tables, std::unique_ptr<CVarTable> table)
        : m_tables(tables), m_setAside(tables.RemoveTable(kTrialTable))
    {
        m_tables.InsertTable(kTrialTable, table);
    }
    ~CTrialTableScope()
    {
        m_tables.RemoveUncompiledTable(kTrialTable);
        if (m_setAside)
            m_tables.InsertTable(kTrialTable, m_setAside);
    }
    CTrialTableScope(const CTrialTableScope&) = delete;
    CTrialTableScope& operator=(const CTrialTableScope&) = delete;

private:
    CMultiVarTable& m_tables;
    std::unique_ptr<CVarTable> m_setAside;
};

}  // namespace

// ---- The steps every input shares ----

CGame::UnlockGuard::~UnlockGuard()
{
    if (!m_armed || !m_player)
        return;
    // The unlock tells the client that its input is safe: it goes out once the clients' states
    // the input led to and its log records are on the disk.
    m_session.SendAnswerToClient(*m_player, std::make_unique<CGEMS_PGX_Unlock>(m_treatmentNumber));
}

bool CGame::PassesGate(const CPlayer& player, int32_t state, int32_t period) const
{
    return state == player.GetState() && period == m_period &&
           CGenParam::IsActiveScreenState(state);
}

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
    const CCalcExpression* condition = checker.GetParsedCondition();
    return !condition || condition->EvaluateBoolean(tables);
}

// ---- Entered records: tried on a copy, then appended ----

const EEXChecker* CGame::CheckOnACopy(CPlayer& player, const CVarTable& records,
                                      const std::string& target,
                                      const EEXStageTreeItemArray* checkers,
                                      const CLongArray& accepted, const CScreenInputs* bounds,
                                      std::string& refusal)
{
    CMultiVarTable& tables = *m_database;
    auto copy = std::make_unique<CVarTable>(records);
    if (const CVarTable* targetTable = tables.FindTable(target))
        copy->AddVariablesFrom(*targetTable);
    const int count = copy->GetRecordCount();
    CVarTableContextSaver saver(tables);
    CTrialTableScope scope(tables, std::move(copy));
    const auto enterRecord = [&](int r) {
        EnterSubjectContext(tables, player.GetSubjectIndex());
        tables.PushContext(kTrialTable, r);
    };
    for (int r = 0; bounds && r < count; ++r) {
        enterRecord(r);
        refusal = bounds->CheckEnteredRecord(records, r, target, tables);
        if (!refusal.empty())
            return nullptr;
    }
    return FirstObjectingChecker(checkers, accepted, [&](const EEXChecker& checker) {
        for (int r = 0; r < count; ++r) {
            enterRecord(r);
            if (!CheckerHolds(checker, tables))
                return false;
        }
        return true;
    });
}

const CVarTable& CGame::EnteredColumns(const CPlayer& player, const char* kind,
                                       const CScreenInputs& screen, const CVarTable& records,
                                       const std::string& target, const EEXPlotInput* plotInput,
                                       std::unique_ptr<CVarTable>& kept) const
{
    std::vector<std::string> dropped;
    kept = screen.KeepEnteredColumns(records, target, plotInput, dropped);
    // A client may show columns it does not enter; what it enters counts, the rest is told
    // once.
    std::string told;
    for (const std::string& name : dropped)
        if (m_notedColumns.insert(target + "\t" + name).second)
            told += StrFormat("%s\"%s\"", told.empty() ? "" : ", ", ForLog(name).c_str());
    if (!told.empty())
        RefuseInput(player, kind,
                    StrFormat("the columns %s are not entered on the screen in table \"%s\"; "
                              "they are left out (told once)",
                              told.c_str(), ForLog(target).c_str()));
    return kept ? *kept : records;
}

std::vector<int> CGame::AppendRecords(CPlayer& player, const CVarTable& records,
                                      const std::string& target)
{
    CMultiVarTable& tables = *m_database;
    std::vector<int> appended;
    for (int i = 0; i < records.GetRecordCount(); ++i) {
        const int r = tables.AddRecord(target);
        appended.push_back(r);
        EnterSubjectContext(tables, player.GetSubjectIndex());
        tables.PushContext(target, r);
        tables.SetVariablesFromRecord(records, i);
        // The row belongs to the period it was entered in, whatever the entry carried.
        SetPeriodOfNewRecord(tables, target);
    }
    return appended;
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
