// The box forms: which form each box class opens, the plain boxes' OK (the common check first,
// then every field stored), the grid box's number fields, the buttons' position and
// arrangement, the table lists, the contract box's list layout, the multimedia box's
// aspect-ratio enabling and the element check on a copy of the variables table.

#include "DialogTestSupport.h"
#include "HostFormCheck.h"

#include "calc/tables/VarTable.h"
#include "dialogs/BoxForms.h"
#include "dialogs/DialogHost.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/SlideShow.h"

namespace {
// The editing context of a box on a screen: the default treatment's declarations.
struct CBoxContext {
    // The context handed out below holds pointers into this member, so a CBoxContext has to stay
    // alive for as long as a form or check uses that context.
    CEditTables m_edit;
    CElementEditContext Context()
    {
        // Two different tables go in: the treatment's list of declared tables, which feeds the
        // forms' table lists, and the variables table, against which conditions and expressions
        // are checked.
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};
}  // namespace

// Walks a list of boxes, opens the form for each through the host and compares resource number and
// caption. A new box class with a form needs a new entry here.
TEST(BoxForms, EachBoxClassOpensItsForm)
{
    CBoxContext context;
    struct Case {
        // The case owns the box because the form edits that very object; the pointer comparison in
        // the loop would fail if the form worked on a copy.
        std::unique_ptr<EEXStageTreeItem> box;
        // Neither number nor caption identifies a form by itself: two classes share 169, and the
        // caption "Box" belongs to both 169 and 215.
        int32_t resource;
        const char* caption;
    };
    // Filled with push_back rather than a braced list, since the elements of an initializer list
    // can only be copied and a unique_ptr cannot be.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<EEXContainerWindow>(), 169, "Box"});
    cases.push_back({std::make_unique<EEXButtonWindow>(), 169, "Box"});
    cases.push_back({std::make_unique<EEXDialogWindow>(), 166, "Standard Box"});
    cases.push_back({std::make_unique<EEXGridWindow>(), 181, "Grid Box"});
    cases.push_back({std::make_unique<EEXHeaderWindow>(), 167, "Header Box"});
    cases.push_back({std::make_unique<EEXHelpWindow>(), 165, "Help Box"});
    cases.push_back({std::make_unique<EEXHistoryWindow>(), 215, "Box"});
    cases.push_back({std::make_unique<EEXMessageWindow>(), 186, "Message Box"});
    cases.push_back({std::make_unique<EEXChatterbox>(), 229, "Chat Box"});
    cases.push_back({std::make_unique<EEXMakeContractWindow>(), 184, "Contract Creation Box"});
    cases.push_back({std::make_unique<EEXShowContractWindow>(), 185, "Contract Box"});
    cases.push_back({std::make_unique<EEXSlideShowWindow>(), 232, "Slide Show"});
    cases.push_back({std::make_unique<EEXMultimediaWindow>(), 228, "Multimedia Box"});
    for (Case& c : cases) {
        const std::unique_ptr<CForm> form =
            ExpectHostOpens(*c.box, context.Context(), c.resource, c.caption);
        // An ASSERT leaves the whole test, which keeps the dereference on the next line from
        // running on null; the cases after a failing one are then not tried.
        ASSERT_NE(form, nullptr);
        // The cast to a reference throws std::bad_cast when the form is not a CBoxForm, so a form
        // of the wrong family also fails the test.
        EXPECT_EQ(dynamic_cast<CBoxForm&>(*form).GetWindow(), c.box.get());
    }
    // The item and button box, a base of the standard and grid boxes, has no form of its own.
    EEXItemButtonWindow itemButtons;
    EXPECT_TRUE(CDialogHost::CreateElementForm(itemButtons, context.Context()) == nullptr);
}

// One header form goes through a refused OK and then an accepted one. The form keeps what was
// typed between the two, so the second OK also has to store the entries of the first.
TEST(BoxForms, ARefusedPlainBoxChangesNothingAndAnAcceptedOneStoresEveryField)
{
    CBoxContext context;
    EEXHeaderWindow header;
    // Set before the form is built, so that the refused OK has a non-empty text to leave alone.
    header.periodtext = "Period";
    CHeaderBoxForm form(header, context.m_edit.m_tables);
    form.Open();
    CShownMessages shown;
    // The width "10" is what gets refused; the other three entries would pass. Because the common
    // check runs before anything is stored, none of them may reach the box.
    EXPECT_FALSE(TypeAndOk(form, {{idBoxWidth, "10"},
                                  {idBoxName, "Top"},
                                  {CHeaderBoxForm::idPeriodText, "Round"},
                                  {CHeaderBoxForm::idShowTime, "0"}}));
    // The whole list is compared, so a second message after the width error would fail here too.
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{"Error in width."});
    EXPECT_EQ(header.width, "");
    EXPECT_EQ(header.m_name, "Header");
    EXPECT_EQ(header.periodtext, "Period");
    EXPECT_EQ(header.showtime, 1);

