// Reading the treatment text of the elements other than the plot items (plots/PlotText.cpp):
// the header of each element, the options it takes with their forms, and the children it takes
// with the list each joins (the lists that take boxes are in plots/BoxTextImport.cpp). Parsed
// forms are rebuilt from the texts read, as a copy of the element would rebuild them;
// conditions that may fail to parse without a report are parsed without the parser's messages.

#include "calc/lang/VarTableCursor.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ElementTextSupport.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/TextKeywords.h"

// ---- The element block --------------------------------------------------------------------------

bool EEXStageTreeItem::ImportText(EEXImportFile& file) { return ImportElementBlock(file, *this); }

// The default header, for elements without a name: only blanks, tabs and line ends may stand
// between the keyword and the brace. Elements that carry a name or a word there override this. On
// a false return the error has already been reported.
bool EEXStageTreeItem::ImportHeader(EEXImportFile& file)
{
    std::string before;
    // Takes in everything up to the brace, so that whatever stands in front of it can be judged as
    // a whole.
    if (!file.ReadUntil('{', before)) {
        file.ReportError("leading bracket { not found");
        return false;
    }
    // The search gives npos for an empty or all-blank text. A single space before the brace
    // passes, while " abc " finds the "a" at position 1 and is reported.
    if (before.find_first_not_of(" \t\r\n") != std::string::npos) {
        file.ReportError("Unknown Option before {");
        return false;
    }
    return true;
}

// The default for an element without options. False means that the identifier is not an option of
// this element, not that reading it failed.
bool EEXStageTreeItem::ImportOption(EEXImportFile&, const std::string&) { return false; }

// The default for an element without children. A null pointer says that the identifier starts no
// child here.
EEXStageTreeItem* EEXStageTreeItem::ImportChild(EEXImportFile&, const std::string&)
{
    return nullptr;
}

// ---- Stages, screens, table declarations, programs ----------------------------------------------

bool EEXStage::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

bool EEXStage::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    // The reader holds the file and the identifier. Each of its calls compares the identifier with
    // one name and reads the value only on a match, so a chain joined by || stops at the option
    // that fits.
    COptionReader r(file, identifier);
    if (r.Is("startConditionStr")) {
        std::string condition;
        if (file.ReadString(identifier, condition)) {
            // Collects the messages of the parser while the condition is set and drops them at the
            // end of the block, so a start condition that does not parse is kept without a report.
            // It must be a named object: a temporary would be gone before SetStartCondition runs.
            const CMessageCollector dropped;
            SetStartCondition(condition);
        }
        // True even if the string could not be read, because the identifier was recognised.
        // Returning false would let it be taken for an unknown one.
        return true;
    }
    // The timeout goes through SetTimeout and not straight into its member, so that the parsed
    // form is rebuilt along with the text.
    return r.Flag("startwaitforall", startwaitforall) || r.Flag("singleentry", singleentry) ||
           r.Flag("singleentrycontinuation", singleentrycontinuation) ||
           r.Keyword("timeouttype", timeouttype, ParseTimeoutType) ||
           r.QuietExpression("timeout", [&](const std::string& text) { SetTimeout(text); });
}

EEXStageTreeItem* EEXStage::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // A stage takes each kind of program, so the test is left to ImportAnyProgram, which gives
    // null when the identifier is something else, and the search goes on.
    if (EEXStageTreeItem* program = ImportAnyProgram(file, identifier, m_programs))
        return program;
    if (identifier == "connector")
        return ImportNewChild<EEXConnector>(file, m_connectors);
    if (identifier != "screen")
        return nullptr;
    // The name is filled in by ImportScreen and is needed here for the message when it fits
    // neither screen. In that case null is returned after the error has been reported.
    std::string name;
    EEXScreen* screen = ImportScreen(file, m_activeScreen, m_waitingScreen, name);
    if (!screen)
        file.ReportError("Unknown option for screen type: " + name);
    return screen;
}

// The screens belong to the stage and exist before their text is read, so they may already hold
// boxes. These are removed first; otherwise the boxes from the text would join them.
bool EEXScreen::ImportText(EEXImportFile& file)
{
    RemoveAllBoxes();
    return EEXStageTreeItem::ImportText(file);
}

