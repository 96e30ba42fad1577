/*
 * Holds the options of a treatment launch and the launch statement built from them. The
 * constructor sorts the parsed options: those that decide when a launch may start stay whole as
 * conditions, while the others give up their expressions and programs to the statement. A real run
 * hands the statement to the language host; check mode instead runs its post-treatment and do-now
 * programs once without scheduling anything. TestLaunchConditions asks the conditions in list
 * order, and the first that does not answer 0 decides. Conditions and preselection programs keep a
 * compiled form, which is renewed when the structure of the tables or the tables of the context
 * levels change.
 */
#include "calc/lang/statements/TreatmentLaunch.h"

#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/time/ScheduleTime.h"
#include "calc/tables/VarTable.h"
#include "platform/Format.h"

#include <vector>

VX_IMPLEMENT_CLASS(CLaunchSpecification, EEXObject)

CLaunchSpecification::CLaunchSpecification() : m_kind(kNoKind) {}

// Takes ownership of the three pointers. Each may be null, and Check decides which of them a kind
// must have or must not have.
CLaunchSpecification::CLaunchSpecification(int32_t kind, CCalcExpression* argument,
                                           CCalcExpression* order, CCalcProgram* program)
    : m_kind(kind), m_argument(argument), m_order(order), m_program(program)
{
}

// Expressions and program are cloned, so both objects can be deleted independently. The compiled
// form is not taken over: the copy compiles its own when it is first tested.
CLaunchSpecification::CLaunchSpecification(const CLaunchSpecification& source)
    : EEXObject(source),
      m_kind(source.m_kind),
      m_argument(CloneOwned(source.m_argument)),
      m_order(CloneOwned(source.m_order)),
      m_program(CloneOwned(source.m_program))
{
}

CLaunchSpecification::~CLaunchSpecification() = default;

CLaunchSpecification* CLaunchSpecification::Clone() const
{
    return new CLaunchSpecification(*this);
}

// The fields carry no tags, so reading must follow the order of writing exactly. A load reads
// everything into locals first; if a read throws, the option still has its old contents.
void CLaunchSpecification::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_kind);
        StoreObject(ar, m_argument.get());
        StoreObject(ar, m_order.get());
        StoreObject(ar, m_program.get());
        ar.WriteInt32(m_number);
        ar.WriteInt64(m_startTime);
        return;
    }
    const int32_t kind = ReadInt32InRange(ar, kNoKind, kDoNowInTreatment);
    auto argument = LoadOwned<CCalcExpression>(ar);
    auto order = LoadOwned<CCalcExpression>(ar);
    auto program = LoadOwned<CCalcProgram>(ar);
    const int32_t number = ar.ReadInt32();
    const int64_t startTime = ar.ReadInt64();
    m_kind = kind;
    m_argument = std::move(argument);
    // The compiled form was made from the argument just replaced. If it stayed and the tables had
    // the same shape, EvaluateCondition would go on evaluating the old expression.
    m_compiled.reset();
    m_order = std::move(order);
    m_program = std::move(program);
    m_number = number;
    m_startTime = startTime;
}

double CLaunchSpecification::EvaluateNumber(CMultiVarTable& tables) const
{
    return m_argument ? m_argument->EvaluateReal(tables) : 0.0;
}

std::string CLaunchSpecification::EvaluateText(CMultiVarTable& tables) const
{
    return m_argument ? m_argument->EvaluateString(tables) : std::string();
}

// Builds the text from the kind. For attime the argument is evaluated and its value shown between
// quotes, while if, when and whenever show the expression itself. The numbered kinds print
// m_number plus one and do not look at the argument: a stored 4 gives "afterstart( 5 );". Kinds
// without a case, such as a preselection program, give an empty text.
std::string CLaunchSpecification::GetText(CMultiVarTable& tables) const
{
    // The scheduler stores numbers minus one; printed in 64 bits so that no stored number
    // overflows.
    const long long shown = static_cast<long long>(m_number) + 1;
    const std::string argumentText = m_argument ? m_argument->GetText() : std::string();
    switch (m_kind) {
    case kWelcome: return "welcome();";
    case kDropout:
        // Here -1 stands for a dropout without a number, which would otherwise be shown as 0. A
        // stored 2 gives "dropout( 3 );".
        return m_number == -1 ? std::string("dropout();") : StrFormat("dropout( %lld );", shown);
    case kAtTime: return "attime( \"" + EvaluateText(tables) + "\" );";
    case kIf: return "if(" + argumentText + ");";
    case kWhen: return "when(" + argumentText + ");";
    case kWhenever: return "whenever(" + argumentText + ");";
    case kAfterStart: return StrFormat("afterstart( %lld );", shown);
    case kAfterEnd: return StrFormat("afterend( %lld );", shown);
    default: return {};
    }
}

