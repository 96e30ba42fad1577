// The treatment text of the elements other than the plot items (plots/PlotText.cpp): which
// keyword, which options in which order and form, and which children in which order each
// element writes. The characters themselves are the export file's.

#include "core/files/ExportFile.h"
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

// Writes a tree of treatment elements as nested text blocks: an element puts out its keyword, its
// options and then its child lists, and closes the block. Control runs down the tree through
// ExportText with one EEXExportFile passed along, so the order of the calls is the order of the
// text. Boxes split the work into keyword, options and children; a derived box replaces the part
// it needs and calls its base first for options and children. The elements themselves are not
// changed. An element that does not override this base version writes nothing.
void EEXStageTreeItem::ExportText(EEXExportFile&) const {}

// Writes the items in index order, so the place in the list becomes the place in the text. An
// empty list writes nothing, which is why callers hand over their child lists without testing them
// first. The entries must not be null.
void EEXStageTreeItemArray::ExportText(EEXExportFile& file) const
{
    for (int i = 0; i < GetSize(); ++i)
        GetItem(i)->ExportText(file);
}

// ---- Stages, screens, table declarations, programs ----------------------------------------------

void EEXStage::ExportText(EEXExportFile& file) const
{
    // The name belongs to the opening of the block and not to the options, because the reader
    // takes it in ImportHeader, before it comes to any option.
    OpenNamedBlock(file, "stage", m_name);
    WriteFlag(file, "startwaitforall", startwaitforall);
    // The start condition goes out as a string, unlike the conditions of programs and checkers,
    // and EEXStage::ImportOption takes it back with ReadString. The two sides have to change
    // together.
    file.WriteString("startConditionStr", m_startConditionStr);
    WriteFlag(file, "singleentry", singleentry);
    WriteFlag(file, "singleentrycontinuation", singleentrycontinuation);
    // The value is written as a word. ParseTimeoutType must know each word that TimeoutTypeName
    // can give, or a written stage does not read back.
    file.WriteUnquoted("timeouttype", TimeoutTypeName(timeouttype));
    // A new stage's timeout is "30".
    WriteExpressionKeepingEmpty(file, "timeout", m_timeout);
    // Programs come before connectors and screens. Each child starts with its own keyword, and it
    // is by this keyword that ImportChild finds the list it joins.
    m_programs.ExportText(file);
    m_connectors.ExportText(file);
    // The two screens are fixed members of the stage and not a list, so they are handed over
    // together. The reader gets the same pair in ImportScreen and picks one by the name in the
    // text.
    ExportScreens(file, m_activeScreen, m_waitingScreen);
    file.CloseBlock();
}

void EEXScreen::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("screen");
    // The call passes no name: the word after the keyword comes from the state of the export file.
    // That state has to be set before a screen is written.
    file.WriteScreenName();
    file.OpenBlock();
    WriteFlag(file, "usesbg", usesbg);
    WriteFlag(file, "withalertscreen", withalertscreen);
    WriteFlag(file, "noalertscreen", noalertscreen);
    m_boxes.ExportText(file);
    m_checkers.ExportText(file);
    file.CloseBlock();
}

// The table name follows the keyword as a bare word, which is the form that ImportHeader reads
// with ReadWord.
void EEXDatabaseInfo::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("table");
    file.WriteWord(m_name);
    file.OpenBlock();
    // A standard table gets neither lifetime nor execute. On reading, SetPropertiesFromName runs
    // as soon as the name is known, and options that do stand in the text are applied after it.
    if (!m_isStandard) {
        file.WriteUnquoted("lifetime", LifetimeWord(lifetime));
        file.WriteUnquoted("execute", ExecuteWord(execute));
    }
    // Written for standard tables too, as it stands outside the test above, but left out when
    // there is nothing to name.
    WriteStringIfNotEmpty(file, "uses", m_uses);
    file.CloseBlock();
}

// The table, condition and owner variable are written ahead of the code. The reader handles
// options as it meets them, so all three are set by the time the code is parsed.
void EEXProgram::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("program");
    file.OpenBlock();
    // Written also when empty: a new program's table is "subjects".
    file.WriteUnquoted("table", table);
    file.WriteExpression("condition", GetCondition());
    // Left out when empty, unlike the table, so a program without an owner variable has no line
    // for it.
    WriteWordIfNotEmpty(file, "ownervariable", ownervariable);
    // The source text is written, not the parsed form; the reader parses it again through
    // SetProgramText.
    file.WriteProgram(m_programText);
    file.CloseBlock();
}

