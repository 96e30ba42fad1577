// The label, the description and the short description of every element class: the texts the
// treatment tree shows and the check's messages name the elements by.

#include "ScopedLanguage.h"

#include "core/messages/Languages.h"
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
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// One row of the table test: how to make an element and which texts it must give.
struct LabelCase {
    // Shown by SCOPED_TRACE when a row fails, and the only way to tell which row it was.
    const char* what;
    // A function and not a finished element: the rows are copied out of an initializer list, and a
    // unique_ptr can't be copied while a std::function can. It also puts off the making until the
    // loop runs.
    std::function<std::unique_ptr<EEXStageTreeItem>()> make;
    std::string label;
    // The expected short description as well, except for programs.
    std::string description;
};

// Makes a T with its defaults and lets setUp change what the case needs. T has to be named in the
// call, since it can't be deduced from a lambda. Without an argument the default function does
// nothing, so Make<EEXGridWindow>() tests the texts of an untouched element. The return converts
// to a pointer to the base class.
template <class T>
std::unique_ptr<EEXStageTreeItem> Make(const std::function<void(T&)>& setUp = [](T&) {})
{
    auto element = std::make_unique<T>();
    setUp(*element);
    return element;
}

// An empty owner and an empty condition leave the brackets out of the description: "subjects.do",
// "subjects(o).do", "subjects(c).do" and "subjects(o, c).do" are the four forms. Of the text, the
// description shows what stands before the first line end, with " ..." when another line follows:
// "a = 1;\r\nb = 2;" reads "a = 1; ...", while "a = 1;\r\n" reads "a = 1;".
std::unique_ptr<EEXStageTreeItem> MakeProgram(const std::string& text, const std::string& owner,
                                              const std::string& condition)
{
    auto program = std::make_unique<EEXProgram>();
    program->SetProgramText(text);
    program->ownervariable = owner;
    program->SetCondition(condition);
    return program;
}
}  // namespace

