// What the running treatment asks of the elements: their compiled forms, built once in the
// contexts their code runs in and released again, the input and button questions that decide
// how a stage ends, and the stages of subject states.

#include "RunFixture.h"

#include "calc/lang/VarTableCursor.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/SlideShow.h"

#include <gtest/gtest.h>

using run_test::ContextText;
using run_test::Program;

namespace {
// A program that notes the context and mode it is compiled in.
class CCompileProbe : public EEXProgram {
public:
    // The log is held by reference, so it has to outlive the probe; the tests declare it before
    // the treatment.
    CCompileProbe(std::string name, const std::string& table, std::vector<std::string>& seen)
        : m_probeName(std::move(name)), m_seen(seen)
    {
        this->table = table;
        SetProgramText("probed = 1;");
    }
    void Precompile(CMultiVarTable& tables, int32_t mode) override
    {
        // The mark is read before the base class sets it, so a probe is logged only for a call
        // that finds it not yet compiled. A repeated Precompile adds nothing to the log until the
        // mark is cleared.
        if (!IsPrecompiled())
            m_seen.push_back(m_probeName + " " + ContextText(tables) + " mode " +
                             std::to_string(mode));
        EEXProgram::Precompile(tables, mode);
    }

private:
    std::string m_probeName;
    std::vector<std::string>& m_seen;
};

std::unique_ptr<CCompileProbe> Probe(const std::string& name, const std::string& table,
                                     std::vector<std::string>& seen)
{
    return std::make_unique<CCompileProbe>(name, table, seen);
}

// A background with a probe wherever a program can stand, and a set with its tables.
std::unique_ptr<CGenParam> ProbedTreatment(std::vector<std::string>& seen)
{
    auto background = std::make_unique<CGenParam>();
    background->m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    background->m_programs.Add(Probe("background", "offers", seen));
    auto stage = std::make_unique<EEXStage>();
    stage->m_programs.Add(Probe("stage", "subjects", seen));
    stage->m_programs.Add(Probe("missing", "nothere", seen));

    auto standard = std::make_unique<EEXDialogWindow>();
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    trigger->m_programs.Add(Probe("trigger", "subjects", seen));
    standard->m_triggers.Add(std::move(trigger));
    auto item = std::make_unique<EEXInfoItem>("x");
    // This program names offers yet is expected in the context of the subject alone: an item's
    // programs are not moved to their own table, unlike those of a button.
    item->m_programs.Add(Probe("item", "offers", seen));
    standard->m_items.Add(std::move(item));
    auto button = std::make_unique<EEXContractButton>();
    button->m_programs.Add(Probe("button on subjects", "subjects", seen));
    button->m_programs.Add(Probe("button on offers", "offers", seen));
    standard->m_buttons.Add(std::move(button));
    stage->m_activeScreen.AddBox(std::move(standard));

    auto maker = std::make_unique<EEXMakeContractWindow>();
    auto makeButton = std::make_unique<EEXContractButton>();
    makeButton->m_programs.Add(Probe("contract button", "contracts", seen));
    maker->m_buttons.Add(std::move(makeButton));
    stage->m_activeScreen.AddBox(std::move(maker));

    auto chat = std::make_unique<EEXChatterbox>();
    chat->m_programs.Add(Probe("chat", "contracts", seen));
    stage->m_activeScreen.AddBox(std::move(chat));

    auto connector = std::make_unique<EEXConnector>();
    auto inlet = std::make_unique<EEXConnectorIn>();
    // The offers level comes from the inlet, not from its program, which stands on subjects. The
    // log entry with subjects:1 offers:2 tells the two apart.
    inlet->table = "offers";
    inlet->m_programs.Add(Probe("inlet", "subjects", seen));
    connector->m_inlets.Add(std::move(inlet));
    stage->m_connectors.Add(std::move(connector));
    background->m_stages.Add(std::move(stage));
    return background;
}

// The declared tables with two subjects, three offers and two contracts, so that a level on
// the last record (-1) shows 1, 2 and 1.
CMultiVarTable& TablesOf(CGenParam& background, CMultiVarTable& set)
{
    // This run has to come first, since it makes the tables looked up below. It leaves one record
    // in each of the three, and the additions bring them to 2, 3 and 2.
    background.RunBackgroundPrograms(set);
    set.FindTable(g_tableSubjects)->AddRecords(1);
    set.FindTable("offers")->AddRecords(2);
    set.FindTable(g_tableContracts)->AddRecords(1);
    return set;
}
}  // namespace

