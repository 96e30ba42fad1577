// The stored form of the boxes, buttons and items: byte fixtures written from the layouts, the
// forms of earlier versions, and damaged records.

#include "treatment/storage/ElementBytes.h"
#include "treatment/elements/ElementFields.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"

#include <functional>

namespace {
using BoxStorage = TreatmentRecordTest;

// A box of kind T named name, with the box part of CBoxPartBytes{name}: a frame, no geometry,
// no cut, no display condition.
template <class T>
std::unique_ptr<T> Box(const std::string& name)
{
    // A kind's constructor may set placement values of its own, as the header box does with its 0p
    // top, its 10% height and its cut at the top. Every placement field is therefore overwritten
    // here, and the result matches the default box part of the fixtures for any T.
    auto box = std::make_unique<T>();
    box->m_name = name;
    box->hasframe = 1;
    box->left = box->right = box->width = box->top = box->bottom = box->height = "";
    box->cutleft = box->cutright = box->cuttop = box->cutbottom = 0;
    return box;
}

// The in-memory counterpart of kCheckerRecord. Only the message is set; the "TRUE", the 1 and the
// "OK" of the record have to come from the constructor, so a changed default shows up as a
// mismatch in the tests that pair the two.
std::unique_ptr<EEXChecker> Checker()
{
    auto checker = std::make_unique<EEXChecker>();
    checker->message = "No";
    return checker;
}
const Bytes kCheckerRecord = CheckerRecord("TRUE", 1, "No", "", "OK");

// The in-memory counterpart of kProgramRecord. The text goes in through SetProgramText and not by
// a plain assignment, and the "subjects" of the record is left to the constructor.
std::unique_ptr<EEXProgram> Program()
{
    auto program = std::make_unique<EEXProgram>();
    program->SetProgramText("x = 1;");
    return program;
}
const Bytes kProgramRecord = ProgramRecord("subjects", "", "", "x = 1;");

// The item of the copy tests (FullItem) without its id, which is not stored.
std::unique_ptr<EEXInfoItem> StoredItem()
{
    // The id is reset because the record has no place for it: the description taken from this item
    // is compared with an item read back from bytes, which cannot know the id that FullItem gave.
    auto item = FullItem();
    item->SetId(-1);
    return item;
}

// The bytes of StoredItem, written by hand and not by the storing code, so that both directions
// are checked against something independent. A change to FullItem needs the same change here.
Bytes StoredItemRecord()
{
    // The positional part ends with the event time; the members assigned below replace defaults of
    // CItemBytes.
    CItemBytes item{"Price", "Price",    1, 1, 1, "0", "100", "!radio: 1=\"low\"; 2=\"high\";",
                    "1",     "TimePrice"};
    // A value's record starts with its type code, 1 for a real and 2 for an integer, and the
    // payload follows. The code here agrees with the layoutValueType of 1 set below;
    // DamagedBoxesAreRefused has a real carrying the code 2 and expects it to be refused.
    item.layoutValue = Record("CValueReal", Concat({I32(1), F64(0.0)}));
    item.layoutText = "low";
    item.reals[2] = 0.5;
    item.layoutKind = 2;
    item.layoutValueType = 1;
    // The three option lists have lengths of their own: one value stands beside two texts and two
    // labels. A reader that took one count for all of them would go out of step here.
    item.optionValues = List({Record("CValueInt", Concat({I32(2), I32(0)}))});
    item.optionValueTexts = {"1", "2"};
    item.optionLabels = {"low", "high"};
    item.checkers = List({CheckerRecord("TRUE", 1, "no", "", "OK")});
    item.programs = List({kProgramRecord});
    return item.Record();
}

// Sets the button's flags to a mix of ones and a zero, and fills both lists, the colour and the
// event time, so that a field read from its neighbour's place is likely to show. FullButtonRecord
// holds the same values and has to be changed together with this.
std::unique_ptr<EEXContractButton> FullButton()
{
    auto button = std::make_unique<EEXContractButton>();
    button->norecordmadeorselected = 1;
    button->m_name = "Buy";
    button->m_checkers.Add(Checker());
    button->m_programs.Add(Program());
    button->clearinputafterok = 1;
    button->terminatestage = 1;
    button->donotterminatestage = 0;
    button->specialbuttoncolor = 1;
    button->buttoncolor = 0x00FF8000;
    button->eventtime = "TimeBuy";
    return button;
}

// The values stand in the order of storage: the flag for no record, the name, the checkers, the
// programs, then clearinputafterok, terminatestage, donotterminatestage and specialbuttoncolor as
// 1, 1, 0, 1, and last the colour and the event time.
Bytes FullButtonRecord()
{
    return CButtonBytes{
        1, "Buy", List({kCheckerRecord}), List({kProgramRecord}), 1, 1, 0, 1, 0x00FF8000, "TimeBuy"}
        .Record();
}

// Only the name is set. The two empty texts, the zero and the two empty lists in kTriggerRecord
// are what a new trigger stores.
std::unique_ptr<EEXOnOffTrigger> Trigger()
{
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    trigger->m_name = "T";
    return trigger;
}
const Bytes kTriggerRecord =
    Record("EEXOnOffTrigger", Concat({Strs({"T", "", ""}), I32(0), List(), List()}));

// The record of an item of version v (before 45) with the format and the layout kind: label
// "L", variable "V", an input, the layout value 2.5, the layout text "low", the reals 0.1, 0.2,
// 0.3, 0.4 and the options 1.5 and 2.
Bytes OldItemRecord(int v, const std::string& format = "", int kind = 1)
{
    // The body is put together in reading order, and each condition below adds a field at the
    // version that introduced it. The fields have no tags, so one field too many or too few shifts
    // everything after it. The version given here must therefore be that of the document the
    // record is put into.
    Bytes b = Concat({Strs({"L", "V"}), I16(1), I16(0)});
    // The flag for allowed empty input, which ItemsBeforeVersion45KeepTheirLayoutValueAsANumber
    // expects as 1 from version 9 and as 0 before.
    if (v >= 9)
        b = Concat({b, I16(1)});
    b = Concat({b, Strs({"0", "9", format})});
    // The default value, followed from version 39 by the event time; both come directly after the
    // format.
    if (v >= 16)
        b = Concat({b, Str("d")});
    if (v >= 39)
        b = Concat({b, Str("t")});
    b = Concat({b, I32(-1), I32(-1), I32(-1), I32(-1)});
    // Version 22 is where reals change from single to double precision. The layout value, the four
    // reals and the options all switch together.
    b = Concat({b, v >= 22 ? F64(2.5) : F32(2.5f), Str("low")});
    // Three layouts for the reals: four doubles from version 22, four singles from 16 to 21, and
    // three singles before 16, where the fourth real does not exist.
    if (v >= 22)
        b = Concat({b, F64(0.1), F64(0.2), F64(0.3), F64(0.4)});
    else if (v >= 16)
        b = Concat({b, F32(0.1f), F32(0.2f), F32(0.3f), F32(0.4f)});
    else
        b = Concat({b, F32(0.1f), F32(0.2f), F32(0.3f)});
    // The 2 is the count of the options that follow. It is written by hand because these options
    // are bare numbers and not a list of records.
    b = Concat({b, I32(kind), I32(2)});
    b = Concat({b, v >= 22 ? Concat({F64(1.5), F64(2.0)}) : Concat({F32(1.5f), F32(2.0f)})});
    if (v >= 2)
        b = Concat({b, TextList({"1.5", "2"})});
    b = Concat({b, TextList({"a", "b"})});
    // Checkers and programs come with version 25. That is later than the captions of version 16,
    // so the checker here can have the newest form.
    if (v >= 25)
        b = Concat({b, List({kCheckerRecord}), List()});
    return Record("EEXInfoItem", b);
}

// A checker of a version before 16: no captions.
const Bytes kOldCheckerRecord =
    Record("EEXChecker", Concat({Str(""), Str("TRUE"), I32(1), Str("No")}));

// An "OK" button without checkers and programs as a document of version v (before 39) stores it.
Bytes OldButtonRecord(int v)
{
    // The flag for no record, the caption and the two empty lists are common to all the versions
    // this is used for; only the tail depends on v.
    Bytes b = Concat({I32(0), Str("OK"), List(), List()});
    // From version 13 to 17 this single flag is the whole tail.
    // ButtonsOfEarlierVersionsReadTheShorterForms shows that it then decides two members at once.
    if (v >= 13)
        b = Concat({b, I16(0)});
    if (v >= 18)
        b = Concat({b, I16(0), I16(0), I16(0), I32(0), I32(0), Str("")});
    return Record("EEXContractButton", b);
}

// The items, buttons and layout of an item and button box or a contract box.
template <class T>
void FillItemsAndButtons(T& box)
{
    // A template, so that it serves any box type with these four members. The position and the
    // sequence are stored as 3 and 1, the two numbers that end itemsAndButtons and stand in
    // contractPart.
    box.m_items.Add(StoredItem());
    box.m_buttons.Add(FullButton());
    box.buttonposition = buttonMiddleLeft;
    box.buttonsequence = sequenceVertical;
}

// One element in both forms. make builds a new element at each call and gives its ownership to the
// caller; record is the byte form expected for it; name tells the cases apart in a failure.
struct CBoxCase {
    const char* name;
    std::function<std::unique_ptr<EEXStageTreeItem>()> make;
    Bytes record;
};

// Pairs boxes, a button and items with their newest byte form. In most cases the members set
// differ from zero or empty, so that a field left out of storing or reading changes the result.
std::vector<CBoxCase> NewestBoxCases()
{
    // The tail shared by the item and button box, the standard box and the grid box: the items,
    // the buttons, then position 3 and sequence 1. The contract boxes cannot use it, because their
    // table name stands between the items and the buttons.
    const Bytes itemsAndButtons =
        Concat({List({StoredItemRecord()}), List({FullButtonRecord()}), I32(3), I32(1)});
    std::vector<CBoxCase> cases;
    // The box part in full: frame, the cuts at left, right, top and bottom, then left, right,
    // width, top, bottom and height, the display condition and the triggers. The lengths "10p" and
    // "5 p" differ in their blank on purpose of the comparison: the text has to survive exactly as
    // it was entered.
    cases.push_back(
        {"plain box",
         [] {
             auto box = Box<EEXWindow>("Plain");
             box->hasframe = 0;
             box->cutleft = 1;
             box->cuttop = 1;
             box->left = "10p";
             box->width = "50%";
             box->bottom = "5 p";
             box->SetDisplayCondition("Period > 1");
             box->m_triggers.Add(Trigger());
             return box;
         },
         Record("EEXWindow", CBoxPartBytes{"Plain", 0, 1, 0, 1, 0, "10p", "", "50%", "", "5 p", "",
                                           "Period > 1", List({kTriggerRecord})}
                                 .Get())});
    // Built by the plain constructor and not through Box, so this record also pins the defaults of
    // a new header box, from the 0p top and 10% height to its texts.
    cases.push_back(
        {"header box (its defaults)", [] { return std::make_unique<EEXHeaderWindow>(); },
         Record("EEXHeaderWindow",
                Concat({CBoxPartBytes{"Header", 1, 0, 0, 1, 0, "", "", "", "0p", "", "10%"}.Get(),
                        I16(1), I16(1),
                        Strs({"Period", "of", "Trial ",
                              "Remaining time [sec]:", "Please reach a decision."}),
                        I16(1)}))});
    // As with the header box, the constructor's values are what is compared: the cut at the
    // bottom, the height "25 %" and the two texts, whose blanks and quotation marks count.
    cases.push_back(
        {"help box (its defaults)", [] { return std::make_unique<EEXHelpWindow>(); },
         Record("EEXHelpWindow",
                Concat({CBoxPartBytes{"Help", 1, 0, 0, 0, 1, "", "", "", "", "0p", "25 %"}.Get(),
                        Strs({" Help ", "Press \"OK\" to continue."})}))});
    cases.push_back(
        {"message box",
         [] {
             auto box = Box<EEXMessageWindow>("Message");
             box->initialmessage = "Hello";
             return box;
         },
         Record("EEXMessageWindow", Concat({CBoxPartBytes{"Message"}.Get(), Str("Hello")}))});
    // A negative setting shows that the number keeps its sign through the 32-bit field.
    cases.push_back(
        {"calculator box",
         [] {
             auto box = Box<EEXButtonWindow>("Calculator");
             box->m_calculatorSetting = -7;
             return box;
         },
         Record("EEXButtonWindow", Concat({CBoxPartBytes{"Calculator"}.Get(), I32(-7)}))});
    // A box inside a box is stored as a complete record with its own class name, box part
    // included. The boxes come before the checkers.
    cases.push_back({"container box",
                     [] {
                         auto box = Box<EEXContainerWindow>("Container");
                         box->m_boxes.Add(Box<EEXWindow>("inner"));
                         box->m_checkers.Add(Checker());
                         return box;
                     },
                     Record("EEXContainerWindow",
                            Concat({CBoxPartBytes{"Container"}.Get(),
                                    List({Record("EEXWindow", CBoxPartBytes{"inner"}.Get())}),
                                    List({kCheckerRecord})}))});
    cases.push_back({"item group box",
                     [] {
                         auto box = Box<EEXInfoItemGroupWindow>("content");
                         box->m_items.Add(StoredItem());
                         return box;
                     },
                     Record("EEXInfoItemGroupWindow",
                            Concat({CBoxPartBytes{"content"}.Get(), List({StoredItemRecord()})}))});
    // The flag follows the items and is set to 0, the opposite of what documents of version 16 are
    // given when they lack it.
    cases.push_back({"history box",
                     [] {
                         auto box = Box<EEXHistoryWindow>("History");
                         box->m_items.Add(StoredItem());
                         box->showcurrentperiod = 0;
                         return box;
                     },
                     Record("EEXHistoryWindow", Concat({CBoxPartBytes{"History"}.Get(),
                                                        List({StoredItemRecord()}), I16(0)}))});
    cases.push_back(
        {"item and button box",
         [] {
             auto box = Box<EEXItemButtonWindow>("ib");
             FillItemsAndButtons(*box);
             return box;
         },
         Record("EEXItemButtonWindow", Concat({CBoxPartBytes{"ib"}.Get(), itemsAndButtons}))});
    // The same body as the item and button box; only the class name and the box's name differ.
    cases.push_back(
        {"standard box",
         [] {
             auto box = Box<EEXDialogWindow>("Standard");
             FillItemsAndButtons(*box);
             return box;
         },
         Record("EEXDialogWindow", Concat({CBoxPartBytes{"Standard"}.Get(), itemsAndButtons}))});
    // After the shared tail come the rows, the columns and the two sizes as doubles, then seven
    // flags. The four set here are the first, third, fifth and seventh, giving 1 0 1 0 1 0 1, so a
    // shift by one place would turn every flag around.
    cases.push_back(
        {"grid box",
         [] {
             auto box = Box<EEXGridWindow>("Grid");
             FillItemsAndButtons(*box);
             box->numrows = 3;
             box->numcolumns = 2;
             box->firstcolumnwidth = 12.5;
             box->firstrowheight = 20.0;
             box->fieldsinrows = 1;
             box->firstrowislabel = 1;
             box->labelseparators = 1;
             box->columnseparators = 1;
             return box;
         },
         Record("EEXGridWindow",
                Concat({CBoxPartBytes{"Grid"}.Get(), itemsAndButtons, I32(3), I32(2), F64(12.5),
                        F64(20.0), I16(1), I16(0), I16(1), I16(0), I16(1), I16(0), I16(1)}))});
    cases.push_back(
        {"chat box",
         [] {
             auto box = Box<EEXChatterbox>("Chat");
             box->table = "chat";
             box->inputvariable = "Msg";
             box->inputlength = "80";
             box->inputnumlines = "2";
             box->condition = "Group == 1";
             box->outputtext = "<Msg|-1>";
             box->outputtextwrap = 1;
             box->outputtextcentered = 1;
             box->m_checkers.Add(Checker());
             box->m_programs.Add(Program());
             // Reading a chat box leaves it with a cursor, so the box built by hand gets one too
             // before the two are compared.
             box->CreateCursor();
             return box;
         },
         Record("EEXChatterbox",
                Concat({CBoxPartBytes{"Chat"}.Get(),
                        Strs({"chat", "Msg", "80", "2", "Group == 1", "<Msg|-1>"}), I32(1), I32(1),
                        List({kCheckerRecord}), List({kProgramRecord})}))});
    // The slide is added as constructed, so its record holds the default name "Slide", two empty
    // texts and an empty list.
    cases.push_back(
        {"slide show",
         [] {
             auto box = Box<EEXSlideShowWindow>("Show");
             box->vsync = 1;
             box->m_slides.Add(std::make_unique<EEXSlide>());
             return box;
         },
         Record("EEXSlideShowWindow",
                Concat({CBoxPartBytes{"Show"}.Get(), I32(1), I32(0),
                        List({Record("EEXSlide", Concat({Strs({"Slide", "", ""}), List()}))})}))});
    // With a URL the record goes from the URL straight on to the start time and the volume, with
    // no slot for a content description. The flags 1 1 0 1 0 1 are the exact opposite of the 0 0 1
    // 0 1 0 in the next case, so each flag is seen both set and clear.
    cases.push_back(
        {"multimedia box with a URL",
         [] {
             auto box = Box<EEXMultimediaWindow>("Movie");
             box->URL = "\"movie.avi\"";
             // A box with a URL stores no content description.
             box->m_content = std::make_unique<EEXMultimediaContent>();
             box->startafter = "2";
             box->volumestr = "50";
             box->dorepeat = 1;
             box->maintainaspectratio = 1;
             box->shrinktofit = 1;
             box->rewind = 1;
             return box;
         },
         Record("EEXMultimediaWindow",
                Concat({CBoxPartBytes{"Movie"}.Get(), Strs({"\"movie.avi\"", "2", "50"}), I16(1),
                        I16(1), I16(0), I16(1), I16(0), I16(1)}))});
    // An empty URL is followed by a slot for the content description, here a record with a class
    // name and an empty body.
    cases.push_back(
        {"multimedia box with a content description",
         [] {
             auto box = Box<EEXMultimediaWindow>("Media");
             box->m_content = std::make_unique<EEXMultimediaContent>();
             box->enlargetofit = 1;
             box->allowusercontrol = 1;
             return box;
         },
         Record("EEXMultimediaWindow",
                Concat({CBoxPartBytes{"Media"}.Get(), Str(""), Record("EEXMultimediaContent", {}),
                        Strs({"", ""}), I16(0), I16(0), I16(1), I16(0), I16(1), I16(0)}))});
    // Without a URL the slot is there even when there is nothing to put in it, and it then holds a
    // null.
    cases.push_back({"multimedia box without either",
                     [] { return Box<EEXMultimediaWindow>("Media"); },
                     Record("EEXMultimediaWindow",
                            Concat({CBoxPartBytes{"Media"}.Get(), Str(""), Null(), Strs({"", ""}),
                                    I16(0), I16(0), I16(0), I16(0), I16(0), I16(0)}))});
    // The part common to the three contract boxes: box part, items, table name, buttons, position
    // 3, sequence 1, and the two flags for allowed empty entries. The creation and list boxes
    // append their own fields to it.
    const auto contractPart = [&](const std::string& name) {
        return Concat({CBoxPartBytes{name}.Get(), List({StoredItemRecord()}), Str("offers"),
                       List({FullButtonRecord()}), I32(3), I32(1), I32(1), I32(1)});
    };
    // Sets the members that contractPart writes, apart from the name. It takes the base type, so
    // one function fills all three contract boxes.
    const auto fillContract = [](EEXContractWorkWindow& box) {
        FillItemsAndButtons(box);
        box.table = "offers";
        box.emptyallowed = 1;
        box.allemptyallowed = 1;
    };
    // The case captures by copy because make is called after NewestBoxCases has returned, when a
    // reference to fillContract would no longer be valid. The same holds for the two cases that
    // follow.
    cases.push_back({"contract box",
                     [=] {
                         auto box = Box<EEXContractWorkWindow>("Contracts");
                         fillContract(*box);
                         return box;
                     },
                     Record("EEXContractWorkWindow", contractPart("Contracts"))});
    // The number of records is an expression held as text, hence "2" in quotes. The layout is the
    // last number: tableLayoutList is stored as 2.
    cases.push_back({"contract creation box",
                     [=] {
                         auto box = Box<EEXMakeContractWindow>("Maker");
                         fillContract(*box);
                         box->SetNumRecords("2");
                         box->tablelayout = tableLayoutList;
                         return box;
                     },
                     Record("EEXMakeContractWindow",
                            Concat({contractPart("Maker"), Str("2"), I16(0), I16(2)}))});
    // The five numbers at the end hold the layout in second place, tableLayoutVertical being 1,
    // and then scrollatstart 1, scrollatEnd 0 and selectbest 1. The cursor is made by hand because
    // a list box has one after reading.
    cases.push_back({"contract list box",
                     [=] {
                         auto box = Box<EEXShowContractWindow>("List");
                         fillContract(*box);
                         box->ownervariable = "Seller";
                         box->condition = "Price > 0";
                         box->sortfields = "-Price";
                         box->tablelayout = tableLayoutVertical;
                         box->scrollatstart = 1;
                         box->scrollatEnd = 0;
                         box->selectbest = 1;
                         box->CreateCursor();
                         return box;
                     },
                     Record("EEXShowContractWindow",
                            Concat({contractPart("List"), Strs({"Seller", "Price > 0", "-Price"}),
                                    I16(0), I16(1), I16(1), I16(0), I16(1)}))});
    cases.push_back({"button", [] { return FullButton(); }, FullButtonRecord()});
    cases.push_back({"item", [] { return StoredItem(); }, StoredItemRecord()});
    // Only the label is given on both sides, so this compares the defaults of a new item with
    // those of CItemBytes, including the absence of a layout value.
    cases.push_back({"item without layout value",
                     [] { return std::make_unique<EEXInfoItem>("Hi"); },
                     CItemBytes{"Hi"}.Record()});
    return cases;
}
}  // namespace

