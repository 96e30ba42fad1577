// The scheduler's launches: registering a launch, its options, the tick that tests and starts
// the waiting launches, the client selection, loading the launched files and the end of a
// launched handler.

#include "session/scheduler/Scheduler.h"

#include <cerrno>

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/time/ScheduleTime.h"
#include "core/time/TimeHelpers.h"
#include "core/objects/TreePosition.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/documents/DocumentFile.h"
#include "session/documents/QuesterDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/documents/ServerDoc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace {
// An option's number argument as the scheduler keeps it: minus 1, truncated toward zero;
// INT_MIN when it is no number in reach.
int32_t ZeroBasedNumber(const CLaunchSpecification& option, CMultiVarTable& tables)
{
    const double value = std::trunc(option.EvaluateNumber(tables) - 1);
    if (!(value >= double(INT_MIN) + 1 && value <= double(INT_MAX)))
        return INT_MIN;
    return static_cast<int32_t>(value);
}

bool HasExtension(const std::string& path, const char* extension)
{
    const size_t length = std::char_traits<char>::length(extension);
    return path.size() >= length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

// What compile() makes, or null when it fails: the tree then evaluates the expression.
template <class Compile>
auto CompiledOrNone(Compile compile) -> decltype(compile())
{
    try {
        return compile();
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

CScheduler::CScheduler(CMultiVarTable& sessionTables, ISchedulerHost& host, ILaunchHost& launchHost)
    : CSchedulerState(sessionTables),
      m_sessionTables(sessionTables),
      m_host(host),
      m_launchHost(launchHost)
{
}

CScheduler::~CScheduler() = default;

CMultiVarTable& CScheduler::SessionTables() { return m_sessionTables; }

void CScheduler::DropLaunch(int row) { SetLaunch(row, nullptr); }

void CScheduler::ReplaceLaunch(int row)
{
    GetTreatmentsTable().SetErrorString(row, kReplaced);
    SetPrototype(row, nullptr);
    SetLaunch(row, nullptr);
}

void CScheduler::MarkReplacedIfUnused(int oldRow)
{
    if (oldRow == -1 || oldRow == GetDefaultDropoutLaunch())
        return;
    for (int row = 0; row < GetDropoutLaunchCount(); ++row)
        if (GetDropoutLaunch(row) == oldRow)
            return;
    GetTreatmentsTable().SetErrorString(oldRow, kReplaced);
}

int CScheduler::TemplateRowOf(int row)
{
    const double base = std::trunc(GetTreatmentsTable().GetNumber(row, g_varBaseTreatment) - 1);
    return base >= 0 && base < GetRowCount() ? int(base) : row;
}

namespace {
// What a handler's check depends on besides its file: a questionnaire's check runs over the
// session's "clients" table, whose variables may grow during the session.
uint64_t CheckContextOf(const CGOrQHandler& handler, const CMultiVarTable& sessionTables)
{
    if (!dynamic_cast<const EEXQuester*>(&handler))
        return 0;
    const CVarTable* clients = sessionTables.FindTable(g_tableClients);
    return clients ? clients->GetStructureGeneration() * 1000003u +
                         uint64_t(clients->GetColumnCount()) + 1
                   : 1;
}
}  // namespace

bool CScheduler::CheckLaunchHandler(int row, CGOrQHandler& handler, CTreePosition& position)
{
    const int source = row >= 0 && size_t(row) < m_rowFiles.size() && m_rowFiles[size_t(row)]
                           ? row
                           : TemplateRowOf(row);
    CLaunchFileVersion* version = source >= 0 && size_t(source) < m_rowFiles.size()
                                      ? m_rowFiles[size_t(source)].get()
                                      : nullptr;
    const uint64_t context = CheckContextOf(handler, SessionTables());
    if (!version || !version->checked || version->checkContext != context) {
        CMessageCollector collector;
        const bool passed = handler.Check(position) != 0;
        if (!version) {
            collector.Flush();
            return passed;
        }
        version->checked = true;
        version->checkPassed = passed;
        version->checkMessages = collector.GetMessages();
        version->checkContext = context;
    }
    // What the check said goes to the caller's collector, as if the check had run there.
    if (!version->checkMessages.empty())
        ShowMessage(version->checkMessages);
    return version->checkPassed;
}

bool CScheduler::SaveTreatmentsIfModified()
{
    // In a turn the file goes with the turn's other files at its end.
    if (m_treatmentsCommit.Defers()) {
        m_treatmentsFileWrite.MarkHeld();
        return true;
    }
    // The copies the file names are on the disk before it.
    return RunReported(m_treatmentsFailureShown, kTreatmentsNotWrittenMessage,
                       GetTreatmentsTable().GetPath(), [this] {
                           WriteWaitingCopies();
                           GetTreatmentsTable().SaveIfModified();
                       });
}

void CScheduler::MarkTreatmentsChanged()
{
    if (m_treatmentsFileWrite.IsPending())
        return;  // the write waiting for the first change takes this one too
    // In a turn the commit at its end writes the file together with the turn's other files.
    if (m_treatmentsCommit.Defers()) {
        m_treatmentsFileWrite.MarkHeld();
        return;
    }
    m_treatmentsFileWrite.Mark();
}

void CScheduler::CTreatmentsCommitFile::SetCommitDeferral(std::function<bool()> defer)
{
    // What waits is written at once, then the new deferral takes the changes.
    m_defer = {};
    m_scheduler.SaveTreatmentsIfModified();
    m_scheduler.m_treatmentsFileWrite.Clear();
    m_defer = std::move(defer);
}

bool CScheduler::CTreatmentsCommitFile::HasCommitChange()
{
    CScheduler& s = m_scheduler;
    if (!s.m_waitingCopies.empty())
        return true;
    if (!s.m_treatmentsFileWrite.IsPending())
        return false;
    CTreatmentsTable& table = s.GetTreatmentsTable();
    if (table.IsModified() && table.HasUnsavedChanges())
        return true;
    s.m_treatmentsFileWrite.Clear();  // nothing differs from what the file holds
    return false;
}

void CScheduler::CTreatmentsCommitFile::DropCommitChange()
{
    // Nor does a later save (the quit's) write what the dropped turn changed, nor its backup
    // copies.
    m_scheduler.m_treatmentsFileWrite.Clear();
    m_scheduler.GetTreatmentsTable().DropUnsavedChanges();
    m_scheduler.DropWaitingCopies();
}

std::string CScheduler::CTreatmentsCommitFile::GetCommitFolder() const
{
    const std::string& path = m_scheduler.GetTreatmentsTable().GetPath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool CScheduler::CTreatmentsCommitFile::StageCommitChange(CCommitFailure& failure)
{
    CScheduler& s = m_scheduler;
    s.m_treatmentsFileWrite.Clear();
    // The backup copies that the staged file names are on the disk before it.
    try {
        s.WriteWaitingCopies();
    } catch (const CFileException& e) {
        failure = {e.m_strFileName, e.m_lOsError};
        return false;
    }
    try {
        // Without file names or table nothing is staged, and nothing fails.
        s.GetTreatmentsTable().Stage(true);
    } catch (const CFileException& e) {
        failure = {s.GetTreatmentsTable().GetPath(), e.m_lOsError};
        return false;
    }
    return true;
}

bool CScheduler::CTreatmentsCommitFile::FinishCommitChange(CCommitFailure& failure)
{
    return Install(failure, true);
}

bool CScheduler::CTreatmentsCommitFile::RenameCommitChange(CCommitFailure& failure)
{
    return Install(failure, false);
}

bool CScheduler::CTreatmentsCommitFile::Install(CCommitFailure& failure, bool syncFolder)
{
    CScheduler& s = m_scheduler;
    int error = 0;
    if (s.GetTreatmentsTable().GetPath().empty() ||
        s.GetTreatmentsTable().Install(&error, syncFolder))
        return true;
    failure = {s.GetTreatmentsTable().GetPath(), error};
    return false;
}

void CScheduler::CTreatmentsCommitFile::FreezeCommitFile()
{
    m_scheduler.DropWaitingCopies();
    m_scheduler.m_treatmentsFileWrite.Clear();
    m_scheduler.GetTreatmentsTable().Freeze();
}

void CScheduler::SetTreatmentsFileLoop(CEventLoop* loop)
{
    // A write posted to the old loop is dropped: what it would write is written now.
    SaveTreatmentsIfModified();
    m_treatmentsFileWrite.Clear();
    m_treatmentsFileWrite.SetLoop(loop);
}

int CScheduler::AddRow(int baseRow, const std::string& fileName, const std::string& startMethod)
{
    int row = -1;
    const bool saved = RunReported(m_treatmentsFailureShown, kTreatmentsNotWrittenMessage,
                                   GetTreatmentsTable().GetPath(),
                                   [&] { row = AddTreatmentRow(baseRow, fileName, startMethod); });
    // A treatments file that cannot be written leaves the row standing (the save is the last
    // step of adding it); only the file is behind.
    if (!saved && row < 0 && GetRowCount() > 0 &&
        GetTreatmentsTable().GetRowCount() == GetRowCount())
        row = GetRowCount() - 1;
    return row;
}

// ---- Registering a launch ----

void CScheduler::ScheduleLaunch(const CStatementTreatmentLaunch& statement, CMultiVarTable& tables)
{
    std::unique_ptr<CStatementTreatmentLaunch> copy(statement.Clone());
    const std::string fileName = copy->EvaluateFileName(tables);
    if (fileName.empty()) {
        CancelLaunchOptions(statement, tables);
        return;
    }
    const std::string conditions = copy->GetConditionsText(tables);
    int row;
    {
        // The session-level tables may be the caller's set: its levels stay as they were.
        CVarTableContextSaver saved(tables);
        row = AddRow(-1, fileName, conditions);
    }
    if (row < 0)
        return;
    if (const CCalcVar* target = statement.GetTarget())
        target->SetValue(tables, CValueReal(row + 1));

    CTreatmentsTable& treatments = GetTreatmentsTable();
    SetPrototype(row, nullptr);
    CStatementTreatmentLaunch* launch = copy.get();
    SetLaunch(row, std::move(copy));
    SetDropoutLaunch(row, -1);

    if (!LoadLaunchHandler(JoinPath(m_launchHost.GetTreatmentDirectory(), fileName), row)) {
        if (treatments.GetString(row, g_varErrorString).empty())
            treatments.SetErrorString(row, kCouldNotLoad);
        DropLaunch(row);
        return;
    }
    bool checked;
    std::string messages;
    {
        CTreePosition position;
        CMessageCollector collector;
        checked = CheckLaunchHandler(row, *GetPrototype(row), position);
        messages = collector.GetMessages();
    }
    if (!checked) {
        // The launch stays; the next tick drops it.
        treatments.SetErrorString(row, kErrorInTreatment + messages);
        return;
    }
    ProcessLaunchOptions(row, *launch, tables);
    // The journal's copy gets the evaluated numbers and times, which a replay needs.
    JournalLaunch(row);
    {
        CVarTableContextSaver saved(tables);
        treatments.SetStartMethod(row, launch->GetConditionsText(tables));
    }
    CVarTableContextSaver saved(tables);
    tables.PushContext(g_tableTreatments, row);
    launch->RunDoNowInTreatmentPrograms(tables);
}

void CScheduler::ProcessLaunchOptions(int row, CStatementTreatmentLaunch& launch,
                                      CMultiVarTable& tables)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    launch.SetRepeating(0);
    const int rows = GetRowCount();
    for (int i = 0; i < launch.GetConditionCount(); ++i) {
        CLaunchSpecification& option = *launch.GetCondition(i);
        switch (option.GetKind()) {
        case CLaunchSpecification::kWelcome: {
            const CGOrQHandler* prototype = GetPrototype(row);
            if (!prototype || !prototype->AcceptsNumberOfSubjects(1)) {
                treatments.SetErrorString(row, kWelcomeNeedsOne);
                break;
            }
            const int old = GetWelcomeLaunch();
            if (old != -1 && old != row)
                ReplaceLaunch(old);
            SetWelcomeLaunch(row);
            break;
        }
        case CLaunchSpecification::kDropout: {
            const CGOrQHandler* prototype = GetPrototype(row);
            if (!prototype || !prototype->AcceptsNumberOfSubjects(1)) {
                treatments.SetErrorString(row, kDropoutNeedsOne);
                break;
            }
            int old = -1;
            if (option.GetArgument()) {
                const int32_t k = ZeroBasedNumber(option, tables);
                option.SetNumber(k);
                if (k >= 0 && k < rows) {
                    old = GetDropoutLaunch(k);
                    SetDropoutLaunch(k, row);
                } else {
                    treatments.SetErrorString(row, kDropoutArgument);
                }
            } else {
                option.SetNumber(-1);
                old = GetDefaultDropoutLaunch();
                SetDefaultDropoutLaunch(row);
            }
            if (old != row)
                MarkReplacedIfUnused(old);
            break;
        }
        case CLaunchSpecification::kAtTime: {
            int64_t time = 0;
            if (!ParseScheduleTime(option.EvaluateText(tables), time)) {
                treatments.SetErrorString(row, kErrorInTime);
                break;
            }
            AddWakeup(std::make_unique<CScheduleInfo>(row, time));
            option.SetTime(time);
            break;
        }
        case CLaunchSpecification::kWhenever: launch.SetRepeating(1); break;
        case CLaunchSpecification::kAfterStart:
        case CLaunchSpecification::kAfterEnd:
            option.SetNumber(ZeroBasedNumber(option, tables));
            break;
        default: break;
        }
    }
}

void CScheduler::CancelLaunchOptions(const CStatementTreatmentLaunch& statement,
                                     CMultiVarTable& tables)
{
    const int rows = GetRowCount();
    for (int i = 0; i < statement.GetConditionCount(); ++i) {
        CLaunchSpecification& option = *statement.GetCondition(i);
        switch (option.GetKind()) {
        case CLaunchSpecification::kWelcome:
            if (GetWelcomeLaunch() != -1)
                ReplaceLaunch(GetWelcomeLaunch());
            SetWelcomeLaunch(-1);
            break;
        case CLaunchSpecification::kDropout:
            if (option.GetArgument()) {
                // An assignment out of reach has no row to report on: it changes nothing.
                const int32_t k = ZeroBasedNumber(option, tables);
                option.SetNumber(k);
                if (k >= 0 && k < rows)
                    SetDropoutLaunch(k, -1);
            } else {
                option.SetNumber(-1);
                const int old = GetDefaultDropoutLaunch();
                SetDefaultDropoutLaunch(-1);
                MarkReplacedIfUnused(old);
            }
            break;
        default: break;
        }
    }
}

// ---- The tick ----

void CScheduler::Tick()
{
    ++m_ticksAsked;
    if (m_ticking)
        return;
    m_ticking = true;
    int ticks = 0;
    try {
        // Each pass may start launches whose own ticks ask for another pass; each start takes
        // a launch or a waiting client, so the passes end.
        while (ticks < m_ticksAsked) {
            ticks = m_ticksAsked;
            TestWaitingLaunches();
        }
    } catch (...) {
        m_ticking = false;
        m_ticksAsked = 0;
        throw;
    }
    m_ticking = false;
    m_ticksAsked = 0;

    // One wake-up entry for every tick that was asked for.
    for (; ticks > 0 && GetWakeupCount() > 0; --ticks) {
        int first = 0;
        for (int i = 1; i < GetWakeupCount(); ++i)
            if (GetWakeup(i).m_time < GetWakeup(first).m_time)
                first = i;
        const int64_t time = GetWakeup(first).m_time;
        RemoveWakeup(first);
        const int64_t now = GetCurrentTimeSeconds();
        m_host.AddSchedulerWakeUp(time > now ? (time - now) * 1000 : kDueWakeUpDelayMs);
    }
    m_host.UpdateSessionTableWindows();
    MarkTreatmentsChanged();
}

void CScheduler::TestWaitingLaunches()
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    // Only rows with a launch can start (a row without one holds no later launch back); a
    // start adds rows, which the walk reaches in their order.
    for (int row = GetNextLaunchRow(-1); row >= 0 && row < treatments.GetRowCount();
         row = GetNextLaunchRow(row)) {
        if (!treatments.GetStartTimeString(row).empty()) {
            ForgetStartedLaunch(row);
            continue;
        }
        if (!treatments.GetString(row, g_varErrorString).empty()) {
            DropLaunch(row);
            continue;
        }
        CStatementTreatmentLaunch& launch = *GetLaunch(row);
        if (RetestOf(row).StillWaits(launch, SessionTables(),
                                     treatments.GetString(row, g_varMessageString))) {
            // Nothing the test reads has changed: it would say wait again, in this context.
            SessionTables().SetContext1(g_tableTreatments, row);
            continue;
        }
        if (TestLaunch(launch, row) == 1)
            StartLaunch(row);
    }
}

CLaunchRetest& CScheduler::RetestOf(int row)
{
    if (m_retests.size() <= size_t(row))
        m_retests.resize(size_t(row) + 1);
    return m_retests[size_t(row)];
}

void CScheduler::OnLaunchChanged(int row)
{
    if (size_t(row) < m_retests.size())
        m_retests[size_t(row)].Forget();
}

int CScheduler::TestLaunch(CStatementTreatmentLaunch& launch, int row)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    CMultiVarTable& session = SessionTables();
    session.SetContext1(g_tableTreatments, row);
    // The options' programs may add rows (and so entries of m_retests) while they run.
    RetestOf(row).Suspend();
    std::string status;
    int answeredBy = -1;
    const int32_t answer = launch.TestLaunchConditions(session, status, &answeredBy);
    switch (answer) {
    case 0: treatments.SetMessageString(row, ""); return 1;
    case 2:
        treatments.SetErrorString(row, kCouldNotStart + status);
        DropLaunch(row);
        return 0;
    default:
        treatments.SetMessageString(row, status);
        RetestOf(row).KeepWait(launch, answeredBy, session, status);
        return 0;
    }
}

void CScheduler::StartLaunch(int row)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    CStatementTreatmentLaunch* launch = GetLaunch(row);
    if (!treatments.GetStartTimeString(row).empty() || !launch)
        return;
    if (launch->IsWelcome()) {
        StartWelcomeForWaitingClients(row);
        return;
    }
    if (launch->IsRepeating()) {
        // Each time the condition holds, an instance starts; the launch waits for the next.
        std::unique_ptr<CGOrQHandler> instance;
        if (!InstantiateLaunch(row, instance))
            return;
        const int instanceRow = instance->GetTreatmentRow();
        StartRun(instanceRow, std::move(instance));
        return;
    }
    StartRun(row, nullptr);
}

