// The tree rules: which element may hold which child, and where among its siblings.

#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
using CKinds = std::set<std::string>;

// Gives every class a factory of the same signature, returning the base type, so that the
// factories fit into one map. The class needs a default constructor.
template <class T>
std::unique_ptr<EEXStageTreeItem> New()
{
    return std::make_unique<T>();
}

// One element of every class, by a short name.
std::map<std::string, std::function<std::unique_ptr<EEXStageTreeItem>()>> Catalogue()
{
    // The short names are the keys that the tables of expected results use too. A class added here
    // also needs an entry in kAccepted, or the size check of the first test fails.
    return {
        {"stage", New<EEXStage>},
        {"screen", New<EEXScreen>},
        {"anyprogram", New<EEXAnyProgram>},
        {"program", New<EEXProgram>},
        {"externalprogram", New<EEXExternalProgram>},
        {"tabledumper", New<EEXTableDumper>},
        {"tableloader", New<EEXTableLoader>},
        {"table", New<EEXDatabaseInfo>},
        {"box", New<EEXWindow>},
        {"headerbox", New<EEXHeaderWindow>},
        {"helpbox", New<EEXHelpWindow>},
        {"messagebox", New<EEXMessageWindow>},
        {"containerbox", New<EEXContainerWindow>},
        {"calculatorbox", New<EEXButtonWindow>},
        {"itemgroupbox", New<EEXInfoItemGroupWindow>},
        {"historybox", New<EEXHistoryWindow>},
        {"itembuttonbox", New<EEXItemButtonWindow>},
        {"standardbox", New<EEXDialogWindow>},
        {"gridbox", New<EEXGridWindow>},
        {"contractbox", New<EEXContractWorkWindow>},
        {"makecontractbox", New<EEXMakeContractWindow>},
        {"contractlist", New<EEXShowContractWindow>},
        {"chatbox", New<EEXChatterbox>},
        {"multimediabox", New<EEXMultimediaWindow>},
        {"slideshow", New<EEXSlideShowWindow>},
        {"plotbox", New<EEXPlotWindow>},
        {"slidesequence", New<EEXSlideSequence>},
        {"slide", New<EEXSlide>},
        {"item", New<EEXInfoItem>},
        {"button", New<EEXContractButton>},
        {"checker", New<EEXChecker>},
        {"trigger", New<EEXOnOffTrigger>},
        {"connector", New<EEXConnector>},
        {"inlet", New<EEXConnectorIn>},
        {"outlet", New<EEXConnectorOut>},
        {"plotitem", New<EEXPlotItem>},
        {"plotaxis", New<EEXPlotAxis>},
        {"plotgraph", New<EEXPlotGraph>},
        {"plotinput", New<EEXPlotInput>},
        {"plotline", New<EEXPlotLine>},
        {"plotpie", New<EEXPlotPie>},
        {"plotpoint", New<EEXPlotPoint>},
        {"plotrect", New<EEXPlotRect>},
        {"plottext", New<EEXPlotText>},
    };
}

