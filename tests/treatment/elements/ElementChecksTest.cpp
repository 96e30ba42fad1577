// The consistency checks of every element kind inside the whole treatment's check: for each
// faulty treatment the one message the check ends with and the tree position of the element
// at fault; a correct treatment with every element kind passes; the checks run programs only
// as a dry run.

#include "TreePositions.h"
#include "ScopedLanguage.h"
#include "treatment/params/TreatmentTextSupport.h"
#include "calc/RecordingLanguageHost.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/services/EEXApp.h"
#include "core/messages/Languages.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {
// The element error as the check shows it.
std::string Framed(const std::string& message, const std::string& label)
{
    // Some checks show their message in this frame, with the label of the element at fault:
    // Framed("Error in duration", "Slide") gives "Error: Error in duration", a line break and
    // Item: "Slide". Others show the bare message, so a case has to say which of the two it
    // expects.
    return "Error: " + message + "\nItem: \"" + label + "\"";
}

// One subject in one group, one period and one stage "s" with empty screens.
std::unique_ptr<CGameParam> BaseTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = 1;
    g.numgroups = 1;
    g.numpracticeperiods = 0;
    g.numactualperiods = 1;
    // The counts are set first because the parameter table is fitted to them; after that, cell (0,
    // 0) exists for the one subject in the one period. Cells count from 0, while the group written
    // into the cell is 1.
    treatment->AdjustParamTable();
    treatment->GetParamTable().GetCell(0, 0)->SetGroup(1);
    auto stage = std::make_unique<EEXStage>();
    stage->m_name = "s";
    // In tree positions the background stands at 0, so this stage is 1 and a second stage added by
    // a case is 2.
    g.m_stages.Add(std::move(stage));
    return treatment;
}

EEXStage& StageOf(CGameParam& t, int index = 0)
{
    // The cast is unchecked and relies on the helpers here adding nothing but stages to this list.
    return *static_cast<EEXStage*>(t.GetGenParam().m_stages.GetItem(index));
}
EEXScreen& Active(CGameParam& t) { return StageOf(t).m_activeScreen; }

// A new element of class T added to the list, returned for setting it up.
template <class T>
T& Add(EEXStageTreeItemArray& list, std::unique_ptr<T> element = std::make_unique<T>())
{
    // The list takes ownership, and the reference stays good while the element is in the tree. T
    // must be named when the default element is wanted, since a default argument cannot supply it;
    // with a ready-made element, such as a named table declaration, T is deduced.
    return *list.Add(std::move(element));
}
template <class T>
T& AddBox(CGameParam& t)
{
    return Add<T>(Active(t).m_boxes);
}

EEXInfoItem& AddItem(EEXStageTreeItemArray& list, const std::string& label,
                     const std::string& variable, bool input)
{
    EEXInfoItem& item = Add<EEXInfoItem>(list);
    item.label = label;
    item.variable = variable;
    item.format = "1";
    item.input = input ? 1 : 0;
    // Input items get the range 0 to 10, so they pass the checks of minimum and maximum until a
    // case spoils one of them. Output items keep the defaults of a new item.
    if (input) {
        item.min = "0";
        item.max = "10";
    }
    return item;
}

EEXProgram& AddProgram(EEXStageTreeItemArray& list, const std::string& table,
                       const std::string& text)
{
    EEXProgram& program = Add<EEXProgram>(list);
    program.table = table;
    // Cases that are about the table or the condition pass an empty text, which the check accepts.
    program.SetProgramText(text);
    return program;
}

// The nine standard declarations of a new background stand at 0 to 8.
constexpr int kDeclarations = 9;

// A position lists the child index at each level. {1, 0, 0, 0} is the stage, its active screen,
// the first box and that box's first child. Lists below one element are numbered on without a gap,
// and empty lists take no number: a stage's first program or connector is {1, 0}, and so is its
// active screen when there is neither.
struct FaultCase {
    const char* what;
    std::function<void(CGameParam&)> spoil;
    std::string message;     // the last message, which ends the check
    std::vector<int> where;  // the tree position
    int language = 0;        // messages of the language shown before it
};

class ElementChecksTest : public ::testing::Test {
protected:
    // Each case spoils the base treatment; its check ends with the case's message after as
    // many messages of the language as the case says, at the case's place.
    void RunFaultCases(const std::vector<FaultCase>& cases)
    {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.what);
            // A new treatment for each case keeps one fault from reaching the next.
            std::unique_ptr<CGameParam> treatment = BaseTreatment();
            c.spoil(*treatment);
            EXPECT_FALSE(Check(*treatment));
            // Guards the call of back() on the next line. A failing ASSERT leaves the whole
            // function, so the cases after it do not run.
            ASSERT_FALSE(m_ui.m_shown.empty());
            EXPECT_EQ(m_ui.m_shown.back(), c.message);
            // The exact count also proves that the check stops at the first fault. A case with
            // language 1 expects two messages: the language's reason and then the check's own.
            EXPECT_EQ(int(m_ui.m_shown.size()), c.language + 1) << Shown();
            EXPECT_EQ(Positions(*m_position), c.where);
        }
    }

    bool Check(CGameParam& treatment)
    {
        // The recorder is emptied by assignment, so it remains the same object that m_scope was
        // given. Messages shown while a case set up its treatment, for instance by a setter that
        // parses its text, are dropped here and do not count.
        m_ui = CRecordingMessageUi();
        // Kept in the fixture because the tests read the position after the check has returned.
        m_position = std::make_unique<CTreePosition>();
        return treatment.CheckTreatment(*m_position);
    }
    std::string Shown() const
    {
        // Joins the messages as [first][second] for the text of a failed expectation.
        std::string all;
        for (const std::string& m : m_ui.m_shown)
            all += "[" + m + "]";
        return all;
    }

    // The expected messages are English, so the language is fixed for the life of each test.
    CScopedLanguage m_language{languageEnglish};
    CRecordingMessageUi m_ui;
    // Must be declared after m_ui: members are built in order and destroyed in reverse, so the
    // recorder exists before the scope takes it and outlives the scope.
    CScopedMessageUi m_scope{m_ui};
    std::unique_ptr<CTreePosition> m_position;
};

}  // namespace

TEST_F(ElementChecksTest, TheBaseTreatmentPasses)
{
    std::unique_ptr<CGameParam> treatment = BaseTreatment();
    // The fault cases rest on this. If the base treatment had a fault of its own, their messages
    // could not be put down to what the case changed.
    EXPECT_TRUE(Check(*treatment)) << Shown();
    EXPECT_TRUE(m_ui.m_shown.empty());
}

