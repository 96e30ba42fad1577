/*
 * Feeds short texts to CStringParser and compares the shown text, the error and the collected
 * messages with literal expectations. Tables of cases go through ExpectEvaluations and Evaluate
 * for texts with inserts, while ParseLayout does the same for item layouts and hands back all
 * outputs in one struct. Each run builds a new parser, so the cases of a test share nothing but
 * the variable tables. The first tests leave those tables empty and use literals as expressions;
 * the StringParserVariables fixture fills a "globals" table for the tests of variables, of
 * self-referring formats and of variable collection.
 */
#include "calc/lang/front/StringParser.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/EEXObArray.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Expected among the messages where a part was read as an expression and did not parse. It is
// separate from the error string: a broken insert can report "Format not recognized" as its error
// and this text as its message.
const char* const kSyntax = "syntax error: line 1 (or above)";

// Keeps the two ways of reporting apart, because a case may fill one and not the other. After a
// failure display still holds what was produced before the broken insert, such as "a" for
// "<>a<1>b".
struct Shown {
    std::string display;
    std::string error;
    std::string messages;  // what the parser and the checks showed, newest first
};

Shown Evaluate(CMultiVarTable& tables, const std::string& text,
               const std::string& defaultExpression = std::string())
{
    // Constructed before the parser runs and read after it, so that it is in place for the whole
    // evaluation.
    CMessageCollector collector;
    Shown shown;
    CStringParser(text).Evaluate(shown.error, tables, shown.display, defaultExpression);
    shown.messages = collector.GetMessages();
    return shown;
}

struct EvaluateCase {
    const char* text;
    const char* display;
    const char* error;
    const char* messages;
};

// Runs all rows against the same tables with one default expression. The EXPECT macros let the
// remaining rows run after a mismatch, and the trace names the text that failed.
void ExpectEvaluations(CMultiVarTable& tables, const std::vector<EvaluateCase>& cases,
                       const std::string& defaultExpression = std::string())
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Shown shown = Evaluate(tables, c.text, defaultExpression);
        EXPECT_EQ(shown.display, c.display);
        EXPECT_EQ(shown.error, c.error);
        EXPECT_EQ(shown.messages, c.messages);
    }
}

// What ParseItemLayout gives, with the outputs preset so that untouched ones show.
struct Layout {
    std::string error;
    int32_t type = -9;
    std::string kind = "-";
    // An expected -9.0 means that the parser did not write the step, as with "!string" and option
    // layouts. That differs from -1.0, which it does write for an output string without a layout.
    double step = -9.0;
    std::string display = "-";
    std::vector<std::string> values;  // type code and display text of each option value
    std::vector<std::string> texts;
    std::vector<std::string> labels;
    std::string messages;
};

// Runs one layout for an item whose variable is given as expression text, so "1.5" stands for a
// real variable and "\"abc\"" for a string one. bInput tells input items from output items, which
// follow different rules for the same layout. The optional reference is the value whose option
// label is wanted in display.
Layout ParseLayout(CMultiVarTable& tables, const std::string& layoutText,
                   const std::string& variable, bool bInput, const CValue* reference = nullptr)
{
    CMessageCollector collector;
    Layout layout;
    EEXObArray values;
    values.Add(new CValueReal(99));  // emptied by the option rows
    // One old entry in each list separates a list that was emptied from one that was left alone:
    // the first comes back empty, the second as "old".
    layout.texts = {"old"};
    layout.labels = {"old"};
    CStringParser(layoutText)
        .ParseItemLayout(layout.error, tables, reference, variable, bInput, layout.type,
                         layout.kind, layout.step, layout.display, values, layout.texts,
                         layout.labels);
    for (EEXObject* object : values) {
        // The cast is unchecked and relies on the array holding nothing but CValue objects.
        const auto* value = static_cast<const CValue*>(object);
        // Puts the type code before the text so that equal looking values of different types stay
        // distinct: a real 7 gives "1:7", an int 7 gives "2:7" and the string red gives "3:red".
        layout.values.push_back(std::to_string(value->GetType()) + ":" + value->GetText());
    }
    layout.messages = collector.GetMessages();
    return layout;
}

using Texts = std::vector<std::string>;

}  // namespace

// ---- Texts with inserts ---------------------------------------------------------------------

