// The plot box and plot element forms and the colour and font pickers, without a screen: the plot
// input's event and action rules, its key and modifier bits, the axis radio, the rectangle's
// picture options, the pickers through a scripted picker, and the OK rules (the element check on
// a copy, the plot box leaving its plot items).

#include "DialogTestSupport.h"

#include "dialogs/DialogHost.h"
#include "dialogs/Pickers.h"
#include "dialogs/PlotForms.h"
#include "treatment/elements/DatabaseInfo.h"

#include <algorithm>
#include <optional>

namespace {
// The editing context of a plot element: the default treatment's tables and declarations, no
// element path.
struct CPlotContext {
    // Context() hands out pointers into this member, so a CPlotContext has to be declared before
    // the forms that use it and outlive them. Tables added to it before a form is opened are
    // visible to that form.
    CEditTables m_edit;
    CElementEditContext Context()
    {
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};

// Pickers that answer by script and remember what they were given.
class CScriptedPickers : public IPickers {
public:
    // The initial colour is recorded before the answer is given, so a cancelled call is counted
    // too. On Cancel, chosen is left as it was and the result is false.
    bool PickColour(int32_t initial, int32_t& chosen) override
    {
        m_initialColours.push_back(initial);
        if (!m_colour)
            return false;
        chosen = *m_colour;
        return true;
    }
    // Works like PickColour and also records the height, which lets a test see what the form asked
    // for without a font dialog.
    bool PickFont(const std::string& faceName, int32_t height, std::string& chosenFace) override
    {
        m_faces.push_back(faceName);
        m_heights.push_back(height);
        if (!m_face)
            return false;
        chosenFace = *m_face;
        return true;
    }