namespace {
// Boxes named for their messages.
template <class T>
T& NamedBox(CGameParam& t, const std::string& name)
{
    // A new box is added on each call, and so it is with the helpers built on this one. A case
    // that changes two settings of one box must hold on to the reference.
    T& box = AddBox<T>(t);
    box.m_name = name;
    return box;
}
EEXDialogWindow& Standard(CGameParam& t) { return NamedBox<EEXDialogWindow>(t, "b"); }
// An item of a standard box "b", standing at [1, 0, 0, 0].
EEXInfoItem& InputItem(CGameParam& t, const std::string& variable = "v")
{
    // The box is created along with the item, so two calls give two boxes with one item each, not
    // one box with two items.
    return AddItem(Standard(t).m_items, "x", variable, true);
}
EEXInfoItem& OutputItem(CGameParam& t, const std::string& variable)
{
    return AddItem(Standard(t).m_items, "x", variable, false);
}
EEXConnector& StageConnector(CGameParam& t) { return Add<EEXConnector>(StageOf(t).m_connectors); }
EEXConnectorIn& Inlet(CGameParam& t)
{
    EEXConnectorIn& inlet = Add<EEXConnectorIn>(StageConnector(t).m_inlets);
    inlet.messageid = "m";
    return inlet;
}
EEXConnectorOut& Outlet(CGameParam& t)
{
    EEXConnectorOut& outlet = Add<EEXConnectorOut>(StageConnector(t).m_outlets);
    outlet.messageid = "m";
    // Set because an outlet on the contracts table would also need a record condition, and the
    // outlet cases should fail on their own point.
    outlet.table = "subjects";
    return outlet;
}
EEXMakeContractWindow& Maker(CGameParam& t, EEXScreen& screen)
{
    EEXMakeContractWindow& box = Add<EEXMakeContractWindow>(screen.m_boxes);
    box.m_name = "c";
    // An input item requires an OK button, so the two are added together and the box passes as it
    // stands. The name c appears in the expected labels.
    AddItem(box.m_items, "price", "price", true);
    Add<EEXContractButton>(box.m_buttons);
    (void)t;
    return box;
}
EEXContractButton& CancelButton(EEXStageTreeItemArray& buttons)
{
    EEXContractButton& button = Add<EEXContractButton>(buttons);
    button.m_name = "Cancel";
    // The checks recognise a cancel button by this setting; the name above it is only for display.
    button.norecordmadeorselected = 1;
    return button;
}
EEXPlotWindow& Plot(CGameParam& t) { return NamedBox<EEXPlotWindow>(t, "p"); }
EEXPlotInput& PlotInput(EEXStageTreeItemArray& list, int32_t action)
{
    EEXPlotInput& input = Add<EEXPlotInput>(list);
    input.action = action;
    // All variables are filled whatever the action is, so a case can clear a single one. An input
    // for new records or a selection works with px and py, a drag with the pairs (ax, ay) and (bx,
    // by), as the expected labels show.
    input.xvariable = "px";
    input.yvariable = "py";
    input.dragsnapx0 = "ax";
    input.dragsnapy0 = "ay";
    input.dragsnapx = "bx";
    input.dragsnapy = "by";
    return input;
}
EEXSlideShowWindow& SlideShow(CGameParam& t) { return NamedBox<EEXSlideShowWindow>(t, "ss"); }
// Input items of the variables v1, v2, ... in the list.
void AddInputItems(EEXStageTreeItemArray& list, int count)
{
    // Numbering starts at v1 on each call, so several calls reuse the same names. The limit counts
    // items and not distinct variables.
    for (int i = 1; i <= count; ++i)
        AddItem(list, "x", "v" + std::to_string(i), true);
}
// The text states the limit and the limit plus one, so a case that expects it must exceed the
// limit by exactly one item. Building it from the constant keeps it right when the limit changes.
const std::string kTooManyInputItems =
    "A screen can have at most " + std::to_string(EEXScreen::kMaxInputItems) +
    " input items; this one has " + std::to_string(EEXScreen::kMaxInputItems + 1) + ".";
// The label of an item made by InputItem with its default variable. Cases with another variable or
// label spell theirs out.
const std::string kItem = "item \"x: IN( v )\"";
// The leading <> makes the checks evaluate the parts of a text in angle brackets. No treatment
// here defines nope, so evaluation fails, and the language reports it before the check does.
const std::string kUndefined = "<><nope|1>";
}  // namespace

