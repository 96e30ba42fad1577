// The treatment text: the export of a default treatment as bytes, the round trip of a rich
// treatment, the errors of broken texts with their lines, and the edge cases of the keywords,
// options and children both ways.

#include "ScopedLanguage.h"
#include "TreatmentTextSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Languages.h"
#include "core/objects/TreePosition.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {
class TreatmentTextTest : public ::testing::Test {
protected:
    // English holds for the whole of each test, because the expected messages ("Unknown type:
    // foo") and default texts ("Remaining time [sec]:") are spelled in it. A test that needs
    // another language declares its own object on top, as the byte comparison of the default
    // export does with German.
    CScopedLanguage m_language{languageEnglish};
};

// A treatment text of one background block with the given contents, and what follows it.
std::string InBackground(const std::string& contents, const std::string& after = {})
{
    return "treatment \"t\"{\n\tbackground{\n" + contents + "\n\t}\n" + after + "}\n";
}

// The default treatment, numbered as every imported one is.
std::unique_ptr<CGameParam> NumberedDefault()
{
    auto treatment = std::make_unique<CGameParam>();
    treatment->GetGenParam().AssignIds();
    return treatment;
}

const EEXStage& StageAt(const CGameParam& treatment, int index)
{
    // The cast is unchecked and the result is dereferenced at once: the index must exist, and the
    // list must hold nothing but stages. The reference points into the treatment, so the treatment
    // has to outlive it.
    return *static_cast<const EEXStage*>(treatment.GetGenParam().m_stages.GetItem(index));
}

// The first box of the active screen of the first stage.
template <class T>
const T& FirstBox(const CGameParam& treatment)
{
    // The cast gives null when the box is of another class. The function then throws, as it has no
    // reference to return; gtest reports the exception as a failure of the running test, and the
    // tests after it still run. The reference stays valid only as long as the treatment.
    const auto* box =
        dynamic_cast<const T*>(StageAt(treatment, 0).m_activeScreen.m_boxes.GetItem(0));
    if (!box)
        throw std::runtime_error("the first box is of another class");
    return *box;
}

// A text with one stage whose active screen holds the given boxes.
std::string StageWithBoxes(const std::string& boxes)
{
    return "treatment \"t\"{\n\tstage \"s\"{\n\t\tscreen action{\n" + boxes + "\n\t\t}\n\t}\n}\n";
}

// The import of text, expecting success without any message.
std::unique_ptr<CGameParam> ImportOk(const std::string& text)
{
    // The checks are EXPECT and not ASSERT, since gtest's fatal assertions need a function that
    // returns void. After a failed import the treatment is therefore still handed on, and the test
    // that called goes on with whatever was read up to the error.
    CImportResult result = ImportTreatmentBytes(text);
    EXPECT_TRUE(result.ok) << text;
    EXPECT_TRUE(result.messages.empty()) << (result.messages.empty() ? "" : result.messages[0]);
    return std::move(result.treatment);
}
}  // namespace

// ---- The export as bytes ------------------------------------------------------------------------

// Written from the writer's rules: "treatment", the title, the background with the nine standard
// tables, the numbers and the rules, the header screen and the waiting screen; the roles; the
// one period with its one subject. Line feeds are CR LF on disk, texts of the language chosen.
TEST_F(TreatmentTextTest, DefaultTreatmentExportIsTheFixture)
{
    // Declared before the treatment is built and exported at the end of the test, so both steps
    // run under German. The keywords and the box names "Header" and "Text" do not follow the
    // language; the sentences and button texts shown to subjects do.
    CScopedLanguage german(languageGerman);
    const std::string expected =
        "treatment \"Default\"{\n"
        "\tbackground{\n"
        "\t\ttable globals{\n\t\t}\n"
        "\t\ttable subjects{\n\t\t}\n"
        "\t\ttable summary{\n\t\t}\n"
        "\t\ttable contracts{\n\t\t}\n"
        "\t\ttable clients{\n\t\t}\n"
        "\t\ttable treatments{\n\t\t}\n"
        "\t\ttable logfile{\n\t\t}\n"
        "\t\ttable sessionglobals{\n\t\t}\n"
        "\t\ttable participations{\n\t\t}\n"
        "\t\tnumsubjects = 1;\n"
        "\t\tnumgroups = 1;\n"
        "\t\tnumpracticeperiods = 0;\n"
        "\t\tnumactualperiods = 1;\n"
        "\t\texchangerate = 1;\n"
        "\t\tstartendowment = 0;\n"
        "\t\tshowupfee = 0;\n"
        "\t\tnoAutoscope = FALSE;\n"
        "\t\tfirstBoxesOnTop = FALSE;\n"
        "\t\tshowupfeeawaytext = \"Sie haben Verlust gemacht. Wollen Sie das Startgeld einsetzen, "
        "um diesen Verlust zu decken?\";\n"
        "\t\tshowupfeeawayyestext = \"Ja\";\n"
        "\t\tshowupfeeawaynotext = \"Nein\";\n"
        "\t\tmoneyawaytext = \"Sie haben Verlust gemacht. Wollen Sie weiterfahren?\";\n"
        "\t\tmoneyawayyestext = \"Ja\";\n"
        "\t\tmoneyawaynotext = \"Nein\";\n"
        "\t\tbancruptwaittext = \"Bitte warten Sie bis Ihr Computer wieder freigegeben wird.\";\n"
        "\t\tscreen action{\n"
        "\t\t\tusesbg = TRUE;\n"
        "\t\t\twithalertscreen = FALSE;\n"
        "\t\t\tnoalertscreen = FALSE;\n"
        "\t\t\theaderbox \"Header\"{\n"
        "\t\t\t\thasframe = TRUE;\n"
        "\t\t\t\theight = 10%;\n"
        "\t\t\t\ttop = 0p;\n"
        "\t\t\t\tcuttop = TRUE;\n"
        "\t\t\t\tshowPeriods = TRUE;\n"
        "\t\t\t\tshowNumPeriods = TRUE;\n"
        "\t\t\t\tperiodtext = \"Periode\";\n"
        "\t\t\t\tperiodoftext = \"von\";\n"
        "\t\t\t\tpracticeperiodprefix = \"Probe \";\n"
        "\t\t\t\tshowtime = TRUE;\n"
        "\t\t\t\ttimestr = \"Verbleibende Zeit [sec]:\";\n"
        "\t\t\t\tpleasedecidetext = \"Bitte entscheiden Sie sich jetzt!\";\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t\tscreen wait{\n"
        "\t\t\tusesbg = TRUE;\n"
        "\t\t\twithalertscreen = FALSE;\n"
        "\t\t\tnoalertscreen = FALSE;\n"
        "\t\t\tstandardbox \"Text\"{\n"
        "\t\t\t\thasframe = TRUE;\n"
        "\t\t\t\tbuttonposition = BOTTOMRIGHT;\n"
        "\t\t\t\tbuttonsequence = HORIZONTAL;\n"
        "\t\t\t\titem{\n"
        "\t\t\t\t\tlabel = \"Bitte warten Sie, bis das Experiment weitergeht.\";\n"
        "\t\t\t\t}\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t}\n"
        "\troles{\n"
        "\t\trole \"S 1\"{\n"
        "\t\t}\n"
        "\t}\n"
        "\tperiod \"1\"{\n"
        "\t\tprompt = \"\";\n"
        "\t\tsubject 1{\n"
        "\t\t\tname = \"\";\n"
        "\t\t\tgroup = 1;\n"
        "\t\t}\n"
        "\t}\n"
        "}";
    // The expected text is written with LF and converted as a whole, and the comparison is of the
    // raw bytes. ExportTreatmentText would hide a wrong line end, because it turns CR LF into LF
    // first. The text ends with the closing brace, with no line end after it.
    EXPECT_EQ(ExportTreatmentBytes(CGameParam(), "Default"), WithCrLf(expected));
}

