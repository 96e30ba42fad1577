// The write path of the session data file at a turn's end: M megabytes of table lines of about
// 60 bytes (a prefix of the session and treatment, the record's text from a kept block, CR LF),
// held by the file stream as shared pieces of 4 MB each (as the tables' lines are,
// CTableTextCache), released and synced (CFileStream::Sync: fdatasync and the drop from the
// system's cache), against a hand-written write() of the same bytes from one buffer followed by
// the same fdatasync and drop, in the same iteration. Times are wall-clock times; the counters
// give both per gigabyte (path_s_per_gb, hand_s_per_gb) and their ratio (path_per_hand).
//
// The path (argument 0 is the stream itself) and two others for comparison:
//   0 CFileStream: the runs of the pieces copied into a window the thread keeps, one write each;
//   1 the pieces joined whole into one buffer first, then written in blocks of 1 MB (the way the
//     stream took before);
//   2 writev over the pieces' runs themselves, in windows of IOV_MAX runs, copying nothing.
// The files are written in a fresh directory under the working directory (CTempDir): run it
// in a folder of the file system to be measured. Before timing, the bytes of the stream are
// compared with the hand-written ones.

#include "TempDir.h"
#include "platform/FileChanges.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPieceBytes = size_t(4) << 20;

const CTempDir& Dir()
{
    static const CTempDir dir;
    return dir;
}

// Lines as the data file holds a table's records: a line start shared by all, the record's
// text, CR LF.
class CBenchLines : public CSharedFileBytes {
public:
    CBenchLines(std::string lineStart, std::string text, std::vector<uint32_t> ends)
        : m_lineStart(std::move(lineStart)), m_text(std::move(text)), m_ends(std::move(ends))
    {
        m_size = m_text.size() + m_ends.size() * (m_lineStart.size() + 2);
    }
    size_t GetSize() const override { return m_size; }
    void HandRuns(CRunSink& sink) const override
    {
        uint32_t begin = 0;
        for (const uint32_t end : m_ends) {
            sink.Copy(m_lineStart.data(), m_lineStart.size());
            sink.Copy(m_text.data() + begin, end - begin);
            sink.Copy("\r\n", 2);
            begin = end;
        }
    }

private:
    std::string m_lineStart;
    std::string m_text;
    std::vector<uint32_t> m_ends;
    size_t m_size = 0;
};

using Pieces = std::vector<std::shared_ptr<const CSharedFileBytes>>;

// Pieces of about megabytes MB of lines of 30 to 100 bytes (with the line start).
const Pieces& MakePieces(size_t megabytes)
{
    static size_t made = 0;
    static Pieces pieces;
    if (made == megabytes)
        return pieces;
    pieces.clear();
    made = megabytes;
    const std::string lineStart = "session-2026-12-17\t3\t";
    uint64_t seed = 12345;
    size_t total = 0;
    while (total < megabytes << 20) {
        std::string text;
        std::vector<uint32_t> ends;
        while (text.size() < kPieceBytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const size_t length = 30 - lineStart.size() - 2 + size_t(seed >> 33) % 71;
            // Numbers of six digits, each after a tab.
            for (size_t k = 0; k < length; ++k)
                text += k % 7 == 6 ? '\t' : char('0' + (seed >> (k % 40)) % 10);
            ends.push_back(uint32_t(text.size()));
        }
        auto piece =
            std::make_shared<const CBenchLines>(lineStart, std::move(text), std::move(ends));
        total += piece->GetSize();
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void DropFromCache(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

// The hand-written reference: one buffer, write() until done, fdatasync, the cache dropped.
double HandWrite(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::fdatasync(fd);
    DropFromCache(fd);
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// writev over the runs themselves, IOV_MAX at a time.
class CWritevSink : public CRunSink {
public:
    explicit CWritevSink(int fd) : m_fd(fd) {}

protected:
    void Take(const iovec* runs, size_t count) override
    {
        if (!WriteRunsTo(m_fd, runs, count, "bench"))
            std::abort();
    }
    // The lines' bytes stay while the pieces live: they go as runs too.
    void CopySlow(const void* bytes, size_t count) override { Add(bytes, count); }

private:
    int m_fd;
};

double OtherWrite(int mode, const std::string& path, const Pieces& pieces)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (mode == 1) {
        std::vector<uint8_t> joined;
        joined.reserve(size_t(1) << 20);
        for (const auto& piece : pieces) {
            piece->AppendTo(joined);
            if (joined.size() >= size_t(1) << 20) {
                if (!WriteAllTo(fd, joined.data(), joined.size(), path))
                    std::abort();
                joined.clear();
            }
        }
        if (!WriteAllTo(fd, joined.data(), joined.size(), path))
            std::abort();
    } else {
        CWritevSink sink(fd);
        for (const auto& piece : pieces)
            piece->HandRuns(sink);
        sink.Finish();
    }
    ::fdatasync(fd);
    DropFromCache(fd);
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double StreamWrite(const std::string& path, const Pieces& pieces)
{
    const auto start = std::chrono::steady_clock::now();
    CFileStream file(path, CFileStream::modeWrite);
    file.HoldWrites();
    for (const auto& piece : pieces)
        file.WriteSharedPiece(piece);
    file.Sync();
    file.Close();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HeldLinesWrite(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const Pieces& pieces = MakePieces(size_t(state.range(1)));
    std::vector<uint8_t> joined;
    for (const auto& piece : pieces)
        piece->AppendTo(joined);
    const std::string handPath = Dir().Path("hand.xls");
    const std::string pathPath = Dir().Path("path.xls");
    HandWrite(handPath, joined);
    if (mode == 0)
        StreamWrite(pathPath, pieces);
    else
        OtherWrite(mode, pathPath, pieces);
    if (CTempDir::ReadBytes(handPath) != CTempDir::ReadBytes(pathPath)) {
        state.SkipWithError("the bytes differ from the hand-written ones");
        return;
    }
    double pathTime = 0, handTime = 0;
    for (auto _ : state) {
        const double time =
            mode == 0 ? StreamWrite(pathPath, pieces) : OtherWrite(mode, pathPath, pieces);
        state.SetIterationTime(time);
        pathTime += time;
        handTime += HandWrite(handPath, joined);
    }
    const double gigabytes = double(joined.size()) / double(1 << 30) * double(state.iterations());
    state.counters["path_s_per_gb"] = pathTime / gigabytes;
    state.counters["hand_s_per_gb"] = handTime / gigabytes;
    state.counters["path_per_hand"] = pathTime / handTime;
    state.SetBytesProcessed(int64_t(joined.size()) * int64_t(state.iterations()));
    std::remove(handPath.c_str());
    std::remove(pathPath.c_str());
}

}  // namespace

BENCHMARK(BM_HeldLinesWrite)
    ->ArgsProduct({{0, 1, 2}, {1024}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