TEST_F(ElementChecksTest, FaultyTreatmentsEndWithTheirMessageAtTheirPlace)
{
    const std::string box = "box \"b\"";
    // Each row is one run of RunFaultCases. A row without a last number expects the check's
    // message alone. Where a row contains two faults, the expected message fixes which of them is
    // looked at first.
    const std::vector<FaultCase> cases = {
        // ---- The driver and the table declarations ----
        {"stages without subjects", [](CGameParam& t) { t.GetGenParam().numsubjects = 0; },
         "Treatment with zero subjects cannot have stages.", {}},
        {"two stages of one name",
         [](CGameParam& t) { Add<EEXStage>(t.GetGenParam().m_stages).m_name = "s"; },
         "Stages with identical names.", {2}},
        {"a session table's variable name",
         [](CGameParam& t) {
             auto& bank = Add(t.GetGenParam().m_tables, std::make_unique<EEXDatabaseInfo>("bank"));
             // The session lifetime is what gets the declaration checked; RichTreatment passes
             // with the same kind of bad type in a table of another lifetime. The new table
             // follows declarations 0 to 8 and so stands at {0, 9}.
             bank.lifetime = lifetimeSession;
             bank.SetUses("a, real 1x");
         },
         "Illegal variable name (1x) in table \"bank\"", {0, kDeclarations}},
        {"a session table's type",
         [](CGameParam& t) {
             auto& bank = Add(t.GetGenParam().m_tables, std::make_unique<EEXDatabaseInfo>("bank"));
             bank.lifetime = lifetimeSession;
             // The first word of an entry is its type, so the list splits into type realx and
             // variable v, as the message repeats them.
             bank.SetUses("realx v");
         },
         "illegal type (realx) for variable v in table \"bank\"", {0, kDeclarations}},

        // ---- The common rules of boxes ----
        {"height with an unknown unit", [](CGameParam& t) { Standard(t).height = "50x"; },
         "Error in height.", {1, 0, 0}},
        {"height before width",
         [](CGameParam& t) {
             EEXDialogWindow& b = Standard(t);
             // Both sizes are wrong in the same way, yet only the height is reported: it is tested
             // first and ends the check.
             b.height = "1x";
             b.width = "1x";
         },
         "Error in height.", {1, 0, 0}},
        {"width without unit", [](CGameParam& t) { Standard(t).width = "50"; },
         "Error in width.", {1, 0, 0}},
        {"width of an unknown variable", [](CGameParam& t) { Standard(t).width = "a%"; },
         "Error in width.", {1, 0, 0}, 1},
        {"top", [](CGameParam& t) { Standard(t).top = "3q"; }, "Error in distance from top.",
         {1, 0, 0}},
        {"bottom", [](CGameParam& t) { Standard(t).bottom = "3q"; },
         "Error in distance from bottom.", {1, 0, 0}},
        {"left", [](CGameParam& t) { Standard(t).left = "3q"; }, "Error in distance from left.",
         {1, 0, 0}},
        {"right", [](CGameParam& t) { Standard(t).right = "3q"; },
         "Error in distance from right.", {1, 0, 0}},
        {"display condition that does not parse",
         [](CGameParam& t) { Standard(t).SetDisplayCondition("Period >"); },
         Framed("Error in display condition.", box), {1, 0, 0}, 1},
        {"display condition that is a number",
         [](CGameParam& t) { Standard(t).SetDisplayCondition("Period + 1"); },
         Framed("Error in display condition. It is not a condition.", box), {1, 0, 0}},

        // ---- Box kinds ----
        {"help text", [](CGameParam& t) { NamedBox<EEXHelpWindow>(t, "h").help = kUndefined; },
         "Error in help text: error in expression", {1, 0, 0}, 1},
        {"URL", [](CGameParam& t) { NamedBox<EEXMultimediaWindow>(t, "m").URL = kUndefined; },
         "Error in URL: error in expression", {1, 0, 0}, 1},
        {"start after",
         [](CGameParam& t) { NamedBox<EEXMultimediaWindow>(t, "m").startafter = "\"a\""; },
         Framed("error in start after", "box \"m\""), {1, 0, 0}},
        {"volume",
         [](CGameParam& t) { NamedBox<EEXMultimediaWindow>(t, "m").volumestr = "\"a\""; },
         Framed("error in volume", "box \"m\""), {1, 0, 0}},
        {"history labels",
         [](CGameParam& t) {
             auto& history = NamedBox<EEXHistoryWindow>(t, "h");
             AddItem(history.m_items, "a", "Period", false);
             // The equal labels are not neighbours, so comparing each item with the one before it
             // would miss them. The expected position ends in -1: it goes down to the level of the
             // items without naming one.
             AddItem(history.m_items, "c", "Period", false);
             AddItem(history.m_items, "a", "Period", false);
         },
         "Label \"a\" in history box not unique.", {1, 0, 0, -1}},
        {"cancel button in a standard box",
         [](CGameParam& t) { CancelButton(Standard(t).m_buttons); },
         Framed("In \"normal\" boxes cancel buttons are not allowed..", box), {1, 0, 0}},
        {"input without OK button",
         [](CGameParam& t) {
             auto& maker = Maker(t, Active(t));
             // The OK button that Maker adds has to go, because a box with both kinds of button
             // would satisfy the rule.
             maker.m_buttons.DeleteAll();
             CancelButton(maker.m_buttons);
         },
         Framed("If there is input to enter, an OK button is required (button without \"No "
                "record created or selected\").",
                "box \"c\""),
         {1, 0, 0}},
        {"contract box in the background",
         [](CGameParam& t) { Maker(t, t.GetGenParam().m_activeScreen); },
         Framed("Contract boxes cannot be placed in the background.", "box \"c\""),
         {0, kDeclarations, 1}},
        {"two offers in an auction",
         [](CGameParam& t) {
             // An automatic timeout is what turns the stage into an auction for these checks. In
             // the base treatment's stage the same box would not meet this rule.
             StageOf(t).timeouttype = timeoutAlways;
             Maker(t, Active(t)).SetNumRecords("2");
         },
         Framed("In auctions (stages with automatic timeout), you can only make ONE offer at a "
                "time.",
                "box \"c\""),
         {1, 0, 0}},
        {"cancel button in an auction",
         [](CGameParam& t) {
             StageOf(t).timeouttype = timeoutAlways;
             // Added beside the OK button from Maker, so that the rule about a missing OK button
             // cannot apply first.
             CancelButton(Maker(t, Active(t)).m_buttons);
         },
         Framed("In auction (stages with automatic timeout) you cannot place cancel buttons.",
                "box \"c\""),
         {1, 0, 0}},
        {"contract list condition",
         [](CGameParam& t) {
             auto& list = NamedBox<EEXShowContractWindow>(t, "l");
             list.condition = "price >";
             list.CreateCursor();
         },
         Framed("Error in condition", "box \"l\""), {1, 0, 0}, 1},
        {"contract list owner",
         [](CGameParam& t) { NamedBox<EEXShowContractWindow>(t, "l").ownervariable = "nobody"; },
         "The owner variable is not defined.", {1, 0, 0}},
        {"chat input variable",
         [](CGameParam& t) { NamedBox<EEXChatterbox>(t, "c").inputvariable = "a b"; },
         Framed("Input variable:a b", "box \"c\""), {1, 0, 0}, 1},
        {"chat output text",
         [](CGameParam& t) { NamedBox<EEXChatterbox>(t, "c").outputtext = kUndefined; },
         "Error in item: error in expression", {1, 0, 0}, 1},
        {"chat characters",
         [](CGameParam& t) { NamedBox<EEXChatterbox>(t, "c").inputlength = "\"a\""; },
         Framed("error in number of characters", "box \"c\""), {1, 0, 0}},
        {"chat lines",
         [](CGameParam& t) { NamedBox<EEXChatterbox>(t, "c").inputnumlines = "\"a\""; },
         Framed("error in number of lines", "box \"c\""), {1, 0, 0}},
        {"chat condition",
         [](CGameParam& t) {
             auto& chat = NamedBox<EEXChatterbox>(t, "c");
             chat.condition = "x >";
             chat.CreateCursor();
         },
         Framed("Error in condition", "box \"c\""), {1, 0, 0}, 1},

        // ---- Items ----
        {"item label", [](CGameParam& t) { InputItem(t).label = kUndefined; },
         "Error in label: error in expression",
         {1, 0, 0, 0}, 1},
        {"output item in an inlet",
         [](CGameParam& t) { AddItem(Inlet(t).m_items, "x", "Period", false); },
         Framed("Connector inlets cannot contain output items.\n", "item \"x: OUT( Period )\""),
         {1, 0, 0, 0}},
        {"input item in an outlet",
         [](CGameParam& t) { AddItem(Outlet(t).m_items, "x", "v", true); },
         Framed("Connector outlets cannot contain input items.\n", kItem), {1, 0, 0, 0}},
        {"outlet item without variable",
         [](CGameParam& t) { AddItem(Outlet(t).m_items, "x", "", false); },
         Framed("Items in connector outlets must have a named variable.", "item \"x\""),
         {1, 0, 0, 0}},
        {"variables in labels of contract boxes",
         [](CGameParam& t) {
             // Item 0 is the price item that Maker has just added.
             auto& item = *static_cast<EEXInfoItem*>(Maker(t, Active(t)).m_items.GetItem(0));
             // The leading <> alone makes the label count as one with variables, even though no
             // variable follows. The expected item label repeats the changed text.
             item.label = "<>x";
         },
         Framed("In contract boxes, labels cannot contain variables.\n(The record of the "
                "variable is not defined.)",
                "item \"<>x: IN( price )\""),
         {1, 0, 0, 0}},
        {"layout", [](CGameParam& t) { InputItem(t).format = "!nothing"; },
         "Error in item: Illegal expression in Layout. Colon (:) not found",
         {1, 0, 0, 0}},
        {"input item without variable", [](CGameParam& t) { InputItem(t, ""); },
         Framed("Input variables must have a name.", "item \"x\""), {1, 0, 0, 0}},
        {"input item with _", [](CGameParam& t) { InputItem(t, "_"); },
         Framed("Input variables must have a name.", "item \"x: IN( _ )\""), {1, 0, 0, 0}},
        {"output of an unknown variable", [](CGameParam& t) { OutputItem(t, "nope"); },
         Framed("Syntax error or variable not defined", "item \"x: OUT( nope )\""),
         {1, 0, 0, 0}},
        {"output that does not evaluate", [](CGameParam& t) { OutputItem(t, "sqrt(\"a\")"); },
         Framed("Error in variable expression", "item \"x: OUT( sqrt(\"a\") )\""),
         {1, 0, 0, 0}, 1},
        {"output of another type", [](CGameParam& t) { OutputItem(t, "Period > 0"); },
         Framed("Incompatible types for variable and layout", "item \"x: OUT( Period > 0 )\""),
         {1, 0, 0, 0}},
        {"input variable that is no variable", [](CGameParam& t) { InputItem(t, "a b"); },
         Framed("Input variable:a b", "item \"x: IN( a b )\""), {1, 0, 0, 0}, 1},
        {"minimum", [](CGameParam& t) { InputItem(t).min = "\"a\""; },
         Framed("Minimum not defined", kItem), {1, 0, 0, 0}},
        {"empty text entry",
         [](CGameParam& t) {
             EEXInfoItem& item = InputItem(t);
             // The minimum is still "0" from AddItem. For a text it counts characters, so it would
             // allow an empty entry, which has to be permitted explicitly. RichTreatment avoids
             // the error with a minimum of "1".
             item.format = "!string";
         },
         Framed("Empty allowed must be set to true if a minimum of zero characters are allowed",
                kItem),
         {1, 0, 0, 0}},
        {"maximum", [](CGameParam& t) { InputItem(t).max = "\"a\""; },
         Framed("Maximum not defined", kItem), {1, 0, 0, 0}},
        {"default", [](CGameParam& t) { InputItem(t).defaultvalue = "\"a\""; },
         Framed("Default value not defined", kItem), {1, 0, 0, 0}},
        {"item event time", [](CGameParam& t) { InputItem(t).eventtime = "a b"; },
         Framed("Event time:a b", kItem), {1, 0, 0, 0}, 1},

        // ---- Buttons, checkers, triggers ----
        {"button in a waiting screen",
         [](CGameParam& t) {
             // The waiting screen follows the active screen below the stage, which makes the
             // second number 1: the button stands at {1, 1, 0, 0}.
             auto& text = Add<EEXDialogWindow>(StageOf(t).m_waitingScreen.m_boxes);
             Add<EEXContractButton>(text.m_buttons);
         },
         "Buttons are not allowed in waiting screens.", {1, 1, 0, 0}},
        {"button event time",
         [](CGameParam& t) { Add<EEXContractButton>(Standard(t).m_buttons).eventtime = "a b"; },
         Framed("Event time:a b", "OK"), {1, 0, 0, 0}, 1},
        {"checker condition",
         [](CGameParam& t) { Add<EEXChecker>(InputItem(t).m_checkers).SetCondition("v >"); },
         Framed("Error in expression", "checker \"v >\""), {1, 0, 0, 0, 0}},
        {"checker buttons",
         [](CGameParam& t) { Add<EEXChecker>(InputItem(t).m_checkers).noButtonStr.clear(); },
         Framed("One of the two buttons (the \"yes\" or the \"no\" button) must have a name",
                "checker \"TRUE\""),
         {1, 0, 0, 0, 0}},
        {"trigger event time",
         [](CGameParam& t) { Add<EEXOnOffTrigger>(Standard(t).m_triggers).eventtime = "a b"; },
         Framed("Event time:a b", "ON/OFF trigger: ON"), {1, 0, 0, 0}, 1},

        // ---- Screens, stages, runnable elements ----
        {"button in the background's waiting screen",
         [](CGameParam& t) {
             // The waiting screen follows the declarations and the active screen; its text box
             // holds one item before the button.
             auto& text = *static_cast<EEXDialogWindow*>(
                 t.GetGenParam().m_waitingScreen.m_boxes.GetItem(0));
             // Declarations take 0 to 8, the active screen 9 and the waiting screen 10. With box 0
             // and its item 0, the button is at {0, 10, 0, 1}.
             Add<EEXContractButton>(text.m_buttons);
         },
         "Buttons are not allowed in waiting screens.", {0, kDeclarations + 1, 0, 1}},
        {"checker in a screen", [](CGameParam& t) { Add<EEXChecker>(Active(t).m_checkers); },
         "Checkers have to be placed into buttons or items.", {1, 0}},
        {"a screen of too many input items",
         [](CGameParam& t) { AddInputItems(Standard(t).m_items, EEXScreen::kMaxInputItems + 1); },
         kTooManyInputItems, {1, 0}},
        {"a screen of too many input items in boxes inside a box and in a slide",
         [](CGameParam& t) {
             // The count has to reach into nested boxes and slides. With a limit of 10 the items
             // are 5 in the inner box, 1 + 4 in the contract box and 1 in the slide, together 11.
             // An odd limit would lose one item to the integer division, and the case would no
             // longer exceed the limit.
             auto& container = AddBox<EEXContainerWindow>(t);
             auto& inner = Add<EEXDialogWindow>(container.m_boxes);
             AddInputItems(inner.m_items, EEXScreen::kMaxInputItems / 2);
             auto& maker = Maker(t, Active(t));
             // One fewer than half, because Maker has already put its price item into the box.
             AddInputItems(maker.m_items, EEXScreen::kMaxInputItems / 2 - 1);
             auto& slide = Add<EEXSlide>(SlideShow(t).m_slides);
             AddInputItems(Add<EEXDialogWindow>(slide.m_boxes).m_items, 1);
         },
         kTooManyInputItems, {1, 0}},
        {"a background screen of too many input items",
         [](CGameParam& t) {
             // The screen itself is reported, not the box, so the position ends at {0, 9}, and it
             // does not matter that the background's active screen has boxes of its own.
             auto& box = Add<EEXDialogWindow>(t.GetGenParam().m_activeScreen.m_boxes);
             AddInputItems(box.m_items, EEXScreen::kMaxInputItems + 1);
         },
         kTooManyInputItems, {0, kDeclarations}},
        {"stage timeout", [](CGameParam& t) { StageOf(t).SetTimeout("nope"); },
         Framed("Error in the timeout expression", "stage \"s\""), {1}, 1},
        {"program table", [](CGameParam& t) { AddProgram(StageOf(t).m_programs, "nope", ""); },
         Framed("Table \"nope\" not defined", "programm"), {1, 0}},
        {"program condition that does not parse",
         [](CGameParam& t) {
             // The condition cannot be parsed, and the check adds its own message without one from
             // the language, unlike the next case.
             AddProgram(StageOf(t).m_programs, "subjects", "").SetCondition("a >");
         },
         Framed(" in condition of program", "programm"), {1, 0}},
        {"program condition",
         [](CGameParam& t) {
             // The condition parses but names an unknown variable. The failure comes up during
             // evaluation, so the language's message is shown first.
             AddProgram(StageOf(t).m_programs, "subjects", "").SetCondition("nope > 1");
         },
         Framed(" in condition of program", "programm"), {1, 0}, 1},
        {"program that does not parse",
         [](CGameParam& t) { AddProgram(StageOf(t).m_programs, "subjects", "a = ;"); },
         Framed(" in program", "programm"), {1, 0}},
        {"program",
         [](CGameParam& t) { AddProgram(StageOf(t).m_programs, "subjects", "a = nope;"); },
         Framed(" in program", "programm"), {1, 0}, 1},
        {"external program condition",
         [](CGameParam& t) {
             Add<EEXExternalProgram>(StageOf(t).m_programs).SetCondition("nope > 1");
         },
         Framed(" in condition of external program", "external programm"), {1, 0}, 1},
        {"external command line",
         [](CGameParam& t) {
             Add<EEXExternalProgram>(StageOf(t).m_programs).commandline = kUndefined;
         },
         "Error in command line filename: error in expression", {1, 0}, 1},
        {"external directory",
         [](CGameParam& t) {
             Add<EEXExternalProgram>(StageOf(t).m_programs).currentdirectory = kUndefined;
         },
         "Error in current directory filename: error in expression", {1, 0}, 1},
        {"dumper file",
         [](CGameParam& t) {
             Add<EEXTableDumper>(StageOf(t).m_programs).outputfilename = kUndefined;
         },
         "Error in output filename: error in expression", {1, 0}, 1},
        {"dumper condition",
         [](CGameParam& t) { Add<EEXTableDumper>(StageOf(t).m_programs).SetCondition("nope > 1"); },
         Framed(" in condition of table dumper", "table dumper"), {1, 0}, 1},
        {"loader replace file",
         [](CGameParam& t) {
             Add<EEXTableLoader>(StageOf(t).m_programs).inputreplacefilename = kUndefined;
         },
         "Error in replace filename: error in expression", {1, 0}, 1},
        {"loader append file before its condition",
         [](CGameParam& t) {
             auto& loader = Add<EEXTableLoader>(StageOf(t).m_programs);
             // Two faults again: the file names of a loader are evaluated before its condition, so
             // the condition is not reached.
             loader.inputappendfilename = kUndefined;
             loader.SetCondition("nope > 1");
         },
         "Error in append filename: error in expression", {1, 0}, 1},
        {"loader modify file",
         [](CGameParam& t) {
             Add<EEXTableLoader>(StageOf(t).m_programs).inputmodifyfilename = kUndefined;
         },
         "Error in modify filename: error in expression", {1, 0}, 1},
        {"loader condition",
         [](CGameParam& t) { Add<EEXTableLoader>(StageOf(t).m_programs).SetCondition("nope > 1"); },
         Framed(" in condition of table loader", "table loader"), {1, 0}, 1},

        // ---- Connectors ----
        {"connector host", [](CGameParam& t) { StageConnector(t).host = kUndefined; },
         "Error in host string error in expression", {1, 0}, 1},
        {"connector port", [](CGameParam& t) { StageConnector(t).port.clear(); },
         "The port has to be specified", {1, 0}},
        // The connector's own test is silent: the language says why.
        {"connector port that is no number", [](CGameParam& t) { StageConnector(t).port = "abc"; },
         "Unknown variable: abc", {1, 0}},
        {"inlet message id", [](CGameParam& t) { Inlet(t).messageid.clear(); },
         Framed("Message id cannot be empty.\n", ": contracts"), {1, 0, 0}},
        {"inlet table", [](CGameParam& t) { Inlet(t).table = "nope"; },
         Framed("Table \"nope\" not defined.\n", "m: nope"), {1, 0, 0}},
        {"inlet event time", [](CGameParam& t) { Inlet(t).eventtime = "a b"; },
         Framed("Event time:a b", "m: contracts"), {1, 0, 0}, 1},
        {"outlet message id", [](CGameParam& t) { Outlet(t).messageid.clear(); },
         Framed("Message id cannot be empty.\n", ": subjects"), {1, 0, 0}},
        {"outlet table", [](CGameParam& t) { Outlet(t).table = "nope"; },
         Framed("Table \"nope\" not defined.\n", "m: nope"), {1, 0, 0}},
        {"outlet record condition", [](CGameParam& t) { Outlet(t).table = "contracts"; },
         Framed("Condition for table contracts cannot be empty.\n", "m: contracts"), {1, 0, 0}},

        // ---- Slides ----
        {"slide duration",
         [](CGameParam& t) { Add<EEXSlide>(SlideShow(t).m_slides).duration = "\"a\""; },
         Framed("Error in duration", "Slide"), {1, 0, 0, 0}},
        {"slide sequence repetitions",
         [](CGameParam& t) {
             auto& sequence = Add<EEXSlideSequence>(SlideShow(t).m_slides);
             sequence.table = "contracts";
             // A text where a number is wanted evaluates without an error, so the language stays
             // silent and only the type test speaks.
             sequence.repetition = "\"a\"";
         },
         Framed("Error in repetitions", "Slide Sequence"), {1, 0, 0, 0}},

        // ---- Plot box and plot input ----
        {"x variable of a new record",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputNew).xvariable.clear(); },
         Framed("You must set the x variable.", "plotinput \"new contracts (  , py )\""),
         {1, 0, 0, 0}},
        {"y variable of a new record",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputNew).yvariable.clear(); },
         Framed("You must set the y variable.", "plotinput \"new contracts ( px ,  )\""),
         {1, 0, 0, 0}},
        {"p0 of a drag",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputDrag).dragsnapy0.clear(); },
         Framed("You must set p0.", "plotinput \"drag ( (ax, ) , (bx, by) )\""), {1, 0, 0, 0}},
        {"p of a drag",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputDrag).dragsnapx.clear(); },
         Framed("You must set p.", "plotinput \"drag ( (ax, ay) , (, by) )\""), {1, 0, 0, 0}},
        {"program of a corrected drag",
         [](CGameParam& t) {
             // One corrected coordinate is enough to require a program. The expected label leaves
             // out the corrected pair, which appears there when both coordinates are set, as in
             // the case "program for p'".
             PlotInput(Plot(t).m_plotItems, plotInputDrag).dragsnapxcorrected = "cx";
         },
         Framed("You must write a program to set p'.",
                "plotinput \"drag ( (ax, ay) , (bx, by) )\""),
         {1, 0, 0, 0}},
        {"new record below a graph",
         [](CGameParam& t) {
             auto& graph = Add<EEXPlotGraph>(Plot(t).m_plotItems);
             // The same input passes directly in a plot box, as in RichTreatment. Below the graph
             // its position has one more number, the last 0.
             PlotInput(graph.m_children, plotInputNew);
         },
         Framed("Only plot boxes can contain plot input with action new.",
                "plotinput \"new contracts ( px , py )\""),
         {1, 0, 0, 0, 0}},
        {"unknown array",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputSelect).xvariable = "v[3]"; },
         Framed("Unknown array variable: v[3]", "plotinput \"select ( v[3] , py )\""),
         {1, 0, 0, 0}},
        {"program for p'",
         [](CGameParam& t) {
             auto& input = PlotInput(Plot(t).m_plotItems, plotInputDrag);
             input.dragsnapxcorrected = "cx";
             input.dragsnapycorrected = "cy";
             // Both corrected coordinates and a program are present, so the earlier rules hold and
             // the program itself gets tested; nope makes it fail.
             input.dragsnapprogram = "cx = nope;";
         },
         Framed("Error in program for p'.",
                "plotinput \"drag ( (ax, ay) , (bx, by) (cx, cy) )\""),
         {1, 0, 0, 0}, 1},
        {"plot input event time",
         [](CGameParam& t) { PlotInput(Plot(t).m_plotItems, plotInputSelect).eventtime = "a b"; },
         Framed("Event time:a b", "plotinput \"select ( px , py )\""), {1, 0, 0, 0}, 1},
        {"rectangle with three horizontal entries",
         [](CGameParam& t) {
             // The vertical pair y and height is complete, so the three horizontal entries are the
             // only fault.
             auto& rect = Add<EEXPlotRect>(Plot(t).m_plotItems);
             rect.x = "1";
             rect.width = "2";
             rect.left = "3";
             rect.y = "1";
             rect.height = "2";
         },
         "Error. Exactly two entries of x, width, left and right have to be specified.",
         {1, 0, 0, 0}},
        {"rectangle with one vertical entry",
         [](CGameParam& t) {
             // Here the horizontal pair is complete, and top stands alone.
             auto& rect = Add<EEXPlotRect>(Plot(t).m_plotItems);
             rect.left = "1";
             rect.right = "2";
             rect.top = "3";
         },
         "Error. Exactly two entries of y, height, top and bottom have to be specified.",
         {1, 0, 0, 0}},
        {"rectangle picture",
         [](CGameParam& t) {
             // The rectangle needs a valid pair in both directions before the error in its picture
             // can show.
             auto& rect = Add<EEXPlotRect>(Plot(t).m_plotItems);
             rect.left = "1";
             rect.right = "2";
             rect.top = "3";
             rect.bottom = "4";
             rect.picture = kUndefined;
         },
         "Error in picture: error in expression", {1, 0, 0, 0}, 1},
        {"plot text",
         [](CGameParam& t) { Add<EEXPlotText>(Plot(t).m_plotItems).text = kUndefined; },
         Framed("Error in text: error in expression", "plotText \"<><nope|1>(,)\""),
         {1, 0, 0, 0}, 1},
        {"axis data label format",
         [](CGameParam& t) { Add<EEXPlotAxis>(Plot(t).m_plotItems).datalabelformat = "!nothing"; },
         Framed("Error in data label format", "plotaxis \"x()\""), {1, 0, 0, 0}},
    };
    // The rows have only been built so far; their lambdas run in here, one after the other, each
    // on its own base treatment.
    RunFaultCases(cases);
}

