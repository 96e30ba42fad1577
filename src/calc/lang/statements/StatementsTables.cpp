#include "calc/lang/statements/StatementsTables.h"

#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/NewRecordPeriod.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Format.h"

CTableStatement::CTableStatement() : CTableStatement(nullptr, nullptr) {}

CTableStatement::CTableStatement(CVarTableExpression* designation, CCalcProgram* program)
    : m_designation(designation ? designation : new CVarTableExpression),
      m_program(ProgramOrEmpty(program))
{
}

CTableStatement::CTableStatement(const CTableStatement& source)
    : CCalcStatement(source),
      m_designation(CloneOwned(source.m_designation)),
      m_program(CloneOwned(source.m_program))
{
}

CTableStatement::~CTableStatement() = default;

void CTableStatement::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_designation.get());
        m_program->Serialize(ar);
        return;
    }
    auto designation = LoadRequired<CVarTableExpression>(ar);
    // Only the current or a named table can be worked on record by record.
    if (designation->GetKind() != CVarTableExpression::kCurrentTable &&
        designation->GetKind() != CVarTableExpression::kNamedTable)
        throw CArchiveException(CArchiveException::badSchema, "designation is no table");
    auto program = LoadProgramInPlace(ar);
    ReleaseCompiled();
    m_designation = std::move(designation);
    m_program = std::move(program);
}

void CTableStatement::ReleaseCompiled() { m_program->ReleaseCompiled(); }

// The interpreted and the compiled runs differ only in how the program is run. The program is
// compiled in the level it will run in: the designation's level for do, the table's level
// for new (on record 0; the run stands on the new record of the same table).

namespace {
// The current table can only be designated while the set has a context level.
bool CanDesignate(const CVarTableExpression& designation, const CMultiVarTable& tables)
{
    return designation.GetKind() != CVarTableExpression::kCurrentTable ||
           tables.GetContextCount() > 0;
}

bool CheckDesignatesTable(const CVarTableExpression& designation, const CMultiVarTable& tables)
{
    if (CanDesignate(designation, tables))
        return true;
    CurrentSourceLine() = designation.GetLine();
    ShowMessage("There is no current table here.");
    return false;
}

// The name of the table the designation stands for in the set (the current table's, or the
// named table with the "OLD" fallback of the iteration).
std::string DesignatedTableName(const CVarTableExpression& designation, CMultiVarTable& tables)
{
    CVarTableIteration iteration(tables, designation);
    return tables.GetCurrentTableName();
}

// The program's check in every level the iteration yields; false at the first failure.
bool CheckInEveryRecord(const CVarTableExpression& designation, const CCalcProgram& program,
                        CMultiVarTable& tables)
{
    CVarTableIteration iteration(tables, designation);
    while (iteration.Next())
        if (!program.Check(tables))
            return false;
    return true;
}

// Collects the program's variables on record 0 of the designated table.
void CollectInTable(const CVarTableExpression& designation, const CCalcProgram& program,
                    CMultiVarTable& collector, CMultiVarTable& source)
{
    if (!CanDesignate(designation, collector))
        return;
    collector.PushContext(DesignatedTableName(designation, collector), 0);
    CVarTableContextGuard level(collector);
    program.CollectVariables(collector, source);
}
}  // namespace

VX_IMPLEMENT_CLASS(CStatementDO, CCalcStatement)

CStatementDO::CStatementDO() = default;

CStatementDO::CStatementDO(CVarTableExpression* designation, CCalcProgram* program)
    : CTableStatement(designation, program)
{
}

CStatementDO* CStatementDO::Clone() const { return new CStatementDO(*this); }

bool CStatementDO::Check(CMultiVarTable& tables) const
{
    const CVarTableExpression& designation = *GetDesignation();
    return CheckNotIterator(designation) && CheckDesignatesTable(designation, tables) &&
           designation.Check(tables) && CheckInEveryRecord(designation, GetProgram(), tables);
}

