// The questionnaire elements: stored form (byte fixtures written from the layout of the
// questionnaire file), ruler sizes, option lists, buttons and fields, checks with their
// messages, labels and descriptions.

#include "treatment/storage/ElementBytes.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "treatment/questionnaire/Quester.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Adds nothing to the shared fixture except a suite name of its own.
class QuesterElementsTest : public TreatmentRecordTest {};

// The item record body: label, type, variable, three int16 flags, min/max/inc, two int32,
// options text, string list, reserved text.
Bytes ItemBody(const Bytes& ranges, const Texts& texts = {}, const std::string& options = "")
{
    // The ranges come in as finished bytes because their width depends on the version: three
    // doubles in newer documents, three floats up to version 21. The other values match AgeItem,
    // so a change to one needs the same change in the other.
    return Concat({Str("How old?"), I32(0), Str("age"), I16(1), I16(0), I16(1), ranges, I32(1),
                   I32(0), Str(options), TextList(texts), Str("")});
}

// With the ranges 18, 99 and 0.5 this item has to store exactly as ItemBody; fields not set here
// count too, through their defaults.
EEXQuesterItem AgeItem()
{
    EEXQuesterItem item;
    item.label = "How old?";
    item.type = questTypeNumber;
    item.variable = "age";
    item.emptyallowed = 1;
    item.min = 18;
    item.max = 99;
    item.inc = 0.5;
    return item;
}
}  // namespace

TEST_F(QuesterElementsTest, ItemStoresDoublesAndReadsOldFloats)
{
    EEXQuesterItem item = AgeItem();
    const Bytes body = ItemBody(Concat({F64(18), F64(99), F64(0.5)}));
    EXPECT_EQ(StoreDocument(item), Document(46, body));

    EEXQuesterItem read;
    LoadDocument(read, Document(46, body));
    // Storing the loaded item again compares every stored field at once, without naming them.
    EXPECT_EQ(StoreDocument(read), Document(46, body));

    // Version 21 and below: three floats widened at the seventh digit.
    EEXQuesterItem old;
    // Plain widening would turn 0.1f into about 0.1000000015, which EXPECT_DOUBLE_EQ rejects.
    // Rounding at the seventh digit gives 0.1 back, while 18 and 99 are exact either way.
    LoadDocument(old, Document(21, ItemBody(Concat({F32(18), F32(99), F32(0.1f)}))));
    EXPECT_DOUBLE_EQ(old.min, 18.0);
    EXPECT_DOUBLE_EQ(old.max, 99.0);
    EXPECT_DOUBLE_EQ(old.inc, 0.1);
    EXPECT_EQ(old.variable, "age");
}

TEST_F(QuesterElementsTest, FormsOfVersion15HaveNoProgramAndNoAddressItems)
{
    EEXQuesterQuestionnaire form;
    form.name = "Q1";
    form.title = "About you";
    form.SetProgramText("x = 1;");
    form.children.Add(std::make_unique<EEXQuesterButton>());
    // Children are stored as a four-byte count followed by their records, and a new button stores
    // its default name "OK".
    const Bytes current = Concat({Str("Q1"), Str("About you"), Str("x = 1;"), I32(1),
                                  Record("EEXQuesterButton", Str("OK"))});
    EXPECT_EQ(StoreDocument(form), Document(46, current));

    EEXQuesterQuestionnaire old;
    // At version 15 the count of children comes straight after the title. Reading a program text
    // there would take the count's bytes for text.
    LoadDocument(old, Document(15, Concat({Str("Q1"), Str("T"), I32(0)})));
    EXPECT_EQ(old.GetProgramText(), "");
    // A form loaded without a program still has a parsed one, so code that uses it does not meet
    // null.
    EXPECT_NE(old.GetParsedProgram(), nullptr);

    EEXQuesterAdress adress;
    Bytes texts;
    // The texts are numbered so that a missing or swapped one shows: the first must land in the
    // name and the fifteenth, "t14", in the help text.
    for (int i = 0; i < 15; ++i)
        texts = Concat({texts, Str("t" + std::to_string(i))});
    // Added before loading on purpose. Version 15 stores no children for an address screen, so
    // this item would survive if loading did not empty the list.
    adress.children.Add(std::make_unique<EEXQuesterItem>());
    LoadDocument(adress, Document(15, texts));
    EXPECT_EQ(adress.name, "t0");
    EXPECT_EQ(adress.helptext, "t14");
    EXPECT_EQ(adress.children.GetSize(), 0);
    // The newest form is the same fifteen texts followed by a child count, here 0.
    EXPECT_EQ(StoreDocument(adress), Document(46, Concat({texts, I32(0)})));
}

