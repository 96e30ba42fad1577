// The forms of the item, the button, the slide and the slide sequence: which form each class
// opens, the item's input-only fields (hidden but stored), the button's radio groups with
// their colours, the slide's duration unit from the enclosing slide show, and the element check
// that leaves the element as it was when it refuses.

#include "DialogTestSupport.h"
#include "HostFormCheck.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ItemForms.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/SlideShow.h"

#include <optional>

namespace {
// The tests hand an element and a context to a form, open it, type into it and compare the element
// after OK. This struct owns what the context refers to: the path of enclosing elements, the
// declared tables and the tables for checking expressions. Most tests leave the path empty; those
// for slides put a slide show on it with scope objects, since the slide form looks there for its
// duration unit. Where OK is expected to succeed, the first collected message is printed on
// failure, so a refusal explains itself.
struct CItemContext {
    CEditTables m_edit;
    EEXStageTreeItemPath m_path;
    // The result holds pointers into this object, which therefore has to outlive the context and
    // the forms that use it.
    CElementEditContext Context()
    {
        return {&m_path, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};

// The controls that are visible only while the input box is checked.
const int32_t kInputOnly[] = {CItemForm::idMinimum,     CItemForm::idMaximum,
                              CItemForm::idShowDefault, CItemForm::idEmptyAllowed,
                              CItemForm::idDefault,     CItemForm::idEventTime};
}  // namespace

TEST(ItemForms, EachClassOpensItsForm)
{
    CItemContext context;
    struct Case {
        // Held through the base class, so the host has to pick the form from the object's actual
        // class.
        std::unique_ptr<EEXStageTreeItem> element;
        int32_t resource;
        const char* caption;
    };
    // The unique_ptr makes a case movable but not copyable. A braced list for the vector would
    // copy its elements, so the cases are pushed one at a time.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<EEXInfoItem>(), 164, "Item"});
    cases.push_back({std::make_unique<EEXContractButton>(), 187, "Button"});
    // Slide and slide sequence share the caption "Dialog", so only the resource number tells their
    // forms apart.
    cases.push_back({std::make_unique<EEXSlide>(), 231, "Dialog"});
    cases.push_back({std::make_unique<EEXSlideSequence>(), 230, "Dialog"});
    for (Case& c : cases)
        ExpectHostOpens(*c.element, context.Context(), c.resource, c.caption);
}

TEST(ItemForms, TheInputFieldsFollowInputAndAreStoredWhileHidden)
{
    CItemContext context;
    // The input-only fields get recognisable values while input stays off, so a field that lost
    // its value by being hidden would show up after OK.
    EEXInfoItem item;
    item.variable = "x";
    item.min = "0";
    item.max = "10";
    item.defaultvalue = "5";
    item.eventtime = "when";
    item.showdefault = 1;
    item.emptyallowed = 1;
    item.SetId(4);
    CItemForm form(item, context.Context());
    form.Open();
    CFormValues& v = form.Values();
    for (int32_t id : kInputOnly)
        EXPECT_FALSE(v.IsShown(id)) << id;
    v.SetChecked(CItemForm::idInput, true);
    // The box is switched on and off again to show that the fields follow it in both directions.
    form.OnControlChanged(CItemForm::idInput);
    for (int32_t id : kInputOnly)
        EXPECT_TRUE(v.IsShown(id)) << id;
    v.SetChecked(CItemForm::idInput, false);
    form.OnControlChanged(CItemForm::idInput);
    for (int32_t id : kInputOnly)
        EXPECT_FALSE(v.IsShown(id)) << id;

    CShownMessages shown;
    // The maximum is typed while its field is hidden, since input was unchecked just above.
    ASSERT_TRUE(TypeAndOk(form, {{CItemForm::idLabel, "Your value"},
                                 {CItemForm::idMaximum, "20"},
                                 {CItemForm::idLayout, "0.01"}}))
        << (shown.Shown().empty() ? "" : shown.Shown()[0]);
    EXPECT_EQ(item.label, "Your value");
    EXPECT_EQ(item.format, "0.01");
    EXPECT_EQ(item.input, 0);
    EXPECT_EQ(item.min, "0");
    EXPECT_EQ(item.max, "20") << "typed into a hidden field, stored";
    EXPECT_EQ(item.defaultvalue, "5");
    EXPECT_EQ(item.eventtime, "when");
    EXPECT_EQ(item.showdefault, 1);
    EXPECT_EQ(item.emptyallowed, 1);
    EXPECT_EQ(item.GetId(), 4);

    // An input item opens with its fields shown.
    item.input = 1;
    // A new form on the changed item shows that visibility is worked out from the stored flag when
    // the form opens, without a click.
    CItemForm reopened(item, context.Context());
    reopened.Open();
    for (int32_t id : kInputOnly)
        EXPECT_TRUE(reopened.Values().IsShown(id)) << id;
}

TEST(ItemForms, ARefusedItemLeavesItAsItWas)
{
    CItemContext context;
    EEXInfoItem item;
    item.variable = "x";
    CItemForm form(item, context.Context());
    form.Open();
    CShownMessages shown;
    // Two edits go in together: input is a valid change by itself, but it makes the empty variable
    // name an error, so both must be held back.
    EXPECT_FALSE(TypeAndOk(form, {{CItemForm::idInput, "1"}, {CItemForm::idVariable, ""}}));
    // Exactly one message is required before the first one is read.
    ASSERT_EQ(shown.Shown().size(), 1u);
    // Searched for instead of compared, so the message may contain more than this sentence.
    EXPECT_NE(shown.Shown()[0].find("Input variables must have a name."), std::string::npos);
    EXPECT_EQ(item.input, 0);
    EXPECT_EQ(item.variable, "x");
}

TEST(ItemForms, ButtonRadioGroupsAndColours)
{
    using B = CButtonForm;
    struct Case {
        // Two stored flags stand behind one group of three buttons: terminate for yes,
        // doNotTerminate for no, and neither for normal.
        int32_t terminate;
        int32_t doNotTerminate;
        // Says whether the stored colour counts; at 0 the form opens as automatic whatever the
        // colour is.
        int32_t special;
        int32_t colour;
        int32_t openLeave;  // the radio indices the form opens with
        int32_t openColour;
        int32_t pickLeave;  // what the user picks
        int32_t pickColour;
        int32_t terminateAfter;  // the stored values
        int32_t doNotTerminateAfter;
        int32_t specialAfter;
        int32_t colourAfter;
    };
    // In the third row the colour 77 is ignored because special is 0, so the form opens as
    // automatic; picking yes and red then stores 1, 0, 1 and kButtonColorRed. The last row opens
    // 12345 as gray, and an OK without a new choice replaces it with kButtonColorGray.
    const Case cases[] = {
        // Both leave flags set open as "No" and store only "donotterminatestage".
        {1, 1, 0, 0, leaveStageNo, buttonColorAutomatic, leaveStageNo, buttonColorAutomatic, 0, 1,
         0, 0},
        {1, 0, 0, 0, leaveStageYes, buttonColorAutomatic, leaveStageNormal, buttonColorAutomatic, 0,
         0, 0, 0},
        {0, 0, 0, 77, leaveStageNormal, buttonColorAutomatic, leaveStageYes, buttonColorRed, 1, 0,
         1, kButtonColorRed},
        // Gray opens as gray; Automatic clears the special colour and keeps the stored one.
        {0, 0, 1, kButtonColorGray, leaveStageNormal, buttonColorGray, leaveStageNormal,
         buttonColorAutomatic, 0, 0, 0, kButtonColorGray},
        {0, 0, 1, kButtonColorRed, leaveStageNormal, buttonColorRed, leaveStageNormal,
         buttonColorGray, 0, 0, 1, kButtonColorGray},
        // Any colour but red is gray.
        {0, 0, 1, 12345, leaveStageNormal, buttonColorGray, leaveStageNormal, buttonColorGray, 0, 0,
         1, kButtonColorGray},
    };
    for (const Case& c : cases) {
        // Marks a failing row by its inputs; the second row, for example, gives 0 * 100 + 1 * 10 +
        // 0 = 10.
        SCOPED_TRACE(c.colour * 100 + c.terminate * 10 + c.doNotTerminate);
        CItemContext context;
        EEXContractButton button;
        button.terminatestage = c.terminate;
        button.donotterminatestage = c.doNotTerminate;
        button.specialbuttoncolor = c.special;
        button.buttoncolor = c.colour;
        B form(button, context.Context());
        form.Open();
        EXPECT_EQ(form.Values().GetRadio(B::idLeaveNormal), c.openLeave);
        EXPECT_EQ(form.Values().GetRadio(B::idAutomatic), c.openColour);
        CShownMessages shown;
        // Radio choices are typed as the text of their index, hence the conversion.
        ASSERT_TRUE(TypeAndOk(form, {{B::idLeaveNormal, std::to_string(c.pickLeave)},
                                     {B::idAutomatic, std::to_string(c.pickColour)}}))
            << (shown.Shown().empty() ? "" : shown.Shown()[0]);
        // Both flags are checked after every OK, because choosing one answer must also clear the
        // flag of the other.
        EXPECT_EQ(button.terminatestage, c.terminateAfter);
        EXPECT_EQ(button.donotterminatestage, c.doNotTerminateAfter);
        EXPECT_EQ(button.specialbuttoncolor, c.specialAfter);
        EXPECT_EQ(button.buttoncolor, c.colourAfter);
    }
}

TEST(ItemForms, ButtonStoresFieldByFieldAndKeepsItsChildren)
{
    using B = CButtonForm;
    CItemContext context;
    EEXContractButton button;
    // The checker is a child that the form has no field for. It survives only if OK writes single
    // fields into the button and does not replace the button as a whole.
    button.m_checkers.Add(std::make_unique<EEXChecker>());
    B form(button, context.Context());
    form.Open();
    ASSERT_TRUE(TypeAndOk(form, {{B::idName, "Accept"},
                                 {B::idNoRecord, "1"},
                                 {B::idClearInput, "1"},
                                 {B::idEventTime, "clicked"}}));
    EXPECT_EQ(button.m_name, "Accept");
    EXPECT_EQ(button.norecordmadeorselected, 1);
    EXPECT_EQ(button.clearinputafterok, 1);
    EXPECT_EQ(button.eventtime, "clicked");
    EXPECT_EQ(button.m_checkers.GetSize(), 1);
}

TEST(ItemForms, TheSlideDurationUnitFollowsTheEnclosingSlideShow)
{
    struct Case {
        int path;  // 0 no path, 1 an empty path, 2 a slide show, 3 a slide show inside a slide show
        int32_t vsync;
        const char* unit;
    };
    // In the third row the outer show has vsync 1 and the inner one 0, and the answer is "frames".
    // In the last two rows vsync is 1 as well, but the form cannot reach the show, so the unit
    // falls back to "seconds".
    const Case cases[] = {
        {2, 1, "frames"}, {2, 0, "seconds"}, {3, 1, "frames"}, {0, 1, "seconds"}, {1, 1, "seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path * 10 + c.vsync);
        CItemContext context;
        EEXSlideShowWindow outer;
        outer.vsync = c.vsync;
        EEXSlideShowWindow inner;  // "vsync" 0: the outermost one counts
        EEXSlideSequence sequence;
        // Optionals let a scope be entered on a condition and still last until the end of the
        // round. They are destroyed in reverse order, so the second leaves the path before the
        // first, and both go before the elements declared above them.
        std::optional<EEXStageTreeItemPathScope> first;
        std::optional<EEXStageTreeItemPathScope> second;
        if (c.path >= 2)
            first.emplace(&context.m_path, outer);
        // The casts give both branches one type, the common base; the conditional operator would
        // not find it by itself for two different derived classes.
        second.emplace(&context.m_path, c.path == 3 ? static_cast<EEXStageTreeItem&>(inner)
                                                    : static_cast<EEXStageTreeItem&>(sequence));
        // A separate copy, so that its path can be set to null without touching the shared
        // context.
        CElementEditContext given = context.Context();
        if (c.path == 0)
            given.path = nullptr;
        else if (c.path == 1) {
            // Ending the scope takes the sequence off again, which leaves a path that exists but
            // holds nothing, in contrast to the null path above.
            second.reset();
        }
        EEXSlide slide;
        CSlideForm form(slide, given);
        form.Open();
        EXPECT_EQ(form.Values().Get(CSlideForm::idUnit), c.unit);
    }
}

TEST(ItemForms, SlideAndSlideSequenceStoreTheirFields)
{
    CItemContext context;
    // Adds a declared table so that the list has an entry beyond those the fixture brings along.
    context.m_edit.m_genParam.m_tables.Add(std::make_unique<EEXDatabaseInfo>("pictures"));
    EEXSlideShowWindow show;
    // The scope lasts to the end of the test, so both forms below are opened inside this slide
    // show.
    EEXStageTreeItemPathScope inShow(&context.m_path, show);

    EEXSlideSequence sequence;
    // "subjects" is not among the entries offered, so the list opens with nothing chosen although
    // the sequence has a table stored.
    sequence.table = "subjects";
    CSlideSequenceForm sequenceForm(sequence, context.Context());
    sequenceForm.Open();
    EXPECT_EQ(sequenceForm.Descriptor().FindRow(CSlideSequenceForm::idTable)->m_entries,
              (std::vector<std::string>{"contracts", "pictures"}));
    EXPECT_EQ(sequenceForm.Values().Get(CSlideSequenceForm::idTable), "");
    // Collects for both forms. The first OK must succeed before the slide form is reached.
    CShownMessages shown;
    ASSERT_TRUE(TypeAndOk(sequenceForm, {{CSlideSequenceForm::idName, "Pictures"},
                                         {CSlideSequenceForm::idTable, "contracts"},
                                         {CSlideSequenceForm::idCondition, "TRUE"},
                                         {CSlideSequenceForm::idRepetition, "2"}}))
        << (shown.Shown().empty() ? "" : shown.Shown()[0]);
    EXPECT_EQ(sequence.m_name, "Pictures");
    EXPECT_EQ(sequence.table, "contracts");
    EXPECT_EQ(sequence.condition, "TRUE");
    // The repetition is kept as the text that was typed, not as a number.
    EXPECT_EQ(sequence.repetition, "2");

    EEXSlide slide;
    CSlideForm slideForm(slide, context.Context());
    slideForm.Open();
    // The duration is stored as text too, and the display condition uses the global g, which the
    // edit tables know.
    ASSERT_TRUE(TypeAndOk(slideForm, {{CSlideForm::idName, "First"},
                                      {CSlideForm::idDuration, "2.5"},
                                      {CSlideForm::idDisplayCondition, "g > 1"}}))
        << (shown.Shown().empty() ? "" : shown.Shown()[0]);
    EXPECT_EQ(slide.m_name, "First");
    EXPECT_EQ(slide.duration, "2.5");
    EXPECT_EQ(slide.displaycondition, "g > 1");
}
