/*
 * Feeds EEXImportFile exact bytes and checks both the values it hands back and the messages it
 * shows. Open puts each input into a temporary file, and m_ui records messages, so a silent
 * failure shows as an empty m_shown and a reported one as its exact text. Reading runs strictly
 * forward: ReadWord takes an option's name, and the typed reader given that name takes the "=",
 * the value and the semicolon. RoundTrip writes with EEXExportFile and reads the same file back,
 * which ties the formats of both classes together.
 */
#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include "LineEnds.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The test framework builds a new fixture for each test, so a test starts with its own directory
// and no recorded messages.
class ImportFileTest : public ::testing::Test {
protected:
    // An import file over the given bytes, opened as the import command opens it.
    std::unique_ptr<EEXImportFile> Open(const std::string& bytes)
    {
        // The running number gives each import its own file, so opening a second one in the same
        // test does not overwrite the first.
        const std::string path = m_dir.Path("import" + std::to_string(m_files++) + ".txt");
        CTempDir::WriteBytes(path, bytes);
        return std::make_unique<EEXImportFile>(path, 64);
    }

    // Expects the import to have ended with exactly this message and to read nothing more.
    void ExpectEndedWith(EEXImportFile& in, const std::string& message)
    {
        EXPECT_TRUE(in.HasError());
        // The first error is final: this second report must add nothing, which the size check
        // below confirms.
        in.ReportError("a second error");
        std::string word;
        // After an error these reads fail whatever input is left, so a caller that loops over
        // words comes to its end.
        EXPECT_FALSE(in.ReadWord(word));
        EXPECT_FALSE(in.ReadCloseBrace());
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_EQ(m_ui.m_shown[0], message);
        // Emptied so that a loop over many cases can expect exactly one message each time.
        m_ui.m_shown.clear();
    }

    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    // Declared after m_ui, which it refers to: members are destroyed in reverse order, so the
    // scope ends while m_ui still exists.
    CScopedMessageUi m_scope{m_ui};
    int m_files = 0;
};
}  // namespace