// Sets no context level of its own, so names are collected in the levels the caller has prepared.
void CLaunchSpecification::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    if (m_argument)
        m_argument->CollectVariables(collector, source);
    if (m_order)
        m_order->CollectVariables(collector, source);
    if (m_program)
        m_program->CollectVariables(collector, source);
}

namespace {
// Shows the message and returns false, so that a check can report and leave in one return
// statement.
bool Fail(const char* message)
{
    ShowMessage(message);
    return false;
}
}  // namespace

// Shows a message for a wrong parameter and returns false. The saver keeps the caller's context
// levels, because several kinds below replace them with a "treatments" level for their own check.
bool CLaunchSpecification::Check(CMultiVarTable& tables) const
{
    CVarTableContextSaver saved(tables);
    // Options never stand in a temporary iterator level; if one did, its levels could not be
    // put back after the conditions' own levels.
    if (!saved.IsComplete())
        return false;
    // A kind without a case passes here, but the statement's Check refuses it as a condition with
    // "Error in option".
    switch (m_kind) {
    case kWelcome:
        if (m_argument || m_order || m_program)
            return Fail("welcome option has no parameters");
        return true;
    case kDropout:
        if (m_order || m_program)
            return Fail("dropout has one parameters");
        // The parameter of dropout is optional, so only one that is present is checked. For
        // attime, the conditions, afterstart and afterend a missing argument is an error.
        if (m_argument && !m_argument->CheckReal(tables))
            return Fail("error in dropout parameter");
        return true;
    case kAtTime:
        if (m_order || m_program)
            return Fail("attime has one parameters");
        if (!m_argument || !m_argument->CheckString(tables))
            return Fail("error in attime parameter");
        return true;
    case kIf:
    case kWhen:
    case kWhenever: {
        static const char* const names[] = {"if", "when", "whenever"};
        // The index relies on kIf, kWhen and kWhenever being consecutive in this order: kWhen -
        // kIf is 1 and picks "when". A kind inserted between them would shift the names or read
        // past the array.
        const std::string name = names[m_kind - kIf];
        // The conditions are tested in the "treatments" row of the launch.
        tables.SetContext1(g_tableTreatments, -1);
        if (m_order || m_program) {
            ShowMessage("\"" + name + "\" has one parameters");
            return false;
        }
        if (!m_argument || !m_argument->CheckBoolean(tables)) {
            ShowMessage("error in \"" + name + "\" parameter");
            return false;
        }
        return true;
    }
    case kAfterStart:
    case kAfterEnd: {
        const std::string name = m_kind == kAfterStart ? "afterstart" : "afterend";
        if (!m_argument) {
            ShowMessage("\"" + name + "\" has one parameters");
            return false;
        }
        if (!m_argument->CheckReal(tables)) {
            ShowMessage("error in \"" + name + "\" parameter");
            return false;
        }
        return true;
    }
    // A preselection option without a program passes, in line with Test, which then has nothing to
    // run and answers 0.
    case kPreselectionProgram:
        tables.SetContext1(g_tableTreatments, -1);
        if (m_program && !m_program->Check(tables))
            return Fail("error in preselectionprogram");
        return true;
    default: return true;
    }
}

namespace {
// True when some row of "treatments" belongs to the launch with TreatmentID number + 1 (its
// BaseTreatment) and has a text in the column.
bool SomeRowOfLaunchHas(const CMultiVarTable& tables, int32_t number, const std::string& column)
{
    // A missing table or column counts as "no such row", so afterstart and afterend keep waiting
    // instead of failing.
    const CVarTable* treatments = tables.FindTable(g_tableTreatments);
    if (!treatments)
        return false;
    const int base = treatments->FindColumn(g_varBaseTreatment);
    const int text = treatments->FindColumn(column);
    if (base < 0 || text < 0)
        return false;
    for (int row = 0; row < treatments->GetRecordCount(); ++row)
        if (treatments->GetNumber(base, row) - 1 == number &&
            !treatments->GetText(text, row).empty())
            return true;
    return false;
}
}  // namespace

