// Table text files: the written blocks byte by byte, the field readers, and reading blocks back
// into a table set in every mode with the messages of each block.

#include "calc/MultiVarTableTestSupport.h"
#include "calc/tables/TableBytesCache.h"
#include "calc/tables/TableText.h"
#include "calc/tables/TableTextCache.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PieceStream.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace tableset_test;

namespace {
using Texts = std::vector<std::string>;

// The bytes that write puts into a new file.
template <class Write>
std::string WrittenBytes(Write write)
{
    CTempDir dir;
    const std::string path = dir.Path("t.txt");
    {
        CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
        write(file);
        file.Close();
    }
    return CTempDir::ReadBytes(path);
}

// "prices": real p, string s, one record (2.5, "a b").
void AddPrices(CMultiVarTable& set)
{
    set.AddTable("prices");
    CVarTable& t = *set.FindTable("prices");
    t.AddVariable("p", CValueReal(0));
    t.AddVariable("s", CValueString(""));
    t.AddRecord();
    t.SetValueByName("p", 0, CValueReal(2.5));
    t.SetValueByName("s", 0, CValueString("a b"));
}

// Names of the variables of a table with their type names.
std::string Columns(const CMultiVarTable& set, const std::string& name)
{
    const CVarTable* t = set.FindTable(name);
    if (!t)
        return "<no table>";
    std::string text;
    for (int c = 0; c < t->GetColumnCount(); ++c)
        text += (c ? " " : "") + GetTypeName(t->GetColumnPrototype(c)->GetType()) + ":" +
                t->GetVariableName(c);
    return text;
}

// One column's display texts, record by record.
Texts ColumnTexts(const CMultiVarTable& set, const std::string& table, const std::string& name)
{
    Texts texts;
    const CVarTable* t = set.FindTable(table);
    const int column = t ? t->FindColumn(name) : -1;
    if (column >= 0)
        for (int r = 0; r < t->GetRecordCount(); ++r)
            texts.push_back(t->GetValueCell(column, r)->GetText());
    return texts;
}

std::string Context(const CMultiVarTable& set)
{
    std::string text;
    for (int level = set.GetContextCount() - 1; level >= 0; --level) {
        std::string name;
        int record = -1;
        set.GetContextName(level, name, record);
        text += (text.empty() ? "" : " ") + name + ":" + std::to_string(record);
    }
    return text;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

TEST(TableText, WriteTableLinesByteByByte)
{
    CMultiVarTable set(1);
    AddPrices(set);
    const CVarTable& prices = *set.FindTable("prices");
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { prices.WriteTable("", f, true); }),
              "prices\treal p\tstring s\r\nprices\t2.5\t\"a b\"\r\n");
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { prices.WriteTable("7", f, true); }),
              "7\tprices\treal p\tstring s\r\n7\tprices\t2.5\t\"a b\"\r\n");
    // Dump is the form without types; the session file's prefix is session and number.
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { prices.Dump(f, ""); }),
              "prices\tp\ts\r\nprices\t2.5\t\"a b\"\r\n");
    const std::string session = StrFormat("%s\t%d", "260101_0930", 3);
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { prices.WriteTable(session, f, false); }),
              "260101_0930\t3\tprices\tp\ts\r\n260101_0930\t3\tprices\t2.5\t\"a b\"\r\n");

    CVarTable empty("none");
    empty.AddVariable("x", CValueInt(0));
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { empty.WriteTable("", f, true); }),
              "none\tint x\r\n");
    CVarTable bare("bare");
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { bare.WriteTable("", f, false); }), "bare\r\n");
}

TEST(TableText, EveryTypeIsWrittenAsItsFileText)
{
    CVarTable t("t");
    t.AddVariable("r", CValueReal(0));
    t.AddVariable("i", CValueInt(0));
    t.AddVariable("s", CValueString(""));
    t.AddVariable("b", CValueBoolean(false));
    t.AddVariable("c", CValueColor(0));
    t.AddRecords(2);
    t.SetValue(0, 0, CValueReal(-0.0));
    t.SetValue(1, 0, CValueInt(-3));
    t.SetValue(2, 0, CValueString("a\tb\"c\\d\ne"));
    t.SetValue(3, 0, CValueBoolean(true));
    t.SetValue(4, 0, CValueColor(0x030201));
    t.SetValue(0, 1, CValueReal(1e20));
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { t.WriteTable("", f, true); }),
              "t\treal r\tint i\tstring s\tboolean b\tcolor c\r\n"
              "t\t0\t-3\t\"a\\tb\"c\\\\d\\ne\"\tTRUE\trgb255(1,2,3)\r\n"
              "t\t1e+20\t0\t\"\"\tFALSE\trgb255(0,0,0)\r\n");
}

TEST(TableText, ATableOfManyMegabytesIsWrittenWhole)
{
    // Written in pieces: no line lost, cut or doubled where one piece ends.
    CVarTable t("big");
    t.AddVariable("n", CValueReal(0));
    t.AddVariable("s", CValueString(""));
    const int records = 40000;
    t.AddRecords(records);
    std::string expected = "5\tbig\tn\ts\r\n";
    for (int r = 0; r < records; ++r) {
        const std::string text(size_t(r % 97), char('a' + r % 26));
        t.SetValue(0, r, CValueReal(r + 0.5));
        t.SetValue(1, r, CValueString(text));
        expected += "5\tbig\t" + std::to_string(r) + ".5\t\"" + text + "\"\r\n";
    }
    ASSERT_GT(expected.size(), size_t(2) << 20);
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { t.WriteTable("5", f, false); }), expected);
}