// Only the condition is shared with the other program kinds; it is read by
// EEXAnyProgram::ImportOption, while the remaining options are read by this class. The two flags
// are always written, the two strings only when they hold something.
void EEXExternalProgram::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("externalprogram");
    file.OpenBlock();
    file.WriteExpression("condition", GetCondition());
    WriteFlag(file, "runonclient", runonclient);
    WriteFlag(file, "startnewprogram", startnewprogram);
    WriteStringIfNotEmpty(file, "commandline", commandline);
    WriteStringIfNotEmpty(file, "currentdirectory", currentdirectory);
    file.CloseBlock();
}

// Both strings are optional in the text: a dumper with neither set is written as a block with just
// its condition.
void EEXTableDumper::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("tabledumper");
    file.OpenBlock();
    file.WriteExpression("condition", GetCondition());
    WriteStringIfNotEmpty(file, "outputfilename", outputfilename);
    WriteStringIfNotEmpty(file, "tabledescriptions", tabledescriptions);
    file.CloseBlock();
}

// The file names do not depend on each other, and each is left out when empty. A loader with only
// inputappendfilename set writes its condition and that one line.
void EEXTableLoader::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("tableloader");
    file.OpenBlock();
    file.WriteExpression("condition", GetCondition());
    WriteStringIfNotEmpty(file, "inputreplacefilename", inputreplacefilename);
    WriteStringIfNotEmpty(file, "inputappendfilename", inputappendfilename);
    WriteStringIfNotEmpty(file, "inputmodifyfilename", inputmodifyfilename);
    WriteStringIfNotEmpty(file, "inputmodifyfilekeyvars", inputmodifyfilekeyvars);
    file.CloseBlock();
}

// ---- Items, buttons, checkers, triggers, connectors ---------------------------------------------

void EEXInfoItem::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("item");
    file.OpenBlock();
    WriteStringIfNotEmpty(file, "label", label);
    // Written before the test below, so an item without a variable still states this. Such an item
    // then has only its label, checkers and programs to add.
    file.WriteExpression("variable", variable);
    // The format and the input flag mean something only with a variable. For an item with a label
    // and an empty variable both are skipped, and so is the inner group.
    if (!variable.empty()) {
        file.WriteString("format", format);
        WriteFlag(file, "input", input);
        // Limits, default and the two entry flags are written for input items only. With a
        // variable set and input off, the text stops after the input flag, and a min still held by
        // the item does not reach the text.
        if (input) {
            WriteFlag(file, "showdefault", showdefault);
            WriteFlag(file, "emptyallowed", emptyallowed);
            file.WriteExpression("min", min);
            file.WriteExpression("max", max);
            file.WriteExpression("defaultvalue", defaultvalue);
            file.WriteExpression("eventtime", eventtime);
        }
    }
    m_checkers.ExportText(file);
    m_programs.ExportText(file);
    file.CloseBlock();
}

// The flags are written whether set or not, so the text states the full behaviour of the button
// and does not lean on the defaults of a new one.
void EEXContractButton::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "button", m_name);
    WriteFlag(file, "clearinputafterok", clearinputafterok);
    WriteFlag(file, "norecordmadeorselected", norecordmadeorselected);
    WriteFlag(file, "terminatestage", terminatestage);
    WriteFlag(file, "donotterminatestage", donotterminatestage);
    WriteFlag(file, "specialbuttoncolor", specialbuttoncolor);
    // The colour is written even when specialbuttoncolor is off, so a colour that is held but not
    // in use is kept in the text.
    file.WriteInteger("buttoncolor", buttoncolor);
    file.WriteExpression("eventtime", eventtime);
    m_checkers.ExportText(file);
    m_programs.ExportText(file);
    file.CloseBlock();
}