// What the last test compiled: the shape of the tables it was compiled in, and the argument's
// form (a program keeps its compiled form itself).
struct CLaunchSpecification::CCompiledOption {
    std::vector<uint64_t> shape;
    std::unique_ptr<CPrecompiledBooleanExpression> form;  // null: none, or it does not compile
};

namespace {
// What a compiled form relies on: the set's structure, each table with its structure and
// column count (a column added later may be a name that did not compile), and the tables of
// the context levels.
void ShapeOf(const CMultiVarTable& tables, std::vector<uint64_t>& out)
{
    // The counts are stored ahead of the entries they count, so lists of different lengths cannot
    // be mistaken for each other. Two tables and one context level give 2 + 2 * 3 + 1 + 1 = 10
    // entries.
    out.clear();
    out.push_back(tables.GetStructureGeneration());
    out.push_back(uint64_t(tables.GetTableCount()));
    for (int index = 0; index < tables.GetTableCount(); ++index) {
        const CVarTable* table = tables.GetTable(index);
        out.push_back(reinterpret_cast<uintptr_t>(table));
        out.push_back(table ? table->GetStructureGeneration() : 0);
        out.push_back(table ? uint64_t(table->GetColumnCount()) : 0);
    }
    out.push_back(uint64_t(tables.GetContextCount()));
    for (int level = 0; level < tables.GetContextCount(); ++level) {
        CVarTable* table = nullptr;
        // The record is fetched but not added to the shape, so moving to another row of the same
        // table does not force a new compilation.
        int record = 0;
        tables.GetContext(level, table, record);
        out.push_back(reinterpret_cast<uintptr_t>(table));
    }
}
}  // namespace

// More than a query: when the shape differs, it notes the new shape and drops the old form before
// it returns false. The caller must therefore compile at once, since the next call with the same
// shape returns true. This also remembers a failed compilation, which is not tried again until the
// shape changes.
bool CLaunchSpecification::IsCompiledFor(CMultiVarTable& tables) const
{
    // One buffer per thread is reused, so that a test in unchanged tables need not allocate a new
    // vector each time. Its contents are copied into m_compiled only when they differ.
    thread_local std::vector<uint64_t> shape;
    ShapeOf(tables, shape);
    if (m_compiled && m_compiled->shape == shape)
        return true;
    if (!m_compiled)
        m_compiled = std::make_unique<CCompiledOption>();
    m_compiled->shape = shape;
    m_compiled->form.reset();
    return false;
}

// A condition without an argument is false. Otherwise the compiled form is used where there is one
// and the expression tree where there is none, so a failed compilation costs speed but does not
// stop the test.
bool CLaunchSpecification::EvaluateCondition(CMultiVarTable& tables) const
{
    if (!m_argument)
        return false;
    if (!IsCompiledFor(tables)) {
        try {
            // m_compiled exists here, because IsCompiledFor creates it before it returns false. A
            // null result is allowed and leads to the tree below.
            m_compiled->form = m_argument->CompileBoolean(tables);
        } catch (...) {
            m_compiled->form.reset();  // the tree evaluates it, as it did before it compiled
        }
    }
    if (m_compiled->form)
        return m_compiled->form->Evaluate(tables) != 0;
    return m_argument->EvaluateBoolean(tables);
}

// Needs a program; Test makes sure of that before the call. The shape is noted before the program
// runs, so if the run itself adds a column, the next test finds another shape and compiles again.
void CLaunchSpecification::RunProgram(CMultiVarTable& tables) const
{
    if (!IsCompiledFor(tables)) {
        // The program keeps its own compiled form, which belongs to the earlier shape. It has to
        // go first, or a failed Compile could leave the old form to be executed below.
        m_program->ReleaseCompiled();
        try {
            m_program->Compile(tables);
        } catch (...) {
            // Nothing stays half compiled: the tree runs it, as it did before it compiled.
        }
    }
    if (m_program->IsCompiled())
        m_program->ExecuteCompiled(tables);
    else
        m_program->Execute(tables);
}