bool EEXScreen::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Flag("usesbg", usesbg) || r.Flag("withalertscreen", withalertscreen) ||
           r.Flag("noalertscreen", noalertscreen);
}

// The name is stored first and the properties are derived from it. This has to happen in the
// header, before the options, so that a lifetime or execute in the text overrides what the name
// gave.
bool EEXDatabaseInfo::ImportHeader(EEXImportFile& file)
{
    std::string name;
    if (file.ReadWord(name)) {
        m_name = name;
        SetPropertiesFromName();
    }
    // Called even when no name could be read. The outcome of both steps is taken from the error
    // state of the file, not from the single calls.
    file.ReadOpenBrace();
    return !file.HasError();
}

bool EEXDatabaseInfo::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // Handled apart from the keyword options because the value goes through SetUses instead of
    // into a member directly. The option counts as recognised even if the string fails to read.
    if (r.Is("uses")) {
        std::string uses;
        if (file.ReadString(identifier, uses))
            SetUses(uses);
        return true;
    }
    return r.Keyword("lifetime", lifetime, ParseTableLifetime) ||
           r.Keyword("execute", execute, ParseTableExecute);
}

// Reads the condition that the program kinds share. The derived versions try their own options
// first and end with this one, so its false is their final answer for an unknown identifier.
bool EEXAnyProgram::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    if (identifier != "condition")
        return false;
    std::string condition;
    if (file.ReadExpression(identifier, condition)) {
        SetCondition(condition);
        // An empty condition is allowed and gives no report. One that has text but leaves
        // HasCondition false after being set did not parse, and this is reported.
        if (!condition.empty() && !HasCondition())
            file.ReportError("Syntax error in condition");
    }
    return true;
}

bool EEXProgram::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    if (r.Is("do")) {
        // The function stores the code and says whether it parsed, so ImportProgramBlock learns
        // the result without knowing the program class. The text is set before the check and stays
        // in the program when parsing fails.
        ImportProgramBlock(file, [&](const std::string& code) {
            SetProgramText(code);
            return GetParsedProgram() != nullptr;
        });
        return true;
    }
    // "db" is accepted as a second word for the table and fills the same member. The export writes
    // "table", so a text with "db" changes its wording once it has been read and written again.
    return r.Word("table", table) || r.Word("db", table) ||
           r.Word("ownervariable", ownervariable) || EEXAnyProgram::ImportOption(file, identifier);
}

// The shared condition is tried last, after the flags and strings of this class.
bool EEXExternalProgram::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Flag("runonclient", runonclient) || r.Flag("startnewprogram", startnewprogram) ||
           r.String("commandline", commandline) || r.String("currentdirectory", currentdirectory) ||
           EEXAnyProgram::ImportOption(file, identifier);
}

// An option missing from the text leaves its member as it was, which fits the export, where empty
// strings are left out.
bool EEXTableDumper::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.String("outputfilename", outputfilename) ||
           r.String("tabledescriptions", tabledescriptions) ||
           EEXAnyProgram::ImportOption(file, identifier);
}

// The strings may come in any order and any number of them may be missing. If one is given twice,
// the later value is read into the same member again.
bool EEXTableLoader::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.String("inputreplacefilename", inputreplacefilename) ||
           r.String("inputappendfilename", inputappendfilename) ||
           r.String("inputmodifyfilename", inputmodifyfilename) ||
           r.String("inputmodifyfilekeyvars", inputmodifyfilekeyvars) ||
           EEXAnyProgram::ImportOption(file, identifier);
}

// ---- Items, buttons, checkers, triggers, connectors ---------------------------------------------

bool EEXInfoItem::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    // All options are taken whatever the others say. The export writes min or format only for
    // certain items, but a text that gives them without a variable or with input off is still
    // read.
    COptionReader r(file, identifier);
    return r.String("label", label) || r.String("format", format) ||
           r.Expression("variable", variable) || r.Flag("input", input) ||
           r.Flag("showdefault", showdefault) || r.Flag("emptyallowed", emptyallowed) ||
           r.Expression("min", min) || r.Expression("max", max) ||
           r.Expression("defaultvalue", defaultvalue) || r.Expression("eventtime", eventtime);
}