void CScheduler::StartRun(int row, std::unique_ptr<CGOrQHandler> instance)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    if (!treatments.GetStartTimeString(row).empty() || !GetLaunch(row))
        return;
    CLongArray list;
    std::string messages;
    // Outside the collector: a file that cannot be loaded is shown.
    CGOrQHandler* handler = instance.get();
    if (!handler)
        handler = GetLaunchHandler(row);
    if (!handler)
        return;  // the row tells why
    bool fine = false;
    {
        CTreePosition position;
        CMessageCollector collector;
        fine = CheckLaunchHandler(row, *handler, position) &&
               handler->CheckForStart(SessionTables(), position) != 0;
        if (fine) {
            SelectClients(row, list);
            const bool questionnaire = dynamic_cast<EEXQuester*>(handler) != nullptr;
            fine = GetHost().GetClientMatcher().SelectClientsForLaunch(
                       *handler, questionnaire ? 1 : 0, list) != 0;
            if (!fine)
                collector.AddMessage(kCouldNotSelect);
        }
        messages = collector.GetMessages();
    }
    if (!fine) {
        // A check that failed without a word still leaves its row a reason.
        treatments.SetErrorString(row, messages.empty() ? std::string(kCouldNotStart) : messages);
        DropLaunch(row);
        return;
    }
    // An instance runs its copy of the template's prototype; a launch its own prototype.
    std::unique_ptr<CGOrQHandler> started = instance ? std::move(instance) : TakePrototype(row);
    treatments.SetErrorString(row, "");
    m_host.StartHandler(std::move(started), list);
}

