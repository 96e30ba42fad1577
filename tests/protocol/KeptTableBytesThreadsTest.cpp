// The kept stored form of a table (CTableBytesCache) lends its blocks to the records that hold
// them, and a record of the clients' messages is sent, and let go, by the I/O thread. The cache
// writes a block in place again once no one holds it: the holder's last reads must happen
// before those writes, whatever else the two threads do. Nothing but the holder letting the
// block go orders them here, so the ThreadSanitizer build sees a race if that does not.

#include "calc/tables/TableBytesCache.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/PieceStream.h"

#include "calc/tables/StoredBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(KeptTableBytesThreads, ABlockLetGoOnAnotherThreadIsWrittenAgainOnlyAfterItsReads)
{
    CVarTable table("clients");
    table.AddVariable("Profit", CValueReal(0));
    table.AddRecords(CTableBytesCache::kBlockRecords);
    for (int r = 0; r < table.GetRecordCount(); ++r)
        table.SetValue(0, r, CValueReal(r));
    CTableBytesCache kept;
    CPieceStream record;
    const std::vector<uint8_t> before =
        StoredInto(record, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    // The record's kept blocks go to the other thread; the record lets them go here.
    std::vector<CSharedRun> lent;
    record.ForEachRun([&](const uint8_t*, size_t, const CSharedRun* shared) {
        if (shared)
            lent.push_back(*shared);
    });
    ASSERT_FALSE(lent.empty());
    record.Clear(0);

    std::atomic<bool> letGo{false};
    uint64_t sum = 0;
    std::thread sender([&sum, &letGo, blocks = std::move(lent)]() mutable {
        for (const CSharedRun& run : blocks)
            for (size_t i = 0; i < run.size; ++i)
                sum += run.Data()[i];
        blocks.clear();
        // Says only that it happened: relaxed, it orders nothing.
        letGo.store(true, std::memory_order_relaxed);
    });
    while (!letGo.load(std::memory_order_relaxed))
        std::this_thread::yield();

    // A cell of the same length: written into the block in place, since no one holds it (the
    // other thread's drop is seen in its order after the thread's earlier stores on x86-64).
    table.SetValue(0, 5, CValueReal(2.5));
    CPieceStream next;
    const std::vector<uint8_t> after =
        StoredInto(next, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    EXPECT_EQ(kept.GetCellsMade(), 1u);
    EXPECT_EQ(kept.GetBytesCopied(), 0u);
    sender.join();
    EXPECT_NE(sum, 0u);

    CPieceStream plain;
    EXPECT_EQ(after, StoredInto(plain, [&](CVersionArchive& ar) { StoreObject(ar, &table); }));
    EXPECT_NE(after, before);
}

}  // namespace
