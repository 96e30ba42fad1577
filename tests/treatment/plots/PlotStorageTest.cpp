// The stored form of the plot box and its plot items: one plot box holding every kind, written
// from the layouts in the newest form and in the form of every earlier version that differs.

#include "treatment/storage/ElementBytes.h"
#include "treatment/elements/ElementFields.h"

#include "core/messages/Message.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"

namespace {
using PlotStorage = TreatmentRecordTest;

// ---- The plot box as an object, with the values a document of version v keeps ------------------

template <class T>
T* AddItem(EEXStageTreeItemArray& list, const std::string& name, const std::string& condition,
           int v)
{
    // The list takes ownership and the returned pointer merely borrows the item. Names are kept
    // from version 20 and conditions from version 27, so at version 26 "xaxis" with "TRUE" becomes
    // an item named "xaxis" with an empty condition.
    auto item = std::make_unique<T>();
    item->m_name = v >= 20 ? name : "";
    item->displaycondition = v >= 27 ? condition : "";
    return list.Add(std::move(item));
}

// Gives the box that loading PlotBoxRecord(v) has to produce. A field that version v does not
// store holds its load-time default here, so the two functions must change together and be called
// with the same v.
std::unique_ptr<EEXPlotWindow> PlotBox(int v)
{
    auto box = std::make_unique<EEXPlotWindow>();
    box->m_name = "Plot";
    box->top = "0p";
    box->height = "50%";
    box->cuttop = 1;
    box->SetDisplayCondition("Period > 0");
    if (v >= 40) {
        auto trigger = std::make_unique<EEXOnOffTrigger>();
        trigger->m_name = "T";
        box->m_triggers.Add(std::move(trigger));
    }
    box->bgcolor = "rgb(1,2,3)";
    box->xborderdist = "10";
    box->yborderdist = "12";
    box->maintainaspectratio = 1;
    box->xaxistype = plotScaleCategorical;
    box->yaxistype = plotScaleLogarithmic;
    box->xleft = "0";
    box->xright = "10";
    box->ybottom = "-5";
    box->ytop = "5";
    box->movepointertox = v >= 26 ? "mx" : "";
    box->movepointertoy = v >= 26 ? "my" : "";

    auto* axis = AddItem<EEXPlotAxis>(box->m_plotItems, "xaxis", "TRUE", v);
    // Assigning through the settings base replaces the axis settings in one go and leaves the name
    // and condition set by AddItem alone. The values are positional, so a new setting shifts those
    // after it.
    static_cast<CPlotAxisSettings&>(*axis) = {plotAxisY, "p",   "f",    "t",   "td", "gf", "gt",
                                              "gi",      "dld", "<>%d", "cap", "lc", "lw"};

    auto* graph = AddItem<EEXPlotGraph>(box->m_plotItems, "g", "show", v);
    // The last value connects the graph to the previous point; it is stored from version 20 and is
    // 0 before that.
    static_cast<CPlotGraphSettings&>(*graph) = {"prices", "Price > 0", "-Price", "red",
                                                "2",      "blue",      1,        v >= 20 ? 1 : 0};
    auto* point = AddItem<EEXPlotPoint>(graph->m_children, "pt", "", v);
    static_cast<CPlotPointSettings&>(*point) = {"Price", "Qty", "3", "5", "0", 1, "c", "2", "f"};
    auto* select = AddItem<EEXPlotInput>(point->m_children, "sel", "", v);
    select->action = plotInputSelect;
    // Version 32 turns its two corrected texts into a labelled program even when both are empty,
    // so this otherwise plain input still gets the two labels.
    if (v == 32)
        select->dragsnapprogram = "corrected x:\r\ncorrected y:";

    // The condition is passed empty because AddItem would drop it below version 27; it is set
    // directly afterwards instead.
    auto* input = AddItem<EEXPlotInput>(box->m_plotItems, "in", "", v);
    // Before version 27 only the plot input keeps its display condition.
    input->displaycondition = "Period > 1";
    input->action = plotInputDrag;
    // Without a stored event, below version 21, an input reacts to the left click, whatever the
    // record builder had in its event field.
    input->event = v >= 21 ? plotEventKeyPressed : plotEventLeftClick;
    input->table = "bids";
    input->xvariable = "bx";
    input->yvariable = "by";
    // An arbitrary non-zero value, so that losing the reserved number on loading or storing shows
    // up.
    input->m_reserved = 9;
    input->leavestage = 1;
    input->eventtime = v >= 39 ? "tin" : "";
    input->key = v >= 23 ? 'k' : ' ';
    // The two modifiers combine to 5, the number PlotBoxRecord writes. Below version 23 the key is
    // a blank and no modifier is set.
    input->keymodifier = v >= 23 ? keyModifierShift | keyModifierCtrl : 0;
    if (v >= 32) {
        input->dragsnapx0 = "a";
        input->dragsnapy0 = "b";
        input->dragsnapx = "c";
        input->dragsnapy = "d";
    }
    // From version 33 the corrected point has two fields of its own and the program is separate.
    // Version 32 has just the two texts, which end up as lines of the program, and below 32 all
    // three stay empty.
    if (v >= 33) {
        input->dragsnapxcorrected = "e";
        input->dragsnapycorrected = "f";
        input->dragsnapprogram = "g = 1;";
    } else if (v == 32) {
        input->dragsnapprogram = "corrected x:e\r\ncorrected y:f";
    }
    // The input gets one entry in each of its three lists, so a list read in the wrong order or
    // skipped cannot go unnoticed.
    AddItem<EEXPlotText>(input->m_children, "nested", "", v);
    auto checker = std::make_unique<EEXChecker>();
    checker->message = "No";
    input->m_checkers.Add(std::move(checker));
    auto program = std::make_unique<EEXProgram>();
    program->SetProgramText("n = 1;");
    input->m_programs.Add(std::move(program));

    auto* line = AddItem<EEXPlotLine>(box->m_plotItems, "l", "", v);
    static_cast<CPlotLineSettings&>(*line) = {"1", "2", "3", "4", "5", "6", "7", 1, "lc", "lw"};
    auto* pie = AddItem<EEXPlotPie>(box->m_plotItems, "pie", "", v);
    static_cast<CPlotPieSettings&>(*pie) = {"x",  "y",  "xr", "yr", "as",
                                            "sz", "lc", "lw", "fc", v >= 34 ? 1 : 0};
    auto* rect = AddItem<EEXPlotRect>(box->m_plotItems, "r", "", v);
    // The last four values, a picture text and three numbers, are stored from version 36; older
    // rectangles get an empty text and zeros.
    static_cast<CPlotRectSettings&>(*rect) = {"x",
                                              "y",
                                              "w",
                                              "h",
                                              "l",
                                              "r",
                                              "t",
                                              "b",
                                              "lc",
                                              "lw",
                                              "fc",
                                              v >= 36 ? "<>pic" : "",
                                              v >= 36 ? 1 : 0,
                                              v >= 36 ? 1 : 0,
                                              v >= 36 ? 1 : 0};
    auto* text = AddItem<EEXPlotText>(box->m_plotItems, "txt", "", v);
    static_cast<CPlotTextSettings&>(*text) = {"1",         "2",     "100", "<>hi",  alignRight,
                                              alignBottom, "90",    "tc",  "Arial", "12",
                                              "TRUE",      "FALSE", "u"};
    // An item of the base class itself, whose record is nothing but the common part.
    AddItem<EEXPlotItem>(box->m_plotItems, "plain", "", v);
    return box;
}

// ---- The same plot box written from the layouts, as a document of version v stores it -----------

Bytes ItemPart(int v, const std::string& name, const std::string& condition, const Bytes& children)
{
    Bytes b;
    // The common part grows with the version: 19 has the children alone, 20 to 26 have name and
    // children, and from 27 the condition stands between them.
    if (v >= 20)
        b = Str(name);
    if (v >= 27)
        b = Concat({b, Str(condition)});
    return Concat({b, children});
}

// A plot input as a document of version v stores it.
struct CInputBytes {
    // The defaults are those of a new EEXPlotInput, such as the table "contracts" and a blank key.
    // PlotBoxRecord relies on this for its "sel" input, where it sets just the name and the
    // action.
    std::string name{}, condition{};
    Bytes children = List();
    int action = 0;
    int event = 0;
    std::string table = "contracts", xvariable{}, yvariable{};
    int reserved = 0;
    int leavestage = 0;
    std::string eventtime{};
    uint8_t key = ' ';
    int keymodifier = 0;
    // The start point, the current point; the corrected point and the program.
    Texts drag = {"", "", "", ""};
    Texts corrected = {"", "", ""};
    Bytes checkers = List();
    Bytes programs = List();