TEST(StringParser, TextsWithoutTheMarkAreShownUnchanged)
{
    CMultiVarTable tables;
    // After the mark only "<" is special: "<<" gives one "<", so "<<<<" gives two, while ">" and
    // "|" outside an insert are plain text. In "K\xffn" the hex escape ends before the n, which is
    // no hex digit.
    ExpectEvaluations(
        tables, {
                    {"", "", "", ""},
                    {"Profit <1|1> and | and >", "Profit <1|1> and | and >", "", ""},
                    {" <><1|1>", " <><1|1>", "", ""},  // the mark must stand at the very start
                    {"<", "<", "", ""},
                    {"<>", "", "", ""},
                    {"<>plain", "plain", "", ""},
                    {"<>a<<b", "a<b", "", ""},
                    {"<><<<<", "<<", "", ""},
                    {"<>a > b | c", "a > b | c", "", ""},
                    {"<>\t line\r\n", "\t line\r\n", "", ""},
                    // The byte 255 (a letter in the code page) is an ordinary character.
                    {"<>K\xffn <7|1>", "K\xffn 7", "", ""},
                    {"K\xffn", "K\xffn", "", ""},
                });
}

TEST(StringParser, NumberFormatsOfLiterals)
{
    CMultiVarTable tables;
    // For numbers the step sets the count of decimals and does not round to its multiples: 7 with
    // 0.5 gives "7.0", and 1234.6 with 100 gives "1235", not 1200. For strings a fractional step
    // is cut, so 3.9 shows three characters. Only -1 means the whole string; -2 shows nothing,
    // like 0. In the row that gives "12<3", the "<<" after two inserts is a literal "<" and the
    // next "<" opens the third insert.
    ExpectEvaluations(
        tables,
        {
            {"<>Pay: <1.234|0.01> EUR", "Pay: 1.23 EUR", "", ""},
            {"<><  3.14159  |  0.001  >", "3.142", "", ""},
            {"<><7|1>", "7", "", ""},
            {"<><7|0.5>", "7.0", "", ""},
            {"<><1234.6|100>", "1235", "", ""},
            {"<><2.5|(0.01)>", "2.50", "", ""},  // a real expression gives the step
            {"<><1|1><2|1><<<3|1>", "12<3", "", ""},
            // Strings: the step is the maximum length; -1 or a step not below the length shows all.
            {"<><\"abcdef\"|-1>", "abcdef", "", ""},
            {"<><\"abcdef\"|3>", "abc", "", ""},
            {"<><\"abcdef\"|3.9>", "abc", "", ""},
            {"<><\"abcdef\"|6>", "abcdef", "", ""},
            {"<><\"abcdef\"|100>", "abcdef", "", ""},
            {"<><\"abcdef\"|0>", "", "", ""},
            {"<><\"abcdef\"|-2>", "", "", ""},
            // Booleans show their own text whatever the step.
            {"<><TRUE|0.01>", "TRUE", "", ""},
        });
}

TEST(StringParser, InsertsWithoutExpressionTakeTheDefault)
{
    CMultiVarTable tables;
    ExpectEvaluations(tables, {
                                  {"<>[<|1>]", "[]", "",
                                   ""},  // no expression at all: an untyped value shows nothing
                                  {"<>[< |0.01>]", "[]", "", ""},
                              });
    // The default replaces only the missing expression; the format still comes from the insert, so
    // 7 with the step 0.5 shows as "7.0". An insert with its own expression ignores the default.
    ExpectEvaluations(tables,
                      {
                          {"<>[<|0.5>]", "[7.0]", "", ""},
                          {"<>[<8|1>]", "[8]", "", ""},
                      },
                      "7");
    // The default "7 +" does not parse. It fails the insert that needs it, with an error of its
    // own, and goes unnoticed in the row where the insert brings its own expression.
    ExpectEvaluations(
        tables,
        {
            {"<>a<|1>b", "a", "Illegal variable name", kSyntax},
            {"<>a<2|1>b", "a2b", "", ""},  // the default is only parsed when it is needed
        },
        "7 +");
}

TEST(StringParser, BrokenInsertsEndTheEvaluation)
{
    CMultiVarTable tables;
    const char* const included = "Error while interpreting included variable";
    const char* const format = "Format not recognized";
    // The error tells how far the insert was read: up to the "|" it is the included variable that
    // failed, after it the format. The display stops before the broken insert, so neither its
    // value nor any later text is shown. In the row with three inserts the first one is complete,
    // which gives "a1b", and the third is never reached.
    ExpectEvaluations(
        tables, {
                    {"<>a<", "a", included, ""},
                    {"<>a<1", "a", included, ""},
                    {"<>a<1>b", "a", included, ""},
                    {"<>a<1 +|1>b", "a", included, kSyntax},
                    {"<>a<1|1", "a", format, ""},           // missing ">"
                    {"<>a<1|>b", "a", format, ""},          // empty format
                    {"<>a<1|1,5>b", "a", format, kSyntax},  // a decimal comma is no number
                    {"<>a<1|\"x\">b", "a", format, ""},     // a string format must begin with "!"
                    {"<>a<1|TRUE>b", "a", format, ""},      // neither real nor string
                    {"<>a<1|1>b<2|1 +>c<3|1>", "a1b", format, kSyntax},
                    {"<>a<1|1>b<2|!text>c", "a1b", format, ""},
                });
}

