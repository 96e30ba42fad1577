// The defaults of every element class, in English and in German.

#include "ElementFields.h"
#include "ScopedLanguage.h"

#include "core/Message.h"
#include "treatment/Boxes.h"
#include "treatment/Checker.h"
#include "treatment/ContractButton.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/Programs.h"
#include "treatment/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {
using CFieldList = std::vector<std::pair<std::string, std::string>>;
// A field whose default is a text of the current language: its English and German form.
using CTextList = std::vector<std::tuple<std::string, std::string, std::string>>;

// Lays fields over base: a name already there gets the new value, another one is added. The
// helpers below stack up this way, so the most specific list wins. EEXHeaderWindow gets an empty
// m_name from Box and then "Header" from its own row.
CElementFields Merge(CElementFields base, const CFieldList& fields)
{
    for (const auto& [name, value] : fields)
        base[name] = value;
    return base;
}

// Every expected description except that of a screen starts here, with the id -1 that an element
// has until SetId is called. The list in fields comes last and may replace these three.
CElementFields Element(const char* className, const CFieldList& fields)
{
    return Merge({{"class", className}, {"id", "-1"}, {"precompiled", "0"}}, fields);
}

// The box defaults that every box starts from.
CElementFields Box(const char* className, const CFieldList& fields)
{
    // An empty display condition still has a parsed form, "TRUE", whereas the empty condition of a
    // program has none (see AnyProgram). The name stays empty for EEXWindow and
    // EEXItemButtonWindow; the rows of the other boxes replace it.
    return Merge(Element(className, {{"m_name", ""},
                                     {"hasframe", "1"},
                                     {"left", ""},
                                     {"right", ""},
                                     {"width", ""},
                                     {"top", ""},
                                     {"bottom", ""},
                                     {"height", ""},
                                     {"cutleft", "0"},
                                     {"cutright", "0"},
                                     {"cuttop", "0"},
                                     {"cutbottom", "0"},
                                     {"displaycondition", ""},
                                     {"parsedDisplayCondition", "TRUE"},
                                     {"triggers", "0"}}),
                 fields);
}

CElementFields ItemButtonBox(const char* className, const CFieldList& fields)
{
    return Merge(Box(className, {{"items", "0"},
                                 {"buttons", "0"},
                                 {"buttonposition", "8"},
                                 {"buttonsequence", "0"}}),
                 fields);
}

// Puts prefix before each name so that one list serves both a screen on its own, with an empty
// prefix, and the two screens inside a stage, whose fields are described as action.boxes or
// wait.boxes. It does not go through Element, whose names carry no prefix. The callers pass 1 or 0
// for active, which becomes the text of m_isActiveScreen.
CElementFields Screen(const std::string& prefix, int active)
{
    return {{prefix + "class", "EEXScreen"},    {prefix + "id", "-1"},
            {prefix + "precompiled", "0"},      {prefix + "usesbg", "1"},
            {prefix + "m_isActiveScreen", std::to_string(active)},
            {prefix + "withalertscreen", "0"},  {prefix + "noalertscreen", "0"},
            {prefix + "boxes", "0"},            {prefix + "checkers", "0"}};
}

// A new program has no condition text and no parsed condition either, so the mark for null stands
// where a box, whose condition is just as empty, shows TRUE.
CElementFields AnyProgram(const char* className, const CFieldList& fields)
{
    return Merge(Element(className, {{"condition", ""}, {"parsedCondition", "<null>"}}), fields);
}