void CScheduler::SelectClients(int row, CLongArray& list)
{
    CMultiVarTable& session = SessionTables();
    CVarTableContextSaver saved(session);
    list.RemoveAll();
    const CVarTable* clients = session.FindTable(g_tableClients);
    const CStatementTreatmentLaunch* launch = GetLaunch(row);
    if (!clients || !launch)
        return;
    const CCalcExpression* condition = launch->GetSelectionCondition();
    const CCalcExpression* order = launch->GetSelectionOrder();
    const int count = clients->GetRecordCount();
    // The condition and the order are compiled for the scan, in the context of its first
    // client: each further client only moves the clients level to its record, so that the
    // compiled reads keep the levels they found. What does not compile the tree evaluates, as
    // it evaluates everything when nothing compiles.
    std::unique_ptr<CPrecompiledBooleanExpression> compiledCondition;
    std::unique_ptr<CPrecompiledRealExpression> compiledOrder;
    if (count > 0) {
        session.SetContext2(g_tableTreatments, row, g_tableClients, 0);
        if (condition)
            compiledCondition = CompiledOrNone([&] { return condition->CompileBoolean(session); });
        if (order)
            compiledOrder = CompiledOrNone([&] { return order->CompileReal(session); });
    }
    std::vector<std::pair<int, double>> taken;
    for (int c = 0; c < count; ++c) {
        session.SetContext2(g_tableTreatments, row, g_tableClients, c);
        if (condition && !(compiledCondition ? compiledCondition->Evaluate(session) != 0
                                             : condition->EvaluateBoolean(session)))
            continue;
        taken.emplace_back(c, !order          ? 0.0
                              : compiledOrder ? compiledOrder->Evaluate(session)
                                              : order->EvaluateReal(session));
    }
    if (order) {
        // Ascending; equal values keep the record order (a value that is no number sorts last).
        std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
            if (std::isnan(a.second) || std::isnan(b.second))
                return !std::isnan(a.second) && std::isnan(b.second);
            return a.second < b.second;
        });
    }
    for (const auto& [client, key] : taken)
        list.Add(client);
}

