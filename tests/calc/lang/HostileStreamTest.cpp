// Damaged streams for every stored class: whatever the bytes, reading ends in an archive or
// invalid-argument error or in an object, never in a crash, a hang or unbounded memory (the
// test build runs under AddressSanitizer and UBSan).

#include "calc/lang/CalcClasses.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/CoreClasses.h"
#include "core/objects/EEXObject.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

Bytes StoreRecord(const EEXObject* object)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
    StoreObject(ar, object);
    ar.Close();
    return stream.Data();
}

// Reads one record from the bytes; true when an object or null came back.
bool TryLoad(const Bytes& bytes)
{
    CMemoryStream stream(bytes);
    try {
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        const std::unique_ptr<EEXObject> owned = LoadObject(ar);
        if (owned) {
            // A loaded object must also store and copy again.
            StoreRecord(owned.get());
            std::unique_ptr<EEXObject> copy(owned->Clone());
        }
        return true;
    } catch (const CArchiveException&) {
    } catch (const CInvalidArgException&) {
    }
    return false;
}

class HostileStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry().Reset();
        RegisterCoreClasses();
        RegisterCalcClasses();
    }
    void TearDown() override { ClassRegistry().Reset(); }

    // Named sound records: a default object of every registered class, and richer trees.
    std::vector<std::pair<std::string, Bytes>> SoundRecords()
    {
        std::vector<std::pair<std::string, Bytes>> records;
        for (const std::string& name : ClassRegistry().Names()) {
            std::unique_ptr<EEXObject> object;
            try {
                object = CreateOrRegisterClass(name, nullptr);
            } catch (const std::exception&) {
                continue;  // classes without creation function
            }
            records.emplace_back(name, StoreRecord(object.get()));
        }
        CMessageCollector quiet;
        std::unique_ptr<CCalcProgram> program(ParseProgram(
            "x = 1 + 2 * sum(same(Group), Profit); if (x > 2 & y < 3) { z = \"a\\\"b\"; } "
            "elsif (TRUE) { z = mid(\"abc\", 1, 2); } else { z = \"\"; }\r\n"
            "for (i, 1, 10, 2) { a[i] = rgb(0.1, 0.2, 0.3); } while (x < 10) { x = x + 1; }\r\n"
            "repeat { x = x - 1; } while (x > 0); do { q = optionswitch(x, 1, 2, 3, 4); }\r\n"
            "subjects.do { r = :x; } contracts.new { s = \\x; } later (5) do { t = 1; }\r\n"
            "array v[3]; real array w[1, 4, 0.5]; clientremove();\r\n"
            "t = treatment(\"f.vxt\") { if (x == 1); afterstart(2); dropout(); "
            "donowintreatment { n = 1; } }\r\n"));
        EXPECT_NE(program, nullptr) << quiet.GetMessages();
        records.emplace_back("program", StoreRecord(program.get()));

        CMultiVarTable tables;
        tables.AddTable("subjects");
        CVarTable* subjects = tables.FindTable("subjects");
        subjects->AddVariable("Profit", CValueReal(1.5));
        subjects->AddVariable("Name", CValueString("n"));
        subjects->AddRecords(3);
        records.emplace_back("table set", StoreRecord(&tables));
        return records;
    }
};
}  // namespace

TEST_F(HostileStream, EveryCutOfASoundRecordEndsInAnError)
{
    for (const auto& [name, record] : SoundRecords()) {
        // Default statements lack their required parts and are refused; real ones load.
        bool loads = TryLoad(record);
        if (name == "program" || name == "table set") {
            EXPECT_TRUE(loads) << name;
        }
        if (!loads)
            continue;
        for (size_t cut = 0; cut < record.size(); ++cut)
            EXPECT_FALSE(TryLoad(Bytes(record.begin(), record.begin() + cut)))
                << name << " cut at " << cut << " of " << record.size() << " bytes";
    }
}

TEST_F(HostileStream, RandomDamageNeverCrashes)
{
    std::mt19937 random(20261214);
    for (const auto& [name, record] : SoundRecords()) {
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = record;
            int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) {
                size_t at = 4 + random() % (damaged.size() > 4 ? damaged.size() - 4 : 1);
                if (at >= damaged.size())
                    continue;
                switch (random() % 3) {
                case 0: damaged[at] = uint8_t(random()); break;
                case 1: damaged[at] = 0xFF; break;
                default: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
                }
            }
            TryLoad(damaged);  // any outcome but a crash is fine
        }
    }
}
