// The session log's append of a typical table-change record (one subject's row of "subjects"
// after an input: three reals and an int), with and without SyncToDisk after it, against a
// hand-written loop that appends the same bytes with write() and, for the synced case,
// fdatasync() on the same file system. Times are wall-clock times per record ("real_time"):
// a sync waits for the disk, not for the processor. The files are written in a fresh directory
// under the working directory (CTempDir), so the figures are those of its file system. Before
// timing, the bytes one WriteEvent appends are taken from the log itself and the hand-written
// loops write exactly those; every 65536 records both kinds start their file anew (outside the
// timing), so the file sizes stay alike and small.
//
// BM_KeptTableBytes/N/W: the stored form of a session table of N records (as "clients": reals,
// ints and texts) made from its kept forms (CTableBytesCache) after W cells were written, texts
// of other lengths among them, against plain StoreObject of the same table in the same
// iteration, both into the stream that the session log's records of a turn are built in
// (CPieceStream). The record before stays held meanwhile, as the log's records of a turn hold
// the kept blocks until the turn's end, so that a write into a held block copies it. The time
// is that of the kept forms; the counters give both per record (kept_us, plain_us), their ratio
// (kept_per_plain) and the kept bytes copied per record (copied_bytes). Before timing, the
// bytes of both ways are compared.

#include "TempDir.h"
#include "calc/tables/TableBytesCache.h"
#include "calc/tables/VarTable.h"
#include "core/objects/VersionArchive.h"
#include "platform/PieceStream.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int64_t kRecordsPerFile = 65536;

const CTempDir& Dir()
{
    static const CTempDir dir;
    return dir;
}

// One subject's input: its row of "subjects" with the values the step changed.
std::unique_ptr<CGEMS_PGX_DBModify> TypicalChange()
{
    CVarTable subjects("subjects");
    subjects.AddRecords(1);
    const int contribution = subjects.AddVariable("Contribution", CValueReal());
    const int profit = subjects.AddVariable("Profit", CValueReal());
    const int totalProfit = subjects.AddVariable("TotalProfit", CValueReal());
    const int choice = subjects.AddVariable("Choice", CValueInt());
    subjects.SetValue(contribution, 0, CValueReal(12.5));
    subjects.SetValue(profit, 0, CValueReal(27.75));
    subjects.SetValue(totalProfit, 0, CValueReal(184.25));
    subjects.SetValue(choice, 0, CValueInt(2));
    CLongArray records;
    records.Add(17);
    auto event =
        std::make_unique<CGEMS_PGX_DBModify>(3, 5, DBChangeRecord, "subjects", records, subjects);
    event->time = 1718000000;
    return event;
}

// The bytes one WriteEvent of the typical change appends, taken from a log.
const std::vector<uint8_t>& RecordBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        CGameSafe log;
        log.Open(Dir().Path(), "probe");
        if (!log.WriteEvent(*TypicalChange()))
            std::abort();
        log.Close();
        const std::string file = CTempDir::ReadBytes(log.GetPath());
        // After the version number.
        return std::vector<uint8_t>(file.begin() + 4, file.end());
    }();
    return bytes;
}

void BM_GameSafe(benchmark::State& state, bool sync)
{
    const std::unique_ptr<CGEMS_PGX_DBModify> event = TypicalChange();
    CGameSafe log;
    log.Open(Dir().Path(), "log");
    int64_t inFile = 0;
    for (auto _ : state) {
        if (inFile == kRecordsPerFile) {
            state.PauseTiming();
            log.Open(Dir().Path(), "log");
            inFile = 0;
            state.ResumeTiming();
        }
        if (!log.WriteEvent(*event) || (sync && !log.SyncToDisk()))
            state.SkipWithError("the session log failed");
        ++inFile;
    }
    log.Close();
    // The log grew by exactly the bytes the hand-written loops write.
    const int64_t expected = 4 + inFile * int64_t(RecordBytes().size());
    if (int64_t(std::filesystem::file_size(log.GetPath())) != expected)
        state.SkipWithError("the log does not hold the hand-written loop's bytes");
    state.counters["record_bytes"] = double(RecordBytes().size());
}