// Answers 0 when the option lets the launch go on, 1 when it has to wait and 2 when the launch is
// over for good. The status text stays empty for answer 0 and also for dropout, which answers 1
// without giving a reason.
int32_t CLaunchSpecification::Test(CMultiVarTable& tables, std::string& statusText) const
{
    statusText.clear();
    CVarTableContextSaver saved(tables);
    switch (m_kind) {
    case kDropout:
        // A dropout launch only serves for the instances made of it.
        return 1;
    case kAtTime:
        // The stored start time decides; the argument is evaluated only for the status text.
        if (IsTimeReached(m_startTime))
            return 0;
        statusText = StrFormat("attime( %s ) not yet ready", EvaluateText(tables).c_str());
        return 1;
    case kIf:
    case kWhen:
    case kWhenever: {
        if (EvaluateCondition(tables))
            return 0;
        // A failing if() ends the launch for good; when() and whenever() wait.
        const bool final = m_kind == kIf;
        const std::string argumentText = m_argument ? m_argument->GetText() : std::string();
        statusText =
            StrFormat(final ? "if( %s ) failed" : "when( %s ) failed", argumentText.c_str());
        return final ? 2 : 1;
    }
    case kAfterStart:
    case kAfterEnd: {
        const bool start = m_kind == kAfterStart;
        // afterstart looks for a start time and afterend for an end time in the rows of the launch
        // it refers to. With m_number 4 and no such text, the status names launch 5.
        if (SomeRowOfLaunchHas(tables, m_number, start ? g_varStartTimeString : g_varEndTimeString))
            return 0;
        statusText = StrFormat(
            start ? "afterstart( %lld ); not yet started" : "afterend( %lld ); not yet started",
            static_cast<long long>(m_number) + 1);
        return 1;
    }
    // The program runs again at each test that reaches it and does not hold the launch back. Its
    // place in the list matters: the conditions after it see what it has changed.
    case kPreselectionProgram:
        if (m_program)
            RunProgram(tables);
        return 0;
    default:
        // welcome, select and the program lists never hold a start back.
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementTreatmentLaunch, CCalcStatement)

CStatementTreatmentLaunch::CStatementTreatmentLaunch() : m_startMode(kNotBuilt) {}

// Takes ownership of all three arguments. The list may be null, which leaves an ordinary launch
// without options. Entries that are not launch options are passed over.
CStatementTreatmentLaunch::CStatementTreatmentLaunch(CCalcVar* target,
                                                     CCalcExpression* fileExpression,
                                                     EEXObArray* options)
    : m_startMode(kOrdinaryLaunch), m_target(target), m_file(fileExpression)
{
    std::unique_ptr<EEXObArray> list(options);
    if (!list)
        return;
    for (int i = 0; i < list->GetSize(); ++i) {
        auto* option = dynamic_cast<CLaunchSpecification*>(list->GetAt(i));
        if (!option)
            continue;
        switch (option->m_kind) {
        case CLaunchSpecification::kWelcome:
        case CLaunchSpecification::kDropout:
            // Only these two kinds change the start mode, and then they are stored as conditions
            // like the rest. If both appear, the later one sets the mode, but Check refuses the
            // combination.
            m_startMode =
                option->m_kind == CLaunchSpecification::kWelcome ? kWelcomeLaunch : kDropoutLaunch;
            [[fallthrough]];
        case CLaunchSpecification::kAtTime:
        case CLaunchSpecification::kIf:
        case CLaunchSpecification::kWhen:
        case CLaunchSpecification::kWhenever:
        case CLaunchSpecification::kAfterStart:
        case CLaunchSpecification::kAfterEnd:
        case CLaunchSpecification::kPreselectionProgram:
            m_conditions.Add(option);
            // Emptying the slot leaves m_conditions as the only owner of the option; otherwise two
            // lists would hold the same pointer.
            list->SetAt(i, nullptr);
            break;
        // Only the expressions are taken over, and the emptied option stays in the list. With
        // several select options the last one replaces both expressions, even if its own are null.
        case CLaunchSpecification::kSelect:
            m_selectionCondition = std::move(option->m_argument);
            m_selectionOrder = std::move(option->m_order);
            break;
        case CLaunchSpecification::kPostTreatmentProgram:
            // Options without a program add nothing, so the program lists hold no null entries.
            // The methods that run or check these programs rely on this and do not test the
            // pointers.
            if (option->m_program)
                m_postTreatmentPrograms.Add(option->m_program.release());
            break;
        case CLaunchSpecification::kDoNowInTreatment:
            if (option->m_program)
                m_doNowPrograms.Add(option->m_program.release());
            break;
        default: break;
        }
    }
}

CStatementTreatmentLaunch::CStatementTreatmentLaunch(const CStatementTreatmentLaunch& source)
    : CCalcStatement(source),
      m_startMode(source.m_startMode),
      m_target(CloneOwned(source.m_target)),
      m_file(CloneOwned(source.m_file)),
      m_conditions(source.m_conditions),
      m_selectionCondition(CloneOwned(source.m_selectionCondition)),
      m_selectionOrder(CloneOwned(source.m_selectionOrder)),
      m_postTreatmentPrograms(source.m_postTreatmentPrograms),
      m_doNowPrograms(source.m_doNowPrograms)
{
}

CStatementTreatmentLaunch::~CStatementTreatmentLaunch() = default;

CStatementTreatmentLaunch* CStatementTreatmentLaunch::Clone() const
{
    return new CStatementTreatmentLaunch(*this);
}

namespace {
// Deletes the entries of target and moves those of source into it, leaving source empty.
void TakeEntries(EEXObArray& target, EEXObArray& source)
{
    // The old entries are deleted before their pointers are overwritten. Copy then takes over the
    // bare pointers, and RemoveAll makes source forget them, so that each entry ends up with one
    // owner.
    target.DeleteAll();
    target.CArray<EEXObject*>::Copy(source);
    source.RemoveAll();
}

// Reads a list of programs; every entry must be a program.
void LoadProgramList(CVersionArchive& ar, EEXObArray& list)
{
    list.Serialize(ar);
    // The cast also yields null for a null entry, so such a list is refused too and
    // GetDoNowProgram and GetPostTreatmentProgram can cast without a test.
    for (const EEXObject* entry : list)
        if (!dynamic_cast<const CCalcProgram*>(entry))
            throw CArchiveException(CArchiveException::badClass, "not a program");
}

// Reads the conditions. An entry without fields (a plain EEXObject record, as earlier writers
// stored options) becomes an option without kind; any other class is refused.
void LoadConditions(CVersionArchive& ar, EEXObArray& list)
{
    list.Serialize(ar);
    for (int i = 0; i < list.GetSize(); ++i) {
        EEXObject* entry = list.GetAt(i);
        if (dynamic_cast<CLaunchSpecification*>(entry))
            continue;
        // The class is compared exactly: an object of a class derived from EEXObject is refused,
        // as is a null entry.
        if (!entry || entry->GetRuntimeClass() != VX_RUNTIME_CLASS(EEXObject))
            throw CArchiveException(CArchiveException::badClass, "not a launch option");
        // The replacement goes into the list before the old entry is deleted. If the allocation
        // throws, the list still holds a valid object.
        list.SetAt(i, new CLaunchSpecification);
        delete entry;
    }
}
}  // namespace

void CStatementTreatmentLaunch::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_startMode);
        StoreObject(ar, m_target.get());
        StoreObject(ar, m_file.get());
        m_conditions.Serialize(ar);
        ar.WriteInt32(m_repeat);
        StoreObject(ar, m_selectionCondition.get());
        StoreObject(ar, m_selectionOrder.get());
        m_postTreatmentPrograms.Serialize(ar);
        m_doNowPrograms.Serialize(ar);
        return;
    }
    const int32_t startMode = ReadInt32InRange(ar, kWelcomeLaunch, kNotBuilt);
    auto target = LoadRequired<CCalcVar>(ar);
    auto file = LoadRequired<CCalcExpression>(ar);
    EEXObArray conditions;
    LoadConditions(ar, conditions);
    const int32_t repeat = ar.ReadInt32();
    auto selectionCondition = LoadOwned<CCalcExpression>(ar);
    auto selectionOrder = LoadOwned<CCalcExpression>(ar);
    EEXObArray postTreatmentPrograms;
    LoadProgramList(ar, postTreatmentPrograms);
    EEXObArray doNowPrograms;
    LoadProgramList(ar, doNowPrograms);

    // All reads are done at this point. Nothing was assigned earlier, so an archive error in any
    // field or list leaves the statement as it was.
    m_startMode = startMode;
    m_target = std::move(target);
    m_file = std::move(file);
    TakeEntries(m_conditions, conditions);
    m_repeat = repeat;
    m_selectionCondition = std::move(selectionCondition);
    m_selectionOrder = std::move(selectionOrder);
    TakeEntries(m_postTreatmentPrograms, postTreatmentPrograms);
    TakeEntries(m_doNowPrograms, doNowPrograms);
}

