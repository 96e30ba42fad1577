#include "MessageTestSupport.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "protocol/ChunkedRecord.h"
#include "protocol/MergedTablesRecord.h"
#include "protocol/PreparedRecords.h"
#include "protocol/TableMessages.h"

#include <functional>
#include <set>

namespace {

// The session's tables as a questionnaire finds them: "clients" with columns of every kind and
// an array, over more records than a kept block holds; "session" with a text; "extra", which
// the clients do not know.
void FillValues(CMultiVarTable& values, int records)
{
    values.AddTable("clients");
    CVarTable& clients = *values.FindTable("clients");
    clients.AddVariable("Name", CValueString());
    clients.AddVariable("Money", CValueReal());
    clients.AddVariable("State", CValueInt());
    clients.AddVariable("Done", CValueBoolean());
    clients.AddVariable("Colour", CValueColor());
    clients.DefineArray("Answer", 1, 3, 1, CValueReal());
    clients.AddRecords(records);
    for (int r = 0; r < records; ++r) {
        clients.SetValueByName("Name", r, CValueString("client " + std::to_string(r)));
        clients.SetValueByName("Money", r, CValueReal(r * 0.25));
        clients.SetValueByName("State", r, CValueInt(r % 7));
        clients.SetValueByName("Done", r, CValueBoolean(r % 3 == 0));
        clients.SetValueByName("Colour", r, CValueColor(r));
        clients.SetValueByName("Answer[2]", r, CValueReal(-r));
    }
    values.AddTable("session");
    values.AddRecord("session");
    values.FindTable("session")->SetValueOrAdd("Title", 0, CValueString("t"), CValueString());
    values.AddTable("extra");
    values.AddRecord("extra");
}

// What the clients know: the tables' definitions, as the questionnaire's check makes them.
void FillStructure(CMultiVarTable& structure, const CMultiVarTable& values)
{
    for (const char* name : {"clients", "session"}) {
        auto table = std::make_unique<CVarTable>();
        table->CopyStructure(*values.FindTable(name));
        structure.InsertTable(name, table);
    }
    structure.AddTable("unknown");
}

Bytes Copy(const CChunkedRecord& record, int32_t target)
{
    Bytes bytes;
    record.AppendTo(bytes, target);
    return bytes;
}

// The bytes of the record's pieces that an earlier record holds too.
size_t SharedBytes(const CChunkedRecord& record, const CChunkedRecord& earlier)
{
    std::set<const uint8_t*> held;
    for (const CRecordPiece& piece : earlier.GetPieces())
        held.insert(piece.data);
    size_t shared = 0;
    for (const CRecordPiece& piece : record.GetPieces())
        shared += held.count(piece.data) ? piece.size : 0;
    return shared;
}

class MergedTablesRecord : public MessageTest {
protected:
    // The plain way: the merged set, its message, its record.
    static Bytes PlainRecord(const CMultiVarTable& structure, const CMultiVarTable& values,
                             int32_t target)
    {
        CMultiVarTable merged(1);
        merged.MergeTables(structure, values);
        CGEMS_PGX_DBReplace message(9, 0, merged);
        message.time = 1234;
        message.target = target;
        return StoreRecord(message);
    }
};

TEST_F(MergedTablesRecord, IsThePlainRecordOfTheMergedSetAfterEveryChange)
{
    constexpr int kRecords = 1300;  // three kept blocks of a column, the last one part full
    CMultiVarTable values(4);
    FillValues(values, kRecords);
    CMultiVarTable structure(1);
    FillStructure(structure, values);
    const auto clients = [&] { return values.FindTable("clients"); };

    struct Step {
        const char* what;
        std::function<void()> change;
        bool sharesWithLast;  // most of the record's bytes held by the record before
    };
    const std::vector<Step> steps{
        {"as it is", [] {}, false},
        {"nothing changed", [] {}, true},
        {"a text grown and a number changed",
         [&] {
             clients()->SetValueByName("Name", 700, CValueString("a much longer name than before"));
             clients()->SetValueByName("Money", 1299, CValueReal(-1));
             clients()->SetValueByName("Answer[3]", 3, CValueReal(8));
         },
         true},
        {"records appended",
         [&] {
             values.AddRecord("clients");
             values.AddRecord("clients");
             clients()->SetValueByName("State", kRecords + 1, CValueInt(5));
         },
         true},
        {"a column the clients do not know",
         [&] { clients()->AddVariable("Hidden", CValueInt(3)); }, false},
        {"the clients know it too",
         [&] { structure.FindTable("clients")->AddVariable("Hidden", CValueInt()); }, false},
        {"the clients' array of another type",
         [&] {
             structure.FindTable("clients")->DefineArray("Guess", 1, 2, 1, CValueInt());
             values.FindTable("clients")->DefineArray("Guess", 1, 2, 1, CValueReal(0.5));
         },
         false},
        {"the array as the table has it",
         [&] {
             structure.RemoveTable("clients");
             auto table = std::make_unique<CVarTable>();
             table->CopyStructure(*clients());
             structure.InsertTable("clients", table);
         },
         false},
        {"a table of the same name in place of the other",
         [&] {
             std::unique_ptr<CVarTable> old = values.RemoveTable("clients");
             auto table = std::make_unique<CVarTable>();
             table->CopyStructure(*old);
             table->AddRecords(3);
             table->SetValueByName("Name", 1, CValueString("new"));
             values.InsertTable("clients", table);
         },
         false},
        {"no records", [&] { clients()->DeleteAllRecords(); }, false},
    };

    // The array of another type makes the plain merge tell of the cells it cannot take.
    CMessageCollector quiet;
    CChunkPool pool;
    CMergedTablesRecords records;
    std::vector<std::pair<std::shared_ptr<const CChunkedRecord>, Bytes>> made;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const auto record = records.Make(9, 0, 1234, structure, values, pool);
        for (const int32_t target : {0, 17})
            EXPECT_EQ(Copy(*record, target), PlainRecord(structure, values, target));
        if (step.sharesWithLast) {
            EXPECT_GT(SharedBytes(*record, *made.back().first), record->GetSize() / 2);
        }
        made.emplace_back(record, PlainRecord(structure, values, 17));
    }
    // A record that waits for a slow client keeps its bytes whatever came after it.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Copy(*made[i].first, 17), made[i].second) << steps[i].what;
}

TEST_F(MergedTablesRecord, ATableIsTakenAsItIsOnlyWhenItsMergeWouldCopyIt)
{
    CMultiVarTable values(1);
    FillValues(values, 3);
    const CVarTable& clients = *values.FindTable("clients");
    // The columns the clients know, in their order, then the array "Answer" up to last.
    const auto knows = [&](std::vector<std::string> names, double last) {
        CVarTable structure;
        for (const std::string& name : names)
            structure.AddVariable(name, CValueString());
        structure.DefineArray("Answer", 1, last, 1, CValueReal());
        return clients.MergesAsItself(structure);
    };
    EXPECT_TRUE(knows({"Name", "Money", "State", "Done", "Colour"}, 3));
    // A column the table lacks is left out of the merge; the prototypes are the table's.
    EXPECT_TRUE(knows({"Name", "Money", "Other", "State", "Done", "Colour"}, 3));
    // The merge leaves out a column, orders the columns otherwise, cuts the array.
    EXPECT_FALSE(knows({"Name", "Money", "Done", "Colour"}, 3));
    EXPECT_FALSE(knows({"Money", "Name", "State", "Done", "Colour"}, 3));
    EXPECT_FALSE(knows({"Name", "Money", "State", "Done", "Colour"}, 2));
}

}  // namespace