// A new item has no layout yet: no layout value, four zero reals joined by bars, no options. Even
// so layoutKind is 1, not 0, while layoutValueType is 0. The label is the only field that a row
// changes, through the text given to the constructor.
CElementFields Item(const CFieldList& fields)
{
    return Merge(Element("EEXInfoItem", {{"label", ""},
                                         {"variable", ""},
                                         {"input", "0"},
                                         {"showdefault", "0"},
                                         {"emptyallowed", "0"},
                                         {"min", ""},
                                         {"max", ""},
                                         {"format", ""},
                                         {"defaultvalue", ""},
                                         {"eventtime", ""},
                                         {"layoutValue", "<null>"},
                                         {"layoutText", ""},
                                         {"layoutReals", "0|0|0|0"},
                                         {"layoutKind", "1"},
                                         {"layoutValueType", "0"},
                                         {"optionValues", ""},
                                         {"optionValueTexts", ""},
                                         {"optionLabels", ""},
                                         {"checkers", "0"},
                                         {"programs", "0"}}),
                 fields);
}

// All five parameters are strings, so two in the wrong order still compile. Table("summary", "1",
// "2", "1", "1") means lifetime 1, execute 2, standard and removable. The rows show that these
// values follow from the name and that case counts: "subjects" is standard and not removable,
// while "Subjects" is an ordinary table with 0 and 1.
CElementFields Table(const char* name, const char* lifetime, const char* execute,
                     const char* standard, const char* removable)
{
    return Element("EEXDatabaseInfo", {{"m_name", name},
                                       {"lifetime", lifetime},
                                       {"execute", execute},
                                       {"uses", ""},
                                       {"declaredNames", ""},
                                       {"declaredTypes", ""},
                                       {"m_isStandard", standard},
                                       {"m_isRemovable", removable}});
}

struct CDefaultsCase {
    // A function and not an element, because an element takes its texts when it is made, and that
    // must happen after the test has set the language. It also lets the rows be copied out of the
    // braced list, which a unique_ptr would not allow.
    std::function<std::unique_ptr<EEXObject>()> make;
    CElementFields fields;
    CTextList texts;
};

// T is named by the caller, the argument types are deduced, and the lambda keeps copies of the
// arguments, so it can run after the row is written and more than once. The callers pass
// std::string("globals") and not a bare literal, of which only the pointer would be kept.
template <class T, class... TArgs>
std::function<std::unique_ptr<EEXObject>()> Make(TArgs... args)
{
    return [=] { return std::make_unique<T>(args...); };
}