    // Fields are appended in stored order, and a field the version lacks is left out rather than
    // written empty. Moving a block here changes the layout being tested.
    Bytes Record(int v) const
    {
        Bytes b = ItemPart(v, name, condition, children);
        // Below version 27 the input stores its condition after its children, while ItemPart
        // writes it before them from 27 on. The two tests exclude each other, so the condition is
        // written exactly once: at 26 the order is name, children, condition, action.
        if (v < 27)
            b = Concat({b, Str(condition)});
        b = Concat({b, I32(action)});
        if (v >= 21)
            b = Concat({b, I32(event)});
        b = Concat({b, Strs({table, xvariable, yvariable}), I32(reserved), I16(leavestage)});
        if (v >= 39)
            b = Concat({b, Str(eventtime)});
        // The key takes one byte and the modifier two, unlike the four-byte action and event.
        if (v >= 23)
            b = Concat({b, Bytes{key}, I16(keymodifier)});
        if (v >= 32)
            b = Concat({b, Strs({drag[0], drag[1], drag[2], drag[3]})});
        // Version 32 stores two of the corrected texts and no program, so "g = 1;" in the third
        // place is dropped there; from 33 all three are written.
        if (v >= 33)
            b = Concat({b, Strs({corrected[0], corrected[1], corrected[2]})});
        else if (v == 32)
            b = Concat({b, Strs({corrected[0], corrected[1]})});
        // The global qualifier is needed because this method has the same name as the free
        // function and would hide it.
        return ::Record("EEXPlotInput", Concat({b, checkers, programs}));
    }
};

// The bytes are put together field by field with explicit widths, not by storing an object, so a
// mistake made alike in loading and storing would still show.
Bytes PlotBoxRecord(int v)
{
    Bytes window = Concat({Str("Plot"), I16(1), I16(0), I16(0), I16(1), I16(0),
                           Strs({"", "", "", "0p", "", "50%"}), Str("Period > 0")});
    // The trigger list exists from version 40 and stands between the box's display condition and
    // its plot items.
    if (v >= 40)
        window =
            Concat({window, List({Record("EEXOnOffTrigger",
                                         Concat({Strs({"T", "", ""}), I32(0), List(), List()}))})});

    // The axis kind is a two-byte number, and plotAxisY is stored as 0.
    const Bytes axis = Record(
        "EEXPlotAxis",
        Concat({ItemPart(v, "xaxis", "TRUE", List()), I16(0),
                Strs({"p", "f", "t", "td", "gf", "gt", "gi", "dld", "<>%d", "cap", "lc", "lw"})}));

    CInputBytes select;
    select.name = "sel";
    select.action = 1;
    const Bytes point =
        Record("EEXPlotPoint",
               Concat({ItemPart(v, "pt", "", List({select.Record(v)})),
                       Strs({"Price", "Qty", "3", "5", "0"}), I16(1), Strs({"c", "2", "f"})}));
    Bytes graph = Concat({ItemPart(v, "g", "show", List({point})),
                          Strs({"prices", "Price > 0", "-Price", "red", "2", "blue"}), I16(1)});
    if (v >= 20)
        graph = Concat({graph, I16(1)});

    // Apart from the name, these are the values of an untouched EEXPlotText, since PlotBox adds
    // "nested" without settings.
    const Bytes nested = Record(
        "EEXPlotText", Concat({ItemPart(v, "nested", "", List()), Strs({"", "", "", ""}), I32(0),
                               I32(1), Strs({"", "rgb(0,0,0)", "", "", "", "", ""})}));
    // The newest values are set whatever v is, and Record(v) leaves out what that version lacks.
    // At version 20, for example, event 2 and key 'k' never reach the bytes, which is why PlotBox
    // then expects a left click and a blank.
    CInputBytes input;
    input.name = "in";
    input.condition = "Period > 1";
    input.children = List({nested});
    input.action = 2;
    input.event = 2;
    input.table = "bids";
    input.xvariable = "bx";
    input.yvariable = "by";
    input.reserved = 9;
    input.leavestage = 1;
    input.eventtime = "tin";
    input.key = 'k';
    input.keymodifier = 5;
    input.drag = {"a", "b", "c", "d"};
    input.corrected = {"e", "f", "g = 1;"};
    input.checkers = List({CheckerRecord("TRUE", 1, "No", "", "OK")});
    input.programs = List({ProgramRecord("subjects", "", "", "n = 1;")});

    const Bytes line = Record("EEXPlotLine", Concat({ItemPart(v, "l", "", List()),
                                                     Strs({"1", "2", "3", "4", "5", "6", "7"}),
                                                     I16(1), Strs({"lc", "lw"})}));
    Bytes pie = Concat({ItemPart(v, "pie", "", List()),
                        Strs({"x", "y", "xr", "yr", "as", "sz", "lc", "lw", "fc"})});
    if (v >= 34)
        pie = Concat({pie, I16(1)});
    Bytes rect = Concat({ItemPart(v, "r", "", List()),
                         Strs({"x", "y", "w", "h", "l", "r", "t", "b", "lc", "lw", "fc"})});
    // The three numbers after the picture text are four bytes wide, whereas the flags of lines,
    // graphs and pies take two.
    if (v >= 36)
        rect = Concat({rect, Str("<>pic"), I32(1), I32(1), I32(1)});
    // The numbers 2 and 3 are alignRight and alignBottom.
    const Bytes text =
        Record("EEXPlotText",
               Concat({ItemPart(v, "txt", "", List()), Strs({"1", "2", "100", "<>hi"}), I32(2),
                       I32(3), Strs({"90", "tc", "Arial", "12", "TRUE", "FALSE", "u"})}));
    const Bytes plain = Record("EEXPlotItem", ItemPart(v, "plain", "", List()));

    // The box's own settings follow its plot items. The 1 keeps the aspect ratio, and 0 and 2 are
    // the categorical and logarithmic scales.
    Bytes settings = Concat(
        {Strs({"rgb(1,2,3)", "10", "12"}), I16(1), I32(0), I32(2), Strs({"0", "10", "-5", "5"})});
    if (v >= 26)
        settings = Concat({settings, Strs({"mx", "my"})});
    // The items must stand in the order PlotBox adds them; the tests also fetch axis, graph and
    // input by the positions 0, 1 and 2.
    return Record(
        "EEXPlotWindow",
        Concat({window,
                List({axis, Record("EEXPlotGraph", graph), input.Record(v), line,
                      Record("EEXPlotPie", pie), Record("EEXPlotRect", rect), text, plain}),
                settings}));
}
}  // namespace

