// Box placement on a subject's screen and the classification of item layouts.

#include "calc/lang/CalcExpression.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/geometry/PixelGeometry.h"
#include "treatment/elements/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// "globals" with one record: w 50, huge 1e300, inf infinity, nan not a number; the context is
// that record.
class BoxGeometryTest : public ::testing::Test {
protected:
    // The order matters: the table has to exist before FindTable's result is dereferenced, and
    // record 0 has to be added before values can be stored in it.
    void SetUp() override
    {
        m_tables.AddTable("globals");
        CVarTable& globals = *m_tables.FindTable("globals");
        globals.AddVariable("w", CValueReal(0));
        globals.AddVariable("huge", CValueReal(0));
        globals.AddVariable("inf", CValueReal(0));
        globals.AddVariable("nan", CValueReal(0));
        globals.AddRecord();
        globals.SetValueByName("w", 0, CValueReal(50));
        globals.SetValueByName("huge", 0, CValueReal(1e300));
        globals.SetValueByName("inf", 0, CValueReal(std::numeric_limits<double>::infinity()));
        globals.SetValueByName("nan", 0, CValueReal(std::nan("")));
        // Makes record 0 the current one, which is what lets a bare name in a geometry text be
        // evaluated: "w %" reads 50.
        m_tables.SetContext1("globals", 0);
    }

    CMultiVarTable m_tables;
    // Declared before m_scopedUi, which takes a reference to it. Members are destroyed in reverse
    // order, so the scope ends while the recorder still exists.
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};
}  // namespace

TEST(PixelGeometry, ConversionsTruncateAndSaturate)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // have fixed results: NaN gives 0, and values too large or too small give the nearest end of
    // the int32_t range.
    EXPECT_EQ(TruncToPixel(2.9), 2);
    EXPECT_EQ(TruncToPixel(-2.9), -2);
    EXPECT_EQ(TruncToPixel(std::nan("")), 0);
    EXPECT_EQ(TruncToPixel(1e300), kIntMax);
    EXPECT_EQ(TruncToPixel(-std::numeric_limits<double>::infinity()), kIntMin);
    // The offset is truncated before it is added: 10 + trunc(-1.4) is 9, not trunc(8.6).
    EXPECT_EQ(OffsetPixel(10, -1.4), 9);
    // Plain signed addition would overflow here; the sum stops at the end of the range instead.
    EXPECT_EQ(OffsetPixel(kIntMax, 5.0), kIntMax);
    EXPECT_EQ(OffsetPixel(kIntMin, -5.0), kIntMin);
    // A NaN offset truncates to 0, so the base position stays as it was.
    EXPECT_EQ(OffsetPixel(7, std::nan("")), 7);
}