namespace {
// A plot option test: it spoils the plot box "p" and returns the element at fault.
struct PlotOptionCase {
    const char* message;
    // Returning the element lets the test ask it for its label and see whether it is the box
    // itself, so no row has to state a label or a position.
    std::function<EEXStageTreeItem&(EEXPlotWindow&)> spoil;
};

// The required options of a new element set, so that only the spoiled one fails.
void Prepare(EEXStageTreeItem&) {}
// Overload resolution prefers this and the next version to the general one, which does nothing. A
// kind of element with options that start out empty but are required needs its own overload, or
// its rows would fail on an option other than the spoiled one.
void Prepare(EEXPlotLine& line) { line.x1 = line.y1 = line.x2 = line.y2 = "1"; }
void Prepare(EEXPlotPie& pie) { pie.xradius = pie.yradius = pie.anglestart = pie.anglesize = "1"; }

// The option of a new element of class T below the box (or of the box itself) set to text.
template <class T, class S>
PlotOptionCase Bad(const char* message, std::string S::*option, const std::string& text)
{
    // The lambda runs after Bad has returned, so it holds copies of the option and the text. S is
    // deduced apart from T because an option may belong to a settings base class of the element.
    return {message, [option, text](EEXPlotWindow& plot) -> EEXStageTreeItem& {
                T* element = nullptr;
                // The branch is chosen at compile time: assigning the plot box to a pointer of
                // another element type would not compile.
                if constexpr (std::is_same_v<T, EEXPlotWindow>) {
                    element = &plot;
                } else {
                    element = &Add<T>(plot.m_plotItems);
                    // Has to come before the option is set. For a line's x1 the order is "1" and
                    // then the spoiled empty text; the other way round, the fault would be
                    // overwritten.
                    Prepare(*element);
                }
                element->*option = text;
                return *element;
            }};
}
// The same for a plot input with its action.
PlotOptionCase BadInput(const char* message, int32_t action,
                        std::string CPlotInputSettings::*option, const std::string& text,
                        std::string CPlotInputSettings::*corrected = nullptr)
{
    return {message, [=](EEXPlotWindow& plot) -> EEXStageTreeItem& {
                EEXPlotInput& input = PlotInput(plot.m_plotItems, action);
                // The other corrected coordinate and a program are supplied, so the rule that asks
                // for a program is met. What remains is the empty partner: with y' set to c and x'
                // empty, the error is for p'.x.
                if (corrected) {
                    input.*corrected = "c";
                    input.dragsnapprogram = "c = 1;";
                }
                // Overwrites the value PlotInput has just filled in, so the remaining variables
                // stay valid.
                input.*option = text;
                return input;
            }};
}
}  // namespace

