// The text form of the questionnaire elements: the export of each element against the text
// written from the keyword list, export -> import -> store giving the stored bytes of the
// original, and broken texts with their exact messages and lines.

#include "treatment/storage/ElementBytes.h"
#include "treatment/params/TreatmentTextSupport.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "treatment/questionnaire/Quester.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Takes questionnaire elements out to keyword text and back, and checks both directions. The Rich
// builders make filled elements, whose export is compared with literal text. ImportBlock goes the
// other way: it puts a text into a temporary file and reads it into an element the caller has
// already made with the matching type. The round trip test joins the two halves and compares
// stored bytes as well as text, while the last test feeds in broken blocks and compares the
// message shown, line number included. Elements are built inside each test, so no state passes
// between tests.
class QuesterTextTest : public TreatmentRecordTest {};

// Holds the return value and the shown messages together, so a test can require success without
// messages or failure with an exact one.
struct CImported {
    bool ok = false;
    std::vector<std::string> messages;
};

// Reads the keyword, then the element's block (as the questionnaire's reader does: reset,
// then the element's own import).
CImported ImportBlock(EEXStageTreeItem& element, const std::string& text)
{
    // Locals are destroyed in reverse order, so the import file goes before the directory that
    // holds it, and the message scope ends before the recorder it refers to. Keep this order of
    // declarations.
    CTempDir dir;
    const std::string path = dir.Path("element.txt");
    CTempDir::WriteBytes(path, text);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EEXImportFile file(path);
    std::string keyword;
    // Moves the file past the keyword, because ImportText starts behind it, at the name or the
    // opening bracket. The word is not compared with the element, so the caller must pass an
    // element of the fitting type.
    file.ReadWord(keyword);
    // Without the reset, values from the constructor or an earlier import would remain for every
    // keyword the text leaves out. Tests that import twice into one element depend on it.
    element.ResetForImport();
    CImported result;
    result.ok = element.ImportText(file);
    // Copied out because the recorder ends with this function.
    result.messages = ui.m_shown;
    return result;
}

std::unique_ptr<EEXQuesterItem> RichItem()
{
    auto item = std::make_unique<EEXQuesterItem>();
    // The quotes inside the label make the export write escapes, which the import has to undo.
    item->label = "How \"sure\" are you?";
    item->type = questTypeRadioLine;
    item->variable = "Sure";
    item->longformat = 1;
    item->emptyallowed = 1;
    item->min = -2.5;
    // Large enough to be written with an exponent: the export gives 1e+16, and the import must
    // read that form back.
    item->max = 1e16;
    item->inc = 0.125;
    item->numtextlines = 3;
    item->spacearoundmiddleradiobutton = 4;
    // Has to agree with texts below. The import rebuilds this string from the texts, ending each
    // with \r\n, so two texts give exactly "not at all\r\ncompletely\r\n"; a different string here
    // would not come back from the text.
    item->optionsText = "not at all\r\ncompletely\r\n";
    item->texts = {"not at all", "completely"};
    return item;
}

std::unique_ptr<EEXQuesterQuestionnaire> RichForm()
{
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = "Q one";
    form->title = "About you";
    // Programs travel with line feeds (the text form writes no carriage return into them).
    form->SetProgramText("Participate = if(clients.count() > 0, 1, 0);\nx = 2;");
    // Mixes a percentage and a bare 0 with the sizes left at their defaults, such as 5p, so that
    // several spellings pass through the text unchanged.
    auto ruler = std::make_unique<EEXQuesterRuler>();
    ruler->leftborder = "10%";
    ruler->labelsize = "0";
    form->children.Add(std::move(ruler));
    form->children.Add(RichItem());
    auto output = std::make_unique<EEXQuesterItem>();
    output->type = questTypeNumber;
    // Turns the item into an output, written as input = FALSE; a new item has TRUE.
    output->input = 0;
    output->variable = "Profit";
    form->children.Add(std::move(output));
    auto button = std::make_unique<EEXQuesterButton>();
    button->name = "Continue";
    form->children.Add(std::move(button));
    return form;
}