TEST(StringParser, OptionFormatsShowTheNearestLabel)
{
    CMultiVarTable tables;
    // The value picks the option with the smallest distance: 1.6 is 0.6 from 1 and 0.4 from 2, so
    // it shows "two"; -5 lies below both and shows "one". TRUE counts as 1. The kind before the
    // colon does not change the shown text in these rows. An insert inside a label is evaluated in
    // its turn, and an empty expression there stands for the value being shown, so 2 with "<|1>
    // units" gives "2 units".
    ExpectEvaluations(
        tables,
        {
            {"<><1.6|!text:1=\"one\";2=\"two\">", "two", "", ""},
            {"<><1.5|!text:1=\"one\";2=\"two\">", "one", "", ""},  // equal distance: the earlier
            {"<><-5|!radio:1=\"one\";2=\"two\">", "one", "", ""},
            {"<>[<2| ! radiosequence : 1 = 'one' ; 2 = 'two' ; > ]", "[two ]", "", ""},
            {"<><1|!button:1=\"one\"2=\"two\">", "one", "", ""},  // the ";" may be left out
            {"<><1|!text:>", "", "", ""},
            {"<><TRUE|!text:0=\"no\";1=\"yes\">", "yes", "", ""},
            // Labels: doubled quotes, "<<", the other quote character and ">" are plain text.
            {"<><1|!text:1=\"say \"\"hi\"\"\">", "say \"hi\"", "", ""},
            {"<><1|!text:1='it''s'>", "it's", "", ""},
            {"<><1|!text:1=\"a<<b > 'c'\">", "a<b > 'c'", "", ""},
            // Inserts in labels: an empty expression shows the value itself.
            {"<><2|!text:1=\"one\";2=\"<|1> units\">!", "2 units!", "", ""},
            {"<><2|!text:2='<\"abcdef\"|2>'>", "ab", "", ""},
            {"<><2|!text:2=\"<5|0.1>\">", "5.0", "", ""},
            {"<><2|!text:2=\"<|!text:2='deep'>\">", "deep", "", ""},
            {"<><2|!text:2=\"<TRUE|1>\">", "TRUE", "", ""},
            // A string format expression that gives an option format.
            {"<><2|\"!text:1='one';2='two'\">", "two", "", ""},
            {"<><2|\"  !text:1='one';2='two'\">", "two", "", ""},
        });
}

TEST(StringParser, BrokenOptionFormats)
{
    CMultiVarTable tables;
    const char* const format = "Format not recognized";
    // All these failures share one error, also when the broken part is an insert nested in a
    // label: the outer insert fails with it and adds nothing to the display. The syntax message
    // comes on top only where an option value does not parse, as in "1 +".
    ExpectEvaluations(
        tables, {
                    {"<>a<1|!list:1=\"one\">", "a", format, ""},      // unknown kind
                    {"<>a<1|!text 1=\"one\">", "a", format, ""},      // no ":"
                    {"<>a<\"s\"|!text:1=\"one\">", "a", format, ""},  // a string is no number
                    {"<>a<|!text:1=\"one\">", "a", format, ""},       // nor is the untyped value
                    {"<>a<1|!text:\"x\"=\"one\">", "a", format, ""},  // option values are numbers
                    {"<>a<1|!text:1 +=\"one\">", "a", format, kSyntax},
                    {"<>a<1|!text:1=one>", "a", format, ""},     // labels are quoted here
                    {"<>a<1|!text:1=\"one>", "a", format, ""},   // the label ends with the text
                    {"<>a<1|!text:1=\"one\"", "a", format, ""},  // the list ends with the text
                    {"<>a<1|!text:1=\"<x\">", "a", format, ""},  // a nested insert without "|"
                    {"<>a<1|!text:1=\"<|zz>\">", "a", format, ""},
                    {"<>a<1|\"text:1='one'\">", "a", format, ""},
                });
}