// Walks a table through changes of its cells, records and columns, one step at a time, and
// hands each state to check: the kept forms of a table (its texts, its stored form) must give
// what the table itself gives after every step. The table begins with firstRecords records.
template <class Check>
void WalkTableChanges(Check check, int firstRecords = 3)
{
    std::mt19937 random(5);
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // Strings of several lengths, one with a longer length prefix in the stored form.
    const std::string texts[] = {"",          "a",     "a\tb", "back\\slash",
                                 "line\nend", "\"q\"", "ab",   std::string(300, 'w')};
    auto table = std::make_unique<CVarTable>("clients");
    table->AddVariable("r", CValueReal(0));
    table->AddVariable("i", CValueInt(0));
    table->AddVariable("s", CValueString(""));
    table->AddVariable("b", CValueBoolean(false));
    table->AddVariable("c", CValueColor(0));
    table->AddRecords(firstRecords);
    // Records to copy from, of the same columns.
    CVarTable source(*table);
    source.SetValue(0, 1, CValueReal(7.5));
    source.SetValue(2, 1, CValueString("copied"));
    for (int step = 0; step < 600; ++step) {
        const int records = table->GetRecordCount();
        switch (pick(11)) {
        case 0:
            table->AddRecords(1 + pick(3));
            // Records appended and an older one written before the next writing.
            if (records > 0 && pick(2) == 0)
                table->SetValue(2, pick(records), CValueString(texts[pick(std::size(texts))]));
            break;
        case 9:
            // A compiled store, and a record copied from another table.
            if (records > 0 && table->GetColumn(0).GetKind() == CVarColumn::Kind::kReal)
                table->SetRealAt(0, pick(records), pick(7) * 0.5);
            if (records > 0)
                table->CopyRecordFrom(pick(records), source, pick(source.GetRecordCount()));
            break;
        case 1:
            if (pick(8) == 0)
                table->DeleteAllRecords();
            break;
        case 2:
            if (table->GetColumnCount() < 8)
                table->AddVariable("x" + std::to_string(step), CValueReal(step));
            break;
        case 10:
            // One column written in every record, more writes than the table keeps a list of:
            // a few cells change, the others are written with the value they hold.
            for (int r = 0; r < records; ++r) {
                const double now = table->GetNumber(1, r);
                table->SetValue(1, r, CValueInt(pick(6) == 0 ? pick(4) - 2 : int32_t(now)));
            }
            break;
        case 3:
            if (pick(20) == 0) {
                // Another table in its place, maybe at the same address.
                auto other = std::make_unique<CVarTable>(*table);
                table = std::move(other);
            }
            break;
        default:
            // A few writes (the table tells which records they were) or more than it keeps.
            for (int k = 0, n = 1 + pick(pick(4) == 0 ? 14 : 4); records > 0 && k < n; ++k) {
                const int r = pick(records);
                switch (pick(5)) {
                case 0:
                    table->SetValue(0, r, CValueReal(pick(3) == 0 ? -0.0 : pick(5) * 0.25));
                    break;
                case 1: table->SetValue(1, r, CValueInt(pick(4) - 2)); break;
                case 2: table->SetValue(2, r, CValueString(texts[pick(std::size(texts))])); break;
                case 3: table->SetValue(3, r, CValueBoolean(pick(2) == 1)); break;
                default: table->SetValue(4, r, CValueColor(pick(3) * 0x010203)); break;
                }
            }
            break;
        }
        check(step, *table);
    }
}