    // Empties the recorder so that the check after the next OK sees only that OK's messages.
    shown.Shown().clear();
    // Name, period text and show time are not typed again: "Top", "Round" and 0, expected below,
    // are still in the form's values from the refused try. Only the width had to be corrected.
    ASSERT_TRUE(TypeAndOk(form, {{idBoxWidth, "50%"},
                                 {idDisplayCondition, "g > 1"},
                                 {CHeaderBoxForm::idPeriodOfText, "of"},
                                 {CHeaderBoxForm::idPracticePrefix, "Trial "},
                                 {CHeaderBoxForm::idTimeText, "Time left"},
                                 {CHeaderBoxForm::idPleaseDecideText, "Hurry"},
                                 {CHeaderBoxForm::idShowNumPeriods, "0"}}));
    EXPECT_TRUE(shown.Shown().empty());
    EXPECT_EQ(header.width, "50%");
    EXPECT_EQ(header.m_name, "Top");
    EXPECT_EQ(header.GetDisplayCondition(), "g > 1");
    // OK has to store the parsed condition along with its text. The condition "g > 1" passes the
    // check because CEditTables declares g as a global number.
    EXPECT_NE(header.GetParsedDisplayCondition(), nullptr);
    EXPECT_EQ(header.periodtext, "Round");
    EXPECT_EQ(header.periodoftext, "of");
    EXPECT_EQ(header.practiceperiodprefix, "Trial ");
    EXPECT_EQ(header.timestr, "Time left");
    EXPECT_EQ(header.pleasedecidetext, "Hurry");
    // This option was never typed, so it shows that OK writes back the opened value, while its
    // neighbours change from 1 to 0.
    EXPECT_EQ(header.showPeriods, 1);
    EXPECT_EQ(header.showNumPeriods, 0);
    EXPECT_EQ(header.showtime, 0);

    // The other plain boxes store their own fields the same way.
    EEXHelpWindow help;
    CHelpBoxForm helpForm(help, context.m_edit.m_tables);
    helpForm.Open();
    // The help text holds a line break, which has to arrive in the box unchanged.
    ASSERT_TRUE(TypeAndOk(
        helpForm, {{CHelpBoxForm::idLabel, "?"}, {CHelpBoxForm::idHelp, "line 1\nline 2"}}));
    EXPECT_EQ(help.label, "?");
    EXPECT_EQ(help.help, "line 1\nline 2");
    EEXHistoryWindow history;
    CHistoryBoxForm historyForm(history, context.m_edit.m_tables);
    historyForm.Open();
    ASSERT_TRUE(TypeAndOk(historyForm, {{CHistoryBoxForm::idShowCurrentPeriod, "0"}}));
    EXPECT_EQ(history.showcurrentperiod, 0);
    EEXMessageWindow message;
    CMessageBoxForm messageForm(message, context.m_edit.m_tables);
    messageForm.Open();
    ASSERT_TRUE(TypeAndOk(messageForm, {{CMessageBoxForm::idInitialMessage, "Hello"}}));
    EXPECT_EQ(message.initialmessage, "Hello");
}