// The cast is unchecked because only launch options get into m_conditions: the constructor filters
// them and LoadConditions converts or refuses other entries.
CLaunchSpecification* CStatementTreatmentLaunch::GetCondition(int index) const
{
    return static_cast<CLaunchSpecification*>(m_conditions.GetAt(index));
}

CCalcProgram* CStatementTreatmentLaunch::GetPostTreatmentProgram(int index) const
{
    return static_cast<CCalcProgram*>(m_postTreatmentPrograms.GetAt(index));
}

CCalcProgram* CStatementTreatmentLaunch::GetDoNowProgram(int index) const
{
    return static_cast<CCalcProgram*>(m_doNowPrograms.GetAt(index));
}

std::string CStatementTreatmentLaunch::EvaluateFileName(CMultiVarTable& tables) const
{
    return m_file ? m_file->EvaluateString(tables) : std::string();
}

// The texts are joined without a separator, since each ends in its own semicolon: an if on a and a
// when on b give "if(a);when(b);".
std::string CStatementTreatmentLaunch::GetConditionsText(CMultiVarTable& tables) const
{
    std::string text;
    for (int i = 0; i < GetConditionCount(); ++i)
        text += GetCondition(i)->GetText(tables);
    return text;
}

// The caller has to set the context levels first, as Launch does for the check run. The programs
// run interpreted, in list order.
void CStatementTreatmentLaunch::RunPostTreatmentPrograms(CMultiVarTable& tables) const
{
    for (int i = 0; i < GetPostTreatmentProgramCount(); ++i)
        GetPostTreatmentProgram(i)->Execute(tables);
}