TEST_F(QuesterElementsTest, RulerStoresTextsAndPixels)
{
    EEXQuesterRuler ruler;
    // Each size is stored as its text and then its pixels. The label size still has 0 pixels
    // because a percentage needs a width, and ResolveSizes has not run.
    EXPECT_EQ(StoreDocument(ruler), Document(46, Concat({Str("5p"), I32(5), Str("5p"), I32(5),
                                                         Str("7p"), I32(7), Str("61%"), I32(0)})));
}

TEST_F(QuesterElementsTest, ResolveRulerSize)
{
    // A bare number passes only when it is zero, so "12" fails but "0.0" is accepted. Percentages
    // lose their fraction towards zero: 50% of 801 is 400.5 and gives 400, -10% of 55 is -5.5 and
    // gives -5. The pixel value 7.5p rounds to 8. Results too large for 32 bits are refused.
    struct Case {
        const char* text;
        int32_t width;
        bool ok;
        int32_t pixels;
    } cases[] = {{"0", 100, true, 0},      {"12", 100, false, 0},  {"0.0", 100, true, 0},
                 {"50%", 801, true, 400},  {"7.5p", 100, true, 8}, {"", 100, false, 0},
                 {"x%", 100, false, 0},    {"-10%", 55, true, -5}, {"1e300p", 100, false, 0},
                 {"1e300%", 100, false, 0}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the check shows that a failed call really sets the
        // pixels to 0.
        int32_t pixels = -1;
        EXPECT_EQ(ResolveRulerSize(c.text, c.width, pixels), c.ok) << c.text;
        EXPECT_EQ(pixels, c.pixels) << c.text;
    }
    EEXQuesterRuler ruler;
    ruler.leftborder = "10%";
    ruler.rightborder = "5%";
    ruler.labelsize = "50%";
    ASSERT_TRUE(ruler.ResolveSizes(1000));
    // The label's percentage is taken from the width left between the borders: 1000 - 100 - 50 =
    // 850, and half of that is 425. The space setting is not subtracted first.
    EXPECT_EQ(ruler.labelsizePixels, 425);
}

TEST_F(QuesterElementsTest, SplitTextsButtonsAndFields)
{
    EEXQuesterItem item;
    item.optionsText = "  a \n\n b";
    item.SplitTexts();
    // Lines are trimmed and blank ones dropped, so the empty middle line gives no option.
    EXPECT_EQ(item.texts, (Texts{"a", "b"}));

    EEXQuesterQuestionnaire form;
    auto button = std::make_unique<EEXQuesterItem>();
    // An item of button type counts just like a button element, so the form has 1 here and 2 once
    // the real button is added.
    button->type = questTypeButton;
    form.children.Add(std::move(button));
    EXPECT_EQ(form.CountButtons(), 1);
    form.children.Add(std::make_unique<EEXQuesterButton>());
    EXPECT_EQ(form.CountButtons(), 2);
    // An address screen brings a button of its own, even without children.
    EXPECT_EQ(EEXQuesterAdress().CountButtons(), 1);

    EEXQuesterAdress adress;
    EXPECT_TRUE(adress.HasFields());
    // Emptying these seven texts is enough. The button text is untouched, so it does not count as
    // a field.
    adress.firstnametext = adress.lastnametext = adress.streettext = adress.zipcodetext =
        adress.locationtext = adress.teltext = adress.emailtext = "";
    EXPECT_FALSE(adress.HasFields());
}