TEST_F(ImportFileTest, OptionLinesReadAlikeTightOrSpread)
{
    // The blanks inside the expression belong to its value, the one before the semicolon does not:
    // "a >  b ;" gives "a >  b".
    const std::string tight =
        "b=TRUE;f=FALSE;n=-3;r=2.5e1;w=\"abc\";i=name[1, 2];s=\"x y\";e=a >  b ;";
    const std::string spread =
        "b\n\t=\n\tTRUE\n\t;\n"
        "  f =  FALSE ;\n"
        "n\t=\t-3\t;\n"
        "r =\n\n 2.5e1\n;\n"
        "w = \"abc\" ;\n"
        "i = name[1, 2] ;\n"
        "s =\n\t\"x y\"\n;\n"
        "e =\n\ta >  b\n\t;\n";
    for (const std::string& bytes : {tight, spread, WithCrLf(spread)}) {
        SCOPED_TRACE(bytes);
        auto in = Open(bytes);
        std::string name, w, i, s, e;
        // Both start as the opposite of what the input says, so a reader that succeeds without
        // setting its result is noticed.
        bool b = false, f = true;
        int n = 0;
        double r = 0;
        // Each step depends on the position the one before it left, hence the fatal checks; the
        // name is compared before the typed reader runs.
        ASSERT_TRUE(in->ReadWord(name) && name == "b" && in->ReadBoolean(name, b));
        ASSERT_TRUE(in->ReadWord(name) && name == "f" && in->ReadBoolean(name, f));
        ASSERT_TRUE(in->ReadWord(name) && name == "n" && in->ReadInteger(name, n));
        ASSERT_TRUE(in->ReadWord(name) && name == "r" && in->ReadReal(name, r));
        ASSERT_TRUE(in->ReadWord(name) && name == "w" && in->ReadWordItem(name, w));
        // The blank after the comma does not end this word, because it stands inside brackets.
        ASSERT_TRUE(in->ReadWord(name) && name == "i" && in->ReadWordItem(name, i));
        ASSERT_TRUE(in->ReadWord(name) && name == "s" && in->ReadString(name, s));
        ASSERT_TRUE(in->ReadWord(name) && name == "e" && in->ReadExpression(name, e));
        EXPECT_TRUE(b);
        EXPECT_FALSE(f);
        EXPECT_EQ(n, -3);
        // 2.5e1 is the whole number 25, which a double holds exactly, so plain equality is enough.
        EXPECT_EQ(r, 25.0);
        EXPECT_EQ(w, "abc");
        EXPECT_EQ(i, "name[1, 2]");
        EXPECT_EQ(s, "x y");
        EXPECT_EQ(e, "a >  b");
        EXPECT_FALSE(in->ReadWord(name));
        EXPECT_FALSE(in->HasError());
    }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, FirstErrorIsShownOnceWithItsLine)
{
    using Reads = std::function<void(EEXImportFile&)>;
    // One input, the calls that read it until something fails, and the full message expected from
    // that failure.
    struct Case {
        std::string bytes;
        Reads reads;
        std::string message;
    };
    // Turns one typed reader into the usual import loop: a name, then its value, until either
    // fails. The reader is captured by copy because the returned function runs after this call has
    // ended.
    auto option = [](std::function<bool(EEXImportFile&, const std::string&)> read) {
        return [read](EEXImportFile& in) {
            std::string name;
            while (in.ReadWord(name) && read(in, name)) {
            }
        };
    };
    auto readBoolean = option([](EEXImportFile& in, const std::string& n) {
        bool v;
        return in.ReadBoolean(n, v);
    });
    auto readInteger = option([](EEXImportFile& in, const std::string& n) {
        int v;
        return in.ReadInteger(n, v);
    });
    auto readReal = option([](EEXImportFile& in, const std::string& n) {
        double v;
        return in.ReadReal(n, v);
    });
    auto readString = option([](EEXImportFile& in, const std::string& n) {
        std::string v;
        return in.ReadString(n, v);
    });
    auto readWordItem = option([](EEXImportFile& in, const std::string& n) {
        std::string v;
        return in.ReadWordItem(n, v);
    });
    auto readExpression = option([](EEXImportFile& in, const std::string& n) {
        std::string v;
        return in.ReadExpression(n, v);
    });
    // Takes "x" and then "foo" and reports the second word. The caller gives just the text;
    // ReportError puts the line in front of it.
    auto unknownType = [](EEXImportFile& in) {
        std::string word;
        in.ReadWord(word);
        in.ReadWord(word);
        in.ReportError("Unknown type: " + word);
    };
    const Case cases[] = {
        // Case matters for booleans.
        {"ok = TRUE;\nflag = true;", readBoolean, "ERROR on line 2: value cannot be read: flag"},
        {"n = five;", readInteger, "ERROR on line 1: value cannot be read: n"},
        {"r = 2.5x;", readReal, "ERROR on line 1: value cannot be read: r"},
        {"r = 1e+2;\nq = 1+2;", readReal, "ERROR on line 2: value cannot be read: q"},
        // Beyond the range of a real: its infinity would export as a word no import reads.
        {"r = 1e+2;\nbig = 1.7e777;", readReal, "ERROR on line 2: value cannot be read: big"},
        {"small = -2e400;", readReal, "ERROR on line 1: value cannot be read: small"},
        // The comma ends the word, so the reader stops at it; the number reader shows nothing
        // of its own. The line is where the value's word began to be read (after the "=").
        {"a = 1;\n\nratio =\n 2,5;", readReal, "ERROR on line 3: missing semicolon after: ratio"},
        {"s = abc;", readString, "ERROR on line 1: value cannot be read: s"},
        {"w = =;", readWordItem, "ERROR on line 1: value cannot be read: w"},
        {"w = ;\nv = \"\";\nu = {;", readWordItem, "ERROR on line 3: value cannot be read: u"},
        {"count 5;", readInteger, "ERROR on line 1: missing = after: count"},
        {"cond a > b;", readExpression, "ERROR on line 1: missing = after: cond"},
        // A word that begins a new line reports the line where the previous item ended.
        {"x = 1;\ny 2;", readInteger, "ERROR on line 1: missing = after: y"},
        {"n = 5\nm = 6;", readInteger, "ERROR on line 1: missing semicolon after: n"},
        {"b = TRUE", readBoolean, "ERROR on line 1: missing semicolon after: b"},
        {"\n\nx foo", unknownType, "ERROR on line 3: Unknown type: foo"},
    };
    for (const Case& c : cases) {
        // The same message is expected for both forms, so a CR before the line feed must neither
        // count as a line of its own nor spoil a value.
        for (const std::string& bytes : {c.bytes, WithCrLf(c.bytes)}) {
            SCOPED_TRACE(bytes);
            auto in = Open(bytes);
            c.reads(*in);
            ExpectEndedWith(*in, c.message);
        }
    }
}

