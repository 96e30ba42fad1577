// The variable passes of the elements: what each declares, collects and adds, and in which
// table.

#include "RunFixture.h"

#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/VariablePasses.h"

#include <gtest/gtest.h>

using run_test::ContextText;
using run_test::Structure;

namespace {
// A background with the standard tables, three subjects and one stage named stageName holding
// the box on its active screen, its tables prepared.
std::unique_ptr<CGenParam> PreparedWith(std::unique_ptr<EEXWindow> box,
                                        const std::string& stageName = "Stage")
{
    // The background must be complete before PrepareVariableTables is called, since the tables are
    // built from the stages, boxes and programs it holds at that moment. The box passes into the
    // ownership of the active screen, so the caller can't use its pointer afterwards.
    auto background = std::make_unique<CGenParam>();
    background->numsubjects = 3;
    background->m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    auto stage = std::make_unique<EEXStage>();
    stage->m_name = stageName;
    stage->m_activeScreen.AddBox(std::move(box));
    // Comes after the name and the box are set, because the move leaves `stage` empty.
    background->m_stages.Add(std::move(stage));
    // Lives only until the return, so messages raised during the preparation are not passed on to
    // the tests.
    CMessageCollector quiet;
    background->PrepareVariableTables();
    return background;
}

// A chat box with just its input variable set. The text may carry an index, as in "message[3]".
std::unique_ptr<EEXChatterbox> ChatBox(const std::string& inputVariable)
{
    auto chat = std::make_unique<EEXChatterbox>();
    chat->inputvariable = inputVariable;
    return chat;
}
}  // namespace

// Checks the same input variable in two ways: through the full preparation of a background, and
// through a direct call of the pass that collects input variables.
TEST(VariablePasses, ChatInputIsAStringOrAnArrayOfOneElementInTheChatTable)
{
    // "Period" appears in every row, even in the one without an input variable, so it doesn't come
    // from the chat box. What follows it is the contribution of the box, always a string.
    const struct {
        const char* inputVariable;
        const char* declared;
    } cases[] = {
        {"message", "Period:real message:string"},
        {"message[3]", "Period:real message[3]:string"},
        {"", "Period:real"},
    };
    for (const auto& c : cases) {
        const auto background = PreparedWith(ChatBox(c.inputVariable));
        EXPECT_EQ(Structure(*background->GetDeclarationTables(), "contracts"), c.declared)
            << c.inputVariable;
    }

    // The third pass defines the array in a set that lacks it.
    CMultiVarTable source;
    // The source gets the table but no "message" in it. The array found in the target afterwards
    // can therefore not be a copy; it must come from the chat box.
    source.AddTable(g_tableContracts);
    CMultiVarTable target;
    target.AddTable(g_tableContracts);
    target.FindTable(g_tableContracts)->EnsureOneRecord();
    // The context deliberately does not name the contracts table. If the pass switched to that
    // table and failed to switch back, ContextText would show it below.
    target.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    ChatBox("message[3]")->CollectInputVariables(target, source, nullptr);
    // Without the preparation of a background there is no "Period", so the array stands alone.
    EXPECT_EQ(Structure(target, g_tableContracts), "message[3]:string");
    EXPECT_TRUE(target.FindTable(g_tableContracts)->IsArray("message"));
    EXPECT_EQ(ContextText(target), "globals:0 subjects:0");
}