EEXStageTreeItem* EEXInfoItem::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // An item takes plain programs only, so the identifier is compared directly instead of going
    // through ImportAnyProgram as a stage or button does.
    if (identifier == "program")
        return ImportNewChild<EEXProgram>(file, m_programs);
    // The last candidate: whatever ImportChecker returns, null included, is the answer for the
    // identifier.
    return ImportChecker(file, identifier, m_checkers);
}

bool EEXContractButton::ImportHeader(EEXImportFile& file)
{
    return ImportNamedHeader(file, m_name);
}

// The colour number and the flag that switches it on are read independently, so their order in the
// text does not matter.
bool EEXContractButton::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Flag("clearinputafterok", clearinputafterok) ||
           r.Flag("norecordmadeorselected", norecordmadeorselected) ||
           r.Flag("terminatestage", terminatestage) ||
           r.Flag("donotterminatestage", donotterminatestage) ||
           r.Flag("specialbuttoncolor", specialbuttoncolor) ||
           r.Integer("buttoncolor", buttoncolor) || r.Expression("eventtime", eventtime);
}

EEXStageTreeItem* EEXContractButton::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // A button takes the external programs, dumpers and loaders as well as plain programs, which a
    // trigger or an item does not.
    if (EEXStageTreeItem* program = ImportAnyProgram(file, identifier, m_programs))
        return program;
    return ImportChecker(file, identifier, m_checkers);
}

bool EEXChecker::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The condition is set through SetCondition, which makes the parsed form that is tested next.
    // The other options are plain strings and need no such step.
    if (r.Is("condition")) {
        std::string condition;
        if (file.ReadExpression(identifier, condition)) {
            SetCondition(condition);
            // Empty text is valid and passes without a report. Text that leaves no parsed
            // condition behind is an error, but the checker keeps the text it was given.
            if (!condition.empty() && !GetParsedCondition())
                file.ReportError("Syntax error in expression");
        }
        return true;
    }
    return r.String("message", message) || r.String("yesButtonStr", yesButtonStr) ||
           r.String("noButtonStr", noButtonStr);
}

bool EEXOnOffTrigger::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

bool EEXOnOffTrigger::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The condition is parsed quietly here, unlike that of a checker: one that does not parse
    // brings no error from this method.
    return r.Keyword("what", what, ParseTriggerAction) ||
           r.QuietExpression("condition", [&](const std::string& text) { SetCondition(text); }) ||
           r.Expression("eventtime", eventtime);
}

EEXStageTreeItem* EEXOnOffTrigger::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    // Only plain programs and checkers can stand in a trigger.
    if (identifier == "program")
        return ImportNewChild<EEXProgram>(file, m_programs);
    return ImportChecker(file, identifier, m_checkers);
}

bool EEXConnector::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

bool EEXConnector::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // "name" writes to the same member the header has filled. A text without this option keeps the
    // name from the header, and one with it replaces that name.
    return r.String("name", m_name) || r.String("host", host) || r.String("port", port) ||
           r.String("autoreconnectsecs", autoreconnectsecs) || r.Flag("passive", passive) ||
           r.QuietExpression("condition", [&](const std::string& text) { SetCondition(text); });
}

// The keyword decides both the class that is made and the list it joins. Null for another keyword
// leaves the identifier unhandled.
EEXStageTreeItem* EEXConnector::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "inlet")
        return ImportNewChild<EEXConnectorIn>(file, m_inlets);
    if (identifier == "outlet")
        return ImportNewChild<EEXConnectorOut>(file, m_outlets);
    return nullptr;
}

// The text in the header becomes the message id, as an inlet has no separate name.
bool EEXConnectorIn::ImportHeader(EEXImportFile& file)
{
    return ImportNamedHeader(file, messageid);
}

// A "messageid" option read afterwards replaces the id from the header. The condition goes through
// SetCondition so that its parsed form follows the text.
bool EEXConnectorIn::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.String("messageid", messageid) || r.Word("table", table) ||
           r.Expression("eventtime", eventtime) ||
           r.QuietExpression("condition", [&](const std::string& text) { SetCondition(text); });
}

// An inlet takes items and programs, while an outlet takes items only.
EEXStageTreeItem* EEXConnectorIn::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "item")
        return ImportNewChild<EEXInfoItem>(file, m_items);
    if (identifier == "program")
        return ImportNewChild<EEXProgram>(file, m_programs);
    return nullptr;
}