// Runs through one table with a row or more for each class. A new element class needs a row here,
// and a class whose text has optional parts needs one row with and one without each part.
TEST(ElementLabels, EveryElementClassHasItsLabelAndDescription)
{
    // Comes before any element is made, because some default texts are taken from the language at
    // that moment. It stays in force until the test ends.
    CScopedLanguage language(languageEnglish);
    const std::vector<LabelCase> cases = {
        {"stage waiting for all, always",
         [] {
             return Make<EEXStage>([](EEXStage& s) {
                 s.m_name = "Stage 1";
                 // The stage text is put together from three parts. Here "=|" stands for waiting
                 // for all, the next "=" for an entry that isn't single, and "(30)A" for the
                 // timeout with its type, which gives "=|= (30)A" after the name.
                 s.singleentry = 0;
                 s.SetTimeout("30");
                 s.timeouttype = timeoutAlways;
             });
         },
         "stage \"Stage 1\"", "Stage 1 =|= (30)A"},
        {"stage with start condition, single entry with continuation, never",
         [] {
             // With waiting switched off, the start condition takes the place of the first "=", so
             // "(c)|" opens the text. A single entry with continuation follows as "-...-", and
             // timeoutNever puts an N after the timeout.
             return Make<EEXStage>([](EEXStage& s) {
                 s.m_name = "b";
                 s.startwaitforall = 0;
                 s.SetStartCondition("c");
                 s.singleentry = 1;
                 s.singleentrycontinuation = 1;
                 s.SetTimeout("30");
                 s.timeouttype = timeoutNever;
             });
         },
         "stage \"b\"", "b (c)|-...- (30)N"},
        {"stage without start condition, if no input",
         [] {
             // Neither waiting nor a start condition leaves a single "-" without the bar, and the
             // single entry adds the second one. The timeout isn't set here, so "(30)" also checks
             // the default, and the default type adds no letter.
             return Make<EEXStage>([](EEXStage& s) {
                 s.m_name = "c";
                 s.startwaitforall = 0;
                 s.singleentry = 1;
             });
         },
         "stage \"c\"", "c -- (30)"},
        {"stage with an unknown timeout type",
         [] {
             return Make<EEXStage>([](EEXStage& s) {
                 s.m_name = "d";
                 // A number that belongs to none of the timeout types: the timeout part is dropped
                 // altogether, although the stage still has its default timeout.
                 s.timeouttype = 7;
             });
         },
         "stage \"d\"", "d =|="},
        {"active screen", [] { return Make<EEXScreen>(); }, "aktive screen", "Active screen"},
        {"waiting screen",
         [] { return Make<EEXScreen>([](EEXScreen& s) { s.m_isActiveScreen = 0; }); },
         "waiting screen", "Waitingscreen"},
        {"table declaration", [] { return std::make_unique<EEXDatabaseInfo>("market"); },
         "table \"market\"", "market"},
        {"standard box", [] { return Make<EEXDialogWindow>(); }, "box \"Standard\"", "Standard"},
        {"grid box", [] { return Make<EEXGridWindow>(); }, "box \"Grid\"", "Grid"},
        {"header box", [] { return Make<EEXHeaderWindow>(); }, "box \"Header\"", "Header"},
        {"calculator box", [] { return Make<EEXButtonWindow>(); }, "box \"Calculator\"",
         "Calculator"},
        {"message box",
         [] { return Make<EEXMessageWindow>([](EEXMessageWindow& b) { b.m_name = "m"; }); },
         "box \"m\"", "m"},
        {"container box", [] { return Make<EEXContainerWindow>(); }, "box \"Container\"",
         "Container"},
        {"box holding items", [] { return Make<EEXInfoItemGroupWindow>(); }, "box \"content\"",
         "content"},
        {"history box",
         [] { return Make<EEXHistoryWindow>([](EEXHistoryWindow& b) { b.m_name = "h"; }); },
         "box \"h\"", "h"},
        {"multimedia box",
         [] { return Make<EEXMultimediaWindow>([](EEXMultimediaWindow& b) { b.m_name = "v"; }); },
         "box \"v\"", "v"},
        {"slide show", [] { return Make<EEXSlideShowWindow>(); }, "box \"Slide Show\"",
         "Slide Show"},
        {"help box",
         [] {
             // The text is the box name, a colon, the label, a full stop and the help text. The
             // name isn't set, so "Help" is the default.
             return Make<EEXHelpWindow>([](EEXHelpWindow& b) {
                 b.label = "L";
                 b.help = "H";
             });
         },
         "box \"Help\"", "Help: L. H"},
        {"chat box with input and output",
         [] {
             // The input variable gives the IN part; condition and output text together give the
             // contracts part.
             return Make<EEXChatterbox>([](EEXChatterbox& b) {
                 b.inputvariable = "line";
                 b.condition = "c";
                 b.outputtext = "o";
             });
         },
         "box \"Chat box\"", "Chat box: IN( line ), contracts( c, o )"},
        {"chat box with input only",
         [] {
             return Make<EEXChatterbox>([](EEXChatterbox& b) {
                 b.inputvariable = "line";
                 // Has to be cleared explicitly, because a new chat box comes with the output text
                 // "<><|-1>", as the row after this one shows. Without an output text the whole
                 // contracts part goes away.
                 b.outputtext.clear();
             });
         },
         "box \"Chat box\"", "Chat box: IN( line )"},
        {"chat box with output only", [] { return Make<EEXChatterbox>(); }, "box \"Chat box\"",
         "Chat box: contracts( TRUE, <><|-1> )"},
        {"contract box base",
         [] {
             return Make<EEXContractWorkWindow>([](EEXContractWorkWindow& b) { b.m_name = "w"; });
         },
         "box \"w\"", "w: contracts"},
        {"contract creation box",
         [] {
             return Make<EEXMakeContractWindow>(
                 [](EEXMakeContractWindow& b) { b.table = "offers"; });
         },
         "box \"Contract maker\"", "Contract maker: offers"},
        {"contract list box with sorting",
         [] {
             // Both optional parts are filled. The next row leaves them empty: a missing condition
             // reads TRUE, and a missing sort list drops ", sorted by:" as well.
             return Make<EEXShowContractWindow>([](EEXShowContractWindow& b) {
                 b.m_name = "l";
                 b.condition = "p > 1";
                 b.sortfields = "-p";
             });
         },
         "box \"l\"", "l: contracts( p > 1 ), sorted by: -p"},
        {"contract list box",
         [] {
             return Make<EEXShowContractWindow>([](EEXShowContractWindow& b) { b.m_name = "l"; });
         },
         "box \"l\"", "l: contracts( TRUE )"},
        {"plot box", [] { return Make<EEXPlotWindow>([](EEXPlotWindow& b) { b.m_name = "p"; }); },
         "box \"p\"", "p [-100,100]x[-100,100]"},
        {"checker", [] { return Make<EEXChecker>([](EEXChecker& c) { c.SetCondition("a > 1"); }); },
         "checker \"a > 1\"", "a > 1"},
        {"button",
         [] { return Make<EEXContractButton>([](EEXContractButton& b) { b.m_name = "Go"; }); },
         "Go", "Go"},
        {"output item",
         [] {
             // The input flag is left alone, and its default makes the variable an OUT. The next
             // row sets it to 1 and gets IN.
             return Make<EEXInfoItem>([](EEXInfoItem& i) {
                 i.label = "Profit";
                 i.variable = "p";
             });
         },
         "item \"Profit: OUT( p )\"", "Profit: OUT( p )"},
        {"input item",
         [] {
             return Make<EEXInfoItem>([](EEXInfoItem& i) {
                 i.label = "Offer";
                 i.variable = "o";
                 i.input = 1;
             });
         },
         "item \"Offer: IN( o )\"", "Offer: IN( o )"},
        {"item without variable",
         [] { return Make<EEXInfoItem>([](EEXInfoItem& i) { i.label = "Text"; }); },
         "item \"Text\"", "Text"},
        {"trigger",
         [] {
             return Make<EEXOnOffTrigger>([](EEXOnOffTrigger& t) {
                 t.m_name = "t";
                 t.SetCondition("c");
                 // Shown at the end as OFF. The unnamed trigger in the next row keeps the default
                 // and shows ON, and without name and condition that one word is the whole text.
                 t.what = triggerOff;
             });
         },
         "t: ( c ) OFF", "t: ( c ) OFF"},
        {"unnamed trigger",
         [] { return Make<EEXOnOffTrigger>([](EEXOnOffTrigger& t) { t.m_name.clear(); }); }, "ON",
         "ON"},
        {"connector on localhost",
         [] { return Make<EEXConnector>([](EEXConnector& c) { c.SetCondition("c"); }); },
         "Connector: ( c ) localhost:7890", "Connector: ( c ) localhost:7890"},
        {"connector to a host",
         [] {
             // Clearing the name takes "Connector: " away, so this row leaves just host and port.
             // The row before it shows the defaults for both, localhost and 7890.
             return Make<EEXConnector>([](EEXConnector& c) {
                 c.m_name.clear();
                 c.host = "lab";
                 c.port = "99";
             });
         },
         "lab:99", "lab:99"},
        {"inlet", [] { return Make<EEXConnectorIn>([](EEXConnectorIn& c) { c.messageid = "m"; }); },
         "m: contracts", "m: contracts"},
        {"inlet without message id",
         [] { return Make<EEXConnectorIn>([](EEXConnectorIn& c) { c.SetCondition("c"); }); },
         "( c ) : contracts", "( c ) : contracts"},
        {"outlet",
         [] {
             // The parts come in the order message id, condition, table. Where no table is set, as
             // in the inlet rows above, "contracts" stands in its place.
             return Make<EEXConnectorOut>([](EEXConnectorOut& c) {
                 c.messageid = "m";
                 c.SetCondition("c");
                 c.table = "offers";
             });
         },
         "m ( c ) : offers", "m ( c ) : offers"},
        {"program on two lines", [] { return MakeProgram("a = 1;\r\nb = 2;", "", ""); }, "programm",
         "subjects.do { a = 1; ... }"},
        {"program of one line", [] { return MakeProgram("a = 1;", "o", ""); }, "programm",
         "subjects(o).do { a = 1; }"},
        {"program with LF line ends", [] { return MakeProgram("a = 1;\nb = 2;", "", "c"); },
         "programm", "subjects(c).do { a = 1; ... }"},
        {"program whose text starts with a line feed",
         [] { return MakeProgram("\na = 1;", "o", "c"); }, "programm", "subjects(o, c).do {  }"},
        {"program whose text ends at the first line feed",
         [] { return MakeProgram("a = 1;\r\n", "", ""); }, "programm", "subjects.do { a = 1; }"},
        {"external program",
         [] {
             // CLIENT comes from runonclient, and NEW from the default of startnewprogram. The
             // command line is cut at its last backslash, which stays in the text:
             // "C:\\bin\\tool.exe -x" is shown as "\\tool.exe -x".
             return Make<EEXExternalProgram>([](EEXExternalProgram& e) {
                 e.SetCondition("c");
                 e.runonclient = 1;
                 e.commandline = "C:\\bin\\tool.exe -x";
             });
         },
         "external programm", "external (c) CLIENT RUN NEW(\\tool.exe -x)"},
        {"external program without command", [] { return Make<EEXExternalProgram>(); },
         "external programm", "external"},
        {"external program started in place",
         [] {
             return Make<EEXExternalProgram>([](EEXExternalProgram& e) {
                 // Switching this off takes NEW and its brackets' place, leaving "RUN(tool)". A
                 // command line without a backslash is shown whole.
                 e.startnewprogram = 0;
                 e.commandline = "tool";
             });
         },
         "external programm", "external RUN(tool)"},
        {"table dumper",
         [] {
             // The output file name is shortened in the same way as a command line, from
             // "out\\d.txt" to "\\d.txt".
             return Make<EEXTableDumper>([](EEXTableDumper& d) {
                 d.SetCondition("c");
                 d.outputfilename = "out\\d.txt";
             });
         },
         "table dumper", "dumper (c) \\d.txt"},
        {"table loader with a replace file",
         [] {
             return Make<EEXTableLoader>(
                 [](EEXTableLoader& l) { l.inputreplacefilename = "C:\\data\\t.txt"; });
         },
         "table loader", "loader REPLACE( \\t.txt )"},
        {"table loader with every file",
         [] {
             // Each file name that is set adds its own part, in the fixed order REPLACE, APPEND,
             // MODIFY. The row before this one sets one name and gets one part.
             return Make<EEXTableLoader>([](EEXTableLoader& l) {
                 l.SetCondition("c");
                 l.inputreplacefilename = "r";
                 l.inputappendfilename = "a";
                 l.inputmodifyfilename = "m";
             });
         },
         "table loader", "loader (c) REPLACE( r ) APPEND( a ) MODIFY( m )"},
        {"runnable element base", [] { return Make<EEXAnyProgram>(); }, "anyprogramm", ""},
        {"slide", [] { return Make<EEXSlide>(); }, "Slide", "Slide"},
        {"slide sequence", [] { return Make<EEXSlideSequence>(); }, "Slide Sequence",
         "Slide Sequence"},
        {"plot element base", [] { return Make<EEXPlotItem>(); }, "", ""},
        {"plot axis",
         [] {
             return Make<EEXPlotAxis>([](EEXPlotAxis& a) {
                 a.m_name = "a";
                 a.axis = plotAxisY;
                 a.position = "0";
             });
         },
         "plotaxis \"a: y(0)\"", "a: y(0)"},
        {"plot graph", [] { return Make<EEXPlotGraph>([](EEXPlotGraph& g) { g.sorting = "x"; }); },
         "plot \"graph: contracts( TRUE ), sorted by: x\"",
         "graph: contracts( TRUE ), sorted by: x"},
        {"plot input making records",
         [] {
             // The R stands for the right click, and the x at the very end comes from leavestage,
             // not from xvariable, which is already inside the brackets. The action is left at its
             // default, which reads "new contracts".
             return Make<EEXPlotInput>([](EEXPlotInput& i) {
                 i.m_name = "n";
                 i.displaycondition = "d";
                 i.xvariable = "x";
                 i.yvariable = "y";
                 i.event = plotEventRightClick;
                 i.leavestage = 1;
             });
         },
         "plotinput \"n: ( d ) new contracts ( x , y ) R x\"",
         "n: ( d ) new contracts ( x , y ) R x"},
        {"plot input selecting",
         [] {
             // The variable is set on purpose even though a selecting input doesn't show it. The
             // three modifiers are combined as bits and listed in the order SHIFT, CTRL, ALT
             // before the key.
             return Make<EEXPlotInput>([](EEXPlotInput& i) {
                 i.action = plotInputSelect;
                 i.xvariable = "x";
                 i.event = plotEventKeyPressed;
                 i.key = 'k';
                 i.keymodifier = keyModifierShift | keyModifierCtrl | keyModifierAlt;
             });
         },
         "plotinput \"select K(SHIFT-CTRL-ALT-k)\"", "select K(SHIFT-CTRL-ALT-k)"},
        {"plot input dragging",
         [] {
             // Three pairs are shown: start, current and corrected position, with a comma after
             // the first pair and none after the second. The mouse enter event adds no letter.
             return Make<EEXPlotInput>([](EEXPlotInput& i) {
                 i.action = plotInputDrag;
                 i.dragsnapx0 = "a";
                 i.dragsnapy0 = "b";
                 i.dragsnapx = "c";
                 i.dragsnapy = "d";
                 i.dragsnapxcorrected = "e";
                 i.dragsnapycorrected = "f";
                 i.event = plotEventMouseEnter;
             });
         },
         "plotinput \"drag ( (a, b) , (c, d) (e, f) )\"", "drag ( (a, b) , (c, d) (e, f) )"},
        {"plot line",
         [] {
             return Make<EEXPlotLine>([](EEXPlotLine& l) {
                 l.x1 = "1";
                 l.y1 = "2";
                 l.x2 = "3";
                 l.y2 = "4";
             });
         },
         "plotline \"1,2->3,4\"", "1,2->3,4"},
        {"plot pie",
         [] {
             // The two angles appear as start plus size, so "[5+6]" isn't a range from 5 to 6.
             return Make<EEXPlotPie>([](EEXPlotPie& p) {
                 p.m_name = "p";
                 p.x = "1";
                 p.y = "2";
                 p.xradius = "3";
                 p.yradius = "4";
                 p.anglestart = "5";
                 p.anglesize = "6";
             });
         },
         "plotpie \"p: (1,2) 3, 4 [5+6]\"", "p: (1,2) 3, 4 [5+6]"},
        {"plot point",
         [] {
             return Make<EEXPlotPoint>([](EEXPlotPoint& p) {
                 p.x = "1";
                 p.y = "2";
             });
         },
         "plotpoint \"1,2\"", "1,2"},
        {"plot rectangle by edges and size",
         [] {
             // Each direction is described by itself: two edges give "[l, r]", and a position with
             // a size gives "[y / h]". This row mixes the two forms, and the next one swaps them.
             return Make<EEXPlotRect>([](EEXPlotRect& r) {
                 r.left = "l";
                 r.right = "r";
                 r.y = "y";
                 r.height = "h";
             });
         },
         "plotrect \"[l, r]x[y / h]\"", "[l, r]x[y / h]"},
        {"plot rectangle by position",
         [] {
             // The edges are set with bottom first, and the text lists them in that order too,
             // "[b, t]".
             return Make<EEXPlotRect>([](EEXPlotRect& r) {
                 r.x = "x";
                 r.width = "w";
                 r.bottom = "b";
                 r.top = "t";
             });
         },
         "plotrect \"[x / w]x[b, t]\"", "[x / w]x[b, t]"},
        {"plot text",
         [] {
             return Make<EEXPlotText>([](EEXPlotText& t) {
                 t.text = "hi";
                 t.x = "1";
                 t.y = "2";
             });
         },
         "plotText \"hi(1,2)\"", "hi(1,2)"},
    };
    // The checks are EXPECT and not ASSERT, so one wrong text doesn't keep the remaining rows from
    // being tested.
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<EEXStageTreeItem> element = c.make();
        EXPECT_EQ(element->GetLabel(), c.label);
        EXPECT_EQ(element->GetDescription(), c.description);
        // Programs are left out because their short description hides the program text; the next
        // test checks it.
        if (!dynamic_cast<const EEXProgram*>(element.get())) {
            EXPECT_EQ(element->GetShortDescription(), c.description);
        }
    }
}

