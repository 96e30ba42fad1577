// The questionnaire forms headless: entered values become the element's fields or are refused
// with the exact message (element and variables left as they were), the question form's program
// is parsed and checked before its element check, the question form shows its fields per type
// as the layout table says, and the dialog host opens these forms from the questionnaire tree.

#include "DialogTestSupport.h"
#include "editor/TreeTestSupport.h"

#include "calc/values/Value.h"
#include "dialogs/DialogHost.h"
#include "dialogs/QuesterForms.h"
#include "editor/QuesterItemLayout.h"
#include "editor/QuesterTree.h"
#include "session/documents/QuesterDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/questionnaire/Quester.h"

namespace {
// The variables the questionnaire's dialogs check against (the standard client variables).
struct CQuesterContext {
    // The table is owned here while Context() passes a bare pointer, so the context must outlive
    // its forms. A fresh table per context also keeps variables declared by one case out of the
    // next.
    std::unique_ptr<CMultiVarTable> m_tables = CQuesterTree::BuildVariableTable(nullptr);
    CElementEditContext Context() { return {nullptr, nullptr, m_tables.get()}; }
};

// Types the values, presses OK; the messages shown (empty when OK passed).
struct COkResult {
    // Both parts are needed: a test can tell a silent refusal from an accepted OK only by looking
    // at ok and shown together.
    bool ok = false;
    std::vector<std::string> shown;
};
COkResult OkWithTyped(CForm& form, const CTyped& typed)
{
    // The collector exists before the form opens, so a message raised while opening would count as
    // well. Its list is copied into the result because the collector ends with this function.
    CShownMessages messages;
    // Each call opens the form again, so fields that are not typed start from what the element
    // holds at that moment.
    form.Open();
    COkResult result;
    result.ok = TypeAndOk(form, typed);
    result.shown = messages.Shown();
    return result;
}

// Accepted without a message when message is empty, else refused with exactly that message.
void ExpectOutcome(const COkResult& result, const std::string& message)
{
    // One string decides both checks: an empty one demands success and silence, any other demands
    // a refusal with exactly one message. A second message after the right one fails the
    // comparison.
    EXPECT_EQ(result.ok, message.empty());
    EXPECT_EQ(result.shown,
              message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
}

using Q = CQuesterItemForm;
}  // namespace

TEST(QuesterRulerForm, SizesNeedAUnitAndAreResolvedOnOk)
{
    // Controls 1022 to 1025 are left border, right border, space and label size, as the
    // comparisons below pair them. A bare "0" passes without a unit, while a bare "61" does not,
    // and "cm" is no accepted unit.
    struct Case {
        CTyped typed;
        std::string message;  // empty: accepted
    } cases[] = {
        {{{1025, "61%"}, {1022, "5p"}, {1023, "5p"}}, ""},
        {{{1025, "61"}}, "Error in labelsize. Give a number and unit (p or %)."},
        {{{1022, "5 cm"}}, "Error in left border. Give a number and unit (p or %)."},
        {{{1022, "10%"}, {1023, "0"}, {1024, "3p"}, {1025, "50%"}}, ""},
    };
    for (const Case& c : cases) {
        CQuesterContext context;
        EEXQuesterRuler ruler;
        ruler.SetId(7);
        CQuesterRulerForm form(ruler, context.Context());
        const COkResult result = OkWithTyped(form, c.typed);
        // The trace is built after OK, since it reads the values the form held when it was
        // pressed.
        SCOPED_TRACE(form.Values().Get(1022) + " " + form.Values().Get(1025));
        ExpectOutcome(result, c.message);
        if (!result.ok) {
            // These are the values a new ruler starts with; a refused OK must not have written the
            // typed ones, not even those that were valid.
            EXPECT_EQ(ruler.leftborder, "5p");
            EXPECT_EQ(ruler.labelsize, "61%");
            continue;
        }
        // The fields keep the text with its unit, such as "10%"; the resolved pixel numbers go
        // into separate members, checked further down.
        EXPECT_EQ(ruler.leftborder, form.Values().Get(1022));
        EXPECT_EQ(ruler.rightborder, form.Values().Get(1023));
        EXPECT_EQ(ruler.space, form.Values().Get(1024));
        EXPECT_EQ(ruler.labelsize, form.Values().Get(1025));
        EXPECT_EQ(ruler.GetId(), 7);
    }
    // The pixels come from the check's resolution against a width of 100.
    CQuesterContext context;
    EEXQuesterRuler ruler;
    CQuesterRulerForm form(ruler, context.Context());
    ASSERT_TRUE(OkWithTyped(form, {{1022, "10%"}, {1023, "0"}, {1024, "3p"}, {1025, "50%"}}).ok);
    // Against the width of 100, "10%" gives 10, "0" gives 0 and "3p" gives 3 whatever the width
    // is.
    EXPECT_EQ(ruler.leftborderPixels, 10);
    EXPECT_EQ(ruler.rightborderPixels, 0);
    EXPECT_EQ(ruler.spacePixels, 3);
}

TEST(QuesterButtonForm, TheButtonNeedsAName)
{
    // The element and its form are used for two presses of OK, a refused one and then an accepted
    // one, so the refusal must not block a later correction.
    CQuesterContext context;
    EEXQuesterButton button;
    CQuesterButtonForm form(button, context.Context());
    COkResult result = OkWithTyped(form, {{CQuesterButtonForm::idName, ""}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.shown, std::vector<std::string>{"The button must have a name."});
    // "OK" is the name a new button has from the start; the empty name was refused before it
    // reached the element.
    EXPECT_EQ(button.name, "OK");
    result = OkWithTyped(form, {{CQuesterButtonForm::idName, "Weiter"}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(button.name, "Weiter");
}

TEST(QuesterAdressForm, FurtherExperimentsAnswersAndTheButtonLabel)
{
    using A = CQuesterAdressForm;
    // Common beginning of both refusals; each case adds the answer in quotes and the ending,
    // because the text is compared in full.
    const std::string further =
        "If you want to ask whether the subject wants to participate "
        "in further experiments, you have to provide a text for the "
        "answer ";
    // The two answers are required only once the question has a text: with all three empty the
    // form is accepted. The second case empties only "yes", the third fills "yes" and empties
    // "no", so each message is reached by itself. Title, e-mail and help text have no such rule,
    // and an empty e-mail label passes.
    struct Case {
        CTyped typed;
        std::string message;
    } cases[] = {
        {{{A::idFurtherQuestion, ""}, {A::idFurtherYes, ""}, {A::idFurtherNo, ""}}, ""},
        {{{A::idFurtherQuestion, "More?"}, {A::idFurtherYes, ""}}, further + "\"yes\"."},
        {{{A::idFurtherQuestion, "More?"}, {A::idFurtherYes, "Y"}, {A::idFurtherNo, ""}},
         further + "\"no\".."},
        {{{A::idButton, ""}}, "The button must have a label."},
        {{{A::idTitle, "Your address"}, {A::idEmail, ""}, {A::idHelpText, "Why we ask"}}, ""},
    };
    for (const Case& c : cases) {
        CQuesterContext context;
        EEXQuesterAdress adress;
        adress.name = "payment";
        adress.SetId(3);
        // A copy taken before the form touches the element lets the refusal checks compare with
        // the starting texts without spelling them out here.
        const EEXQuesterAdress before(adress);
        A form(adress, context.Context());
        const COkResult result = OkWithTyped(form, c.typed);
        SCOPED_TRACE(c.message);
        ExpectOutcome(result, c.message);
        EXPECT_EQ(adress.name, "payment") << "the name is not edited";
        EXPECT_EQ(adress.GetId(), 3);
        if (!result.ok) {
            EXPECT_EQ(adress.furtherexpquestiontext, before.furtherexpquestiontext);
            EXPECT_EQ(adress.buttontext, before.buttontext);
            continue;
        }
        // Each control id is paired with the address of the field it must fill. A control and
        // field that are crossed in the form show up as a difference for that id, which is printed
        // on failure.
        const std::pair<int32_t, const std::string*> fields[] = {
            {A::idTitle, &adress.title},
            {A::idFirstName, &adress.firstnametext},
            {A::idLastName, &adress.lastnametext},
            {A::idStreet, &adress.streettext},
            {A::idZipCode, &adress.zipcodetext},
            {A::idLocation, &adress.locationtext},
            {A::idTelephone, &adress.teltext},
            {A::idEmail, &adress.emailtext},
            {A::idFurtherQuestion, &adress.furtherexpquestiontext},
            {A::idFurtherYes, &adress.furtherexpyestext},
            {A::idFurtherNo, &adress.furtherexpnotext},
            {A::idHelpLabel, &adress.helplabel},
            {A::idHelpText, &adress.helptext},
            {A::idButton, &adress.buttontext},
        };
        for (const auto& [id, field] : fields) {
            const auto typed = c.typed.find(id);
            // Typed fields are compared with the typed text, the others with what the form
            // displays. In the last case the title must be "Your address", while the button label,
            // not typed there, must equal the form's own value.
            EXPECT_EQ(*field, typed != c.typed.end() ? typed->second : form.Values().Get(id)) << id;
        }
    }
}

TEST(QuesterQuestionnaireForm, TheProgramIsParsedAndCheckedBeforeTheElementCheck)
{
    using F = CQuesterQuestionnaireForm;
    // An accepted case must type both the name and the program, since the checks below fetch them
    // with at(), which throws for a missing key. The refused case has a valid program, so its
    // message can come only from the element check.
    struct Case {
        CTyped typed;
        std::string message;  // empty: accepted
    } cases[] = {
        {{{F::idName, "q"}, {F::idTitle, "Questions"}, {F::idProgram, "Extra = FinalProfit * 2;"}},
         ""},
        {{{F::idName, "q"}, {F::idProgram, ""}}, ""},
        {{{F::idName, ""}, {F::idProgram, "a = 1;"}}, "The questionnaire must have a name."},
    };
    for (const Case& c : cases) {
        CQuesterContext context;
        EEXQuesterQuestionnaire questionnaire;
        questionnaire.SetId(4);
        F form(questionnaire, context.Context());
        const COkResult result = OkWithTyped(form, c.typed);
        ExpectOutcome(result, c.message);
        if (result.ok) {
            EXPECT_EQ(questionnaire.name, c.typed.at(F::idName));
            EXPECT_EQ(questionnaire.GetProgramText(), c.typed.at(F::idProgram));
            // This holds for the empty program too: the second case expects a parsed program, not
            // a null pointer.
            EXPECT_NE(questionnaire.GetParsedProgram(), nullptr);
            EXPECT_EQ(questionnaire.GetId(), 4);
        } else {
            // A new questionnaire has no name; in the refused case the typed name is empty as
            // well, so the test below uses the name "old" to tell the two apart.
            EXPECT_EQ(questionnaire.name, "");
        }
        // Checking "Extra = FinalProfit * 2;" declares Extra in the table it runs on. It must
        // still be unknown here, after accepted and refused cases alike.
        EXPECT_EQ(context.m_tables->GetVariableType("Extra", 0), kTypeNone)
            << "the checks ran in a copy";
    }
    // Where the checks ran, the program declared its variable.
    CQuesterContext context;
    // Counter-check for the loop above: the same statement checked directly on the table does
    // declare Extra. Without it, the loop's test for kTypeNone would also pass if the check never
    // declared anything.
    ASSERT_TRUE(ParseProgram("Extra = FinalProfit * 2;")->Check(*context.m_tables));
    EXPECT_NE(context.m_tables->GetVariableType("Extra", 0), kTypeNone);
}

TEST(QuesterQuestionnaireForm, AFaultyProgramShowsTheLanguagesMessagesOnly)
{
    using F = CQuesterQuestionnaireForm;
    // What the parser and the program's check say by themselves.
    const auto ownMessages = [](const std::string& text) {
        // The collector is in place before parsing, so it catches messages from the parser as well
        // as from the check.
        CShownMessages messages;
        CQuesterContext context;
        // The parser returns null for a text it can't parse, and the check is then skipped; in
        // that case the parser's messages are the whole expectation.
        if (std::unique_ptr<CCalcProgram> program = ParseProgram(text))
            program->Check(*context.m_tables);
        return messages.Shown();
    };
    // The first text fails at its only statement, the second parses but uses an unknown variable,
    // and the third has a good statement before the faulty one.
    for (const std::string program : {"a = ;", "a = Unknown + 1;", "a = 1; b = a +;"}) {
        SCOPED_TRACE(program);
        const std::vector<std::string> own = ownMessages(program);
        // An empty list would let the comparison below succeed for a form that shows nothing, so
        // the test stops here if the language itself reports no error.
        ASSERT_FALSE(own.empty());
        // With the empty name the element check would have a complaint of its own. Expecting the
        // same messages for both names shows that a faulty program ends OK before that check is
        // reached.
        for (const std::string& name : {std::string("q"), std::string()}) {
            CQuesterContext context;
            EEXQuesterQuestionnaire questionnaire;
            questionnaire.name = "old";
            F form(questionnaire, context.Context());
            const COkResult result =
                OkWithTyped(form, {{F::idName, name}, {F::idProgram, program}});
            EXPECT_FALSE(result.ok);
            // Neither "Error in program in questionnaire ..." nor the missing name.
            EXPECT_EQ(result.shown, own);
            // With "q" typed the name itself is valid, yet it must not be stored, because the
            // program beside it was refused.
            EXPECT_EQ(questionnaire.name, "old");
            EXPECT_EQ(questionnaire.GetProgramText(), "");
        }
    }
}

TEST(QuesterItemForm, EnteredValuesAreStoredOrRefusedWithTheCheckMessage)
{
    // Type numbers used here: 0 number, 1 text, 3 radioline, 5 checkbox, 6 slider, 8 header. Lines
    // of blanks do not count as options: "\nlow\n\n  high \n" has the two a header needs,
    // "left\n\n" has one where a wide radioline needs two, and "\n \n" has none. Numbers take a
    // point, so "1,5" is refused, and the row count must be whole, so "2.5" is refused too.
    struct Case {
        const char* what;
        CTyped typed;
        std::string message;
    } cases[] = {
        {"text input", {{Q::idText, "1"}, {Q::idLabel, "Age"}, {Q::idVariable, "age"}}, ""},
        {"text output",
         {{Q::idNumber, "1"}, {Q::idInput, "0"}},
         "Only numbers and radiolineheaders can be non input items."},
        {"number output of a known variable",
         {{Q::idNumber, "0"}, {Q::idInput, "0"}, {Q::idVariable, "FinalProfit"}},
         ""},
        {"number output of an unknown variable",
         {{Q::idNumber, "0"}, {Q::idInput, "0"}, {Q::idVariable, "Profit2"}},
         "Variable Profit2 not known."},
        {"header with three lines",
         {{Q::idNumber, "8"}, {Q::idInput, "0"}, {Q::idOptions, "low\nmiddle\nhigh"}},
         "Radiolineheaders must have two text lines in the Options field."},
        {"header with two lines and blank ones",
         {{Q::idNumber, "8"}, {Q::idInput, "0"}, {Q::idOptions, "\nlow\n\n  high \n"}},
         ""},
        {"wide radioline with one option",
         {{Q::idNumber, "3"}, {Q::idWide, "1"}, {Q::idOptions, "left\n\n"}},
         "Long radiolines must have two option texts."},
        {"checkbox with blank lines only",
         {{Q::idNumber, "5"}, {Q::idOptions, "\n \n"}},
         "Checkboxes must have at least one option text."},
        {"slider",
         {{Q::idNumber, "6"},
          {Q::idMinimum, "-2.5"},
          {Q::idMaximum, "10"},
          {Q::idResolution, "0.5"},
          {Q::idEmptyAllowed, "1"}},
         ""},
        {"minimum no number", {{Q::idNumber, "6"}, {Q::idMinimum, "1,5"}}, kEnterANumber},
        {"rows no integer", {{Q::idNumber, "1"}, {Q::idRows, "2.5"}}, kEnterAnInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuesterContext context;
        EEXQuesterItem item;
        // A recognisable label shows whether a refused OK wrote anything; the id set next must
        // survive an accepted one.
        item.label = "before";
        item.SetId(9);
        CQuesterItemForm form(item, context.Context());
        // The type buttons: the value under the group's first button is the type.
        CTyped typed = c.typed;
        // The type is added only when the case gives none, as in "text input". It has to be in the
        // map because the type check below reads it with at().
        typed.try_emplace(Q::idNumber, "1");
        const COkResult result = OkWithTyped(form, typed);
        ExpectOutcome(result, c.message);
        const bool ok = result.ok;
        if (!ok) {
            EXPECT_EQ(item.label, "before");
            // A new item is a text question, so this also catches a type written before the
            // refusal, as in the cases that choose 0, 3, 5, 6 or 8.
            EXPECT_EQ(item.type, questTypeText);
            continue;
        }
        EXPECT_EQ(item.GetId(), 9);
        EXPECT_EQ(item.type, std::stoi(typed.at(Q::idNumber)));
        EXPECT_EQ(item.variable, form.Values().Get(Q::idVariable));
        // The options text is stored as the form holds it, blank lines included; the trimmed list
        // of options is a separate member, checked in the next test.
        EXPECT_EQ(item.optionsText, form.Values().Get(Q::idOptions));
        EXPECT_EQ(item.input, form.Values().IsChecked(Q::idInput) ? 1 : 0);
    }
}

TEST(QuesterItemForm, StoredFieldsIncludeTheOptionListAndTheNumbers)
{
    CQuesterContext context;
    EEXQuesterItem item;
    CQuesterItemForm form(item, context.Context());
    form.Open();
    // Input is not typed although it is checked afterwards: a new item has it switched on and OK
    // must keep it so. Distance and Rows are typed to show that numbers reach the element too.
    ASSERT_TRUE(TypeAndOk(form, {{Q::idNumber, "3"},
                                 {Q::idLabel, "Risk"},
                                 {Q::idVariable, "risk"},
                                 {Q::idWide, "1"},
                                 {Q::idEmptyAllowed, "1"},
                                 {Q::idOptions, " averse \n\nloving"},
                                 {Q::idMinimum, "1"},
                                 {Q::idMaximum, "7"},
                                 {Q::idResolution, "1"},
                                 {Q::idDistance, "12"},
                                 {Q::idRows, "3"}}));
    EXPECT_EQ(item.type, questTypeRadioLine);
    EXPECT_EQ(item.label, "Risk");
    EXPECT_EQ(item.variable, "risk");
    EXPECT_EQ(item.longformat, 1);
    EXPECT_EQ(item.emptyallowed, 1);
    EXPECT_EQ(item.input, 1);
    // The typed " averse \n\nloving" is split at line breaks, each part is trimmed and the empty
    // middle line is dropped, which leaves two options.
    EXPECT_EQ(item.texts, (std::vector<std::string>{"averse", "loving"}));
    EXPECT_EQ(item.min, 1.0);
    EXPECT_EQ(item.max, 7.0);
    EXPECT_EQ(item.inc, 1.0);
    EXPECT_EQ(item.spacearoundmiddleradiobutton, 12);
    EXPECT_EQ(item.numtextlines, 3) << "a hidden field keeps and stores its value";
    // The description joins the trimmed options with a comma and names the input variable, so it
    // depends on both having been stored by OK.
    EXPECT_EQ(item.GetDescription(), "averse,loving: IN( risk )");
}

TEST(QuesterItemForm, FieldsAreShownPerTypeInputAndWideAsTheLayoutSays)
{
    // Every type with Input and Wide on and off, when the form opens and after a click on a
    // type button, on Input or on Wide.
    for (int32_t type = questTypeNumber; type <= questTypeRadioLineHeader; ++type)
        for (const bool input : {false, true})
            for (const bool wide : {false, true}) {
                SCOPED_TRACE("type " + std::to_string(type) + " input " + std::to_string(input) +
                             " wide " + std::to_string(wide));
                // The shown fields after each click, as the layout table says for the states.
                const auto expectShown = [&](const CForm& form, bool inputShown, bool wideShown) {
                    // The expectation comes from the layout function itself, started from a fresh
                    // layout each time. The test therefore checks that the form follows the table,
                    // and a changed table needs no change here.
                    CQuestionDialogLayout expected;
                    ApplyTypeLayout(type, inputShown, wideShown, expected);
                    // Every field is compared, shown or hidden, so a field left visible from the
                    // previous type fails as surely as one that is missing.
                    for (int field = 0; field < questionFieldCount; ++field)
                        EXPECT_EQ(form.Values().IsShown(Q::ControlOf(EQuestionField(field))),
                                  expected.IsShown(EQuestionField(field)))
                            << "field " << field;
                };
                CQuesterContext context;
                EEXQuesterItem item;
                item.type = type;
                item.input = input;
                item.longformat = wide;
                CQuesterItemForm opened(item, context.Context());
                opened.Open();
                // Opening alone must apply the layout, before any control has been touched.
                expectShown(opened, input, wide);

                // From the opposite states, by a click on the type, then Input, then Wide.
                EEXQuesterItem other;
                // The starting type has to differ from the tested one, or the click would change
                // nothing: text serves for all types except text itself, which starts from the
                // header.
                other.type = type == questTypeText ? questTypeRadioLineHeader : questTypeText;
                other.input = !input;
                other.longformat = !wide;
                CQuesterItemForm clicked(other, context.Context());
                clicked.Open();
                CFormValues& v = clicked.Values();
                const CFormRow* group = clicked.Descriptor().FindRow(Q::idNumber);
                ASSERT_NE(group, nullptr);
                // The value is set first because OnControlChanged receives only a control id; the
                // state it lays out has to be in the form's values already.
                v.SetRadio(Q::idNumber, type);
                // The type serves as the index into the group's buttons, so this relies on the
                // buttons standing in the order of the type numbers.
                clicked.OnControlChanged(group->m_buttons[size_t(type)].m_id);
                // Only the type has changed so far. For type 3 with input on and wide off, the
                // form started with input off and wide on, so the layout now expected is type 3,
                // off, on; the Input click makes it on, on, and the Wide click on, off.
                expectShown(clicked, !input, !wide);
                v.SetChecked(Q::idInput, input);
                clicked.OnControlChanged(Q::idInput);
                expectShown(clicked, input, !wide);
                v.SetChecked(Q::idWide, wide);
                clicked.OnControlChanged(Q::idWide);
                expectShown(clicked, input, wide);
            }
}

TEST(QuesterItemForm, HiddenFieldsKeepTheirValues)
{
    // A header hides Input and Empty allowed; their stored values travel through OK unchanged.
    CQuesterContext context;
    // Input and Empty allowed are set to 1 although a header shows neither, and the minimum gets
    // 3, so a hidden control that wrote a blank or a zero on OK would be noticed.
    EEXQuesterItem header;
    header.type = questTypeRadioLineHeader;
    header.input = 1;
    header.emptyallowed = 1;
    // A header needs exactly two option lines to be accepted, and this test needs OK to pass.
    header.optionsText = "left\nright";
    header.min = 3;
    CQuesterItemForm form(header, context.Context());
    form.Open();
    EXPECT_FALSE(form.Values().IsShown(Q::idInput));
    EXPECT_FALSE(form.Values().IsShown(Q::idEmptyAllowed));
    EXPECT_FALSE(form.Values().IsShown(Q::idMinimum));
    // OK is pressed with nothing typed, so whatever the element holds afterwards has made the way
    // from element to form and back.
    ASSERT_TRUE(form.OnOK());
    EXPECT_EQ(header.input, 1);
    EXPECT_EQ(header.emptyallowed, 1);
    EXPECT_EQ(header.min, 3.0);

    // A type the group does not offer changes nothing beyond the fields always shown.
    EEXQuesterItem strange;
    strange.type = 12;
    CQuesterItemForm odd(strange, context.Context());
    odd.Open();
    // The same controls that were hidden for the header are expected to be visible here, since no
    // layout is applied for this type.
    for (int field = 0; field < questionFieldCount; ++field)
        EXPECT_TRUE(odd.Values().IsShown(Q::ControlOf(EQuestionField(field)))) << field;
    CShownMessages messages;
    EXPECT_FALSE(odd.OnOK());
    EXPECT_EQ(messages.Shown(), std::vector<std::string>{
                                    "Only numbers and radiolineheaders can be non input items."});
}

TEST(QuesterForms, TheDialogHostOpensEachElementsFormByItsExactClass)
{
    CQuesterContext context;
    EEXQuesterRuler ruler;
    EEXQuesterButton button;
    EEXQuesterAdress adress;
    EEXQuesterQuestionnaire questionnaire;
    EEXQuesterItem item;
    EEXQuesterScreen screen;
    // Each element stands beside the resource number of the form it must get. The 0 for the screen
    // means no form: the factory returns null for it, which the check below turns into 0.
    const std::pair<EEXStageTreeItem*, int32_t> cases[] = {
        {&ruler, 188},         {&button, 189}, {&adress, 190},
        {&questionnaire, 191}, {&item, 192},   {&screen, 0},
    };
    for (const auto& [element, resource] : cases) {
        // The form is made through the base class pointer, as the host would do it, so the choice
        // rests on the object's class at run time.
        std::unique_ptr<CForm> form = CDialogHost::CreateElementForm(*element, context.Context());
        EXPECT_EQ(form ? form->Descriptor().m_resourceId : 0, resource);
    }
}

TEST(QuesterForms, TheTreesEditItemRunsTheFormsThroughTheDialogHost)
{
    RegisterTreeTestClasses();
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EEXStageTreeItemArray& screens = document.GetQuester()->GetScreens();
    // The new document's own screens are removed so that the questionnaire added below is the only
    // one. Both PreOrder().front() and GetItem(0) further down rely on that.
    screens.DeleteAll();
    auto questionnaire = std::make_unique<EEXQuesterQuestionnaire>();
    questionnaire->name = "f1";
    questionnaire->title = "First";
    screens.Add(std::move(questionnaire));
    // The flag is cleared after the setup, so a modified document later on can only come from the
    // edit.
    document.SetModifiedFlag(false);
    // The tree is built once the questionnaire is in the document, because the test takes its
    // first item from it straight away.
    CQuesterTree tree(document);

    CScriptedRunner runner;
    // The host uses the runner and the scope uses the host, so they are declared in this order and
    // go away in the reverse one.
    CDialogHost host(runner);
    CElementEditHostScope scope(&host);
    // EditItem takes no argument and works on the selected item, so the selection has to come
    // first.
    tree.SelectItem(tree.PreOrder().front());
    // A refused program first: the form stays open; then a valid one.
    runner.Then([](CForm& form) {
        CShownMessages messages;
        // Should the faulty program be accepted, the function ends here with the name still "f1",
        // and the label check after the edit fails. Normally OK is refused and the same open form
        // gets the corrected values.
        if (TypeAndOk(form, {{CQuesterQuestionnaireForm::idProgram, "a = ;"}}))
            return true;
        return TypeAndOk(form, {{CQuesterQuestionnaireForm::idName, "f2"},
                                {CQuesterQuestionnaireForm::idTitle, "Second"},
                                {CQuesterQuestionnaireForm::idProgram, "a = 1;"}});
    });
    EXPECT_TRUE(tree.EditItem());
    // One entry for two presses of OK: the refusal did not close the form and open another.
    EXPECT_EQ(runner.m_opened, std::vector<int32_t>{191});
    EXPECT_EQ(tree.PreOrder().front()->GetLabel(), "f2: Second");
    EXPECT_TRUE(document.IsModified());

    // The second edit is cancelled. The flag is cleared before it so that the first edit's change
    // is not taken for one made by the cancelled edit.
    runner.Then(Cancel());
    document.SetModifiedFlag(false);
    EXPECT_FALSE(tree.EditItem());
    EXPECT_EQ(tree.PreOrder().front()->GetLabel(), "f2: Second");
    EXPECT_FALSE(document.IsModified());
    // The document's questionnaire is read only after this call, so the check covers what the tree
    // writes back and not just what its label shows.
    tree.UpdateModel();
    const auto* stored = dynamic_cast<const EEXQuesterQuestionnaire*>(
        document.GetQuester()->GetScreens().GetItem(0));
    ASSERT_NE(stored, nullptr);
    // The text is that of the accepted OK: neither the refused "a = ;" nor the later cancel has
    // left a trace.
    EXPECT_EQ(stored->GetProgramText(), "a = 1;");
}
