// The common box fields: size texts, CheckBoxFields with its messages and the context stack
// it leaves as it found it, and the plain box OK rule that stores the fields.

#include "DialogTestSupport.h"

#include "calc/lang/CalcExpression.h"
#include "core/containers/NumberArrays.h"
#include "dialogs/BoxFields.h"
#include "treatment/elements/Window.h"

namespace {
// A plain box dialog on a box.
class CPlainBoxForm : public CBoxForm {
public:
    CPlainBoxForm(EEXWindow& box, CMultiVarTable& tables)
        : CBoxForm(169, "Box", EOkMode::PlainBox, tables), m_box(box)
    {
        // The fields are filled on construction, so the box needs its starting values before the
        // form is made.
        LoadBoxFields(box);
    }
    EEXWindow* GetWindow() override { return &m_box; }

private:
    // The form refers to the box and does not own it, so the box must outlive it; the tests
    // declare the box first.
    EEXWindow& m_box;
};
}  // namespace

TEST(BoxFields, SplitSizeTextReadsTheUnitAsTheLastCharacter)
{
    struct Case {
        const char* text;
        bool parses;
        const char* unit;
    };
    // The last character that is not blank is cut off as the unit whatever it is, so 10 leaves the
    // unit 0 and is refused. A lone 0 needs no unit. In "(1+p" the unit is found, but what stands
    // before it does not parse.
    const Case cases[] = {
        {"50%", true, "%"},  {"100p", true, "p"},  {"0", true, ""},   {" 25 % ", true, "%"},
        {"10", false, "0"},  {"10px", false, "x"}, {"", false, ""},   {"   ", false, ""},
        {"x*2p", true, "p"}, {"(1+p", false, "p"}, {" 0 ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CShownMessages shown;
        // The unit is written on failure as well, even if to an empty string, and the starting
        // text shows that.
        std::string unit = "before";
        EXPECT_EQ(SplitSizeText(c.text, unit) != nullptr, c.parses);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(BoxFields, CheckBoxFieldsShowsTheFirstFailure)
{
    struct Case {
        std::map<int32_t, std::string> typed;
        const char* message;  // "" when the fields pass
    };
    // Sizes and distances may be expressions with variables but need a unit unless they are 0.
    // When width and height are both wrong, the last message names the height. A display condition
    // may be empty; otherwise it must be a condition, so x + 1 is refused although it is a
    // complete expression.
    const Case cases[] = {
        {{{idBoxWidth, "50%"}, {idBoxHeight, "100p"}}, ""},
        {{{idBoxWidth, "0"}}, ""},
        {{{idBoxWidth, " 25 % "}}, ""},
        {{{idBoxWidth, "x * 2 p"}, {idDistanceTop, "g%"}}, ""},
        {{{idBoxWidth, "10"}}, "Error in width."},
        {{{idBoxWidth, "10px"}}, "Error in width."},
        {{{idBoxWidth, "   "}}, "Error in width."},
        {{{idBoxWidth, "name p"}}, "Error in width."},
        {{{idBoxWidth, "10"}, {idBoxHeight, "5"}}, "Error in height."},
        {{{idDistanceTop, "1"}}, "Error in distance from top."},
        {{{idDistanceBottom, "1"}}, "Error in distance from bottom."},
        {{{idDistanceLeft, "1"}}, "Error in distance from left."},
        {{{idDistanceRight, "1"}}, "Error in distance from right."},
        {{{idDisplayCondition, ""}}, ""},
        {{{idDisplayCondition, "x > 1"}}, ""},
        {{{idDisplayCondition, "x +"}}, "Error in display condition."},
        {{{idDisplayCondition, "x + 1"}}, "Error in display condition."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CEditTables edit;
        EEXWindow box;
        // Rows that type no width keep this valid one, and it also shows whether a refused OK
        // wrote to the box.
        box.width = "100%";
        CPlainBoxForm form(box, edit.m_tables);
        form.Open();
        // Set after the form is open, so that this is the context the check finds and has to leave
        // behind.
        edit.m_tables.SetContext1("summary", 0);
        CShownMessages shown;
        const bool ok = TypeAndOk(form, c.typed);
        EXPECT_EQ(ok, std::string(c.message).empty());
        if (!ok) {
            // Calling back() on an empty list is undefined, so the test stops here if nothing was
            // shown.
            ASSERT_FALSE(shown.Shown().empty());
            EXPECT_EQ(shown.Shown().back(), c.message);
            EXPECT_EQ(box.width, "100%") << "a refused OK leaves the box";
        }
        std::vector<std::string> names;
        CLongArray records;
        edit.m_tables.GetContexts(names, records);
        // Comparing the whole list catches both a context left on the stack and one removed too
        // many. The record numbers are fetched because the call returns them, but they are not
        // compared.
        EXPECT_EQ(names, std::vector<std::string>{"summary"}) << "the context stack is restored";
    }
}

TEST(BoxFields, ThePlainBoxStoresEveryCommonField)
{
    CEditTables edit;
    EEXWindow box;
    CPlainBoxForm form(box, edit.m_tables);
    form.Open();
    // The checks below make sense only if OK was accepted, so a refusal ends the test.
    ASSERT_TRUE(TypeAndOk(form, {{idBoxName, "b"},
                                 {idBoxFrame, "0"},
                                 {idBoxWidth, "50%"},
                                 {idBoxHeight, "20p"},
                                 {idDistanceTop, "1p"},
                                 {idDistanceBottom, "2p"},
                                 {idDistanceLeft, "3p"},
                                 {idDistanceRight, "4p"},
                                 {idCutTop, "1"},
                                 {idCutBottom, "1"},
                                 {idCutLeft, "0"},
                                 {idCutRight, "1"},
                                 {idDisplayCondition, "x > 1"}}));
    EXPECT_EQ(box.m_name, "b");
    EXPECT_EQ(box.hasframe, 0);
    EXPECT_EQ(box.width, "50%");
    EXPECT_EQ(box.height, "20p");
    // The four distances differ, so joining them in a fixed order also reveals two that were
    // swapped.
    EXPECT_EQ(box.top + box.bottom + box.left + box.right, "1p2p3p4p");
    // Each flag gets its own power of two, so one number stands for one combination: top 1, bottom
    // 2 and right 8 make 11, with left at 0.
    EXPECT_EQ(box.cuttop + box.cutbottom * 2 + box.cutleft * 4 + box.cutright * 8, 11);
    EXPECT_EQ(box.GetDisplayCondition(), "x > 1");
    // The box keeps the parsed condition apart from its text, so storing the text alone would not
    // be enough.
    EXPECT_NE(box.GetParsedDisplayCondition(), nullptr) << "the display condition is parsed again";
}
