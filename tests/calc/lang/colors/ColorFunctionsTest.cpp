// Colour functions from program texts: the named colours, the constructors, the mixes and the
// components with the exact scalings, and the checks with their messages.

#include "calc/lang/colors/CalcColorFunctions.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/ColorMath.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
struct Case {
    const char* text;
    const char* value;  // the display text of the value
};

// The display text of the expression's value, evaluated into a value of its type.
std::string Show(const std::string& text)
{
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (!tree)
        return "<no parse>";
    CMultiVarTable set;
    std::unique_ptr<CValue> value(CreateValue(tree->GetType(set)));
    if (!value)
        return "<no type>";
    tree->Evaluate(set, *value);
    return value->GetText();
}

void ExpectValues(const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(Show(c.text), c.value) << c.text;
}
}  // namespace

TEST(ColorFunctions, NamedColorsAndConstructors)
{
    ExpectValues({
        {"white()", "rgb255(255,255,255)"},
        {"black()", "rgb255(0,0,0)"},
        {"red()", "rgb255(255,0,0)"},
        {"green()", "rgb255(0,255,0)"},
        {"blue()", "rgb255(0,0,255)"},
        {"yellow()", "rgb255(255,255,0)"},
        {"cyan()", "rgb255(0,255,255)"},
        {"magenta()", "rgb255(255,0,255)"},
        // Unit values scale by 256 and clamp.
        {"rgb(1, 0.5, 0)", "rgb255(255,128,0)"},
        {"rgb(-1, 2, 0.999)", "rgb255(0,255,255)"},
        {"rgb(0.25, 0.75, 0.001)", "rgb255(64,192,0)"},
        {"rgb255(300, -5, 127.9)", "rgb255(255,0,127)"},
        {"hsl(0, 1, 0.5)", "rgb255(255,0,0)"},
        {"hsl(0.333333333333333, 1, 0.5)", "rgb255(0,255,0)"},
        {"hsl(0.666666666666667, 1, 0.5)", "rgb255(0,0,255)"},
        {"hsl(0.1, 0, 0.5)", "rgb255(128,128,128)"},
        {"hsl(0.9, 0, 0.5)", "rgb255(128,128,128)"},
        // Green falls on the last segment, where (2/3 - 0.5) * 6 rounds just below 1.
        {"hsl(0.5, 0.5, 0.25)", "rgb255(32,95,96)"},
        {"hsl(0, 0.99609375, 0.5)", "rgb255(255,0,0)"},
        {"hsl255(0, 255, 128)", "rgb255(255,0,0)"},
        {"hsl255(85.3333333333333, 256, 300)", "rgb255(255,255,255)"},
    });
}

TEST(ColorFunctions, Mixes)
{
    ExpectValues({
        {"mix(white(), black())", "rgb255(180,180,180)"},
        {"mix(white(), black(), 1)", "rgb255(255,255,255)"},
        {"mix(white(), black(), 0)", "rgb255(0,0,0)"},
        {"mix(red(), blue(), 0.5)", "rgb255(180,0,180)"},
        {"mixlinear(white(), black())", "rgb255(128,128,128)"},
        {"mixlinear(white(), black(), 0.25)", "rgb255(64,64,64)"},
        {"mixlinear(rgb255(10, 20, 30), rgb255(30, 20, 10), 0.5)", "rgb255(20,20,20)"},
        {"outcolor(rgb255(12, 200, 77), rgb255(12, 200, 77))", "rgb255(12,200,77)"},
        // 200 against 100 goes to 227, 100 against 200 to 36.
        {"outcolor(rgb255(200, 100, 0), rgb255(100, 200, 0))", "rgb255(227,36,0)"},
        {"outcolor(rgb255(200, 100, 0), rgb255(100, 200, 0), 0)", "rgb255(200,100,0)"},
        {"outcolor(rgb255(200, 100, 0), rgb255(100, 200, 0), 0.25)", "rgb255(214,68,0)"},
        // Weights outside the range keep the low 8 bits of each channel.
        {"mixlinear(white(), black(), 2)", "rgb255(254,254,254)"},
        {"mixlinear(black(), white(), 2)", "rgb255(2,2,2)"},
        {"mix(white(), black(), 2)", "rgb255(105,105,105)"},
        // The root of a negative number is no channel: 0.
        {"mix(white(), black(), -1)", "rgb255(0,0,0)"},
    });
}

