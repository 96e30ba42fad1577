#include "tools/ToolFiles.h"
#include "tools/ToolTablesInFile.h"

#include "core/messages/Message.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct RowCase {
    const char* content;  // file bytes
    const char* variables;
    bool headerOk;
    int columnCount;
    const char* header;
    // Rows: expected line, key and valid flag.
    std::vector<std::tuple<std::string, std::string, bool>> rows;
};

TEST(ToolTablesInFileTest, HeaderColumnsKeysAndPadding)
{
    const std::vector<RowCase> cases = {
        // Key in the first of two columns: a short line is padded, a long one is not valid,
        // an empty line becomes two tabs with the key ",".
        {"***** banner\r\nid\tx\r\n7\r\n1\t2\t3\r\n\r\n5\t6\t\r\n",
         "id",
         true,
         2,
         "id\tx",
         {{"7\t", "7,", true},
          {"1\t2\t3", "1,", false},
          {"\t\t", ",", true},
          {"5\t6", "5,", true}}},
        // Trailing tab after the second name: two columns. LF-only lines.
        {"a\tb\t\n1\t2\n", " b , a", true, 2, "a\tb", {{"1\t2", "2,1,", true}}},
        // Two tabs in a row: three columns, the middle one empty; blank items and double commas
        // are dropped; a name twice in the header takes the later column.
        {"a\t\tb\ta\r\n1\t2\t3\t4\r\n",
         "a,, ,b",
         true,
         4,
         "a\t\tb\ta",
         {{"1\t2\t3\t4", "4,3,", true}}},
        // A variable missing from the header.
        {"a\tb\r\n1\t2\r\n", "a,c", false, 2, "a\tb", {{"1\t2", "1,,", true}}},
        // A variable beyond the line's last field keeps an empty value.
        {"a\tb\tc\r\nx\r\n", "c,a", true, 3, "a\tb\tc", {{"x\t\t", ",x,", true}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.content);
        CTempDir dir;
        dir.Write("t.xls", c.content);
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CToolTablesInFile file;
        ASSERT_TRUE(file.OpenTable(dir.File("t.xls")));
        std::string header;
        EXPECT_EQ(file.ReadVariables(c.variables, header), c.headerOk);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(file.GetColumnCount(), c.columnCount);
        for (const auto& [line, key, valid] : c.rows) {
            std::string gotLine, gotKey;
            bool gotValid = !valid;
            ASSERT_TRUE(file.ReadRow(gotLine, gotKey, gotValid));
            EXPECT_EQ(gotLine, line);
            EXPECT_EQ(gotKey, key);
            EXPECT_EQ(gotValid, valid);
        }
        std::string line, key;
        bool valid = false;
        EXPECT_FALSE(file.ReadRow(line, key, valid));
        EXPECT_TRUE(ui.m_shown.empty());
    }
}

TEST(ToolTablesInFileTest, OpenAndHeaderFailuresAreReported)
{
    CTempDir dir;
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    {
        CToolTablesInFile file;
        EXPECT_FALSE(file.OpenTable(dir.File("missing.xls")));
    }
    dir.Write("banner.xls", "***** one\r\n***** two\r\n");
    {
        CToolTablesInFile file;
        ASSERT_TRUE(file.OpenTable(dir.File("banner.xls")));
        std::string header;
        EXPECT_FALSE(file.ReadVariables("a", header));
    }
    EXPECT_EQ(ui.m_shown,
              (std::vector<std::string>{"Error: Could not open file " + dir.File("missing.xls"),
                                        "Could not read header line"}));
}

TEST(ToolFilesTest, SafeFileNamesStayInTheDirectory)
{
    EXPECT_EQ(MakeSafeFileName("s_1_table.xls"), "s_1_table.xls");
    EXPECT_EQ(MakeSafeFileName("../x/y.xls"), ".._x_y.xls");
    EXPECT_EQ(MakeSafeFileName(std::string("a\0b", 3)), "a_b");
    EXPECT_EQ(MakeSafeFileName(".."), "_..");
    EXPECT_EQ(MakeSafeFileName("."), "_.");
    EXPECT_EQ(ToolDirectoryPart("/d/e/f.xls"), "/d/e/");
    EXPECT_EQ(ToolDirectoryPart("f.xls"), "");
    EXPECT_EQ(ToolFileNamePart("/d/e/f.xls"), "f.xls");
}

}  // namespace
