// The kept stored forms of a table (CTableBytesCache) kept in blocks: what they store is the
// table's stored form, a record that holds them keeps its bytes while the table changes, and a
// write into a held column copies the block it falls in only.

#include "calc/tables/TableBytesCache.h"
#include "calc/tables/VarTable.h"
#include "core/objects/VersionArchive.h"
#include "platform/PieceStream.h"

#include "calc/tables/StoredBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = CTableBytesCache::kBlockRecords;

// A table of the shape of "clients": reals, an int and texts.
CVarTable ClientsTable(int records)
{
    CVarTable table("clients");
    table.AddVariable("Client", CValueReal(0));
    table.AddVariable("Profit", CValueReal(0));
    table.AddVariable("Treatment", CValueInt(0));
    table.AddVariable("State", CValueString(""));
    table.AddRecords(records);
    for (int r = 0; r < records; ++r) {
        table.SetValue(0, r, CValueReal(r + 1));
        table.SetValue(3, r, CValueString("Welcome"));
    }
    return table;
}

TEST(TableBytesCache, BlocksStoreWhatTheTableStoresWhileRecordsHoldThem)
{
    // Each step writes some cells (few or more than the table remembers, in one block or
    // across blocks, texts of the same and of other lengths) or appends records; every record
    // is compared with the plain stored form, and the records made before, still held, must
    // keep the bytes they had.
    struct Step {
        int writes;
        int appended;
        bool sameLengths;
    };
    const Step steps[] = {
        {1, 0, true},   {3, 0, false}, {6, 0, true}, {0, 1, true}, {5, kBlock, false},
        {40, 0, false}, {2, 3, false}, {0, 0, true}, {8, 0, true}, {1, 2 * kBlock + 1, true},
        {7, 0, false}};
    CVarTable table = ClientsTable(2 * kBlock + 17);
    CTableBytesCache kept;
    std::vector<CPieceStream> held(3);
    std::vector<std::vector<uint8_t>> heldBytes(held.size());
    std::mt19937 random(11);
    const char* sameLength[] = {"Wait000", "Done000", "Welcome"};
    for (size_t s = 0; s < std::size(steps); ++s) {
        const Step& step = steps[s];
        for (int w = 0; w < step.writes; ++w) {
            const int r = int(random() % uint32_t(table.GetRecordCount()));
            switch (w % 3) {
            case 0: table.SetValue(1, r, CValueReal(double(random() % 100) / 4)); break;
            case 1: table.SetValue(2, r, CValueInt(int32_t(random() % 50))); break;
            default:
                table.SetValue(3, r,
                               CValueString(step.sameLengths ? sameLength[random() % 3]
                                                             : std::string(random() % 20, 'x')));
                break;
            }
        }
        if (step.appended > 0) {
            const int first = table.GetRecordCount();
            table.AddRecords(step.appended);
            table.SetValue(3, first, CValueString("new"));
        }
        CPieceStream& stream = held[s % held.size()];
        CPieceStream plain;
        heldBytes[s % held.size()] =
            StoredInto(stream, [&](CVersionArchive& ar) { kept.Store(ar, table); });
        ASSERT_EQ(heldBytes[s % held.size()],
                  StoredInto(plain, [&](CVersionArchive& ar) { StoreObject(ar, &table); }))
            << "step " << s;
        for (size_t h = 0; h < held.size() && h <= s; ++h)
            ASSERT_EQ(held[h].Flatten(), heldBytes[h]) << "record of step " << h << " at " << s;
    }
}

TEST(TableBytesCache, AWriteIntoAHeldColumnCopiesItsBlockOnly)
{
    const int records = 8 * kBlock;
    CVarTable table = ClientsTable(records);
    CTableBytesCache kept;
    CPieceStream held;
    CPieceStream next;
    StoredInto(held, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    // The same length in place: a real and a text.
    table.SetValue(1, 3 * kBlock + 5, CValueReal(2.5));
    table.SetValue(3, 7, CValueString("Wait000"));
    StoredInto(next, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    EXPECT_EQ(kept.GetCellsMade(), 2u);
    EXPECT_LE(kept.GetBytesCopied(), size_t(kBlock) * (8 + 16));
    // Another length: the block made anew, the held one not copied.
    table.SetValue(3, 5 * kBlock, CValueString("a longer state than before"));
    StoredInto(held, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    EXPECT_EQ(kept.GetBytesCopied(), 0u);
    // Nothing written: nothing made, nothing copied.
    StoredInto(next, [&](CVersionArchive& ar) { kept.Store(ar, table); });
    EXPECT_EQ(kept.GetCellsMade(), 0u);
    EXPECT_EQ(kept.GetBytesCopied(), 0u);
}

}  // namespace
