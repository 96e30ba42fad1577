// The checks of an input before anything of it stays, and the records of an entry tried on a
// copy and then appended.

#include "session/game/GameInputChecks.h"

#include "session/game/Game.h"
#include "session/game/GameInputRules.h"
#include "session/game/GameTables.h"

#include "calc/lang/CalcExpression.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/NewRecordPeriod.h"
#include "calc/tables/VarTable.h"
#include "core/containers/NumberArrays.h"
#include "platform/Format.h"
#include "session/clients/Player.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/GenParam.h"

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

CGameInputChecks::CGameInputChecks(CGame& game) : m_game(game) {}

CGameInputChecks::~CGameInputChecks() = default;

void CGameInputChecks::ForgetScreens() { m_screenInputs.clear(); }

// ---- The gate, the screen and the checkers ----

bool CGameInputChecks::PassesGate(const CPlayer& player, int32_t state, int32_t period) const
{
    return state == player.GetState() && period == m_game.GetPeriod() &&
           CGenParam::IsActiveScreenState(state);
}

const CScreenInputs* CGameInputChecks::ScreenOfInput(const CPlayer& player, int32_t state,
                                                     int32_t period) const
{
    if (!PassesGate(player, state, period))
        return nullptr;
    const EEXStage* stage = m_game.StageAt(state);
    std::unique_ptr<CScreenInputs>& inputs = m_screenInputs[stage];
    if (!inputs)
        inputs = std::make_unique<CScreenInputs>(m_game.GetGenParam(), stage);
    return inputs.get();
}

bool CGameInputChecks::CheckerHolds(const EEXChecker& checker, CMultiVarTable& tables)
{
    const CCalcExpression* condition = checker.GetParsedCondition();
    return !condition || condition->EvaluateBoolean(tables);
}

const EEXChecker* CGameInputChecks::FirstObjectingChecker(
    const EEXStageTreeItemArray* checkers, const CLongArray& accepted,
    const std::function<bool(const EEXChecker&)>& holds)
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

// ---- Entered records: tried on a copy, then appended ----

const EEXChecker* CGameInputChecks::CheckOnACopy(CPlayer& player, const CVarTable& records,
                                                 const std::string& target,
                                                 const EEXStageTreeItemArray* checkers,
                                                 const CLongArray& accepted,
                                                 const CScreenInputs* bounds, std::string& refusal)
{
    CMultiVarTable& tables = m_game.GetDatabase();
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

const CVarTable& CGameInputChecks::EnteredColumns(const CPlayer& player, const char* kind,
                                                  const CScreenInputs& screen,
                                                  const CVarTable& records,
                                                  const std::string& target,
                                                  const EEXPlotInput* plotInput,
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
        m_game.RefuseInput(
            player, kind,
            StrFormat("the columns %s are not entered on the screen in table \"%s\"; "
                      "they are left out (told once)",
                      told.c_str(), ForLog(target).c_str()));
    return kept ? *kept : records;
}

std::vector<int> CGameInputChecks::AppendRecords(CPlayer& player, const CVarTable& records,
                                                 const std::string& target)
{
    CMultiVarTable& tables = m_game.GetDatabase();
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