// Each case types into a fresh grid box and expects either one message and an unchanged box, or no
// message and the stored numbers.
TEST(BoxForms, GridBoxNumberFields)
{
    using G = CGridBoxForm;
    struct Case {
        CTyped typed;
        // The empty string doubles as the flag for acceptance: the loop expects OK to pass exactly
        // when the first character is the terminator.
        const char* message;  // "" when OK passes
    };
    // Rows and columns take whole numbers, so "2.5" is refused there with the integer message,
    // while 12.5 is fine as a column width. An empty width is refused as well, and the blanks in "
    // 3 " are ignored, giving 3.
    const Case cases[] = {
        {{{G::idNumRows, "ab"}}, kEnterAnInteger},
        {{{G::idNumColumns, "2.5"}}, kEnterAnInteger},
        {{{G::idFirstRowHeight, "wide"}}, kEnterANumber},
        {{{G::idFirstColumnWidth, ""}}, kEnterANumber},
        {{{G::idFirstColumnWidth, "12.5"}, {G::idNumRows, " 3 "}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Context, box and form are built anew for each case; otherwise values typed in one case
        // would still be in the form for the next.
        CBoxContext context;
        EEXGridWindow grid;
        G form(grid, context.m_edit.m_tables);
        form.Open();
        CShownMessages shown;
        const bool accepted = TypeAndOk(form, c.typed);
        EXPECT_EQ(accepted, *c.message == '\0');
        if (accepted) {
            EXPECT_TRUE(shown.Shown().empty());
            // The expected 12.5 and 3 are fixed here because just one case is accepted. Another
            // accepted case with other numbers would need its expected values in Case.
            EXPECT_EQ(grid.firstcolumnwidth, 12.5);
            EXPECT_EQ(grid.numrows, 3);
        } else {
            EXPECT_EQ(shown.Shown(), std::vector<std::string>{c.message});
            // 1 and 100.0 are the values a new grid box starts with. Both are checked whichever
            // field was refused, so a partial store would show up.
            EXPECT_EQ(grid.numrows, 1);
            EXPECT_EQ(grid.firstcolumnwidth, 100.0);
        }
    }
}

// Covers the one field whose radio index runs against the stored value: fieldsinrows 1 opens as
// index 0, and picking index 1 stores 0. The remaining flags are stored as typed.
TEST(BoxForms, GridBoxFieldOrderAndFlags)
{
    using G = CGridBoxForm;
    CBoxContext context;
    EEXGridWindow grid;
    grid.fieldsinrows = 1;
    // A fraction that binary floating point holds exactly, so the text shown on opening can be
    // compared as "0.25".
    grid.firstrowheight = 0.25;
    G form(grid, context.m_edit.m_tables);
    form.Open();
    EXPECT_EQ(form.Values().GetRadio(G::idFieldsInRows), 0) << "\"fieldsinrows\" set: row by row";
    EXPECT_EQ(form.Values().Get(G::idFirstRowHeight), "0.25");
    // The same "1" means two things here: for idFieldsInRows it is the index of the second radio
    // button, for the flags it is a ticked check box, and both are typed as text.
    ASSERT_TRUE(TypeAndOk(form, {{G::idFieldsInRows, "1"},
                                 {G::idFirstRowIsLabel, "1"},
                                 {G::idFirstColumnIsLabel, "1"},
                                 {G::idLabelSeparators, "1"},
                                 {G::idRowSeparators, "1"},
                                 {G::idColumnSeparators, "1"},
                                 {G::idNumColumns, "4"}}));
    EXPECT_EQ(grid.fieldsinrows, 0);
    EXPECT_EQ(grid.firstrowislabel, 1);
    EXPECT_EQ(grid.firstcolumnislabel, 1);
    EXPECT_EQ(grid.labelseparators, 1);
    EXPECT_EQ(grid.rowseparators, 1);
    EXPECT_EQ(grid.columnseparators, 1);
    EXPECT_EQ(grid.numcolumns, 4);
    // The grid box and the standard box share this control but label it differently; the next test
    // finds "Arrangement" in its place.
    EXPECT_EQ(form.Descriptor().FindRow(CButtonPlacement::idInRows)->m_label,
              "Sequence of buttons");
}

// The nine positions are numbered row by row in a grid of three columns, index = row * 3 + column.
// Bottom right is 2 * 3 + 2 = 8, and the middle is 1 * 3 + 1 = 4.
TEST(BoxForms, ButtonsPositionAndArrangement)
{
    CBoxContext context;
    struct Case {
        int32_t position;
        int32_t sequence;
        int32_t shownPosition;
        int32_t shownSequence;
    };
    // The expected indexes are written as plain numbers, so a change in the order of the radio
    // buttons fails here even if the constants were changed along with it.
    const Case cases[] = {
        {buttonBottomRight, sequenceVertical, 8, 1},
        {buttonTopLeft, sequenceHorizontal, 0, 0},
        {buttonMiddleMiddle, 7, 4, 1},  // any value but 0 is vertical
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EEXDialogWindow box;
        box.buttonposition = c.position;
        box.buttonsequence = c.sequence;
        // Built after the box's fields are set, since opening the form is what turns them into
        // radio indexes.
        CStandardBoxForm form(box, context.m_edit.m_tables);
        form.Open();
        // A radio group keeps its choice under the id of its first button, so idTopLeft stands for
        // all nine positions and idInRows for both arrangements.
        EXPECT_EQ(form.Values().GetRadio(CButtonPlacement::idTopLeft), c.shownPosition);
        EXPECT_EQ(form.Values().GetRadio(CButtonPlacement::idInRows), c.shownSequence);
    }
    EEXDialogWindow box;
    CStandardBoxForm form(box, context.m_edit.m_tables);
    form.Open();
    const CFormRow* position = form.Descriptor().FindRow(CButtonPlacement::idTopLeft);
    // The row is dereferenced right after this, and the ASSERT on the count likewise protects the
    // call to back() from an empty list.
    ASSERT_NE(position, nullptr);
    ASSERT_EQ(position->m_buttons.size(), 9u);
    EXPECT_EQ(position->m_buttons.back().m_id, 1238);
    EXPECT_EQ(position->m_columns, 3);
    // FindRow is asked with the other button's id here, although the group's value is kept under
    // idInRows: a row can be found by a button that is not its first.
    EXPECT_EQ(form.Descriptor().FindRow(CButtonPlacement::idInColumns)->m_label, "Arrangement");
    // Index 2 is row 0, column 2, the top right; index 1 is the vertical arrangement.
    ASSERT_TRUE(
        TypeAndOk(form, {{CButtonPlacement::idTopLeft, "2"}, {CButtonPlacement::idInRows, "1"}}));
    EXPECT_EQ(box.buttonposition, buttonTopRight);
    EXPECT_EQ(box.buttonsequence, sequenceVertical);
}

// Compares the lists of three forms before and after a user table is declared. The entries are
// read without opening the forms, so they have to be there once a form is constructed.
TEST(BoxForms, TableListsOfferUserTablesAndContractsOnly)
{
    CBoxContext context;
    EEXChatterbox chat;
    // The box already names "offers" while no such table is declared. The first form must not
    // offer it, because the list comes from the declarations and not from the box's stored name.
    chat.table = "offers";
    CChatBoxForm before(chat, context.Context());
    EXPECT_EQ(before.Descriptor().FindRow(CChatBoxForm::idTable)->m_entries,
              std::vector<std::string>{"contracts"});

    // Has to come before the three forms below are built, as they take their entries from this
    // list.
    context.m_edit.m_genParam.m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    EEXMakeContractWindow maker;
    EEXShowContractWindow shower;
    CChatBoxForm chatForm(chat, context.Context());
    CMakeContractBoxForm makeForm(maker, context.Context());
    CShowContractBoxForm showForm(shower, context.Context());
    // The order counts in the comparison: "contracts" comes first and the added table after it.
    const std::vector<std::string> offered{"contracts", "offers"};
    EXPECT_EQ(chatForm.Descriptor().FindRow(CChatBoxForm::idTable)->m_entries, offered);
    EXPECT_EQ(makeForm.Descriptor().FindRow(CMakeContractBoxForm::idTable)->m_entries, offered);
    EXPECT_EQ(showForm.Descriptor().FindRow(CShowContractBoxForm::idTable)->m_entries, offered);
    // Opening is what loads the stored name into the control; "offers" can be chosen now that the
    // list contains it.
    chatForm.Open();
    EXPECT_EQ(chatForm.Values().Get(CChatBoxForm::idTable), "offers");
}

// A stored name that the list lacks leaves the control empty, and an accepted OK then stores that
// empty choice: "gone" becomes "".
TEST(BoxForms, AChatBoxWithAnUnlistedTableChecksAnEmptyTableName)
{
    CBoxContext context;
    EEXChatterbox chat;
    chat.table = "gone";
    CChatBoxForm form(chat, context.Context());
    form.Open();
    EXPECT_EQ(form.Values().Get(CChatBoxForm::idTable), "") << "nothing is chosen";
    CShownMessages shown;
    ASSERT_TRUE(TypeAndOk(form, {{CChatBoxForm::idCondition, "TRUE"}}));
    EXPECT_TRUE(shown.Shown().empty());
    EXPECT_EQ(form.m_table, "") << "the check was given the empty table name";
    EXPECT_EQ(chat.table, "");
}

// The failing entry is picked so that the check has already declared something when it stops. That
// shows the declaration went to a copy of the tables and not to the editing tables.
TEST(BoxForms, ARefusedElementCheckLeavesTheBoxAndTheTablesAsTheyWere)
{
    CBoxContext context;
    CMultiVarTable& tables = context.m_edit.m_tables;
    EEXChatterbox chat;
    // A recognisable id, looked at again after the accepted OK, which must store the entries
    // without touching it.
    chat.SetId(9);
    CChatBoxForm form(chat, context.Context());
    form.Open();
    CShownMessages shown;
    // The input variable is declared in the check's copy before the number of characters fails.
    EXPECT_FALSE(TypeAndOk(form, {{CChatBoxForm::idTable, "contracts"},
                                  {CChatBoxForm::idInputVariable, "chatLine"},
                                  {CChatBoxForm::idInputLength, "\"many\""},
                                  {idBoxName, "Talk"}}));
    // Guards the index on the next line, which would be out of range if no message had been shown.
    ASSERT_EQ(shown.Shown().size(), 1u);
    EXPECT_NE(shown.Shown()[0].find("error in number of characters"), std::string::npos)
        << shown.Shown()[0];
    EXPECT_EQ(chat.inputvariable, "");
    EXPECT_EQ(chat.m_name, "Chat box");
    // FindColumn is called on this pointer next, so a missing table has to end the test first.
    ASSERT_NE(tables.FindTable("contracts"), nullptr);
    // FindColumn gives a negative number for an unknown column, so "below 0" means that chatLine
    // was not declared.
    EXPECT_LT(tables.FindTable("contracts")->FindColumn("chatLine"), 0)
        << "nothing declared is left";

    shown.Shown().clear();
    // Only the length is corrected and the wrap option added. The table, chatLine and "Talk"
    // remain from the refused try, and this OK stores them as well.
    ASSERT_TRUE(
        TypeAndOk(form, {{CChatBoxForm::idInputLength, "80"}, {CChatBoxForm::idWrap, "1"}}));
    EXPECT_TRUE(shown.Shown().empty());
    EXPECT_EQ(chat.m_name, "Talk");
    EXPECT_EQ(chat.inputvariable, "chatLine");
    EXPECT_EQ(chat.inputlength, "80");
    EXPECT_EQ(chat.outputtextwrap, 1);
    EXPECT_EQ(chat.GetId(), 9) << "the box keeps its id";
}

// The list layout is not one of the two radio choices, so OK has to keep it whatever the radio
// says. For the other layouts, index 0 gives horizontal and index 1 vertical.
TEST(BoxForms, AContractListKeepsItsLayoutAndShowsItsOwnFields)
{
    using S = CShowContractBoxForm;
    const int32_t listFields[] = {S::idSelectBest, S::idScrollAtStart, S::idScrollAtEnd};
    const int32_t tableFields[] = {S::idLabelsOnTop, S::idEmptyAllowed, S::idAllEmptyAllowed};
    struct Case {
        int32_t layout;
        int32_t picked;  // the radio index chosen before OK
        int32_t stored;
    };
    // The list layout is tried with both indexes. The two table layouts each pick the opposite
    // direction, so a form that merely kept the old layout would fail.
    const Case cases[] = {
        {tableLayoutList, 0, tableLayoutList},
        {tableLayoutList, 1, tableLayoutList},
        {tableLayoutVertical, 0, tableLayoutHorizontal},
        {tableLayoutHorizontal, 1, tableLayoutVertical},
    };
    for (const Case& c : cases) {
        // Puts layout and choice into one number, so that the two list cases can be told apart in
        // a failure.
        SCOPED_TRACE(c.layout * 10 + c.picked);
        CBoxContext context;
        EEXShowContractWindow box(c.layout);
        // Starts at 0 and is typed as 1 below, whereas emptyallowed starts at 1 and is never
        // typed: one shows a change to a hidden field, the other a hidden field that keeps its
        // value.
        box.selectbest = 0;
        box.emptyallowed = 1;
        S form(box, context.Context());
        form.Open();
        const bool list = c.layout == tableLayoutList;
        // The two groups exclude each other: the list layout shows the first and hides the second,
        // and the table layouts do the reverse.
        for (int32_t id : listFields)
            EXPECT_EQ(form.Values().IsShown(id), list) << id;
        for (int32_t id : tableFields)
            EXPECT_EQ(form.Values().IsShown(id), !list) << id;
        CShownMessages shown;
        // Values can be set for hidden controls too, which is how one set of entries serves all
        // the cases. If OK is refused, its first message is printed with the failure.
        ASSERT_TRUE(TypeAndOk(form, {{S::idLabelsOnTop, std::to_string(c.picked)},
                                     {S::idSelectBest, "1"},
                                     {S::idScrollAtStart, "1"}}))
            << (shown.Shown().empty() ? "" : shown.Shown()[0]);
        EXPECT_EQ(box.tablelayout, c.stored);
        EXPECT_EQ(box.selectbest, 1) << "a hidden field is stored too";
        // In the list case this control is hidden and untouched, so the 1 can only have come
        // through from opening the form.
        EXPECT_EQ(box.emptyallowed, 1);
        EXPECT_EQ(box.scrollatstart, 1);
    }
}

TEST(BoxForms, ContractCreationAndSlideShowStoreTheirFields)
{
    using M = CMakeContractBoxForm;
    CBoxContext context;
    EEXMakeContractWindow maker;
    M form(maker, context.Context());
    form.Open();
    // The radio index is compared directly with the layout constant, which relies on both using
    // the same numbers; index 0 in turn gives the horizontal layout below.
    EXPECT_EQ(form.Values().GetRadio(M::idLabelsOnTop), tableLayoutVertical);
    CShownMessages shown;
    // Position index 6 is row 2, column 0 (2 * 3 + 0), the bottom left.
    ASSERT_TRUE(TypeAndOk(form, {{M::idNumRecords, "2"},
                                 {M::idLabelsOnTop, "0"},
                                 {M::idAllEmptyAllowed, "1"},
                                 {CButtonPlacement::idTopLeft, "6"}}))
        << (shown.Shown().empty() ? "" : shown.Shown()[0]);
    EXPECT_EQ(maker.GetNumRecords(), "2");
    // The number of records is an expression, so its parsed form has to be stored together with
    // the text.
    EXPECT_NE(maker.GetParsedNumRecords(), nullptr);
    EXPECT_EQ(maker.tablelayout, tableLayoutHorizontal);
    EXPECT_EQ(maker.allemptyallowed, 1);
    EXPECT_EQ(maker.buttonposition, buttonBottomLeft);

    EEXSlideShowWindow show;
    CSlideShowForm showForm(show, context.Context());
    showForm.Open();
    ASSERT_TRUE(TypeAndOk(showForm,
                          {{CSlideShowForm::idVsync, "1"}, {CSlideShowForm::idSkipDelayed, "1"}}));
    EXPECT_EQ(show.vsync, 1);
    EXPECT_EQ(show.skipdelayed, 1);
}

// The control is enabled when at least one of the two fit options is on. The loop tries all four
// combinations on opening, and the clicks after it test the changes between them.
TEST(BoxForms, MaintainAspectRatioFollowsTheFitOptions)
{
    using M = CMultimediaBoxForm;
    struct Case {
        int32_t enlarge;
        int32_t shrink;
        bool enabled;
    };
    for (const Case& c :
         {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}, Case{1, 1, true}}) {
        SCOPED_TRACE(c.enlarge * 10 + c.shrink);
        CBoxContext context;
        EEXMultimediaWindow box;
        box.enlargetofit = c.enlarge;
        box.shrinktofit = c.shrink;
        // Ticked in each case, also in the one where the control opens disabled, to show that
        // opening only disables it and keeps the tick.
        box.maintainaspectratio = 1;
        M form(box, context.Context());
        form.Open();
        EXPECT_EQ(form.Values().IsEnabled(M::idMaintainAspectRatio), c.enabled);
        EXPECT_TRUE(form.Values().IsChecked(M::idMaintainAspectRatio)) << "opening clears nothing";
    }

    CBoxContext context;
    EEXMultimediaWindow box;
    // The clicks start from enlarge on and shrink off, and the comments beside them give the state
    // after each one.
    box.enlargetofit = 1;
    box.maintainaspectratio = 1;
    M form(box, context.Context());
    form.Open();
    CFormValues& v = form.Values();
    // Plays a user's click: the value is flipped first and the form told afterwards, because the
    // form works out the enabling from the new values. Setting the value alone would not run that
    // rule.
    auto click = [&](int32_t id) {
        v.SetChecked(id, !v.IsChecked(id));
        form.OnControlChanged(id);
    };
    click(M::idShrinkToFit);  // both checked
    EXPECT_TRUE(v.IsEnabled(M::idMaintainAspectRatio));
    EXPECT_TRUE(v.IsChecked(M::idMaintainAspectRatio));
    click(M::idEnlargeToFit);  // shrink only
    EXPECT_TRUE(v.IsEnabled(M::idMaintainAspectRatio));
    EXPECT_TRUE(v.IsChecked(M::idMaintainAspectRatio));
    // Turning off the last fit option both disables and clears the control, unlike opening a box
    // with neither option on, which leaves the tick.
    click(M::idShrinkToFit);  // neither
    EXPECT_FALSE(v.IsEnabled(M::idMaintainAspectRatio));
    EXPECT_FALSE(v.IsChecked(M::idMaintainAspectRatio));
    click(M::idEnlargeToFit);
    EXPECT_TRUE(v.IsEnabled(M::idMaintainAspectRatio));
    EXPECT_FALSE(v.IsChecked(M::idMaintainAspectRatio)) << "enabling does not check it again";

    CShownMessages shown;
    // The OK stores the state the clicks left: enlarge on after two clicks, shrink off after two,
    // and the aspect ratio off although the box began with it on.
    ASSERT_TRUE(TypeAndOk(form, {{M::idURL, "clip.avi"}, {M::idVolume, "50"}}))
        << (shown.Shown().empty() ? "" : shown.Shown()[0]);
    EXPECT_EQ(box.URL, "clip.avi");
    EXPECT_EQ(box.volumestr, "50");
    EXPECT_EQ(box.enlargetofit, 1);
    EXPECT_EQ(box.shrinktofit, 0);
    EXPECT_EQ(box.maintainaspectratio, 0);
}
