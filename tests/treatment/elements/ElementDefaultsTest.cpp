// The defaults of every element class, in English and in German.

#include "ElementFields.h"
#include "ScopedLanguage.h"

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
#include <memory>
#include <tuple>
#include <vector>

namespace {
using CFieldList = std::vector<std::pair<std::string, std::string>>;
// A field whose default is a text of the current language: its English and German form.
using CTextList = std::vector<std::tuple<std::string, std::string, std::string>>;

// Layers one set of expected fields over another: a name already in base gets the new value, a new
// name is added, and nothing is removed. The builders below nest calls to it, so the outermost
// list has the last word. For EEXHelpWindow, Box supplies an empty m_name and height, and the
// case's own list turns them into "Help" and "25 %" while hasframe stays "1".
CElementFields Merge(CElementFields base, const CFieldList& fields)
{
    // The list is applied in order, so if a name occurs twice in fields, the later value wins
    // without any warning. A misspelt name is not caught here either; it becomes an extra expected
    // field and shows up as a mismatch in the test.
    for (const auto& [name, value] : fields)
        base[name] = value;
    // base was taken by value, so the caller's own set is unchanged and one set of defaults can
    // serve as the start of several cases.
    return base;
}

// Starts the expectation for a single element with the three entries shared by nearly all cases,
// then lays the class's own fields over them. EEXMultimediaContent is the exception: its case
// expects a class entry alone, so it is written out directly instead of going through this
// function.
CElementFields Element(const char* className, const CFieldList& fields)
{
    // The id is "-1" because the cases describe freshly made elements. fields is applied last and
    // could replace even these three entries, so a class list should not reuse the names class, id
    // or precompiled by accident.
    return Merge({{"class", className}, {"id", "-1"}, {"precompiled", "0"}}, fields);
}

// The box defaults that every box starts from.
CElementFields Box(const char* className, const CFieldList& fields)
{
    // Two layers are applied here: the common box fields over the element fields, then the
    // caller's fields over both. That order lets a window replace a box default, as
    // EEXHeaderWindow does with top "0p" and cuttop "1". An empty displaycondition is paired with
    // a parsed form of "TRUE", so a box without a condition is expected to hold a constant
    // condition and not "<null>".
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

// Adds the item and button fields shared by EEXItemButtonWindow, EEXDialogWindow and EEXGridWindow
// to the box defaults. Changing a value here changes the expectation for all three, so a default
// that differs in just one of them belongs in that case's own list.
CElementFields ItemButtonBox(const char* className, const CFieldList& fields)
{
    // The caller's fields go on last, over both the box and the button defaults. EEXDialogWindow
    // uses this to replace only m_name, while EEXGridWindow also adds its row, column and
    // separator fields.
    return Merge(
        Box(className,
            {{"items", "0"}, {"buttons", "0"}, {"buttonposition", "8"}, {"buttonsequence", "0"}}),
        fields);
}

// Builds the expected fields of a screen, with prefix put in front of each name. The prefix lets a
// stage's description hold two screens in one flat set: "action." gives names such as
// "action.class" and "wait." gives "wait.class", while an empty prefix describes a screen standing
// on its own.
CElementFields Screen(const std::string& prefix, int active)
{
    // The class, id and precompiled entries are written out here because Element knows only the
    // names without a prefix. If the shared entries in Element change, these have to be checked as
    // well. active is expected to be 1 or 0 and is turned into text, as all expected values are
    // strings.
    return {{prefix + "class", "EEXScreen"},
            {prefix + "id", "-1"},
            {prefix + "precompiled", "0"},
            {prefix + "usesbg", "1"},
            {prefix + "m_isActiveScreen", std::to_string(active)},
            {prefix + "withalertscreen", "0"},
            {prefix + "noalertscreen", "0"},
            {prefix + "boxes", "0"},
            {prefix + "checkers", "0"}};
}

// Adds the condition fields shared by the program classes, from EEXAnyProgram itself to
// EEXTableLoader, and then the fields of the given class.
CElementFields AnyProgram(const char* className, const CFieldList& fields)
{
    // An empty condition is paired with "<null>" here, unlike in a box, a connector or a trigger,
    // where the parsed form is "TRUE". The two must not be unified. EEXProgram adds a second
    // parsed field that differs again: its empty program is expected as "statements 0", not as
    // "<null>".
    return Merge(Element(className, {{"condition", ""}, {"parsedCondition", "<null>"}}), fields);
}

// Gives the expected fields of an EEXInfoItem, with the class name fixed because only that class
// uses them. The two cases differ in a single entry: making the item from "Your profit" fills
// label and leaves variable and the rest at their defaults.
CElementFields Item(const CFieldList& fields)
{
    // The layout is spread over several entries, and its defaults belong together: the text is
    // empty and the value "<null>", yet layoutKind is "1", layoutValueType is "0" and four zeros
    // stand in layoutReals. A change to how an empty layout is set up is likely to touch more than
    // one of them.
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

// Gives the expected fields of an EEXDatabaseInfo, whose defaults depend on the table name passed
// to its constructor. All five parameters have the same type, so the compiler cannot notice two
// that are swapped. Table("summary", "1", "2", "1", "1") means lifetime 1, execute 2, standard and
// removable.
CElementFields Table(const char* name, const char* lifetime, const char* execute,
                     const char* standard, const char* removable)
{
    // The cases pin down that the name decides the other values and that its case matters:
    // "subjects" is expected as standard and not removable, but "Subjects" gets the same values as
    // an unknown name such as "prices", which is not standard and removable. Making the object
    // without a name must give the same result as passing "table".
    return Element("EEXDatabaseInfo", {{"m_name", name},
                                       {"lifetime", lifetime},
                                       {"execute", execute},
                                       {"uses", ""},
                                       {"declaredNames", ""},
                                       {"declaredTypes", ""},
                                       {"m_isStandard", standard},
                                       {"m_isRemovable", removable}});
}

// Gives the fields shared by the contract windows: the box defaults, the item and button entries,
// the table and the two settings for empty input. The item and button entries repeat those of
// ItemButtonBox, so a change to a default common to both families has to be made in both
// functions.
CElementFields ContractBox(const char* className, const CFieldList& fields)
{
    // EEXContractWorkWindow is expected to have just these fields. The other contract windows lay
    // their own over them, and could replace the table "contracts" in the same way as any other
    // entry.
    return Merge(Box(className, {{"items", "0"},
                                 {"buttons", "0"},
                                 {"table", "contracts"},
                                 {"buttonposition", "8"},
                                 {"buttonsequence", "0"},
                                 {"emptyallowed", "0"},
                                 {"allemptyallowed", "0"}}),
                 fields);
}

// Gives the expected fields of an EEXShowContractWindow, of which only the name and the layout
// vary with the constructor argument. No argument and 0 both lead to layout "0" but to different
// names, "show contracts" and "Contract table", so neither case can stand in for the other. With 3
// the name is "show contracts" again, but the layout is "3".
CElementFields ContractList(const char* name, const char* layout)
{
    // The cursor entry repeats two other defaults in its text: "contracts" is also the value of
    // table, which ContractBox supplies, and "TRUE" that of condition. The case for EEXChatterbox
    // expects the same cursor text next to the same two values.
    return ContractBox("EEXShowContractWindow", {{"m_name", name},
                                                 {"ownervariable", ""},
                                                 {"condition", "TRUE"},
                                                 {"sortfields", ""},
                                                 {"tablelayout", layout},
                                                 {"scrollatstart", "0"},
                                                 {"scrollatEnd", "1"},
                                                 {"selectbest", "1"},
                                                 {"cursor", "contracts|TRUE|"}});
}

// Adds the name, display condition and child count that the plot item classes share, then the
// fields of the class itself.
CElementFields PlotItem(const char* className, const CFieldList& fields)
{
    // Unlike Box, this lists displaycondition without a parsed counterpart, and m_name stays empty
    // for all the plot items tested here. Copying the box entries over would make these
    // comparisons fail, since the sets must match entry by entry.
    return Merge(Element(className, {{"m_name", ""}, {"displaycondition", ""}, {"children", "0"}}),
                 fields);
}

// One row of the table: how to make an element and what its description must contain. make is a
// function and not a finished element, because the texts are taken at construction and the
// language has to be set by then. fields holds what is the same in both languages, and texts what
// depends on the language. A name found in both takes its value from texts. The element is owned
// and deleted through EEXObject.
struct CDefaultsCase {
    std::function<std::unique_ptr<EEXObject>()> make;
    CElementFields fields;
    CTextList texts;
};

// Wraps the construction of a T in a function that can be stored in the table and called later,
// any number of times. T is named by the caller and the argument types are deduced, so
// Make<EEXShowContractWindow>(2) gives a function that builds a new window from the int 2 at each
// call.
template <class T, class... TArgs>
std::function<std::unique_ptr<EEXObject>()> Make(TArgs... args)
{
    // The arguments are captured by value because the function is called long after Make has
    // returned; references to its parameters would dangle by then. They must be copyable, since
    // std::function requires that of what it holds. The unique_ptr to T converts to one to
    // EEXObject, so T has to derive from it.
    return [=] { return std::make_unique<T>(args...); };
}

// Builds the whole table of cases. No element is made here, only the functions that make them, so
// the language in force during this call does not affect the result. A new element class needs a
// row of its own, since nothing detects a class left out. A class whose constructor argument
// changes its defaults has several rows.
std::vector<CDefaultsCase> DefaultsCases()
{
    // The stage is put together in a variable first because its two screens have to be added to
    // it. Its timeout appears twice, as the text and as the parsed form, both "30", whereas the
    // empty start condition is expected to parse to "<null>".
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
    // This is the container's own merge, which keeps an existing entry when names collide, the
    // opposite of the Merge function above. The prefix rules out collisions: without it the
    // screen's class, id and precompiled would be dropped silently in favour of the stage's.
    stage.merge(Screen("action.", 1));
    // The waiting screen differs from the action screen only in its prefix and in being inactive,
    // so "wait.m_isActiveScreen" is "0" and "action.m_isActiveScreen" is "1".
    stage.merge(Screen("wait.", 0));
    // A screen made on its own is expected to be active, like the action screen of a stage, and
    // its field names carry no prefix.
    CElementFields screen = Screen("", 1);
    // Each row gives the maker, the fixed fields and the texts; an empty third part means that no
    // field depends on the language. The German help text is split after \xFC on purpose: a hex
    // escape takes in all the hex digits that follow, so the c of the next letters would become
    // part of it. The literals joined by the compiler give one text with a single byte for the
    // umlaut.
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
         AnyProgram("EEXTableDumper", {{"outputfilename", ""}, {"tabledescriptions", ""}}),
         {}},
        {Make<EEXTableLoader>(),
         AnyProgram("EEXTableLoader", {{"inputreplacefilename", ""},
                                       {"inputappendfilename", ""},
                                       {"inputmodifyfilename", ""},
                                       {"inputmodifyfilekeyvars", ""}}),
         {}},
        {Make<EEXDatabaseInfo>(), Table("table", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("table")), Table("table", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("prices")), Table("prices", "0", "1", "0", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("globals")), Table("globals", "0", "0", "1", "0"), {}},
        {Make<EEXDatabaseInfo>(std::string("subjects")), Table("subjects", "0", "1", "1", "0"), {}},
        {Make<EEXDatabaseInfo>(std::string("summary")), Table("summary", "1", "2", "1", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("contracts")),
         Table("contracts", "0", "0", "1", "1"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("clients")), Table("clients", "2", "1", "1", "0"), {}},
        {Make<EEXDatabaseInfo>(std::string("treatments")),
         Table("treatments", "2", "1", "1", "1"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("logfile")), Table("logfile", "0", "1", "1", "1"), {}},
        {Make<EEXDatabaseInfo>(std::string("sessionglobals")),
         Table("sessionglobals", "2", "1", "1", "1"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("participations")),
         Table("participations", "2", "1", "1", "0"),
         {}},
        {Make<EEXDatabaseInfo>(std::string("Subjects")), Table("Subjects", "0", "1", "0", "1"), {}},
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
          {"help", "Press \"OK\" to continue.",
           "Dr\xFC"
           "cken Sie \"OK\", um weiterzufahren."}}},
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
         Box("EEXButtonWindow", {{"m_name", "Calculator"}, {"m_calculatorSetting", "0"}}),
         {}},
        {Make<EEXInfoItemGroupWindow>(),
         Box("EEXInfoItemGroupWindow", {{"m_name", "content"}, {"items", "0"}}),
         {}},
        {Make<EEXHistoryWindow>(),
         Box("EEXHistoryWindow", {{"m_name", "History"},
                                  {"bottom", "0p"},
                                  {"height", "30 %"},
                                  {"cutbottom", "1"},
                                  {"items", "0"},
                                  {"showcurrentperiod", "1"}}),
         {}},
        {Make<EEXItemButtonWindow>(), ItemButtonBox("EEXItemButtonWindow", {}), {}},
        {Make<EEXDialogWindow>(), ItemButtonBox("EEXDialogWindow", {{"m_name", "Standard"}}), {}},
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
        {Make<EEXContractWorkWindow>(), ContractBox("EEXContractWorkWindow", {}), {}},
        {Make<EEXMakeContractWindow>(),
         ContractBox("EEXMakeContractWindow", {{"m_name", "Contract maker"},
                                               {"numrecords", "1"},
                                               {"parsedNumRecords", "1"},
                                               {"tablelayout", "1"}}),
         {}},
        {Make<EEXShowContractWindow>(), ContractList("show contracts", "0"), {}},
        {Make<EEXShowContractWindow>(0), ContractList("Contract table", "0"), {}},
        {Make<EEXShowContractWindow>(1), ContractList("Contract table", "1"), {}},
        {Make<EEXShowContractWindow>(2), ContractList("Contract list", "2"), {}},
        {Make<EEXShowContractWindow>(3), ContractList("show contracts", "3"), {}},
        {Make<EEXChatterbox>(),
         Box("EEXChatterbox", {{"m_name", "Chat box"},
                               {"table", "contracts"},
                               {"inputvariable", ""},
                               {"inputlength", ""},
                               {"inputnumlines", ""},
                               {"condition", "TRUE"},
                               {"outputtext", "<><|-1>"},
                               {"outputtextwrap", "0"},
                               {"outputtextcentered", "0"},
                               {"sortText", ""},
                               {"cursor", "contracts|TRUE|"},
                               {"checkers", "0"},
                               {"programs", "0"}}),
         {}},
        {Make<EEXMultimediaContent>(), {{"class", "EEXMultimediaContent"}}, {}},
        {Make<EEXMultimediaWindow>(),
         Box("EEXMultimediaWindow", {{"URL", ""},
                                     {"content", "<null>"},
                                     {"startafter", ""},
                                     {"volumestr", ""},
                                     {"dorepeat", "0"},
                                     {"maintainaspectratio", "0"},
                                     {"enlargetofit", "0"},
                                     {"shrinktofit", "0"},
                                     {"allowusercontrol", "0"},
                                     {"rewind", "0"}}),
         {}},
        {Make<EEXSlideShowWindow>(),
         Box("EEXSlideShowWindow",
             {{"m_name", "Slide Show"}, {"vsync", "0"}, {"skipdelayed", "0"}, {"slides", "0"}}),
         {}},
        {Make<EEXSlideSequence>(),
         Element("EEXSlideSequence", {{"members", "0"},
                                      {"m_name", "Slide Sequence"},
                                      {"displaycondition", ""},
                                      {"table", ""},
                                      {"condition", ""},
                                      {"sorting", ""},
                                      {"repetition", ""}}),
         {}},
        {Make<EEXSlide>(),
         Element("EEXSlide",
                 {{"boxes", "0"}, {"m_name", "Slide"}, {"displaycondition", ""}, {"duration", ""}}),
         {}},
        {Make<EEXConnector>(),
         Element("EEXConnector", {{"m_name", "Connector"},
                                  {"condition", ""},
                                  {"parsedCondition", "TRUE"},
                                  {"host", ""},
                                  {"port", "7890"},
                                  {"autoreconnectsecs", ""},
                                  {"passive", "0"},
                                  {"inlets", "0"},
                                  {"outlets", "0"}}),
         {}},
        {Make<EEXConnectorIn>(),
         Element("EEXConnectorIn", {{"messageid", ""},
                                    {"condition", ""},
                                    {"parsedCondition", "TRUE"},
                                    {"eventtime", ""},
                                    {"table", "contracts"},
                                    {"items", "0"},
                                    {"programs", "0"}}),
         {}},
        {Make<EEXConnectorOut>(),
         Element("EEXConnectorOut", {{"messageid", ""},
                                     {"condition", ""},
                                     {"parsedCondition", "TRUE"},
                                     {"table", "contracts"},
                                     {"recordcondition", ""},
                                     {"items", "0"}}),
         {}},
        {Make<EEXOnOffTrigger>(),
         Element("EEXOnOffTrigger", {{"what", "0"},
                                     {"m_name", "ON/OFF trigger"},
                                     {"condition", ""},
                                     {"eventtime", ""},
                                     {"parsedCondition", "TRUE"},
                                     {"precompiledCondition", "<null>"},
                                     {"checkers", "0"},
                                     {"programs", "0"}}),
         {}},
        {Make<EEXPlotWindow>(),
         Box("EEXPlotWindow", {{"bgcolor", ""},
                               {"xborderdist", ""},
                               {"yborderdist", ""},
                               {"maintainaspectratio", "0"},
                               {"xaxistype", "1"},
                               {"yaxistype", "1"},
                               {"xleft", "-100"},
                               {"xright", "100"},
                               {"ybottom", "-100"},
                               {"ytop", "100"},
                               {"movepointertox", ""},
                               {"movepointertoy", ""},
                               {"plotItems", "0"}}),
         {}},
        {Make<EEXPlotItem>(), PlotItem("EEXPlotItem", {}), {}},
        {Make<EEXPlotAxis>(),
         PlotItem("EEXPlotAxis", {{"axis", "1"},
                                  {"position", ""},
                                  {"from", ""},
                                  {"to", ""},
                                  {"tickdistance", ""},
                                  {"gridfrom", ""},
                                  {"gridto", ""},
                                  {"gridincrement", ""},
                                  {"datalabeldistance", ""},
                                  {"datalabelformat", ""},
                                  {"caption", ""},
                                  {"linecolor", ""},
                                  {"linewidth", ""}}),
         {}},
        {Make<EEXPlotGraph>(),
         PlotItem("EEXPlotGraph", {{"table", "contracts"},
                                   {"condition", "TRUE"},
                                   {"sorting", ""},
                                   {"connectioncolor", ""},
                                   {"connectionwidth", ""},
                                   {"fillcolor", ""},
                                   {"filltoxaxis", "0"},
                                   {"connecttopreviouspoint", "0"}}),
         {}},
        {Make<EEXPlotInput>(),
         PlotItem("EEXPlotInput", {{"action", "0"},
                                   {"event", "0"},
                                   {"table", "contracts"},
                                   {"xvariable", ""},
                                   {"yvariable", ""},
                                   {"m_reserved", "0"},
                                   {"leavestage", "0"},
                                   {"eventtime", ""},
                                   {"key", "32"},
                                   {"keymodifier", "0"},
                                   {"dragsnapx0", ""},
                                   {"dragsnapy0", ""},
                                   {"dragsnapx", ""},
                                   {"dragsnapy", ""},
                                   {"dragsnapxcorrected", ""},
                                   {"dragsnapycorrected", ""},
                                   {"dragsnapprogram", ""},
                                   {"checkers", "0"},
                                   {"programs", "0"}}),
         {}},
        {Make<EEXPlotLine>(),
         PlotItem("EEXPlotLine", {{"x1", ""},
                                  {"y1", ""},
                                  {"x2", ""},
                                  {"y2", ""},
                                  {"arrowsize1", ""},
                                  {"arrowsize2", ""},
                                  {"arrowwidth", ""},
                                  {"arrowclosed", "0"},
                                  {"linecolor", ""},
                                  {"linewidth", ""}}),
         {}},
        {Make<EEXPlotPie>(),
         PlotItem("EEXPlotPie", {{"x", ""},
                                 {"y", ""},
                                 {"xradius", ""},
                                 {"yradius", ""},
                                 {"anglestart", ""},
                                 {"anglesize", ""},
                                 {"linecolor", ""},
                                 {"linewidth", ""},
                                 {"fillcolor", ""},
                                 {"nocenterlines", "0"}}),
         {}},
        {Make<EEXPlotPoint>(),
         PlotItem("EEXPlotPoint", {{"x", ""},
                                   {"y", ""},
                                   {"size", "5"},
                                   {"numedges", "4"},
                                   {"startat", "45"},
                                   {"isstar", "0"},
                                   {"linecolor", "rgb(0,0,0)"},
                                   {"linewidth", "1"},
                                   {"fillcolor", ""}}),
         {}},
        {Make<EEXPlotRect>(),
         PlotItem("EEXPlotRect", {{"x", ""},
                                  {"y", ""},
                                  {"width", ""},
                                  {"height", ""},
                                  {"left", ""},
                                  {"right", ""},
                                  {"top", ""},
                                  {"bottom", ""},
                                  {"linecolor", ""},
                                  {"linewidth", ""},
                                  {"fillcolor", ""},
                                  {"picture", ""},
                                  {"resizetofit", "0"},
                                  {"maintainaspectratio", "0"},
                                  {"centered", "0"}}),
         {}},
        {Make<EEXPlotText>(),
         PlotItem("EEXPlotText", {{"x", ""},
                                  {"y", ""},
                                  {"width", ""},
                                  {"text", ""},
                                  {"horizontalalignment", "0"},
                                  {"verticalalignment", "1"},
                                  {"orientation", ""},
                                  {"textcolor", "rgb(0,0,0)"},
                                  {"font", ""},
                                  {"fontsize", ""},
                                  {"bold", ""},
                                  {"italic", ""},
                                  {"underline", ""}}),
         {}},
    };
}
}  // namespace