// ---- Loading ----

CGOrQHandler* CScheduler::GetLaunchHandler(int row)
{
    if (CGOrQHandler* prototype = GetPrototype(row))
        return prototype;
    CTreatmentsTable& treatments = GetTreatmentsTable();
    // The launch's file name as it was evaluated when the launch was registered (an instance
    // row has its template's): the launching program's variables are not at hand here.
    const std::string fileName = treatments.GetString(row, g_varFileName);
    if (!GetLaunch(row) || fileName.empty() ||
        !LoadLaunchHandler(JoinPath(m_launchHost.GetTreatmentDirectory(), fileName), row)) {
        treatments.SetErrorString(row, kCouldNotLoad);
        return nullptr;
    }
    return GetPrototype(row);
}

bool CScheduler::LoadLaunchHandler(const std::string& path, int row)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    std::unique_ptr<CGOrQHandler> handler;
    std::string backup, error;
    std::shared_ptr<CLaunchFileVersion> version;
    if (!MakeHandlerFromFile(path, handler, &backup, error, &version)) {
        treatments.SetErrorString(row, error);
        // Its clients would wait for it without a word.
        ShowMessage(StrFormat(kLaunchNotLoadedMessage, path.c_str(), row + 1, error.c_str()));
        // A launch that cannot be loaded serves nobody.
        if (GetWelcomeLaunch() == row)
            SetWelcomeLaunch(-1);
        if (GetDefaultDropoutLaunch() == row)
            SetDefaultDropoutLaunch(-1);
        for (int i = 0; i < GetDropoutLaunchCount(); ++i)
            if (GetDropoutLaunch(i) == row)
                SetDropoutLaunch(i, -1);
        return false;
    }
    treatments.SetBackupFileName(row, backup);
    handler->SetTreatmentRow(row);
    SetPrototype(row, std::move(handler));
    if (m_rowFiles.size() <= size_t(row))
        m_rowFiles.resize(size_t(row) + 1);
    m_rowFiles[size_t(row)] = std::move(version);
    return true;
}