// The condition has to be written even when it is empty. Without the line, a checker read back
// would keep the condition a new one starts with, and an empty condition would turn into a
// different one.
void EEXChecker::ExportText(EEXExportFile& file) const
{
    file.WriteKeyword("checker");
    file.OpenBlock();
    // A new checker's condition is "TRUE".
    WriteExpressionKeepingEmpty(file, "condition", m_condition);
    file.WriteString("message", message);
    file.WriteString("yesButtonStr", yesButtonStr);
    file.WriteString("noButtonStr", noButtonStr);
    file.CloseBlock();
}

void EEXOnOffTrigger::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "onofftrigger", m_name);
    // Written as a word through TriggerActionName, with ParseTriggerAction as its counterpart on
    // reading.
    file.WriteUnquoted("what", TriggerActionName(what));
    file.WriteExpression("condition", GetCondition());
    file.WriteExpression("eventtime", eventtime);
    m_checkers.ExportText(file);
    m_programs.ExportText(file);
    file.CloseBlock();
}

void EEXConnector::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "connector", m_name);
    // The name appears twice, in the opening of the block and as an option. The reader puts both
    // into m_name, so the option, being read later, decides if a text gives two different names.
    file.WriteString("name", m_name);
    file.WriteExpression("condition", GetCondition());
    file.WriteString("host", host);
    file.WriteString("port", port);
    file.WriteString("autoreconnectsecs", autoreconnectsecs);
    WriteFlag(file, "passive", passive);
    // Inlets and outlets are kept in separate lists, so the text has all inlets first. An order
    // that mixes the two cannot be kept.
    m_inlets.ExportText(file);
    m_outlets.ExportText(file);
    file.CloseBlock();
}

void EEXConnectorIn::ExportText(EEXExportFile& file) const
{
    // An inlet has no name member of its own here: the message id serves as the block name and is
    // repeated as an option. Both are read into messageid.
    OpenNamedBlock(file, "inlet", messageid);
    file.WriteString("messageid", messageid);
    file.WriteExpression("condition", GetCondition());
    file.WriteUnquoted("table", table);
    file.WriteExpression("eventtime", eventtime);
    m_items.ExportText(file);
    m_programs.ExportText(file);
    file.CloseBlock();
}

void EEXConnectorOut::ExportText(EEXExportFile& file) const
{
    // The message id again stands both as block name and as option, as for an inlet.
    OpenNamedBlock(file, "outlet", messageid);
    file.WriteString("messageid", messageid);
    file.WriteExpression("condition", GetCondition());
    file.WriteUnquoted("table", table);
    // Separate from the condition above: condition belongs to the outlet itself, recordcondition
    // is a second expression with its own member. Swapping the two keywords would change the
    // treatment without a syntax error.
    file.WriteExpression("recordcondition", recordcondition);
    m_items.ExportText(file);
    file.CloseBlock();
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlideSequence::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "slidesequence", m_name);
    // This is not the same option as condition below, which is written after the table and is held
    // in another member. The reader tells them apart by keyword alone.
    file.WriteExpression("displaycondition", displaycondition);
    file.WriteUnquoted("table", table);
    file.WriteExpression("condition", condition);
    // The sort list has its own writer, paired with SortList in the reader, and is not written as
    // a plain string or expression.
    WriteSortList(file, "sorting", sorting);
    file.WriteExpression("repetition", repetition);
    // Members can be slides or further sequences. A nested sequence comes back to this method
    // through the list, so the depth of the text follows the depth of the tree.
    m_members.ExportText(file);
    file.CloseBlock();
}

void EEXSlide::ExportText(EEXExportFile& file) const
{
    OpenNamedBlock(file, "slide", m_name);
    file.WriteExpression("displaycondition", displaycondition);
    file.WriteExpression("duration", duration);
    m_boxes.ExportText(file);
    file.CloseBlock();
}

// ---- Boxes --------------------------------------------------------------------------------------

void EEXWindow::ExportText(EEXExportFile& file) const { ExportInThreeParts(file, *this, m_name); }

// The keyword for a plain box. A derived box that does not override this is written as "box" too,
// so a new kind of box needs its own version to read back as itself.
void EEXWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("box"); }