TEST(RuntimeHooks, EveryProgramIsCompiledInTheContextItRunsIn)
{
    // Mode 5 separates two ways of handing the mode on: background, stage and button programs get
    // it reduced to 0 or 1, while inlets, triggers and items get it as given. With mode 1 both
    // would look the same.
    for (int32_t mode : {0, 5}) {
        std::vector<std::string> seen;
        auto background = ProbedTreatment(seen);
        CMultiVarTable set(2);
        TablesOf(*background, set);
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        background->Precompile(set, mode);
        EXPECT_TRUE(background->IsPrecompiled());
        const std::string m = mode ? "1" : "0";
        const std::string own = std::to_string(mode);
        // The order is compared too: stage programs, then connector inlets, then the boxes in
        // screen order, with triggers before items before buttons, although ProbedTreatment adds
        // the connector last. The trigger is the one entry at subjects:0; the other entries with a
        // subject are at subjects:1.
        std::vector<std::string> expected = {
            "background globals:0 offers:2 mode " + m,
            "stage globals:0 subjects:1 mode " + m,
            "inlet globals:0 subjects:1 offers:2 mode " + own,
            "trigger globals:0 subjects:0 mode " + own,
            "item globals:0 subjects:1 mode " + own,
            "button on subjects globals:0 subjects:1 mode " + m,
            "button on offers globals:0 subjects:1 offers:2 mode " + m,
            "contract button globals:0 subjects:1 contracts:1 mode " + m,
        };
        // A chat box compiles its programs only in mode 0.
        if (mode == 0)
            expected.push_back("chat globals:0 subjects:1 contracts:1 mode 0");
        EXPECT_EQ(seen, expected) << mode;
        // Exactly one message per compile, and the treatment still counts as precompiled although
        // the program on this table is not.
        EXPECT_EQ(ui.m_shown, std::vector<std::string>{"Table \"nothere\" does not exist."});
    }
}

TEST(RuntimeHooks, PrecompileCompilesOnceAndReleaseFreesEverything)
{
    std::vector<std::string> seen;
    auto background = ProbedTreatment(seen);
    CMultiVarTable set(2);
    TablesOf(*background, set);
    CMessageCollector quiet;
    background->Precompile(set, 0);
    const size_t compiled = seen.size();
    EXPECT_EQ(compiled, 9u);

    // Every probe but the one on a missing table holds compiled statements.
    std::vector<EEXProgram*> programs;
    // Collects plain pointers to programs the treatment owns, so they are valid only while it
    // keeps them. The background list goes first, which makes programs[0] the background probe
    // used further down.
    const auto collect = [&](EEXStageTreeItemArray& list) {
        for (int i = 0; i < list.GetSize(); ++i)
            programs.push_back(dynamic_cast<EEXProgram*>(list.GetItem(i)));
    };
    auto& stage = dynamic_cast<EEXStage&>(*background->m_stages.GetItem(0));
    collect(background->m_programs);
    collect(stage.m_programs);
    auto& standard = dynamic_cast<EEXDialogWindow&>(*stage.m_activeScreen.m_boxes.GetItem(0));
    collect(dynamic_cast<EEXContractButton&>(*standard.m_buttons.GetItem(0)).m_programs);
    collect(dynamic_cast<EEXInfoItem&>(*standard.m_items.GetItem(0)).m_programs);
    ASSERT_EQ(programs.size(), 6u);
    for (EEXProgram* program : programs) {
        const bool onMissingTable = program->table == "nothere";
        EXPECT_EQ(program->IsPrecompiled(), !onMissingTable) << program->table;
        EXPECT_EQ(program->GetParsedProgram()->IsCompiled(), !onMissingTable);
    }

    // A second compile leaves compiled programs alone: statements released behind the mark's
    // back stay released.
    programs[0]->GetParsedProgram()->ReleaseCompiled();
    // Only the statements were dropped, while the program still carries its mark. Precompile goes
    // by the mark, so it neither logs nor rebuilds the program.
    background->Precompile(set, 0);
    EXPECT_EQ(seen.size(), compiled);
    EXPECT_FALSE(programs[0]->GetParsedProgram()->IsCompiled());

    // Releasing clears the marks as well as the statements, so the next Precompile goes through
    // all nine probes again and the log grows from 9 to 18.
    background->ReleasePrecompiled();
    EXPECT_FALSE(background->IsPrecompiled());
    for (EEXProgram* program : programs) {
        EXPECT_FALSE(program->IsPrecompiled());
        EXPECT_FALSE(program->GetParsedProgram()->IsCompiled());
    }
    background->Precompile(set, 0);
    EXPECT_EQ(seen.size(), 2 * compiled);
    EXPECT_TRUE(programs[0]->GetParsedProgram()->IsCompiled());
}