TEST_F(QuesterElementsTest, ElementChecksAndTheirMessages)
{
    // Holds a function rather than a finished element, so the element is made inside the loop,
    // after the message recorder is in place.
    struct Case {
        std::function<std::unique_ptr<EEXStageTreeItem>()> make;
        std::string message;  // empty: passes
    };
    // The variable "v" is not in the table the loop sets up, so an output number fails with "not
    // known" unless a case changes it.
    auto item = [](int type, bool input, const std::string& options, bool wide = false) {
        auto it = std::make_unique<EEXQuesterItem>();
        it->type = type;
        it->input = input;
        it->optionsText = options;
        it->longformat = wide;
        it->variable = "v";
        return it;
    };
    // The two messages share this beginning but end differently: "yes" with one full stop, "no"
    // with two. The comparison is exact.
    const std::string further =
        "If you want to ask whether the subject wants to participate in "
        "further experiments, you have to provide a text for the answer ";
    // Most cases break one rule and leave the rest valid. A header with the options "a\n\n b\n"
    // passes because splitting leaves two lines, and it passes with the unknown "v", so a header's
    // variable is not looked up.
    const Case cases[] = {
        {[&] { return item(questTypeText, false, ""); },
         "Only numbers and radiolineheaders can be non input items."},
        {[&] { return item(questTypeRadioLineHeader, false, "a\nb\nc"); },
         "Radiolineheaders must have two text lines in the Options field."},
        {[&] { return item(questTypeRadioLineHeader, false, "a\n\n b\n"); }, ""},
        {[&] { return item(questTypeNumber, false, ""); }, "Variable v not known."},
        {[&] {
             auto known = item(questTypeNumber, false, "");
             // The one variable given to the "clients" table, so the same output number that
             // failed with "v" now passes.
             known->variable = "Profit";
             return known;
         },
         ""},
        {[&] { return item(questTypeRadioLine, true, "a", true); },
         "Long radiolines must have two option texts."},
        {[&] { return item(questTypeCheckbox, true, " \n "); },
         "Checkboxes must have at least one option text."},
        {[&] { return item(9, true, ""); },
         "Only numbers and radiolineheaders can be non input items."},
        {[] {
             auto b = std::make_unique<EEXQuesterButton>();
             b->name.clear();
             return b;
         },
         "The button must have a name."},
        {[] { return std::make_unique<EEXQuesterRuler>(); }, ""},
        {[] {
             auto r = std::make_unique<EEXQuesterRuler>();
             // A number without a unit is refused unless it is zero.
             r->labelsize = "61";
             return r;
         },
         "Error in labelsize. Give a number and unit (p or %)."},
        {[] {
             auto a = std::make_unique<EEXQuesterAdress>();
             // With the question and both answers empty, the address screen does not ask about
             // further experiments and passes. Clearing just one answer, as in the next two cases,
             // is an error.
             a->furtherexpquestiontext.clear();
             a->furtherexpyestext.clear();
             a->furtherexpnotext.clear();
             return a;
         },
         ""},
        {[] {
             auto a = std::make_unique<EEXQuesterAdress>();
             a->furtherexpyestext.clear();
             return a;
         },
         further + "\"yes\"."},
        {[] {
             auto a = std::make_unique<EEXQuesterAdress>();
             a->furtherexpnotext.clear();
             return a;
         },
         further + "\"no\".."},
        {[] {
             auto a = std::make_unique<EEXQuesterAdress>();
             a->buttontext.clear();
             return a;
         },
         "The button must have a label."},
        {[&] {
             auto a = std::make_unique<EEXQuesterAdress>();
             // The item is both of the wrong type and an output. The type is what gets reported;
             // the next case has the right type but takes input.
             a->children.Add(item(questTypeText, false, ""));
             return a;
         },
         "Only numbers are allowed in address screens. (Items are used for paymentfile.)"},
        {[&] {
             auto a = std::make_unique<EEXQuesterAdress>();
             a->children.Add(item(questTypeNumber, true, ""));
             return a;
         },
         "Only output items are allowed in address screens. (Items are used for paymentfile.)"},
        {[&] { return item(questTypeRadioLine, true, "a\r\nb\r\n", true); }, ""},
        {[&] { return item(questTypeCheckbox, true, "only"); }, ""},
        {[] {
             auto r = std::make_unique<EEXQuesterRuler>();
             // An empty size is an error and is not read as zero.
             r->leftborder = "";
             return r;
         },
         "Error in left border. Give a number and unit (p or %)."},
        {[] {
             auto r = std::make_unique<EEXQuesterRuler>();
             r->rightborder = "5q";
             return r;
         },
         "Error in right border. Give a number and unit (p or %)."},
        {[] {
             auto r = std::make_unique<EEXQuesterRuler>();
             r->space = "x%";
             return r;
         },
         "Error in space. Give a number and unit (p or %)."},
        {[] {
             auto a = std::make_unique<EEXQuesterAdress>();
             // A ruler is a valid element elsewhere, but an address screen accepts nothing except
             // items among its children.
             a->children.Add(std::make_unique<EEXQuesterRuler>());
             return a;
         },
         "Only items are allowed in address screens. (Items are used for paymentfile.)"},
        {[&] {
             auto a = std::make_unique<EEXQuesterAdress>();
             auto output = item(questTypeNumber, false, "");
             output->variable.clear();
             a->children.Add(std::move(output));
             return a;
         },
         "Item in address screens must have a variable name. (Items are used for "
         "paymentfile.)"},
        {[&] {
             auto a = std::make_unique<EEXQuesterAdress>();
             // The same item fails on its own because "v" is unknown. It passes here, so the
             // address screen applies its own rules to children and does not run their checks.
             a->children.Add(item(questTypeNumber, false, ""));
             return a;
         },
         ""},
        {[] { return std::make_unique<EEXQuesterQuestionnaire>(); },
         "The questionnaire must have a name."},
        {[] {
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             // This text does not parse, while "x = 1 + TRUE;" in the next case parses but mixes a
             // number with a truth value. Both must give the same message.
             q->SetProgramText("x = ;");
             return q;
         },
         "Error in program in questionnaire \"Q\"."},
        {[] {
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             q->SetProgramText("x = 1 + TRUE;");
             return q;
         },
         "Error in program in questionnaire \"Q\"."},
        {[&] {
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             q->SetProgramText("");
             auto output = item(questTypeNumber, false, "");
             output->variable = "1 +";
             q->children.Add(std::move(output));
             return q;
         },
         "In questionnaire \"Q\", error in expression \"1 +\"."},
        {[&] {
             // Output questions with the same expression, and input questions without a
             // variable, may stand together; the children's own checks do not run here.
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             q->SetProgramText("Participate = 0;");
             for (int i = 0; i < 2; ++i) {
                 auto noVariable = item(questTypeText, true, "");
                 noVariable->variable.clear();
                 q->children.Add(std::move(noVariable));
             }
             // Checked alone, a checkbox without options fails; passing here proves that the form
             // leaves that check out.
             q->children.Add(item(questTypeCheckbox, true, ""));
             return q;
         },
         ""},
        {[&] {
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             q->SetProgramText("");
             // Two input questions would write to the same variable, so the name has to be unique
             // within the form.
             q->children.Add(item(questTypeText, true, ""));
             q->children.Add(item(questTypeText, true, ""));
             return q;
         },
         "In questionnaire \"Q\", the name of variable \"v\" is not unique."},
        {[&] {
             auto q = std::make_unique<EEXQuesterQuestionnaire>();
             q->name = "Q";
             q->SetProgramText("");
             q->children.Add(item(questTypeNumber, false, ""));
             q->children.Add(item(questTypeNumber, false, ""));
             // Outputs merely show a value, so the same expression may appear twice, unlike the
             // input questions of the case before.
             dynamic_cast<EEXQuesterItem*>(q->children.GetItem(0))->variable = "1 + 2";
             dynamic_cast<EEXQuesterItem*>(q->children.GetItem(1))->variable = "1 + 2";
             return q;
         },
         ""},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the last message shown cannot come from an earlier one.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        // As the questionnaire's check gives them: "clients" with one record.
        CMultiVarTable tables;
        tables.AddTable("clients");
        tables.FindTable("clients")->AddVariable("Profit", CValueReal(0));
        tables.FindTable("clients")->AddRecord();
        // The context points at record 0, which exists only once AddRecord has run, so the order
        // of these calls matters.
        tables.SetContext1("clients", 0);
        CTreePosition position;
        std::unique_ptr<EEXStageTreeItem> element = c.make();
        const bool ok = element->Check(nullptr, tables, position);
        // The result and the message must agree: a case passes exactly when no message is
        // expected. On a mismatch the last message shown is printed too.
        EXPECT_EQ(ok, c.message.empty())
            << c.message << (ui.m_shown.empty() ? std::string() : " shown: " + ui.m_shown.back());
        if (!c.message.empty()) {
            // Stops before back() is called on an empty list, which would be undefined. Only the
            // last message is compared.
            ASSERT_FALSE(ui.m_shown.empty()) << c.message;
            EXPECT_EQ(ui.m_shown.back(), c.message);
        }
    }
}

