// The treatment text of the plot box and the plot items, both ways: each item is its keyword,
// its quoted name and a block of its options ("displaycondition" first) and its children.

#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ElementTextSupport.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotKeywords.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/TextKeywords.h"

// Names one flag, not a combination: a value with two flags set matches no case and gives "".
// EEXPlotInput::ExportOptions therefore calls it once for each flag that is set.
const char* KeyModifierName(int32_t modifier)
{
    switch (modifier) {
    case keyModifierShift: return "SHIFT";
    case keyModifierAlt: return "ALT";
    case keyModifierCtrl: return "CTRL";
    default: return "";
    }
}

// Looks the word up through KeyModifierName, with shift and ctrl as the bounds, so reading and
// writing share one set of words. EEXPlotInput::ImportOption reports an error when this returns
// false.
bool ParseKeyModifier(const std::string& word, int32_t& value)
{
    return ParseByName(word, keyModifierShift, keyModifierCtrl, KeyModifierName, value);
}

namespace {
// A new plot item of the keyword, read and appended to list; null for any other word.
EEXStageTreeItem* ImportPlotItem(EEXImportFile& file, const std::string& keyword,
                                 EEXStageTreeItemArray& list)
{
    // Only the keyword is looked at here, so a word that names no plot item leaves both the file
    // and the list untouched.
    std::unique_ptr<EEXPlotItem> item = CreatePlotItemByKeyword(keyword);
    // Ownership moves on to ImportNewChild, so item must not be used after this call.
    return item ? ImportNewChild(file, list, std::move(item)) : nullptr;
}
}  // namespace

// ---- The plot box -------------------------------------------------------------------------------

void EEXPlotWindow::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotbox"); }

// Writes the box part, then the settings under the identifiers that ImportOption knows. A setting
// added here needs the same identifier there, read as the same kind of value, or it is lost on the
// way through the text.
void EEXPlotWindow::ExportOptions(EEXExportFile& file) const
{
    EEXWindow::ExportOptions(file);
    file.WriteExpression("bgcolor", bgcolor);
    WriteFlag(file, "maintainaspectratio", maintainaspectratio);
    file.WriteExpression("xborderdist", xborderdist);
    file.WriteExpression("yborderdist", yborderdist);
    // The scales are numbers in memory and words in the text: plotScaleLogarithmic, 2, becomes
    // LOGARITHMIC, and ParsePlotScale turns the word back into 2.
    file.WriteUnquoted("xaxistype", PlotScaleName(xaxistype));
    file.WriteUnquoted("yaxistype", PlotScaleName(yaxistype));
    // A new plot box's world runs from -100 to 100.
    WriteExpressionKeepingEmpty(file, "xleft", xleft);
    // An emptied xright must be written too: if it were left out, the box read back would keep the
    // "100" it was built with.
    WriteExpressionKeepingEmpty(file, "xright", xright);
    WriteExpressionKeepingEmpty(file, "ybottom", ybottom);
    WriteExpressionKeepingEmpty(file, "ytop", ytop);
    file.WriteExpression("movepointertox", movepointertox);
    file.WriteExpression("movepointertoy", movepointertoy);
}

// The box part writes the triggers before the plot items follow, which is the order that
// CanInsertBetween keeps in the tree.
void EEXPlotWindow::ExportChildren(EEXExportFile& file) const
{
    EEXWindow::ExportChildren(file);
    m_plotItems.ExportText(file);
}

// Offers the identifier to the box part and then to each setting in turn. The first call that
// returns true ends the chain, so later ones no longer touch the file; false means that the
// identifier is no option of a plot box.
bool EEXPlotWindow::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The box part has the first try, so a new setting needs an identifier that EEXWindow does not
    // already take.
    return EEXWindow::ImportOption(file, identifier) || r.Expression("bgcolor", bgcolor) ||
           r.Flag("maintainaspectratio", maintainaspectratio) ||
           r.Expression("xborderdist", xborderdist) || r.Expression("yborderdist", yborderdist) ||
           r.Keyword("xaxistype", xaxistype, ParsePlotScale) ||
           r.Keyword("yaxistype", yaxistype, ParsePlotScale) || r.Expression("xleft", xleft) ||
           r.Expression("xright", xright) || r.Expression("ybottom", ybottom) ||
           r.Expression("ytop", ytop) || r.Expression("movepointertox", movepointertox) ||
           r.Expression("movepointertoy", movepointertoy);
}