// The options shared by the boxes. Derived versions call this first, so these lines stand ahead of
// their own ones.
void EEXWindow::ExportOptions(EEXExportFile& file) const
{
    WriteFlag(file, "hasframe", hasframe);
    // An empty size or position is left out instead of being written as empty. ResetForImport
    // clears the same six members, so a missing line reads back as empty. With only width and left
    // set, two lines are written.
    WriteWordIfNotEmpty(file, "width", width);
    WriteWordIfNotEmpty(file, "height", height);
    WriteWordIfNotEmpty(file, "left", left);
    WriteWordIfNotEmpty(file, "right", right);
    WriteWordIfNotEmpty(file, "top", top);
    WriteWordIfNotEmpty(file, "bottom", bottom);
    // The cut flags are written only when set, which works because ResetForImport puts all four to
    // 0 before the text is read. A flag with another starting value would have to be written
    // always.
    WriteFlagIfSet(file, "cutleft", cutleft);
    WriteFlagIfSet(file, "cutright", cutright);
    WriteFlagIfSet(file, "cuttop", cuttop);
    WriteFlagIfSet(file, "cutbottom", cutbottom);
    file.WriteExpression("displaycondition", GetDisplayCondition());
}

// Triggers are the children that a box of whatever kind can have. The overrides call this first,
// so triggers stand ahead of items, buttons and nested boxes.
void EEXWindow::ExportChildren(EEXExportFile& file) const { m_triggers.ExportText(file); }

void EEXHeaderWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("headerbox"); }

void EEXHeaderWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    WriteFlag(file, "showPeriods", showPeriods);
    WriteFlag(file, "showNumPeriods", showNumPeriods);
    file.WriteString("periodtext", periodtext);
    file.WriteString("periodoftext", periodoftext);
    file.WriteString("practiceperiodprefix", practiceperiodprefix);
    WriteFlag(file, "showtime", showtime);
    file.WriteString("timestr", timestr);
    file.WriteString("pleasedecidetext", pleasedecidetext);
}

void EEXHelpWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("helpbox"); }

// The label is written as a string and the help as a text, but the reader takes both with String.
// The form WriteText gives must therefore stay readable as a string.
void EEXHelpWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteString("label", label);
    file.WriteText("help", help);
}

void EEXMessageWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("messagebox"); }

void EEXMessageWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteText("initialmessage", initialmessage);
}

void EEXContainerWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword("containerbox");
}

// Nested boxes are written through their own ExportText, so containers can hold containers. The
// checkers of the container follow after the last nested box.
void EEXContainerWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_boxes.ExportText(file);
    m_checkers.ExportText(file);
}

void EEXButtonWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword("calulatorbox");
}

void EEXInfoItemGroupWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_items.ExportText(file);
}

void EEXHistoryWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("historybox"); }

void EEXHistoryWindow::ExportOptions(EEXExportFile& file) const
{
    EEXInfoItemGroupWindow::ExportOptions(file);
    WriteFlag(file, "showcurrentperiod", showcurrentperiod);
}

void EEXItemButtonWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteUnquoted("buttonposition", ButtonPositionName(buttonposition));
    file.WriteUnquoted("buttonsequence", ButtonSequenceName(buttonsequence));
}

// Items and buttons are held in two lists, so all items come before all buttons, whatever order
// they had in a text read earlier.
void EEXItemButtonWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_items.ExportText(file);
    m_buttons.ExportText(file);
}

void EEXDialogWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("standardbox"); }

void EEXGridWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("gridbox"); }

// The layout options shared with the standard box come first through the base call. The flags are
// written even when off, so the text gives the whole shape of the grid.
void EEXGridWindow::ExportOptions(EEXExportFile& file) const
{
    EEXItemButtonWindow::ExportOptions(file);
    file.WriteInteger("numrows", numrows);
    file.WriteInteger("numcolumns", numcolumns);
    file.WriteReal("firstcolumnwidth", firstcolumnwidth);
    file.WriteReal("firstrowheight", firstrowheight);
    WriteFlag(file, "fieldsinrows", fieldsinrows);
    WriteFlag(file, "infieldlabeisallowed", infieldlabeisallowed);
    WriteFlag(file, "firstrowislabel", firstrowislabel);
    WriteFlag(file, "firstcolumnislabel", firstcolumnislabel);
    WriteFlag(file, "labelseparators", labelseparators);
    WriteFlag(file, "rowseparators", rowseparators);
    WriteFlag(file, "columnseparators", columnseparators);
}

void EEXContractWorkWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    // The table has to come before the condition that EEXShowContractWindow adds after this part:
    // its reader checks the condition against the table known at that moment.
    file.WriteUnquoted("table", table);
    file.WriteUnquoted("buttonposition", ButtonPositionName(buttonposition));
    file.WriteUnquoted("buttonsequence", ButtonSequenceName(buttonsequence));
    WriteFlag(file, "emptyallowed", emptyallowed);
    WriteFlag(file, "allemptyallowed", allemptyallowed);
}

void EEXContractWorkWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_items.ExportText(file);
    m_buttons.ExportText(file);
}

void EEXMakeContractWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword("makecontractbox");
}

void EEXMakeContractWindow::ExportOptions(EEXExportFile& file) const
{
    EEXContractWorkWindow::ExportOptions(file);
    file.WriteUnquoted("numrecords", m_numrecords);
    file.WriteUnquoted("tablelayout", TableLayoutName(tablelayout));
}

// One class serves two keywords, chosen by the layout: the list layout gives "selectcontractbox",
// any other value gives "editcontractbox". The layout is also written as an option, so both must
// agree with the same member.
void EEXShowContractWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword(tablelayout == tableLayoutList ? "selectcontractbox" : "editcontractbox");
}

void EEXShowContractWindow::ExportOptions(EEXExportFile& file) const
{
    EEXContractWorkWindow::ExportOptions(file);
    WriteWordIfNotEmpty(file, "ownervariable", ownervariable);
    // A new list box's condition is "TRUE".
    WriteExpressionKeepingEmpty(file, "condition", condition);
    file.WriteString("sortfields", sortfields);
    file.WriteUnquoted("tablelayout", TableLayoutName(tablelayout));
    // Scrolling and preselection are written for the list layout only. In another layout their
    // values stay in the element but do not reach the text.
    if (tablelayout == tableLayoutList) {
        WriteFlag(file, "scrollatstart", scrollatstart);
        WriteFlag(file, "scrollatEnd", scrollatEnd);
        WriteFlag(file, "selectbest", selectbest);
    }
}

void EEXChatterbox::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("chatterbox"); }

// The table is written ahead of the condition, and the cursor that uses them is rebuilt only after
// the whole block has been read.
void EEXChatterbox::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteUnquoted("table", table);
    WriteWordIfNotEmpty(file, "inputvariable", inputvariable);
    file.WriteExpression("inputlength", inputlength);
    file.WriteExpression("inputnumlines", inputnumlines);
    // A new chat box's condition is "TRUE" and its output text "<><|-1>".
    WriteExpressionKeepingEmpty(file, "condition", condition);
    file.WriteText("outputtext", outputtext);
    WriteFlag(file, "outputtextwrap", outputtextwrap);
    WriteFlag(file, "outputtextcentered", outputtextcentered);
}

// After the triggers come the checkers and then the programs, each as a whole list.
void EEXChatterbox::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_checkers.ExportText(file);
    m_programs.ExportText(file);
}

void EEXMultimediaWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword("multimediabox");
}

void EEXMultimediaWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteExpression("URL", URL);
    file.WriteExpression("startafter", startafter);
    file.WriteExpression("volumestr", volumestr);
    WriteFlag(file, "dorepeat", dorepeat);
    WriteFlag(file, "maintainaspectratio", maintainaspectratio);
    WriteFlag(file, "enlargetofit", enlargetofit);
    WriteFlag(file, "shrinktofit", shrinktofit);
    WriteFlag(file, "allowusercontrol", allowusercontrol);
    WriteFlag(file, "rewind", rewind);
    // The content description has no data: its presence is the bare identifier.
    if (m_content)
        file.WriteKeyword("multimediacontent");
}

void EEXSlideShowWindow::ExportKeyword(EEXExportFile& file) const
{
    file.WriteKeyword("slideshow");
}

// Both flags are left out when off, so a slide show without them has just the options of a plain
// box.
void EEXSlideShowWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    WriteFlagIfSet(file, "vsync", vsync);
    WriteFlagIfSet(file, "skipdelayed", skipdelayed);
}

// The list can hold slides and slide sequences side by side, and they are written in the order
// they have there.
void EEXSlideShowWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_slides.ExportText(file);
}