    std::optional<int32_t> m_colour;  // none: Cancel
    std::optional<std::string> m_face;
    std::vector<int32_t> m_initialColours;
    std::vector<std::string> m_faces;
    std::vector<int32_t> m_heights;
};

// Red is in the lowest byte, then green, then blue: Rgb(0, 128, 255) is 128 * 256 + 255 * 65536 =
// 16744448. Each part must lie in 0 to 255, or it would spill into its neighbour.
int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
}  // namespace

// ---- Plot input ---------------------------------------------------------------------------------

TEST(PlotInputForm, EventClicksMoveTheActionAndEnableWhatTheEventAllows)
{
    using F = CPlotInputForm;
    struct Case {
        const char* what;
        int32_t storedEvent;
        int32_t storedAction;
        int32_t clickedEvent;  // the radio button's id
        int32_t action;
        bool keyShown, tableShown, newEnabled, selectEnabled, dragEnabled;
    };
    // A mouse click event allows all three actions, a key allows new and select, and entering or
    // leaving allows select alone. The action moves only when the new event forbids it: drag
    // becomes new on a key, new becomes select on entering, while select stays through every
    // change. The table list is shown with the action new.
    const Case cases[] = {
        {"key, then mouse enters", plotEventKeyPressed, plotInputNew, F::idMouseEnters,
         plotInputSelect, false, false, false, true, false},
        {"left click with drag, then key", plotEventLeftClick, plotInputDrag, F::idKey,
         plotInputNew, true, true, true, true, false},
        {"key with select, then left click", plotEventKeyPressed, plotInputSelect, F::idLeftClick,
         plotInputSelect, false, false, true, true, true},
        {"left click, then mouse leaves", plotEventLeftClick, plotInputNew, F::idMouseLeaves,
         plotInputSelect, false, false, false, true, false},
        {"mouse enters, then right click", plotEventMouseEnter, plotInputSelect, F::idRightClick,
         plotInputSelect, false, false, true, true, true},
        {"right click with new, then key", plotEventRightClick, plotInputNew, F::idKey,
         plotInputNew, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlotContext context;
        EEXPlotInput input;
        input.event = c.storedEvent;
        input.action = c.storedAction;
        F form(input, context.Context());
        form.Open();
        CFormValues& v = form.Values();
        // A radio group is set by the position of the button, whereas the change handler takes the
        // id of the button. This list gives the order of the event buttons, so idKey becomes index
        // 2.
        const int32_t order[] = {F::idLeftClick, F::idRightClick, F::idKey, F::idMouseEnters,
                                 F::idMouseLeaves};
        const int32_t index = static_cast<int32_t>(
            std::find(std::begin(order), std::end(order), c.clickedEvent) - std::begin(order));
        // The choice is set before the handler is called, so that the handler finds the new event
        // already selected, as after a real click.
        v.SetRadio(F::idLeftClick, index);
        form.OnControlChanged(c.clickedEvent);
        // The group is addressed through its first button, idNew, and its index is compared
        // directly with the stored action codes.
        EXPECT_EQ(v.GetRadio(F::idNew), c.action);
        EXPECT_EQ(v.IsShown(F::idKeyText), c.keyShown);
        EXPECT_EQ(v.IsShown(F::idTable), c.tableShown);
        EXPECT_EQ(v.IsEnabled(F::idNew), c.newEnabled);
        EXPECT_EQ(v.IsEnabled(F::idSelect), c.selectEnabled);
        EXPECT_EQ(v.IsEnabled(F::idDrag), c.dragEnabled);
    }
}

TEST(PlotInputForm, OpeningFollowsTheStoredEventWithoutMovingTheAction)
{
    using F = CPlotInputForm;
    CPlotContext context;
    EEXPlotInput input;
    input.event = plotEventKeyPressed;
    // Drag together with a key is a pair that clicking would not leave behind. Opening must show
    // it as stored: the drag button is disabled but still chosen, and the drag panel is visible.
    input.action = plotInputDrag;
    F form(input, context.Context());
    form.Open();
    const CFormValues& v = form.Values();
    EXPECT_TRUE(v.IsShown(F::idKeyText));
    EXPECT_FALSE(v.IsEnabled(F::idDrag));
    EXPECT_EQ(v.GetRadio(F::idNew), plotInputDrag) << "only a click moves the action";
    EXPECT_TRUE(v.IsShown(F::idSnapProgram));
}

TEST(PlotInputForm, EachActionShowsItsPanel)
{
    using F = CPlotInputForm;
    const int32_t drag[] = {F::idFrameDrag,      F::idSnapX0,     F::idSnapY0,
                            F::idSnapX,          F::idSnapY,      F::idSnapXCorrected,
                            F::idSnapYCorrected, F::idSnapProgram};
    struct Case {
        int32_t clicked;
        int32_t action;
        bool frameNew, frameSelect, table, variables, dragControls;
    };
    const Case cases[] = {
        {F::idNew, plotInputNew, true, false, true, true, false},
        {F::idSelect, plotInputSelect, false, true, false, true, false},
        {F::idDrag, plotInputDrag, false, false, false, false, true},
    };
    // One form serves all the cases, so each click must also hide the panel of the one before.
    // Going from select to drag, for example, has to take away the two variable fields.
    CPlotContext context;
    EEXPlotInput input;
    F form(input, context.Context());
    form.Open();
    CFormValues& v = form.Values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        v.SetRadio(F::idNew, c.action);
        form.OnControlChanged(c.clicked);
        EXPECT_EQ(v.IsShown(F::idFrameNew), c.frameNew);
        EXPECT_EQ(v.IsShown(F::idFrameSelect), c.frameSelect);
        EXPECT_EQ(v.IsShown(F::idTable), c.table);
        EXPECT_EQ(v.IsShown(F::idXVariable), c.variables);
        EXPECT_EQ(v.IsShown(F::idYVariable), c.variables);
        for (const int32_t id : drag)
            EXPECT_EQ(v.IsShown(id), c.dragControls) << id;
    }
}

TEST(PlotInputForm, OkStoresTheKeyAndTheModifierBits)
{
    using F = CPlotInputForm;
    struct Case {
        const char* keyText;
        bool shift, alt, ctrl;
        char key;
        int32_t modifiers;
    };
    // The modifiers add up from Shift 1, Alt 2 and Ctrl 4, so Shift with Ctrl gives 5 and all
    // three give 7. The key is the first character that is not blank: " \tx" gives x and "ab"
    // gives a. Without such a character the key is a space. The case of the letter is kept.
    const Case cases[] = {
        {"  ", true, false, true, ' ', 5}, {"ab", false, false, false, 'a', 0},
        {"", false, true, false, ' ', 2},  {" \tx", true, true, true, 'x', 7},
        {"Q", true, false, false, 'Q', 1}, {"z ", false, false, true, 'z', 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyText);
        CPlotContext context;
        EEXPlotInput input;
        input.event = plotEventKeyPressed;
        input.key = 'k';
        input.keymodifier = 0;
        // Neither this value nor the id below is typed. Both have to come back unchanged from the
        // copy on which the form checks the element.
        input.m_reserved = 9;
        input.SetId(12);
        F form(input, context.Context());
        form.Open();
        EXPECT_EQ(form.Values().Get(F::idKeyText), "k") << "the key loads as a one-letter text";
        CFormValues& v = form.Values();
        // The checks are set after Open, because opening fills the values from the stored element
        // and would replace them.
        v.SetChecked(F::idShift, c.shift);
        v.SetChecked(F::idAlt, c.alt);
        v.SetChecked(F::idCtrl, c.ctrl);
        ASSERT_TRUE(TypeAndOk(form, {{F::idKeyText, c.keyText}, {F::idUseIf, "x > 0"}}));
        EXPECT_EQ(input.key, c.key);
        EXPECT_EQ(input.keymodifier, c.modifiers);
        EXPECT_EQ(input.displaycondition, "x > 0");
        EXPECT_EQ(input.GetId(), 12);
        EXPECT_EQ(input.m_reserved, 9) << "kept through the copy";
    }
}

TEST(PlotInputForm, ModifierBitsLoadIntoTheThreeChecks)
{
    using F = CPlotInputForm;
    CPlotContext context;
    EEXPlotInput input;
    // Shift and Ctrl without Alt: the missing bit shows that each check box looks at its own bit
    // and not just at whether any modifier is stored.
    input.keymodifier = keyModifierShift | keyModifierCtrl;
    F form(input, context.Context());
    form.Open();
    EXPECT_TRUE(form.Values().IsChecked(F::idShift));
    EXPECT_FALSE(form.Values().IsChecked(F::idAlt));
    EXPECT_TRUE(form.Values().IsChecked(F::idCtrl));
}

TEST(PlotInputForm, ARefusedCheckLeavesTheInputAsItWas)
{
    using F = CPlotInputForm;
    CPlotContext context;
    CShownMessages shown;
    EEXPlotInput input;
    input.xvariable = "px";
    input.yvariable = "py";
    F form(input, context.Context());
    form.Open();
    EXPECT_FALSE(TypeAndOk(form, {{F::idXVariable, ""}}));
    ASSERT_EQ(shown.Shown().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the first line of the
    // message and leaves the text after it open.
    EXPECT_EQ(shown.Shown()[0].rfind("Error: You must set the x variable.\n", 0), 0u)
        << shown.Shown()[0];
    EXPECT_EQ(input.xvariable, "px");
    // The new x is valid and the y is not, because a name cannot start with a digit. The x must
    // still not reach the input: a single failing field holds back all of them.
    EXPECT_FALSE(TypeAndOk(form, {{F::idXVariable, "newx"}, {F::idYVariable, "1y"}}));
    EXPECT_EQ(input.xvariable, "px");
    // The same form passes after two refusals, so a failed check leaves it usable.
    EXPECT_TRUE(TypeAndOk(form, {{F::idXVariable, "newx"}, {F::idYVariable, "newy"}}));
    EXPECT_EQ(input.xvariable, "newx");
}

TEST(PlotTableLists, TheGraphListsRecordTablesAndTheInputAlsoSubjects)
{
    CPlotContext context;
    // Added before the forms open, since their table lists are filled from the context's tables.
    context.m_edit.m_genParam.m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    EEXPlotGraph graph;
    // The graph does not offer "subjects", so the stored name finds no entry in the list and the
    // choice comes up empty.
    graph.table = "subjects";
    CPlotGraphForm graphForm(graph, context.Context());
    graphForm.Open();
    const CFormRow* list = graphForm.Descriptor().FindRow(CPlotGraphForm::idTable);
    // The row belongs to the form's descriptor. The test has to stop here if it is missing, as the
    // next line reads through the pointer.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_entries, (std::vector<std::string>{"contracts", "offers"}));
    EXPECT_EQ(graphForm.Values().Get(CPlotGraphForm::idTable), "") << "not offered: none chosen";

    EEXPlotInput input;
    input.table = "offers";
    CPlotInputForm inputForm(input, context.Context());
    inputForm.Open();
    list = inputForm.Descriptor().FindRow(CPlotInputForm::idTable);
    ASSERT_NE(list, nullptr);
    // The input form puts "subjects" in front of the same record tables, which is the difference
    // from the graph's list above.
    EXPECT_EQ(list->m_entries, (std::vector<std::string>{"subjects", "contracts", "offers"}));
    EXPECT_EQ(inputForm.Values().Get(CPlotInputForm::idTable), "offers");
}

// ---- Axis, rectangle, text, graph ---------------------------------------------------------------

TEST(PlotAxisForm, YShowsTheSecondRadioAndTheFirstStoresX)
{
    using F = CPlotAxisForm;
    CPlotContext context;
    EEXPlotAxis axis;
    axis.axis = plotAxisY;
    F form(axis, context.Context());
    form.Open();
    // The radio is compared with the choice constants and the element with the plotAxis constants;
    // the form translates between the two when loading and when storing.
    EXPECT_EQ(form.Values().GetRadio(F::idXAxis), F::choiceYAxis);
    form.Values().SetRadio(F::idXAxis, F::choiceXAxis);
    ASSERT_TRUE(TypeAndOk(form, {{F::idFrom, "0"}, {F::idTo, "10"}, {idLineColor, "rgb(1,0,0)"}}));
    EXPECT_EQ(axis.axis, plotAxisX);
    EXPECT_EQ(axis.from, "0");
    EXPECT_EQ(axis.to, "10");
    EXPECT_EQ(axis.linecolor, "rgb(1,0,0)");

    // A second form on the stored element tests the way back from X to Y. Nothing is typed, so the
    // from, to and colour texts of the first OK must load and pass the check again.
    F again(axis, context.Context());
    again.Open();
    again.Values().SetRadio(F::idXAxis, F::choiceYAxis);
    ASSERT_TRUE(again.OnOK());
    EXPECT_EQ(axis.axis, plotAxisY);
}

TEST(PlotRectForm, PictureOptionsFollowCenteredAndResizeToFit)
{
    using F = CPlotRectForm;
    // One click and the full state expected after it. The field checked is the new state of the
    // clicked box; the opening step has no click and ignores it.
    struct Step {
        int32_t clicked;  // 0: opening
        bool checked;
        bool resize, maintain, centered;                       // checked
        bool resizeEnabled, maintainEnabled, centeredEnabled;  // enabled
    };
    struct Case {
        const char* what;
        int32_t resize, maintain, centered;  // stored
        std::vector<Step> steps;
    };
    // Centered and resize to fit exclude each other: while one is checked the other is disabled.
    // Maintaining the aspect ratio is enabled only while resize is checked, and unchecking resize
    // clears it too. In "resize stored" the first click therefore turns off both boxes at once and
    // frees centered again.
    const Case cases[] = {
        {"centered stored",
         0,
         0,
         1,
         {{0, false, false, false, true, false, false, true},
          {F::idCentered, false, false, false, false, true, false, true},
          {F::idResizeToFit, true, true, false, false, true, true, false}}},
        {"resize stored",
         1,
         1,
         0,
         {{0, false, true, true, false, true, true, false},
          {F::idResizeToFit, false, false, false, false, true, false, true},
          {F::idCentered, true, false, false, true, false, false, true},
          {F::idCentered, false, false, false, false, true, false, true}}},
        {"nothing stored",
         0,
         0,
         0,
         {{0, false, false, false, false, true, false, true},
          {F::idResizeToFit, true, true, false, false, true, true, false},
          {F::idMaintainAspectRatio, true, true, true, false, true, true, false},
          {F::idResizeToFit, false, false, false, false, true, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlotContext context;
        EEXPlotRect rect;
        rect.resizetofit = c.resize;
        rect.maintainaspectratio = c.maintain;
        rect.centered = c.centered;
        F form(rect, context.Context());
        form.Open();
        CFormValues& v = form.Values();
        // The steps build on one another in one open form, so each expected state depends on the
        // clicks before it and their order matters.
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.clicked);
            if (s.clicked != 0) {
                v.SetChecked(s.clicked, s.checked);
                form.OnControlChanged(s.clicked);
            }
            EXPECT_EQ(v.IsChecked(F::idResizeToFit), s.resize);
            EXPECT_EQ(v.IsChecked(F::idMaintainAspectRatio), s.maintain);
            EXPECT_EQ(v.IsChecked(F::idCentered), s.centered);
            EXPECT_EQ(v.IsEnabled(F::idResizeToFit), s.resizeEnabled);
            EXPECT_EQ(v.IsEnabled(F::idMaintainAspectRatio), s.maintainEnabled);
            EXPECT_EQ(v.IsEnabled(F::idCentered), s.centeredEnabled);
        }
    }
}

TEST(PlotElementForms, OkWritesTheValuesOrShowsTheCheckAndChangesNothing)
{
    CPlotContext context;
    CShownMessages shown;
    {
        EEXPlotRect rect;
        CPlotRectForm form(rect, context.Context());
        form.Open();
        // x alone is one horizontal entry where exactly two are needed. The next attempt adds the
        // width, which makes two, and passes.
        EXPECT_FALSE(TypeAndOk(form, {{CPlotRectForm::idX, "1"}}));
        // The messages are collected over all three blocks, so the last one belongs to the attempt
        // just made.
        EXPECT_EQ(shown.Shown().back(),
                  "Error. Exactly two entries of x, width, left and right have to be specified.");
        EXPECT_EQ(rect.x, "");
        ASSERT_TRUE(TypeAndOk(form, {{CPlotRectForm::idX, "1"},
                                     {CPlotRectForm::idWidth, "2"},
                                     {CPlotRectForm::idTop, "3"},
                                     {CPlotRectForm::idBottom, "x"},
                                     {CPlotRectForm::idPicture, "a.png"},
                                     {idPlotName, "r"}}));
        EXPECT_EQ(rect.x, "1");
        EXPECT_EQ(rect.width, "2");
        EXPECT_EQ(rect.bottom, "x");
        EXPECT_EQ(rect.picture, "a.png");
        EXPECT_EQ(rect.m_name, "r");
    }
    {
        EEXPlotText text;
        CPlotTextForm form(text, context.Context());
        form.Open();
        // "1 + 1" is a well-formed expression but yields a number; the bold field needs a
        // condition such as "x > 0".
        EXPECT_FALSE(TypeAndOk(form, {{CPlotTextForm::idBold, "1 + 1"}}));
        EXPECT_EQ(text.bold, "");
        form.Values().SetRadio(CPlotTextForm::idAlignLeft, alignRight);
        form.Values().SetRadio(CPlotTextForm::idAlignTop, alignBottom);
        ASSERT_TRUE(TypeAndOk(form, {{CPlotTextForm::idBold, "x > 0"},
                                     {CPlotTextForm::idText, "hello"},
                                     {idPlotDisplayCondition, "g > 1"}}));
        EXPECT_EQ(text.bold, "x > 0");
        EXPECT_EQ(text.text, "hello");
        EXPECT_EQ(text.horizontalalignment, alignRight);
        EXPECT_EQ(text.verticalalignment, alignBottom);
        EXPECT_EQ(text.displaycondition, "g > 1");
    }
    {
        EEXPlotPoint point;
        CPlotPointForm form(point, context.Context());
        form.Open();
        // The size of a fresh point is "5". An empty text is refused, and the default must still
        // be there afterwards.
        EXPECT_FALSE(TypeAndOk(form, {{CPlotPointForm::idSize, ""}}));
        EXPECT_EQ(point.size, "5");
        form.Values().SetChecked(CPlotPointForm::idIsStar, true);
        ASSERT_TRUE(TypeAndOk(form, {{CPlotPointForm::idSize, "7"},
                                     {CPlotPointForm::idX, "x"},
                                     {idFillColor, "rgb(0,1,0)"}}));
        EXPECT_EQ(point.size, "7");
        EXPECT_EQ(point.isstar, 1);
        EXPECT_EQ(point.fillcolor, "rgb(0,1,0)");
    }
}

// ---- Pickers ------------------------------------------------------------------------------------

TEST(ColourPicker, TheChosenColourIsWrittenAsRgbAndCancelChangesNothing)
{
    struct Case {
        const char* text;
        int32_t preselected;
        std::optional<int32_t> chosen;
        const char* written;
    };
    // Each part is scaled between 0 to 1 and 0 to 255 and rounded: 0.5 * 255 = 127.5 preselects
    // 128, and 128 / 255 is written as 0.50. For Rgb(1, 2, 3) the quotients are about 0.004, 0.008
    // and 0.012, hence 0.00, 0.01 and 0.01. An empty or unreadable text preselects 0, which is
    // black. Cancel keeps the old text as typed, without reformatting it.
    const Case cases[] = {
        {"", 0, Rgb(255, 0, 0), "rgb(1.00,0.00,0.00)"},
        {"rgb(0.5,0,0)", Rgb(128, 0, 0), Rgb(128, 0, 0), "rgb(0.50,0.00,0.00)"},
        {"rgb(0,0,1)", Rgb(0, 0, 255), Rgb(0, 128, 255), "rgb(0.00,0.50,1.00)"},
        {"no colour (", 0, Rgb(1, 2, 3), "rgb(0.00,0.01,0.01)"},
        {"rgb(0,1,0)", Rgb(0, 255, 0), std::nullopt, "rgb(0,1,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPlotContext context;
        CShownMessages shown;
        CScriptedPickers pickers;
        // The scope installs the pickers for its own lifetime. It is declared after them, so it
        // ends first and no pointer to a destroyed object stays installed.
        const CPickersScope scope(&pickers);
        pickers.m_colour = c.chosen;
        EEXPlotLine line;
        line.linecolor = c.text;
        CPlotLineForm form(line, context.Context());
        form.Open();
        form.OnButton(idLineColorButton);
        // Exactly one call is required before its entry is read, so an unanswered button stops the
        // case here.
        ASSERT_EQ(pickers.m_initialColours.size(), 1u);
        EXPECT_EQ(pickers.m_initialColours[0], c.preselected);
        EXPECT_EQ(form.Values().Get(idLineColor), c.written);
        EXPECT_EQ(line.linecolor, c.text) << "the element changes only on OK";
    }
}

TEST(ColourPicker, EveryColourButtonWritesItsOwnEdit)
{
    CPlotContext context;
    CScriptedPickers pickers;
    const CPickersScope scope(&pickers);
    // Every button gets the same blue, so a wrong target shows as blue in the wrong field or as a
    // missing blue in the right one.
    pickers.m_colour = Rgb(0, 0, 255);
    const char* blue = "rgb(0.00,0.00,1.00)";
    EEXPlotGraph graph;
    CPlotGraphForm graphForm(graph, context.Context());
    graphForm.Open();
    // In the graph form the common line colour button serves the connection colour. The fill
    // colour must still be empty after it.
    graphForm.OnButton(idLineColorButton);
    EXPECT_EQ(graphForm.Values().Get(CPlotGraphForm::idConnectionColor), blue);
    EXPECT_EQ(graphForm.Values().Get(idFillColor), "");
    graphForm.OnButton(idFillColorButton);
    EXPECT_EQ(graphForm.Values().Get(idFillColor), blue);

    EEXPlotText text;
    CPlotTextForm textForm(text, context.Context());
    textForm.Open();
    textForm.OnButton(CPlotTextForm::idTextColorButton);
    EXPECT_EQ(textForm.Values().Get(CPlotTextForm::idTextColor), blue);
    // The last recorded colour is the one the text form passed in, which comes from the default
    // colour of a fresh text.
    ASSERT_EQ(pickers.m_initialColours.back(), 0) << "rgb(0,0,0) preselects black";

    EEXPlotWindow box;
    CPlotBoxForm boxForm(box, context.Context());
    boxForm.Open();
    // The plot box has fill colour ids of its own, apart from the ones that the graph above uses.
    boxForm.OnButton(CPlotBoxForm::idFillColorButton);
    EXPECT_EQ(boxForm.Values().Get(CPlotBoxForm::idFillColor), blue);
}

TEST(FontPicker, StartsFromTheFaceNameAtHeight24AndWritesOnlyTheFace)
{
    struct Case {
        std::string text;
        std::string given;
        std::optional<std::string> chosen;
        std::string written;
    };
    // Longer than the picker is given: the form cuts the face name to its first 31 characters, so
    // 40 letters arrive as 31. Only the name passed on is shortened here; the field changes when a
    // face is chosen.
    const std::string longName(40, 'F');
    const Case cases[] = {
        {"Arial", "Arial", "Courier New", "Courier New"},
        {"", "", "Times", "Times"},
        {longName, longName.substr(0, 31), "Arial", "Arial"},
        {"Arial", "Arial", std::nullopt, "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPlotContext context;
        CScriptedPickers pickers;
        const CPickersScope scope(&pickers);
        pickers.m_face = c.chosen;
        EEXPlotText text;
        text.font = c.text;
        // The size of 12 differs from the height of 24 expected below, which shows that the
        // picker's height does not come from the element. Size and bold are also checked to remain
        // as they were after a choice.
        text.fontsize = "12";
        text.bold = "TRUE";
        CPlotTextForm form(text, context.Context());
        form.Open();
        form.OnButton(CPlotTextForm::idFontButton);
        ASSERT_EQ(pickers.m_faces.size(), 1u);
        EXPECT_EQ(pickers.m_faces[0], c.given);
        EXPECT_EQ(pickers.m_heights[0], 24);
        EXPECT_EQ(form.Values().Get(CPlotTextForm::idFont), c.written);
        EXPECT_EQ(form.Values().Get(CPlotTextForm::idFontSize), "12");
        EXPECT_EQ(form.Values().Get(CPlotTextForm::idBold), "TRUE");
    }
}

TEST(Pickers, WithoutInstalledPickersAButtonDoesNothing)
{
    CPlotContext context;
    EEXPlotLine line;
    line.linecolor = "rgb(1,0,0)";
    CPlotLineForm form(line, context.Context());
    form.Open();
    // No scope is open in this test, so there is nobody to ask for a colour. This relies on the
    // scopes of other tests having removed their pickers. The press with another id that follows
    // must leave the field alone as well.
    form.OnButton(idLineColorButton);
    form.OnButton(4711);
    EXPECT_EQ(form.Values().Get(idLineColor), "rgb(1,0,0)");
}

// ---- Plot box -----------------------------------------------------------------------------------

TEST(PlotBoxForm, OkStoresTheCommonFieldsAndTheTwelveSettingsAndKeepsThePlotItems)
{
    using F = CPlotBoxForm;
    CPlotContext context;
    EEXPlotWindow box;
    box.m_name = "plot";
    // Two items of different classes, so that the end of the test can check their order and kind
    // and not just their number.
    box.m_plotItems.Add(std::make_unique<EEXPlotLine>());
    box.m_plotItems.Add(std::make_unique<EEXPlotPoint>());
    F form(box, context.Context());
    form.Open();
    EXPECT_EQ(form.Values().GetRadio(F::idXCategorical), plotScaleLinear);
    EXPECT_EQ(form.Values().Get(F::idXLeft), "-100");
    // The x and y axes get different scales; a form that mixed up the two radio groups would store
    // them the wrong way round.
    form.Values().SetRadio(F::idXCategorical, plotScaleCategorical);
    form.Values().SetRadio(F::idYCategorical, plotScaleLogarithmic);
    form.Values().SetChecked(F::idMaintainAspectRatio, true);
    ASSERT_TRUE(TypeAndOk(form, {{idBoxWidth, "50%"},
                                 {idDisplayCondition, "x > 0"},
                                 {F::idHorizontalMargin, "10"},
                                 {F::idVerticalMargin, "12"},
                                 {F::idFillColor, "rgb(1,1,0)"},
                                 {F::idXLeft, "0"},
                                 {F::idXRight, "g"},
                                 {F::idYTop, "5"},
                                 {F::idYBottom, "1"},
                                 {F::idMoveToX, "x"},
                                 {F::idMoveToY, "2"}}));
    // The name was not typed, so it has to be loaded into the form and written back unchanged.
    EXPECT_EQ(box.m_name, "plot");
    EXPECT_EQ(box.width, "50%");
    EXPECT_EQ(box.GetDisplayCondition(), "x > 0");
    EXPECT_EQ(box.xborderdist, "10");
    EXPECT_EQ(box.yborderdist, "12");
    EXPECT_EQ(box.bgcolor, "rgb(1,1,0)");
    EXPECT_EQ(box.maintainaspectratio, 1);
    EXPECT_EQ(box.xaxistype, plotScaleCategorical);
    EXPECT_EQ(box.yaxistype, plotScaleLogarithmic);
    EXPECT_EQ(box.xleft, "0");
    EXPECT_EQ(box.xright, "g");
    EXPECT_EQ(box.ytop, "5");
    EXPECT_EQ(box.ybottom, "1");
    EXPECT_EQ(box.movepointertox, "x");
    EXPECT_EQ(box.movepointertoy, "2");
    // The count must hold before the items are fetched by index. The casts then show that the
    // original line and point are still in their places.
    ASSERT_EQ(box.m_plotItems.GetSize(), 2) << "the plot items stay";
    EXPECT_NE(dynamic_cast<EEXPlotLine*>(box.m_plotItems.GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<EEXPlotPoint*>(box.m_plotItems.GetItem(1)), nullptr);
}

TEST(PlotBoxForm, ACommonFieldOrASettingThatFailsChangesNothing)
{
    using F = CPlotBoxForm;
    struct Case {
        CTyped typed;
        std::string message;
    };
    // The first case pairs a refused width with a valid left edge, so a form that stored the
    // settings before testing the common fields would be noticed. An empty message means that the
    // wording is left open and only some message is required.
    const Case cases[] = {
        {{{idBoxWidth, "10"}, {F::idXLeft, "0"}}, "Error in width."},
        {{{F::idFillColor, "name"}}, ""},
        {{{F::idXLeft, "name"}}, ""},
        {{{F::idMoveToY, "1 +"}}, ""},
    };
    for (const Case& c : cases) {
        // The trace names the case by the text of its first field in key order; every case types
        // at least one.
        SCOPED_TRACE(c.typed.begin()->second);
        CPlotContext context;
        CShownMessages shown;
        EEXPlotWindow box;
        box.m_plotItems.Add(std::make_unique<EEXPlotLine>());
        F form(box, context.Context());
        form.Open();
        EXPECT_FALSE(TypeAndOk(form, c.typed));
        // Checked with ASSERT because front() on an empty list would be undefined.
        ASSERT_FALSE(shown.Shown().empty());
        if (!c.message.empty()) {
            EXPECT_EQ(shown.Shown().front(), c.message);
        }
        // These are the values of a fresh plot box. All four are checked in each case, so a
        // partial write of a field other than the failing one is found too.
        EXPECT_EQ(box.width, "");
        EXPECT_EQ(box.xleft, "-100");
        EXPECT_EQ(box.bgcolor, "");
        EXPECT_EQ(box.movepointertoy, "");
        EXPECT_EQ(box.m_plotItems.GetSize(), 1);
    }
}

// ---- The dialog host ----------------------------------------------------------------------------

TEST(PlotForms, TheDialogHostOpensEachPlotClassWithItsForm)
{
    CPlotContext context;
    EEXPlotWindow box;
    EEXPlotAxis axis;
    EEXPlotGraph graph;
    EEXPlotInput input;
    EEXPlotLine line;
    EEXPlotPie pie;
    EEXPlotPoint point;
    EEXPlotRect rect;
    EEXPlotText text;
    // The elements are reached through their common base class, so the host has to find the form
    // from the object's actual class. The resource id and the caption together identify the form
    // that was made.
    const std::pair<EEXStageTreeItem*, std::pair<int32_t, const char*>> cases[] = {
        {&box, {218, "Plot Box"}},     {&axis, {226, "Plot Axis"}}, {&graph, {221, "Plot Graph"}},
        {&input, {220, "Plot input"}}, {&line, {223, "Plot Line"}}, {&pie, {224, "Plot Pie"}},
        {&point, {219, "Plot Point"}}, {&rect, {225, "Plot Rect"}}, {&text, {222, "Plot Text"}},
    };
    for (const auto& [element, expected] : cases) {
        // The caller owns the form, while the form refers to the element and the context; it is
        // therefore destroyed at the end of each round, before either of them.
        const std::unique_ptr<CForm> form =
            CDialogHost::CreateElementForm(*element, context.Context());
        ASSERT_NE(form, nullptr) << expected.second;
        EXPECT_EQ(form->Descriptor().m_resourceId, expected.first);
        EXPECT_EQ(form->Descriptor().m_caption, expected.second);
    }
    // A bare EEXPlotItem belongs to none of the classes with a form, and the answer is a null
    // pointer rather than a general form. Code that creates a form this way has to test for it.
    EEXPlotItem plain;
    EXPECT_EQ(CDialogHost::CreateElementForm(plain, context.Context()), nullptr)
        << "by exact class";
}