// Finds the child that the identifier begins and returns it, or null when it begins neither a
// child of the box part nor a plot item.
EEXStageTreeItem* EEXPlotWindow::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (EEXStageTreeItem* trigger = EEXWindow::ImportChild(file, identifier))
        return trigger;
    // Reached only when the box part has returned null, so a word that it knows never gets as far
    // as the plot items.
    return ImportPlotItem(file, identifier, m_plotItems);
}

// ---- Every plot item ----------------------------------------------------------------------------

void EEXPlotItem::ExportText(EEXExportFile& file) const { ExportInThreeParts(file, *this, m_name); }

// The keyword of the general item; the kinds below override it with their own.
void EEXPlotItem::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotitem"); }

// Each kind's override calls this before writing its own settings; a kind that left the call out
// would lose its display condition in the text.
void EEXPlotItem::ExportOptions(EEXExportFile& file) const
{
    file.WriteExpression("displaycondition", displaycondition);
}

// EEXPlotInput extends this with its checkers and programs, which it writes before these children.
void EEXPlotItem::ExportChildren(EEXExportFile& file) const { m_children.ExportText(file); }

// Reads into m_name the name that ExportText hands to ExportInThreeParts.
bool EEXPlotItem::ImportHeader(EEXImportFile& file) { return ImportNamedHeader(file, m_name); }

// The kinds below ask this before trying their own options, so "displaycondition" is read in one
// place for all of them.
bool EEXPlotItem::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    return COptionReader(file, identifier).Expression("displaycondition", displaycondition);
}

// Nested items go through the same helper as the items directly in a plot box, so both levels know
// the same keywords; only the list that receives them differs.
EEXStageTreeItem* EEXPlotItem::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    return ImportPlotItem(file, identifier, m_children);
}

// ---- Axis ---------------------------------------------------------------------------------------

void EEXPlotAxis::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotaxis"); }

void EEXPlotAxis::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    // Any value other than plotAxisX is written as Y, which matches ImportOption, where any word
    // other than X is read as the y axis.
    file.WriteUnquoted("axis", axis == plotAxisX ? "X" : "Y");
    file.WriteExpression("position", position);
    file.WriteExpression("from", from);
    file.WriteExpression("to", to);
    file.WriteExpression("tickdistance", tickdistance);
    file.WriteExpression("gridfrom", gridfrom);
    file.WriteExpression("gridto", gridto);
    file.WriteExpression("gridincrement", gridincrement);
    file.WriteExpression("datalabeldistance", datalabeldistance);
    file.WriteExpression("datalabelformat", datalabelformat);
    // The caption is a plain string and not an expression, so ImportOption reads it with r.String.
    WriteStringIfNotEmpty(file, "caption", caption);
    file.WriteExpression("linecolor", linecolor);
    file.WriteExpression("linewidth", linewidth);
}

bool EEXPlotAxis::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // The axis is a number behind a word and has no parse function here, so it is handled before
    // the chain of options.
    if (r.Is("axis")) {
        std::string word;
        // The comparison is exact: "X" gives the x axis, any other word the y axis. When no word
        // can be read, axis keeps its value.
        if (file.ReadWordItem(identifier, word))
            axis = word == "X" ? plotAxisX : plotAxisY;
        // True even when the read failed: the identifier was recognised, and the chain below must
        // not try it again.
        return true;
    }
    return EEXPlotItem::ImportOption(file, identifier) || r.Expression("position", position) ||
           r.Expression("from", from) || r.Expression("to", to) ||
           r.Expression("tickdistance", tickdistance) || r.Expression("gridfrom", gridfrom) ||
           r.Expression("gridto", gridto) || r.Expression("gridincrement", gridincrement) ||
           r.Expression("datalabeldistance", datalabeldistance) ||
           r.Expression("datalabelformat", datalabelformat) || r.String("caption", caption) ||
           r.Expression("linecolor", linecolor) || r.Expression("linewidth", linewidth);
}

// ---- Graph --------------------------------------------------------------------------------------

void EEXPlotGraph::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotgraph"); }

void EEXPlotGraph::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    // The table is a bare name, so it is written unquoted and read back with r.Word, unlike the
    // expressions around it.
    file.WriteUnquoted("table", table);
    // A new graph's condition is "TRUE".
    WriteExpressionKeepingEmpty(file, "condition", condition);
    // The sorting has its own pair of helpers, WriteSortList here and r.SortList in ImportOption;
    // the two must change together.
    WriteSortList(file, "sorting", sorting);
    file.WriteExpression("connectioncolor", connectioncolor);
    file.WriteExpression("connectionwidth", connectionwidth);
    file.WriteExpression("fillcolor", fillcolor);
    WriteFlag(file, "filltoxaxis", filltoxaxis);
    WriteFlag(file, "connecttopreviouspoint", connecttopreviouspoint);
}