TEST(RuntimeHooks, ElementsThatSetContextsPutThemBack)
{
    CMultiVarTable set(2);
    CMessageCollector quiet;
    auto background = run_test::SmallTreatment();
    background->RunBackgroundPrograms(set);
    // Record 1 and not 0, so that a context put back to the first subject by mistake would show in
    // the comparisons below.
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
    auto& stage = dynamic_cast<EEXStage&>(*background->m_stages.GetItem(0));
    stage.m_activeScreen.Precompile(set, 0);
    EXPECT_EQ(ContextText(set), "globals:0 subjects:1");
    EEXSlideSequence sequence;
    sequence.table = "offers";
    sequence.Precompile(set, 0);
    EXPECT_EQ(ContextText(set), "globals:0 subjects:1");
}

TEST(RuntimeHooks, AConditionIsEvaluatedFromItsCompiledFormOnceThereIsOne)
{
    CMultiVarTable set;
    set.AddTable(g_tableGlobals);
    // The value given for the variable is also what the new record starts with, so x is 3 and x >
    // 2 holds for both evaluations before compiling.
    set.FindTable(g_tableGlobals)->AddVariable("x", CValueReal(3));
    set.FindTable(g_tableGlobals)->EnsureOneRecord();
    set.SetContext1(g_tableGlobals, 0);
    auto program = Program("globals", "", "", "x > 2");
    EXPECT_TRUE(program->HasCondition());
    EXPECT_TRUE(program->EvaluateCondition(set));
    // Before compiling, the compiled evaluation falls back to the tree.
    EXPECT_TRUE(program->EvaluatePrecompiledCondition(set));
    program->Precompile(set, 0);
    // Changing x after compiling shows that the compiled condition reads the record when it is
    // evaluated: 1 > 2 is false, where a result kept from compile time would be true.
    set.FindTable(g_tableGlobals)->SetValueByName("x", 0, CValueReal(1));
    EXPECT_FALSE(program->EvaluateCondition(set));
    EXPECT_FALSE(program->EvaluatePrecompiledCondition(set));
    // A condition that is no truth value has no compiled form and is still answered.
    auto text = Program("globals", "", "", "\"text\"");
    text->Precompile(set, 0);
    EXPECT_EQ(text->EvaluatePrecompiledCondition(set), text->EvaluateCondition(set));
    // No condition: true.
    EXPECT_TRUE(Program("globals", "")->EvaluateCondition(set));
}

// ---- Input, buttons and stage ends --------------------------------------------------------------

namespace {
std::unique_ptr<EEXContractButton> Button(const std::string& caption, int32_t doNotTerminate = 0,
                                          int32_t noRecord = 0)
{
    auto button = std::make_unique<EEXContractButton>();
    button->m_name = caption;
    button->donotterminatestage = doNotTerminate;
    button->norecordmadeorselected = noRecord;
    return button;
}

std::unique_ptr<EEXInfoItem> Item(int32_t input, int32_t layoutKind = layoutKindNumber)
{
    auto item = std::make_unique<EEXInfoItem>("x");
    item->variable = "x";
    item->input = input;
    item->layoutKind = layoutKind;
    return item;
}

// Filled by position both in Ask and in the table of cases, so a change to the order of the fields
// has to be made in both places.
struct SAnswers {
    bool hasInput;
    bool hasEndingButton;
    int32_t endingButtons;
    bool hasNoRecordButton;
    bool endsOnTimeout;
};

// Puts the box alone on the screen of a fresh stage, which keeps its default timeout type, and
// asks all five questions. A null box leaves the screen empty.
SAnswers Ask(std::unique_ptr<EEXWindow> box)
{
    EEXStage stage;
    if (box)
        stage.m_activeScreen.AddBox(std::move(box));
    return {stage.HasInput(), stage.HasEndingButton(), stage.CountEndingButtons(),
            stage.HasNoRecordButton(), stage.EndsOnTimeout()};
}

// Works for a box type that has m_items and m_buttons, and hands back the same pointer type, so
// the result still converts to an EEXWindow pointer. The lists are taken by value because their
// elements can only be moved.
template <class TBox>
std::unique_ptr<TBox> With(std::unique_ptr<TBox> box,
                           std::vector<std::unique_ptr<EEXInfoItem>> items,
                           std::vector<std::unique_ptr<EEXContractButton>> buttons)
{
    for (auto& item : items)
        box->m_items.Add(std::move(item));
    for (auto& button : buttons)
        box->m_buttons.Add(std::move(button));
    return box;
}

// A unique_ptr cannot be copied out of an initializer list, so the elements come as a parameter
// pack. The comma fold appends them from left to right, and an empty pack gives an empty list.
template <class... T>
std::vector<std::unique_ptr<EEXInfoItem>> Items(T... items)
{
    std::vector<std::unique_ptr<EEXInfoItem>> list;
    (list.push_back(std::move(items)), ...);
    return list;
}

template <class... T>
std::vector<std::unique_ptr<EEXContractButton>> Buttons(T... buttons)
{
    std::vector<std::unique_ptr<EEXContractButton>> list;
    (list.push_back(std::move(buttons)), ...);
    return list;
}

std::unique_ptr<EEXDialogWindow> Standard() { return std::make_unique<EEXDialogWindow>(); }
}  // namespace