// In the German help text the literal is split after \xFC because a hex escape takes in every hex
// digit that follows, and the letter c is one. Joined up, the escape would no longer stand for the
// single byte that is ü in Latin-1.
std::vector<CDefaultsCase> DefaultsCases()
{
    CElementFields stage = Element("EEXStage", {{"m_name", "Stage"},
                                                {"timeout", "30"},
                                                {"parsedTimeout", "30"},
                                                {"startwaitforall", "1"},
                                                {"startConditionStr", ""},
                                                {"parsedStartCondition", "<null>"},
                                                {"singleentry", "0"},
                                                {"singleentrycontinuation", "0"},
                                                {"timeouttype", "0"},
                                                {"programs", "0"},
                                                {"connectors", "0"}});
    // merge moves over only the names that stage does not have yet and leaves the others behind
    // without a word. The prefix makes them all new: action.id stands beside the id of the stage
    // itself. Without it the screen's class, id and precompiled would be missing from the expected
    // fields.
    stage.merge(Screen("action.", 1));
    stage.merge(Screen("wait.", 0));
    CElementFields screen = Screen("", 1);
    return {
        {Make<EEXStage>(), stage, {}},
        {Make<EEXScreen>(), screen, {}},
        {Make<EEXAnyProgram>(), AnyProgram("EEXAnyProgram", {}), {}},
        {Make<EEXProgram>(),
         AnyProgram("EEXProgram", {{"table", "subjects"},
                                   {"ownervariable", ""},
                                   {"program", ""},
                                   {"parsedProgram", "statements 0"}}),
         {}},
        {Make<EEXExternalProgram>(),
         AnyProgram("EEXExternalProgram", {{"runonclient", "0"},
                                           {"startnewprogram", "1"},
                                           {"commandline", ""},
                                           {"currentdirectory", ""}}),
         {}},
        {Make<EEXTableDumper>(),
         AnyProgram("EEXTableDumper", {{"outputfilename", ""}, {"tabledescriptions", ""}}), {}},
        {Make<EEXTableLoader>(),
         AnyProgram("EEXTableLoader", {{"inputreplacefilename", ""},
                                       {"inputappendfilename", ""},
                                       {"inputmodifyfilename", ""},
                                       {"inputmodifyfilekeyvars", ""}}),
         {}},
        {Make<EEXDatabaseInfo>(), Table("table", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("table")), Table("table", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("prices")), Table("prices", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("globals")), Table("globals", "0", "0", "1", "0"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("subjects")), Table("subjects", "0", "1", "1", "0"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("summary")), Table("summary", "1", "2", "1", "1"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("contracts")),
         Table("contracts", "0", "0", "1", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("clients")), Table("clients", "2", "1", "1", "0"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("treatments")),
         Table("treatments", "2", "1", "1", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("logfile")), Table("logfile", "0", "1", "1", "1"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("sessionglobals")),
         Table("sessionglobals", "2", "1", "1", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("participations")),
         Table("participations", "2", "1", "1", "0"), {}},
        {Make<EEXDatabaseInfo>(std::string("Subjects")), Table("Subjects", "0", "1", "0", "1"),
         {}},
        {Make<EEXWindow>(), Box("EEXWindow", {}), {}},
        {Make<EEXHeaderWindow>(),
         Box("EEXHeaderWindow", {{"m_name", "Header"},
                                 {"top", "0p"},
                                 {"height", "10%"},
                                 {"cuttop", "1"},
                                 {"showPeriods", "1"},
                                 {"showNumPeriods", "1"},
                                 {"showtime", "1"}}),
         {{"periodtext", "Period", "Periode"},
          {"periodoftext", "of", "von"},
          {"practiceperiodprefix", "Trial ", "Probe "},
          {"timestr", "Remaining time [sec]:", "Verbleibende Zeit [sec]:"},
          {"pleasedecidetext", "Please reach a decision.", "Bitte entscheiden Sie sich jetzt!"}}},
        {Make<EEXHelpWindow>(),
         Box("EEXHelpWindow",
             {{"m_name", "Help"}, {"bottom", "0p"}, {"height", "25 %"}, {"cutbottom", "1"}}),
         {{"label", " Help ", " Hilfe "},
          {"help", "Press \"OK\" to continue.", "Dr\xFC" "cken Sie \"OK\", um weiterzufahren."}}},
        {Make<EEXMessageWindow>(),
         Box("EEXMessageWindow", {{"m_name", "Message"},
                                  {"bottom", "0p"},
                                  {"height", "25 p"},
                                  {"cutbottom", "1"},
                                  {"initialmessage", ""}}),
         {}},
        {Make<EEXContainerWindow>(),
         Box("EEXContainerWindow", {{"m_name", "Container"}, {"boxes", "0"}, {"checkers", "0"}}),
         {}},
        {Make<EEXButtonWindow>(),
         Box("EEXButtonWindow", {{"m_name", "Calculator"}, {"m_calculatorSetting", "0"}}), {}},
        {Make<EEXInfoItemGroupWindow>(),
         Box("EEXInfoItemGroupWindow", {{"m_name", "content"}, {"items", "0"}}), {}},
        {Make<EEXHistoryWindow>(),
         Box("EEXHistoryWindow", {{"m_name", "History"},
                                  {"bottom", "0p"},
                                  {"height", "30 %"},
                                  {"cutbottom", "1"},
                                  {"items", "0"},
                                  {"showcurrentperiod", "1"}}),
         {}},
        {Make<EEXItemButtonWindow>(), ItemButtonBox("EEXItemButtonWindow", {}), {}},
        {Make<EEXDialogWindow>(), ItemButtonBox("EEXDialogWindow", {{"m_name", "Standard"}}),
         {}},
        {Make<EEXGridWindow>(),
         ItemButtonBox("EEXGridWindow", {{"m_name", "Grid"},
                                         {"numrows", "1"},
                                         {"numcolumns", "1"},
                                         {"firstcolumnwidth", "100"},
                                         {"firstrowheight", "100"},
                                         {"fieldsinrows", "0"},
                                         {"infieldlabeisallowed", "0"},
                                         {"firstrowislabel", "0"},
                                         {"firstcolumnislabel", "0"},
                                         {"labelseparators", "0"},
                                         {"rowseparators", "0"},
                                         {"columnseparators", "0"}}),
         {}},
        {Make<EEXInfoItem>(), Item({}), {}},
        {Make<EEXInfoItem>(std::string("Your profit")), Item({{"label", "Your profit"}}), {}},
        {Make<EEXContractButton>(),
         Element("EEXContractButton", {{"norecordmadeorselected", "0"},
                                       {"m_name", "OK"},
                                       {"clearinputafterok", "0"},
                                       {"terminatestage", "0"},
                                       {"donotterminatestage", "0"},
                                       {"specialbuttoncolor", "0"},
                                       {"buttoncolor", "0"},
                                       {"eventtime", ""},
                                       {"checkers", "0"},
                                       {"programs", "0"}}),
         {}},
        {Make<EEXChecker>(),
         Element("EEXChecker", {{"condition", "TRUE"},
                                {"parsedCondition", "TRUE"},
                                {"m_reservedFlag", "1"},
                                {"message", ""},
                                {"yesButtonStr", ""},
                                {"noButtonStr", "OK"}}),
         {}},
    };
}
} // namespace