TEST_F(ElementChecksTest, PlotOptionsAreCheckedForTheirTypes)
{
    // A colour where a number is wanted, a number where a colour or a condition is wanted, an
    // empty text where one is required, a text that is no variable where an input is stored.
    // Each fails with the element error of its option, at the plot element (the first child of
    // the plot box "p") or at the box.
    const std::string colour = "rgb(1,0,0)";
    using W = EEXPlotWindow;
    using I = CPlotInputSettings;
    // The rectangle rows set a single side, which would also break the rule of exactly two
    // entries. They still expect the type error, so types are tested before entries are counted.
    const std::vector<PlotOptionCase> cases = {
        Bad<W>("Error in backgroud color", &W::bgcolor, "3"),
        Bad<W>("Error in horizontal margin", &W::xborderdist, colour),
        Bad<W>("Error in vertical margin", &W::yborderdist, colour),
        Bad<W>("Error in left", &W::xleft, colour),
        Bad<W>("Error in right", &W::xright, colour),
        Bad<W>("Error in bottom", &W::ybottom, colour),
        Bad<W>("Error in top", &W::ytop, colour),
        Bad<W>("Error in pointer x-coordinate", &W::movepointertox, colour),
        Bad<W>("Error in pointer y-coordinate", &W::movepointertoy, colour),
        Bad<EEXPlotAxis>("Error in position", &CPlotAxisSettings::position, colour),
        Bad<EEXPlotAxis>("Error in from", &CPlotAxisSettings::from, colour),
        Bad<EEXPlotAxis>("Error in to", &CPlotAxisSettings::to, colour),
        Bad<EEXPlotAxis>("Error in tick distance", &CPlotAxisSettings::tickdistance, colour),
        Bad<EEXPlotAxis>("Error in grid from", &CPlotAxisSettings::gridfrom, colour),
        Bad<EEXPlotAxis>("Error in grid to", &CPlotAxisSettings::gridto, colour),
        Bad<EEXPlotAxis>("Error in grid increment", &CPlotAxisSettings::gridincrement, colour),
        Bad<EEXPlotAxis>("Error in data label distance", &CPlotAxisSettings::datalabeldistance,
                         colour),
        Bad<EEXPlotAxis>("Error in line color", &CPlotAxisSettings::linecolor, "3"),
        Bad<EEXPlotAxis>("Error in line width", &CPlotAxisSettings::linewidth, colour),
        Bad<EEXPlotGraph>("Error in connection color", &CPlotGraphSettings::connectioncolor, "3"),
        Bad<EEXPlotGraph>("Error in connection width", &CPlotGraphSettings::connectionwidth,
                          colour),
        Bad<EEXPlotGraph>("Error in fill color", &CPlotGraphSettings::fillcolor, "3"),
        Bad<EEXPlotLine>("Error in x1", &CPlotLineSettings::x1, ""),
        Bad<EEXPlotLine>("Error in y1", &CPlotLineSettings::y1, colour),
        Bad<EEXPlotLine>("Error in x2", &CPlotLineSettings::x2, ""),
        Bad<EEXPlotLine>("Error in y2", &CPlotLineSettings::y2, ""),
        Bad<EEXPlotLine>("Error in arrow size 1", &CPlotLineSettings::arrowsize1, colour),
        Bad<EEXPlotLine>("Error in arrow size 2", &CPlotLineSettings::arrowsize2, colour),
        Bad<EEXPlotLine>("Error in arrow width", &CPlotLineSettings::arrowwidth, colour),
        Bad<EEXPlotPie>("Error in x", &CPlotPieSettings::x, colour),
        Bad<EEXPlotPie>("Error in y", &CPlotPieSettings::y, colour),
        Bad<EEXPlotPie>("Error in x-radius", &CPlotPieSettings::xradius, ""),
        Bad<EEXPlotPie>("Error in y-radius", &CPlotPieSettings::yradius, ""),
        Bad<EEXPlotPie>("Error in angle start", &CPlotPieSettings::anglestart, ""),
        Bad<EEXPlotPie>("Error in angel size", &CPlotPieSettings::anglesize, ""),
        Bad<EEXPlotPie>("Error in fill color", &CPlotPieSettings::fillcolor, "3"),
        Bad<EEXPlotPoint>("Error in size", &CPlotPointSettings::size, ""),
        Bad<EEXPlotPoint>("Error in num edges", &CPlotPointSettings::numedges, ""),
        Bad<EEXPlotPoint>("Error in start at", &CPlotPointSettings::startat, colour),
        Bad<EEXPlotRect>("Error in width", &CPlotRectSettings::width, colour),
        Bad<EEXPlotRect>("Error in heigth", &CPlotRectSettings::height, colour),
        Bad<EEXPlotRect>("Error in top", &CPlotRectSettings::top, colour),
        Bad<EEXPlotText>("Error in orientation", &CPlotTextSettings::orientation, colour),
        Bad<EEXPlotText>("Error in text color", &CPlotTextSettings::textcolor, "3"),
        Bad<EEXPlotText>("Error in font size", &CPlotTextSettings::fontsize, colour),
        Bad<EEXPlotText>("Error in bold", &CPlotTextSettings::bold, "1"),
        Bad<EEXPlotText>("Error in italic", &CPlotTextSettings::italic, "1"),
        Bad<EEXPlotText>("Error in underline", &CPlotTextSettings::underline, "1"),
        BadInput("Error in x variable: Illegal format.", plotInputNew, &I::xvariable, "_"),
        BadInput("Error in y variable: Illegal format.", plotInputSelect, &I::yvariable, "1y"),
        BadInput("Error in p0.x: Illegal format.", plotInputDrag, &I::dragsnapx0, "_"),
        BadInput("Error in p0.y: Illegal format.", plotInputDrag, &I::dragsnapy0, "_"),
        BadInput("Error in p.x: Illegal format.", plotInputDrag, &I::dragsnapx, "_"),
        BadInput("Error in p.y: Illegal format.", plotInputDrag, &I::dragsnapy, "_"),
        // One corrected coordinate set makes both of them stores.
        BadInput("Error in p'.x: Illegal format.", plotInputDrag, &I::dragsnapxcorrected, "",
                 &I::dragsnapycorrected),
        BadInput("Error in p'.y: Illegal format.", plotInputDrag, &I::dragsnapycorrected, "",
                 &I::dragsnapxcorrected),
    };
    for (const PlotOptionCase& c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<CGameParam> treatment = BaseTreatment();
        EEXPlotWindow& plot = Plot(*treatment);
        EEXStageTreeItem& spoiled = c.spoil(plot);
        EXPECT_FALSE(Check(*treatment));
        // These faults are of type or form, so no message of the language comes first and exactly
        // one is expected. ASSERT protects the index on the next line.
        ASSERT_EQ(m_ui.m_shown.size(), 1u) << Shown();
        EXPECT_EQ(m_ui.m_shown[0], Framed(c.message, spoiled.GetLabel()));
        // The box itself is at {1, 0, 0}. Other elements are its first child, since the plot box
        // of each case starts out empty.
        const std::vector<int> where =
            &spoiled == &plot ? std::vector<int>{1, 0, 0} : std::vector<int>{1, 0, 0, 0};
        EXPECT_EQ(Positions(*m_position), where);
    }
}