TEST(RuntimeHooks, InputAndEndingButtonsOfAStage)
{
    // A box can be used once: it is moved into Ask, so the loop takes the cases by reference and
    // reads only name and answers afterwards.
    struct SCase {
        const char* name;
        std::unique_ptr<EEXWindow> box;
        SAnswers answers;
    };
    std::vector<SCase> cases;
    // In each case of this table endsOnTimeout is the opposite of hasInput, because Ask leaves the
    // timeout type at its default; TimeoutTypes covers the other types.
    cases.push_back({"empty screen", nullptr, {false, false, 0, false, true}});
    cases.push_back({"output item",
                     With(Standard(), Items(Item(0)), Buttons()),
                     {false, false, 0, false, true}});
    cases.push_back({"input item",
                     With(Standard(), Items(Item(1)), Buttons()),
                     {true, false, 0, false, false}});
    // One ending button is no choice; two are.
    cases.push_back({"one button",
                     With(Standard(), Items(), Buttons(Button("OK"))),
                     {false, true, 1, false, true}});
    cases.push_back({"two buttons",
                     With(Standard(), Items(), Buttons(Button("A"), Button("B"))),
                     {true, true, 2, false, false}});
    // "_" ends the stage without counting.
    cases.push_back({"button _",
                     With(Standard(), Items(), Buttons(Button("_"), Button("B"))),
                     {false, true, 1, false, true}});
    // With donotterminatestage set neither button is counted, so two of them are no choice and
    // give no input.
    cases.push_back({"button that does not end",
                     With(Standard(), Items(), Buttons(Button("A", 1), Button("B", 1))),
                     {false, false, 0, false, true}});
    cases.push_back({"no-record button",
                     With(Standard(), Items(), Buttons(Button("A", 0, 1))),
                     {false, true, 1, true, true}});
    // An input item in the button layout ends the stage but is not counted.
    cases.push_back({"button item",
                     With(Standard(), Items(Item(1, layoutKindButton)), Buttons()),
                     {true, true, 0, false, false}});
    // In the list layout one button is enough to count as input; the horizontal layout in the next
    // case gives no input for the same button.
    cases.push_back({"list box with a button",
                     With(std::make_unique<EEXShowContractWindow>(tableLayoutList), Items(),
                          Buttons(Button("Buy"))),
                     {true, true, 1, false, false}});
    cases.push_back({"table box with a button",
                     With(std::make_unique<EEXShowContractWindow>(tableLayoutHorizontal), Items(),
                          Buttons(Button("Buy"))),
                     {false, true, 1, false, true}});
    cases.push_back({"contract maker with input",
                     With(std::make_unique<EEXMakeContractWindow>(), Items(Item(1)), Buttons()),
                     {true, false, 0, false, false}});
    // Answers are gathered across the inner boxes: one ending button in each makes two, which is a
    // choice and so an input, although neither box would have input alone. The no-record answer
    // comes from the second box.
    auto container = std::make_unique<EEXContainerWindow>();
    container->m_boxes.Add(With(Standard(), Items(), Buttons(Button("A"))));
    container->m_boxes.Add(With(Standard(), Items(), Buttons(Button("B", 0, 1))));
    cases.push_back({"container", std::move(container), {true, true, 2, true, false}});
    auto chat = std::make_unique<EEXChatterbox>();
    chat->inputvariable = "said";
    cases.push_back({"chat box", std::move(chat), {true, false, 0, false, false}});
    auto group = std::make_unique<EEXHistoryWindow>();
    group->m_items.Add(Item(1));
    cases.push_back({"history box", std::move(group), {true, false, 0, false, false}});

    for (SCase& c : cases) {
        const SAnswers got = Ask(std::move(c.box));
        EXPECT_EQ(got.hasInput, c.answers.hasInput) << c.name;
        EXPECT_EQ(got.hasEndingButton, c.answers.hasEndingButton) << c.name;
        EXPECT_EQ(got.endingButtons, c.answers.endingButtons) << c.name;
        EXPECT_EQ(got.hasNoRecordButton, c.answers.hasNoRecordButton) << c.name;
        EXPECT_EQ(got.endsOnTimeout, c.answers.endsOnTimeout) << c.name;
    }
}