// The variable name is put together from "Time", the caption, the stage name and an ending. A
// standard box gives "OK" or "Cancel": caption "OK" in "Stage" becomes TimeOKStageOK. A contract
// box that records in its own table puts its own name before "Make" or "Select", as in
// TimeBuyStageOfferMake. In a caption of two words the letter after the dropped blank becomes a
// capital: "jetzt" ends up as "Jetzt".
TEST(VariablePasses, ButtonTimeVariablesByBoxAndButton)
{
    const auto button = [](const std::string& caption, int32_t noRecord) {
        auto made = std::make_unique<EEXContractButton>();
        made->m_name = caption;
        // 1 marks a button that makes no record, which leads to the ending "Cancel".
        made->norecordmadeorselected = noRecord;
        return made;
    };
    const auto standard = [&](const std::string& caption, int32_t noRecord) {
        auto box = std::make_unique<EEXDialogWindow>();
        box->m_buttons.Add(button(caption, noRecord));
        return box;
    };
    // Gives the box one button that records and one that doesn't, so each contract case checks
    // both forms, and both tables where they differ.
    const auto contractBox = [&](std::unique_ptr<EEXContractWorkWindow> box) {
        box->m_name = "Offer";
        box->table = "offers";
        box->m_buttons.Add(button("Buy", 0));
        box->m_buttons.Add(button("Skip", 1));
        return box;
    };
    struct SCase {
        std::unique_ptr<EEXWindow> box;
        // Where the variable of the recording button is expected; the loop below also picks its
        // checks by it.
        const char* table;
        // The name without its type, or empty if the box adds no variable.
        const char* added;
    };
    // A case owns its box and can't be copied, so the list is filled by moving cases in. An
    // initializer list would need copies.
    std::vector<SCase> cases;
    cases.push_back({standard("OK", 0), "subjects", "TimeOKStageOK"});
    cases.push_back({standard("OK", 1), "subjects", "TimeOKStageCancel"});
    // Umlauts are spelled out, blanks dropped.
    cases.push_back(
        {standard("Best\xe4tigen jetzt", 0), "subjects", "TimeBestaetigenJetztStageOK"});
    auto grid = std::make_unique<EEXGridWindow>();
    grid->m_buttons.Add(button("Go", 0));
    cases.push_back({std::move(grid), "subjects", "TimeGoStageOK"});
    cases.push_back({contractBox(std::make_unique<EEXMakeContractWindow>()), "offers",
                     "TimeBuyStageOfferMake"});
    cases.push_back({contractBox(std::make_unique<EEXShowContractWindow>(tableLayoutList)),
                     "offers", "TimeBuyStageOfferSelect"});
    // A list box laid out as a table records in "subjects", as a standard box does.
    cases.push_back({contractBox(std::make_unique<EEXShowContractWindow>(tableLayoutVertical)),
                     "subjects", "TimeBuyStageOK"});
    // The container has no button of its own here. The variable must come from the box inside it,
    // named as if that box stood directly on the screen.
    auto container = std::make_unique<EEXContainerWindow>();
    container->m_boxes.Add(standard("Inner", 0));
    cases.push_back({std::move(container), "subjects", "TimeInnerStageOK"});
    cases.push_back({std::make_unique<EEXHelpWindow>(), "subjects", ""});

    for (SCase& c : cases) {
        // A new set for each case, so that the variables of earlier boxes don't show up in the
        // comparison. The tables start without variables, and the texts below list just what this
        // box added.
        CMultiVarTable set;
        for (const char* table : {"globals", "subjects", "offers"}) {
            set.AddTable(table);
            set.FindTable(table)->EnsureOneRecord();
        }
        set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
        DeclareButtonTimeVariables(set, "Stage", *c.box);
        // For the contract boxes the call works on "offers" too, but the context has to be the
        // same as before.
        EXPECT_EQ(ContextText(set), "globals:0 subjects:0");
        std::string expected = c.added[0] ? std::string(c.added) + ":real" : "";
        // The "Skip" buttons make no record: they take the Cancel form in "subjects".
        if (std::string(c.table) == "offers") {
            EXPECT_EQ(Structure(set, "subjects"), "TimeSkipStageCancel:real") << c.added;
            EXPECT_EQ(Structure(set, "offers"), expected);
        } else if (std::string(c.added) == "TimeBuyStageOK") {
            // The vertical layout puts both buttons into "subjects", in button order, and the box
            // name "Offer" is left out: "TimeBuyStageOK:real TimeSkipStageCancel:real".
            EXPECT_EQ(Structure(set, "subjects"), expected + " TimeSkipStageCancel:real");
        } else {
            EXPECT_EQ(Structure(set, "subjects"), expected);
        }
    }
}

// Goes through the whole preparation rather than calling the declaring function directly. The
// stage name "Decision 1" loses its blank, which gives TimeOKDecision1OK. The text is searched,
// not compared, because the table holds other variables as well.
TEST(VariablePasses, TheStageDeclaresTheTimesOfItsActiveScreen)
{
    const auto background = PreparedWith(run_test::StandardBox(), "Decision 1");
    EXPECT_NE(
        Structure(*background->GetDeclarationTables(), "subjects").find("TimeOKDecision1OK:real"),
        std::string::npos);
}