// Different texts, the empty one among them, must give one and the same short description, while
// owner and condition stay visible.
TEST(ElementLabels, TheProgramsShortDescriptionHidesItsText)
{
    for (const char* text : {"a = 1;\r\nb = 2;", "a = 1;", ""}) {
        const std::unique_ptr<EEXStageTreeItem> program = MakeProgram(text, "o", "c");
        // The two blanks after the brace are the place where the first line stands in the full
        // description.
        EXPECT_EQ(program->GetShortDescription(), "subjects(o, c).do {  ... }");
    }
}

// The list is joined from labels and not from descriptions: the table appears as "table \"a\"",
// where its description would be just "a".
TEST(ElementLabels, ListsJoinTheLabelsOfTheirMembers)
{
    EEXStageTreeItemArray list;
    list.Add(std::make_unique<EEXDatabaseInfo>("a"));
    list.Add(std::make_unique<EEXPlotItem>());  // an empty label adds nothing
    list.Add(std::make_unique<EEXProgram>());
    std::string text;
    // Appends to the string it is given instead of replacing it, which the second half of the test
    // relies on.
    list.GetDescription(text);
    EXPECT_EQ(text, "table \"a\"; programm");
    // With a text already there, the separator also goes before the first label, giving "x; table
    // ...".
    std::string more = "x";
    list.GetDescription(more);
    EXPECT_EQ(more, "x; table \"a\"; programm");
}