namespace {
// A treatment that holds every element kind, each set up as it should be.
std::unique_ptr<CGameParam> RichTreatment()
{
    std::unique_ptr<CGameParam> treatment = BaseTreatment();
    CGenParam& g = treatment->GetGenParam();
    auto& bank = Add(g.m_tables, std::make_unique<EEXDatabaseInfo>("bank"));
    bank.lifetime = lifetimeSession;
    // One entry without a type, which means real, and two with a type word, so that the check sees
    // both forms in a session table.
    bank.SetUses("Balance, string Owner, int Visits");
    // A PERIOD table with a type word that names no type is not looked at.
    auto& notes = Add(g.m_tables, std::make_unique<EEXDatabaseInfo>("notes"));
    notes.SetUses("realx v");
    // Names have to be defined before they are used. Price is set here in the background and read
    // by the stage's programs, conditions, labels and plots below; without this program they would
    // fail as unknown.
    AddProgram(g.m_programs, "globals", "Price = 10;");
    Add<EEXTableDumper>(g.m_programs).outputfilename = "dump.txt";

    EEXStage& stage = StageOf(*treatment);
    // The stage thereby follows the auction rules, so the contract box below makes one offer at a
    // time and has no cancel button.
    stage.timeouttype = timeoutAlways;
    // With Price at 10, Budget becomes 20 and then 1 in the loop. The loop would never end in a
    // real run; the check gets past it because it goes through the body once.
    AddProgram(stage.m_programs, "subjects", "Budget = Price * 2;\nwhile (TRUE) { Budget = 1; }");
    AddProgram(stage.m_programs, "OLDsubjects", "x = 1;").SetCondition("Period > 0");
    auto& external = Add<EEXExternalProgram>(stage.m_programs);
    // The text opens with <>, so its bracketed part is evaluated. Price is known from the
    // background program.
    external.commandline = "<>echo <Price|1>";
    external.SetCondition("Price > 1");
    auto& loader = Add<EEXTableLoader>(stage.m_programs);
    loader.inputreplacefilename = "in.txt";
    loader.SetCondition("Price > 1");
    Add<EEXTableDumper>(stage.m_programs).SetCondition("Price > 1");

    auto& connector = Add<EEXConnector>(stage.m_connectors);
    connector.SetCondition("Price > 1");
    connector.autoreconnectsecs = "5";
    auto& inlet = Add<EEXConnectorIn>(connector.m_inlets);
    inlet.messageid = "bid";
    // An event time names the variable that stores it, so any valid name serves; the fault cases
    // use "a b", which is not one.
    inlet.eventtime = "BidTime";
    AddItem(inlet.m_items, "Bid", "bid", true);
    // The program may read bid because the inlet's input item, added just before, provides it.
    AddProgram(inlet.m_programs, "contracts", "y = bid;");
    auto& outlet = Add<EEXConnectorOut>(connector.m_outlets);
    outlet.messageid = "ask";
    // Any condition meets the rule that it must not be empty for contracts; TRUE selects all
    // records.
    outlet.recordcondition = "TRUE";
    AddItem(outlet.m_items, "Price", "Price", false);

    EEXScreen& screen = stage.m_activeScreen;
    Add<EEXHeaderWindow>(screen.m_boxes);
    Add<EEXHelpWindow>(screen.m_boxes).help = "<>The price is <Price|1>.";
    Add<EEXMessageWindow>(screen.m_boxes);
    Add<EEXButtonWindow>(screen.m_boxes);
    auto& container = Add<EEXContainerWindow>(screen.m_boxes);
    Add<EEXDialogWindow>(container.m_boxes).width = "50%";
    // A zero passes without a unit, whereas "50" without one is a fault case above. Other sizes
    // need a unit, such as % here or p in the height of the standard box below.
    Add<EEXDialogWindow>(container.m_boxes).width = "0";
    auto& media = Add<EEXMultimediaWindow>(screen.m_boxes);
    media.URL = "<>movie<Period|1>.mp4";
    media.startafter = "2";
    media.volumestr = "50";

    auto& standard = Add<EEXDialogWindow>(screen.m_boxes);
    standard.height = "30p";
    standard.SetDisplayCondition("Period > 0");
    auto& trigger = Add<EEXOnOffTrigger>(standard.m_triggers);
    trigger.SetCondition("Price > 1");
    trigger.eventtime = "TriggerTime";
    AddProgram(trigger.m_programs, "subjects", "t = 1;");
    // Variables are allowed in a label here; in a contract box the same label would be refused.
    EEXInfoItem& offer = AddItem(standard.m_items, "<>Offer up to <Price|1>", "Offer", true);
    offer.eventtime = "OfferTime";
    // A checker may refer to the input of its own item.
    Add<EEXChecker>(offer.m_checkers).SetCondition("Offer <= Price");
    AddItem(standard.m_items, "Name", "Name", true).format = "!string";
    // Item 1 is the Name entry, as the offer is item 0. Its minimum of "0" would allow an empty
    // text and fail the check, so at least one character is asked for.
    static_cast<EEXInfoItem*>(standard.m_items.GetItem(1))->min = "1";
    // Shows a variable that is not set by a program but comes from the input item at the top of
    // the same box, so the order of the two items matters.
    AddItem(standard.m_items, "Your offer", "Offer", false);
    // Without a variable an output item passes without looking at its checkers.
    Add<EEXChecker>(AddItem(standard.m_items, "Only text", "", false).m_checkers)
        .SetCondition("v >");
    // The name "_" is accepted for output, though an input item with it is a fault case.
    AddItem(standard.m_items, "Blank", "_", false);
    auto& ok = Add<EEXContractButton>(standard.m_buttons);
    ok.eventtime = "OkTime";
    Add<EEXChecker>(ok.m_checkers).SetCondition("Offer >= 0");
    AddProgram(ok.m_programs, "subjects", "Done = 1;");

    Add<EEXGridWindow>(screen.m_boxes);
    auto& history = Add<EEXHistoryWindow>(screen.m_boxes);
    // The labels of a history box have to differ from each other, which these two do.
    AddItem(history.m_items, "Period", "Period", false);
    AddItem(history.m_items, "Profit", "Profit", false);

    auto& maker = Add<EEXMakeContractWindow>(screen.m_boxes);
    // The label is plain text, as contract boxes require, and ask becomes a variable of the
    // contracts table that the list, the graph and the point below rely on.
    AddItem(maker.m_items, "Ask", "ask", true);
    Add<EEXContractButton>(maker.m_buttons);
    auto& list = Add<EEXShowContractWindow>(screen.m_boxes);
    list.condition = "ask > 0";
    list.sortfields = "-ask";
    // The owner has to be a variable that is defined; the check does not ask for more, so the
    // price variable can stand in.
    list.ownervariable = "ask";
    list.CreateCursor();
    AddItem(list.m_items, "Ask", "ask", false);

    auto& chat = Add<EEXChatterbox>(screen.m_boxes);
    // The output text, the condition and the checker below all read Line, which is known because
    // the chat box takes it as its input.
    chat.inputvariable = "Line";
    chat.outputtext = "<><Line|-1>";
    chat.inputlength = "80";
    chat.inputnumlines = "2";
    chat.condition = "Line != \"\"";
    chat.CreateCursor();
    // A trigger without any settings passes, since a missing condition counts as true.
    Add<EEXOnOffTrigger>(chat.m_triggers);
    Add<EEXChecker>(chat.m_checkers).SetCondition("Line != \"x\"");
    AddProgram(chat.m_programs, "contracts", "z = 1;");

    auto& show = Add<EEXSlideShowWindow>(screen.m_boxes);
    auto& sequence = Add<EEXSlideSequence>(show.m_slides);
    sequence.table = "contracts";
    sequence.repetition = "2";
    auto& slide = Add<EEXSlide>(sequence.m_members);
    slide.duration = "1.5";
    Add<EEXPlotWindow>(slide.m_boxes);
    Add<EEXSlide>(show.m_slides).displaycondition = "Period > 0";

    auto& plot = Add<EEXPlotWindow>(screen.m_boxes);
    plot.bgcolor = "rgb(1,1,1)";
    plot.movepointertox = "1";
    auto& axis = Add<EEXPlotAxis>(plot.m_plotItems);
    axis.position = "0";
    axis.linecolor = "rgb(0,0,0)";
    axis.datalabelformat = "1";
    // A new axis has no data label format.
    Add<EEXPlotAxis>(plot.m_plotItems).axis = plotAxisY;
    auto& graph = Add<EEXPlotGraph>(plot.m_plotItems);
    graph.condition = "ask > 0";
    graph.fillcolor = "rgb(0,1,0)";
    auto& point = Add<EEXPlotPoint>(graph.m_children);
    // Evaluated for contract records, so ask can be used directly as a coordinate.
    point.x = "ask";
    point.y = "1";
    // Selecting is allowed below a graph. The input for new records further down has to sit
    // directly in the plot box.
    auto& select = PlotInput(graph.m_children, plotInputSelect);
    select.xvariable = "sx";
    select.yvariable = "sy";
    auto& make = PlotInput(plot.m_plotItems, plotInputNew);
    make.xvariable = "nx";
    make.yvariable = "ny";
    make.eventtime = "ClickTime";
    // The checker and the program below see the coordinates that the input stores, here nx.
    Add<EEXChecker>(make.m_checkers).SetCondition("nx > 0");
    AddProgram(make.m_programs, "contracts", "w = nx;");
    auto& drag = PlotInput(plot.m_plotItems, plotInputDrag);
    drag.dragsnapxcorrected = "cx";
    drag.dragsnapycorrected = "cy";
    // Both corrected coordinates are named above, so the program has to set both. It takes over
    // the drop point unchanged, which is enough for the check.
    drag.dragsnapprogram = "cx = bx; cy = by;";
    auto& line = Add<EEXPlotLine>(plot.m_plotItems);
    line.x1 = line.y1 = "0";
    line.x2 = line.y2 = "Price";
    line.linecolor = "rgb(1,0,0)";
    auto& pie = Add<EEXPlotPie>(plot.m_plotItems);
    pie.xradius = pie.yradius = "10";
    pie.anglestart = "0";
    pie.anglesize = "90";
    auto& rect = Add<EEXPlotRect>(plot.m_plotItems);
    // Exactly two entries per direction: x and width across, bottom and top upwards.
    rect.x = "0";
    rect.width = "10";
    rect.bottom = "0";
    rect.top = "5";
    rect.picture = "<>pic<Period|1>.png";
    auto& text = Add<EEXPlotText>(plot.m_plotItems);
    text.text = "<><Price|1>";
    // Bold wants a condition; the plain number "1" is one of the faults tested above.
    text.bold = "Price > 5";

    auto& waiting = Add<EEXDialogWindow>(stage.m_waitingScreen.m_boxes);
    AddItem(waiting.m_items, "Please wait", "", false);
    auto& hidden = Add<EEXContractButton>(waiting.m_buttons);
    // A button with its usual name would be refused in a waiting screen, but one named "_" passes.
    hidden.m_name = "_";
    return treatment;
}
}  // namespace