// Three items differ in what they may declare: one only shows a variable, one is an input with an
// event time but no program, and one is an input with both. The second half repeats the first item
// alone.
TEST(VariablePasses, AnOutputItemIsCollectedButNotDeclared)
{
    auto box = std::make_unique<EEXDialogWindow>();
    auto item = std::make_unique<EEXInfoItem>("Shown");
    item->variable = "Shown";
    box->m_items.Add(std::move(item));
    auto input = std::make_unique<EEXInfoItem>("Entered");
    input->variable = "Entered";
    input->input = 1;
    input->eventtime = "EnteredAt";
    box->m_items.Add(std::move(input));
    // The item name repeats that of the item before, but the declaration goes by `variable`, so
    // "Chosen" is declared.
    auto withProgram = std::make_unique<EEXInfoItem>("Entered");
    withProgram->variable = "Chosen";
    withProgram->input = 1;
    withProgram->eventtime = "ChosenAt";
    // This assignment is what brings "Shown" into the declared tables; the item that shows it does
    // not.
    withProgram->m_programs.Add(run_test::Program("subjects", "Shown = 1;"));
    box->m_items.Add(std::move(withProgram));
    const auto background = PreparedWith(std::move(box));
    const std::string declared = Structure(*background->GetDeclarationTables(), "subjects");
    // Only input items declare, and an event time only with checkers or programs.
    EXPECT_NE(declared.find("Shown:real"), std::string::npos);
    EXPECT_NE(declared.find("Entered:real"), std::string::npos);
    // Searched without a type, so that a declaration of any type would fail the test.
    EXPECT_EQ(declared.find("EnteredAt"), std::string::npos);
    EXPECT_NE(declared.find("Chosen:real"), std::string::npos);
    EXPECT_NE(declared.find("ChosenAt:real"), std::string::npos);
    // The output item's variable exists because the program assigns it; the clients get it
    // because the item shows it.
    EXPECT_EQ(Structure(*background->GetClientTables(), "subjects"),
              "Shown:real Entered:real Chosen:real ChosenAt:real");

    // Without the program the output item's variable is nowhere declared, so there is nothing
    // to collect.
    auto plain = std::make_unique<EEXDialogWindow>();
    auto output = std::make_unique<EEXInfoItem>("Shown");
    output->variable = "Shown";
    plain->m_items.Add(std::move(output));
    const auto without = PreparedWith(std::move(plain));
    EXPECT_EQ(Structure(*without->GetDeclarationTables(), "subjects").find("Shown"),
              std::string::npos);
    // A variable that no table declares is not created for the clients either, so their table
    // stays empty.
    EXPECT_EQ(Structure(*without->GetClientTables(), "subjects"), "");
}

// Both variables are declared by the same program, so the only difference between them is where
// the checker uses them: "Limit" in the condition, "Cap" as an insert of the message.
TEST(VariablePasses, ACheckersMessageReachesTheClientsButNotItsCondition)
{
    auto box = std::make_unique<EEXDialogWindow>();
    auto button = std::make_unique<EEXContractButton>();
    auto checker = std::make_unique<EEXChecker>();
    checker->SetCondition("Limit > 0");
    checker->message = "<>Stay below <Cap|1>";
    button->m_checkers.Add(std::move(checker));
    box->m_buttons.Add(std::move(button));
    auto background = std::make_unique<CGenParam>();
    // Without this program neither variable would exist, and the missing "Limit" would prove
    // nothing.
    background->m_programs.Add(run_test::Program("subjects", "Limit = 1; Cap = 2;"));
    background->m_stages.Add(std::make_unique<EEXStage>());
    // The list hands out its base type. The cast to a reference throws if the item is not a stage,
    // so a wrong type can't go on as a null pointer.
    dynamic_cast<EEXStage&>(*background->m_stages.GetItem(0)).m_activeScreen.AddBox(std::move(box));
    CMessageCollector quiet;
    background->PrepareVariableTables();
    EXPECT_EQ(Structure(*background->GetClientTables(), "subjects"), "Cap:real");
}

// The counter shows how often the stage programs run: the background program sets "Runs" to 0 and
// the stage adds 1. A second run in a later pass would give 2.
TEST(VariablePasses, StageProgramsRunOnceInTheFirstPassOnly)
{
    auto background = std::make_unique<CGenParam>();
    background->m_programs.Add(run_test::Program("globals", "Runs = 0;"));
    auto stage = std::make_unique<EEXStage>();
    stage->m_programs.Add(run_test::Program("globals", "Runs = Runs + 1;"));
    stage->m_programs.Add(run_test::Program("subjects", "Secret = 1;"));
    background->m_stages.Add(std::move(stage));
    CMessageCollector quiet;
    background->PrepareVariableTables();
    EXPECT_EQ(run_test::Value(*background->GetDeclarationTables(), "globals", "Runs"), "1");
    // "Secret" exists in the declared tables but must be missing from those of the clients, since
    // no element shows it.
    EXPECT_NE(Structure(*background->GetDeclarationTables(), "subjects").find("Secret"),
              std::string::npos);
    EXPECT_EQ(Structure(*background->GetClientTables(), "globals"), "");
    EXPECT_EQ(Structure(*background->GetClientTables(), "subjects"), "");
}