TEST_F(QuesterElementsTest, LabelsAndDescriptions)
{
    EEXQuesterItem item;
    item.label = "Age";
    item.variable = "age";
    EXPECT_EQ(item.GetDescription(), "Age: IN( age )");
    EXPECT_EQ(item.GetLabel(), "Item \"Age: IN( age )\"");
    item.input = 0;
    EXPECT_EQ(item.GetDescription(), "Age: OUT( age )");
    item.type = questTypeRadioLine;
    item.texts = {"low", "high"};
    // A radio line is described by its options in place of its label, so "Age" disappears. Its
    // tree label also leaves out the variable, while the number item above keeps it.
    EXPECT_EQ(item.GetDescription(), "low,high: OUT( age )");
    EXPECT_EQ(item.GetLabel(), "Item \"low,high\"");

    EEXQuesterQuestionnaire form;
    form.name = "Q1";
    form.title = "T";
    EXPECT_EQ(form.GetDescription(), "Q1: T");
    EXPECT_EQ(form.GetLabel(), "Q1: T");
    EEXQuesterRuler ruler;
    // The label shows the sizes as typed, with their units, so it does not depend on the pixels
    // having been worked out.
    EXPECT_EQ(ruler.GetLabel(), "Ruler \"l=5p; r=5p; s=7p; label=61%\"");
    EXPECT_EQ(EEXQuesterButton().GetLabel(), "OK");
}