TEST_F(PlotStorage, APlotBoxWithEveryKindOfItemStoresItsNewestLayout)
{
    CRecordingMessageUi ui;
    // Declared after the recorder, so the scope ends before the recorder it was given is
    // destroyed.
    CScopedMessageUi scope(ui);
    const std::unique_ptr<EEXPlotWindow> box = PlotBox(46);
    const Bytes record = PlotBoxRecord(46);
    ExpectRecordForm(*box, record, DescribeElement(*box), "plot box");
    // The input keeps its nested item beside its checkers and programs.
    const auto loaded = LoadRecord<EEXPlotWindow>(record);
    const auto* input = dynamic_cast<EEXPlotInput*>(loaded->m_plotItems.GetItem(2));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_children.GetSize(), 1);
    EXPECT_EQ(input->m_checkers.GetSize(), 1);
    EXPECT_EQ(input->m_programs.GetSize(), 1);
    // Storing and loading a well-formed box must not show the user a message.
    EXPECT_EQ(ui.m_shown, Texts{});
}

TEST_F(PlotStorage, EveryEarlierLayoutGivesItsValues)
{
    // Each version where a plot layout changed, and the one before it.
    for (int v : {19, 20, 21, 22, 23, 25, 26, 27, 31, 32, 33, 34, 35, 36, 38, 39, 40, 46}) {
        const auto loaded = LoadRecordDocument<EEXPlotWindow>(Document(v, PlotBoxRecord(v)));
        const std::unique_ptr<EEXPlotWindow> expected = PlotBox(v);
        EXPECT_EQ(DescribeElement(*loaded), DescribeElement(*expected)) << v;
        // Stored again, it is the newest layout.
        EXPECT_EQ(StoreRecord(*loaded), StoreRecord(*expected)) << v;
    }
}