// Each row gives an item one variable and one format and lists what reaches an empty target. With
// an empty variable nothing is collected, even if the format is an expression. The option list
// collects both its own variable and "x", the insert in the label of option 1.
TEST(VariablePasses, CollectFormatVariablesByLayout)
{
    const struct {
        const char* variable;
        const char* format;
        const char* collected;
    } cases[] = {
        // A number format is an expression.
        {"v", "step", "step:real"},
        {"v", "1", ""},
        // A "<>" layout: its inserts, or, for "!text", those of the variable with the layout.
        {"v", "<><w|1>", "w:real"},
        {"v", "<>  !text: 1=\"yes\";", "v:real"},
        // An option list shows the variable through the options' labels.
        {"v", "!radio:1=\"at <x|1>\";2=\"no\";", "v:real x:real"},
        {"v", "!string", ""},
        {"", "step", ""},
        {"v", "", ""},
    };
    for (const auto& c : cases) {
        CMultiVarTable source;
        source.AddTable(g_tableGlobals);
        source.AddTable(g_tableSubjects);
        // All four names exist in the source for every row, so a name missing from the target is
        // due to the format and not to a missing declaration.
        for (const char* name : {"v", "w", "x", "step"})
            source.FindTable(g_tableSubjects)->AddVariable(name, CValueReal(0));
        CMultiVarTable target;
        target.AddTable(g_tableGlobals);
        target.AddTable(g_tableSubjects);
        target.FindTable(g_tableSubjects)->EnsureOneRecord();
        target.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
        EEXInfoItem item;
        item.variable = c.variable;
        item.format = c.format;
        CMessageCollector quiet;
        item.CollectFormatVariables(target, source);
        EXPECT_EQ(Structure(target, g_tableSubjects), c.collected) << c.variable << " " << c.format;
    }
}

// Runs the three passes one after the other on the same set and path. The parts of the stage are
// chosen to work outside the context given below: the chat box in "contracts", the program in
// "offers".
TEST(VariablePasses, ThePassesPutTheContextAndThePathBack)
{
    EEXStage stage;
    auto contracts = std::make_unique<EEXMakeContractWindow>();
    contracts->m_items.Add(std::make_unique<EEXInfoItem>("x"));
    stage.m_activeScreen.AddBox(std::move(contracts));
    stage.m_activeScreen.AddBox(ChatBox("said[1]"));
    stage.m_programs.Add(run_test::Program("offers", "Seen = 1;", "Owner"));

    CMultiVarTable set;
    CMultiVarTable source;
    // Both sets get the same four tables with one record each. Only `set` is given a context, as
    // it is the one whose context is checked.
    for (CMultiVarTable* tables : {&set, &source})
        for (const char* table : {"globals", "subjects", "contracts", "offers"}) {
            tables->AddTable(table);
            tables->FindTable(table)->EnsureOneRecord();
        }
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    EEXStageTreeItemPath path;
    CMessageCollector quiet;
    // The context is checked after this pass on its own, so a failure tells whether declaring or
    // one of the two collecting passes left it changed.
    stage.DeclareVariables(set, &path);
    EXPECT_EQ(ContextText(set), "globals:0 subjects:0");
    stage.CollectVariables(set, source, &path);
    stage.CollectInputVariables(set, source, &path);
    EXPECT_EQ(ContextText(set), "globals:0 subjects:0");
    // The path was empty at the start, so an element left on it by one of the passes would show
    // here.
    EXPECT_TRUE(path.IsEmpty());
    // An index of 0 or more means that the column exists. This check and the next prove that the
    // passes really worked in the other tables; a pass that did nothing would also leave the
    // context unchanged.
    EXPECT_GE(set.FindTable("offers")->FindColumn("Seen"), 0);
    EXPECT_TRUE(set.FindTable("contracts")->IsArray("said"));
}