namespace {
// Runs the program once per record the table has when the loop starts.
template <class RunBody>
void RunInEveryRecord(const CVarTableExpression& designation, CMultiVarTable& tables,
                      RunBody runBody)
{
    if (!CanDesignate(designation, tables))
        return;
    CVarTableIteration iteration(tables, designation);
    // Only the records the table has now are visited: records the body adds (a new in the
    // same table) would otherwise keep the loop going for ever.
    CVarTable* table = nullptr;
    int record = -1;
    tables.GetContext(0, table, record);
    const int count = table ? table->GetRecordCount() : 0;
    while (iteration.Next()) {
        tables.GetContext(0, table, record);
        if (record >= count)
            break;
        runBody();
    }
}

// Adds a record to the designated table and runs the program in it.
template <class RunBody>
void RunInNewRecord(const CVarTableExpression& designation, CMultiVarTable& tables, RunBody runBody)
{
    if (!CanDesignate(designation, tables))
        return;
    const std::string name = DesignatedTableName(designation, tables);
    const int record = tables.AddRecord(name);
    tables.PushContext(name, record);
    CVarTableContextGuard level(tables);

    SetPeriodOfNewRecord(tables, name);
    runBody();
}
}  // namespace

void CStatementDO::Execute(CMultiVarTable& tables) const
{
    RunInEveryRecord(*GetDesignation(), tables, [&] { GetProgram().Execute(tables); });
}

void CStatementDO::ExecuteCompiled(CMultiVarTable& tables) const
{
    RunInEveryRecord(*GetDesignation(), tables, [&] { GetProgram().ExecuteCompiled(tables); });
}

void CStatementDO::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectInTable(*GetDesignation(), GetProgram(), collector, source);
}

void CStatementDO::Compile(CMultiVarTable& tables)
{
    const CVarTableExpression& designation = *GetDesignation();
    if (!CanDesignate(designation, tables))
        return;
    CVarTableIteration level(tables, designation);
    GetProgram().Compile(tables);
}

void CStatementDO::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementNEW, CCalcStatement)

CStatementNEW::CStatementNEW() = default;

CStatementNEW::CStatementNEW(CVarTableExpression* designation, CCalcProgram* program)
    : CTableStatement(designation, program)
{
}

CStatementNEW* CStatementNEW::Clone() const { return new CStatementNEW(*this); }

bool CStatementNEW::Check(CMultiVarTable& tables) const
{
    const CVarTableExpression& designation = *GetDesignation();
    if (!CheckDesignatesTable(designation, tables) || !designation.Check(tables))
        return false;
    // The standard tables get their records from the system only.
    const std::string name = DesignatedTableName(designation, tables);
    if (!CMultiVarTable::IsUserTableName(name)) {
        CurrentSourceLine() = designation.GetLine();
        ShowMessage(StrFormat("Table \"%s\" does not allow \"new\".", name.c_str()));
        return false;
    }
    return CheckInEveryRecord(designation, GetProgram(), tables);
}

void CStatementNEW::Execute(CMultiVarTable& tables) const
{
    RunInNewRecord(*GetDesignation(), tables, [&] { GetProgram().Execute(tables); });
}

void CStatementNEW::ExecuteCompiled(CMultiVarTable& tables) const
{
    RunInNewRecord(*GetDesignation(), tables, [&] { GetProgram().ExecuteCompiled(tables); });
}

void CStatementNEW::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectInTable(*GetDesignation(), GetProgram(), collector, source);
}

void CStatementNEW::Compile(CMultiVarTable& tables)
{
    const CVarTableExpression& designation = *GetDesignation();
    if (!CanDesignate(designation, tables))
        return;
    tables.PushContext(DesignatedTableName(designation, tables), 0);
    CVarTableContextGuard level(tables);
    GetProgram().Compile(tables);
}

void CStatementNEW::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
