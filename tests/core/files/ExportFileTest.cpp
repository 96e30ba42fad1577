#include "core/files/ExportFile.h"
#include "platform/Exceptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// The bytes on disk of an export file after the given calls.
std::string Export(const std::function<void(EEXExportFile&)>& write,
                   const std::string& title = "title")
{
    CTempDir dir;
    const std::string path = dir.Path("export.txt");
    {
        EEXExportFile file(title, path, 4130);
        write(file);
        file.Close();
    }
    return CTempDir::ReadBytes(path);
}
}  // namespace

TEST(ExportFile, DocumentStructureBytes)
{
    std::string bytes = Export(
        [](EEXExportFile& f) {
            f.WriteWord("treatment");
            f.WriteDocumentTitle();
            f.OpenBlock();
            f.WriteKeyword("stage");
            f.WriteQuotedWord("Stage 1");
            f.OpenBlock();
            f.WriteInteger("number", 7);
            f.SetScreenName("action");
            f.WriteKeyword("screen");
            f.WriteScreenName();
            f.OpenBlock();
            f.CloseBlock();
            f.SetScreenName("wait");
            f.WriteKeyword("screen");
            f.WriteScreenName();
            f.OpenBlock();
            f.CloseBlock();
            f.CloseBlock();
            f.WriteKeyword("subject");
            f.WriteIntegerWord(3);
            f.OpenBlock();
            f.CloseBlock();
            f.CloseBlock();
        },
        "My \"title\"");
    EXPECT_EQ(bytes,
              "treatment \"My \\\"title\\\"\"{\r\n"
              "\tstage \"Stage 1\"{\r\n"
              "\t\tnumber = 7;\r\n"
              "\t\tscreen action{\r\n"
              "\t\t}\r\n"
              "\t\tscreen wait{\r\n"
              "\t\t}\r\n"
              "\t}\r\n"
              "\tsubject 3{\r\n"
              "\t}\r\n"
              "}");
}

TEST(ExportFile, BlankRuleAndLineStarts)
{
    // A keyword as first call begins the file with a line break; a word does not.
    EXPECT_EQ(Export([](EEXExportFile& f) { f.WriteKeyword("k"); }), "\r\nk");
    EXPECT_EQ(Export([](EEXExportFile& f) { f.WriteWord("w"); }), "w");
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.WriteKeyword("k");
                  f.WriteWord("a");
                  f.WriteQuotedWord("q");
                  f.WriteIntegerWord(-1);
                  f.WriteSemicolon();
                  f.WriteWord("b");
                  f.OpenBlock();
                  f.WriteWord("c");
                  f.WriteQuotedText("x\ny");
              }),
              "\r\nk a \"q\" -1;b{c \"x\r\n\ty\"");
    // Closing with no block open: no indentation, and the level stays at 0.
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.CloseBlock();
                  f.OpenBlock();
                  f.WriteKeyword("x");
              }),
              "\r\n}{\r\n\tx");
    // Nothing is written of its own at opening or closing.
    EXPECT_EQ(Export([](EEXExportFile&) {}), "");
}