bool CScheduler::CreateHandlerFromFile(const std::string& path,
                                       std::unique_ptr<CGOrQHandler>& handler,
                                       std::string& backupName, std::string& errorText)
{
    return MakeHandlerFromFile(path, handler, &backupName, errorText);
}

std::unique_ptr<CGOrQHandler> CScheduler::LoadHandlerFromBackup(int row)
{
    CTreatmentsTable& treatments = GetTreatmentsTable();
    const int number = treatments.GetTreatmentNumber(row);
    return LoadHandlerFromBackup(row, number > 0 ? number : row + 1,
                                 treatments.GetString(row, g_varBackupFileName));
}

std::unique_ptr<CGOrQHandler> CScheduler::LoadHandlerFromBackup(int row, int32_t number,
                                                                const std::string& path)
{
    std::unique_ptr<CGOrQHandler> handler;
    std::string error = kFileNotFound;
    if (path.empty() || !MakeHandlerFromFile(path, handler, nullptr, error)) {
        ShowMessage(StrFormat(kBackupNotLoadedMessage, path.c_str(), int(number), error.c_str()));
        return nullptr;
    }
    handler->SetTreatmentRow(row);
    return handler;
}

bool CScheduler::MakeHandlerFromFile(const std::string& path,
                                     std::unique_ptr<CGOrQHandler>& handler,
                                     std::string* backupName, std::string& errorText,
                                     std::shared_ptr<CLaunchFileVersion>* version)
{
    handler.reset();
    if (backupName)
        backupName->clear();
    if (version)
        version->reset();
    errorText.clear();
    const bool questionnaire = HasExtension(path, ".vxq");
    CServerDoc* open = questionnaire ? nullptr : m_launchHost.FindOpenDocument(path);
    CFileStamp stamp;
    if (!open && !GetFileStamp(path, stamp)) {
        errorText = kFileNotFound;
        return false;
    }
    // An open document is what its window shows; a file that has not changed since it was
    // read is not read again.
    if (!open) {
        if (std::shared_ptr<CLaunchFileVersion> read =
                m_launchFiles.Find(path, stamp, backupName != nullptr)) {
            handler.reset(static_cast<CGOrQHandler*>(read->handler->Clone()));
            if (backupName)
                *backupName = read->backupName;
            if (version)
                *version = std::move(read);
            return true;
        }
    }
    std::unique_ptr<CServerDoc> treatment;
    std::unique_ptr<EEXQuesterDoc> questionnaireDoc;
    {
        CMessageCollector collector;
        bool opened = true;
        if (questionnaire) {
            questionnaireDoc = std::make_unique<EEXQuesterDoc>();
            // A backup copy (read without making one) is never empty when whole.
            opened = questionnaireDoc->OnOpenDocument(
                path, backupName ? EEXQuesterDoc::EEmptyFile::newQuestionnaire
                                 : EEXQuesterDoc::EEmptyFile::refused);
        } else if (!open) {
            treatment = std::make_unique<CServerDoc>();
            opened =
                treatment->OnOpenDocument(path, backupName ? CServerDoc::EEmptyFile::newTreatment
                                                           : CServerDoc::EEmptyFile::refused) &&
                treatment->GetGame();
        }
        if (!opened) {
            // The text form is there, but only stored documents are read here. A file that is
            // there and refused (an empty or cut backup copy) says why, without its path again.
            errorText = HasExtension(path, ".txt") ? kTextFormNotLaunched : kFileNotFound;
            const std::string& why = collector.GetMessages();
            const std::string named =
                StrFormat(EEXQuesterDoc::kOpenFailedMessage, path.c_str(), "");
            if (!why.empty() && !HasExtension(path, ".txt"))
                errorText = why.rfind(named, 0) == 0 ? why.substr(named.size()) : why;
            return false;
        }
        if (!collector.GetMessages().empty() || !collector.GetQuestion().empty()) {
            errorText = kErrorInFile + (collector.GetMessages().empty() ? collector.GetQuestion()
                                                                        : collector.GetMessages());
            return false;
        }
    }
    // The backup copy: a document that cannot have one is not started (MakeBackupCopy).
    std::string backup;
    const auto backUp = [&](auto& document, const char* extension) {
        const std::string name =
            document.GetPathName().empty() ? document.GetTitle() : document.GetPathName();
        return !backupName ||
               MakeBackupCopy(name, extension, document.StoreCopy(), backup, errorText);
    };
    if (questionnaire) {
        EEXQuesterDoc& document = *questionnaireDoc;
        if (!backUp(document, EEXQuesterDoc::kExtension))
            return false;
        handler.reset(document.GetQuester()->Clone());
    } else {
        CServerDoc& document = open ? *open : *treatment;
        if (!backUp(document, CServerDoc::kExtension))
            return false;
        handler = std::make_unique<CGame>(*document.GetGame());
    }
    handler->SetDocument(nullptr);
    if (backupName)
        *backupName = backup;
    if (!open) {
        auto read = std::make_shared<CLaunchFileVersion>();
        read->stamp = stamp;
        read->handler.reset(static_cast<CGOrQHandler*>(handler->Clone()));
        read->backupName = backup;
        m_launchFiles.Put(path, read);
        if (version)
            *version = std::move(read);
    }
    return true;
}