TEST_F(ImportFileTest, ErrorsReachTheActiveCollector)
{
    auto in = Open("b = yes;");
    // From here on messages go to the collector instead of m_ui. It is created after the file was
    // opened, so the target is chosen when the error occurs and not at opening.
    CMessageCollector collector;
    std::string name;
    bool value = false;
    ASSERT_TRUE(in->ReadWord(name));
    EXPECT_FALSE(in->ReadBoolean(name, value));
    EXPECT_EQ(collector.GetMessages(), "ERROR on line 1: value cannot be read: b");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, EndOfInputIsNotAnError)
{
    auto in = Open("e = a + b");
    std::string name, text = "unchanged";
    ASSERT_TRUE(in->ReadWord(name));
    // An expression cut off by the end of the input fails silently and leaves the result
    // untouched. A boolean in the same position, "b = TRUE" above, does report its missing
    // semicolon.
    EXPECT_FALSE(in->ReadExpression(name, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(in->HasError());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, Words)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> words;  // read until ReadWord fails
        std::string rest;                // what ReadUntil(';') then gives
    };
    // Inside brackets blanks and commas are part of the word, and the brackets nest: "a[b[1, 2],
    // 3]x" goes on past the inner "]" and ends at the blank behind the x. A "]" without an opening
    // one is an ordinary character, as in "x]]".
    const Case cases[] = {
        {"  \t\r\n name[1, 2] rest;", {"name[1, 2]", "rest"}, ""},
        {"a[b[1, 2], 3]x y", {"a[b[1, 2], 3]x", "y"}, ""},
        {"x]] y", {"x]]", "y"}, ""},
        {"%val-1.5_x;", {"%val-1.5_x"}, ""},
        {"\"quoted\" \"\" \"", {"quoted"}, " \""},  // a word of two quotes is empty
        {"a,b;", {"a"}, ",b"},
        {"ab\xE4"
         "cd;",
         {"ab"},
         "\xE4"
         "cd"},
        {"k=v;", {"k"}, "=v"},
        {"x{y}", {"x"}, "{y}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto in = Open(c.bytes);
        std::vector<std::string> words;
        std::string word;
        // An empty quoted word ends the loop as well, yet its quotes are consumed. After "quoted"
        // the pair of quotes gives false, and the rest begins with the blank behind that pair.
        while (in->ReadWord(word))
            words.push_back(word);
        // A failed read empties the word; the previous one does not linger.
        EXPECT_EQ(word, "");
        EXPECT_EQ(words, c.words);
        std::string rest;
        // The result is not checked because some inputs have no semicolon, and then the text runs
        // to the end. In "a,b;" the comma that stopped ReadWord was given back, so the rest is
        // ",b".
        in->ReadUntil(';', rest);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST_F(ImportFileTest, QuotedStrings)
{
    struct Case {
        std::string bytes;
        bool ok;
        // Compared for failed reads too: an unclosed text still delivers what was read, "open" for
        // the input that never closes its quote.
        std::string text;
    };
    // An unknown escape such as \q keeps its backslash, whereas a lone backslash at the end of the
    // input is dropped.
    const Case cases[] = {
        {"  \"a\\tb\\nc\\rd\\\"e\\\\f\\q\"", true, "a\tb\nc\rd\"e\\f\\q"},
        {"\"raw\ttab\rcr\"", true, "raw\ttab\rcr"},
        {"\"\"", true, ""},
        {"\"open", false, "open"},
        {"\"ends in \\", false, "ends in "},
        // Continuation lines keep what stands beyond the indentation of the opening line.
        {"\t\tt = \"a\n\t\t  b\n\t\t\n\t\t\tc\n\td\";", true, "a\n  b\n\n\tc\nd"},
        {"t = \"a\n\tb\";", true, "a\n\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto in = Open(c.bytes);
        std::string word, text;
        // Inputs with "=" go through ReadString so that their opening line has an indentation to
        // take away. Two tabs before t turn the line of three tabs and c into one tab and c, while
        // d, with a single tab, loses just that one.
        if (c.bytes.find('=') != std::string::npos) {
            ASSERT_TRUE(in->ReadWord(word));
            ASSERT_TRUE(in->ReadString(word, text));
        } else {
            EXPECT_EQ(in->ReadQuotedString(text), c.ok);
        }
        EXPECT_EQ(text, c.text);
    }
    // A first character that is no quote is consumed.
    auto in = Open("abc");
    std::string text, word;
    // The read fails at the a but has taken it, so the next word is "bc". A caller cannot try
    // another reader at the same place.
    EXPECT_FALSE(in->ReadQuotedString(text));
    EXPECT_TRUE(in->ReadWord(word));
    EXPECT_EQ(word, "bc");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, ProgramBlocks)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::string code;
    };
    // For blocks as exported, the closing line sets the measure: one tab before its brace means
    // two tabs go from each code line. Lines with three tabs then keep one, as in "every line
    // indented".
    const Case cases[] = {
        {"empty", "do {}", true, ""},
        {"one line", "do{ x = 1; }", true, "x = 1; "},
        // A block as the exporter writes it gives back exactly the code written: its own
        // leading blanks, and no line feed of the closing line.
        {"exported at level 1", "do{\n\t\ta = 1;\n\t\tb = 2;\n\t}", true, "a = 1;\nb = 2;"},
        {"own indentation", "do{\n\t\tx;\n\t\t\ty;\n\t}", true, "x;\n\ty;"},
        {"exported with a final line feed", "do{\n\t\tx;\n\t\t\n\t}", true, "x;\n"},
        {"exported with leading blanks", "do{\n\t\t\n\t\t  x;\n\t}", true, "\n  x;"},
        {"nested braces", "do{\n\tif (a) {\n\t\tx = 1;\n\t}\n}", true, "if (a) {\n\tx = 1;\n}"},
        {"closing as deep as the code", "do{\n\tx;\n\t}", false, ""},
        // An empty line shorter than the indentation goes with the indentation before it.
        {"short empty line", "do{\n\t\t\tx;\n\n\t\t\ty;\n\t\t}", true, "x;\n\ty;\n"},
        {"every line indented", "do{\n\t\t\tx = 1;\n\t\t\ty = 2;\n\t}", true, "\tx = 1;\n\ty = 2;"},
        // Written otherwise: the code's common indentation goes, and it ends with a line feed.
        {"code after the brace", "do{ x = 1;\n\t\ty = 2;\n\t}", true, "x = 1;\ny = 2;\n"},
        {"brace in line comment", "do{\n\tx = 1; // }\n\ty = 2;\n}", true, "x = 1; // }\ny = 2;"},
        {"comment closed by two stars", "do{\n\t/* { **/\n\tx = 1;\n}", true, "/* { **/\nx = 1;"},
        {"braces in strings", "do{\n\ts = \"}\\\"{\\\\\";\n\tt = \"{\";\n}", true,
         "s = \"}\\\"{\\\\\";\nt = \"{\";"},
        {"comment marks in strings", "do{\n\tu = \"//\"; if (a) { v = \"/*\"; }\n}", true,
         "u = \"//\"; if (a) { v = \"/*\"; }"},
        {"a literal ends at its line", "do{\n\tx = \"open;\n\ty = 1;\n}", true,
         "x = \"open;\ny = 1;"},
        {"unterminated block", "do{\n\tx = 1;\n", false, ""},
        {"unterminated comment", "do{ /* } ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The word added behind the block shows that a successful read stops right after the
        // closing brace. Behind an unterminated block it merely becomes more of the block.
        auto in = Open(c.bytes + " next");
        std::string word, code;
        ASSERT_TRUE(in->ReadWord(word));
        ASSERT_EQ(word, "do");
        EXPECT_EQ(in->ReadProgram(code), c.ok);
        // After a failed read neither the code nor the position is checked, so callers should not
        // count on them.
        if (c.ok) {
            EXPECT_EQ(code, c.code);
            EXPECT_TRUE(in->ReadWord(word));
            EXPECT_EQ(word, "next");
        }
    }
    // Without a brace nothing is taken.
    auto in = Open("  x");
    std::string code, word;
    EXPECT_FALSE(in->ReadProgram(code));
    // The x is still there, so a caller may test for a program block and go on with another
    // reader.
    EXPECT_TRUE(in->ReadWord(word));
    EXPECT_EQ(word, "x");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, SingleCharactersAndPushBack)
{
    // The last byte of the file is delivered even after it was given back at the end.
    auto in = Open("a{b}");
    std::string word;
    EXPECT_TRUE(in->ReadWord(word));
    // Sees the "{", gives it back and fails, which is why ReadOpenBrace succeeds on the next line.
    EXPECT_FALSE(in->ReadCloseBrace());
    EXPECT_TRUE(in->ReadOpenBrace());
    EXPECT_TRUE(in->ReadWord(word));
    // ReadWord and SkipSemicolon each look at the final "}" and give it back, so ReadCloseBrace
    // still finds it. Once taken, it is gone and the reads after it fail.
    EXPECT_FALSE(in->ReadWord(word));
    EXPECT_FALSE(in->SkipSemicolon());
    EXPECT_TRUE(in->ReadCloseBrace());
    EXPECT_FALSE(in->ReadCloseBrace());
    EXPECT_FALSE(in->ReadWord(word));

    // Integer words: a word that does not read is given back as it stood.
    in = Open("12 7abc x \"q\"");
    int value = 0;
    EXPECT_TRUE(in->ReadIntegerWord(value));
    EXPECT_EQ(value, 12);
    // Of "7abc" the leading number counts and the remaining letters go with the word: the next
    // word is x.
    EXPECT_TRUE(in->ReadIntegerWord(value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(in->ReadIntegerWord(value));
    // A failed read keeps the former value, so the caller has to look at the result and not at the
    // number.
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(in->ReadWord(word));
    EXPECT_EQ(word, "x");
    EXPECT_FALSE(in->ReadIntegerWord(value));
    std::string text;
    // The quoted text was given back whole, its opening quote included.
    EXPECT_TRUE(in->ReadQuotedString(text));
    EXPECT_EQ(text, "q");

    // A NUL byte reads as the end of the input.
    in = Open(std::string("ab\0cd;", 6));
    // The length passed to the string above carries the bytes behind the NUL into the file, yet
    // none of them can be reached.
    EXPECT_TRUE(in->ReadWord(word));
    EXPECT_EQ(word, "ab");
    EXPECT_FALSE(in->ReadWord(word));
    EXPECT_FALSE(in->ReadUntil(';', text));
    EXPECT_EQ(text, "");

    in = Open("abc;def");
    // The semicolon is consumed but not part of the text. The next call finds none and returns
    // false, though it still hands over "def".
    EXPECT_TRUE(in->ReadUntil(';', text));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(in->ReadUntil(';', text));
    EXPECT_EQ(text, "def");

    EXPECT_FALSE(in->HasError());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, MissingFileThrows)
{
    // Failing to open is an exception from the constructor, unlike a fault in the text, which is
    // shown as a message and ends the reading.
    EXPECT_THROW(EEXImportFile(m_dir.Path("absent.txt")), CFileException);
}

// What the exporter writes, the importer reads back.
TEST_F(ImportFileTest, RoundTrip)
{
    // Holds each character that WriteString escapes: tab, line feed, CR, quote and backslash.
    const std::string special = "tab\tlf\ncr\rquote\"backslash\\";
    const std::string text = "  leading blanks\n\tindented line\n\n\nafter empty lines\r\nCR LF";
    const std::string bracedProgram = "s = \"a}\\\"{\\\\\";\r\nif (x) { t = \"/*\"; }";
    const std::string path = m_dir.Path("export.txt");
    {
        EEXExportFile out("Title \"1\"", path);
        out.WriteWord("treatment");
        out.WriteDocumentTitle();
        out.OpenBlock();
        out.WriteKeyword("stage");
        out.WriteQuotedWord("Stage 1");
        out.OpenBlock();
        out.WriteBoolean("flag", true);
        out.WriteInteger("number", -5);
        out.WriteReal("real", -0.125);
        out.WriteReal("big", 1e20);
        out.WriteString("string", special);
        out.WriteText("text", text);
        out.WriteExpression("expression", "a >\tb");
        out.WriteUnquoted("word", "name[1, 2]");
        out.WriteKeyword("program");
        // WriteProgram adds its own "do{" and "}" inside this block, so a program is two braces
        // deep when it is read back.
        out.OpenBlock();
        out.WriteProgram("a = 1;\r\nb = 2;");
        out.CloseBlock();
        out.WriteKeyword("program");
        out.OpenBlock();
        out.WriteProgram(bracedProgram);
        out.CloseBlock();
        out.WriteKeyword("program");
        out.OpenBlock();
        out.WriteProgram("\tx = 1;\r\n\ty = 2;");
        out.CloseBlock();
        // The name has to be set first, because WriteScreenName takes no argument and writes the
        // one last set.
        out.SetScreenName("wait");
        out.WriteKeyword("screen");
        out.WriteScreenName();
        out.OpenBlock();
        out.CloseBlock();
        out.CloseBlock();
        out.WriteKeyword("subject");
        out.WriteIntegerWord(3);
        out.OpenBlock();
        out.CloseBlock();
        out.CloseBlock();
        out.Close();
    }
    ASSERT_GT(CTempDir::ReadBytes(path).size(), 300u);  // several fills of the read buffer

    EEXImportFile in(path);
    std::string word, name, s, t, e, w, code;
    bool flag = false;
    int number = 0, subject = 0;
    double real = 0, big = 0;
    // A fatal check inside a lambda leaves just the lambda, not the test: after a wrong word the
    // calls below still run, so the first failure shown is the one to look at.
    auto expectWord = [&](const std::string& expected) {
        ASSERT_TRUE(in.ReadWord(word));
        ASSERT_EQ(word, expected);
    };
    auto readProgramBlock = [&](std::string& result) {
        expectWord("program");
        ASSERT_TRUE(in.ReadOpenBrace());
        expectWord("do");
        ASSERT_TRUE(in.ReadProgram(result));
        // The closing brace is no word, so this fails and gives it back; an importer can tell the
        // end of a block that way.
        EXPECT_FALSE(in.ReadWord(word));
        ASSERT_TRUE(in.ReadCloseBrace());
    };
    expectWord("treatment");
    ASSERT_TRUE(in.ReadQuotedString(name));
    EXPECT_EQ(name, "Title \"1\"");
    ASSERT_TRUE(in.ReadOpenBrace());
    expectWord("stage");
    ASSERT_TRUE(in.ReadQuotedString(name));
    EXPECT_EQ(name, "Stage 1");
    ASSERT_TRUE(in.ReadOpenBrace());
    expectWord("flag");
    // word still holds the name that expectWord has just read, which is what the reader needs for
    // its messages.
    ASSERT_TRUE(in.ReadBoolean(word, flag));
    expectWord("number");
    ASSERT_TRUE(in.ReadInteger(word, number));
    expectWord("real");
    ASSERT_TRUE(in.ReadReal(word, real));
    expectWord("big");
    ASSERT_TRUE(in.ReadReal(word, big));
    expectWord("string");
    ASSERT_TRUE(in.ReadString(word, s));
    expectWord("text");
    ASSERT_TRUE(in.ReadString(word, t));
    expectWord("expression");
    ASSERT_TRUE(in.ReadExpression(word, e));
    expectWord("word");
    ASSERT_TRUE(in.ReadWordItem(word, w));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, -5);
    // -0.125 is exact both in binary and in its short decimal form, so it must return without
    // rounding.
    EXPECT_EQ(real, -0.125);
    EXPECT_EQ(big, 1e20);
    EXPECT_EQ(s, special);
    EXPECT_EQ(t, text);  // the text comes back with its own indentation and empty lines
    // The exporter writes the tab as two blanks, so this value comes back changed.
    EXPECT_EQ(e, "a >  b");
    EXPECT_EQ(w, "name[1, 2]");

    // Programs come back as they were written, with line feeds only.
    readProgramBlock(code);
    EXPECT_EQ(code, "a = 1;\nb = 2;");
    readProgramBlock(code);
    // The exported CRs are gone, and the unmatched braces and the comment mark inside the strings
    // did not end the block early.
    EXPECT_EQ(code, "s = \"a}\\\"{\\\\\";\nif (x) { t = \"/*\"; }");
    readProgramBlock(code);
    // The tab that belongs to the code itself stays; just the indentation added for the block
    // level is taken away.
    EXPECT_EQ(code, "\tx = 1;\n\ty = 2;");

    expectWord("screen");
    // Screen names are written without quotes, so an ordinary word read fits here, unlike the
    // quoted stage name.
    expectWord("wait");
    ASSERT_TRUE(in.ReadOpenBrace());
    ASSERT_TRUE(in.ReadCloseBrace());
    EXPECT_FALSE(in.ReadWord(word));
    ASSERT_TRUE(in.ReadCloseBrace());
    expectWord("subject");
    ASSERT_TRUE(in.ReadIntegerWord(subject));
    EXPECT_EQ(subject, 3);
    ASSERT_TRUE(in.ReadOpenBrace());
    ASSERT_TRUE(in.ReadCloseBrace());
    EXPECT_FALSE(in.ReadWord(word));
    ASSERT_TRUE(in.ReadCloseBrace());  // the file's last byte
    EXPECT_FALSE(in.ReadCloseBrace());
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, EmptyWordsAndSemicolonsInStringLiterals)
{
    // In the third line the first semicolon stands in a literal, and so does the second, because
    // the escaped quote before it does not close that literal. Just the last one ends the
    // expression.
    auto in = Open(
        "w = ;\nv = \"\";\n"
        "e = s == \"a;b\" | t == \"\\\";\";\n"
        "f = x;\n"
        "g = \"open\n;");
    // w and v start as "x" so that reading an empty word has to overwrite them.
    std::string name, w = "x", v = "x", e, f, g;
    // Nothing between "=" and the semicolon is an empty value and no error, just like the pair of
    // quotes in the next option.
    ASSERT_TRUE(in->ReadWord(name) && in->ReadWordItem(name, w));
    ASSERT_TRUE(in->ReadWord(name) && in->ReadWordItem(name, v));
    ASSERT_TRUE(in->ReadWord(name) && in->ReadExpression(name, e));
    ASSERT_TRUE(in->ReadWord(name) && in->ReadExpression(name, f));
    // A literal ends at the end of its line.
    ASSERT_TRUE(in->ReadWord(name) && in->ReadExpression(name, g));
    EXPECT_EQ(w, "");
    EXPECT_EQ(v, "");
    EXPECT_EQ(e, "s == \"a;b\" | t == \"\\\";\"");
    EXPECT_EQ(f, "x");
    // The line end closed the literal, so the semicolon on the next line ends the expression, and
    // the line feed before it is trimmed.
    EXPECT_EQ(g, "\"open");
    EXPECT_FALSE(in->HasError());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ImportFileTest, SkipPastOpenBraceOutsideQuotedTexts)
{
    auto in = Open("treatment \"a { \\\" { b\" {next");
    std::string word;
    // The first two braces lie in the quoted title, and the escaped quote between them does not
    // end it. The third one is taken, and reading goes on at next.
    EXPECT_TRUE(in->SkipPastOpenBrace());
    EXPECT_TRUE(in->ReadWord(word));
    EXPECT_EQ(word, "next");
    in = Open("treatment \"{ never closed");
    // Here the sole brace belongs to a quoted text that never closes, so the search runs to the
    // end and fails without a message.
    EXPECT_FALSE(in->SkipPastOpenBrace());
    in = Open("no brace at all");
    EXPECT_FALSE(in->SkipPastOpenBrace());
    EXPECT_FALSE(in->HasError());
}

TEST_F(ImportFileTest, NestingIsBounded)
{
    auto in = Open("x");
    // Each object holds one level from its construction to its destruction, so all of them are
    // kept here to be open at once.
    std::vector<std::unique_ptr<CImportNesting>> levels;
    for (int i = 0; i < EEXImportFile::kMaxNesting; ++i) {
        levels.push_back(std::make_unique<CImportNesting>(*in));
        ASSERT_TRUE(*levels.back());
    }
    {
        // One level beyond kMaxNesting: the object converts to false, and creating it has already
        // reported the error.
        CImportNesting tooDeep(*in);
        EXPECT_FALSE(tooDeep);
    }
    ExpectEndedWith(*in, "ERROR on line 1: The text is nested too deeply (more than 1000 levels)");
    // Leaving every level and entering again works (the error has ended the reading, though).
    levels.clear();
    // True although the file has an error: the object tests just the depth, which is back at the
    // start because the refused level is gone as well.
    CImportNesting again(*in);
    EXPECT_TRUE(again);
}