TEST(StringParser, DeepAndHostileTextsEndInAnError)
{
    CMultiVarTable tables;
    // Option lists nested in labels, deeper than the parser follows.
    std::string deep = "<><1|";
    // Each round opens one more option list inside the label of the one before, and none of the
    // labels is closed.
    for (int i = 0; i < 40; ++i)
        deep += "!text:1=\"<|";
    Shown shown = Evaluate(tables, deep + "1>");
    EXPECT_EQ(shown.error, "Format not recognized");
    // A few levels are fine.
    const std::string shallow = "<><1|!text:1=\"<|!text:1='<|!text:1=\"x\">'>\">";
    // The innermost label uses the double quote again while the outermost label is still open.
    // That works because the inserts in between are read as units of their own, so their quotes do
    // not close the outer label.
    EXPECT_EQ(Evaluate(tables, shallow).display, "x");
    // A long text of openings neither recurses without bound nor takes long.
    std::string hostile = "<>";
    // 20000 openings of 11 characters each. A parser that went one call deeper for each of them
    // could exhaust the stack, so the depth has to be bounded independently of the text length.
    for (int i = 0; i < 20000; ++i)
        hostile += "<|!text:1='";
    shown = Evaluate(tables, hostile);
    EXPECT_EQ(shown.error, "Format not recognized");
    hostile = "<>";
    hostile.append(200000, '<');
    // Every two "<" give one, so 200000 of them show as 100000 without opening an insert.
    EXPECT_EQ(Evaluate(tables, hostile).display, std::string(100000, '<'));
}

// ---- Item layouts ---------------------------------------------------------------------------

TEST(StringParser, LayoutsOfNumbersAndStrings)
{
    CMultiVarTable tables;
    // The variable text is an expression: a string literal stands for a string variable.
    const std::string stringVar = "\"abc\"";
    const std::string realVar = "1.5";

    // An empty layout is accepted for one combination only, an output item with a string variable.
    // The step -1 then stands for the whole string, as in the inserts.
    Layout l = ParseLayout(tables, "", stringVar, false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "string");
    EXPECT_EQ(l.type, kTypeString);
    EXPECT_EQ(l.step, -1.0);
    EXPECT_EQ(l.texts, Texts{"old"});  // the early rows leave the option lists alone

    // The same empty layout is refused as soon as the item is an input or the variable is a
    // number.
    EXPECT_EQ(ParseLayout(tables, "", stringVar, true).error, "Layout is empty.");
    EXPECT_EQ(ParseLayout(tables, "", realVar, false).error, "Layout is empty.");

    // The variable is a real here, yet kind and type come out as string: for "!string" the layout
    // decides, not the variable. Blanks and tabs around it are ignored.
    l = ParseLayout(tables, " !string\t", realVar, true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "string");
    EXPECT_EQ(l.type, kTypeString);
    EXPECT_EQ(l.step, -9.0);
    EXPECT_EQ(ParseLayout(tables, "!string", stringVar, false).error,
              "!string only allowed for input.");

    // An output string with a number: its maximum length.
    l = ParseLayout(tables, " 20 ", stringVar, false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "string");
    EXPECT_EQ(l.type, kTypeString);
    EXPECT_EQ(l.step, 20.0);

    // A number layout: the step; the option lists are emptied.
    for (const char* text : {"0.01", "  0.01 ", "(0.01)"}) {
        // "(0.01)" shows that the step is read as an expression and not just as a number literal.
        SCOPED_TRACE(text);
        l = ParseLayout(tables, text, realVar, true);
        EXPECT_EQ(l.error, "");
        EXPECT_EQ(l.kind, "number");
        EXPECT_EQ(l.type, kTypeReal);
        EXPECT_EQ(l.step, 0.01);
        EXPECT_TRUE(l.values.empty());
        EXPECT_TRUE(l.texts.empty());
        EXPECT_TRUE(l.labels.empty());
        EXPECT_EQ(l.messages, "");
    }
    // The number layout of a string means a maximum length for output only; with bInput set the
    // same kind of layout gives "number".
    l = ParseLayout(tables, "20", stringVar, true);  // an input string takes the number rule
    EXPECT_EQ(l.kind, "number");
    EXPECT_EQ(l.step, 20.0);
}