// Set union. The left set is taken by value, so the shared constants stay unchanged, and kinds
// found in both sets count once. A bare brace list can't be an operand, which is why single kinds
// are written as CKinds{"connector"}.
CKinds operator+(CKinds a, const CKinds& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

const CKinds kPrograms = {"anyprogram", "program", "externalprogram", "tabledumper", "tableloader"};
// Used for what a screen holds and for what a container box holds. As "containerbox" is in the set
// itself, containers may be nested.
const CKinds kBoxes = {
    "box",           "headerbox",    "helpbox",         "messagebox",    "containerbox",
    "calculatorbox", "itemgroupbox", "historybox",      "itembuttonbox", "standardbox",
    "gridbox",       "contractbox",  "makecontractbox", "contractlist",  "chatbox",
    "multimediabox", "slideshow",    "plotbox"};
// "plotinput" counts as a plot item here, so a plot box and a plot graph accept it directly,
// besides the single plot items that accept nothing else. "plotgraph" is in the set too, so graphs
// may hold graphs.
const CKinds kPlotItems = {"plotitem", "plotaxis",  "plotgraph", "plotinput", "plotline",
                           "plotpie",  "plotpoint", "plotrect",  "plottext"};
const CKinds kTrigger = {"trigger"};
const CKinds kItemsAndButtons = {"item", "button", "trigger"};
// Built from kPrograms, and kAccepted below is built from all these sets. Constants of one source
// file are initialized from top to bottom, so each set must stand above the ones that use it.
const CKinds kCheckersAndPrograms = CKinds{"checker"} + kPrograms;

// Every class and the kinds of children it accepts.
const std::map<std::string, CKinds> kAccepted = {
    {"stage", kPrograms + CKinds{"connector"}},
    {"screen", kBoxes},
    {"anyprogram", {}},
    {"program", {}},
    {"externalprogram", {}},
    {"tabledumper", {}},
    {"tableloader", {}},
    {"table", {}},
    {"box", kTrigger},
    {"headerbox", kTrigger},
    {"helpbox", kTrigger},
    {"messagebox", kTrigger},
    {"containerbox", kBoxes + kTrigger},
    {"calculatorbox", kTrigger},
    {"itemgroupbox", {"item", "trigger"}},
    {"historybox", {"item", "trigger"}},
    {"itembuttonbox", kItemsAndButtons},
    {"standardbox", kItemsAndButtons},
    {"gridbox", kItemsAndButtons},
    {"contractbox", kItemsAndButtons},
    {"makecontractbox", kItemsAndButtons},
    {"contractlist", kItemsAndButtons},
    {"chatbox", kCheckersAndPrograms + kTrigger},
    {"multimediabox", kTrigger},
    {"slideshow", {"slidesequence", "slide", "trigger"}},
    {"plotbox", kPlotItems + kTrigger},
    {"slidesequence", {"slidesequence", "slide"}},
    {"slide", {"plotbox"}},
    {"item", kCheckersAndPrograms},
    {"button", kCheckersAndPrograms},
    {"checker", {}},
    {"trigger", kCheckersAndPrograms},
    {"connector", {"inlet", "outlet"}},
    {"inlet", CKinds{"item"} + kPrograms},
    {"outlet", {"item"}},
    {"plotitem", {"plotinput"}},
    {"plotaxis", {"plotinput"}},
    {"plotgraph", kPlotItems},
    {"plotinput", kCheckersAndPrograms},
    {"plotline", {"plotinput"}},
    {"plotpie", {"plotinput"}},
    {"plotpoint", {"plotinput"}},
    {"plotrect", {"plotinput"}},
    {"plottext", {"plotinput"}},
};
}  // namespace

// Tries each class as parent against each class as child, so a kind accepted by mistake shows up
// just as a missing one does. Two questions are asked for each pair: whether the parent may hold
// the child at all, and whether it may be the first child of an empty list.
TEST(TreeRules, EveryParentKindAcceptsExactlyItsChildKinds)
{
    // Created before the elements, so that messages raised while making them also count in the
    // check at the end.
    CMessageCollector quiet;
    const auto catalogue = Catalogue();
    // Together with the lookup by name in the loop, equal sizes prove that both maps have the same
    // keys: no class without expectations, and no expectation without a class.
    ASSERT_EQ(catalogue.size(), kAccepted.size());
    std::map<std::string, std::unique_ptr<EEXStageTreeItem>> children;
    // One child of each class is made once and shown to every parent in turn. The children stay
    // owned by this map; the calls below get only a reference.
    for (const auto& [name, make] : catalogue)
        children[name] = make();
    for (const auto& [parentName, make] : catalogue) {
        // Checked before at(), which would throw on a missing key instead of naming the class in a
        // failure message.
        ASSERT_EQ(kAccepted.count(parentName), 1u) << parentName;
        const CKinds& accepted = kAccepted.at(parentName);
        const std::unique_ptr<EEXStageTreeItem> parent = make();
        for (const auto& [childName, child] : children) {
            const bool expected = accepted.count(childName) != 0;
            // For example "slide" accepts "plotbox" and nothing else, so its pair with "item" must
            // give false.
            EXPECT_EQ(parent->CanContain(*child), expected) << parentName << " / " << childName;
            // The first child of an empty list: every accepted kind, except a connector in a
            // stage, which must stand in front of the active screen.
            const bool first = expected && !(parentName == "stage" && childName == "connector");
            // Two null siblings stand for an empty list. A program in a stage gives true for both
            // questions. A connector in a stage gives true for CanContain but false here, as there
            // is no active screen behind it.
            EXPECT_EQ(parent->CanInsertBetween(*child, nullptr, nullptr), first)
                << parentName << " / " << childName << " into an empty list";
        }
    }
    // A refusal is expected to be told by the return value alone, without a message to the user.
    EXPECT_EQ(quiet.GetMessages(), "");
}

