// The compiled evaluators against the tree interpreter and against a hand-written loop that does
// the same work on plain arrays. Every case is timed per record of its table ("per_record", in
// seconds) and counts the heap allocations per record ("allocs_per_record"):
//   Same/...     sum(same(Group), Contribution) for every record of "subjects"; HandWritten is
//                the plain O(n^2) loop, HandWrittenGrouped the O(n) loop over a hash of the
//                groups;
//   Program/...  a program of ten assignments with arithmetic and if() run on every record of
//                "subjects": Tree and Compiled in the bench's own loop (an iteration level
//                moved from record to record), Runtime as the running treatment runs it (a
//                program element on "subjects", compiled in its table's context and run over
//                the records by RunProgramsOverRecords with its compiled form), RuntimeBusy
//                the same while another thread builds small tables all the time (as the I/O
//                thread does for each chat or contract message that it reads; its heap
//                allocations are not counted), HandWritten the same arithmetic on plain arrays,
//                Lua the same program in Lua 5.4 (CompiledEvaluatorBench.lua beside this file,
//                run by the lua5.4 interpreter of the PATH, which scripts/install-deps.sh
//                --bench installs; skipped without it), timed by its own clock over passes of
//                about a million records per process;
//   Minimum/..., Count/..., CountBoth/..., Find/...  table functions over 10000 records of
//                "contracts", evaluated once from "globals" (CountBoth a conjunction of two
//                comparisons);
//   MemoryPerCell  the heap bytes that a table holds per cell of numeric columns (real and int),
//                reported as "bytes_per_cell";
//   ArrayDefinition/...  "real array v[n];" run by the interpreter in a table of four records,
//                timed per element ("per_element"), against a hand-written loop that makes the
//                same named columns (the names, a hash of them, the cells) on plain containers.
// Before timing, each case checks that its forms compute the same values.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/StageTreeItem.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// ---- Counting heap allocations ----------------------------------------------------------------