bool EEXConnectorOut::ImportHeader(EEXImportFile& file)
{
    return ImportNamedHeader(file, messageid);
}

// The record condition is read as plain text into its member, while the condition of the outlet
// goes through its setter. The full identifier is compared, so the likeness of the two names does
// no harm.
bool EEXConnectorOut::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.String("messageid", messageid) || r.Word("table", table) ||
           r.Expression("recordcondition", recordcondition) ||
           r.QuietExpression("condition", [&](const std::string& text) { SetCondition(text); });
}

// An item is the one kind of child here; for everything else, programs included, the answer is
// null.
EEXStageTreeItem* EEXConnectorOut::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    return identifier == "item" ? ImportNewChild<EEXInfoItem>(file, m_items) : nullptr;
}

// ---- Slides -------------------------------------------------------------------------------------

bool EEXSlideSequence::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

// "displaycondition" and "condition" fill different members, and both are stored as text without
// being parsed at this point.
bool EEXSlideSequence::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Expression("displaycondition", displaycondition) || r.Word("table", table) ||
           r.Expression("condition", condition) || r.SortList("sorting", sorting) ||
           r.Expression("repetition", repetition);
}

// Both kinds go into the same list, which keeps slides and nested sequences in the order of the
// text. A sequence read here handles its own members in the same way, to whatever depth the text
// has.
EEXStageTreeItem* EEXSlideSequence::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "slidesequence")
        return ImportNewChild<EEXSlideSequence>(file, m_members);
    if (identifier == "slide")
        return ImportNewChild<EEXSlide>(file, m_members);
    return nullptr;
}

bool EEXSlide::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

// The two options are stored as text; an empty expression is not reported here.
bool EEXSlide::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Expression("displaycondition", displaycondition) || r.Expression("duration", duration);
}

// ---- Boxes --------------------------------------------------------------------------------------

void EEXWindow::ResetForImport()
{
    // Clears exactly the options that the export may leave out: the six sizes and positions and
    // the four cut flags. If a new box kept its default width, a text without a width line would
    // read back as a different box. The frame flag is left alone, as the export always writes it.
    left.clear();
    right.clear();
    width.clear();
    top.clear();
    bottom.clear();
    height.clear();
    // Goes through the setter, so that a parsed form left from an earlier condition does not
    // outlive the text.
    SetDisplayCondition("");
    cutleft = 0;
    cutright = 0;
    cuttop = 0;
    cutbottom = 0;
}

bool EEXWindow::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

// The shared options of the boxes. Derived versions include this call in their chains, so a name
// used here cannot be given a second meaning in a derived box that asks this one first.
bool EEXWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return r.Flag("hasframe", hasframe) || r.Expression("width", width) ||
           r.Expression("height", height) || r.Expression("left", left) ||
           r.Expression("right", right) || r.Expression("top", top) ||
           r.Expression("bottom", bottom) || r.Flag("cutleft", cutleft) ||
           r.Flag("cutright", cutright) || r.Flag("cuttop", cuttop) ||
           r.Flag("cutbottom", cutbottom) ||
           r.QuietExpression("displaycondition",
                             [&](const std::string& text) { SetDisplayCondition(text); });
}

// Takes the triggers, the one kind of child common to the boxes. Overrides have to ask this first
// or among their own tests, or their boxes lose the triggers.
EEXStageTreeItem* EEXWindow::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    return identifier == "onofftrigger" ? ImportNewChild<EEXOnOffTrigger>(file, m_triggers)
                                        : nullptr;
}

// The base is asked first. When it has read the option, the chain ends there and the value is not
// read a second time.
bool EEXHeaderWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.Flag("showPeriods", showPeriods) ||
           r.Flag("showNumPeriods", showNumPeriods) || r.Flag("showtime", showtime) ||
           r.String("periodtext", periodtext) || r.String("periodoftext", periodoftext) ||
           r.String("practiceperiodprefix", practiceperiodprefix) || r.String("timestr", timestr) ||
           r.String("pleasedecidetext", pleasedecidetext);
}