TEST_F(PlotStorage, TheEdgeCasesOfEarlierVersions)
{
    // Version 19: no names; graphs do not connect to the previous point.
    const auto v19 = LoadRecordDocument<EEXPlotWindow>(Document(19, PlotBoxRecord(19)));
    const auto* graph = dynamic_cast<EEXPlotGraph*>(v19->m_plotItems.GetItem(1));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_name, "");
    EXPECT_EQ(graph->connecttopreviouspoint, 0);
    // Version 26: an input reads its display condition after its children; other items have
    // none.
    const auto v26 = LoadRecordDocument<EEXPlotWindow>(Document(26, PlotBoxRecord(26)));
    // The reference cast throws if the item is of another class, so a wrong item fails the test
    // instead of being read.
    EXPECT_EQ(dynamic_cast<EEXPlotItem&>(*v26->m_plotItems.GetItem(2)).displaycondition,
              "Period > 1");
    // PlotBoxRecord was given "TRUE" for the axis, but at version 26 ItemPart does not write it,
    // so there is nothing to load.
    EXPECT_EQ(dynamic_cast<EEXPlotItem&>(*v26->m_plotItems.GetItem(0)).displaycondition, "");
    EXPECT_EQ(dynamic_cast<EEXPlotItem&>(*v26->m_plotItems.GetItem(0)).m_name, "xaxis");
    EXPECT_EQ(v26->movepointertox, "mx");
    // Version 32: the two corrected expressions become the drag program.
    const auto v32 = LoadRecordDocument<EEXPlotWindow>(Document(32, PlotBoxRecord(32)));
    const auto& input = dynamic_cast<EEXPlotInput&>(*v32->m_plotItems.GetItem(2));
    EXPECT_EQ(input.dragsnapprogram, "corrected x:e\r\ncorrected y:f");
    // The texts "e" and "f" have moved into the program and must not also stay in the fields,
    // where they would be kept twice.
    EXPECT_EQ(input.dragsnapxcorrected, "");
    EXPECT_EQ(input.dragsnapycorrected, "");
    EXPECT_EQ(input.dragsnapx0, "a");
}