void BM_HandWritten(benchmark::State& state, bool sync)
{
    const std::vector<uint8_t>& bytes = RecordBytes();
    const std::string path = Dir().Path() + "/hand.gsf";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    int64_t inFile = 0;
    for (auto _ : state) {
        if (inFile == kRecordsPerFile) {
            state.PauseTiming();
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                state.SkipWithError("cannot empty the file");
            inFile = 0;
            state.ResumeTiming();
        }
        if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
            (sync && ::fdatasync(fd) != 0))
            state.SkipWithError("write failed");
        ++inFile;
    }
    ::close(fd);
    state.counters["record_bytes"] = double(bytes.size());
}

// A session table of the shape of "clients".
CVarTable ClientsTable(int records)
{
    CVarTable table("clients");
    for (const char* name : {"Client", "Subject", "Profit", "TotalProfit"})
        table.AddVariable(name, CValueReal(0));
    table.AddVariable("Treatment", CValueInt(0));
    table.AddVariable("Name", CValueString(""));
    table.AddVariable("State", CValueString(""));
    table.AddRecords(records);
    for (int r = 0; r < records; ++r) {
        table.SetValue(0, r, CValueReal(r + 1));
        table.SetValue(5, r, CValueString("pc-" + std::to_string(10000 + r)));
        table.SetValue(6, r, CValueString("Welcome"));
    }
    return table;
}

// Stores the table into a fresh record of stream and returns the time it took.
template <class Store>
double StoreTimed(CPieceStream& stream, Store store)
{
    stream.Clear(size_t(64) << 20);
    const auto begin = std::chrono::steady_clock::now();
    CVersionArchive ar(&stream, CArchive::store, 0);
    store(ar);
    ar.Close();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_KeptTableBytes(benchmark::State& state)
{
    const int records = int(state.range(0));
    const int writes = int(state.range(1));
    CVarTable table = ClientsTable(records);
    CTableBytesCache kept;
    CPieceStream keptStream;
    CPieceStream heldStream;  // the record before
    CPieceStream plainStream;
    const auto keptStore = [&](CVersionArchive& ar) { kept.Store(ar, table); };
    const auto plainStore = [&](CVersionArchive& ar) { StoreObject(ar, &table); };
    StoreTimed(keptStream, keptStore);
    StoreTimed(plainStream, plainStore);
    if (keptStream.Flatten() != plainStream.Flatten())
        state.SkipWithError("the kept forms store other bytes than the table");
    std::mt19937 random(7);
    const char* states[] = {"Welcome", "Wait", "PublicGoods", "Questionnaire", "Done"};
    double keptSeconds = 0, plainSeconds = 0, copied = 0;
    for (auto _ : state) {
        keptStream.Swap(heldStream);
        for (int w = 0; w < writes; ++w) {
            const int r = int(random() % uint32_t(records));
            switch (w % 3) {
            case 0: table.SetValue(2 + w % 2, r, CValueReal(double(random() % 100) / 4)); break;
            case 1: table.SetValue(4, r, CValueInt(int32_t(random() % 50))); break;
            default: table.SetValue(6, r, CValueString(states[random() % 5])); break;
            }
        }
        const double keptTime = StoreTimed(keptStream, keptStore);
        copied += double(kept.GetBytesCopied());
        const double plainTime = StoreTimed(plainStream, plainStore);
        state.SetIterationTime(keptTime);
        keptSeconds += keptTime;
        plainSeconds += plainTime;
    }
    const double n = double(state.iterations());
    state.counters["kept_us"] = keptSeconds / n * 1e6;
    state.counters["plain_us"] = plainSeconds / n * 1e6;
    state.counters["kept_per_plain"] = plainSeconds > 0 ? keptSeconds / plainSeconds : 0;
    state.counters["copied_bytes"] = copied / n;
    state.counters["record_bytes"] = double(keptStream.GetSize());
}

}  // namespace

BENCHMARK(BM_KeptTableBytes)
    ->ArgsProduct({{1000, 5000}, {4, 16, 64, 256}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameSafe, Append, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_HandWritten, Write, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_GameSafe, AppendAndSync, true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HandWritten, WriteAndFdatasync, true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RegisterProtocolClasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