std::unique_ptr<EEXQuesterAdress> RichAdress()
{
    auto adress = std::make_unique<EEXQuesterAdress>();
    adress->name = "Address";
    // An emptied text must still be exported as "", otherwise the import could not tell it from a
    // text that was never mentioned.
    adress->teltext.clear();
    adress->furtherexpquestiontext = "More experiments?\nSay yes.";
    // The tab after the line feed belongs to the text. It must not be lost as if it were the
    // indentation of the block.
    adress->helptext = "Line one\n\tLine two";
    auto item = std::make_unique<EEXQuesterItem>();
    item->label = "Profit";
    item->type = questTypeNumber;
    item->input = 0;
    item->variable = "FinalProfit";
    // 0.01 has no exact binary value, so the stored bytes agree after a round trip only if the
    // written number reads back as the same double.
    item->inc = 0.01;
    adress->children.Add(std::move(item));
    return adress;
}
}  // namespace

TEST_F(QuesterTextTest, ExportOfEachElement)
{
    // In the file the label reads "How \"sure\" are you?"; the doubled backslashes belong to the
    // C++ literal. The variable and the type stand without quotes, and the flags set to 1 appear
    // as TRUE.
    EXPECT_EQ(ExportElementText(*RichItem()),
              "\nitem{\n"
              "\tlabel = \"How \\\"sure\\\" are you?\";\n"
              "\tvariable = Sure;\n"
              "\ttype = radioline;\n"
              "\tinput = TRUE;\n"
              "\tlongformat = TRUE;\n"
              "\temptyallowed = TRUE;\n"
              "\tmin = -2.5;\n"
              "\tmax = 1e+16;\n"
              "\tinc = 0.125;\n"
              "\tnumtextlines = 3;\n"
              "\tspacearoundmiddleradiobutton = 4;\n"
              "\ttexts{\"not at all\";\"completely\";\n"
              "\t}\n"
              "}");
    // A new item: no variable, no distance, no texts.
    EXPECT_EQ(
        ExportElementText(EEXQuesterItem()),
        "\nitem{\n\tlabel = \"\";\n\ttype = text;\n\tinput = TRUE;\n\tlongformat = FALSE;\n"
        "\temptyallowed = FALSE;\n\tmin = 0;\n\tmax = 1;\n\tinc = 1;\n\tnumtextlines = 1;\n}");
    EXPECT_EQ(ExportElementText(EEXQuesterRuler()),
              "\nruler{\n\tleftborder = 5p;\n\trightborder = 5p;\n\tspace = 7p;\n"
              "\tlabelsize = 61%;\n}");
    EXPECT_EQ(ExportElementText(EEXQuesterButton()), "\nbutton{\n\tname = \"OK\";\n}");

    EEXQuesterQuestionnaire form;
    form.name = "Q1";
    // The program block stands even when it is empty.
    EXPECT_EQ(ExportElementText(form),
              "\nquestionnaire \"Q1\"{\n\ttitle = \"\";\n\tdo{\n\t\t\n\t}\n}");
}