TEST_F(PlotStorage, AKeyOfCodeZeroIsKept)
{
    EEXPlotInput input;
    // Zero differs from the default blank, so treating it as "no key" and falling back to the
    // default would lose the value.
    input.key = '\0';
    input.keymodifier = keyModifierAlt;
    const Bytes record = StoreRecord(input);
    const auto loaded = LoadRecord<EEXPlotInput>(record);
    EXPECT_EQ(loaded->key, '\0');
    EXPECT_EQ(loaded->keymodifier, keyModifierAlt);
    EXPECT_EQ(StoreRecord(*loaded), record);
}

TEST_F(PlotStorage, PlotListsHoldOnlyPlotItems)
{
    const Bytes checker = CheckerRecord("TRUE", 1, "", "", "OK");
    // A complete newest item body: empty name, empty condition and no children.
    const Bytes empty = Concat({Strs({"", ""}), List()});
    // Newest box settings with neutral values; the last six texts are the four axis limits and the
    // two pointer targets.
    const Bytes settings =
        Concat({Strs({"", "", ""}), I16(0), I32(1), I32(1), Strs({"", "", "", "", "", ""})});
    // The records are well formed apart from the one entry that does not belong in its list, so
    // the refusal comes from the kind of entry and not from broken bytes.
    const std::pair<const char*, Bytes> cases[] = {
        {"a checker among a box's plot items",
         Record("EEXPlotWindow", Concat({CBoxPartBytes{}.Get(), List({checker}), settings}))},
        {"a null plot item",
         Record("EEXPlotWindow", Concat({CBoxPartBytes{}.Get(), List({Null()}), settings}))},
        {"a box among an item's children",
         Record("EEXPlotItem", Concat({Strs({"", ""}),
                                       List({Record("EEXWindow", CBoxPartBytes{}.Get())})}))},
        {"a plot item among an input's programs", [&] {
             // The lambda is called on the spot, because the input's fields have to be filled
             // before its record can be made inside the initializer.
             CInputBytes input;
             input.programs = List({Record("EEXPlotItem", empty)});
             return input.Record(46);
         }()},
    };
    // The cause is compared as well, so failing for another reason, such as running out of bytes,
    // does not count.
    for (const auto& [name, record] : cases)
        EXPECT_EQ(CauseOfLoadingRecord(Document(46, record)), CArchiveException::badSchema) << name;
}