// The option "fillcolor" is also known to other kinds of item; there is no clash, because each
// item reads only its own block.
bool EEXPlotGraph::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.Word("table", table) ||
           r.Expression("condition", condition) || r.SortList("sorting", sorting) ||
           r.Expression("connectioncolor", connectioncolor) ||
           r.Expression("connectionwidth", connectionwidth) ||
           r.Expression("fillcolor", fillcolor) || r.Flag("filltoxaxis", filltoxaxis) ||
           r.Flag("connecttopreviouspoint", connecttopreviouspoint);
}

// ---- Input --------------------------------------------------------------------------------------

void EEXPlotInput::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotinput"); }

// The modifiers are flags in one number, but the text has one "keymodifier" line for each flag
// that is set. With shift and ctrl set, two such lines are written, and ImportOption joins them
// again.
void EEXPlotInput::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    file.WriteUnquoted("event", PlotInputEventName(event));
    if (keymodifier & keyModifierShift)
        file.WriteUnquoted("keymodifier", KeyModifierName(keyModifierShift));
    // Zero stands for no key and writes nothing. Any other key becomes a string of one character,
    // the only length that ImportOption accepts.
    if (key != 0)
        file.WriteString("key", std::string(1, key));
    // Alt and ctrl follow the key while shift precedes it. Reading goes by identifier, so the
    // position of these lines does not change the result.
    if (keymodifier & keyModifierAlt)
        file.WriteUnquoted("keymodifier", KeyModifierName(keyModifierAlt));
    if (keymodifier & keyModifierCtrl)
        file.WriteUnquoted("keymodifier", KeyModifierName(keyModifierCtrl));
    file.WriteUnquoted("action", PlotInputActionName(action));
    // Written also when empty: a new input's table is "contracts".
    file.WriteUnquoted("table", table);
    // Each of these words has a line only when it is set; reading a text without the line leaves
    // the member as it was.
    WriteWordIfNotEmpty(file, "xvariable", xvariable);
    WriteWordIfNotEmpty(file, "yvariable", yvariable);
    WriteWordIfNotEmpty(file, "dragsnapx0", dragsnapx0);
    WriteWordIfNotEmpty(file, "dragsnapy0", dragsnapy0);
    WriteWordIfNotEmpty(file, "dragsnapx", dragsnapx);
    WriteWordIfNotEmpty(file, "dragsnapy", dragsnapy);
    WriteWordIfNotEmpty(file, "dragsnapxcorrected", dragsnapxcorrected);
    WriteWordIfNotEmpty(file, "dragsnapycorrected", dragsnapycorrected);
    // A program can span several lines, like the one that PlotStorage.cpp joins with "\r\n" from
    // two expressions, so it is written as text rather than as a word.
    if (!dragsnapprogram.empty())
        file.WriteText("dragsnapprogram", dragsnapprogram);
    WriteFlag(file, "leavestage", leavestage);
    file.WriteExpression("eventtime", eventtime);
}

// Writes the input's own two lists before the children of the general item. Checkers precede
// programs, the order that the tree rules of this class ask for.
void EEXPlotInput::ExportChildren(EEXExportFile& file) const
{
    m_checkers.ExportText(file);
    m_programs.ExportText(file);
    EEXPlotItem::ExportChildren(file);
}

bool EEXPlotInput::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    // Each line holds one word, and its value is added to what earlier lines gave: from 0, SHIFT
    // and then CTRL give keyModifierShift + keyModifierCtrl, the value with both flags set.
    if (r.Is("keymodifier")) {
        std::string word;
        int32_t modifier = 0;
        // A word that cannot be read leaves keymodifier as it is; one that is read but unknown is
        // reported, and keymodifier stays unchanged as well.
        if (file.ReadWordItem(identifier, word)) {
            if (ParseKeyModifier(word, modifier))
                keymodifier += modifier;
            else
                file.ReportError("unknown option in " + identifier);
        }
        return true;
    }
    if (r.Is("key")) {
        std::string text;
        if (file.ReadString(identifier, text)) {
            // The member holds a single character: "a" is stored, while "" and "ab" are reported
            // and leave the key as it was.
            if (text.size() == 1)
                key = text[0];
            else
                file.ReportError("unknown option in " + identifier);
        }
        return true;
    }
    // Reached only for identifiers other than the two handled above, which need a check of their
    // own on the value read.
    return EEXPlotItem::ImportOption(file, identifier) ||
           r.Keyword("event", event, ParsePlotInputEvent) ||
           r.Keyword("action", action, ParsePlotInputAction) || r.Word("table", table) ||
           r.Word("xvariable", xvariable) || r.Word("yvariable", yvariable) ||
           r.Word("dragsnapx0", dragsnapx0) || r.Word("dragsnapy0", dragsnapy0) ||
           r.Word("dragsnapx", dragsnapx) || r.Word("dragsnapy", dragsnapy) ||
           r.Word("dragsnapxcorrected", dragsnapxcorrected) ||
           r.Word("dragsnapycorrected", dragsnapycorrected) ||
           r.String("dragsnapprogram", dragsnapprogram) || r.Flag("leavestage", leavestage) ||
           r.Expression("eventtime", eventtime);
}