TEST(RuntimeHooks, TimeoutTypes)
{
    // The unlisted type 7 ends the stage even with input, as timeoutAlways does, but among these
    // rows AlwaysEndsOnTimeout is true for timeoutAlways alone.
    const struct {
        int32_t type;
        bool withInput;
        bool ends;
        bool always;
    } cases[] = {
        {timeoutIfNoInput, false, true, false},
        {timeoutIfNoInput, true, false, false},
        {timeoutAlways, true, true, true},
        {timeoutNever, false, false, false},
        {7, true, true, false},
    };
    for (const auto& c : cases) {
        EEXStage stage;
        stage.timeouttype = c.type;
        if (c.withInput)
            stage.m_activeScreen.AddBox(With(Standard(), Items(Item(1)), Buttons()));
        EXPECT_EQ(stage.EndsOnTimeout(), c.ends) << c.type << c.withInput;
        EXPECT_EQ(stage.AlwaysEndsOnTimeout(), c.always) << c.type;
    }
}

TEST(RuntimeHooks, StagesOfStates)
{
    CGenParam background;
    // Without stages the last state is 12. Each stage then takes two states, the odd one for its
    // active screen: the stage at index i has 13 + 2i and 14 + 2i, so two stages end at 12 + 2 * 2
    // = 16.
    EXPECT_EQ(background.GetLastStage(), nullptr);
    EXPECT_EQ(background.GetLastState(), 12);
    EXPECT_EQ(background.GetStageByState(13), nullptr);
    EEXStage* first = background.m_stages.Add(std::make_unique<EEXStage>());
    EEXStage* second = background.m_stages.Add(std::make_unique<EEXStage>());
    EXPECT_EQ(background.GetLastState(), 16);
    EXPECT_EQ(background.GetLastStage(), second);
    // IsActiveScreenState is static and knows nothing of the stages: the odd numbers from 13 up
    // answer true, so 17 is an active screen state here without having a stage. -1 is odd too but
    // lies below that range.
    const struct {
        int32_t state;
        EEXStage* stage;
        bool active;
    } cases[] = {
        {0, nullptr, false},  {12, nullptr, false}, {13, first, true},       {14, first, false},
        {15, second, true},   {16, second, false},  {17, nullptr, true},     {18, nullptr, false},
        {-1, nullptr, false}, {527, nullptr, true}, {100001, nullptr, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(background.GetStageByState(c.state), c.stage) << c.state;
        EXPECT_EQ(CGenParam::IsActiveScreenState(c.state), c.active) << c.state;
    }
}

TEST(RuntimeHooks, CursorsOfTheListAndChatBoxes)
{
    CMultiVarTable set;
    set.AddTable("offers");
    set.FindTable("offers")->AddRecords(3);
    EEXShowContractWindow list;
    list.table = "offers";
    list.condition = "x >";
    list.CreateCursor();
    {
        CMessageCollector quiet;
        EXPECT_FALSE(list.PrepareCursor());
    }
    list.condition = "TRUE";
    // The cursor made from the broken condition is dropped, so that the new text is taken up.
    // PrepareCursor then works without a CreateCursor call in between.
    list.DeleteCursor();
    EXPECT_TRUE(list.PrepareCursor());
    list.SelectRecords(set);
    EXPECT_EQ(list.GetCursor()->GetRecordCount(), 3);
    // The new name takes effect at the next selection, with the same cursor. A table that is not
    // in the set empties the selection, so the 3 records from before are not kept.
    list.table = "nothere";
    list.SelectRecords(set);
    EXPECT_EQ(list.GetCursor()->GetRecordCount(), 0);

    EEXChatterbox chat;
    chat.DeleteCursor();
    EXPECT_TRUE(chat.PrepareCursor());
    EXPECT_TRUE(chat.GetCursor()->IsPrepared());
}