TEST_F(ElementChecksTest, ARichTreatmentPassesAndTheExamplesToo)
{
    // Counterpart to the fault cases: a rule that became too strict would show up here as a
    // message on a correct element.
    std::unique_ptr<CGameParam> rich = RichTreatment();
    EXPECT_TRUE(Check(*rich)) << Shown() << " at "
                              << ::testing::PrintToString(Positions(*m_position));
    EXPECT_TRUE(m_ui.m_shown.empty());
    // Checked again, it passes again (what the check keeps in the elements is renewed).
    EXPECT_TRUE(Check(*rich)) << Shown();

    for (const char* example : {"public-goods.txt", "ultimatum.txt"}) {
        SCOPED_TRACE(example);
        // The examples are read through the importer, so they also test the check on treatments
        // that were not put together by the helpers.
        CImportResult imported = ImportTreatmentBytes(ReadExample(example));
        // The treatment is dereferenced next, so a failed import has to end the test.
        ASSERT_TRUE(imported.ok);
        EXPECT_TRUE(Check(*imported.treatment)) << Shown();
    }
}

// What a client sends of one screen at once stays within a client's message: a screen of the
// most input items passes, and so does the background's screen around it with as many, items
// without input not counted.
TEST_F(ElementChecksTest, AScreenOfTheMostInputItemsPasses)
{
    std::unique_ptr<CGameParam> treatment = BaseTreatment();
    auto& box = Standard(*treatment);
    AddInputItems(box.m_items, EEXScreen::kMaxInputItems);
    // Refers to v1, which the first input item defines. As an output item it must not push the
    // count over the limit.
    AddItem(box.m_items, "shown", "v1", false);
    auto& background = Add<EEXDialogWindow>(treatment->GetGenParam().m_activeScreen.m_boxes);
    // The background's screen is filled to the limit as well. The count below still gives the
    // limit and not twice as much, because each screen is counted on its own.
    AddInputItems(background.m_items, EEXScreen::kMaxInputItems);
    EXPECT_EQ(Active(*treatment).CountInputItems(), EEXScreen::kMaxInputItems);
    EXPECT_TRUE(Check(*treatment)) << Shown();
}