bool CScheduler::MakeBackupCopy(const std::string& name, const std::string& extension,
                                std::vector<uint8_t> bytes, std::string& path, std::string& error)
{
    path = m_launchHost.NameBackupCopy(name, extension);
    if (path.empty())
        return true;
    // The turn's commit writes it before the treatments file that names it.
    if (m_treatmentsCommit.Defers()) {
        m_waitingCopies.emplace_back(path, std::move(bytes));
        MarkTreatmentsChanged();
        return true;
    }
    try {
        WriteDocumentBytes(path, bytes);
    } catch (const CFileException& e) {
        error = StrFormat(kBackupCopyRefusedMessage, path.c_str(),
                          std::strerror(e.m_lOsError != 0 ? e.m_lOsError : EIO));
        path.clear();
        return false;
    }
    return true;
}

bool CScheduler::IsBackupCopyWaiting(const std::string& path) const
{
    return std::any_of(m_waitingCopies.begin(), m_waitingCopies.end(),
                       [&](const auto& copy) { return copy.first == path; });
}

void CScheduler::DropWaitingCopies()
{
    // A launched file read again makes a new copy.
    for (const auto& copy : m_waitingCopies)
        m_launchFiles.ForgetBackup(copy.first);
    m_waitingCopies.clear();
}

void CScheduler::WriteWaitingCopies()
{
    while (!m_waitingCopies.empty()) {
        WriteDocumentBytes(m_waitingCopies.front().first, m_waitingCopies.front().second);
        m_waitingCopies.erase(m_waitingCopies.begin());
    }
}

void CScheduler::OnHandlerEnded(CGOrQHandler& handler)
{
    const int row = handler.GetTreatmentRow();
    CTreatmentsTable& treatments = GetTreatmentsTable();
    if (row < 0 || row >= treatments.GetRowCount())
        return;
    CMultiVarTable& tables = handler.GetDatabase();
    CVarTableContextSaver saved(tables);
    std::string now;
    GetLocalTimeIso8601(now);
    treatments.SetEndTimeString(row, now);
    if (const CStatementTreatmentLaunch* launch = GetLaunch(row)) {
        tables.SetContext1(g_tableTreatments, row);
        launch->RunPostTreatmentPrograms(tables);
    }
    MarkTreatmentsChanged();
    handler.UpdateViews();
}