TEST(TableText, KeptCellTextsWriteWhatTheTableWrites)
{
    // Blocks of kept lines of one record, of a few and of the size in use.
    for (const int blockRecords : {1, 3, CTableTextCache::kBlockRecords}) {
        CTableTextCache kept(blockRecords);
        // A file that holds its writes for several steps, as the dump and the session data file
        // hold them to a turn's end: the table changes after it took the lines.
        CTableTextCache held(blockRecords);
        CTempDir dir;
        CStdioFile heldFile(dir.Path("held.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
        std::string heldExpected;
        WalkTableChanges([&](int step, const CVarTable& table) {
            const std::string prefix = "260101_0930\t" + std::to_string(step % 3);
            const std::string plain =
                WrittenBytes([&](CStdioFile& f) { table.WriteTable(prefix, f, false); });
            ASSERT_EQ(WrittenBytes([&](CStdioFile& f) { kept.WriteTable(table, prefix, f); }),
                      plain)
                << "step " << step << ", blocks of " << blockRecords;
            if (step % 5 == 0)
                heldFile.GetStream().HoldWrites();
            held.WriteTable(table, prefix, heldFile);
            heldExpected += plain;
            if (step % 5 == 4)
                heldFile.GetStream().ReleaseWrites();
        });
        heldFile.Close();
        EXPECT_EQ(CTempDir::ReadBytes(dir.Path("held.txt")), heldExpected)
            << "blocks of " << blockRecords;
    }
}

TEST(TableText, KeptCellTextsMakeOnlyTheCellsWrittenAndTheirBlocks)
{
    // A table of 1,000 records (16 blocks of 64) written again after each change: the bytes
    // are the table's own, and what is made is the texts of the cells written (or, when the
    // table no longer knows them, of those that changed) and the blocks they are in.
    CVarTable table("clients");
    table.AddVariable("i", CValueInt(0));
    table.AddVariable("s", CValueString(""));
    table.AddVariable("r", CValueReal(0));
    table.AddRecords(1000);
    for (int r = 0; r < 1000; ++r)
        table.SetValue(1, r, CValueString(std::string(size_t(r % 7), 'n')));
    struct Step {
        const char* what;
        std::function<void()> change;
        size_t cells;
        size_t blocks;
    };
    const Step steps[] = {
        {"the first writing", [] {}, 3000, 16},
        {"nothing written", [] {}, 0, 0},
        {"one record written 500 times",
         [&] {
             for (int k = 0; k < 500; ++k)
                 table.SetValue(0, 5, CValueInt(k));
         },
         1, 1},
        {"100 records written",
         [&] {
             for (int k = 0; k < 100; ++k)
                 table.SetValue(2, k * 5, CValueReal(k + 0.5));
         },
         100, 8},
        {"256 records written, half of them with the values they hold",
         [&] {
             for (int k = 0; k < 256; ++k) {
                 const int r = 3 * k;
                 const int now = int(table.GetNumber(0, r));
                 table.SetValue(0, r, CValueInt(k % 2 == 1 ? now + 1 : now));
             }
         },
         128, 12},
        {"strings written again and again between two writings",
         [&] {
             for (int k = 0; k < 2000; ++k)
                 table.SetValue(1, k % 40 + 100, CValueString(std::string(size_t(k % 9), 'w')));
         },
         40, 2},
        {"records appended and one of them written",
         [&] {
             table.AddRecords(30);
             table.SetValue(1, 1010, CValueString("new"));
         },
         90, 2},
        {"every record deleted", [&] { table.DeleteAllRecords(); }, 0, 0},
        {"records added again",
         [&] {
             table.AddRecords(200);
             table.SetValue(0, 199, CValueInt(4));
         },
         600, 4},
        {"a column added", [&] { table.AddVariable("x", CValueReal(1.5)); }, 800, 4},
    };
    CTableTextCache kept;
    for (const Step& step : steps) {
        step.change();
        const std::string prefix = "260101_0930\t1";
        ASSERT_EQ(WrittenBytes([&](CStdioFile& f) { kept.WriteTable(table, prefix, f); }),
                  WrittenBytes([&](CStdioFile& f) { table.WriteTable(prefix, f, false); }))
            << step.what;
        EXPECT_EQ(kept.GetCellsMade(), step.cells) << step.what;
        EXPECT_EQ(kept.GetBlocksMade(), step.blocks) << step.what;
    }
}

// The stored form of an object record (StoreObject, or what store writes in its place).
template <class Store>
std::vector<uint8_t> StoredBytes(Store store)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    store(ar);
    ar.Close();
    return stream.Data();
}

TEST(TableText, KeptStoredFormsStoreWhatTheTableStores)
{
    // The same walk for the stored form that the session log's records of a table set keep;
    // a table of a name that is not kept is stored the plain way.
    CKeptTableBytes kept({"treatments", "clients"});
    CVarTable other("subjects");
    other.AddVariable("p", CValueReal(1.5));
    other.AddRecords(2);
    WalkTableChanges([&](int step, const CVarTable& table) {
        for (const CVarTable* stored : {&table, const_cast<const CVarTable*>(&other)})
            ASSERT_EQ(StoredBytes([&](CVersionArchive& ar) { kept.Store(ar, *stored); }),
                      StoredBytes([&](CVersionArchive& ar) { StoreObject(ar, stored); }))
                << "step " << step << " " << stored->GetName();
    });
}

TEST(TableText, KeptStoredFormsHeldByAStreamStayAsTheyWere)
{
    // The same walk with columns of more bytes than an archive's buffer, stored into a stream
    // that holds the kept blocks (as the session log's records of a turn do) for several steps:
    // what it holds must be the bytes the table stored at each of them, though the kept forms
    // changed meanwhile.
    CKeptTableBytes kept({"clients"});
    CPieceStream held;
    std::vector<uint8_t> plain;
    const auto compare = [&](int step) {
        ASSERT_EQ(held.Flatten(), plain) << "step " << step;
        held.Clear(0);
        plain.clear();
    };
    int shared = 0;
    WalkTableChanges(
        [&](int step, const CVarTable& table) {
            {
                CVersionArchive ar(&held, CArchive::store, 0);
                const CPieceStream::CMark before = held.GetMark();
                kept.Store(ar, table);
                ar.Close();
                shared += held.GetMark().pieces > before.pieces;
            }
            const std::vector<uint8_t> bytes =
                StoredBytes([&](CVersionArchive& ar) { StoreObject(ar, &table); });
            plain.insert(plain.end(), bytes.begin(), bytes.end());
            if (step % 7 == 6)
                compare(step);
        },
        700);
    compare(600);
    EXPECT_GT(shared, 20);
}

TEST(TableText, KeptStoredFormsMakeOnlyTheCellsWritten)
{
    // A large table stored again after a few writes: the cells written (strings of another
    // length among them) and those of the records appended are made, every other one copied.
    CVarTable table("clients");
    table.AddVariable("r", CValueReal(0));
    table.AddVariable("s", CValueString(""));
    table.AddRecords(1000);
    for (int r = 0; r < 1000; ++r)
        table.SetValue(1, r, CValueString(std::string(size_t(r % 7), 'n')));
    CTableBytesCache kept;
    const auto check = [&](size_t made) {
        EXPECT_EQ(StoredBytes([&](CVersionArchive& ar) { kept.Store(ar, table); }),
                  StoredBytes([&](CVersionArchive& ar) { StoreObject(ar, &table); }));
        EXPECT_EQ(kept.GetCellsMade(), made);
    };
    check(2000);
    check(0);
    table.SetValue(1, 0, CValueString("longer than before"));
    table.SetValue(1, 500, CValueString(std::string(300, 'l')));
    table.SetValue(1, 999, CValueString(""));
    table.SetValue(1, 998, CValueString("same"));
    table.SetValue(0, 7, CValueReal(2.5));
    table.AddRecords(2);
    table.SetValue(1, 1001, CValueString("new"));
    check(4 + 1 + 2 * 2);
    table.SetValue(1, 500, CValueString("short again"));
    check(1);
}

TEST(TableText, WriteTableWithIndexLeadsWithTheOneBasedIndex)
{
    CMultiVarTable set(1);
    AddPrices(set);
    CVarTable& prices = *set.FindTable("prices");
    prices.AddRecord();
    CLongArray index;
    index.Add(4);
    index.Add(0);
    auto write = [&](CStdioFile& f) { prices.WriteTableWithIndex("S\t1", index, f, true); };
    EXPECT_EQ(WrittenBytes(write),
              "S\t1\tOneBasedIndex\treal p\tstring s\r\n"
              "S\t1\t5\t2.5\t\"a b\"\r\n"
              "S\t1\t1\t0\t\"\"\r\n");
    // A list shorter than the records is refused before anything is written.
    index.RemoveAt(1);
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) {
                  EXPECT_THROW(prices.WriteTableWithIndex("S", index, f, false),
                               CInvalidArgException);
              }),
              "");
}