namespace {
std::atomic<uint64_t> g_allocations{0};
// The thread beside the measured one (RuntimeBusy) does not count its allocations.
thread_local bool t_uncounted = false;
// The bytes of the blocks that operator new gave out and that are not deleted yet.
std::atomic<int64_t> g_liveBytes{0};

void ReleaseBlock(void* p) noexcept
{
    if (!p)
        return;
    g_liveBytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

// Not inlined: the compiler would otherwise see free() meet a pointer from operator new and
// warn.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (!t_uncounted)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        g_liveBytes.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { ReleaseBlock(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { ReleaseBlock(p); }

namespace {

enum Form { kTree, kCompiled, kRuntime, kRuntimeBusy, kHandWritten, kHandWrittenGrouped };

// Counts the allocations of the timed loop; at the end sets the counters per record.
class RecordCounters {
public:
    RecordCounters(benchmark::State& state, int64_t recordsPerIteration)
        : m_state(state), m_records(recordsPerIteration), m_start(g_allocations.load())
    {
    }
    ~RecordCounters()
    {
        const double records = double(m_records) * double(m_state.iterations());
        m_state.counters["per_record"] =
            benchmark::Counter(double(m_records), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
        m_state.counters["allocs_per_record"] =
            records > 0 ? double(g_allocations.load() - m_start) / records : 0.0;
    }

private:
    benchmark::State& m_state;
    int64_t m_records;
    uint64_t m_start;
};

std::unique_ptr<CCalcExpression> ParseOrDie(const std::string& text)
{
    std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (!tree)
        std::abort();
    return tree;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a)); }

// ---- "subjects" -------------------------------------------------------------------------------

const char* const kResults[] = {"a", "b", "c", "d", "e", "f", "g", "h", "Profit", "k"};
constexpr int kResultCount = 10;

// n subjects in groups of four with a contribution each, and the ten result variables of the
// program; the levels ("globals", 0) and an iteration level over "subjects".
struct SubjectTables {
    CMultiVarTable set;
    std::vector<int> group;
    std::vector<double> contribution;
    const CVarTableExpression subjects{g_tableSubjects};

    explicit SubjectTables(int n) : set(n)
    {
        set.AddTable(g_tableGlobals);
        set.FindTable(g_tableGlobals)->AddRecord();
        set.AddTable(g_tableSubjects);
        CVarTable& table = *set.FindTable(g_tableSubjects);
        table.AddVariable(g_varSubject, CValueInt(0));
        table.AddVariable(g_varGroup, CValueInt(0));
        table.AddVariable("Contribution", CValueReal(0));
        for (const char* name : kResults)
            table.AddVariable(name, CValueReal(0));
        table.AddRecords(n);
        for (int s = 0; s < n; ++s) {
            group.push_back(s / 4 + 1);
            contribution.push_back(double((s * 37) % 21));
            table.SetValueByName(g_varSubject, s, CValueInt(s + 1));
            table.SetValueByName(g_varGroup, s, CValueInt(group.back()));
            table.SetValueByName("Contribution", s, CValueReal(contribution.back()));
        }
        set.SetContext1(g_tableGlobals, 0);
    }

    // Calls f on every record of "subjects", each on the iteration level.
    template <class F>
    void ForEachSubject(F f)
    {
        for (CVarTableIteration level(set, subjects); level.Next();)
            f();
    }
    // Calls f once on the first record of "subjects" (where compiling happens).
    template <class F>
    void OnFirstSubject(F f)
    {
        CVarTableIteration level(set, subjects);
        level.Next();
        f();
    }
    double Value(const char* name, int record) const
    {
        const CValueView cell = set.FindTable(g_tableSubjects)->GetValueCellByName(name, record);
        const CValueReal* real = cell ? cell->As<CValueReal>() : nullptr;
        return real ? real->GetValue() : std::nan("");
    }
};

// ---- (a) sum(same(Group), Contribution) -------------------------------------------------------

std::vector<double> HandWrittenSame(const std::vector<int>& group,
                                    const std::vector<double>& contribution)
{
    const size_t n = group.size();
    std::vector<double> sums(n);
    for (size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j)
            if (group[j] == group[i])
                sum += contribution[j];
        sums[i] = sum;
    }
    return sums;
}

// The same sums in O(n): each group's sum once, in the order of the records (so that every sum
// adds the same numbers in the same order as the O(n^2) loop), then each record's group's sum.
std::vector<double> HandWrittenSameGrouped(const std::vector<int>& group,
                                           const std::vector<double>& contribution)
{
    const size_t n = group.size();
    std::unordered_map<int, double> groupSums;
    for (size_t j = 0; j < n; ++j)
        groupSums[group[j]] += contribution[j];
    std::vector<double> sums(n);
    for (size_t i = 0; i < n; ++i)
        sums[i] = groupSums[group[i]];
    return sums;
}

void BM_Same(benchmark::State& state, Form form)
{
    const int n = int(state.range(0));
    SubjectTables tables(n);
    const auto tree = ParseOrDie("sum(same(Group), Contribution)");
    CPrecompiledRealPtr compiled;
    tables.OnFirstSubject([&] { compiled = tree->CompileReal(tables.set); });
    if (!compiled) {
        state.SkipWithError("does not compile");
        return;
    }

    // The three forms agree.
    const std::vector<double> expected = HandWrittenSame(tables.group, tables.contribution);
    int record = 0;
    bool same = HandWrittenSameGrouped(tables.group, tables.contribution) == expected;
    tables.ForEachSubject([&] {
        same = same && Near(tree->EvaluateReal(tables.set), expected[size_t(record)]) &&
               Near(compiled->Evaluate(tables.set), expected[size_t(record)]);
        ++record;
    });
    if (!same || record != n) {
        state.SkipWithError("the forms disagree");
        return;
    }

    RecordCounters counters(state, n);
    for (auto _ : state) {
        switch (form) {
        case kTree:
            tables.ForEachSubject(
                [&] { benchmark::DoNotOptimize(tree->EvaluateReal(tables.set)); });
            break;
        case kCompiled:
            tables.ForEachSubject(
                [&] { benchmark::DoNotOptimize(compiled->Evaluate(tables.set)); });
            break;
        case kHandWritten:
            benchmark::DoNotOptimize(HandWrittenSame(tables.group, tables.contribution));
            break;
        case kHandWrittenGrouped:
            benchmark::DoNotOptimize(HandWrittenSameGrouped(tables.group, tables.contribution));
            break;
        default: break;
        }
    }
}

// ---- (b) a program of ten assignments ----------------------------------------------------------

const char* const kProgram =
    "a = Contribution * 2 + 1;\n"
    "b = if(a > 10, a - 10, 10 - a);\n"
    "c = a * b / (1 + Group);\n"
    "d = if(Group == 1, c, -c);\n"
    "e = (a + b + c + d) / 4;\n"
    "f = e * e - a;\n"
    "g = if(f > 0, f, 0);\n"
    "h = g + Group * 3;\n"
    "Profit = 20 - Contribution + 0.4 * h;\n"
    "k = Profit * 2;\n";

// The program's results of every record in the order of kResults.
struct ProgramResults {
    std::vector<double> values[kResultCount];
};

void HandWrittenProgram(const std::vector<int>& group, const std::vector<double>& contribution,
                        ProgramResults& out)
{
    const size_t n = group.size();
    for (auto& column : out.values)
        column.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = contribution[i] * 2 + 1;
        const double b = a > 10 ? a - 10 : 10 - a;
        const double c = a * b / (1 + group[i]);
        const double d = group[i] == 1 ? c : -c;
        const double e = (a + b + c + d) / 4;
        const double f = e * e - a;
        const double g = f > 0 ? f : 0;
        const double h = g + group[i] * 3;
        const double profit = 20 - contribution[i] + 0.4 * h;
        const double k = profit * 2;
        const double row[kResultCount] = {a, b, c, d, e, f, g, h, profit, k};
        for (int v = 0; v < kResultCount; ++v)
            out.values[v][i] = row[v];
    }
}

