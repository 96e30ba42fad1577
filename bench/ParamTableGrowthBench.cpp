// Opening a treatment document whose stored parameter table (2 periods x 1 subject, the second
// cell with a program) is smaller than its general parameters ask for, so that reading grows
// it (tests/treatment/params/GrowingTreatment.h): 16 subjects x 65,536 periods, which is refused
// (the growth would pass the memory bound of ParamTable.h), and 1 x 16,384 and 16 x 32,768,
// which are read. Each is opened from a file with CServerDoc::OnOpenDocument, as File > Open
// and the start-up read a document.
//
// Beside each: the same document asking for the 2 x 1 it holds (an open without growth), and a
// hand-written loop that makes as many cells as the grown table gains by copying the source
// cell into a vector (the least work any growth does). Counters: "refused" (1 when the open
// failed), "peak_MiB" (the most the resident set grew above its size before the open, from
// /proc/self/status after resetting the peak through /proc/self/clear_refs) and "cells". Both
// kinds run each iteration after the freed memory went back to the system (malloc_trim), so
// both pay for fresh pages alike.

#include "TempDir.h"
#include "treatment/params/GrowingTreatment.h"

#include "core/messages/Message.h"
#include "process/ProcessState.h"
#include "session/documents/ServerDoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const CTempDir& Dir()
{
    static const CTempDir dir;
    return dir;
}

void RegisterOnce()
{
    static const bool registered = [] {
        RegisterAllClasses();
        return true;
    }();
    (void)registered;
}

// The document asking for subjects x periods, written once; its path.
std::string DocumentFile(int subjects, int periods)
{
    std::string name = std::to_string(subjects);
    name += 'x';
    name += std::to_string(periods);
    name += ".vxt";
    const std::string path = Dir().File(name);
    if (!std::ifstream(path)) {
        const std::vector<uint8_t> bytes =
            DocumentOfBody(BodyAskingFor(TwoPeriodsOfOneSubject(), subjects, 0, periods));
        Dir().Write(name, std::string(bytes.begin(), bytes.end()));
    }
    return path;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return 0;
}

// Gives back freed memory and sets the peak to the present resident set; the present size.
long ResetPeak()
{
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return StatusKiB("VmRSS");
}

// Runs body once per iteration, each after the freed memory went back to the system, and
// counts the largest growth of the resident set during a run ("peak_MiB").
template <class TBody>
void RunMeasured(benchmark::State& state, TBody body)
{
    double peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = ResetPeak();
        state.ResumeTiming();
        body();
        state.PauseTiming();
        peakKiB = std::max(peakKiB, double(StatusKiB("VmHWM") - before));
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakKiB / 1024;
}

void BM_OpenGrowingDocument(benchmark::State& state)
{
    RegisterOnce();
    const int subjects = int(state.range(0));
    const int periods = int(state.range(1));
    const std::string path = DocumentFile(subjects, periods);
    CMessageCollector quiet;
    bool refused = false;
    int64_t cells = 0;
    RunMeasured(state, [&] {
        CServerDoc doc;
        refused = !doc.OnOpenDocument(path);
        if (!refused)
            cells = int64_t(doc.GetTreatment().GetParamTable().GetRows()) *
                    doc.GetTreatment().GetParamTable().GetColumns();
    });
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_OpenGrowingDocument)
    ->Args({16, 65536})
    ->Args({1, 16384})
    ->Args({16, 32768})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

// The hand-written floor of a growth to subjects x periods: as many copies of the source cell
// in a vector, made and deleted.
void BM_CopyCellsByHand(benchmark::State& state)
{
    RegisterOnce();
    const int64_t count = state.range(0) * state.range(1) - 2;
    const CGameParam source = TwoPeriodsOfOneSubject();
    const CSubjectParam& cell = *source.GetParamTable().GetCell(1, 0);
    RunMeasured(state, [&] {
        std::vector<std::unique_ptr<CSubjectParam>> cells;
        cells.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i)
            cells.emplace_back(cell.Clone());
        benchmark::DoNotOptimize(cells.data());
    });
    state.counters["cells"] = double(count);
}
BENCHMARK(BM_CopyCellsByHand)->Args({1, 16384})->Args({16, 32768})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