TEST(TableText, TheSetWritesEveryTable)
{
    CMultiVarTable set(1);
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { set.Dump(f, "pre"); }), "");
    AddPrices(set);
    set.AddTable("b");
    set.FindTable("b")->AddVariable("x", CValueBoolean(true));
    set.FindTable("b")->AddRecord();
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { set.Dump(f, "pre"); }),
              "pre\tTABLE\tprices\r\n"
              "pre\tprices\tp\ts\r\n"
              "pre\tprices\t2.5\t\"a b\"\r\n"
              "pre\tTABLE\tb\r\n"
              "pre\tb\tx\r\n"
              "pre\tb\tTRUE\r\n");
    EXPECT_EQ(WrittenBytes([&](CStdioFile& f) { set.WriteTables(f, "", true); }),
              "prices\treal p\tstring s\r\n"
              "prices\t2.5\t\"a b\"\r\n"
              "b\tboolean x\r\n"
              "b\tTRUE\r\n");
}

// ---------------------------------------------------------------------------------------------
// Field texts

TEST(TableText, StringLiterals)
{
    struct Case {
        std::string text;
        bool ok;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"\"abc\"", true, "abc"},
        {"  \" a b \"  ", true, " a b "},
        {"\"", true, ""},
        {"\"\"", true, ""},
        {"\"a\\\"b\"", true, "a\"b"},
        {"\"a\"b\"", true, "a\"b"},
        {"\"a\\tb\\nc\"", true, "a\tb\nc"},
        {"\"a\\\\tb\"", true, "a\\tb"},
        {"\"a\\\\\"", true, "a\\"},
        {"\"a\\qb\\\"", true, "a\\qb\\"},
        {"abc", false, ""},
        {"\"abc", false, ""},
        {"abc\"", false, ""},
        {"", false, ""},
        {"   ", false, ""},
        {"\t\"a\"", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(ParseStringLiteral(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : "unchanged") << c.text;
    }
}

TEST(TableText, BooleanAndColourTexts)
{
    for (const auto& [text, ok, value] :
         std::vector<std::tuple<std::string, bool, bool>>{{"TRUE", true, true},
                                                          {"FALSE", true, false},
                                                          {" TRUE  ", true, true},
                                                          {"True", false, false},
                                                          {"true", false, false},
                                                          {"1", false, false},
                                                          {"", false, false}}) {
        bool out = !value;
        EXPECT_EQ(ParseBooleanText(text, out), ok) << text;
        if (ok) {
            EXPECT_EQ(out, value) << text;
        }
    }
    for (const auto& [text, ok, value] : std::vector<std::tuple<std::string, bool, int32_t>>{
             {"rgb255(1,2,3)", true, 0x030201},
             {"rgb255( 1, +2, 3)  ", true, 0x030201},
             {"rgb255(256,-1,0)", true, 0x00FF00},
             {"rgb255(1,2)", false, 0},
             {"rgb255(1,2,3", false, 0},
             {"rgb255(1 ,2,3)", false, 0},
             {"rgb255(1,2,3)x", false, 0},
             {" rgb255(1,2,3)", false, 0},
             {"rgb(1,2,3)", false, 0},
             {"rgb255(99999999999,0,0)", false, 0},
             {"rgb255(+-1,0,0)", false, 0}}) {
        int32_t out = -1;
        EXPECT_EQ(ParseColorText(text, out), ok) << text;
        EXPECT_EQ(out, ok ? value : -1) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
struct ReadFlags {
    bool keepOld = false;
    bool filter = false;
    bool session = false;
    bool clear = false;
    bool use = false;
    bool typed = false;
};
// The table loader's two files.
const ReadFlags kReplacement{false, false, false, true, false, true};
const ReadFlags kAppending{false, false, false, true, true, true};
const ReadFlags kUntyped{};

class TableTextRead : public ::testing::Test {
protected:
    // A file of these bytes, open for reading.
    CStdioFile& Open(const std::string& bytes)
    {
        const std::string path = m_dir.Path("in" + std::to_string(++m_files) + ".txt");
        CTempDir::WriteBytes(path, bytes);
        m_file =
            std::make_unique<CStdioFile>(path, CStdioFile::modeRead | CStdioFile::shareDenyWrite);
        return *m_file;
    }
    // ReadTables until it returns 0: the table names the calls gave.
    Texts ReadAll(CMultiVarTable& set, const std::string& bytes, ReadFlags flags,
                  int* number = nullptr)
    {
        CStdioFile& file = Open(bytes);
        Texts names;
        int ownNumber = 0;
        int& n = number ? *number : ownNumber;
        for (int calls = 0; calls <= int(bytes.size()) + 1; ++calls) {
            std::string name = "?";
            if (!set.ReadTables(file, flags.keepOld, flags.filter, flags.session, flags.clear,
                                flags.use, flags.typed, n, name))
                return names;
            names.push_back(name);
        }
        ADD_FAILURE() << "ReadTables does not come to an end";
        return names;
    }

    CTempDir m_dir;
    int m_files = 0;
    std::unique_ptr<CStdioFile> m_file;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scope{m_ui};
};

// A table of every type; the strings need every escape and the cases around them.
void AddEveryType(CMultiVarTable& set, const std::string& name, const Texts& strings)
{
    set.AddTable(name);
    CVarTable& t = *set.FindTable(name);
    t.AddVariable("s", CValueString(""));
    t.AddVariable("r", CValueReal(0));
    t.AddVariable("b", CValueBoolean(false));
    t.AddVariable("c", CValueColor(0));
    t.AddVariable("i", CValueInt(0));
    for (size_t k = 0; k < strings.size(); ++k) {
        const int r = t.AddRecord();
        t.SetValue(0, r, CValueString(strings[k]));
        t.SetValue(1, r, CValueReal(k == 0 ? -1.25e-7 : 1.0 / (double(k) + 2)));
        t.SetValue(2, r, CValueBoolean(k % 2 == 1));
        t.SetValue(3, r, CValueColor(int32_t(0x010203 * k)));
        t.SetValue(4, r, CValueInt(int32_t(k) + 40));
    }
}
}  // namespace

TEST_F(TableTextRead, TheDumpersTextComesBackInBothModes)
{
    const Texts strings = {"a\tb",         "say \"hi\"", "back\\slash",   "line\nfeed",
                           "ends with \\", "\\\"",       "\\t is no tab", "",
                           " padded ",     "\"",         "\\n\\\\\t\n",   "\r inside"};
    CMultiVarTable source(1);
    AddEveryType(source, "t", strings);
    CStdioFile out(m_dir.Path("dump.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
    source.FindTable("t")->Dump(out, "");
    out.Close();
    const std::string bytes = CTempDir::ReadBytes(m_dir.Path("dump.txt"));

    // The loader's replacement file: the declared table loses its old record and takes the
    // values in its own types; int columns are not read.
    CMultiVarTable declared(1);
    AddEveryType(declared, "t", {"old"});
    EXPECT_EQ(ReadAll(declared, bytes, kReplacement), Texts{"t"});
    EXPECT_EQ(ColumnTexts(declared, "t", "s"), strings);
    for (const char* name : {"r", "b", "c"})
        EXPECT_EQ(ColumnTexts(declared, "t", name), ColumnTexts(source, "t", name)) << name;
    EXPECT_EQ(ColumnTexts(declared, "t", "i"), Texts(strings.size(), "0"));

    // Untyped, into a set without the table: the values give the types (an int is a number).
    CMultiVarTable fresh(1);
    EXPECT_EQ(ReadAll(fresh, bytes, kUntyped), Texts{"t"});
    EXPECT_EQ(Columns(fresh, "t"), "string:s real:r boolean:b color:c real:i");
    for (const char* name : {"s", "r", "b", "c", "i"})
        EXPECT_EQ(ColumnTexts(fresh, "t", name), ColumnTexts(source, "t", name)) << name;
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableTextRead, BlocksEndAtTheNextTableAnEmptyLineOrTheEnd)
{
    struct Case {
        const char* what;
        std::string bytes;
        Texts names;
    };
    const std::vector<Case> cases = {
        {"adjacent blocks", "a\tx\r\na\t1\r\na\t2\r\nb\ty\r\nb\t3\r\n", {"a", "b"}},
        {"line feeds only", "a\tx\na\t1\na\t2\nb\ty\nb\t3", {"a", "b"}},
        {"empty lines after blocks",
         "a\tx\r\na\t1\r\na\t2\r\n\r\nb\ty\r\nb\t3\r\n\r\n",
         {"a", "b"}},
        {"an empty line ends the file", "a\tx\r\na\t1\r\na\t2\r\n\r\n\r\nb\ty\r\nb\t3\r\n", {"a"}},
        // The table written twice in a row: the second header starts a block (which replaces
        // the first one's table here).
        {"a table written twice",
         "a\tx\r\na\t9\r\na\tx\r\na\t1\r\na\t2\r\nb\ty\r\nb\t3\r\n",
         {"a", "a", "b"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        EXPECT_EQ(ReadAll(set, c.bytes, kUntyped), c.names) << c.what;
        EXPECT_EQ(ColumnTexts(set, "a", "x"), c.names.empty() ? Texts{} : Texts({"1", "2"}))
            << c.what;
        EXPECT_EQ(ColumnTexts(set, "b", "y"), c.names.size() > 1 ? Texts{"3"} : Texts{}) << c.what;
    }
    // Records of a table without columns are lines like its header.
    CMultiVarTable set(1);
    EXPECT_EQ(ReadAll(set, "n\r\nn\r\nn\r\n", kUntyped), Texts{"n"});
    EXPECT_EQ(set.FindTable("n")->GetRecordCount(), 2);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableTextRead, TypedBlocksReportTheirFaultsInOneMessage)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // empty: none
        Texts p, s;
    };
    const std::string e = "Error(s) reading table \"prices\":";
    const std::vector<Case> cases = {
        {"undefined variable",
         "prices\tp\tq\r\nprices\t2.5\t7\r\n",
         e + "Variable(s) not defined: q",
         {"2.5"},
         {""}},
        {"decimal comma",
         "prices\tp\r\nprices\t1\r\nprices\t1,5\r\n",
         e + "Errors readign variable(s): p(2) ",
         {"1", "0"},
         {"", ""}},
        {"undefined names win over value errors",
         "prices\tq\tp\tr\r\nprices\t1\tx\t2\r\n",
         e + "Variable(s) not defined: q, r",
         {"0"},
         {""}},
        {"every type's faults",
         "prices\ts\tb\tc\tp\r\nprices\tabc\ttrue\trgb255(1,2)\t\"1\"\r\n",
         e + "Errors readign variable(s): s(1) b(1) c(1) p(1) ",
         {"0"},
         {""}},
        {"quote after backslash", "prices\ts\r\nprices\t\"a\\\"b\"\r\n", "", {"0"}, {"a\"b"}},
        {"empty field ends the line", "prices\tp\ts\tb\r\nprices\t3\t\tTRUE\r\n", "", {"3"}, {""}},
        {"int columns are not read",
         "prices\ti\tp\r\nprices\tnot a number\t4\r\n",
         "",
         {"4"},
         {""}},
        {"more fields than columns", "prices\tp\r\nprices\t4\t5\t6\r\n", "", {"4"}, {""}},
    };
    for (const Case& c : cases) {
        m_ui.m_shown.clear();
        CMultiVarTable set(1);
        AddPrices(set);
        set.FindTable("prices")->AddVariable("b", CValueBoolean(false));
        set.FindTable("prices")->AddVariable("c", CValueColor(0));
        set.FindTable("prices")->AddVariable("i", CValueInt(0));
        EXPECT_EQ(ReadAll(set, c.bytes, kReplacement), Texts{"prices"}) << c.what;
        EXPECT_EQ(m_ui.m_shown, c.message.empty() ? Texts{} : Texts{c.message}) << c.what;
        EXPECT_EQ(ColumnTexts(set, "prices", "p"), c.p) << c.what;
        EXPECT_EQ(ColumnTexts(set, "prices", "s"), c.s) << c.what;
    }
}

TEST_F(TableTextRead, ReadVariablesReturnsTheErrorText)
{
    CMultiVarTable set(1);
    AddPrices(set);
    CStdioFile& file = Open("prices\tq\tp\r\nprices\t1\t2\r\nother\tx\r\n");
    EXPECT_EQ(set.ReadVariables(file, *set.FindTable("prices")), "Variable(s) not defined: q");
    EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts({"2.5", "2"}));
    std::string line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "other\tx");  // the next block is left to be read
    EXPECT_EQ(set.ReadVariables(file, *set.FindTable("prices")), "");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableTextRead, TheModesChooseTheTargetTable)
{
    const std::string bytes = "t\tx\r\nt\t5\r\n";
    auto makeSet = [](CMultiVarTable& set) {
        set.AddTable("t");
        CVarTable& t = *set.FindTable("t");
        t.AddVariable("x", CValueReal(0));
        t.AddVariable("y", CValueReal(0));
        t.AddRecord();
        t.SetValueByName("y", 0, CValueReal(1));
        set.AddTable("OLDt");
        set.FindTable("OLDt")->AddVariable("z", CValueReal(0));
    };
    {
        // Replace: a new table; the older "OLDt" goes.
        CMultiVarTable set(1);
        makeSet(set);
        EXPECT_EQ(ReadAll(set, bytes, kUntyped), Texts{"t"});
        EXPECT_EQ(Columns(set, "t"), "real:x");
        EXPECT_EQ(ColumnTexts(set, "t", "x"), Texts{"5"});
        EXPECT_EQ(set.FindTable("OLDt"), nullptr);
    }
    {
        // ... keeping the old table as "OLDt".
        CMultiVarTable set(1);
        makeSet(set);
        ReadFlags keep;
        keep.keepOld = true;
        EXPECT_EQ(ReadAll(set, bytes, keep), Texts{"t"});
        EXPECT_EQ(Columns(set, "t"), "real:x");
        EXPECT_EQ(Columns(set, "OLDt"), "real:x real:y");
        EXPECT_EQ(ColumnTexts(set, "OLDt", "y"), Texts{"1"});
    }
    {
        // Clear: the table keeps its variables, loses its records and is marked cleared.
        CMultiVarTable set(1);
        makeSet(set);
        ReadFlags clear;
        clear.clear = true;
        EXPECT_EQ(ReadAll(set, bytes, clear), Texts{"t"});
        EXPECT_EQ(ColumnTexts(set, "t", "x"), Texts{"5"});
        EXPECT_EQ(ColumnTexts(set, "t", "y"), Texts{"0"});
        EXPECT_TRUE(set.GetChangeInfo().GetTableChangeInfo("t").IsCleared());
        EXPECT_EQ(Changes(set), "t new[0] changed[] vars[]");
        EXPECT_EQ(Columns(set, "OLDt"), "real:z");
    }
    {
        // Append (the loader's appending file): the records stay, the new ones are listed.
        CMultiVarTable set(1);
        makeSet(set);
        EXPECT_EQ(ReadAll(set, bytes, kAppending), Texts{"t"});
        EXPECT_EQ(ColumnTexts(set, "t", "x"), Texts({"0", "5"}));
        EXPECT_EQ(ColumnTexts(set, "t", "y"), Texts({"1", "0"}));
        EXPECT_FALSE(set.GetChangeInfo().GetTableChangeInfo("t").IsCleared());
        EXPECT_EQ(Changes(set), "t new[1] changed[] vars[]");
    }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableTextRead, AMissingTableOfTheAppendingFileIsPassedOver)
{
    CMultiVarTable set(1);
    AddPrices(set);
    EXPECT_EQ(ReadAll(set, "zz\tx\r\nzz\t1\r\nzz\t2\r\nprices\tp\r\nprices\t3\r\n", kAppending),
              Texts({"zz", "prices"}));
    EXPECT_EQ(m_ui.m_shown, Texts{"Error(s) reading table \"zz\":No table \"zz\"."});
    EXPECT_EQ(set.FindTable("zz"), nullptr);
    EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts({"2.5", "3"}));
}

TEST_F(TableTextRead, UntypedValuesGiveTheirTypesAndFaultsMarkTheBlock)
{
    CMultiVarTable set(1);
    EXPECT_EQ(ReadAll(set,
                      "t\tr\ts\tb\tc\tbad\r\n"
                      "t\t1.5\t\"x\"\tTRUE\trgb255(1,2,3)\tnope\r\n"
                      "t\t\"text\"\t2\tFALSE\trgb255(4,5,6)\t7\r\n",
                      kUntyped),
              Texts{"t"});
    // A field of no type, and values the variable cannot take, are errors of the block: one
    // message for the block, none per cell.
    EXPECT_EQ(m_ui.m_shown, Texts{"Error(s) reading table \"t\""});
    EXPECT_EQ(Columns(set, "t"), "real:r string:s boolean:b color:c real:bad");
    EXPECT_EQ(ColumnTexts(set, "t", "r"), Texts({"1.5", "0"}));
    EXPECT_EQ(ColumnTexts(set, "t", "s"), Texts({"x", "2"}));
    EXPECT_EQ(ColumnTexts(set, "t", "c"), Texts({"rgb255(1,2,3)", "rgb255(4,5,6)"}));
    EXPECT_EQ(ColumnTexts(set, "t", "bad"), Texts({"0", "7"}));
}

TEST_F(TableTextRead, UntypedElementColumnsDefineTheirArray)
{
    CMultiVarTable set(1);
    EXPECT_EQ(ReadAll(set,
                      "t\tv[1]\tv[2]\tv[3]\tw[5]\tx\r\n"
                      "t\t1\t2\t3\t9\t\"a\"\r\n"
                      "t\t4\t5\t6\t8\t\"b\"\r\n",
                      kUntyped),
              Texts{"t"});
    // A single element column gives no step: the definition says so and makes the one element.
    EXPECT_EQ(m_ui.m_shown, Texts{"Increments in array variables must be strictly positive"});
    const CVarTable& t = *set.FindTable("t");
    double minIndex = 0, maxIndex = 0, step = 0;
    ASSERT_TRUE(t.GetArrayBounds("v", minIndex, maxIndex, step));
    EXPECT_EQ(std::vector<double>({minIndex, maxIndex, step}), std::vector<double>({1, 3, 1}));
    ASSERT_TRUE(t.GetArrayBounds("w", minIndex, maxIndex, step));
    EXPECT_EQ(minIndex, 5);
    EXPECT_EQ(maxIndex, 5);
    EXPECT_EQ(Columns(set, "t"), "real:v[1] real:v[2] real:v[3] real:w[5] string:x");
    EXPECT_EQ(ColumnTexts(set, "t", "v[2]"), Texts({"2", "5"}));
    EXPECT_EQ(ColumnTexts(set, "t", "w[5]"), Texts({"9", "8"}));
    EXPECT_EQ(ColumnTexts(set, "t", "x"), Texts({"a", "b"}));
}

TEST_F(TableTextRead, OnlyANumberInBracketsMakesAnElementColumn)
{
    // The writers name element columns "x[number]"; a file is data, and nothing in it is run
    // as a program: any other text in brackets is the name of a plain variable.
    CMultiVarTable set(1);
    EXPECT_EQ(ReadAll(set, "t\tv[1]\tv[ 2 ]\ty[1+1]\tz[)]\r\nt\t1\t2\t3\t4\r\n", kUntyped),
              Texts{"t"});
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(Columns(set, "t"), "real:v[1] real:v[2] real:y[1+1] real:z[)]");
    EXPECT_TRUE(set.FindTable("t")->IsArray("v"));
    EXPECT_FALSE(set.FindTable("t")->IsArray("y"));
}

TEST_F(TableTextRead, SessionColumnsCarryTheTreatmentNumber)
{
    CMultiVarTable source(1);
    AddPrices(source);
    CStdioFile out(m_dir.Path("session.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
    source.FindTable("prices")->WriteTable("260101_0930\t3", out, false);
    source.FindTable("prices")->SetValueByName("p", 0, CValueReal(4));
    source.FindTable("prices")->WriteTable("260101_0930\t4", out, false);
    out.Close();
    const std::string bytes = CTempDir::ReadBytes(m_dir.Path("session.txt"));

    {
        // Without the filter every block is read and the number is the block's.
        CMultiVarTable set(1);
        CStdioFile& file = Open(bytes);
        int number = 0;
        std::string name;
        EXPECT_EQ(set.ReadTables(file, false, false, true, false, false, false, number, name), 1);
        EXPECT_EQ(number, 3);
        EXPECT_EQ(name, "prices");
        EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts{"2.5"});
        EXPECT_EQ(set.ReadTables(file, false, false, true, false, false, false, number, name), 1);
        EXPECT_EQ(number, 4);
        EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts{"4"});
        EXPECT_EQ(set.ReadTables(file, false, false, true, false, false, false, number, name), 0);
    }
    {
        // With the filter, the other treatment's block leaves the set as it is.
        CMultiVarTable set(1);
        AddPrices(set);
        ReadFlags filter;
        filter.filter = filter.session = filter.clear = true;
        int number = 4;
        EXPECT_EQ(ReadAll(set, bytes, filter, &number), Texts({"", "prices"}));
        EXPECT_EQ(number, 4);
        EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts{"4"});
        EXPECT_EQ(ColumnTexts(set, "prices", "s"), Texts{"a b"});
    }
    {
        // Typed, into the declared table.
        CMultiVarTable set(1);
        AddPrices(set);
        ReadFlags typed = kReplacement;
        typed.session = true;
        EXPECT_EQ(ReadAll(set, bytes, typed), Texts({"prices", "prices"}));
        EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts{"4"});
    }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableTextRead, AfterABlockTheContextIsItsLastRecord)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    ReadAll(set, "extra\tx\r\nextra\t1\r\nextra\t2\r\n", kUntyped);
    EXPECT_EQ(Context(set), "extra:1");
    // A typed block without data lines leaves the table's last record.
    ReadAll(set, "subjects\tx\r\n", kAppending);
    EXPECT_EQ(Context(set), "subjects:2");
}