namespace {
// One insertion: under the parent, the child between the previous and the next sibling (""
// for none; "activescreen" and "waitingscreen" for a stage's screens).
struct CInsertionCase {
    // The names here and in the next three fields are keys of Catalogue(), apart from the empty
    // one and the two stage screens. A misspelled name makes the lookup throw.
    const char* parent;
    const char* child;
    const char* previous;
    const char* next;
    // The expected result of CanInsertBetween for these neighbours.
    bool allowed;
};

// Each row gives just the two neighbours, not a whole list. Some pairs would not occur in a
// well-ordered list, such as a slide followed by a trigger in a slide show; the row still expects
// true, because the previous sibling belongs to the group of the child. Rows such as a checker
// between a trigger and a program cover a middle group that is still empty: the child then goes to
// the border between the groups around it.
const CInsertionCase kInsertions[] = {
    // A standard box with trigger T, item I and button B in this order.
    {"standardbox", "trigger", "trigger", "item", true},
    {"standardbox", "trigger", "item", "button", false},
    {"standardbox", "item", "", "trigger", false},
    {"standardbox", "item", "trigger", "item", true},
    {"standardbox", "item", "item", "item", true},
    {"standardbox", "item", "item", "button", true},
    {"standardbox", "item", "button", "", false},
    {"standardbox", "button", "item", "button", true},
    {"standardbox", "button", "button", "", true},
    {"standardbox", "button", "trigger", "item", false},
    {"standardbox", "button", "item", "item", false},
    {"contractlist", "item", "trigger", "button", true},
    {"contractlist", "trigger", "item", "button", false},
    {"makecontractbox", "button", "item", "", true},
    {"gridbox", "item", "", "trigger", false},
    // Boxes without own rules: a trigger anywhere.
    {"headerbox", "trigger", "trigger", "", true},
    {"headerbox", "trigger", "", "trigger", true},
    {"calculatorbox", "trigger", "trigger", "trigger", true},
    {"multimediabox", "trigger", "trigger", "", true},
    // A stage: programs, connectors, then the active and the waiting screen.
    {"stage", "program", "", "connector", true},
    {"stage", "tableloader", "program", "activescreen", true},
    {"stage", "program", "connector", "activescreen", false},
    {"stage", "connector", "program", "activescreen", true},
    {"stage", "connector", "", "activescreen", true},
    {"stage", "connector", "connector", "connector", true},
    {"stage", "connector", "activescreen", "waitingscreen", false},
    {"stage", "connector", "waitingscreen", "", false},
    {"stage", "connector", "program", "program", false},
    {"screen", "plotbox", "standardbox", "", true},
    {"screen", "containerbox", "", "headerbox", true},
    // Container: triggers, then boxes (nested containers and slide shows too).
    {"containerbox", "trigger", "", "standardbox", true},
    {"containerbox", "trigger", "standardbox", "", false},
    {"containerbox", "containerbox", "trigger", "", true},
    {"containerbox", "slideshow", "standardbox", "standardbox", true},
    {"containerbox", "standardbox", "", "trigger", false},
    // Item group and history: triggers, then items.
    {"historybox", "item", "trigger", "", true},
    {"historybox", "item", "", "trigger", false},
    {"itemgroupbox", "trigger", "item", "", false},
    {"itemgroupbox", "trigger", "trigger", "item", true},
    // Chat box: triggers, checkers, programs.
    {"chatbox", "checker", "checker", "", true},
    {"chatbox", "checker", "checker", "trigger", true},
    {"chatbox", "checker", "trigger", "program", true},
    {"chatbox", "checker", "trigger", "checker", true},
    {"chatbox", "checker", "", "trigger", false},
    {"chatbox", "checker", "program", "", false},
    {"chatbox", "program", "checker", "", true},
    {"chatbox", "tabledumper", "program", "program", true},
    {"chatbox", "program", "trigger", "checker", false},
    {"chatbox", "trigger", "checker", "program", false},
    {"chatbox", "trigger", "trigger", "checker", true},
    // Slide show: triggers, then slides and sequences mixed.
    {"slideshow", "slide", "trigger", "", true},
    {"slideshow", "slide", "trigger", "slidesequence", true},
    {"slideshow", "slidesequence", "slide", "trigger", true},
    {"slideshow", "slide", "trigger", "trigger", false},
    {"slideshow", "trigger", "slide", "", false},
    {"slidesequence", "slide", "slidesequence", "slide", true},
    {"slide", "plotbox", "plotbox", "", true},
    // Items, buttons, triggers, plot inputs: checkers, then programs.
    {"item", "checker", "checker", "program", true},
    {"item", "checker", "program", "", false},
    {"button", "program", "checker", "", true},
    {"button", "externalprogram", "", "checker", false},
    {"trigger", "checker", "", "program", true},
    {"trigger", "program", "program", "checker", false},
    {"plotinput", "checker", "checker", "", true},
    {"plotinput", "checker", "program", "program", false},
    {"plotinput", "program", "program", "", true},
    {"plotinput", "program", "checker", "checker", false},
    // Connector, inlet, outlet.
    {"connector", "inlet", "inlet", "outlet", true},
    {"connector", "inlet", "outlet", "", false},
    {"connector", "outlet", "inlet", "", true},
    {"connector", "outlet", "", "inlet", false},
    {"inlet", "item", "item", "program", true},
    {"inlet", "item", "program", "", false},
    {"inlet", "program", "item", "", true},
    {"inlet", "program", "", "item", false},
    {"outlet", "item", "item", "item", true},
    // Plot box: triggers, then plot items.
    {"plotbox", "plotpoint", "trigger", "", true},
    {"plotbox", "plotline", "plotpoint", "trigger", true},
    {"plotbox", "plotline", "trigger", "plotpoint", true},
    {"plotbox", "plotinput", "trigger", "trigger", false},
    {"plotbox", "trigger", "trigger", "plotpoint", true},
    {"plotbox", "trigger", "plotpoint", "", false},
    {"plotgraph", "plotinput", "plotpoint", "plotline", true},
    {"plotpoint", "plotinput", "plotinput", "plotinput", true},
    // Nothing below checkers, programs and table declarations.
    {"checker", "checker", "", "", false},
    {"table", "program", "", "", false},
};
}  // namespace