TEST(ExportFile, OptionLines)
{
    struct Case {
        const char* what;
        std::function<void(EEXExportFile&)> write;
        std::string line;  // after the block opener at level 1
    };
    const std::string special = "a\tb\nc\rd\"e\\f";
    const Case cases[] = {
        {"true", [](EEXExportFile& f) { f.WriteBoolean("b", true); }, "\r\n\tb = TRUE;"},
        {"false", [](EEXExportFile& f) { f.WriteBoolean("b", false); }, "\r\n\tb = FALSE;"},
        {"integer", [](EEXExportFile& f) { f.WriteInteger("n", -5); }, "\r\n\tn = -5;"},
        {"real", [](EEXExportFile& f) { f.WriteReal("r", 0.1); }, "\r\n\tr = 0.1;"},
        {"big real", [](EEXExportFile& f) { f.WriteReal("r", 1e20); }, "\r\n\tr = 1e+20;"},
        {"negative zero", [](EEXExportFile& f) { f.WriteReal("r", -0.0); }, "\r\n\tr = 0;"},
        {"third", [](EEXExportFile& f) { f.WriteReal("r", 1.0 / 3); },
         "\r\n\tr = 0.333333333333333;"},
        {"string", [&](EEXExportFile& f) { f.WriteString("s", special); },
         "\r\n\ts = \"a\\tb\\nc\\rd\\\"e\\\\f\";"},
        {"empty string", [](EEXExportFile& f) { f.WriteString("s", ""); }, "\r\n\ts = \"\";"},
        {"text", [&](EEXExportFile& f) { f.WriteText("t", special); },
         "\r\n\tt = \"a\tb\r\n\tc\rd\\\"e\\\\f\";"},
        {"text with CR LF", [](EEXExportFile& f) { f.WriteText("t", "x\r\ny"); },
         "\r\n\tt = \"x\r\r\n\ty\";"},
        {"empty text", [](EEXExportFile& f) { f.WriteText("t", ""); }, "\r\n\tt = \"\";"},
        {"expression", [](EEXExportFile& f) { f.WriteExpression("e", "a\tb\r\nc"); },
         "\r\n\te = a  b  c;"},
        {"empty expression", [](EEXExportFile& f) { f.WriteExpression("e", ""); }, ""},
        {"unquoted", [](EEXExportFile& f) { f.WriteUnquoted("u", "x \"y\""); },
         "\r\n\tu = x \"y\";"},
        {"empty unquoted", [](EEXExportFile& f) { f.WriteUnquoted("u", ""); }, "\r\n\tu = ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Export([&](EEXExportFile& f) {
                      f.OpenBlock();
                      c.write(f);
                      // After an option line the next word stands without a blank.
                      f.WriteWord("w");
                  }),
                  "{" + c.line + "w");
    }
}

TEST(ExportFile, ProgramBlocks)
{
    // Two lines joined by CR LF, at level 1: CRs are dropped, never doubled.
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.OpenBlock();
                  f.WriteProgram("a = 1;\r\nb = 2;");
                  f.CloseBlock();
              }),
              "{\r\n\tdo{\r\n\t\ta = 1;\r\n\t\tb = 2;\r\n\t}\r\n}");
    // A final line break leaves a line of indentation only before the closing line.
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.OpenBlock();
                  f.WriteProgram("x;\n");
                  f.WriteWord("w");
              }),
              "{\r\n\tdo{\r\n\t\tx;\r\n\t\t\r\n\t}w");
    // Not at line start: a blank stands before the line break.
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.WriteKeyword("program");
                  f.WriteProgram("x;");
              }),
              "\r\nprogram \r\ndo{\r\n\tx;\r\n}");
    EXPECT_EQ(Export([](EEXExportFile& f) {
                  f.WriteKeyword("k");
                  f.WriteProgram("");
                  f.WriteWord("w");
              }),
              "\r\nk w");
}

TEST(ExportFile, OpenFailureThrowsAndCreateTruncates)
{
    CTempDir dir;
    EXPECT_THROW(EEXExportFile("t", dir.Path("no/such/dir/export.txt")), CFileException);

    const std::string path = dir.Path("export.txt");
    CTempDir::WriteBytes(path, "an older and longer export");
    {
        EEXExportFile file("t", path);
        file.WriteWord("x");
    }  // the destructor closes
    EXPECT_EQ(CTempDir::ReadBytes(path), "x");

    // A write that fails (here on a full device) raises the file exception at the latest
    // when the file is closed.
    if (std::filesystem::exists("/dev/full")) {
        EEXExportFile full("t", "/dev/full");
        EXPECT_THROW(
            {
                full.WriteKeyword(std::string(10000, 'k'));
                full.Close();
            },
            CFileException);
    }
}