TEST_F(TreatmentTextTest, DefaultTreatmentReadsBackAsTheDefault)
{
    // The original is numbered before it is described, since the import numbers what it reads;
    // both sides of the comparison are then in the same state.
    const std::unique_ptr<CGameParam> original = NumberedDefault();
    const std::unique_ptr<CGameParam> imported = ImportOk(ExportTreatmentBytes(*original));
    EXPECT_EQ(DescribeTreatment(*imported), DescribeTreatment(*original));
    // A text of LF line ends reads alike.
    const std::unique_ptr<CGameParam> fromLf = ImportOk(ExportTreatmentText(*original));
    EXPECT_EQ(DescribeTreatment(*fromLf), DescribeTreatment(*original));
}

// ---- The round trip -----------------------------------------------------------------------------

TEST_F(TreatmentTextTest, RichTreatmentComesBackElementByElement)
{
    const std::unique_ptr<CGameParam> original = MakeRichTreatment();
    const std::string text = ExportTreatmentBytes(*original);
    const std::unique_ptr<CGameParam> imported = ImportOk(text);
    const CElementFields expected = DescribeTreatment(*original);
    const CElementFields actual = DescribeTreatment(*imported);
    // Compared field by field and not as one whole, so that a failure names the field that was
    // lost or changed instead of printing two complete treatments.
    for (const auto& [name, value] : expected) {
        auto found = actual.find(name);
        if (found == actual.end())
            ADD_FAILURE() << "missing after import: " << name;
        else
            EXPECT_EQ(found->second, value) << name;
    }
    // The loop above sees only fields that the original has. A field that exists in the imported
    // treatment alone, such as those of an element read twice, shows up only in this count.
    EXPECT_EQ(actual.size(), expected.size());
    // The second export is the first, and so is the export after a second import: program
    // texts do not grow.
    EXPECT_EQ(ExportTreatmentBytes(*imported), text);
    EXPECT_EQ(ExportTreatmentBytes(*ImportOk(ExportTreatmentBytes(*imported))), text);
}