TEST_F(BoxGeometryTest, GeometryTextsSplitIntoExpressionAndUnit)
{
    struct Case {
        const char* text;
        bool parses;
        const char* unit;
    };
    // The last character that is not blank counts as the unit, and the text before it has to be an
    // expression. "10" fails because its last digit is taken for the unit: "1" remains, with unit
    // "0". A lone "0" is the exception and needs no unit. "(1+p" has a valid unit, but "(1+" is no
    // expression.
    const Case cases[] = {
        {"0p", true, "p"},   {"0", true, ""},       {"10", false, "0"},  {"", false, ""},
        {"   ", false, ""},  {" 25 % ", true, "%"}, {"w %", true, "%"},  {"12.5p", true, "p"},
        {"10x", false, "x"}, {"(1+p", false, "p"},  {"\t0\t", true, ""},
    };
    for (const Case& c : cases) {
        CRecordingMessageUi quiet;
        CScopedMessageUi scoped(quiet);
        // Starts with a text that no case expects, which proves that the unit is overwritten even
        // when parsing fails, and cleared when there is none.
        std::string unit = "old";
        const bool parses = EEXWindow::ParseGeometryValue(c.text, unit) != nullptr;
        EXPECT_EQ(parses, c.parses) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
}

TEST_F(BoxGeometryTest, GeometryTextsEvaluateToPixels)
{
    struct Case {
        int32_t extent;
        const char* text;
        bool evaluated;
        int32_t pixels;  // untouched (77) when not evaluated
    };
    // The two units round differently. A percentage is taken of the extent and cut toward zero: 55
    // * 10 / 100 = 5.5 gives 5. A pixel value gets 0.5 added and is then floored: 12.5 + 0.5 = 13,
    // while 12.4 + 0.5 = 12.9 gives 12. The extent plays no part in pixel values.
    const Case cases[] = {
        {55, "10%", true, 5},      // 5.5 truncated
        {55, "-10%", true, -5},    // toward zero
        {400, "w %", true, 200},   // an expression with a blank before the unit
        {100, "12.5p", true, 13},  // halves go up
        {100, "12.4p", true, 12},
        {100, "-2.5p", true, -2},  // floor of -2.0
        {100, "0p", true, 0},
        {100, "0", true, 0},
        {100, "10", false, 77},  // no unit
        {100, "", false, 77},
        {100, "2-2", false, 77},  // "2-" is no expression, "2" no unit
        {100, "huge p", true, kIntMax},
        {100, "-huge p", true, kIntMin},
        {100, "inf p", false, 77},  // not a finite number: not computed
        {100, "nan %", false, 77},
        {100, "nan p", false, 77},
    };
    for (const Case& c : cases) {
        // No case evaluates to 77, so finding it afterwards shows that a failed evaluation leaves
        // the caller's variable alone.
        int32_t pixels = 77;
        EXPECT_EQ(EEXWindow::EvaluateGeometryValue(c.extent, c.text, pixels, m_tables), c.evaluated)
            << c.text;
        EXPECT_EQ(pixels, c.pixels) << c.text;
    }
}

TEST_F(BoxGeometryTest, BoxesArePlacedOnAnAxisByTheGivenTexts)
{
    struct Case {
        int32_t nearEdge, farEdge;
        const char* nearText;
        const char* sizeText;
        const char* farText;
        int32_t start, end;
    };
    // Near and far texts are distances from their own edge, and percentages refer to the range
    // between the edges: 10% of 1000 puts the start at 100 + 100 = 200. With only a size, the
    // margin (range - size) / 2 is taken off both sides, so the rounding remainder goes to the
    // box: a size of 50 in 101 gives 25 to 76, which is 51 wide. When all three are given they are
    // weights: 1, 8, 1 in 100 makes each unit 10, hence 10 to 90.
    const Case cases[] = {
        {100, 1100, "", "", "", 100, 1100},
        {100, 1100, "", "", "50p", 100, 1050},
        {100, 1100, "", "200p", "", 500, 700},  // centred
        {100, 1100, "", "200p", "50p", 850, 1050},
        {100, 1100, "10p", "", "", 110, 1100},
        {100, 1100, "10p", "", "50p", 110, 1050},
        {100, 1100, "10p", "200p", "", 110, 310},
        {100, 1100, "10%", "20%", "", 200, 400},
        // All three are proportions: q = 100 / 3 = 33.
        {0, 100, "1p", "1p", "1p", 33, 67},
        {0, 100, "1p", "8p", "1p", 10, 90},
        {0, 100, "0", "0", "0", 0, 100},     // a sum below 1 keeps the whole range
        {0, 101, "", "50p", "", 25, 76},     // (101 - 50) / 2 = 25
        {0, 100, "", "151p", "", -25, 125},  // (100 - 151) / 2 = -25, toward zero
        // A text that does not evaluate counts as not given.
        {100, 1100, "abc", "200p", "", 500, 700},
        {100, 1100, "", "200", "", 100, 1100},
        {100, 1100, "inf p", "200p", "nan p", 500, 700},
        // Huge sizes saturate instead of overflowing.
        // (100 - 2147483647) / 2 = -1073741773
        {0, 100, "", "huge p", "", -1073741773, 1073741873},
        {0, 100, "huge p", "huge p", "", kIntMax, kIntMax},
    };
    // One box serves all cases because PlaceBox takes the texts as arguments; the position fields
    // of the box are not set here.
    EEXWindow box;
    for (const Case& c : cases) {
        CRecordingMessageUi quiet;
        CScopedMessageUi scoped(quiet);
        // No case expects -1, so both outputs are shown to be written even when none of the texts
        // evaluates.
        int32_t start = -1;
        int32_t end = -1;
        box.PlaceBox(c.nearEdge, c.farEdge, c.nearText, c.sizeText, c.farText, start, end,
                     m_tables);
        EXPECT_EQ(start, c.start) << c.nearText << " / " << c.sizeText << " / " << c.farText;
        EXPECT_EQ(end, c.end) << c.nearText << " / " << c.sizeText << " / " << c.farText;
    }
}

// Left, right and width are not given, so the box spans the full width. Its height is 10% of 768,
// 76.8 cut to 76, and cuttop then moves the top of the free rectangle down to the bottom of the
// box.
TEST_F(BoxGeometryTest, HeaderBoxCutsTheTopOffTheFreeRectangle)
{
    EEXWindow header;
    header.top = "0p";
    header.height = "10%";
    header.cuttop = 1;
    CPixelRect remaining{0, 0, 1024, 768};
    const CPixelRect box = header.CutRemainingRect(remaining, m_tables);
    EXPECT_EQ(box, (CPixelRect{0, 0, 1024, 76}));
    EXPECT_EQ(remaining, (CPixelRect{0, 76, 1024, 768}));
}

TEST_F(BoxGeometryTest, CutFlagsShrinkTheFreeRectangleInOrder)
{
    // Each flag moves one edge of the free rectangle to the opposite side of the box: cutleft
    // moves the left edge to the box's right side at 300, cutright the right edge to its left side
    // at 100, cuttop the top to 150 and cutbottom the bottom to 50. With all four set, left 300
    // lies beyond right 100; the rectangle is not normalised, so callers can receive one with
    // crossed edges.
    struct Case {
        int32_t cutleft, cutright, cuttop, cutbottom;
        CPixelRect remaining;
    };
    // The box: 100 pixels from the left, 200 wide; 50 from the top, 100 high.
    const Case cases[] = {
        {0, 0, 0, 0, {0, 0, 1000, 800}}, {1, 0, 0, 0, {300, 0, 1000, 800}},
        {0, 1, 0, 0, {0, 0, 100, 800}},  {0, 0, 1, 0, {0, 150, 1000, 800}},
        {0, 0, 0, 1, {0, 0, 1000, 50}},  {1, 1, 1, 1, {300, 150, 100, 50}},
    };
    for (const Case& c : cases) {
        EEXWindow box;
        box.left = "100p";
        box.width = "200p";
        box.top = "50p";
        box.height = "100p";
        box.cutleft = c.cutleft;
        box.cutright = c.cutright;
        box.cuttop = c.cuttop;
        box.cutbottom = c.cutbottom;
        CPixelRect remaining{0, 0, 1000, 800};
        // The expected box is the same for all flag combinations: it is placed in the rectangle as
        // passed in, and the cuts affect only what remains.
        EXPECT_EQ(box.CutRemainingRect(remaining, m_tables), (CPixelRect{100, 50, 300, 150}));
        EXPECT_EQ(remaining, c.remaining) << c.cutleft << c.cutright << c.cuttop << c.cutbottom;
    }
}

// ---- Item layouts ------------------------------------------------------------------------------

TEST_F(BoxGeometryTest, LayoutKindWordsClassifyTheItem)
{
    struct Case {
        const char* format;
        int32_t input;
        const char* message;
        int32_t kind;  // 99: unchanged
        size_t entries;
    };
    // Line, slider and scrollbar layouts need three entries, two labelled ends and a closing
    // number; a checkbox needs exactly one. The entries are stored before this count is checked,
    // so a rejected layout still leaves them in the item: "!slider" with one option reports its
    // usage and has 1 entry, while the kind stays unchanged.
    const Case cases[] = {
        {"0.01", 1, "", layoutKindNumber, 0},
        {"!string", 1, "", layoutKindString, 0},
        {"!text: 1=\"one\"; 2=\"two\";", 1, "", layoutKindText, 2},
        {"!radio: 1=\"yes\"; 0=\"no\";", 1, "", layoutKindRadio, 2},
        {"!radiosequence: 1=\"a\"; 2=\"b\"; 3=\"c\";", 1, "", layoutKindRadioSequence, 3},
        {"!radioline: 0=\"left\"; 10=\"right\"; 11", 1, "", layoutKindRadioLine, 3},
        {"!slider: 0=\"left\"; 10=\"right\"; 101", 1, "", layoutKindSlider, 3},
        {"!scrollbar: 0=\"left\"; 10=\"right\"; 5", 1, "", layoutKindScrollbar, 3},
        {"!button: 1=\"OK\";", 1, "", layoutKindButton, 1},
        {"!checkbox: 1=\"agreed\";", 1, "", layoutKindCheckbox, 1},
        {"!radioline: 0=\"left\"; 10=\"right\";", 1,
         "Usage: !radioline: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>", 99, 2},
        {"!slider: 0=\"left\";", 1,
         "Usage: !slider: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>", 99, 1},
        {"!scrollbar: 0=\"a\"; 1=\"b\"; 2=\"c\"; 3=\"d\";", 1,
         "Usage: !scrollbar: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>", 99, 4},
        {"!checkbox: 1=\"a\"; 2=\"b\";", 1, "Usage: !checkbox: 1= text", 99, 2},
        {"!dropdown: 1=\"a\";", 1, "Unknown option in layout.", 99, 1},
        // The layout parser's own messages come back unchanged.
        {"", 1, "Layout is empty.", 99, 0},
        {"!string", 0, "!string only allowed for input.", 99, 0},
    };
    for (const Case& c : cases) {
        EEXInfoItem item;
        item.variable = "w";
        item.input = c.input;
        item.format = c.format;
        item.layoutKind = 99;
        EXPECT_EQ(item.ParseLayout(m_tables), c.message) << c.format;
        EXPECT_EQ(item.layoutKind, c.kind) << c.format;
        // Labels and values are parallel arrays: an entry adds to both, even the closing number
        // that has no label text.
        EXPECT_EQ(item.optionLabels.size(), c.entries) << c.format;
        EXPECT_EQ(item.optionValues.GetSize(), int(c.entries)) << c.format;
    }
    // Layout errors are handed back as the return value only; nothing is shown to the user.
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(BoxGeometryTest, LayoutStepAndValueTypeAreDecoded)
{
    EEXInfoItem item;
    item.variable = "w";
    item.input = 1;
    item.format = "0.25";
    EXPECT_EQ(item.ParseLayout(m_tables), "");
    // A plain number as format is the step and lands at index 2. Comparing exactly is fine, as
    // 0.25 has an exact binary form.
    EXPECT_EQ(item.layoutReals[2], 0.25);
    EXPECT_EQ(item.layoutValueType, kTypeReal);

    item.format = "!radio: \"a\"=\"first\"; \"b\"=\"second\";";
    EXPECT_EQ(item.ParseLayout(m_tables), "");
    // The type now follows the options rather than the variable, which is still the real "w". The
    // value texts keep their quotes, as they are source text, while the labels lose them.
    EXPECT_EQ(item.layoutValueType, kTypeString);
    EXPECT_EQ(item.optionValueTexts, (std::vector<std::string>{"\"a\"", "\"b\""}));
    EXPECT_EQ(item.optionLabels, (std::vector<std::string>{"first", "second"}));
}

TEST_F(BoxGeometryTest, OutputTextLayoutShowsTheLabelOfTheNearestOption)
{
    EEXInfoItem item;
    item.variable = "w";
    item.format = "!text: 1=\"low\"; 2=\"high\";";
    // Has to be set before ParseLayout, which picks the label during parsing. 1.6 is 0.4 away from
    // 2 and 0.6 away from 1, so "high" wins.
    item.layoutValue = std::make_unique<CValueReal>(1.6);
    EXPECT_EQ(item.ParseLayout(m_tables), "");
    EXPECT_EQ(item.layoutKind, layoutKindText);
    EXPECT_EQ(item.layoutText, "high");

    // An input item keeps its display text.
    item.input = 1;
    item.layoutText = "kept";
    // This value equals the first option exactly, so a lookup would have replaced the text with
    // "low".
    item.layoutValue = std::make_unique<CValueReal>(1.0);
    EXPECT_EQ(item.ParseLayout(m_tables), "");
    EXPECT_EQ(item.layoutText, "kept");
}

// Without a variable, ParseLayout reports success and leaves the item as it is. Two of these
// formats would otherwise give an error: the checkbox has one option too many, and the empty text
// counts as an empty layout.
TEST_F(BoxGeometryTest, ItemWithoutVariableIsNeverClassified)
{
    for (const char* format : {"!checkbox: 1=\"a\"; 2=\"b\";", "", "!nonsense", "0.01"}) {
        EEXInfoItem item;
        item.format = format;
        // None of the formats names a slider, so this kind can only survive if it is not written
        // at all.
        item.layoutKind = layoutKindSlider;
        item.optionLabels = {"kept"};
        EXPECT_EQ(item.ParseLayout(m_tables), "") << format;
        EXPECT_EQ(item.layoutKind, layoutKindSlider) << format;
        EXPECT_EQ(item.optionLabels, std::vector<std::string>{"kept"}) << format;
    }
}