void CStatementTreatmentLaunch::RunDoNowInTreatmentPrograms(CMultiVarTable& tables) const
{
    for (int i = 0; i < GetDoNowProgramCount(); ++i)
        GetDoNowProgram(i)->Execute(tables);
}

// Stops at the first condition that answers 1 or 2, so later ones are not tested and later
// preselection programs do not run. With the answers 0, 1, 2 the result is 1 and answeredBy is 1;
// the failing if() at index 2 shows only once the condition before it passes. If all let the
// launch go on, answeredBy stays -1 and statusText is not touched.
int32_t CStatementTreatmentLaunch::TestLaunchConditions(CMultiVarTable& tables,
                                                        std::string& statusText,
                                                        int* answeredBy) const
{
    if (answeredBy)
        *answeredBy = -1;
    for (int i = 0; i < GetConditionCount(); ++i) {
        std::string text;
        const int32_t answer = GetCondition(i)->Test(tables, text);
        if (answer == 1 || answer == 2) {
            statusText = text;
            if (answeredBy)
                *answeredBy = i;
            return answer;
        }
    }
    return 0;
}

void CStatementTreatmentLaunch::Execute(CMultiVarTable& tables) const { Launch(tables); }

bool CStatementTreatmentLaunch::Check(CMultiVarTable& tables) const
{
    if (!m_target || !m_file)
        return false;
    CVarTableContextSaver saved(tables);
    // A launch never stands in a temporary iterator level; if it did, the levels it sets for
    // its programs could not be undone.
    if (!saved.IsComplete())
        return false;

    if (!m_target->CheckAssignable(kTypeReal, tables))
        return Fail("Error in treatment result");
    // The result variable gets a number before the file name and the options are checked, so that
    // those may already refer to it.
    m_target->SetValue(tables, CValueReal(0));
    if (!m_file->CheckString(tables))
        return Fail("Error in file name");

    // The flags record what has been seen so far, and each kind tests those it excludes, so a
    // forbidden pair is found in either order. After when(), a dropout() finds other set and
    // fails; after dropout(), a when() finds dropout set and fails.
    bool welcome = false, dropout = false, other = false;
    for (int i = 0; i < GetConditionCount(); ++i) {
        const CLaunchSpecification& condition = *GetCondition(i);
        if (!condition.Check(tables))
            return false;
        switch (condition.GetKind()) {
        case CLaunchSpecification::kWelcome:
            if (dropout || other)
                return Fail("Welcome cannot be combined with other options");
            welcome = true;
            break;
        case CLaunchSpecification::kDropout:
            if (other || welcome)
                return Fail("Dropout cannot be combined with other options");
            dropout = true;
            break;
        case CLaunchSpecification::kAtTime:
        case CLaunchSpecification::kIf:
        case CLaunchSpecification::kWhen:
        case CLaunchSpecification::kWhenever:
        case CLaunchSpecification::kAfterStart:
        case CLaunchSpecification::kAfterEnd:
            if (dropout)
                return Fail("Dropout cannot be combined with other options");
            if (welcome)
                return Fail("Welcome cannot be combined with other options");
            other = true;
            break;
        // Sets no flag, so a preselection program can stand beside welcome, dropout or the other
        // conditions.
        case CLaunchSpecification::kPreselectionProgram: break;
        default: return Fail("Error in option");
        }
    }

    // The do-now programs are checked with a "treatments" level pushed on top of the caller's
    // levels, so these must be back in place first.
    saved.Restore();
    tables.PushContext(g_tableTreatments, -1);
    for (int i = 0; i < GetDoNowProgramCount(); ++i)
        if (!GetDoNowProgram(i)->Check(tables))
            return Fail("Error in donowintreatment program");

    // The selection is checked with a "treatments" and a "clients" level. Both parts are optional:
    // the condition must be boolean, the order a real number.
    tables.SetContext2(g_tableTreatments, -1, g_tableClients, -1);
    if ((m_selectionCondition && !m_selectionCondition->CheckBoolean(tables)) ||
        (m_selectionOrder && !m_selectionOrder->CheckReal(tables)))
        return Fail("Error in selection condition");

    tables.SetContext1(g_tableTreatments, -1);
    for (int i = 0; i < GetPostTreatmentProgramCount(); ++i)
        if (!GetPostTreatmentProgram(i)->Check(tables))
            return Fail("Error in posttreatmentprogram   program");
    return true;
}