TEST(StringParser, LayoutErrors)
{
    CMultiVarTable tables;
    const char* const illegal =
        "Illegal expression in Layout. Possibly unknown variable or missing \"!\"";
    // Option errors quote the layout from the start of the entry that failed up to the end of the
    // text, not just that entry. In "2 ;3=\"c\"" the value has no "=" of its own, so the text
    // before the next "=" is taken as one expression and fails with a syntax message. Mixed types
    // are reported as the first option against the first one that differs, so a later TRUE is not
    // mentioned.
    const struct {
        const char* layout;
        const char* error;
        const char* messages;
    } cases[] = {
        {"   ", illegal, ""},  // blanks only are not empty
        {"1 +", illegal, kSyntax},
        {"TRUE", illegal, ""},
        {"radio:1=\"a\"", illegal, kSyntax},
        {"\"radio:1='a'\"", "Illegal expression in Layout. Format string must start with \"!\"",
         ""},
        {"!radio", "Illegal expression in Layout. Colon (:) not found", ""},
        {"\"!radio\"", "Illegal expression in Layout. Colon (:) not found", ""},
        {"!radio:1=\"a\";2=\"b\";3", "error in option value starting at 3", ""},
        {"!radio:1=\"a\"; 2 ;3=\"c\"", "error in option value starting at 2 ;3=\"c\"", kSyntax},
        {"!radio:1 +=\"a\"", "error in option value starting at 1 +=\"a\"", kSyntax},
        {"!radio:1=\"a\";2= \"b", "error in option label starting at \"b", ""},
        {"!radio:1=a\"b\"", "error in option value starting at \"b\"", ""},  // ends the label
        {"!radio:1=\"a\";\"x\"=\"b\"", "Option values with diffent types; 1 and \"x\"", ""},
        {"!radio:1=\"a\";2=\"b\";\"x\"=\"c\";TRUE=\"d\"",
         "Option values with diffent types; 1 and \"x\"", ""},
        {"<>a<1|zz>", "Format not recognized", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        // The last row starts with the mark: its inserts are evaluated before the layout is read,
        // and their error becomes the error of the layout.
        const Layout l = ParseLayout(tables, c.layout, "1", true);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(l.messages, c.messages);
    }
}

TEST(StringParser, LayoutsWithOptions)
{
    CMultiVarTable tables;
    const CValueReal reference(0.4);
    // The reference 0.4 is 0.6 away from 1 and 0.4 away from 0, so display gets the label of the
    // second option.
    Layout l = ParseLayout(tables, "!radio:1=\"yes\";0=\"no\"", "1", true, &reference);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "radio");
    EXPECT_EQ(l.type, kTypeReal);
    EXPECT_EQ(l.values, (Texts{"1:1", "1:0"}));
    EXPECT_EQ(l.texts, (Texts{"1", "0"}));
    EXPECT_EQ(l.labels, (Texts{"yes", "no"}));
    EXPECT_EQ(l.display, "no");
    EXPECT_EQ(l.step, -9.0);

    // Ties keep the earlier option; without a reference the display text stays.
    const CValueReal middle(0.5);
    // 0.5 is equally far from both options, and the one written first wins even though its value
    // is the larger.
    EXPECT_EQ(ParseLayout(tables, "!radio:1=\"yes\";0=\"no\"", "1", true, &middle).display, "yes");
    EXPECT_EQ(ParseLayout(tables, "!radio:1=\"yes\";0=\"no\"", "1", true).display, "-");

    // Blanks, both quotes, doubled quotes, unquoted labels and a trailing ";".
    l = ParseLayout(tables, " ! checkbox :  0 = 'it''s'; (1) = \"a \"\"b\"\" <c>\" ;2=plain", "1",
                    true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "checkbox");
    // texts keeps each option value as it was written, so "(1)" retains its parentheses, while
    // values holds the evaluated result.
    EXPECT_EQ(l.texts, (Texts{"0", "(1)", "2"}));
    // Without the mark at the start of the layout "<c>" is no insert and stays in the label as it
    // is.
    EXPECT_EQ(l.labels, (Texts{"it's", "a \"b\" <c>", "plain"}));

    // Strings as option values; the reference is matched exactly.
    const CValueString green("green");
    l = ParseLayout(tables, "!radio:\"red\"=\"Red\";\"green\"=\"Green\"", "1", true, &green);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.type, kTypeString);
    // The option type follows the values, here strings; all options of a layout have to share it.
    EXPECT_EQ(l.values, (Texts{"3:red", "3:green"}));
    EXPECT_EQ(l.display, "Green");

    // No options at all.
    l = ParseLayout(tables, "!checkbox:", "1", true, &reference);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.type, kTypeNone);
    EXPECT_TRUE(l.values.empty());
    EXPECT_EQ(l.display, "-");

    // A string expression gives the layout.
    l = ParseLayout(tables, "\"!radio:1='a';2='b'\"", "1", true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "radio");
    EXPECT_EQ(l.labels, (Texts{"a", "b"}));
}