// Builds a table of a message's kind again and again until stop: a thread reading client messages.
void BuildMessageTables(const std::atomic<bool>& stop)
{
    t_uncounted = true;
    while (!stop.load(std::memory_order_relaxed)) {
        CVarTable table("message");
        table.AddVariable("Sender", CValueReal(0));
        table.AddVariable("Text", CValueString(""));
        table.AddRecords(2);
        benchmark::DoNotOptimize(table.GetRecordCount());
    }
}

void BM_Program(benchmark::State& state, Form form)
{
    std::atomic<bool> stopBuilding{false};
    std::thread builder;
    if (form == kRuntimeBusy) {
        builder = std::thread([&] { BuildMessageTables(stopBuilding); });
        form = kRuntime;
    }
    struct StopBuilder {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~StopBuilder()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    } stopBuilder{stopBuilding, builder};
    const int n = int(state.range(0));
    SubjectTables tables(n);
    std::unique_ptr<CCalcProgram> program(ParseProgram(kProgram));
    if (!program) {
        state.SkipWithError("does not parse");
        return;
    }
    ProgramResults expected;
    HandWrittenProgram(tables.group, tables.contribution, expected);
    if (form == kCompiled)
        tables.OnFirstSubject([&] { program->Compile(tables.set); });
    // The runtime's form: the same text as a program element on "subjects", compiled as a
    // treatment compiles its programs and run as it runs them.
    EEXStageTreeItemArray elements;
    if (form == kRuntime) {
        auto element = std::make_unique<EEXProgram>();
        element->table = g_tableSubjects;
        element->SetProgramText(kProgram);
        elements.Add(std::move(element));
        ApplyToProgramsInTableContext(
            elements, tables.set, [](EEXAnyProgram& p, CMultiVarTable& t) { p.Precompile(t, 0); });
    }

    const auto run = [&] {
        if (form == kTree)
            tables.ForEachSubject([&] { program->Execute(tables.set); });
        else if (form == kRuntime)
            RunProgramsOverRecords(elements, tables.set, CallRunPrecompiled);
        else
            tables.ForEachSubject([&] { program->ExecuteCompiled(tables.set); });
        // The running treatment passes the change records on after each step.
        tables.set.ClearChangeInfo();
    };
    if (form != kHandWritten) {
        run();
        for (int v = 0; v < kResultCount; ++v)
            for (int s = 0; s < n; ++s)
                if (!Near(tables.Value(kResults[v], s), expected.values[v][size_t(s)])) {
                    state.SkipWithError("the forms disagree");
                    return;
                }
    }

    RecordCounters counters(state, n);
    ProgramResults results;
    for (auto _ : state) {
        if (form == kHandWritten) {
            HandWrittenProgram(tables.group, tables.contribution, results);
            benchmark::DoNotOptimize(results.values[kResultCount - 1].data());
            benchmark::ClobberMemory();
        } else {
            run();
        }
    }
}