// Visits each part in the same context levels as Check, so that names are resolved against the
// same tables. Target and file are tested for null because a default-constructed statement has
// neither. If the levels cannot be saved, nothing is collected.
void CStatementTreatmentLaunch::CollectVariables(CMultiVarTable& collector,
                                                 CMultiVarTable& source) const
{
    CVarTableContextSaver saved(collector);
    if (!saved.IsComplete())
        return;
    if (m_target)
        m_target->CollectVariables(collector, source);
    if (m_file)
        m_file->CollectVariables(collector, source);
    for (int i = 0; i < GetConditionCount(); ++i)
        GetCondition(i)->CollectVariables(collector, source);

    collector.SetContext2(g_tableTreatments, -1, g_tableClients, -1);
    if (m_selectionCondition)
        m_selectionCondition->CollectVariables(collector, source);
    if (m_selectionOrder)
        m_selectionOrder->CollectVariables(collector, source);

    collector.SetContext1(g_tableTreatments, -1);
    for (int i = 0; i < GetPostTreatmentProgramCount(); ++i)
        GetPostTreatmentProgram(i)->CollectVariables(collector, source);

    saved.Restore();
    collector.PushContext(g_tableTreatments, -1);
    for (int i = 0; i < GetDoNowProgramCount(); ++i)
        GetDoNowProgram(i)->CollectVariables(collector, source);
}

// Outside check mode the host takes over completely and the rest of the method is not reached. In
// check mode the order of the steps counts: the target gets its value before the conditions and
// programs that may use it.
void CStatementTreatmentLaunch::Launch(CMultiVarTable& tables) const
{
    if (!tables.IsCheckMode()) {
        GetLanguageHost().AddLaunch(*this, tables);
        return;
    }
    // The dry run declares what the launch writes and runs its programs once; nothing is
    // scheduled.
    if (!m_target)
        return;
    CVarTableContextSaver saved(tables);
    if (!saved.IsComplete())
        return;
    m_target->SetValue(tables, CValueReal(0));
    // The results are not used here. Each condition saves the context levels for itself, so each
    // one starts from the caller's levels.
    for (int i = 0; i < GetConditionCount(); ++i)
        GetCondition(i)->Check(tables);
    tables.SetContext1(g_tableTreatments, -1);
    RunPostTreatmentPrograms(tables);
    // Without this the "treatments" level of the post-treatment programs would still stand in
    // place of the caller's levels when the do-now programs run.
    saved.Restore();
    tables.PushContext(g_tableTreatments, -1);
    RunDoNowInTreatmentPrograms(tables);
}

void CStatementTreatmentLaunch::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