// Sorts children by keyword into three lists: checkers, programs, and m_children for everything
// the general item knows. The order between the lists in the text is therefore not kept, only the
// order within each.
EEXStageTreeItem* EEXPlotInput::ImportChild(EEXImportFile& file, const std::string& identifier)
{
    if (identifier == "checker")
        return ImportNewChild<EEXChecker>(file, m_checkers);
    if (identifier == "program")
        return ImportNewChild<EEXProgram>(file, m_programs);
    // Null from here means that the word begins no child of an input at all.
    return EEXPlotItem::ImportChild(file, identifier);
}

// ---- Line, pie, point, rectangle, text ----------------------------------------------------------

void EEXPlotLine::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotline"); }

// The two ends have arrow sizes of their own, while arrowwidth and arrowclosed are single settings
// for the whole line.
void EEXPlotLine::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    file.WriteExpression("x1", x1);
    file.WriteExpression("y1", y1);
    file.WriteExpression("x2", x2);
    file.WriteExpression("y2", y2);
    file.WriteExpression("arrowsize1", arrowsize1);
    file.WriteExpression("arrowsize2", arrowsize2);
    file.WriteExpression("arrowwidth", arrowwidth);
    file.WriteExpression("linecolor", linecolor);
    file.WriteExpression("linewidth", linewidth);
    WriteFlag(file, "arrowclosed", arrowclosed);
}

// Each call handles one identifier, so the options may stand in any order; a missing one leaves
// its member at the value it had.
bool EEXPlotLine::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.Expression("x1", x1) ||
           r.Expression("y1", y1) || r.Expression("x2", x2) || r.Expression("y2", y2) ||
           r.Expression("arrowsize1", arrowsize1) || r.Expression("arrowsize2", arrowsize2) ||
           r.Expression("arrowwidth", arrowwidth) || r.Expression("linecolor", linecolor) ||
           r.Expression("linewidth", linewidth) || r.Flag("arrowclosed", arrowclosed);
}

void EEXPlotPie::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotpie"); }

// The angles are kept as a start and a size, not as a start and an end, and are written as the
// expression texts they are.
void EEXPlotPie::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    file.WriteExpression("x", x);
    file.WriteExpression("y", y);
    file.WriteExpression("xradius", xradius);
    file.WriteExpression("yradius", yradius);
    file.WriteExpression("anglestart", anglestart);
    file.WriteExpression("anglesize", anglesize);
    file.WriteExpression("linecolor", linecolor);
    file.WriteExpression("linewidth", linewidth);
    file.WriteExpression("fillcolor", fillcolor);
    WriteFlag(file, "nocenterlines", nocenterlines);
}

// The flag "nocenterlines" is read by r.Flag because it is a number; the other settings are
// expression texts and are stored without being evaluated.
bool EEXPlotPie::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.Expression("x", x) ||
           r.Expression("y", y) || r.Expression("xradius", xradius) ||
           r.Expression("yradius", yradius) || r.Expression("anglestart", anglestart) ||
           r.Expression("anglesize", anglesize) || r.Expression("linecolor", linecolor) ||
           r.Expression("linewidth", linewidth) || r.Expression("fillcolor", fillcolor) ||
           r.Flag("nocenterlines", nocenterlines);
}

void EEXPlotPoint::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotpoint"); }

void EEXPlotPoint::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    file.WriteExpression("x", x);
    file.WriteExpression("y", y);
    WriteFlag(file, "isstar", isstar);
    // A new point has a size, corners, a start angle, a line colour and a line width.
    WriteExpressionKeepingEmpty(file, "size", size);
    // Without its line, an emptied numedges would come back as the corners that a new point has;
    // the same holds for the other settings written this way.
    WriteExpressionKeepingEmpty(file, "numedges", numedges);
    WriteExpressionKeepingEmpty(file, "startat", startat);
    WriteExpressionKeepingEmpty(file, "linecolor", linecolor);
    WriteExpressionKeepingEmpty(file, "linewidth", linewidth);
    file.WriteExpression("fillcolor", fillcolor);
}