TEST(StringParser, SlidersTakeAThirdEntryWithoutLabel)
{
    CMultiVarTable tables;
    // All three kinds share the rule, and each is run with the three spellings of the third entry.
    for (const char* kind : {"slider", "scrollbar", "radioline"}) {
        const struct {
            const char* third;
            const char* text;  // as it is kept: trimmed, without its ";"
        } thirds[] = {{"5", "5"}, {" 5 ;", "5"}, {"(5);", "(5)"}};
        for (const auto& third : thirds) {
            const std::string text =
                std::string("!") + kind + ":0=\"low\";100=\"high\";" + third.third;
            SCOPED_TRACE(text);
            const Layout l = ParseLayout(tables, text, "1", true);
            EXPECT_EQ(l.error, "");
            EXPECT_EQ(l.kind, kind);
            EXPECT_EQ(l.values, (Texts{"1:0", "1:100", "1:5"}));
            EXPECT_EQ(l.texts, (Texts{"0", "100", third.text}));
            // The third entry gets an empty label, which keeps the three lists at the same length
            // so that one index fits them all.
            EXPECT_EQ(l.labels, (Texts{"low", "high", ""}));
        }
    }
    // Only as the third entry, and only a number.
    EXPECT_EQ(ParseLayout(tables, "!slider:0=\"low\";5", "1", true).error,
              "error in option value starting at 5");
    EXPECT_EQ(ParseLayout(tables, "!slider:0=\"a\";1=\"b\";2=\"c\";5", "1", true).error,
              "error in option value starting at 5");
    EXPECT_EQ(ParseLayout(tables, "!slider:0=\"a\";1=\"b\";\"x\"", "1", true).error,
              "error in option value starting at \"x\"");
}

TEST(StringParser, LayoutsWithInserts)
{
    CMultiVarTable tables;
    // An output item's "<>!text" layout shows its variable through the option list.
    Layout l = ParseLayout(tables, "<>!text:1=\"one\";2=\"two\"", "2", false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "text");
    EXPECT_EQ(l.type, kTypeReal);
    EXPECT_EQ(l.display, "two");
    EXPECT_EQ(l.texts, Texts{"old"});
    l = ParseLayout(tables, "<>!text:1=\"one\"", "\"s\"", false);
    EXPECT_EQ(l.error, "Format not recognized");
    // The kind is set although the string could not be matched to an option, so a caller has to
    // look at the error before using it.
    EXPECT_EQ(l.kind, "text");

    // Otherwise the inserts are evaluated first and the result is the layout.
    l = ParseLayout(tables, "<>!radio:<1|1>=\"a<<\";<2|1>=\"b\"", "1", true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "radio");
    EXPECT_EQ(l.texts, (Texts{"1", "2"}));
    EXPECT_EQ(l.labels, (Texts{"a<", "b"}));
    // The same form of text as in the output case above, but for an input item, so the option list
    // itself is returned instead of a shown value.
    l = ParseLayout(tables, "<>!text:1=\"one\"", "1", true);
    EXPECT_EQ(l.kind, "text");
    EXPECT_EQ(l.labels, Texts{"one"});
    l = ParseLayout(tables, "<><0.01|0.01>", "1", true);
    EXPECT_EQ(l.kind, "number");
    EXPECT_EQ(l.step, 0.01);
    // An output string item with a "<>" layout: no syntax message for the text.
    l = ParseLayout(tables, "<><7|1>", "\"abc\"", false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "number");
    EXPECT_EQ(l.step, 7.0);
    EXPECT_EQ(l.messages, "");
}

// ---- With variables -------------------------------------------------------------------------

namespace {

// One "globals" table with a single record, which holds variables of all four value types along
// with the formats that the tests name instead of writing out.
class StringParserVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tables.AddTable("globals");
        CVarTable& globals = *m_tables.FindTable("globals");
        // The record has to exist before the lambda below stores values in record 0.
        globals.AddRecord();
        // Declares the variable with the type of the value and then stores that value in record 0,
        // so each name is ready to be read.
        const auto add = [&globals](const std::string& name, const CValue& value) {
            globals.AddVariable(name, value);
            globals.SetValueByName(name, 0, value);
        };
        add("price", CValueReal(12.3456));
        add("choice", CValueReal(1.6));
        add("stepvar", CValueReal(0.01));
        add("count", CValueInt(7));
        add("zero", CValueInt(0));
        add("neg", CValueInt(-3));
        add("istep", CValueInt(1));
        add("name", CValueString("Alexander"));
        add("flag", CValueBoolean(true));
        add("fmt", CValueString("!text:1='one';2='two'"));
        // Option formats that show themselves again, once and four times in each label.
        add("self", CValueString("!text:1=\"<|self>\""));
        // Four inserts per label multiply the work at each level: ten levels would already mean
        // 4^10, about a million evaluations. A limit on the depth alone would therefore not keep
        // this text quick.
        add("wide", CValueString("!text:1=\"<|wide><|wide><|wide><|wide>\""));
        // Makes record 0 of "globals" the current one, where the expressions of the tests find
        // their variables.
        m_tables.SetContext1("globals", 0);
    }

    CMultiVarTable m_tables;
};

}  // namespace