// Runs all rows once per language and compares whole descriptions, not chosen fields. A field
// added to DescribeElement, or a default that changes, fails here until the row or helper that
// covers it follows.
TEST(ElementDefaults, EveryClassInEnglishAndGerman)
{
    for (const int language : {languageEnglish, languageGerman}) {
        // Must be in force before c.make() runs, as the element takes its texts at that moment.
        // Scope and collector end with each round, so the second language starts with its own.
        CScopedLanguage scope(language);
        CMessageCollector quiet;
        for (const CDefaultsCase& c : DefaultsCases()) {
            const std::unique_ptr<EEXObject> element = c.make();
            // A copy, since the row is const and the texts of this language still have to go in.
            // For periodtext the loop adds "Period" in the English round and "Periode" in the
            // German one; a text missing from the row would leave the element's description with
            // one name too many.
            CElementFields expected = c.fields;
            for (const auto& [name, english, german] : c.texts)
                expected[name] = language == languageEnglish ? english : german;
            // The message is built only on failure, after the comparison. That order matters
            // because operator[] adds an empty m_name for a class that has none, such as EEXScreen
            // or EEXInfoItem, and the extra name would make the maps differ if it came earlier.
            EXPECT_EQ(DescribeElement(*element), expected)
                << expected["class"] << " " << expected["m_name"] << ", language " << language;
        }
        EXPECT_EQ(quiet.GetMessages(), "");
    }
}

// A language chosen after an element was made does not change its texts.
TEST(ElementDefaults, TextsAreTakenWhenTheElementIsMade)
{
    // Both scopes last to the end of the test, and the later one counts. The header is made
    // between them, so it holds German text while the checks already run under French.
    CScopedLanguage german(languageGerman);
    EEXHeaderWindow header;
    CScopedLanguage french(languageFrench);
    EXPECT_EQ(header.periodtext, "Periode");
    // The temporary is made under French, so it shows the new language at once. Here \xE9 needs no
    // split literal, because the r after it is not a hex digit.
    EXPECT_EQ(EEXHeaderWindow().periodtext, "P\xE9riode");
    EXPECT_EQ(EEXHelpWindow().label, " Aide ");
}