TEST(ColorFunctions, Components)
{
    ExpectValues({
        {"getred(red())", "1"},
        {"getgreen(red())", "0"},
        {"getblue(rgb255(0, 0, 51))", "0.2"},
        {"getgreen255(green())", "255"},
        {"getred255(rgb255(12, 34, 56))", "12"},
        {"getblue255(rgb255(12, 34, 56))", "56"},
        {"gethue(blue())", "0.666666666666667"},
        {"gethue255(blue())", "170"},
        {"gethue(green())", "0.333333333333333"},
        {"gethue(magenta())", "0.833333333333333"},
        {"gethue(rgb255(255, 255, 0))", "0.166666666666667"},
        {"getsaturation(rgb255(128, 128, 128))", "0"},
        {"getlightness(rgb255(128, 128, 128))", "0.501960784313725"},
        {"getlightness255(rgb255(128, 128, 128))", "128"},
        {"getsaturation(rgb255(32, 96, 96))", "0.5"},
        {"getsaturation255(rgb255(32, 96, 96))", "128"},
        {"getsaturation(rgb255(200, 255, 255))", "1"},
        {"getint(white())", "16777215"},
        {"getint(rgb255(1, 2, 3))", "197121"},
        {"getcolorcomplexity(white())", "0"},
        {"getcolorcomplexity(black())", "0"},
        {"getcolorcomplexity(rgb255(128, 0, 0))", "1"},
        {"getcolorcomplexity(rgb255(64, 192, 0))", "2"},
        {"getcolorcomplexity(rgb255(1, 0, 0))", "8"},
        {"getcolorcomplexity(rgb255(0, 128, 12))", "6"},
    });
}

TEST(ColorFunctions, ChecksWithTheirMessagesAndLine)
{
    struct CheckCase {
        const char* text;
        std::vector<std::string> messages;
    };
    const CheckCase cases[] = {
        {"rgb(1, 0.5, 0)", {}},
        {"mix(white(), black())", {}},
        {"getred(rgb(1, 1, 1))", {}},
        {"\r\ngetred(1)", {"Argument of getred(c) has wrong type"}},
        {"\r\ngetint(\"a\")", {"Argument of getint(c) has wrong type"}},
        {"\r\nmix(1, black())", {"Argument 1 of mix(c1,c2,r) has wrong type"}},
        {"\r\nrgb(1, white(), 0)", {"Argument 2 of rgb(r1,r2,r3) has wrong type"}},
        {"\r\nmixlinear(white(), black(), \"a\")",
         {"Argument 3 of linearmix(c1,c2,r) has wrong type"}},
        // Only the first argument that does not fit is reported.
        {"\r\noutcolor(1, 2, \"a\")", {"Argument 1 of outcolor(c1,c2,r) has wrong type"}},
        // An argument that fails its own check ends the check with its messages.
        {"\r\nrgb255(getred(1), \"x\", \"y\")", {"Argument of getred(c) has wrong type"}},
        {"\r\ngetred(mix(1, 2))", {"Argument 1 of mix(c1,c2,r) has wrong type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<CCalcExpression> tree(ParseExpression(c.text));
        ASSERT_TRUE(tree);
        CMultiVarTable set;
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CurrentSourceLine() = -1;
        EXPECT_EQ(tree->Check(set), c.messages.empty());
        EXPECT_EQ(ui.m_shown, c.messages);
        EXPECT_EQ(CurrentSourceLine(), c.messages.empty() ? -1 : 2);
    }
}

TEST(ColorFunctions, TreesThatWereNeverCheckedEvaluateSafely)
{
    CMultiVarTable set;
    // Codes outside the catalogues and absent arguments.
    EXPECT_EQ(CCalcColorFunction0(1, 8).EvaluateColor(set), 0);
    EXPECT_EQ(CCalcColorFunction3(1, 7, new CCalcColorFunction0(1, 0), nullptr).EvaluateColor(set),
              0);
    EXPECT_EQ(CCalcColorFunction3().EvaluateColor(set), 0);
    EXPECT_EQ(CCalcValueOfColor(1, 14, new CCalcColorFunction0(1, 0)).EvaluateReal(set), 0);
    EXPECT_EQ(CCalcValueOfColor().EvaluateReal(set), 0);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EXPECT_FALSE(CCalcValueOfColor().Check(set));
    EXPECT_FALSE(CCalcColorFunction3().Check(set));
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{"Argument of getred(c) has wrong type",
                                                    "Argument 1 of rgb(r1,r2,r3) has wrong type"}));

    // Values that are no numbers give channel 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(UnitToByte(nan), 0);
    EXPECT_EQ(UnitToByte(inf), 255);
    EXPECT_EQ(ClampColorByte(nan), 0);
    EXPECT_EQ(ClampColorByte(-inf), 0);
    EXPECT_EQ(ByteToUnit(nan), 0);
    EXPECT_EQ(HslToRgb(nan, nan, nan), 0);
    EXPECT_EQ(MixColors(kColorWhite, kColorBlack, nan), 0);
    EXPECT_EQ(MixColorsLinear(kColorWhite, kColorBlack, 1e300), 0);
    EXPECT_EQ(OutColor(kColorWhite, kColorBlack, -inf), 0);
}
