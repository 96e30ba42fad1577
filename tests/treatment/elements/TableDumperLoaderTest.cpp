// Table dumpers and table loaders: the file they write and read, and the data folder they keep
// their files in.

#include "TempDir.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "treatment/elements/Programs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// The dump of "globals" and "prices" of the fixture tables, written from the table text form:
// per table a header line with the variable names and one line per record, tab-separated and
// led by the table name; strings quoted with backslash and tab escaped; CR LF line ends.
const char kDumpFixture[] =
    "globals\tPeriod\tTreatmentNumber\tx\r\n"
    "globals\t2\t7\t2.5\r\n"
    "prices\tp\ts\tb\tc\r\n"
    "prices\t2.5\t\"a b\"\tTRUE\trgb255(1,2,3)\r\n"
    "prices\t-1\t\"tab\\there\\\\\"\tFALSE\trgb255(0,0,0)\r\n";

class CScopedDataFolder {
public:
    explicit CScopedDataFolder(const std::string& folder) : m_previous(GetApp().GetDataFolder())
    {
        GetApp().SetDataFolder(folder);
    }
    ~CScopedDataFolder() { GetApp().SetDataFolder(m_previous); }
    CScopedDataFolder(const CScopedDataFolder&) = delete;
    CScopedDataFolder& operator=(const CScopedDataFolder&) = delete;

private:
    std::string m_previous;
};

std::string Refusal(const std::string& name)
{
    return "The file name \"" + name +
           "\" is refused: table files stay inside the session's data folder (no absolute "
           "name, no \"..\").";
}

// The tables of the fixture: "globals" (Period 2, TreatmentNumber 7, x 2.5) and "prices" with
// a real, a string, a boolean and a colour in two records; the context is globals record 0.
// The data folder is "data" inside a temporary folder that also holds "outside.txt".
class TableDumperLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeDirectory(m_data));
        m_root.Write("outside.txt", "keep");

        m_tables.AddTable("globals");
        CVarTable& globals = *m_tables.FindTable("globals");
        globals.AddVariable("Period", CValueInt(0));
        globals.AddVariable("TreatmentNumber", CValueInt(0));
        globals.AddVariable("x", CValueReal(0));
        globals.AddRecord();
        globals.SetValueByName("Period", 0, CValueInt(2));
        globals.SetValueByName("TreatmentNumber", 0, CValueInt(7));
        globals.SetValueByName("x", 0, CValueReal(2.5));

        m_tables.AddTable("prices");
        CVarTable& prices = *m_tables.FindTable("prices");
        prices.AddVariable("p", CValueReal(0));
        prices.AddVariable("s", CValueString(""));
        prices.AddVariable("b", CValueBoolean(false));
        prices.AddVariable("c", CValueColor(0));
        prices.AddRecords(2);
        prices.SetValueByName("p", 0, CValueReal(2.5));
        prices.SetValueByName("s", 0, CValueString("a b"));
        prices.SetValueByName("b", 0, CValueBoolean(true));
        prices.SetValueByName("c", 0, CValueColor(1 | 2 << 8 | 3 << 16));
        prices.SetValueByName("p", 1, CValueReal(-1));
        prices.SetValueByName("s", 1, CValueString("tab\there\\"));
        m_tables.SetContext1("globals", 0);
    }

    std::string Cell(const std::string& table, const std::string& name, int record) const
    {
        const CValueView cell = m_tables.FindTable(table)->GetValueCellByName(name, record);
        return cell ? cell->GetText() : "<none>";
    }
    int Records(const std::string& table) const
    {
        return m_tables.FindTable(table)->GetRecordCount();
    }
    void Dump(const std::string& fileName, const std::string& tables)
    {
        EEXTableDumper dumper;
        dumper.outputfilename = fileName;
        dumper.tabledescriptions = tables;
        dumper.Run(m_tables);
    }
    void Load(const std::string& replaceName, const std::string& appendName)
    {
        EEXTableLoader loader;
        loader.inputreplacefilename = replaceName;
        loader.inputappendfilename = appendName;
        loader.Run(m_tables);
    }

    CTempDir m_root;
    std::string m_data = m_root.File("data");
    CScopedDataFolder m_folder{m_data};
    CMultiVarTable m_tables;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};
}  // namespace