// Makes each element of the table under each of the two languages and compares its full
// description with the expected one. The comparison covers the whole set, so a field that is
// missing, extra or changed fails. Adding a field to an element's description therefore means
// adding it to the table too, in the shared builder if the whole family has it.
TEST(ElementDefaults, EveryClassInEnglishAndGerman)
{
    // Only languages for which the rows carry a text can be listed here. French is used in the
    // test below, which names its expected texts directly.
    for (const int language : {languageEnglish, languageGerman}) {
        // The language must be set before any element is made, because the constructors read their
        // texts at that moment.
        CScopedLanguage scope(language);
        // Collects messages for one language at a time. It has to exist before the first element
        // is made, so that anything reported while making or describing elements reaches the check
        // after the loop.
        CMessageCollector quiet;
        // The table is built afresh for each language, but its contents are the same both times;
        // the language matters only for the elements made below and for the choice of text.
        for (const CDefaultsCase& c : DefaultsCases()) {
            // The element lives for one turn of the loop, so each case starts from a new object
            // and no state is carried over from the previous one.
            const std::unique_ptr<EEXObject> element = c.make();
            // A copy is needed because the row is const, while the texts are written into the set
            // and the failure message below uses the subscript operator, which may insert.
            CElementFields expected = c.fields;
            // Puts in the texts for the current language: for EEXHeaderWindow, periodtext becomes
            // "Period" in English and "Periode" in German. Any language other than English takes
            // the German form, so adding a third to the outer loop also means extending CTextList
            // and this choice.
            for (const auto& [name, english, german] : c.texts)
                expected[name] = language == languageEnglish ? english : german;
            // The message is only evaluated after a failed comparison. That matters because
            // expected["m_name"] adds an empty entry for elements without that field, such as
            // EEXScreen or EEXMultimediaContent, and this would spoil the comparison if it came
            // first. The class and language are printed because all cases share this one line.
            EXPECT_EQ(DescribeElement(*element), expected)
                << expected["class"] << " " << expected["m_name"] << ", language " << language;
        }
        // Making and describing elements with their defaults must not report anything. A failure
        // shows the collected text but not which element caused it, as the messages of all cases
        // in this language are gathered together. The test still goes on to the next language.
        EXPECT_EQ(quiet.GetMessages(), "");
    }
}

// A language chosen after an element was made does not change its texts.
TEST(ElementDefaults, TextsAreTakenWhenTheElementIsMade)
{
    // German has to be in force before the header is made, since the expected "Periode" depends on
    // it.
    CScopedLanguage german(languageGerman);
    // This object is kept across the change of language; its texts are fixed from here on.
    EEXHeaderWindow header;
    // The second scope lies inside the first. Locals are destroyed in reverse order, so French
    // ends before the header is destroyed and before German ends.
    CScopedLanguage french(languageFrench);
    // The header was made under German and must keep that text although French is now in force. If
    // the text were looked up on each access, this would be the French word.
    EXPECT_EQ(header.periodtext, "Periode");
    // A new header made now gets the French text, which proves that the change of language took
    // effect; without this check the one above could pass simply because nothing had changed. \xE9
    // is a single byte, and the r after it is no hex digit, so the literal need not be split.
    EXPECT_EQ(EEXHeaderWindow().periodtext, "P\xE9riode");
    // Checks the same for a second class, so the rule does not rest on the header alone. The
    // spaces around the word belong to the label, as they do in the English and German forms.
    EXPECT_EQ(EEXHelpWindow().label, " Aide ");
}