TEST_F(QuesterTextTest, AddressFormExportsItsFourteenTexts)
{
    const std::string text = ExportElementText(*RichAdress());
    // Cuts the text just before the first keyword, leaving only the header. If "\ttitle" were
    // missing, substr would return the whole text and the comparison would fail.
    EXPECT_EQ(text.substr(0, text.find("\ttitle")), "\nadress \"Address\"{\n");
    // In the order of the stored form, the two long texts as texts that may span lines.
    const char* keywords[] = {"title",
                              "firstnametext",
                              "lastnametext",
                              "streettext",
                              "zipcodetext",
                              "locationtext",
                              "teltext",
                              "emailtext",
                              "furtherexpquestiontext",
                              "furtherexpyestext",
                              "furtherexpnotext",
                              "buttontext",
                              "helplabel",
                              "helptext"};
    // Position 0 is a valid start because the export begins with a line feed and the header, so
    // even the first keyword lies beyond it.
    size_t last = 0;
    for (const char* keyword : keywords) {
        // The line feed and single tab tie the match to the form's own level. The lines of the
        // nested item have two tabs and cannot match.
        const size_t at = text.find(std::string("\n\t") + keyword + " = ");
        // Must stop the test: npos is the largest size_t, so a missing keyword would otherwise
        // pass the order check below.
        ASSERT_NE(at, std::string::npos) << keyword;
        EXPECT_GT(at, last) << keyword;
        last = at;
    }
    EXPECT_NE(text.find("\tteltext = \"\";\n"), std::string::npos);
    EXPECT_NE(text.find("\n\titem{\n\t\tlabel = \"Profit\";\n\t\tvariable = FinalProfit;\n"
                        "\t\ttype = number;\n\t\tinput = FALSE;"),
              std::string::npos);
}