TEST_F(TableDumperLoaderTest, DumperWritesTheListedTablesInListOrder)
{
    // The name shows a value; a name without table and empty pieces are passed over.
    Dump("<>dump<Period|1>.txt", " globals; prices ;nosuch;;");
    EXPECT_EQ(CTempDir::ReadBytes(m_data + "/dump2.txt"), kDumpFixture);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableDumperLoaderTest, DumperEmptiesTheFileOfAnEarlierRun)
{
    Dump("dump.txt", "globals;prices");
    m_tables.FindTable("globals")->SetValueByName("x", 0, CValueReal(3));
    Dump("dump.txt", "globals");
    EXPECT_EQ(CTempDir::ReadBytes(m_data + "/dump.txt"),
              "globals\tPeriod\tTreatmentNumber\tx\r\nglobals\t2\t7\t3\r\n");
}

TEST_F(TableDumperLoaderTest, DumperWithoutFileNameTouchesNoFile)
{
    Dump("", "globals");
    EXPECT_EQ(m_root.Entries(), (std::set<std::string>{"data", "outside.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(m_data));

    // An empty table list makes an empty file.
    Dump("empty.txt", "");
    EXPECT_EQ(CTempDir::ReadBytes(m_data + "/empty.txt"), "");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableDumperLoaderTest, DumperThatCannotCreateItsFileSaysSo)
{
    Dump("nosuchfolder/dump.txt", "globals");
    Dump("<>", "globals");  // evaluates to the empty name: the folder itself
    EXPECT_EQ(m_ui.m_shown, (std::vector<std::string>{
                                "Could not create/open file for table dump.",
                                "Could not create/open file for table dump.",
                            }));
}

TEST_F(TableDumperLoaderTest, LoaderReplacesAndThenAppendsRecords)
{
    Dump("all.txt", "globals;prices");
    Dump("prices.txt", "prices");
    // Changed values and an extra record are replaced by the file's records.
    m_tables.FindTable("globals")->SetValueByName("x", 0, CValueReal(99));
    m_tables.FindTable("prices")->AddRecord();
    m_tables.FindTable("prices")->SetValueByName("s", 0, CValueString("changed"));
    m_tables.ClearChangeInfo();

    Load("all.txt", "");
    EXPECT_TRUE(m_ui.m_shown.empty()) << m_ui.m_shown.front();
    EXPECT_EQ(Cell("globals", "x", 0), "2.5");
    ASSERT_EQ(Records("prices"), 2);
    EXPECT_EQ(Cell("prices", "s", 0), "a b");
    EXPECT_EQ(Cell("prices", "s", 1), "tab\there\\");
    EXPECT_EQ(Cell("prices", "c", 0), "rgb255(1,2,3)");
    EXPECT_EQ(Cell("prices", "b", 0), "TRUE");

    // Appending keeps the records and adds the file's.
    Load("", "prices.txt");
    ASSERT_EQ(Records("prices"), 4);
    EXPECT_EQ(Cell("prices", "p", 2), "2.5");
    EXPECT_EQ(Cell("prices", "p", 3), "-1");
    EXPECT_EQ(Cell("prices", "s", 3), "tab\there\\");
    EXPECT_EQ(Records("globals"), 1);
    EXPECT_TRUE(m_ui.m_shown.empty());

    // Both in one run: replace first, then append.
    Load("prices.txt", "prices.txt");
    EXPECT_EQ(Records("prices"), 4);
    EXPECT_EQ(Cell("prices", "p", 1), "-1");
    EXPECT_EQ(Cell("prices", "p", 2), "2.5");
}

TEST_F(TableDumperLoaderTest, LoaderReadsTheFixtureWrittenFromTheFormat)
{
    m_root.Write("data/in.txt", kDumpFixture);
    m_tables.FindTable("prices")->DeleteAllRecords();
    Load("in.txt", "");
    ASSERT_EQ(Records("prices"), 2);
    EXPECT_EQ(Cell("prices", "s", 1), "tab\there\\");
    EXPECT_EQ(Cell("prices", "c", 0), "rgb255(1,2,3)");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(TableDumperLoaderTest, LoaderNamesItsFilesInTheContextOfGlobals)
{
    Dump("prices2.txt", "prices");
    m_tables.SetContext2("globals", 0, "prices", 1);
    // Period is found in globals whatever the context was before the run, which comes back.
    Load("", "<>prices<Period|1>.txt");
    EXPECT_EQ(Records("prices"), 4);
    std::vector<std::string> names;
    CLongArray records;
    ASSERT_TRUE(m_tables.GetContexts(names, records));
    EXPECT_EQ(names, (std::vector<std::string>{"globals", "prices"}));
    ASSERT_EQ(records.GetSize(), 2);
    EXPECT_EQ(records.GetAt(0), 0);
    EXPECT_EQ(records.GetAt(1), 1);
}

TEST_F(TableDumperLoaderTest, LoaderReportsFilesItCannotOpenAndGoesOn)
{
    Dump("prices.txt", "prices");
    Load("missing.txt", "prices.txt");
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Could not open replacement file."});
    EXPECT_EQ(Records("prices"), 4);

    m_ui.m_shown.clear();
    Load("prices.txt", "missing.txt");
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Could not open appending file."});
    EXPECT_EQ(Records("prices"), 2);

    // A folder is no file of tables.
    m_ui.m_shown.clear();
    ASSERT_TRUE(MakeDirectory(m_data + "/folder"));
    Load("folder", "");
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Could not open replacement file."});
}

TEST_F(TableDumperLoaderTest, LoaderReportsReadingErrorsOfItsFiles)
{
    m_root.Write("data/bad.txt",
                 "nosuch\ta\r\nnosuch\t1\r\n"
                 "prices\tp\tq\r\nprices\t1\t2\r\n");
    Load("", "bad.txt");
    EXPECT_EQ(m_ui.m_shown, (std::vector<std::string>{
                                "Error(s) reading table \"nosuch\":No table \"nosuch\".",
                                "Error(s) reading table \"prices\":Variable(s) not defined: q",
                            }));
    EXPECT_EQ(Records("prices"), 3);
    EXPECT_EQ(Cell("prices", "p", 2), "1");
}

TEST_F(TableDumperLoaderTest, NamesOutsideTheDataFolderAreRefused)
{
    const std::string outside = m_root.File("outside.txt");
    const std::string names[] = {
        "../outside.txt",  outside, "sub/../../outside.txt", "..", "..\\outside.txt",
        "<>../<Period|1>",  // what the name shows is checked, not what is written
    };
    const std::string shownNames[] = {
        "../outside.txt", outside, "sub/../../outside.txt", "..", "..\\outside.txt", "../2",
    };
    for (size_t i = 0; i < std::size(names); ++i) {
        m_ui.m_shown.clear();
        Dump(names[i], "globals");
        Load(names[i], names[i]);
        EXPECT_EQ(m_ui.m_shown,
                  (std::vector<std::string>{Refusal(shownNames[i]), Refusal(shownNames[i]),
                                            Refusal(shownNames[i])}))
            << names[i];
    }
    EXPECT_EQ(m_root.Read("outside.txt"), "keep");
    EXPECT_EQ(m_root.Entries(), (std::set<std::string>{"data", "outside.txt"}));
    EXPECT_EQ(Records("globals"), 1);
    EXPECT_EQ(Records("prices"), 2);

    // A name that only looks similar stays inside.
    m_ui.m_shown.clear();
    Dump("..dump..txt", "globals");
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_TRUE(PathExists(m_data + "/..dump..txt"));
}
