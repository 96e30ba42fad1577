// Damaged program texts: the scanner and parser end every text with a tree or a message, and a
// tree that parses prints back to a text that parses again (the test build runs under
// AddressSanitizer and UBSan).

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/StringParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {
const char* const kProgram =
    "x = 1 + 2 * sum(same(Group), Profit); if (x > 2 & y < 3) { z = \"a\\\"b\"; }\r\n"
    "elsif (TRUE) { z = mid(\"abc\", 1, 2); } else { z = \"\"; } /* c */ // d\r\n"
    "for (i, 1, 10, 2) { a[i] = rgb(0.1, 0.2, 0.3); } while (x < 10) { x = x + 1; }\r\n"
    "repeat { x = x - 1; } while (x > 0); do { q = optionswitch(x, 1, 2, 3, 4); }\r\n"
    "subjects.do { r = :x; } contracts.new { s = \\x; } later (5) do { t = 1.5e-3; }\r\n"
    "array v[3]; real array w[1, 4, 0.5]; clientremove();\r\n"
    "t = treatment(\"f.vxt\") { if (x == 1); afterstart(2); dropout(); }\r\n";

// Works on its own copy of the text and makes one to five edits, each a replacement, a deletion or
// an insertion at a random place. The engine is passed by reference so that its state moves on and
// the next round draws other edits. The loop also ends when the text has become empty, because
// random() % 0 would be undefined.
std::string Mutate(std::string text, std::mt19937& random)
{
    static const char kPieces[] = "(){}[];,.:\\\"/*=<>&|!+-0123456789e xyz\r\n\t\xFF";
    int changes = 1 + int(random() % 5);
    for (int c = 0; c < changes && !text.empty(); ++c) {
        size_t at = random() % text.size();
        switch (random() % 3) {
        // sizeof counts the terminating zero of the literal, so one is subtracted; otherwise a
        // zero byte could get into the text.
        case 0: text[at] = kPieces[random() % (sizeof kPieces - 1)]; break;
        // at is below the size and erase cuts its count at the end of the text, so this cannot
        // throw.
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, kPieces[random() % (sizeof kPieces - 1)]); break;
        }
    }
    return text;
}
}  // namespace

TEST(HostileText, DamagedExpressionsParseOrReportAndPrintBackSoundly)
{
    const std::string sound =
        "-a * (b - (c + 1.5e-3)) / mod(x[i + 1], 3) < :\\y & "
        "not(same(z)) | if(TRUE, \"a\\\"b\", mid(s, 1, 2)) == \"q\"";
    // The fixed seed gives the same 400 texts on every run, so a failing round can be repeated.
    std::mt19937 random(1213);
    for (int round = 0; round < 400; ++round) {
        std::string text = Mutate(sound, random);
        CMessageCollector quiet;
        std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
        if (!tree)
            continue;
        // The first printed form is the reference: it has to parse, and printing the second tree
        // has to give the same characters. The damaged text is not compared itself, only shown on
        // failure.
        std::string printed = tree->GetText();
        std::unique_ptr<CCalcExpression> again(ParseExpression(printed));
        // ASSERT leaves the test at once, because the next line dereferences the pointer.
        ASSERT_NE(again, nullptr) << "printed: " << printed << " from: " << text;
        EXPECT_EQ(again->GetText(), printed);
    }
}

TEST(HostileText, DamagedProgramsParseOrReportAndCheckSafely)
{
    std::mt19937 random(1214);
    for (int round = 0; round < 400; ++round) {
        std::string text = Mutate(kProgram, random);
        CMessageCollector quiet;
        std::unique_ptr<CCalcProgram> program(ParseProgram(text));
        if (!program)
            continue;
        // Checking a damaged program in a small set never crashes.
        CMultiVarTable tables;
        tables.AddTable("globals");
        tables.AddTable("subjects");
        tables.FindTable("subjects")->AddRecords(2);
        tables.PushContext("globals", 0);
        tables.PushContext("subjects", 0);
        // The findings of the check are not compared; the round passes when the call returns.
        program->Check(tables);
    }
}

TEST(HostileText, DamagedInsertTextsNeverCrash)
{
    std::mt19937 random(1215);
    const std::string sound =
        "<>a <x|0.01> b <<c <mid(\"xy\",1,1)|-1> <y|!text: 1=\"one\"; 2=\"two\";>";
    for (int round = 0; round < 400; ++round) {
        std::string text = Mutate(sound, random);
        CMessageCollector quiet;
        CMultiVarTable tables;
        tables.AddTable("globals");
        tables.FindTable("globals")->AddVariable("x", CValueReal(2));
        tables.FindTable("globals")->AddVariable("y", CValueReal(1));
        tables.FindTable("globals")->AddRecords(1);
        tables.PushContext("globals", 0);
        CStringParser parser(text);
        std::string error, out;
        // Neither the error nor the output is compared, since a damaged text may end in either;
        // only returning from the call counts.
        parser.Evaluate(error, tables, out, "");
    }
}