TEST_F(BoxStorage, BoxesButtonsAndItemsStoreTheirNewestLayoutAndReadItBack)
{
    // Collects messages that would otherwise be shown to the user. It is declared before the scope
    // that refers to it and so is destroyed after it.
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    for (const CBoxCase& c : NewestBoxCases()) {
        const std::unique_ptr<EEXStageTreeItem> element = c.make();
        // The description is taken from the element as built and serves as the expectation for the
        // element read back, so the values need not be listed a second time.
        CElementFields expected = DescribeElement(*element);
        // A box with a URL reads without a content description.
        if (const auto* media = dynamic_cast<const EEXMultimediaWindow*>(element.get());
            media && !media->URL.empty())
            expected["content"] = "<null>";
        ExpectRecordForm(*element, c.record, expected, c.name);
    }
    // Neither storing nor reading a valid element may show a message; checked once for all the
    // cases.
    EXPECT_EQ(ui.m_shown, Texts{});
}

// Version 3 stores seven 16-bit numbers and two single-precision sizes where later versions have
// texts. The test checks how they turn into the texts and cut flags of today's box.
TEST_F(BoxStorage, BoxesBeforeVersion4KeepTheirPlacementInNumbers)
{
    struct Case {
        int a, b, c, d, frame, e, f;
        float w, h;
        const char *left, *right, *top, *bottom, *width, *height;
        int cutleft, cutright, cuttop, cutbottom;
    };
    // Sizes of 0.5 and 0.25 are fractions and become "50.0 %" and "25.0 %". The larger ones become
    // whole lengths, rounded to the nearest: 120 gives "120 p", 80.4 gives "80 p" and 33.5 gives
    // "34 p". Zero counts as a length and gives "0 p", not a percentage. Of two opposite sides one
    // gets "0 p" and the other stays empty.
    const Case cases[] = {
        // At the left, cutting there, a width of half the screen.
        {0, 1, 0, 1, 1, 1, 0, 0.5f, 120.0f, "0 p", "", "", "0 p", "50.0 %", "120 p", 1, 0, 0, 0},
        // At the top right, cutting both ways.
        {1, 0, 1, 1, 0, 0, 1, 80.4f, 0.25f, "", "0 p", "0 p", "", "80 p", "25.0 %", 0, 1, 1, 0},
        // At the bottom, cutting there.
        {0, 0, 1, 0, 1, 0, 0, 0.0f, 33.5f, "", "0 p", "", "0 p", "0 p", "34 p", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const Bytes record =
            Record("EEXWindow", Concat({Str("Old"), I16(c.a), I16(c.b), I16(c.c), I16(c.d),
                                        I16(c.frame), I16(c.e), I16(c.f), F32(c.w), F32(c.h)}));
        const auto box = LoadRecordDocument<EEXWindow>(Document(3, record));
        EXPECT_EQ(box->m_name, "Old");
        EXPECT_EQ(box->hasframe, c.frame);
        EXPECT_EQ(box->left, c.left);
        EXPECT_EQ(box->right, c.right);
        EXPECT_EQ(box->top, c.top);
        EXPECT_EQ(box->bottom, c.bottom);
        EXPECT_EQ(box->width, c.width);
        EXPECT_EQ(box->height, c.height);
        EXPECT_EQ(box->cutleft, c.cutleft);
        EXPECT_EQ(box->cutright, c.cutright);
        EXPECT_EQ(box->cuttop, c.cuttop);
        EXPECT_EQ(box->cutbottom, c.cutbottom);
        EXPECT_EQ(box->GetDisplayCondition(), "");
        // A box without a display condition has an empty text but still a parsed condition, which
        // reads "TRUE". The assertion ends the test on a null pointer, as the next line
        // dereferences it.
        ASSERT_NE(box->GetParsedDisplayCondition(), nullptr);
        EXPECT_EQ(box->GetParsedDisplayCondition()->GetText(), "TRUE");
    }
}

TEST_F(BoxStorage, BoxesOfEarlierVersionsLackTheLaterFields)
{
    // The placement from version 4 on: the frame, the four cuts with only the last one set, and
    // six texts of which the bottom and the height are filled.
    const Bytes placement =
        Concat({I16(1), I16(0), I16(0), I16(0), I16(1), Strs({"", "", "", "", "0 p", "10%"})});
    // Before version 18 no display condition, before version 40 no triggers.
    const auto v17 = LoadRecordDocument<EEXWindow>(
        Document(17, Record("EEXWindow", Concat({Str("A"), placement}))));
    EXPECT_EQ(v17->GetDisplayCondition(), "");
    EXPECT_EQ(v17->bottom, "0 p");
    EXPECT_EQ(v17->cutbottom, 1);
    // Version 39 has the display condition after the placement and ends there, so the box must
    // come out with an empty trigger list.
    const auto v39 = LoadRecordDocument<EEXWindow>(
        Document(39, Record("EEXWindow", Concat({Str("A"), placement, Str("x > 1")}))));
    EXPECT_EQ(v39->GetDisplayCondition(), "x > 1");
    EXPECT_EQ(v39->m_triggers.GetSize(), 0);

    // The header box of version 3 shows the time when it has a time text.
    const Bytes oldPlacement =
        Concat({I16(1), I16(1), I16(1), I16(0), I16(1), I16(1), I16(0), F32(1.0f), F32(40.0f)});
    // The two records differ in the time text alone and have no flag for it at their end. Hence
    // showtime has to be derived: 0 for the empty text, 1 for "Time".
    for (const char* timestr : {"", "Time"}) {
        const auto header = LoadRecordDocument<EEXHeaderWindow>(Document(
            3, Record("EEXHeaderWindow", Concat({Str("H"), oldPlacement, I16(0), I16(1),
                                                 Strs({"P", "of", "T", timestr, "Decide"})}))));
        EXPECT_EQ(header->showtime, *timestr ? 1 : 0) << timestr;
        EXPECT_EQ(header->showPeriods, 0);
        EXPECT_EQ(header->pleasedecidetext, "Decide");
        EXPECT_EQ(header->height, "40 p");
    }
    // The help box of version 4 has no label of its own and keeps a new box's.
    const auto help = LoadRecordDocument<EEXHelpWindow>(
        Document(4, Record("EEXHelpWindow", Concat({Str("Help"), placement, Str("read me")}))));
    // The record holds a single text after the placement. It goes to help, while label keeps what
    // the constructor gave it.
    EXPECT_EQ(help->label, " Help ");
    EXPECT_EQ(help->help, "read me");
    // The history box of version 16 shows the current period.
    EEXHistoryWindow history;
    // Set to the opposite of the expected value, so that the 1 below can only come from loading.
    // The body is then read into an existing object, without a record around it.
    history.showcurrentperiod = 0;
    LoadDocument(history, Document(16, Concat({Str("H"), placement, List()})));
    EXPECT_EQ(history.showcurrentperiod, 1);
    // The chat box of version 31 does not centre its output.
    EEXChatterbox chat;
    // Preset to 1 for the same reason: the old form has one number for the wrapping and none for
    // the centring, and reading has to put the missing one to 0.
    chat.outputtextcentered = 1;
    LoadDocument(chat, Document(31, Concat({Str("C"), placement, Str(""),
                                            Strs({"chat", "Msg", "", "", "TRUE", "<Msg>"}), I32(1),
                                            List(), List()})));
    EXPECT_EQ(chat.outputtextcentered, 0);
    EXPECT_EQ(chat.outputtextwrap, 1);
    // Loading also has to make the cursor and give it the table named in the record.
    ASSERT_NE(chat.GetCursor(), nullptr);
    EXPECT_EQ(chat.GetCursor()->GetTableName(), "chat");
}

TEST_F(BoxStorage, MultimediaBoxesOfEarlierVersions)
{
    const Bytes placement =
        Concat({I16(1), I16(0), I16(0), I16(0), I16(0), Strs({"", "", "", "", "", ""})});
    // The empty text at the end is the display condition, which all versions of this test have.
    const Bytes part = Concat({Str("M"), placement, Str("")});  // version 18 and later
    const Bytes flags = Concat({I16(1), I16(1), I16(1), I16(1)});
    // fields is the complete body for the version; the other members are the values that change
    // with the version. What all versions share is checked by constants in the loop.
    struct Case {
        int version;
        Bytes fields;
        const char* volume;
        int dorepeat;
        int rewind;
    };
    // The stages of the layout: version 27 has a text after the start time that is read and
    // dropped, 28 puts the volume before it, 29 has the repeat flag in its place, and 37 adds the
    // rewind flag at the end. Members that a version lacks come out empty or 0.
    const Case cases[] = {
        {27, Concat({part, Str("u"), Str("3"), Str("skipped"), flags}), "", 0, 0},
        {28, Concat({part, Str("u"), Str("3"), Str("40"), Str("skipped"), flags}), "40", 0, 0},
        {29, Concat({part, Str("u"), Str("3"), Str("40"), I16(1), flags}), "40", 1, 0},
        {37, Concat({part, Str("u"), Str("3"), Str("40"), I16(1), flags, I16(1)}), "40", 1, 1},
    };
    for (const Case& c : cases) {
        const auto box = LoadRecordDocument<EEXMultimediaWindow>(
            Document(c.version, Record("EEXMultimediaWindow", c.fields)));
        EXPECT_EQ(box->URL, "u") << c.version;
        EXPECT_EQ(box->m_content, nullptr) << c.version;
        EXPECT_EQ(box->startafter, "3") << c.version;
        EXPECT_EQ(box->volumestr, c.volume) << c.version;
        EXPECT_EQ(box->dorepeat, c.dorepeat) << c.version;
        EXPECT_EQ(box->allowusercontrol, 1) << c.version;
        EXPECT_EQ(box->rewind, c.rewind) << c.version;
    }
    // Reading a box with a URL drops the content description it had.
    EEXMultimediaWindow box;
    // A description is put in first, since a box that never had one could not show that reading
    // removes it.
    box.m_content = std::make_unique<EEXMultimediaContent>();
    LoadDocument(box, Document(46, Concat({CBoxPartBytes{"M"}.Get(), Strs({"u", "", ""}), I16(0),
                                           I16(0), I16(0), I16(0), I16(0), I16(0)})));
    EXPECT_EQ(box.m_content, nullptr);
}

TEST_F(BoxStorage, StandardAndGridBoxesBeforeVersion8NameTheirButton)
{
    const Bytes placement =
        Concat({I16(1), I16(0), I16(0), I16(0), I16(0), Strs({"", "", "", "", "", ""})});
    // A standard box of version 6: a box part, the items and the button's name.
    for (const char* name : {"", "Continue"}) {
        // Version 6 has no display condition, so the items follow the placement directly. The
        // item's record is made for the same version, because nested records are read by the
        // version of the document.
        const auto box = LoadRecordDocument<EEXDialogWindow>(Document(
            6, Record("EEXDialogWindow",
                      Concat({Str("S"), placement, List({OldItemRecord(6)}), Str(name)}))));
        ASSERT_EQ(box->m_items.GetSize(), 1);
        EXPECT_EQ(dynamic_cast<EEXInfoItem&>(*box->m_items.GetItem(0)).label, "L");
        ASSERT_EQ(box->m_buttons.GetSize(), *name ? 1 : 0) << name;
        if (*name) {
            EXPECT_EQ(dynamic_cast<EEXContractButton&>(*box->m_buttons.GetItem(0)).m_name, name);
        }
        // The old record says nothing about the position, and the box has to end up with its
        // button at the bottom right.
        EXPECT_EQ(box->buttonposition, buttonBottomRight);
    }
    // Grid boxes: the grid fields (single precision before version 22) follow the items; from
    // version 5 to 7 a button name follows them.
    const Bytes gridFields = Concat({I32(2), I32(3), F32(12.3f), F32(0.1f), I16(1), I16(0), I16(0),
                                     I16(0), I16(0), I16(0), I16(1)});
    // The two bodies differ only in the version of the item and in the button name "Go" at the end
    // of version 7.
    const std::pair<int, Bytes> grids[] = {
        {4, Concat({Str("G"), placement, List({OldItemRecord(4)}), gridFields})},
        {7, Concat({Str("G"), placement, List({OldItemRecord(7)}), gridFields, Str("Go")})},
    };
    for (const auto& [version, fields] : grids) {
        const auto grid =
            LoadRecordDocument<EEXGridWindow>(Document(version, Record("EEXGridWindow", fields)));
        EXPECT_EQ(grid->m_items.GetSize(), 1) << version;
        EXPECT_EQ(grid->m_buttons.GetSize(), version == 7 ? 1 : 0) << version;
        EXPECT_EQ(grid->numrows, 2);
        EXPECT_EQ(grid->numcolumns, 3);
        // The single-precision 12.3f is off from 12.3 by about 2e-7 when simply widened. The first
        // check names the rounding function, and the second shows that the rounded value really is
        // 12.3 to within 1e-14.
        EXPECT_EQ(grid->firstcolumnwidth, RoundFloatToDouble(12.3f));
        EXPECT_NEAR(grid->firstcolumnwidth, 12.3, 1e-14);
        EXPECT_EQ(grid->firstrowheight, RoundFloatToDouble(0.1f));
        // The first and the last of the seven flags are the ones set in gridFields, so these two
        // checks hold both ends of the row in place.
        EXPECT_EQ(grid->fieldsinrows, 1);
        EXPECT_EQ(grid->columnseparators, 1);
    }
    // From version 8 the grid box is an item and button box.
    const auto grid = LoadRecordDocument<EEXGridWindow>(
        Document(21, Record("EEXGridWindow",
                            Concat({Str("G"), placement, Str(""), List({OldItemRecord(21)}),
                                    List({OldButtonRecord(21)}), I32(0), I32(1), gridFields}))));
    // The version 21 body has the display condition, the items, the buttons, the position and the
    // sequence before the grid fields. The sizes are still single precision, which the check of
    // the row height below relies on.
    EXPECT_EQ(grid->m_buttons.GetSize(), 1);
    EXPECT_EQ(grid->buttonsequence, 1);
    EXPECT_EQ(grid->firstrowheight, RoundFloatToDouble(0.1f));
}

TEST_F(BoxStorage, ContractBoxesBeforeVersion7NameTheirButtons)
{
    const Bytes placement =
        Concat({I16(1), I16(0), I16(0), I16(0), I16(0), Strs({"", "", "", "", "", ""})});
    // The box part, the items and the lists of the box's one button of version 6.
    const auto head = [&](const Bytes& checkers) {
        // In version 6 the checkers and programs belong to the box itself and stand before the
        // table name; on reading they go to the button made from the caption.
        return Concat(
            {Str("C"), placement, List({OldItemRecord(6)}), checkers, List(), Str("offers")});
    };
    // Lists the buttons in order, with "/none" after the name of one that is pressed without a
    // record. The cast to a reference throws if a member is no contract button, which fails the
    // test.
    const auto captions = [](const EEXContractWorkWindow& box) {
        Texts texts;
        for (int i = 0; i < box.m_buttons.GetSize(); ++i) {
            const auto& button = dynamic_cast<const EEXContractButton&>(*box.m_buttons.GetItem(i));
            texts.push_back(button.m_name + (button.norecordmadeorselected ? "/none" : ""));
        }
        return texts;
    };
    const auto maker = LoadRecordDocument<EEXMakeContractWindow>(Document(
        6, Record("EEXMakeContractWindow",
                  Concat({head(List()), Str("3"), I16(9), I16(2), Strs({"Buy", "Nothing"})}))));
    // The two texts at the end of the record become two buttons, the second with the flag for no
    // record set.
    EXPECT_EQ(captions(*maker), (Texts{"Buy", "Nothing/none"}));
    EXPECT_EQ(maker->table, "offers");
    EXPECT_EQ(maker->GetNumRecords(), "3");
    ASSERT_NE(maker->GetParsedNumRecords(), nullptr);
    EXPECT_EQ(maker->tablelayout, tableLayoutList);
    EXPECT_EQ(maker->allemptyallowed, 0);

    // A button with checkers is kept, and the OK caption renames it.
    const auto withChecker = LoadRecordDocument<EEXMakeContractWindow>(Document(
        6, Record("EEXMakeContractWindow", Concat({head(List({kOldCheckerRecord})), Str("1"),
                                                   I16(0), I16(0), Strs({"Sell", ""})}))));
    // The empty second caption makes no button, and the checker stored with the box is found at
    // the button "Sell".
    EXPECT_EQ(captions(*withChecker), (Texts{"Sell"}));
    EXPECT_EQ(
        dynamic_cast<EEXContractButton&>(*withChecker->m_buttons.GetItem(0)).m_checkers.GetSize(),
        1);

    // The list box names its buttons by its layout.
    const std::tuple<int, Texts> lists[] = {
        {tableLayoutList, {"Take", "Skip/none"}},
        {tableLayoutHorizontal, {"Pick"}},
    };
    for (const auto& [layout, expected] : lists) {
        const auto list = LoadRecordDocument<EEXShowContractWindow>(Document(
            6, Record("EEXShowContractWindow",
                      Concat({head(List()), Strs({"Seller", "TRUE", "Price"}), I16(0), I16(layout),
                              Strs({"Pick", "Take", "Skip"}), I16(1), I16(0)}))));
        EXPECT_EQ(captions(*list), expected) << layout;
        EXPECT_EQ(list->scrollatstart, 1);
        EXPECT_EQ(list->scrollatEnd, 0);
        // The record ends with the two scroll flags, so selectbest is not stored and has to be 1
        // after reading.
        EXPECT_EQ(list->selectbest, 1);
        ASSERT_NE(list->GetCursor(), nullptr);
        EXPECT_EQ(list->GetCursor()->GetTableName(), "offers");
        EXPECT_EQ(list->GetCursor()->GetSortListText(), "Price");
    }

    // Version 7 has the buttons but no flags for empty entries; version 8 the first.
    const Bytes v7 =
        Concat({Str("C"), placement, List(), Str("t"), List({OldButtonRecord(7)}), I32(4), I32(1)});
    EEXContractWorkWindow box;
    // Both flags start at 1 to tell the results apart: after version 7 emptyallowed is 1 and
    // allemptyallowed has gone to 0.
    box.emptyallowed = 1;
    box.allemptyallowed = 1;
    LoadDocument(box, Document(7, v7));
    EXPECT_EQ(box.m_buttons.GetSize(), 1);
    EXPECT_EQ(box.buttonposition, 4);
    EXPECT_EQ(box.emptyallowed, 1);
    EXPECT_EQ(box.allemptyallowed, 0);
    // The same body with one more number, which is emptyallowed. The button record made for
    // version 7 still fits, as the form of a button does not change before version 13.
    LoadDocument(box, Document(8, Concat({v7, I32(0)})));
    EXPECT_EQ(box.emptyallowed, 0);
}

TEST_F(BoxStorage, ButtonsOfEarlierVersionsReadTheShorterForms)
{
    // The part in front of the flags, with one checker and no programs. The checker is passed in
    // because its form depends on the version: without captions before 16.
    const auto head = [](int noRecord, const Bytes& checker) {
        return Concat({I32(noRecord), Str("B"), List({checker}), List()});
    };
    EEXContractButton v17;
    // The single flag of version 17 sets two members: it clears the input and also keeps the stage
    // from ending.
    LoadDocument(v17, Document(17, Concat({head(1, kCheckerRecord), I16(1)})));
    EXPECT_EQ(v17.clearinputafterok, 1);
    EXPECT_EQ(v17.donotterminatestage, 1);
    EXPECT_EQ(v17.m_checkers.GetSize(), 1);
    EEXContractButton v12;
    // Preset so that the 0 after loading is seen to come from reading: version 12 has no flag at
    // all, and both members have to be 0.
    v12.clearinputafterok = 1;
    LoadDocument(v12, Document(12, head(0, kOldCheckerRecord)));
    EXPECT_EQ(v12.clearinputafterok, 0);
    EXPECT_EQ(v12.donotterminatestage, 0);
    EEXContractButton v38;
    v38.eventtime = "kept";
    // Version 38 has the four flags and the colour, followed by a number and a text that the
    // button does not take over. The text must not end up in eventtime, which is stored only from
    // version 39 and here keeps its earlier value.
    LoadDocument(v38, Document(38, Concat({head(0, kCheckerRecord), I16(0), I16(1), I16(0), I16(1),
                                           I32(255), I32(77), Str("dropped")})));
    EXPECT_EQ(v38.terminatestage, 1);
    EXPECT_EQ(v38.donotterminatestage, 0);
    EXPECT_EQ(v38.specialbuttoncolor, 1);
    EXPECT_EQ(v38.buttoncolor, 255);
    EXPECT_EQ(v38.eventtime, "kept");
}

TEST_F(BoxStorage, ItemsBeforeVersion45KeepTheirLayoutValueAsANumber)
{
    // The versions lie on the borders where the layout changes: 39 for the event time, 25 for the
    // checkers, 22 and 21 for the precision, 16 and 15 for the fourth real and the default value,
    // 9 and 8 for allowed empty input, 2 and 1 for the option texts. 44 is the last version of the
    // old form.
    for (int version : {44, 39, 25, 22, 21, 16, 15, 9, 8, 2, 1}) {
        const auto loaded = LoadRecordDocument<EEXInfoItem>(
            Document(version, OldItemRecord(version, "!radio:", 2)));
        EXPECT_EQ(loaded->label, "L") << version;
        EXPECT_EQ(loaded->input, 1) << version;
        EXPECT_EQ(loaded->emptyallowed, version >= 9 ? 1 : 0) << version;
        EXPECT_EQ(loaded->format, "!radio:") << version;
        EXPECT_EQ(loaded->defaultvalue, version >= 16 ? "d" : "") << version;
        EXPECT_EQ(loaded->eventtime, version >= 39 ? "t" : "") << version;
        EXPECT_EQ(loaded->layoutValueType, kTypeReal) << version;
        ASSERT_NE(loaded->layoutValue, nullptr) << version;
        ASSERT_NE(loaded->layoutValue->As<CValueReal>(), nullptr) << version;
        // 2.5 is exact in single as well as in double precision, so one expected value serves all
        // versions.
        EXPECT_EQ(loaded->layoutValue->As<CValueReal>()->GetValue(), 2.5) << version;
        EXPECT_EQ(loaded->layoutText, "low") << version;
        // Single-precision reals are rounded at their seventh digit; the fourth came in 16.
        const auto real = [&](float single, double value) {
            // Up to version 21 the expected value goes through the same rounding as the loaded
            // one; later versions store the double itself.
            return version <= 21 ? RoundFloatToDouble(single) : value;
        };
        EXPECT_EQ(loaded->layoutReals[0], real(0.1f, 0.1)) << version;
        // Shows that the rounding has an effect: 0.1f merely widened is off by about 1.5e-9, far
        // outside this tolerance.
        EXPECT_NEAR(loaded->layoutReals[0], 0.1, 1e-15) << version;
        EXPECT_EQ(loaded->layoutReals[2], real(0.3f, 0.3)) << version;
        EXPECT_EQ(loaded->layoutReals[3], version >= 16 ? real(0.4f, 0.4) : 0.0) << version;
        EXPECT_EQ(loaded->layoutKind, 2) << version;
        ASSERT_EQ(loaded->optionValues.GetSize(), 2) << version;
        // The options were bare numbers and become value objects. The second stays a real although
        // 2.0 is whole, and no integer is made of it.
        EXPECT_EQ(static_cast<const CValue*>(loaded->optionValues[0])->GetText(), "1.5");
        EXPECT_NE(static_cast<const CValue*>(loaded->optionValues[1])->As<CValueReal>(), nullptr);
        EXPECT_EQ(loaded->optionValueTexts, version >= 2 ? Texts({"1.5", "2"}) : Texts{})
            << version;
        EXPECT_EQ(loaded->optionLabels, Texts({"a", "b"})) << version;
        EXPECT_EQ(loaded->m_checkers.GetSize(), version >= 25 ? 1 : 0) << version;
    }
    // A single-precision layout value is widened without rounding.
    EXPECT_EQ(LoadRecordDocument<EEXInfoItem>(Document(21, OldItemRecord(21, "", 1)))
                  ->layoutValue->As<CValueReal>()
                  ->GetValue(),
              double(2.5f));
    // The string layout holds its text as a string value.
    const auto text =
        LoadRecordDocument<EEXInfoItem>(Document(20, OldItemRecord(20, "!string", 9)));
    // The record still has the number 2.5, but for a string layout the value is built from the
    // layout text "low".
    EXPECT_EQ(text->layoutValueType, kTypeString);
    ASSERT_NE(text->layoutValue->As<CValueString>(), nullptr);
    EXPECT_EQ(text->layoutValue->As<CValueString>()->GetValue(), "low");
}

TEST_F(BoxStorage, ItemsBeforeVersion25TakeTheirLayoutKindFromTheFormat)
{
    struct Case {
        int version;
        const char* format;
        int storedKind;
        int readKind;
    };
    // In version 24 a stored kind of 3 or more gives way to the name between "!" and ":", with
    // blanks around the name ignored: "!slider:" stored as 3 reads as 7. The stored kind stays if
    // it is 2, if the name is unknown or has a capital, or if the "!" or the colon is missing.
    // From version 25 the stored kind counts whatever the format says.
    const Case cases[] = {
        {24, "!slider: 0 100", 3, 7},  {24, "!  radioline  : 1=\"a\";", 5, 4},
        {24, "!radiosequence:", 8, 3}, {24, "!button:", 3, 5},
        {24, "!checkbox:", 3, 6},      {24, "!scrollbar:", 3, 8},
        {24, "!slider: 0 100", 2, 2},  {24, "!Slider: 0 100", 3, 3},
        {24, "!knob: 0 100", 4, 4},    {24, "!slider", 3, 3},
        {24, "slider: 0 100", 3, 3},   {25, "!slider: 0 100", 3, 3},
    };
    for (const Case& c : cases) {
        // The item of version 24 or 25: the fields up to the option labels (no event time),
        // the layout value and the options as numbers.
        const Bytes fields =
            Concat({Strs({"", ""}), I16(0), I16(0), I16(0), Strs({"", "", c.format, ""}), I32(-1),
                    I32(-1), I32(-1), I32(-1), F64(0.0), Str(""), F64(0.0), F64(0.0), F64(0.0),
                    F64(0.0), I32(c.storedKind), I32(0), TextList({}), TextList({})});
        // Version 25 also ends with the lists of checkers and programs, left empty here; version
        // 24 ends with the option labels.
        const Bytes record =
            Record("EEXInfoItem", c.version >= 25 ? Concat({fields, List(), List()}) : fields);
        EXPECT_EQ(LoadRecordDocument<EEXInfoItem>(Document(c.version, record))->layoutKind,
                  c.readKind)
            << c.format << " " << c.storedKind;
    }
}

// Most records here are well formed in themselves but stand where another class is expected, so
// the refusal has to come from checking the class of what was read and not from running out of
// bytes.
TEST_F(BoxStorage, DamagedBoxesAreRefused)
{
    const Bytes checker = kCheckerRecord;
    const Bytes item = CItemBytes{}.Record();
    // An item that is in order but for the two parts given. Null() as its layout value is allowed,
    // so in the cases that pass it the option values are what gets the item refused.
    const auto itemWith = [](const Bytes& layoutValue, const Bytes& optionValues) {
        CItemBytes bytes;
        bytes.layoutValue = layoutValue;
        bytes.optionValues = optionValues;
        return bytes.Record();
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"a checker among a box's triggers",
         Record(
             "EEXWindow",
             CBoxPartBytes{"", 1, 0, 0, 0, 0, "", "", "", "", "", "", "", List({checker})}.Get())},
        {"an item among a container's boxes",
         Record("EEXContainerWindow", Concat({CBoxPartBytes{}.Get(), List({item}), List()}))},
        {"a button among a box's items",
         Record("EEXInfoItemGroupWindow",
                Concat({CBoxPartBytes{}.Get(), List({CButtonBytes{}.Record()})}))},
        {"an item among a box's buttons",
         Record("EEXDialogWindow",
                Concat({CBoxPartBytes{}.Get(), List(), List({item}), I32(0), I32(0)}))},
        {"a null item",
         Record("EEXHistoryWindow", Concat({CBoxPartBytes{}.Get(), List({Null()}), I16(1)}))},
        {"a slide sequence's record as a slide show member",
         Record("EEXSlideShowWindow",
                Concat({CBoxPartBytes{}.Get(), I32(0), I32(0), List({checker})}))},
        {"a box as a multimedia content",
         Record("EEXMultimediaWindow",
                Concat({CBoxPartBytes{}.Get(), Str(""), Record("EEXWindow", CBoxPartBytes{}.Get()),
                        Strs({"", ""}), I16(0), I16(0), I16(0), I16(0), I16(0), I16(0)}))},
        {"a checker among a button's programs",
         CButtonBytes{0, "OK", List(), List({checker})}.Record()},
        {"a checker as a layout value", itemWith(checker, List())},
        {"a null option value", itemWith(Null(), List({Null()}))},
        {"a checker as an option value", itemWith(Null(), List({checker}))},
        {"a value of a wrong type code",
         itemWith(Record("CValueReal", Concat({I32(2), F64(1.0)})), List())},
    };
    // The cause is compared and not just the failure, since a record that broke off early would
    // also fail to load but for another reason.
    for (const auto& [name, record] : cases)
        EXPECT_EQ(CauseOfLoadingRecord(Document(46, record)), CArchiveException::badSchema) << name;
}