// The values that a text left out or could not read before come back as they were.
TEST_F(TreatmentTextTest, WhatTheExportWritesTheImportReads)
{
    const std::unique_ptr<CGameParam> original = MakeRichTreatment();
    const std::string text = ExportTreatmentText(*original);
    // Empty options whose new element has a default are written as empty lines.
    for (const char* line :
         {"\t\ttimeout = ;\n", "\t\t\ttable = ;\n", "\t\t\t\tnumrecords = ;\n",
          "\t\t\t\tcondition = ;\n", "\t\t\t\toutputtext = \"\";\n", "\t\t\t\txleft = ;\n",
          "\t\t\t\t\t\t\tsize = ;\n", "\t\t\t\t\t\t\t\ttextcolor = ;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // These are looked for without their indentation, so they match at any depth. The line feed in
    // "multimediacontent\n" is part of the check: the word stands alone, with neither a value nor
    // a semicolon, and the import refuses it when a value follows.
    for (const char* line :
         {"numrecords = NumOffers + 1;", "startendowment = 1e+15;", "showupfee = 2.5e+20;",
          "firstrowheight = 1e+15;", "slidesequence \"Slide Sequence\"{",
          "displaycondition = Period >= 1 & Role == \"a;b\";", "multimediacontent\n",
          "role \"Seller \\\"B\\\"\"{", "group = 0;"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    const std::unique_ptr<CGameParam> imported = ImportOk(text);
    const EEXStage& stage = StageAt(*imported, 0);
    // A new stage has a timeout of 30. Had the export left the empty option out, the import would
    // keep that 30, so the line "timeout = ;" is what carries the emptiness across. An empty
    // timeout also has no parsed expression, which the next check covers.
    EXPECT_EQ(stage.GetTimeout(), "");
    EXPECT_EQ(stage.GetParsedTimeout(), nullptr);
    // The same rule for a program: a new one belongs to the table subjects, so an empty table
    // comes back only because "table = ;" was written.
    EXPECT_EQ(static_cast<const EEXProgram*>(stage.m_programs.GetItem(0))->table, "");
    // This program ends with a line feed and the background's program, checked next, does not. The
    // export puts the closing brace on a line of its own in both cases, so the reader has to tell
    // the text's own last line feed from the one added for the brace.
    EXPECT_EQ(static_cast<const EEXProgram*>(stage.m_programs.GetItem(0))->GetProgramText(),
              "Offer = 0;\n");
    EXPECT_EQ(static_cast<const EEXProgram*>(imported->GetGenParam().m_programs.GetItem(0))
                  ->GetProgramText(),
              "Price = 10;\nNumOffers = 0;");
    // The text holds 1e+15, so the reader has to accept an exponent with a sign. The exact
    // comparison is sound, because a double holds 1e15 without rounding.
    EXPECT_EQ(imported->GetGenParam().startendowment, 1e15);
    EXPECT_EQ(imported->GetRoles().GetAt(1)->GetName(), "Seller \"B\"");
    EXPECT_EQ(imported->GetParamTable().GetCell(0, 0)->GetGroup(), 0);
}

TEST_F(TreatmentTextTest, TitleWithBracesDoesNotConfuseTheImport)
{
    const std::unique_ptr<CGameParam> original = MakeRichTreatment();
    const std::string text = ExportTreatmentBytes(*original, "Market {2} \"final\" {");
    // A search backwards from position 0 can match only at position 0, so this asks whether the
    // text starts with the given line. Quotes in the title are escaped and braces are not; the
    // import therefore has to find the treatment's opening brace after the closing quote and not
    // take the first one it meets inside the title.
    EXPECT_EQ(text.rfind("treatment \"Market {2} \\\"final\\\" {\"{\r\n", 0), 0u);
    EXPECT_EQ(DescribeTreatment(*ImportOk(text)), DescribeTreatment(*original));
}

TEST_F(TreatmentTextTest, OpenNumberOfSubjectsExportsAndReadsItsOneColumn)
{
    CGameParam original;
    // The value -1 stands for an open number of subjects. The table still has one column, which is
    // written as subject 1, and the import must give back -1 and not the 1 that the number of
    // columns suggests. Other negative numbers are refused: -2 is among the broken texts below.
    original.GetGenParam().numsubjects = -1;
    // Setting the count alone does not shape the table. This call has to come after the count is
    // set and before a cell is used.
    original.AdjustParamTable();
    original.GetParamTable().GetCell(0, 0)->SetGroup(1);
    original.GetParamTable().GetCell(0, 0)->SetName("anyone");
    const std::string text = ExportTreatmentText(original);
    EXPECT_NE(text.find("\t\tsubject 1{\n\t\t\tname = \"anyone\";"), std::string::npos);
    const std::unique_ptr<CGameParam> imported = ImportOk(text);
    EXPECT_EQ(imported->GetNumTableSubjects(), -1);
    EXPECT_EQ(imported->GetParamTable().GetCell(0, 0)->GetName(), "anyone");
}

// ---- Broken texts -------------------------------------------------------------------------------

TEST_F(TreatmentTextTest, BrokenTextsReportTheirFirstErrorWithItsLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string stage = "treatment \"t\"{\n\tstage \"s\"{\n";
    std::string tooManyStages = "treatment {\n";
    for (int i = 0; i <= 257; ++i)
        tooManyStages += "stage \"s" + std::to_string(i) + "\" {}\n";
    std::string tooDeep = StageWithBoxes("");
    tooDeep = "treatment{ stage \"s\" { screen action {\n";
    for (int i = 0; i < 1000; ++i)
        tooDeep += "containerbox \"c\" {";
    // Each message is compared whole, line number included, so the line follows from the helper
    // that wraps the contents. The two size cases fail at different points: 1000 subjects by 2000
    // periods make 2,000,000 cells, which is refused as an unreadable value, while 16 by 65536
    // make 1,048,576, which pass that check and are refused only when the table has to grow.
    const Case cases[] = {
        // A word that begins a line reports the line where the item before it ended.
        {"unknown type", "treatment \"t\"{\n\n\tfoo\n}", "ERROR on line 1: Unknown type: foo"},
        {"unknown identifier", InBackground("\t\tnumsubject = 2;"),
         "ERROR on line 3: Unknown identifier: numsubject"},
        {"negative subjects", InBackground("\t\tnumsubjects = -2;"),
         "ERROR on line 3: value cannot be read: numsubjects"},
        {"huge subjects", InBackground("\t\tnumsubjects = 70000;"),
         "ERROR on line 3: value cannot be read: numsubjects"},
        {"too many cells", InBackground("\t\tnumsubjects = 1000;\n\t\tnumactualperiods = 2000;"),
         "ERROR on line 4: value cannot be read: numactualperiods"},
        // Within the shape, but the table would grow by more than a stored treatment may.
        {"a table too large to grow to",
         InBackground("\t\tnumsubjects = 16;\n\t\tnumactualperiods = 65536;"),
         "ERROR on line 4: parameter table too large"},
        {"no groups", InBackground("\t\tnumgroups = 0;"),
         "ERROR on line 3: value cannot be read: numgroups"},
        {"negative periods", InBackground("\t\tnumactualperiods = -1;"),
         "ERROR on line 3: value cannot be read: numactualperiods"},
        {"more skipped than actual periods", InBackground("\t\tnumpracticeperiods = -3;"),
         "ERROR on line 3: value cannot be read: numpracticeperiods"},
        {"missing =", InBackground("\t\tnumgroups 2;"),
         "ERROR on line 3: missing = after: numgroups"},
        {"missing ;", InBackground("\t\tnoAutoscope = TRUE\n\t\tfirstBoxesOnTop = TRUE;"),
         "ERROR on line 3: missing semicolon after: noAutoscope"},
        {"too many stages", tooManyStages,
         "ERROR on line 258: A treatment can contain at most 257 stages."},
        {"screen of the background", InBackground("\t\tscreen other{}"),
         "ERROR on line 3: Unknown identifier: screen"},
        {"screen of a stage", stage + "\t\tscreen other{}\n\t}\n}",
         "ERROR on line 3: Unknown option for screen type: other"},
        {"parse problem", stage + "\t\tsingleentry = TRUE;\n\t\t= 5;\n\t}\n}",
         "ERROR on line 3: parse problem"},
        {"no brace", stage + "\t\tprogram", "ERROR on line 2: leading bracket { not found"},
        {"words before the brace", stage + "\t\tprogram globals {}\n\t}\n}",
         "ERROR on line 2: Unknown Option before {"},
        {"keyword value", StageWithBoxes("standardbox \"b\"{\nbuttonposition = LEFT;\n}"),
         "ERROR on line 5: unknown option in buttonposition"},
        {"timeout type", stage + "\t\ttimeouttype = sometimes;\n\t}\n}",
         "ERROR on line 3: unknown option in timeouttype"},
        {"checker condition", stage + "\t\tscreen action{\n\t\t\tchecker{ condition = 1 +; }",
         "ERROR on line 4: Syntax error in expression"},
        {"program condition", stage + "\t\tprogram{\n\t\t\tcondition = a >;\n\t\t}",
         "ERROR on line 3: Syntax error in condition"},
        {"program code", stage + "\t\tprogram{\n\t\t\tdo{\n\t\t\t\tx = ;\n\t\t\t}\n\t\t}",
         "ERROR on line 3: Syntax error in program."},
        {"boolean", StageWithBoxes("helpbox \"h\"{\nhasframe = yes;\n}"),
         "ERROR on line 5: value cannot be read: hasframe"},
        {"content with a value", StageWithBoxes("multimediabox \"m\"{\nmultimediacontent = x;\n}"),
         "ERROR on line 5: parse problem"},
        {"axis type case", StageWithBoxes("plotbox \"p\"{\nxaxistype = Linear;\n}"),
         "ERROR on line 5: unknown option in xaxistype"},
        {"two keys", StageWithBoxes("plotbox \"p\"{\nplotinput \"i\"{\nkey = \"kk\";\n}\n}"),
         "ERROR on line 6: unknown option in key"},
        {"plotitem", StageWithBoxes("plotbox \"p\"{\nplotitem \"i\"{}\n}"),
         "ERROR on line 4: Unknown identifier: plotitem"},
        {"nested too deeply", tooDeep,
         "ERROR on line 2: The text is nested too deeply (more than 1000 levels)"},
        {"word in roles", "treatment {\nroles{\n\tprompt = \"x\";\n}\n}",
         "ERROR on line 2: The \"roles\"-part can only contain \"role\"s."},
        {"role without quotes", "treatment {\nroles{\n\trole S 1{}\n}\n}",
         "ERROR on line 3: Missing rolename"},
        {"more roles than subjects", "treatment {\nroles{\n\trole \"a\"{}\n\trole \"b\"{}\n}\n}",
         "ERROR on line 4: Rolenumber must not be greater than the number of subjects."},
        {"word in a role", "treatment {\nroles{\n\trole \"a\"{\n\t\tprompt = \"x\";\n\t}\n}\n}",
         "ERROR on line 3: Unknown identifier: prompt"},
        {"period without quotes", "treatment {\nperiod 1{}\n}",
         "ERROR on line 2: Missing periodname"},
        {"period P", "treatment {\nperiod \"P\"{}\n}",
         "ERROR on line 2: Illegal periodname (must be number or \"P\" or \"Trial \" followed by "
         "number)"},
        {"period 0", "treatment {\nperiod \"0\"{}\n}",
         "ERROR on line 2: periodnumber must be positive."},
        {"period 2 of 1", "treatment {\nperiod \"2\"{}\n}",
         "ERROR on line 2: periodnumber must not be greater than the number of periods."},
        {"practice period of none", "treatment {\nperiod \"Trial 1\"{}\n}",
         "ERROR on line 2: periodnumber must not be greater than the number of periods."},
        {"word in a period", "treatment {\nperiod \"1\"{\n\tgroup = 2;\n}\n}",
         "ERROR on line 2: Illegal parameter in  period."},
        {"subject 0", "treatment {\nperiod \"1\"{\n\tsubject 0{}\n}\n}",
         "ERROR on line 3: subject number must be positive."},
        {"subject without number", "treatment {\nperiod \"1\"{\n\tsubject {}\n}\n}",
         "ERROR on line 3: subject number must be positive."},
        {"subject 2 of 1", "treatment {\nperiod \"1\"{\n\tsubject 2{}\n}\n}",
         "ERROR on line 3: subject number must not be greater than the number of subjects."},
        {"word in a subject", "treatment {\nperiod \"1\"{\n\tsubject 1{\n\t\tprompt = \"\";\n}}}",
         "ERROR on line 3: Unknown identifier: prompt"},
        {"cell program", "treatment {\nperiod \"1\"{\n\tsubject 1{\n\t\tdo{ x = ; }\n}}}",
         "ERROR on line 3: Syntax error in program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CImportResult result = ImportTreatmentBytes(c.text);
        EXPECT_FALSE(result.ok);
        // Fatal, because back() on an empty vector is undefined. It ends the whole test, so the
        // cases after this one do not run.
        ASSERT_FALSE(result.messages.empty());
        // The error has to be the last message. Others may come before it, but nothing may be
        // shown once reading has stopped.
        EXPECT_EQ(result.messages.back(), c.message);
        int errors = 0;
        // Counts the messages that start with the 14 characters of "ERROR on line "; the
        // comparison gives a bool, added as 0 or 1. Exactly one is expected: an import stops at
        // its first error and does not go on to report what follows from it.
        for (const std::string& message : result.messages)
            errors += message.compare(0, 14, "ERROR on line ") == 0;
        EXPECT_EQ(errors, 1);
    }
}

// A damaged text ends with at most one error and leaves a treatment that writes and reads again.
TEST_F(TreatmentTextTest, DamagedTextsEndCleanly)
{
    const std::string text = ExportTreatmentBytes(*MakeRichTreatment());
    // With a fixed seed the generator's sequence is laid down by the C++ standard, and it is
    // reduced with % instead of a library distribution, whose results may differ between
    // implementations. A damaged text that fails once is thus made again in every run over the
    // same export.
    std::mt19937 random(17);
    std::vector<std::string> damaged;
    // Cuts the text at evenly spaced places, starting with the empty text. For 10,000 bytes the
    // step is 10,000 / 50 + 1 = 201, which gives 50 beginnings, the last of 9,849 bytes. The + 1
    // keeps the step above zero for a text of fewer than 50 bytes, where the loop would otherwise
    // not end.
    for (size_t cut = 0; cut < text.size(); cut += text.size() / 50 + 1)
        damaged.push_back(text.substr(0, cut));
    // Mostly characters that carry the structure of the text, so that a single change can open,
    // close or split an element, along with a zero byte and one that never occurs in UTF-8. As an
    // array of single characters it has no terminator, and sizeof is the number of choices.
    const char kBytes[] = {'{', '}', ';', '=', '"', '\\', '\n', ' ', 'x', '1', '-', '\0', '\xff'};
    for (int i = 0; i < 60; ++i) {
        std::string copy = text;
        // Up to three bytes change, not always three: a place can be drawn twice, and a byte can
        // be replaced by itself.
        for (int k = 0; k < 3; ++k)
            copy[random() % copy.size()] = kBytes[random() % sizeof kBytes];
        damaged.push_back(copy);
    }
    for (const std::string& bytes : damaged) {
        const CImportResult result = ImportTreatmentBytes(bytes);
        int errors = 0;
        for (const std::string& message : result.messages)
            errors += message.compare(0, 14, "ERROR on line ") == 0;
        // The damage may be harmless, for instance inside a quoted name, so success is allowed.
        // What must hold is the link between the two: a failed import has shown exactly one error
        // and a successful one none.
        EXPECT_EQ(errors, result.ok ? 0 : 1);
        // The treatment is used whether or not its import succeeded, so a failed import must hand
        // one over too. The result of reading it again is not looked at; the step passes if
        // writing and reading come to an end.
        ImportTreatmentBytes(ExportTreatmentBytes(*result.treatment));
    }
}

// ---- Reading: the edge cases of the keywords, options and children ------------------------------

TEST_F(TreatmentTextTest, TextsWithoutContentsLeaveTheDefaultTreatment)
{
    const CElementFields expected = DescribeTreatment(*NumberedDefault());
    // A text without any brace and a treatment that is never closed both count as successful
    // imports without a message, which ImportOk checks. This is also why a test that reads a file
    // must make sure that the text is not empty.
    for (const std::string text : {"", "no brace at all", "treatment \"t\" {}", "treatment{"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DescribeTreatment(*ImportOk(text)), expected);
    }
}

TEST_F(TreatmentTextTest, PeriodNamesAddressTheirRows)
{
    const std::string background =
        "\t\tnumsubjects = 2;\n\t\tnumpracticeperiods = 2;\n"
        "\t\tnumactualperiods = 3;";
    const std::unique_ptr<CGameParam> treatment =
        ImportOk("treatment {\n\tbackground{\n" + background +
                 "\n\t}\n"
                 "\tperiod \"P2\"{ prompt = \"second practice\"; }\n"
                 "\tperiod \"Trial 1\"{ subject 2{ group = 7; } }\n"
                 "\tperiod \"2\"{ prompt = \"second actual\"; do{ x = 1; } }\n"
                 "\tperiod \"3\"{ subject 1{ name = \"first\"; group = 0; }\n"
                 "\t\tsubject 2{ group = -4; } }\n"
                 "}");
    // Rows hold the practice periods first and the actual ones after them. With 2 practice
    // periods, "Trial 1" is row 0 and "P2" row 1, while actual period n is row 2 + n - 1: "2" is
    // row 3 and "3" is row 4. Columns count from 0 as well, so subject 2 is column 1.
    EXPECT_EQ(treatment->GetPeriodParams().GetAt(1)->m_prompt, "second practice");
    EXPECT_EQ(treatment->GetParamTable().GetCell(0, 1)->GetGroup(), 7);
    EXPECT_EQ(treatment->GetPeriodParams().GetAt(3)->m_prompt, "second actual");
    // The blank after the opening brace is dropped and the one before the closing brace stays, so
    // "do{ x = 1; }" gives a text that ends in a blank.
    EXPECT_EQ(treatment->GetPeriodParams().GetAt(3)->GetProgram(), "x = 1; ");
    EXPECT_EQ(treatment->GetParamTable().GetCell(4, 0)->GetName(), "first");
    // Group 0 is a group; a negative group is ignored.
    EXPECT_EQ(treatment->GetParamTable().GetCell(4, 0)->GetGroup(), 0);
    EXPECT_EQ(treatment->GetParamTable().GetCell(4, 1)->GetGroup(), 1);
}

TEST_F(TreatmentTextTest, RolesAreTakenInOrderWithTheirNames)
{
    // Roles are matched by position, not by name. The second entry is called "S 1", like the
    // default name of the first role, yet it names the second one. The third role is not in the
    // text and keeps its default name "S 3".
    const std::unique_ptr<CGameParam> treatment = ImportOk(InBackground(
        "\t\tnumsubjects = 3;", "roles{ role \"Seller\"{ do{ a = 1; } } role \"S 1\"{} }"));
    EXPECT_EQ(treatment->GetRoles().GetAt(0)->GetName(), "Seller");
    EXPECT_EQ(treatment->GetRoles().GetAt(0)->GetProgram(), "a = 1; ");
    EXPECT_EQ(treatment->GetRoles().GetAt(1)->GetName(), "S 1");
    EXPECT_EQ(treatment->GetRoles().GetAt(2)->GetName(), "S 3");
}

TEST_F(TreatmentTextTest, StandardTablesAreMergedOtherTablesAppended)
{
    const std::unique_ptr<CGameParam> treatment = ImportOk(InBackground(
        "\t\ttable subjects{ uses = \"Offer, string Name\"; lifetime = SESSION; }\n"
        "\t\ttable market{ lifetime = TREATMENT; execute = WITHLAST; uses = \"int n\"; }"));
    const EEXStageTreeItemArray& tables = treatment->GetGenParam().m_tables;
    // Nine standard tables and the one new table make ten. The block for subjects changes the
    // entry that is already at index 1 instead of adding another, and market goes behind the
    // standard tables at index 9. The count is fatal because the items are used by index below.
    ASSERT_EQ(tables.GetSize(), 10);
    const auto& subjects = *static_cast<const EEXDatabaseInfo*>(tables.GetItem(1));
    EXPECT_EQ(subjects.m_name, "subjects");
    EXPECT_EQ(subjects.GetUses(), "Offer, string Name");
    // A name may have a type in front of it, which is not part of the name: "Offer, string Name"
    // declares Offer and Name.
    EXPECT_EQ(subjects.GetDeclaredNames(), (std::vector<std::string>{"Offer", "Name"}));
    EXPECT_EQ(subjects.lifetime, lifetimeSession);  // the text has the last word
    // Still the standard table that the treatment was created with: options from the text are put
    // into it, and it does not become a removable table of the user.
    EXPECT_EQ(subjects.m_isRemovable, 0);
    const auto& market = *static_cast<const EEXDatabaseInfo*>(tables.GetItem(9));
    EXPECT_EQ(market.m_name, "market");
    EXPECT_EQ(market.lifetime, lifetimeTreatment);
    EXPECT_EQ(market.execute, executeWithLast);
    EXPECT_EQ(market.GetDeclaredTypes(), (std::vector<std::string>{"int"}));
}

TEST_F(TreatmentTextTest, BoxesStartFromEmptyGeometry)
{
    // In the default treatment the header is 10% high, starts at 0p and cuts the top. None of this
    // applies to a header read from a text that leaves the options out: its geometry is empty and
    // cuttop is off, while its frame and its texts keep their defaults. The words headerzone,
    // calculatorbox and calulatorbox are all accepted.
    const std::unique_ptr<CGameParam> treatment =
        ImportOk(StageWithBoxes("headerzone \"h\"{}\ncalculatorbox \"a\"{}\ncalulatorbox \"b\"{}"));
    const auto& header = FirstBox<EEXHeaderWindow>(*treatment);
    EXPECT_EQ(header.m_name, "h");
    EXPECT_EQ(header.top, "");
    EXPECT_EQ(header.height, "");
    EXPECT_EQ(header.cuttop, 0);
    EXPECT_EQ(header.hasframe, 1);
    EXPECT_EQ(header.timestr, "Remaining time [sec]:");
    const EEXStageTreeItemArray& boxes = StageAt(*treatment, 0).m_activeScreen.m_boxes;
    ASSERT_EQ(boxes.GetSize(), 3);
    EXPECT_NE(dynamic_cast<const EEXButtonWindow*>(boxes.GetItem(1)), nullptr);
    EXPECT_NE(dynamic_cast<const EEXButtonWindow*>(boxes.GetItem(2)), nullptr);
}

TEST_F(TreatmentTextTest, ContractListLayoutFollowsItsLastOption)
{
    const std::unique_ptr<CGameParam> treatment =
        ImportOk(StageWithBoxes("selectcontractbox \"l\"{\ntablelayout = VERTICAL;\n}"));
    const auto& list = FirstBox<EEXShowContractWindow>(*treatment);
    EXPECT_EQ(list.tablelayout, tableLayoutVertical);
    // The box was read as selectcontractbox, but the writer chooses the keyword by the layout, and
    // only the list layout is written under that word. With VERTICAL it becomes an
    // editcontractbox. The 21 characters compared run from the line feed to the opening brace.
    EXPECT_EQ(ExportElementText(list).compare(0, 21, "\neditcontractbox \"l\"{"), 0);
}

TEST_F(TreatmentTextTest, ProgramTableAndDbAreOneOption)
{
    const std::unique_ptr<CGameParam> treatment = ImportOk(
        "treatment{ stage \"s\"{ program{ table = globals; db = summary; } program{ db = x; } } }");
    const EEXStage& stage = StageAt(*treatment, 0);
    // Both words set the same field, so the later one counts: globals is replaced by summary. The
    // second program shows that db works without table.
    EXPECT_EQ(static_cast<const EEXProgram*>(stage.m_programs.GetItem(0))->table, "summary");
    EXPECT_EQ(static_cast<const EEXProgram*>(stage.m_programs.GetItem(1))->table, "x");
}

TEST_F(TreatmentTextTest, KeyModifiersAddUp)
{
    const std::unique_ptr<CGameParam> treatment = ImportOk(
        StageWithBoxes("plotbox \"p\"{\n"
                       "plotinput \"a\"{ event = KEYPRESSED; keymodifier = SHIFT; key = \"k\"; "
                       "keymodifier = CTRL; action = SELECT; }\n"
                       "plotinput \"b\"{ keymodifier = SHIFT; keymodifier = SHIFT; }\n}"));
    const auto& plot = FirstBox<EEXPlotWindow>(*treatment);
    const auto& a = *static_cast<const EEXPlotInput*>(plot.m_plotItems.GetItem(0));
    const auto& b = *static_cast<const EEXPlotInput*>(plot.m_plotItems.GetItem(1));
    // The modifiers are summed and not combined bit by bit. SHIFT counts 1 and CTRL 4, which makes
    // 5 for the first input, even with the key given between them. SHIFT given twice makes 1 + 1 =
    // 2 for the second input, where a bitwise OR would leave 1.
    EXPECT_EQ(a.keymodifier, 5);
    EXPECT_EQ(a.key, 'k');
    EXPECT_EQ(a.event, plotEventKeyPressed);
    EXPECT_EQ(a.action, plotInputSelect);
    EXPECT_EQ(b.keymodifier, 2);
}

TEST_F(TreatmentTextTest, AutomaticExitOptionsAreReadAndDropped)
{
    const std::unique_ptr<CGameParam> treatment =
        ImportOk(InBackground("\t\tshowupfeeawayautoout = TRUE;\n\t\tmoneyawayautoout = FALSE;\n"
                              "\t\tmoneyawayyestext = \"Go on\";"));
    // The two options before this one must pass without a message, which ImportOk checks, and
    // reading has to go on behind them, which the changed text shows.
    EXPECT_EQ(treatment->GetGenParam().m_bancruptRules.moneyawayyestext, "Go on");
}

TEST_F(TreatmentTextTest, ConditionsThatHoldWhenEmptyParseWithoutAReport)
{
    const std::unique_ptr<CGameParam> treatment =
        ImportOk("treatment{ stage \"s\"{ connector \"c\"{ condition = a >; } } }");
    const auto& connector =
        *static_cast<const EEXConnector*>(StageAt(*treatment, 0).m_connectors.GetItem(0));
    // The text of the condition is kept although it does not parse, and only the parsed form is
    // missing. The same "a >" in a program's condition is an error that ends the import, as the
    // broken texts show.
    EXPECT_EQ(connector.GetCondition(), "a >");
    EXPECT_EQ(connector.GetParsedCondition(), nullptr);
}

// ---- Writing: the edge cases of single elements -------------------------------------------------

TEST_F(TreatmentTextTest, ElementsWriteTheirOptionsInOrder)
{
    // Each case holds a function instead of an element, so an element is built only when its turn
    // comes, within the trace that names the case. A function may return a pointer to its own
    // class, which is converted to one to the common base.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<EEXStageTreeItem>()> make;
        std::string text;
    };
    // Many options are written only when they have an effect. An item without a variable writes
    // its label alone, although its format and minimum are set; an output item leaves out its
    // minimum; a rectangle without a picture leaves out resizetofit. An option whose number has no
    // word, such as timeouttype 7, is written with nothing after the equals sign. Each block
    // starts with a line feed and ends at its brace without one.
    const Case cases[] = {
        {"item without variable",
         [] {
             auto item = std::make_unique<EEXInfoItem>("Hello");
             item->format = "!text";
             item->min = "1";
             return item;
         },
         "\nitem{\n\tlabel = \"Hello\";\n}"},
        {"output item",
         [] {
             auto item = std::make_unique<EEXInfoItem>();
             item->variable = "Profit";
             item->format = "0.01";
             item->min = "1";
             return item;
         },
         "\nitem{\n\tvariable = Profit;\n\tformat = \"0.01\";\n\tinput = FALSE;\n}"},
        {"input item",
         [] {
             auto item = std::make_unique<EEXInfoItem>();
             item->variable = "Offer";
             item->input = 1;
             item->max = "10";
             return item;
         },
         "\nitem{\n\tvariable = Offer;\n\tformat = \"\";\n\tinput = TRUE;\n\tshowdefault = FALSE;"
         "\n\temptyallowed = FALSE;\n\tmax = 10;\n}"},
        {"plain box",
         [] {
             auto box = std::make_unique<EEXContainerWindow>();
             box->width = "50%";
             return box;
         },
         "\ncontainerbox \"Container\"{\n\thasframe = TRUE;\n\twidth = 50%;\n}"},
        {"contract list", [] { return std::make_unique<EEXShowContractWindow>(tableLayoutList); },
         "\nselectcontractbox \"Contract list\"{\n\thasframe = TRUE;\n\ttable = contracts;\n"
         "\tbuttonposition = BOTTOMRIGHT;\n\tbuttonsequence = HORIZONTAL;\n"
         "\temptyallowed = FALSE;\n\tallemptyallowed = FALSE;\n\tcondition = TRUE;\n"
         "\tsortfields = \"\";\n\ttablelayout = LIST;\n\tscrollatstart = FALSE;\n"
         "\tscrollatEnd = TRUE;\n\tselectbest = TRUE;\n}"},
        {"contract table",
         [] { return std::make_unique<EEXShowContractWindow>(tableLayoutHorizontal); },
         "\neditcontractbox \"Contract table\"{\n\thasframe = TRUE;\n\ttable = contracts;\n"
         "\tbuttonposition = BOTTOMRIGHT;\n\tbuttonsequence = HORIZONTAL;\n"
         "\temptyallowed = FALSE;\n\tallemptyallowed = FALSE;\n\tcondition = TRUE;\n"
         "\tsortfields = \"\";\n\ttablelayout = HORIZONTAL;\n}"},
        {"contract maker without number",
         [] {
             auto maker = std::make_unique<EEXMakeContractWindow>();
             maker->SetNumRecords("");
             return maker;
         },
         "\nmakecontractbox \"Contract maker\"{\n\thasframe = TRUE;\n\ttable = contracts;\n"
         "\tbuttonposition = BOTTOMRIGHT;\n\tbuttonsequence = HORIZONTAL;\n"
         "\temptyallowed = FALSE;\n\tallemptyallowed = FALSE;\n\tnumrecords = ;\n"
         "\ttablelayout = VERTICAL;\n}"},
        {"connector",
         [] {
             auto connector = std::make_unique<EEXConnector>();
             auto inlet = std::make_unique<EEXConnectorIn>();
             inlet->messageid = "in";
             connector->m_inlets.Add(std::move(inlet));
             return connector;
         },
         "\nconnector \"Connector\"{\n\tname = \"Connector\";\n\thost = \"\";\n\tport = \"7890\";\n"
         "\tautoreconnectsecs = \"\";\n\tpassive = FALSE;\n\tinlet \"in\"{\n"
         "\t\tmessageid = \"in\";\n\t\ttable = contracts;\n\t}\n}"},
        {"trigger", [] { return std::make_unique<EEXOnOffTrigger>(); },
         "\nonofftrigger \"ON/OFF trigger\"{\n\twhat = ON;\n}"},
        {"standard table",
         [] {
             auto table = std::make_unique<EEXDatabaseInfo>("globals");
             table->SetUses("x");
             return table;
         },
         "\ntable globals{\n\tuses = \"x\";\n}"},
        {"own table", [] { return std::make_unique<EEXDatabaseInfo>("market"); },
         "\ntable market{\n\tlifetime = PERIOD;\n\texecute = WITHEACH;\n}"},
        {"checker", [] { return std::make_unique<EEXChecker>(); },
         "\nchecker{\n\tcondition = TRUE;\n\tmessage = \"\";\n\tyesButtonStr = \"\";\n"
         "\tnoButtonStr = \"OK\";\n}"},
        {"program",
         [] {
             auto program = std::make_unique<EEXProgram>();
             program->SetProgramText("a = 1;\nif (a > 0) {\n\tb = 2;\n}");
             return program;
         },
         "\nprogram{\n\ttable = subjects;\n\tdo{\n\t\ta = 1;\n\t\tif (a > 0) {\n\t\t\tb = 2;\n"
         "\t\t}\n\t}\n}"},
        {"plot line without x1",
         [] {
             auto line = std::make_unique<EEXPlotLine>();
             line->y1 = "1";
             return line;
         },
         "\nplotline \"\"{\n\ty1 = 1;\n\tarrowclosed = FALSE;\n}"},
        {"plot input",
         [] {
             auto input = std::make_unique<EEXPlotInput>();
             input->keymodifier = keyModifierShift | keyModifierAlt | keyModifierCtrl;
             input->key = 'x';
             input->displaycondition = "a";
             return input;
         },
         "\nplotinput \"\"{\n\tdisplaycondition = a;\n\tevent = LEFTCLICK;\n"
         "\tkeymodifier = SHIFT;\n\tkey = \"x\";\n\tkeymodifier = ALT;\n\tkeymodifier = CTRL;\n"
         "\taction = NEW;\n\ttable = contracts;\n\tleavestage = FALSE;\n}"},
        {"rectangle without picture",
         [] {
             auto rect = std::make_unique<EEXPlotRect>();
             rect->resizetofit = 1;
             return rect;
         },
         "\nplotrect \"\"{\n}"},
        {"picture not resized",
         [] {
             auto rect = std::make_unique<EEXPlotRect>();
             rect->picture = "a.png";
             return rect;
         },
         "\nplotrect \"\"{\n\tpicture = \"a.png\";\n\tresizetofit = FALSE;\n"
         "\tcentered = FALSE;\n}"},
        {"word outside its table",
         [] {
             auto stage = std::make_unique<EEXStage>();
             stage->timeouttype = 7;
             return stage;
         },
         "\nstage \"Stage\"{\n\tstartwaitforall = TRUE;\n\tstartConditionStr = \"\";\n"
         "\tsingleentry = FALSE;\n\tsingleentrycontinuation = FALSE;\n\ttimeouttype = ;\n"
         "\ttimeout = 30;\n\tscreen action{\n\t\tusesbg = TRUE;\n\t\twithalertscreen = FALSE;\n"
         "\t\tnoalertscreen = FALSE;\n\t}\n\tscreen wait{\n\t\tusesbg = TRUE;\n"
         "\t\twithalertscreen = FALSE;\n\t\tnoalertscreen = FALSE;\n\t}\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The element made here lives until the end of the statement, so it is still there while
        // its text is written.
        EXPECT_EQ(ExportElementText(*c.make()), c.text);
    }
}

TEST_F(TreatmentTextTest, PeriodsHoldEverySubjectAndFollowTheRoles)
{
    CGameParam treatment;
    treatment.GetGenParam().numsubjects = 4;
    treatment.GetGenParam().numpracticeperiods = 2;
    treatment.GetGenParam().numactualperiods = 3;
    treatment.AdjustParamTable();
    // The default treatment has no stage; this one is added so that the place of the stages
    // between the background and the roles can be checked.
    treatment.GetGenParam().m_stages.Add(std::make_unique<EEXStage>());
    const std::string text = ExportTreatmentText(treatment);
    // Counts how often a text occurs. The texts looked for start with a line feed and an exact
    // number of tabs, which ties them to one depth, so the same word further in is not counted.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // 2 practice and 3 actual periods make 5, each with its 4 subjects, which makes 20 subject
    // blocks, and subject 4 occurs once per period. Every cell is written, although none was
    // changed from its default.
    EXPECT_EQ(count("\n\tperiod \""), 5u);
    EXPECT_EQ(count("\n\t\tsubject "), 20u);
    EXPECT_EQ(count("\n\t\tsubject 4{"), 5u);
    EXPECT_NE(text.find("\n\tperiod \"Trial 2\"{"), std::string::npos);
    // The order is checked by positions. A part that is not found gives npos, the largest possible
    // value, and so fails the comparison in which it stands on the left.
    EXPECT_LT(text.find("\n\tbackground{"), text.find("\n\tstage \"Stage\"{"));
    EXPECT_LT(text.find("\n\tstage \"Stage\"{"), text.find("\n\troles{"));
    EXPECT_LT(text.find("\n\troles{"), text.find("\n\tperiod \"Trial 1\"{"));
}

// ---- The examples -------------------------------------------------------------------------------

TEST_F(TreatmentTextTest, ExamplesImportWithoutError)
{
    for (const char* name : {"public-goods.txt", "ultimatum.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadExample(name);
        // Without this an unread example would go unnoticed at the import, because an empty text
        // reads as the default treatment without a message.
        ASSERT_FALSE(text.empty());
        const std::unique_ptr<CGameParam> treatment = ImportOk(text);
        EXPECT_FALSE(treatment->GetGenParam().m_stages.IsEmpty());
        // An example exported and read again is the same treatment.
        EXPECT_EQ(DescribeTreatment(*ImportOk(ExportTreatmentBytes(*treatment))),
                  DescribeTreatment(*treatment));
    }
}

// The examples are ready to run: their check passes, and the variable passes, which run every
// stage's programs in check mode, declare what the programs assign without a message.
TEST_F(TreatmentTextTest, ExamplesPassTheCheckAndTheCheckRunsOfTheirPrograms)
{
    const struct {
        const char* name;
        std::vector<std::string> assigned;
    } examples[] = {
        {"public-goods.txt", {"Contribution", "GroupContribution", "Profit"}},
        {"ultimatum.txt", {"Type", "Participate", "Offer", "OfferReceived", "Accept", "Profit"}},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(example.name);
        const std::unique_ptr<CGameParam> treatment = ImportOk(ReadExample(example.name));
        // Created after the import and before the check, so it gathers what the check and the
        // variable passes show, and both must leave it empty, of messages as well as of questions.
        CMessageCollector messages;
        CTreePosition position;
        EXPECT_TRUE(treatment->CheckTreatment(position));
        // Fatal, since the declaration tables looked at below are filled by this call.
        ASSERT_TRUE(treatment->GetGenParam().PrepareVariableTables());
        EXPECT_EQ(messages.GetMessages(), "");
        EXPECT_EQ(messages.GetQuestion(), "");
        const CVarTable* subjects =
            treatment->GetGenParam().GetDeclarationTables()->FindTable(g_tableSubjects);
        ASSERT_NE(subjects, nullptr);
        // FindColumn gives an index, so 0 already means that the variable was found, and only a
        // negative number means that it was not.
        for (const std::string& variable : example.assigned)
            EXPECT_GE(subjects->FindColumn(variable), 0) << variable;
    }
}

namespace {
// The cells of a table of 3 subjects and 2 periods whose first period was given distinct cells
// first, then every cell the block (the subject's number before each); with a blank before the
// block's brace at the first and third subject, so that no block repeats the one before it
// (alternating), or without. The text ends with an error, whose line is reported.
std::string CellBlocksText(const std::string& block, bool alternating)
{
    // The first block for period 1 gives each cell another mix: subject 1 has a name, group 4 and
    // a program, subject 2 a name and group 5, subject 3 group 6 and a program. The loop then
    // addresses period 1 a second time, so the tested block meets filled cells there and default
    // cells in period 2.
    std::string text =
        "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 3;\n"
        "\t\tnumactualperiods = 2;\n\t}\n\tperiod \"1\"{\n"
        "\t\tsubject 1{ name = \"p1\"; group = 4; do { x = 1; } }\n"
        "\t\tsubject 2{ name = \"p2\"; group = 5; }\n"
        "\t\tsubject 3{ group = 6; do { y = 2; } }\n\t}\n";
    for (const char* period : {"1", "2"}) {
        text += "\tperiod \"" + std::string(period) + "\"{\n\t\tprompt = \"\";";
        for (int subject = 1; subject <= 3; ++subject)
            text += "\n\t\tsubject " + std::to_string(subject) +
                    (alternating && subject != 2 ? " " : "") + block;
        text += "\n\t}\n";
    }
    // Subject 4 does not exist among 3 subjects, so the text ends in an error. Its reported line
    // depends on every line before it, which brings to light any line feed that was not counted
    // while a block was taken whole.
    return text + "\tperiod \"2\"{\n\t\tsubject 4{\n\t\t}\n\t}\n}\n";
}
}  // namespace

// Cell blocks that repeat the one before them (as the export writes a table of equal cells) are
// taken whole and given the first one's effect: the table, the messages and the line of the
// error after them are those of reading every block character by character, whatever the
// cells held before and whichever options the block sets.
TEST_F(TreatmentTextTest, RepeatedCellBlocksReadAsEachBlockAlone)
{
    // A repeated block may set only the options it contains; copying the whole cell before it
    // would be wrong. With "name only", subject 1 of period 1 becomes "x" but keeps group 4 and
    // its program, while subject 2 keeps group 5. With "options twice", the group ends as 3,
    // because the later -2 is ignored, and the name as "q".
    const struct {
        const char* name;
        std::string block;
    } cases[] = {
        {"as exported", "{\n\t\t\tname = \"a \\\"b\\\"\";\n\t\t\tgroup = 2;\n\t\t}"},
        {"name only", "{ name = \"x\"; }"},
        {"negative group", "{ group = -1; }"},
        {"group 0 and a program", "{ group = 0; do {\n\t\t\tz = 3;\n\t\t} }"},
        {"options twice", "{ group = 3; group = -2; name = \"p\"; name = \"q\"; }"},
        {"nothing", "{ }"},
        {"lines of their own", "{\n\n\t\t\tname = \"n\";\n\n\t\t}"},
        {"a program that does not parse", "{ do { x = ; } }"},
        {"an unknown option", "{ colour = 1; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CImportResult repeated = ImportTreatmentBytes(CellBlocksText(c.block, false));
        const CImportResult alone = ImportTreatmentBytes(CellBlocksText(c.block, true));
        // Neither import succeeds, so the two are held against each other and not against fixed
        // values: the same messages, and with them the same line, and the same treatment as far as
        // it was read. The last two cases already stop at the first tested block.
        EXPECT_EQ(repeated.ok, alone.ok);
        EXPECT_EQ(repeated.messages, alone.messages);
        EXPECT_EQ(DescribeTreatment(*repeated.treatment), DescribeTreatment(*alone.treatment));
    }
    // The blocks after the first were taken whole: their cells share its program's parse.
    const CImportResult repeated = ImportTreatmentBytes(CellBlocksText("{ do { w = 1; } }", false));
    const CParamTable& table = repeated.treatment->GetParamTable();
    // Makes sure that there is a program to share before the sharing itself is checked. The cell
    // is the last one filled, subject 3 of period 2, and it is compared with the very first, so
    // the sharing reaches across the period's end and the prompt between them.
    EXPECT_FALSE(table.GetCell(1, 2)->GetProgram().empty());
    EXPECT_TRUE(table.GetCell(1, 2)->SharesProgramWith(*table.GetCell(0, 0)));
}

// A cell equal to the one before is written from that one's text: the same bytes as its own
// block, written when the cells before it differ.
TEST_F(TreatmentTextTest, EqualCellsWriteTheTextOfTheirOwnBlock)
{
    CGameParam treatment;
    treatment.GetGenParam().numsubjects = 4;
    treatment.GetGenParam().numactualperiods = 2;
    treatment.AdjustParamTable();
    // The name contains quotes and the program has two lines, so the repeated text includes
    // escapes and the indentation of program lines, not just plain values.
    CSubjectParam equal;
    equal.SetName("n \"1\"");
    equal.SetGroup(2);
    equal.SetProgram("a = 1;\nb = 2;");
    CSubjectParam other;
    other.SetGroup(3);
    // Row 0: equal cells; row 1: equal and other cells by turns.
    for (int column = 0; column < 4; ++column) {
        // With e for equal and o for other, row 0 is e e e e and row 1 is e o e o. In the order of
        // writing, cells 1 to 4 follow an equal one, cell 4 across the row's end, while cells 5, 6
        // and 7 follow a different one.
        treatment.GetParamTable().SetCell(0, column, equal);
        treatment.GetParamTable().SetCell(1, column, column % 2 ? other : equal);
    }
    const std::string text = ExportTreatmentBytes(treatment);
    // The blocks after each "subject <n>", by row.
    std::vector<std::string> blocks;
    const std::string keyword = "\r\n\t\tsubject ";
    for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
        // The slice starts at the brace, because the subject's number before it differs from cell
        // to cell.
        const size_t begin = text.find('{', at);
        // A block ends where the next subject starts or where the period closes, whichever comes
        // first. For the last subject of the text no further keyword is found, and npos, being the
        // largest value, leaves the period's end as the minimum. The cell's own closing brace has
        // two tabs before it and does not match.
        const size_t end = std::min(text.find(keyword, begin), text.find("\r\n\t}", begin));
        blocks.push_back(text.substr(begin, end - begin));
    }
    ASSERT_EQ(blocks.size(), 8u);
    // Blocks 1 to 4 come after an equal cell and block 6 after a different one, and all must have
    // the bytes of block 0, which had no cell before it to repeat.
    for (int i : {1, 2, 3, 4, 6})
        EXPECT_EQ(blocks[size_t(i)], blocks[0]) << i;
    // Shows that the slices really hold the contents of the cells; if they were cut too short, the
    // equalities around this line would prove nothing.
    EXPECT_NE(blocks[5], blocks[0]);
    EXPECT_EQ(blocks[7], blocks[5]);
}