// Empty values written by ExportOptions come back through the same r.Expression calls as filled
// ones and replace the defaults of the new point.
bool EEXPlotPoint::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.Expression("x", x) ||
           r.Expression("y", y) || r.Flag("isstar", isstar) || r.Expression("size", size) ||
           r.Expression("numedges", numedges) || r.Expression("startat", startat) ||
           r.Expression("linecolor", linecolor) || r.Expression("linewidth", linewidth) ||
           r.Expression("fillcolor", fillcolor);
}

void EEXPlotRect::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plotrect"); }

void EEXPlotRect::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    // A rectangle keeps both a position with a size and four separate edges. All eight expressions
    // are written as they stand; nothing here chooses between the two ways.
    file.WriteExpression("x", x);
    file.WriteExpression("y", y);
    file.WriteExpression("width", width);
    file.WriteExpression("height", height);
    file.WriteExpression("top", top);
    file.WriteExpression("left", left);
    file.WriteExpression("bottom", bottom);
    file.WriteExpression("right", right);
    file.WriteExpression("linecolor", linecolor);
    file.WriteExpression("linewidth", linewidth);
    file.WriteExpression("fillcolor", fillcolor);
    // Everything below concerns the picture only. A new setting that does not depend on it must be
    // written above this return, or it is dropped for every rectangle without a picture.
    if (picture.empty())
        return;
    file.WriteString("picture", picture);
    WriteFlag(file, "resizetofit", resizetofit);
    // Only one of the two flags is written: with resizetofit, maintainaspectratio and centered all
    // 1, the text holds the first two and centered is left out.
    if (resizetofit)
        WriteFlag(file, "maintainaspectratio", maintainaspectratio);
    else
        WriteFlag(file, "centered", centered);
}

// The conditions of the export are not repeated here: the picture's flags are accepted in any
// order, with or without a picture.
bool EEXPlotRect::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.Expression("x", x) ||
           r.Expression("y", y) || r.Expression("width", width) || r.Expression("height", height) ||
           r.Expression("top", top) || r.Expression("left", left) ||
           r.Expression("bottom", bottom) || r.Expression("right", right) ||
           r.Expression("linecolor", linecolor) || r.Expression("linewidth", linewidth) ||
           r.Expression("fillcolor", fillcolor) || r.String("picture", picture) ||
           r.Flag("resizetofit", resizetofit) ||
           r.Flag("maintainaspectratio", maintainaspectratio) || r.Flag("centered", centered);
}

void EEXPlotText::ExportKeyword(EEXExportFile& file) const { file.WriteKeyword("plottext"); }

void EEXPlotText::ExportOptions(EEXExportFile& file) const
{
    EEXPlotItem::ExportOptions(file);
    if (!text.empty())
        file.WriteText("text", text);
    file.WriteExpression("x", x);
    file.WriteExpression("y", y);
    file.WriteExpression("width", width);
    // The alignments are numbers in memory and words in the text; ImportOption turns them back
    // with the matching parse functions.
    file.WriteUnquoted("horizontalalignment", HorizontalAlignmentName(horizontalalignment));
    file.WriteUnquoted("verticalalignment", VerticalAlignmentName(verticalalignment));
    file.WriteExpression("orientation", orientation);
    // A new text is black.
    WriteExpressionKeepingEmpty(file, "textcolor", textcolor);
    file.WriteExpression("font", font);
    // Bold, italic and underline are expressions here and not flags, so they go through
    // WriteExpression and are read with r.Expression.
    file.WriteExpression("bold", bold);
    file.WriteExpression("italic", italic);
    file.WriteExpression("underline", underline);
    file.WriteExpression("fontsize", fontsize);
}

// The text itself is read with r.String, as a plain string, although the export writes it with
// WriteText.
bool EEXPlotText::ImportOption(EEXImportFile& file, const std::string& identifier)
{
    COptionReader r(file, identifier);
    return EEXPlotItem::ImportOption(file, identifier) || r.String("text", text) ||
           r.Expression("x", x) || r.Expression("y", y) || r.Expression("width", width) ||
           r.Keyword("horizontalalignment", horizontalalignment, ParseHorizontalAlignment) ||
           r.Keyword("verticalalignment", verticalalignment, ParseVerticalAlignment) ||
           r.Expression("orientation", orientation) || r.Expression("textcolor", textcolor) ||
           r.Expression("font", font) || r.Expression("bold", bold) ||
           r.Expression("italic", italic) || r.Expression("underline", underline) ||
           r.Expression("fontsize", fontsize);
}