TEST_F(StringParserVariables, InsertsOfVariables)
{
    const char* const format = "Format not recognized";
    // For ints the decimals of the step give the least number of digits: 0.01 turns 7 into "07"
    // and 0.001 into "007", and the sign of -3 is not counted, which gives "-03". Inside a label
    // the same int is formatted like a real, so 0.1 gives "7.0". A format variable has to be a
    // real or a string, so the int istep is refused. An unknown name used as a format gives the
    // error without a message, unlike an unknown name in an expression.
    ExpectEvaluations(
        m_tables, {
                      {"<>Profit: <price|0.01> EUR", "Profit: 12.35 EUR", "", ""},
                      {"<><price|1>", "12", "", ""},
                      {"<><price|stepvar>", "12.35", "", ""},
                      // Ints: zero-padded to the decimals of the step, plain for a step of 1 or
                      // more or one that is not positive.
                      {"<><count|1>", "7", "", ""},
                      {"<><count|0.01>", "07", "", ""},
                      {"<><count|0.001>", "007", "", ""},
                      {"<><neg|0.01>", "-03", "", ""},
                      {"<><zero|1>", "0", "", ""},
                      {"<><zero|0.1>", "0", "", ""},
                      {"<><count|0>", "7", "", ""},
                      {"<><count|-1>", "7", "", ""},
                      {"<><count|100>", "7", "", ""},
                      {"<><name|-1>", "Alexander", "", ""},
                      {"<><name|3>", "Ale", "", ""},
                      {"<><flag|0.01>", "TRUE", "", ""},
                      {"<><choice|fmt>", "two", "", ""},
                      {"<><flag|!text:0='no';1='yes'>", "yes", "", ""},
                      {"<><count|!text:count='seven';2='two'>", "seven", "", ""},
                      {"<><choice|!text:1=\"one\";2=\"<|0.1> is two\">", "1.6 is two", "", ""},
                      // Inserts in labels show ints like reals.
                      {"<><1|!text:1=\"<count|0.1>\">", "7.0", "", ""},
                      {"<><1|!text:1='<name|4>'>", "Alex", "", ""},
                      {"<>a<price|1>b<price|istep>c<price|1>", "a12b", format, ""},
                      {"<>a<nothing|1>", "a", "error in expression", "Unknown variable: nothing"},
                      {"<>a<1|!text:1='<nothing|1>'>", "a", format, "Unknown variable: nothing"},
                      {"<>a<1|!text:nothing='x'>", "a", format, "Unknown variable: nothing"},
                      {"<>a<1|nothing>", "a", format, ""},
                  });
    ExpectEvaluations(m_tables, {{"<>[<|0.01>]", "[12.35]", "", ""}}, "price");
    ExpectEvaluations(m_tables,
                      {{"<>[<|0.01>]", "[", "error in expression", "Unknown variable: nothing"}},
                      "nothing");
}

TEST_F(StringParserVariables, FormatsThatShowThemselvesEndInAnError)
{
    // The third text reaches the self-referring format through a literal label, so the bound has
    // to hold wherever the cycle is entered.
    for (const char* text : {"<><1|self>", "<><1|wide>", "<><1|!text:1='<|wide>'>"}) {
        SCOPED_TRACE(text);
        const Shown shown = Evaluate(m_tables, text);
        EXPECT_EQ(shown.error, "Format not recognized");
        // Nothing from the inner levels may remain in the display once the evaluation has failed.
        EXPECT_EQ(shown.display, "");
    }
}