// The help is read as a string although the export writes it with WriteText, so the two forms have
// to stay compatible.
bool EEXHelpWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.String("label", label) ||
           r.String("help", help);
}

bool EEXMessageWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.String("initialmessage", initialmessage);
}

EEXStageTreeItem* EEXInfoItemGroupWindow::ImportChild(EEXImportFile& file,
                                                      const std::string& identifier)
{
    // A non-null result means the trigger has been made and read already, so the identifier is
    // used up. Null means only that it was no trigger.
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    if (identifier != "item")
        return nullptr;
    auto item = std::make_unique<EEXInfoItem>();
    // Reset before the text is read, because the text may leave options out and the defaults of a
    // new item must not show through in their place.
    item->ResetForImport();
    // Ownership passes to the window here and the local pointer is empty afterwards. Work goes on
    // with the plain pointer that AddItem returns.
    EEXInfoItem* added = AddItem(std::move(item));
    // The item is in the window before its text is read, so it stays there even if reading fails.
    // The result is not tested here; the item is returned either way.
    added->ImportText(file);
    return added;
}

// The common box options arrive through the base call, and the one flag of this box is tried after
// them.
bool EEXHistoryWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXInfoItemGroupWindow::ImportOption(file, identifier) ||
           r.Flag("showcurrentperiod", showcurrentperiod);
}

// Position and sequence are words, turned back into values by the parse functions that match the
// name functions of the export.
bool EEXItemButtonWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) ||
           r.Keyword("buttonposition", buttonposition, ParseButtonPosition) ||
           r.Keyword("buttonsequence", buttonsequence, ParseButtonSequence);
}

// Items and buttons join separate lists. A text that mixes them is accepted, but only the order
// within each list is kept.
EEXStageTreeItem* EEXItemButtonWindow::ImportChild(EEXImportFile& file,
                                                   const std::string& identifier)
{
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    if (identifier == "item")
        return ImportNewChild<EEXInfoItem>(file, m_items);
    if (identifier == "button")
        return ImportNewChild<EEXContractButton>(file, m_buttons);
    return nullptr;
}

// The chain passes through two bases, first the button layout and then the plain box, before it
// comes to the options of the grid. The order of the lines in the text is free.
bool EEXGridWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXItemButtonWindow::ImportOption(file, identifier) || r.Integer("numrows", numrows) ||
           r.Integer("numcolumns", numcolumns) || r.Real("firstcolumnwidth", firstcolumnwidth) ||
           r.Real("firstrowheight", firstrowheight) || r.Flag("fieldsinrows", fieldsinrows) ||
           r.Flag("infieldlabeisallowed", infieldlabeisallowed) ||
           r.Flag("firstrowislabel", firstrowislabel) ||
           r.Flag("firstcolumnislabel", firstcolumnislabel) ||
           r.Flag("labelseparators", labelseparators) || r.Flag("rowseparators", rowseparators) ||
           r.Flag("columnseparators", columnseparators);
}

// Accepts "db" beside "table" for the same member, as a program does.
bool EEXContractWorkWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.Word("table", table) ||
           r.Word("db", table) ||
           r.Keyword("buttonposition", buttonposition, ParseButtonPosition) ||
           r.Keyword("buttonsequence", buttonsequence, ParseButtonSequence) ||
           r.Flag("emptyallowed", emptyallowed) || r.Flag("allemptyallowed", allemptyallowed);
}

EEXStageTreeItem* EEXContractWorkWindow::ImportChild(EEXImportFile& file,
                                                     const std::string& identifier)
{
    // Triggers are asked for first, then the two lists of this box. Each result is returned at
    // once, as an identifier starts one child at most.
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    if (identifier == "item")
        return ImportNewChild<EEXInfoItem>(file, m_items);
    if (identifier == "button")
        return ImportNewChild<EEXContractButton>(file, m_buttons);
    return nullptr;
}

bool EEXMakeContractWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The number of records is an expression: it is read up to the ";", so that one of more
    // than a word and the empty one read back.
    return EEXContractWorkWindow::ImportOption(file, identifier) ||
           r.QuietExpression("numrecords", [&](const std::string& text) { SetNumRecords(text); }) ||
           r.Keyword("tablelayout", tablelayout, ParseTableLayout);
}