TEST_F(QuesterTextTest, ExportImportStoreGivesTheSameBytes)
{
    // make builds the original and fresh an element of the same type to read into. Both return
    // ownership, so nothing is shared between the two sides of the comparison.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<EEXStageTreeItem>()> make;
        std::function<std::unique_ptr<EEXStageTreeItem>()> fresh;
    };
    const Case cases[] = {
        {"rich form", [] { return RichForm(); },
         [] { return std::make_unique<EEXQuesterQuestionnaire>(); }},
        {"new form", [] { return std::make_unique<EEXQuesterQuestionnaire>(); },
         [] { return std::make_unique<EEXQuesterQuestionnaire>(); }},
        {"rich address form", [] { return RichAdress(); },
         [] { return std::make_unique<EEXQuesterAdress>(); }},
        {"new address form", [] { return std::make_unique<EEXQuesterAdress>(); },
         [] { return std::make_unique<EEXQuesterAdress>(); }},
        {"emptied address form",
         [] {
             auto adress = std::make_unique<EEXQuesterAdress>();
             // Gives the state an import starts from instead of the constructed one, so this case
             // shows that the emptied form also comes back as it was.
             adress->ResetForImport();
             return adress;
         },
         [] { return std::make_unique<EEXQuesterAdress>(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EEXStageTreeItem> original = c.make();
        const std::string text = ExportElementBytes(*original);
        std::unique_ptr<EEXStageTreeItem> read = c.fresh();
        const CImported imported = ImportBlock(*read, text);
        EXPECT_TRUE(imported.ok) << c.name;
        EXPECT_TRUE(imported.messages.empty()) << c.name;
        // The stored bytes are compared as well as the text, since a field lost on export would be
        // missing from both texts and go unnoticed there.
        EXPECT_EQ(StoreDocument(*read), StoreDocument(*original)) << c.name;
        EXPECT_EQ(ExportElementBytes(*read), text) << c.name;
    }
}

TEST_F(QuesterTextTest, ImportSpecialCases)
{
    // The name is taken as it stands between the quotes: the escape stays.
    EEXQuesterQuestionnaire form;
    ASSERT_TRUE(ImportBlock(form, "questionnaire \"a\\\"b\" { }").ok);
    EXPECT_EQ(form.name, "a\\\"b");
    // The same form is read again. An unquoted name runs up to the bracket: blanks around it are
    // dropped, the one inside "plain name" stays.
    ASSERT_TRUE(ImportBlock(form, "questionnaire   plain name  {title=\"T\";}").ok);
    EXPECT_EQ(form.name, "plain name");
    EXPECT_EQ(form.title, "T");
    EXPECT_NE(form.GetParsedProgram(), nullptr);  // the empty program

    // An item without "numtextlines" has 11 text lines; its texts become the options text.
    EEXQuesterItem item;
    ASSERT_TRUE(ImportBlock(item, "item { texts { \"a\"; \"b\"; } }").ok);
    EXPECT_EQ(item.numtextlines, 11);
    EXPECT_EQ(item.texts, (Texts{"a", "b"}));
    // Each text is followed by \r\n, the last one too.
    EXPECT_EQ(item.optionsText, "a\r\nb\r\n");
    ASSERT_TRUE(ImportBlock(item, "item { texts { } }").ok);
    EXPECT_TRUE(item.texts.empty());

    // A ruler keeps its pixels; the address form its items.
    EEXQuesterRuler ruler;
    // Set by hand to a number that does not follow from 3p, so a recalculation during the import
    // would show.
    ruler.leftborderPixels = 33;
    ASSERT_TRUE(ImportBlock(ruler, "ruler { leftborder = 3p; }").ok);
    EXPECT_EQ(ruler.leftborder, "3p");
    // The text has no rightborder, so the field is left empty and does not return to the 5p of a
    // new ruler.
    EXPECT_EQ(ruler.rightborder, "");
    EXPECT_EQ(ruler.leftborderPixels, 33);
}

TEST_F(QuesterTextTest, BrokenTextsAndTheirMessages)
{
    struct Case {
        const char* keyword;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"item", "item {\n type = list;\n}", "ERROR on line 2: unknown type option: list"},
        {"item", "item {\n texts \"a\";\n}",
         "ERROR on line 1: text option must be placed in curly brackets."},
        {"item", "item {\n texts { \"a\" \"b\"; }\n}",
         "ERROR on line 2: text options must be separated by semicolons."},
        {"item", "item {\n texts { a; }\n}",
         "ERROR on line 2: text option not readable (possibly due to missing \")."},
        {"item", "item {\n colour = red;\n}", "ERROR on line 1: Unknown identifier: colour"},
        {"item", "item {\n input = maybe;\n}", "ERROR on line 2: value cannot be read: input"},
        {"item", "item {\n min = x;\n}", "ERROR on line 2: value cannot be read: min"},
        {"questionnaire", "questionnaire \"Q\" {\n do { x = ; }\n}",
         "ERROR on line 1: Syntax error in program."},
        {"questionnaire", "questionnaire \"Q\" {\n adress \"A\" { }\n}",
         "ERROR on line 1: Unknown identifier: adress"},
        {"adress", "adress \"A\" {\n ruler { }\n}", "ERROR on line 1: Unknown identifier: ruler"},
        {"adress", "adress \"A\" {\n title = T;\n}",
         "ERROR on line 2: value cannot be read: title"},
        {"ruler", "ruler {\n width = 5p;\n}", "ERROR on line 1: Unknown identifier: width"},
        {"button", "button {\n label = \"x\";\n}", "ERROR on line 1: Unknown identifier: label"},
    };
    for (const Case& c : cases) {
        // The type is chosen from the row's keyword, not from its text. A row for another kind of
        // element needs its own branch, because the last else makes a button.
        std::unique_ptr<EEXStageTreeItem> element;
        const std::string keyword = c.keyword;
        if (keyword == "item")
            element = std::make_unique<EEXQuesterItem>();
        else if (keyword == "questionnaire")
            element = std::make_unique<EEXQuesterQuestionnaire>();
        else if (keyword == "adress")
            element = std::make_unique<EEXQuesterAdress>();
        else if (keyword == "ruler")
            element = std::make_unique<EEXQuesterRuler>();
        else
            element = std::make_unique<EEXQuesterButton>();
        const CImported imported = ImportBlock(*element, c.text);
        EXPECT_FALSE(imported.ok) << c.text;
        // Stops before back() is called on an empty vector, which is undefined. Only the last
        // message is compared, so a row may show others before it.
        ASSERT_FALSE(imported.messages.empty()) << c.text;
        EXPECT_EQ(imported.messages.back(), c.message) << c.text;
    }
}