TEST_F(TableTextRead, InCheckModeTheRecordsAreOne)
{
    CMultiVarTable set(1);
    AddPrices(set);
    CCheckModeScope check(set);
    ReadAll(set, "prices\tp\r\nprices\t7\r\nprices\t8\r\n", kAppending);
    EXPECT_EQ(ColumnTexts(set, "prices", "p"), Texts{"8"});
    EXPECT_EQ(Changes(set), "prices new[] changed[0] vars[p]");
}

TEST_F(TableTextRead, DamagedFilesEndInMessages)
{
    {
        // A file that cannot be read ends the reading with a message.
        CMultiVarTable set(1);
        CStdioFile file(m_dir.Path("w.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
        int number = 0;
        std::string name;
        EXPECT_EQ(set.ReadTables(file, false, false, false, true, false, true, number, name), 0);
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_EQ(m_ui.m_shown[0].rfind("Error(s) reading table \"\": file error", 0), 0u);
    }
    {
        // A line without table name: a block of no table.
        m_ui.m_shown.clear();
        CMultiVarTable set(1);
        ReadFlags session = kUntyped;
        session.session = true;
        EXPECT_EQ(ReadAll(set, "only\r\nonly\r\n", session), Texts({""}));
        EXPECT_EQ(m_ui.m_shown, Texts{"Error(s) reading table \"\":No table \"\"."});
        EXPECT_EQ(set.GetTableCount(), 0);
    }
    {
        // A block with thousands of faults lists the first hundred.
        m_ui.m_shown.clear();
        CMultiVarTable set(1);
        AddPrices(set);
        std::string bytes = "prices\tp\r\n";
        for (int k = 0; k < 3000; ++k)
            bytes += "prices\tx\r\n";
        ReadAll(set, bytes, kReplacement);
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        std::string expected = "Error(s) reading table \"prices\":Errors readign variable(s): ";
        for (int k = 1; k <= 100; ++k)
            expected += "p(" + std::to_string(k) + ") ";
        EXPECT_EQ(m_ui.m_shown[0], expected + "...");
    }
}

TEST_F(TableTextRead, RandomTextNeverBreaksATable)
{
    // Lines made of the pieces that matter to the readers, in every mode: each call must take
    // at least one line, and every table must keep a cell of its column's type everywhere.
    const Texts pieces = {
        "\t",  "\t", "\n",     "\r\n",          "\"",   "\\", "t", "u",   "x", "v[1]", "v[3]",
        "v[2", "1",  "-2.5e3", "rgb255(1,2,3)", "TRUE", ",",  " ", "OLD", "7"};
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = "t\tx\tv[1]\n";
        const int length = int(random() % 60);
        for (int k = 0; k < length; ++k)
            bytes += pieces[random() % pieces.size()];
        const unsigned mode = random() % 64;
        ReadFlags flags{(mode & 1) != 0, (mode & 2) != 0,  (mode & 4) != 0,
                        (mode & 8) != 0, (mode & 16) != 0, (mode & 32) != 0};
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        AddPrices(set);
        set.AddTable("t");
        set.FindTable("t")->AddVariable("x", CValueString(""));
        int number = 7;
        ReadAll(set, bytes, flags, &number);
        for (int i = 0; i < set.GetTableCount(); ++i) {
            const CVarTable& t = *set.GetTable(i);
            for (int c = 0; c < t.GetColumnCount(); ++c)
                for (int r = 0; r < t.GetRecordCount(); ++r)
                    ASSERT_EQ(t.GetValueCell(c, r)->GetType(), t.GetColumnPrototype(c)->GetType())
                        << "round " << round;
        }
    }
}