// Builds the parent, the child and up to two siblings afresh for each row and asks the parent
// about that one gap. Nothing is inserted, so the rows don't influence each other and can be put
// in any order.
TEST(TreeRules, ChildrenGoOnlyWhereTheirGroupStands)
{
    CMessageCollector quiet;
    const auto catalogue = Catalogue();
    // Turns a name of the table into an element. It captures the catalogue by reference, so it
    // must not outlive this test.
    auto make = [&](const std::string& name) -> std::unique_ptr<EEXStageTreeItem> {
        // A null pointer is how CanInsertBetween is told that there is no sibling on that side.
        if (name.empty())
            return nullptr;
        // A stage treats its two screens differently, and the plain "screen" of the catalogue
        // doesn't say which one is meant. A connector may stand directly before the active screen
        // but not between the active and the waiting one.
        if (name == "activescreen" || name == "waitingscreen") {
            auto screen = std::make_unique<EEXScreen>();
            screen->m_isActiveScreen = name == "activescreen" ? 1 : 0;
            return screen;
        }
        // at() throws on an unknown name, so a typing error in the table ends the test instead of
        // passing as "no sibling".
        return catalogue.at(name)();
    };
    for (const CInsertionCase& c : kInsertions) {
        const auto parent = make(c.parent);
        const auto child = make(c.child);
        const auto previous = make(c.previous);
        const auto next = make(c.next);
        // The siblings are loose objects that were never added to the parent. The parent has to
        // judge by the two pointers it is given, not by its own list of children.
        EXPECT_EQ(parent->CanInsertBetween(*child, previous.get(), next.get()), c.allowed)
            << c.parent << ": " << c.child << " between \"" << c.previous << "\" and \"" << c.next
            << "\"";
    }
    EXPECT_EQ(quiet.GetMessages(), "");
}

// Asks a freshly made element of each class. The table made without a name counts as removable
// here; the checks after the loop show that the name of a table can change the answer.
TEST(TreeRules, OnlyScreensAndStandardDeclarationsStay)
{
    CMessageCollector quiet;
    for (const auto& [name, make] : Catalogue())
        EXPECT_EQ(make()->IsRemovable(), name != "screen") << name;
    // Both objects are of one class, so only the name can make the difference: "globals" has to
    // stay, while "prices" may be removed.
    EXPECT_FALSE(EEXDatabaseInfo("globals").IsRemovable());
    EXPECT_TRUE(EEXDatabaseInfo("prices").IsRemovable());
}

// Compares each class with each other class, in both directions, because either element of a pair
// takes its turn as the one that is asked.
TEST(TreeRules, SameClassMeansExactlyTheSameClass)
{
    CMessageCollector quiet;
    const auto catalogue = Catalogue();
    for (const auto& [name, make] : catalogue) {
        const auto element = make();
        // The second element is made anew for each pair, so an element is never compared with
        // itself. Tables are the exception to the rule: two of them are expected to give false
        // although their class is the same.
        for (const auto& [otherName, makeOther] : catalogue)
            EXPECT_EQ(element->IsSameClass(*makeOther()), name == otherName && name != "table")
                << name << " / " << otherName;
    }
    // The loop covers these pairs by their short names as well. Here the classes stand out
    // directly, as pairs that a looser comparison could easily take for equal.
    EXPECT_FALSE(EEXDialogWindow().IsSameClass(EEXGridWindow()));
    EXPECT_FALSE(EEXPlotItem().IsSameClass(EEXPlotPoint()));
    // The second class is derived from the first, so a test for "is a kind of" would give true
    // here.
    EXPECT_FALSE(EEXContractWorkWindow().IsSameClass(EEXShowContractWindow()));
}