// The cursor depends on options from the block, so it is made anew only once the whole block has
// been read. The old one goes first. Both steps run even after a failed import, and the result of
// the import is what is returned.
bool EEXShowContractWindow::ImportText(EEXImportFile& file)
{
    const bool ok = EEXContractWorkWindow::ImportText(file);
    DeleteCursor();
    CreateCursor();
    return ok;
}

bool EEXShowContractWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // Taken before the chain because the condition needs a check of its own and not just storing.
    if (r.Is("condition")) {
        std::string text;
        if (file.ReadExpression(identifier, text)) {
            // Stored before the check, so a faulty condition stays in the box along with the
            // report.
            condition = text;
            // A temporary cursor with an empty third argument is prepared only to see whether the
            // condition works with the table. It uses the table read so far, so the table line has
            // to stand ahead of the condition, as it does in exported text.
            CVarTableCursor cursor(table, condition, std::string());
            if (!cursor.Prepare())
                file.ReportError("Syntax error in condition");
        }
        return true;
    }
    // The list flags are accepted in either layout, although the export writes them for the list
    // layout only.
    return EEXContractWorkWindow::ImportOption(file, identifier) ||
           r.Word("ownervariable", ownervariable) || r.String("sortfields", sortfields) ||
           r.Keyword("tablelayout", tablelayout, ParseTableLayout) ||
           r.Flag("scrollatstart", scrollatstart) || r.Flag("scrollatEnd", scrollatEnd) ||
           r.Flag("selectbest", selectbest);
}

// As with the contract list, the cursor is rebuilt after the block, when table and condition are
// both final, and the result of the import is passed on unchanged.
bool EEXChatterbox::ImportText(EEXImportFile& file)
{
    const bool ok = EEXWindow::ImportText(file);
    DeleteCursor();
    CreateCursor();
    return ok;
}

// The condition is only stored here and is not tried against the table, so the order of the table
// and condition lines does not matter for reading.
bool EEXChatterbox::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.Word("table", table) ||
           r.Word("inputvariable", inputvariable) || r.Expression("inputlength", inputlength) ||
           r.Expression("inputnumlines", inputnumlines) || r.Expression("condition", condition) ||
           r.String("outputtext", outputtext) || r.Flag("outputtextwrap", outputtextwrap) ||
           r.Flag("outputtextcentered", outputtextcentered);
}

// Only plain programs are taken besides triggers and checkers. ImportChecker comes last and gives
// the answer for an unknown identifier.
EEXStageTreeItem* EEXChatterbox::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    if (identifier == "program")
        return ImportNewChild<EEXProgram>(file, m_programs);
    return ImportChecker(file, identifier, m_checkers);
}

bool EEXMultimediaWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The bare word is the whole option, so no value is read after it. Its presence creates the
    // content object, and a text without it leaves m_content as it was. This mirrors the export,
    // which writes the word only if the object exists.
    if (r.Is("multimediacontent")) {
        m_content = std::make_unique<EEXMultimediaContent>();
        return true;
    }
    return EEXWindow::ImportOption(file, identifier) || r.Expression("URL", URL) ||
           r.Expression("startafter", startafter) || r.Expression("volumestr", volumestr) ||
           r.Flag("dorepeat", dorepeat) || r.Flag("maintainaspectratio", maintainaspectratio) ||
           r.Flag("enlargetofit", enlargetofit) || r.Flag("shrinktofit", shrinktofit) ||
           r.Flag("allowusercontrol", allowusercontrol) || r.Flag("rewind", rewind);
}

// The export leaves out flags that are off, so a missing line leaves the member with the value it
// had before reading.
bool EEXSlideShowWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXWindow::ImportOption(file, identifier) || r.Flag("vsync", vsync) ||
           r.Flag("skipdelayed", skipdelayed);
}

EEXStageTreeItem* EEXSlideShowWindow::ImportChild(EEXImportFile& file,
                                                  const std::string& identifier)
{
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    // Sequences and single slides share one list, so their order in the text is the order they
    // have in the slide show's list.
    if (identifier == "slidesequence")
        return ImportNewChild<EEXSlideSequence>(file, m_slides);
    if (identifier == "slide")
        return ImportNewChild<EEXSlide>(file, m_slides);
    return nullptr;
}
