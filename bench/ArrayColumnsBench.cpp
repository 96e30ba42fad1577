// The element columns of an array definition against hand-written loops that make the same
// things from plain containers in the same run. Each case defines "v[1..n]" of reals in a
// table of r records and is timed per element ("per_element"); it also counts the heap blocks
// and the bytes asked for per element ("allocs_per_element", "bytes_per_element"):
//   Table/n/r             CVarTable::DefineArray (names, name index, prototypes, cells), the
//                         table destroyed in the timed loop as well;
//   HandWritten/n/r       the names, a hash of them and a vector of r doubles per element;
//   HandWrittenBlock/n/r  the names, a hash of them and one block of n * r doubles.
// Compare Table with the hand-written forms of the same n and r: the figures are only stable as
// ratios on a shared machine. r = 3 keeps an element's cells inside its column, r = 24 does not.
// Before timing, each case checks that the table holds what the loops make.

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_bytes{0};
}  // namespace

// Not inlined: the compiler would otherwise see free() meet a pointer from operator new and
// warn.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

enum Form { kTable, kHandWritten, kHandWrittenBlock };

std::string ElementName(int k) { return "v[" + std::to_string(k) + "]"; }

// A table of the records with one int variable.
std::unique_ptr<CVarTable> MakeTable(int records)
{
    auto table = std::make_unique<CVarTable>("subjects");
    table->AddVariable("Subject", CValueInt(0));
    table->AddRecords(records);
    return table;
}

void BM_ArrayColumns(benchmark::State& state, Form form)
{
    const int n = int(state.range(0));
    const int records = int(state.range(1));
    {
        // The definition makes the columns the loops make.
        const auto table = MakeTable(records);
        table->DefineArray("v", 1, n, 1, CValueReal(0));
        const int last = table->GetColumnCount() - 1;
        if (last != n || table->FindColumn(ElementName(n)) != last ||
            table->FindColumn(ElementName(1)) != 1 || table->GetNumber(last, records - 1) != 0) {
            state.SkipWithError("the definition differs");
            return;
        }
    }

    const uint64_t allocationsBefore = g_allocations.load();
    const uint64_t bytesBefore = g_bytes.load();
    for (auto _ : state) {
        if (form == kTable) {
            state.PauseTiming();
            auto table = MakeTable(records);
            state.ResumeTiming();
            table->DefineArray("v", 1, n, 1, CValueReal(0));
            benchmark::DoNotOptimize(table->GetColumnCount());
            table.reset();
        } else {
            std::vector<std::string> names;
            std::unordered_map<std::string, int> index;
            names.reserve(size_t(n));
            index.reserve(size_t(n));
            std::vector<std::vector<double>> cells;
            std::vector<double> block;
            if (form == kHandWritten)
                cells.reserve(size_t(n));
            else
                block.assign(size_t(n) * size_t(records), 0.0);
            for (int k = 1; k <= n; ++k) {
                names.push_back(ElementName(k));
                index.emplace(names.back(), k);
                if (form == kHandWritten)
                    cells.emplace_back(size_t(records), 0.0);
            }
            benchmark::DoNotOptimize(cells.data());
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    }
    const double iterations = double(state.iterations());
    // The table's own set-up (one variable, its records) is made outside the timing; its few
    // blocks are left in the count.
    state.counters["allocs_per_element"] =
        iterations > 0 ? double(g_allocations.load() - allocationsBefore) / (iterations * n) : 0.0;
    state.counters["bytes_per_element"] =
        iterations > 0 ? double(g_bytes.load() - bytesBefore) / (iterations * n) : 0.0;
    state.counters["per_element"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1000, 3})->Args({288888, 3})->Args({288888, 24});
}

}  // namespace

BENCHMARK_CAPTURE(BM_ArrayColumns, Table, kTable)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayColumns, HandWritten, kHandWritten)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrayColumns, HandWrittenBlock, kHandWrittenBlock)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