TEST_F(ElementChecksTest, DeclaredTypesOfSessionTablesAtTheStart)
{
    CMultiVarTable session(1);
    session.AddTable("bank");
    // A variable is set on the current record, so the table needs a record and a context first.
    session.AddRecord("bank");
    session.SetContext1("bank", 0);
    // Fixes the stored type as real; the cases below compare their declarations with it.
    session.SetVariable("Balance", CValueReal(1.0), 0);
    // Takes away the context that was needed for filling the table, so that the checks do not
    // start with bank as the current table.
    session.ClearContexts();
    struct Case {
        const char* what;
        int32_t lifetime;
        const char* uses;
        std::string message;  // empty: passes
    };
    // Balance without a type counts as real and therefore matches. The last case holds both
    // faults, a wrong type and a missing variable, and passes because only session tables are
    // compared with the session.
    const Case cases[] = {
        {"the same type", lifetimeSession, "Balance", ""},
        {"another type", lifetimeSession, "int Balance",
         "Variable \"Balance\" in table \"bank\" has type \"real\" but is declared as \"int\".\n\n"
         "Declare \"real Balance\""},
        {"a variable the table lacks", lifetimeSession, "Balance, Debt",
         "Variable \"Debt\" does not exist in table \"bank\""},
        {"not a session table", lifetimePeriod, "int Balance, Debt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CGameParam> treatment = BaseTreatment();
        auto& bank =
            Add(treatment->GetGenParam().m_tables, std::make_unique<EEXDatabaseInfo>("bank"));
        bank.lifetime = c.lifetime;
        bank.SetUses(c.uses);
        // The recorder is emptied by hand because this test calls CheckDeclaredTypes directly and
        // not through the fixture's Check.
        m_ui = CRecordingMessageUi();
        CTreePosition position;
        EXPECT_EQ(treatment->CheckDeclaredTypes(session, position), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(m_ui.m_shown.empty());
            // A passing case has no message and no position to compare.
            continue;
        }
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_EQ(m_ui.m_shown[0], c.message);
        EXPECT_EQ(Positions(position), (std::vector<int>{0, kDeclarations}));
    }
    // Without such a table in the session, every declared variable is missing.
    std::unique_ptr<CGameParam> treatment = BaseTreatment();
    auto& vault =
        Add(treatment->GetGenParam().m_tables, std::make_unique<EEXDatabaseInfo>("vault"));
    // The session never got a table of this name. The check reports that through the first missing
    // variable, in the same words as for a table that lacks one.
    vault.lifetime = lifetimeSession;
    vault.SetUses("Gold");
    m_ui = CRecordingMessageUi();
    CTreePosition position;
    EXPECT_FALSE(treatment->CheckDeclaredTypes(session, position));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "Variable \"Gold\" does not exist in table \"vault\"");
}

TEST_F(ElementChecksTest, ProgramsAreCheckedAsADryRun)
{
    // Stands in for the real host and records what a program wants to launch, so the test can see
    // that nothing was started.
    CRecordingLanguageHost host;
    CTempDir data;
    // The data folder belongs to the shared application object, so it is remembered here and put
    // back below. The expectations in between do not leave the test early, which lets the
    // restoring line run.
    const std::string previousFolder = GetApp().GetDataFolder();
    GetApp().SetDataFolder(data.Path());
    std::unique_ptr<CGameParam> treatment = BaseTreatment();
    EEXStage& stage = StageOf(*treatment);
    // A launch is only checked, an endless loop runs once, a dumper writes nothing.
    AddProgram(stage.m_programs, "globals",
               "n = treatment(\"next.vxt\") { };\nwhile (TRUE) { k = 1; }");
    Add<EEXTableDumper>(stage.m_programs).outputfilename = "check-dump.txt";
    EXPECT_TRUE(Check(*treatment)) << Shown();
    EXPECT_TRUE(host.m_launches.empty());
    EXPECT_TRUE(host.m_later.empty());
    // A file written by the dumper under its relative name would land in the temporary folder, so
    // the empty folder proves that none was written.
    EXPECT_TRUE(std::filesystem::is_empty(data.Path()));
    GetApp().SetDataFolder(previousFolder);

    // A program whose text does not parse reports it on every check, the second time after
    // the parser's own message (its text is parsed again).
    std::unique_ptr<CGameParam> broken = BaseTreatment();
    EEXProgram& program = AddProgram(StageOf(*broken).m_programs, "subjects", "a = ;");
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(Check(*broken));
        ASSERT_FALSE(m_ui.m_shown.empty());
        EXPECT_EQ(m_ui.m_shown.back(), Framed(" in program", "programm"));
        // Round 0 expects one message and round 1 expects two. The text was first parsed when it
        // was set, and Check empties the recorder before it starts, so any message from that time
        // does not count.
        EXPECT_EQ(m_ui.m_shown.size(), size_t(round + 1)) << Shown();
        // Even a text that fails to parse leaves a program object behind, so callers find a
        // pointer that is not null.
        ASSERT_NE(program.GetParsedProgram(), nullptr);
    }

    // Without an element path a failing condition or program is silent after the language.
    CMultiVarTable tables(1);
    // Fills the tables from the treatment checked above, so the lone program has its standard
    // tables although it belongs to no treatment.
    treatment->GetGenParam().CreateDeclaredTables(tables);
    EEXProgram lone;
    lone.SetCondition("nope > 1");
    m_ui = CRecordingMessageUi();
    CTreePosition position;
    // The null path means there is no element to name. The language still reports the unknown
    // variable, but the framed message that a program in a tree would add is left out, hence one
    // message.
    EXPECT_FALSE(lone.Check(nullptr, tables, position));
    EXPECT_EQ(m_ui.m_shown.size(), 1u) << Shown();
    // The check mode must be off again after a failure too; tables left in it would treat later
    // programs as a dry run.
    EXPECT_FALSE(tables.IsCheckMode());
}