TEST(ElementLabels, DefaultTextsFromTheLanguageShowInTheDescriptions)
{
    // The help box and the default waiting screen take their texts from the language when
    // they are made; the descriptions show them as they are, the fixed pieces untranslated.
    struct Case {
        int language;
        std::string help;
        std::string wait;
    };
    // In the German text the literal is split after \xFC because a hex escape takes in as many hex
    // digits as follow, and the "c" of the next piece would be read as one of them. The byte is
    // the u umlaut in Latin-1.
    const Case cases[] = {
        {languageEnglish, "Help:  Help . Press \"OK\" to continue.",
         "Please wait until the experiment continues."},
        {languageGerman,
         "Help:  Hilfe . Dr\xFC"
         "cken Sie \"OK\", um weiterzufahren.",
         "Bitte warten Sie, bis das Experiment weitergeht."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Made anew in each round and before the elements, which pick up their texts on
        // construction or in MakeDefaultWaitingScreen.
        CScopedLanguage language(c.language);
        EEXHelpWindow help;
        EXPECT_EQ(help.GetDescription(), c.help);
        // The box name is the same in both languages; just label and help text follow the
        // language.
        EXPECT_EQ(help.GetLabel(), "box \"Help\"");
        EEXScreen waiting;
        // A new screen counts as the active one, so without this the label further down would not
        // be "waiting screen".
        waiting.m_isActiveScreen = 0;
        waiting.MakeDefaultWaitingScreen();
        // The cast isn't checked, so it depends on MakeDefaultWaitingScreen putting a box of this
        // class first, with the text as its first item.
        auto* box = static_cast<EEXDialogWindow*>(waiting.m_boxes.GetItem(0));
        EXPECT_EQ(box->GetLabel(), "box \"Text\"");
        EXPECT_EQ(box->m_items.GetItem(0)->GetDescription(), c.wait);
        // An item without a variable shows its bare label as description, and GetLabel wraps that
        // in item and quotes.
        EXPECT_EQ(box->m_items.GetItem(0)->GetLabel(), "item \"" + c.wait + "\"");
        EXPECT_EQ(waiting.GetLabel(), "waiting screen");
        EXPECT_EQ(waiting.GetDescription(), "Waitingscreen");
    }
}