// The program in Lua: one run of the interpreter over passes x n records. The loop's seconds and
// the sum of k after the last pass, or false (with the reason) when the run failed.
bool RunLuaProgram(int n, int passes, double& seconds, double& sum, std::string& error)
{
    int out[2];
    if (pipe(out) != 0) {
        error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(VX_SOURCE_DIR) + "/bench/CompiledEvaluatorBench.lua";
    const std::string records = std::to_string(n);
    const std::string count = std::to_string(passes);
    char* const argv[] = {const_cast<char*>("lua5.4"), const_cast<char*>(script.c_str()),
                          const_cast<char*>(records.c_str()), const_cast<char*>(count.c_str()),
                          nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "lua5.4", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            text.append(buffer, size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0) {
        error = "lua5.4 is not installed (scripts/install-deps.sh --bench)";
        return false;
    }
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf", &seconds, &sum) != 2) {
        error = "lua5.4 did not run the program";
        return false;
    }
    return true;
}

// Program/Lua: each iteration one run of the interpreter, timed by its own clock.
void BM_ProgramLua(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int passes = std::max(1, 1000000 / n);
    SubjectTables tables(n);
    ProgramResults expected;
    HandWrittenProgram(tables.group, tables.contribution, expected);
    double expectedSum = 0;
    for (const double k : expected.values[kResultCount - 1])
        expectedSum += k;
    double seconds = 0;
    double sum = 0;
    std::string error;
    if (!RunLuaProgram(n, 1, seconds, sum, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!Near(sum, expectedSum)) {
        state.SkipWithError("the forms disagree");
        return;
    }
    RecordCounters counters(state, int64_t(n) * passes);
    for (auto _ : state) {
        if (!RunLuaProgram(n, passes, seconds, sum, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// ---- (c) minimum, count and find over "contracts" ----------------------------------------------

constexpr int kContracts = 10000;

// kContracts contracts: Id 0.., Seller 1..20, Price in [0, 100).
struct ContractTables {
    CMultiVarTable set;
    std::vector<int> id, seller;
    std::vector<double> price;

    ContractTables()
    {
        set.AddTable(g_tableGlobals);
        set.FindTable(g_tableGlobals)->AddRecord();
        set.AddTable(g_tableContracts);
        CVarTable& table = *set.FindTable(g_tableContracts);
        table.AddVariable("Id", CValueInt(0));
        table.AddVariable("Seller", CValueInt(0));
        table.AddVariable("Price", CValueReal(0));
        table.AddRecords(kContracts);
        uint32_t random = 12345;
        for (int r = 0; r < kContracts; ++r) {
            random = random * 1103515245u + 12345u;
            id.push_back(r);
            seller.push_back(r % 20 + 1);
            price.push_back(double(random >> 8 & 0xFFFF) / 655.36);
            table.SetValue(0, r, CValueInt(id.back()));
            table.SetValue(1, r, CValueInt(seller.back()));
            table.SetValue(2, r, CValueReal(price.back()));
        }
        set.SetContext1(g_tableGlobals, 0);
    }
};

struct TableFunctionCase {
    const char* text;
    double (*handWritten)(const ContractTables&);
};

const TableFunctionCase kMinimum = {
    "contracts.minimum(Seller == 3, Price)", [](const ContractTables& t) {
        double minimum = 0;
        bool any = false;
        for (size_t r = 0; r < t.price.size(); ++r)
            if (t.seller[r] == 3 && (!any || t.price[r] < minimum)) {
                minimum = t.price[r];
                any = true;
            }
        return minimum;
    }};

const TableFunctionCase kCount = {"contracts.count(Price < 50)", [](const ContractTables& t) {
                                      double count = 0;
                                      for (const double p : t.price)
                                          count += p < 50 ? 1 : 0;
                                      return count;
                                  }};

// A conjunction, as a launch's condition counts its clients.
const TableFunctionCase kCountBoth = {"contracts.count(Price < 50 & Seller == 3)",
                                      [](const ContractTables& t) {
                                          double count = 0;
                                          for (size_t r = 0; r < t.price.size(); ++r)
                                              count += t.price[r] < 50 && t.seller[r] == 3 ? 1 : 0;
                                          return count;
                                      }};

// The last record is the one found: every form looks at every record.
const TableFunctionCase kFind = {"contracts.find(Id == 9999, Price)", [](const ContractTables& t) {
                                     for (size_t r = 0; r < t.id.size(); ++r)
                                         if (t.id[r] == kContracts - 1)
                                             return t.price[r];
                                     return 0.0;
                                 }};

void BM_TableFunction(benchmark::State& state, const TableFunctionCase* c, Form form)
{
    ContractTables tables;
    const auto tree = ParseOrDie(c->text);
    const CPrecompiledRealPtr compiled(tree->CompileReal(tables.set));
    const double expected = c->handWritten(tables);
    if (!compiled || !Near(tree->EvaluateReal(tables.set), expected) ||
        !Near(compiled->Evaluate(tables.set), expected)) {
        state.SkipWithError("the forms disagree");
        return;
    }

    RecordCounters counters(state, kContracts);
    for (auto _ : state) {
        switch (form) {
        case kTree: benchmark::DoNotOptimize(tree->EvaluateReal(tables.set)); break;
        case kCompiled: benchmark::DoNotOptimize(compiled->Evaluate(tables.set)); break;
        case kHandWritten: benchmark::DoNotOptimize(c->handWritten(tables)); break;
        default: break;
        }
    }
}

// ---- (d) memory per cell -----------------------------------------------------------------------

// A table of n records with five real and five int columns: the heap bytes it holds beyond the
// same table without records, per cell. Timed is the building of the records.
void BM_MemoryPerCell(benchmark::State& state)
{
    const int n = int(state.range(0));
    constexpr int kColumns = 10;
    double bytesPerCell = 0;
    for (auto _ : state) {
        CVarTable table("t");
        for (int c = 0; c < kColumns; ++c) {
            std::string name = std::to_string(c);
            name.insert(name.begin(), 'v');
            if (c % 2 == 0)
                table.AddVariable(name, CValueReal(0));
            else
                table.AddVariable(name, CValueInt(0));
        }
        const int64_t before = g_liveBytes.load();
        table.AddRecords(n);
        for (int r = 0; r < n; ++r)
            table.SetValue(0, r, CValueReal(r));
        bytesPerCell = double(g_liveBytes.load() - before) / (double(n) * kColumns);
        benchmark::DoNotOptimize(table.GetRecordCount());
    }
    state.counters["bytes_per_cell"] = bytesPerCell;
}

// ---- (e) an array definition ------------------------------------------------------------------

constexpr int kArrayRecords = 4;

void BM_ArrayDefinition(benchmark::State& state, Form form)
{
    const int n = int(state.range(0));
    const std::string text = "real array v[" + std::to_string(n) + "];";
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    if (!program) {
        state.SkipWithError("does not parse");
        return;
    }
    // A set whose current table has a few records.
    const auto makeSet = [] {
        auto set = std::make_unique<CMultiVarTable>();
        set->AddTable(g_tableSubjects);
        CVarTable& table = *set->FindTable(g_tableSubjects);
        table.AddVariable(g_varSubject, CValueInt(0));
        table.AddRecords(kArrayRecords);
        set->SetContext1(g_tableSubjects, 0);
        return set;
    };
    {
        // The definition makes the columns the hand-written loop makes.
        const auto set = makeSet();
        program->Execute(*set);
        const CVarTable& table = *set->FindTable(g_tableSubjects);
        if (table.GetColumnCount() != n + 1 ||
            table.FindColumn("v[" + std::to_string(n) + "]") != n) {
            state.SkipWithError("the definition differs");
            return;
        }
    }

    for (auto _ : state) {
        if (form == kTree) {
            const auto set = makeSet();
            program->Execute(*set);
            benchmark::DoNotOptimize(set->FindTable(g_tableSubjects)->GetColumnCount());
        } else {
            std::vector<std::string> names;
            std::unordered_map<std::string, int> index;
            std::vector<std::vector<double>> cells;
            names.reserve(size_t(n));
            index.reserve(size_t(n));
            cells.reserve(size_t(n));
            for (int k = 1; k <= n; ++k) {
                names.push_back("v[" + std::to_string(k) + "]");
                index.emplace(names.back(), k - 1);
                cells.emplace_back(size_t(kArrayRecords), 0.0);
            }
            benchmark::DoNotOptimize(cells.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["per_element"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n = 100, 1000 and 10000 subjects.
void SubjectCounts(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000); }

}  // namespace

BENCHMARK_CAPTURE(BM_Same, Tree, kTree)->Apply(SubjectCounts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Same, Compiled, kCompiled)
    ->Apply(SubjectCounts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Same, HandWritten, kHandWritten)
    ->Apply(SubjectCounts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Same, HandWrittenGrouped, kHandWrittenGrouped)
    ->Apply(SubjectCounts)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Program, Tree, kTree)->Apply(SubjectCounts);
BENCHMARK_CAPTURE(BM_Program, Compiled, kCompiled)->Apply(SubjectCounts);
BENCHMARK_CAPTURE(BM_Program, Runtime, kRuntime)->Apply(SubjectCounts);
BENCHMARK_CAPTURE(BM_Program, RuntimeBusy, kRuntimeBusy)->Apply(SubjectCounts);
BENCHMARK_CAPTURE(BM_Program, HandWritten, kHandWritten)->Apply(SubjectCounts);
BENCHMARK(BM_ProgramLua)->Name("BM_Program/Lua")->Apply(SubjectCounts)->UseManualTime();

BENCHMARK_CAPTURE(BM_TableFunction, Minimum / Tree, &kMinimum, kTree);
BENCHMARK_CAPTURE(BM_TableFunction, Minimum / Compiled, &kMinimum, kCompiled);
BENCHMARK_CAPTURE(BM_TableFunction, Minimum / HandWritten, &kMinimum, kHandWritten);
BENCHMARK_CAPTURE(BM_TableFunction, Count / Tree, &kCount, kTree);
BENCHMARK_CAPTURE(BM_TableFunction, Count / Compiled, &kCount, kCompiled);
BENCHMARK_CAPTURE(BM_TableFunction, Count / HandWritten, &kCount, kHandWritten);
BENCHMARK_CAPTURE(BM_TableFunction, CountBoth / Tree, &kCountBoth, kTree);
BENCHMARK_CAPTURE(BM_TableFunction, CountBoth / Compiled, &kCountBoth, kCompiled);
BENCHMARK_CAPTURE(BM_TableFunction, CountBoth / HandWritten, &kCountBoth, kHandWritten);
BENCHMARK_CAPTURE(BM_TableFunction, Find / Tree, &kFind, kTree);
BENCHMARK_CAPTURE(BM_TableFunction, Find / Compiled, &kFind, kCompiled);
BENCHMARK_CAPTURE(BM_TableFunction, Find / HandWritten, &kFind, kHandWritten);

BENCHMARK(BM_MemoryPerCell)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_ArrayDefinition, Tree, kTree)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(288888)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayDefinition, HandWritten, kHandWritten)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(288888)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