TEST_F(StringParserVariables, CollectVariablesDeclaresWhatTheInsertsRead)
{
    // Starts each call with an empty "globals" table as the collector, while the fixture's tables
    // supply the real variables. What the walk declares in the collector is then the result.
    const auto collect = [this](const std::string& text) {
        CMultiVarTable collector;
        collector.AddTable("globals");
        collector.FindTable("globals")->AddRecord();
        collector.SetContext1("globals", 0);
        CMessageCollector messages;
        CStringParser(text).CollectVariables(collector, m_tables);
        Texts names = collector.FindTable("globals")->GetVariableNames();
        // Sorting makes the comparison independent of the order in which the names were declared.
        std::sort(names.begin(), names.end());
        return names;
    };
    // "<<" is a plain character, so "zero|1>" behind it is text and zero is not collected. The
    // last insert has no expression, but its format still contributes flag.
    EXPECT_EQ(collect("<>a<price|stepvar> <name|3> <<zero|1> <|flag>"),
              (Texts{"flag", "name", "price", "stepvar"}));
    // The walk follows option values, inserts in labels and the formats of those inserts, here
    // down to neg in a list nested within another label.
    EXPECT_EQ(collect("<><choice|!text:count=\"<zero|istep>\";1='<|!radio:2=\"<neg|1>\">'>"),
              (Texts{"choice", "count", "istep", "neg", "zero"}));
    // Unquoted labels run to the next ";".
    EXPECT_EQ(collect("<><choice|!text:1=a<zero|1>;count='b'>"), (Texts{"choice", "count"}));
    EXPECT_EQ(collect("price <price|stepvar>"), Texts{});
    // A text that breaks off ends the walk with what was collected so far.
    EXPECT_EQ(collect("<><price|1> <name|"), (Texts{"name", "price"}));
    // stepvar is left out because the insert is never closed by a ">".
    EXPECT_EQ(collect("<><price|1> <name|stepvar"), (Texts{"name", "price"}));
    // The unknown kind ends the walk, so neither count nor the name in the following insert is
    // reached.
    EXPECT_EQ(collect("<><price|!list:count='x'> <name|1>"), (Texts{"price"}));
    EXPECT_EQ(collect("<><price|!text:count='x"), (Texts{"count", "price"}));
    // Deep nesting is followed only so far.
    std::string deep = "<><price|";
    for (int i = 0; i < 20000; ++i)
        deep += "!text:count='<|";
    EXPECT_EQ(collect(deep), (Texts{"count", "price"}));
}

TEST_F(StringParserVariables, LayoutsOfVariables)
{
    Layout l = ParseLayout(m_tables, "", "name", false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "string");
    EXPECT_EQ(l.step, -1.0);
    // The int 7 serves as the maximum length, as a real step would.
    l = ParseLayout(m_tables, "count", "name", false);
    EXPECT_EQ(l.kind, "string");
    EXPECT_EQ(l.step, 7.0);
    l = ParseLayout(m_tables, "stepvar", "price", true);
    EXPECT_EQ(l.kind, "number");
    EXPECT_EQ(l.step, 0.01);
    // fmt holds a text that begins with "!", so its content is read as the option layout.
    l = ParseLayout(m_tables, "fmt", "choice", true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.kind, "text");
    EXPECT_EQ(l.labels, (Texts{"one", "two"}));
    // name exists and is a string, but its content "Alexander" does not begin with "!". An unknown
    // variable gets the other error below.
    EXPECT_EQ(ParseLayout(m_tables, "name", "choice", true).error,
              "Illegal expression in Layout. Format string must start with \"!\"");
    EXPECT_EQ(ParseLayout(m_tables, "nothing", "choice", true).error,
              "Illegal expression in Layout. Possibly unknown variable or missing \"!\"");

    l = ParseLayout(m_tables, "<>!text:1=\"one\";2=\"two\"", "choice", false);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.display, "two");

    // Option values of variables; the reference picks the nearest.
    const CValueInt reference(6);
    // The reference 6 is 6 away from zero and 1 away from count, which holds 7, so display becomes
    // "all".
    l = ParseLayout(m_tables, "!radio:zero=\"none\";count=\"all\"", "count", true, &reference);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.type, kTypeInt);
    EXPECT_EQ(l.values, (Texts{"2:0", "2:7"}));
    EXPECT_EQ(l.texts, (Texts{"zero", "count"}));
    EXPECT_EQ(l.display, "all");
    // The literal 1 is a real and count is an int. Option types have to be equal, and being both
    // numbers is not enough.
    EXPECT_EQ(ParseLayout(m_tables, "!radio:1=\"a\";count=\"b\"", "count", true).error,
              "Option values with diffent types; 1 and count");
    l = ParseLayout(m_tables, "!radio:1=\"a\";nothing=\"b\"", "count", true);
    EXPECT_EQ(l.error, "error in option value starting at nothing=\"b\"");
    EXPECT_EQ(l.messages, "Unknown variable: nothing");
    // The third entry may be a variable as long as it has the type of the other two; stepvar is a
    // real like the literals 0 and 100.
    l = ParseLayout(m_tables, "!slider:0='low';100='high';stepvar", "price", true);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.values, (Texts{"1:0", "1:100", "1:0.01"}));
    EXPECT_EQ(l.texts.back(), "stepvar");
}
