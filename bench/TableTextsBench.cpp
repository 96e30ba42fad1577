// The text of a session table written again and again from its kept texts (CTableTextCache, as
// the session data file and the inspection dump write "clients"), against the plain
// CVarTable::WriteTable of the same table in the same iteration. A table of N records and ten
// columns like the session's "clients" gets W cells written between two writings ("written":
// 4, as a period's end writes a few subjects' profits, or 256, as the launcher writes "clients"
// between two dumps), in records spread over the table. Both write into "/dev/null" (the
// bytes, not the disk), in three ways:
//   Dropped   the file holds its writes and drops them: a dump that a later one of the same
//             turn replaces, which never reaches the disk
//   Released  the file holds its writes and hands them over: a dump or a data file's tables at
//             the turn's end
//   AtOnce    the file writes at once (outside a turn)
// Counters: "kept_us" and "plain_us" per writing, "ratio" kept over plain (the goal: far below
// 1 for Dropped, below 1 for the others).

#include "calc/tables/TableTextCache.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/StdioFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

enum EWay { kDropped, kReleased, kAtOnce };

// A table like the session's "clients": numbers, texts and a truth per record.
CVarTable ClientsTable(int records)
{
    CVarTable table("clients");
    table.AddVariable("Subject", CValueInt(0));
    table.AddVariable("Name", CValueString(""));
    table.AddVariable("Computer", CValueString(""));
    table.AddVariable("Treatment", CValueInt(0));
    table.AddVariable("Group", CValueInt(0));
    table.AddVariable("Period", CValueInt(0));
    table.AddVariable("Profit", CValueReal(0));
    table.AddVariable("TotalProfit", CValueReal(0));
    table.AddVariable("Role", CValueInt(0));
    table.AddVariable("Finished", CValueBoolean(false));
    table.AddRecords(records);
    for (int r = 0; r < records; ++r) {
        table.SetValue(0, r, CValueInt(r + 1));
        table.SetValue(1, r, CValueString("subject " + std::to_string(r + 1)));
        table.SetValue(2, r, CValueString("lab-pc-" + std::to_string(r % 250)));
        table.SetValue(3, r, CValueInt(r / 4 + 1));
        table.SetValue(4, r, CValueInt(r / 4));
        table.SetValue(6, r, CValueReal(r * 0.25));
        table.SetValue(7, r, CValueReal(r * 1.5));
    }
    return table;
}

void Write(CStdioFile& file, EWay way, const auto& write)
{
    if (way != kAtOnce)
        file.GetStream().HoldWrites();
    write();
    if (way == kDropped)
        file.GetStream().DropHeldWrites();
    else
        file.GetStream().ReleaseWrites();
}

void BM_SessionTableText(benchmark::State& state)
{
    const int records = int(state.range(0));
    const EWay way = EWay(state.range(1));
    const int written = int(state.range(2));
    CVarTable table = ClientsTable(records);
    CTableTextCache kept;
    CStdioFile keptFile("/dev/null", CStdioFile::modeCreate | CStdioFile::modeWrite);
    CStdioFile plainFile("/dev/null", CStdioFile::modeCreate | CStdioFile::modeWrite);
    const std::string prefix = "261217_0300\t7";
    kept.WriteTable(table, prefix, keptFile);
    using Clock = std::chrono::steady_clock;
    Clock::duration keptTime{};
    Clock::duration plainTime{};
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < written; ++k) {
            const int r = (round * 7919 + k * (records / written)) % records;
            table.SetValue(6, r, CValueReal(round + k * 0.5));
        }
        ++round;
        const Clock::time_point start = Clock::now();
        Write(keptFile, way, [&] { kept.WriteTable(table, prefix, keptFile); });
        const Clock::time_point middle = Clock::now();
        Write(plainFile, way, [&] { table.WriteTable(prefix, plainFile, false); });
        const Clock::time_point end = Clock::now();
        keptTime += middle - start;
        plainTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / double(state.iterations());
    };
    state.counters["kept_us"] = us(keptTime);
    state.counters["plain_us"] = us(plainTime);
    state.counters["ratio"] = us(keptTime) / us(plainTime);
}

}  // namespace

BENCHMARK(BM_SessionTableText)
    ->ArgsProduct({{1000, 5000}, {kDropped, kReleased, kAtOnce}, {4, 256}})
    ->ArgNames({"records", "way", "written"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
