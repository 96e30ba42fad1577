// The consistency checks of the plot box and its plot elements. Most plot options are
// expression texts tested against a wanted type (a real accepts real and int); an optional
// one may be empty, a required one may not. The display condition of every plot element must
// parse and pass its check, as any expression (no boolean is demanded).

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "treatment/elements/ElementCheckSupport.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

#include <initializer_list>
#include <memory>

namespace {
// One expression option of a plot element and the element error of its failure.
struct SPlotOption {
    // A reference, not a copy: an option may be used only while the element's text exists. The
    // lists below are built for a single call, so this holds there.
    const std::string& text;
    // Decides about the empty text alone; a text that is set must pass the type test in either
    // case.
    bool required;
    int32_t type;
    const char* message;
};
// Named so that the option tables below can be read without looking up what a bare true or false
// means.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

// Tests the options in list order and stops at the first that fails, so the user sees one message
// at a time and the order of the rows decides which.
bool CheckPlotOptions(const EEXStageTreeItem& element, std::initializer_list<SPlotOption> options,
                      CMultiVarTable& tables)
{
    for (const SPlotOption& option : options) {
        // An empty required text fails without asking the parser.
        const bool passes = option.text.empty()
                                ? !option.required
                                : CheckExpressionText(option.text, option.type, tables);
        // The message is shown here; callers only pass the false on and must not report the same
        // option again.
        if (!passes) {
            element.ShowError(option.message, element);
            return false;
        }
    }
    return true;
}

// The plot elements below a plot element, in one child level.
bool CheckPlotChildren(EEXPlotItem& item, EEXStageTreeItemPath* path, CMultiVarTable& tables,
                       CTreePosition& position)
{
    // Enters one level of the tree below the item. The children are numbered from 0, as plot
    // elements are the only children listed here.
    CElementChildLevel children(item, path, position);
    if (!children.Check(item.m_children, 0, tables))
        return false;
    // Reached only when every child has passed; after a failure the function returns without this
    // call.
    children.Leave();
    return true;
}

// Exactly two of the four texts are set.
bool TwoOfFourSet(const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d)
{
    // Each set text counts 1: x and width give 1 + 1 + 0 + 0 = 2 and pass, while one or three set
    // texts fail. Which two are set makes no difference.
    return int(!a.empty()) + int(!b.empty()) + int(!c.empty()) + int(!d.empty()) == 2;
}
}  // namespace

// ---- The common rule and the plain plot element -------------------------------------------------

bool EEXPlotItem::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    // The children are not visited when the item's own condition fails, so the message shown
    // belongs to the outermost faulty element.
    return CheckDisplayCondition(tables) && CheckPlotChildren(*this, path, tables, position);
}

// A blank condition passes without parsing. This function shows no element error of its own, and
// the callers simply return false.
bool EEXPlotItem::CheckDisplayCondition(CMultiVarTable& tables) const
{
    return displaycondition.empty() || ParsesAndChecks(displaycondition, tables);
}

// ---- Plot elements ------------------------------------------------------------------------------

bool EEXPlotAxis::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                        CTreePosition& treePosition)
{
    // The tree position has another parameter name here than in the other checks, because the axis
    // has a setting called position.
    if (!CheckDisplayCondition(tables))
        return false;
    // All of these may be blank. The list ends before the label format, which needs a test of its
    // own, and the line options follow after it, so errors come up in this order.
    if (!CheckPlotOptions(
            *this,
            {
                {CPlotAxisSettings::position, kOptional, kTypeReal, "Error in position"},
                {from, kOptional, kTypeReal, "Error in from"},
                {to, kOptional, kTypeReal, "Error in to"},
                {tickdistance, kOptional, kTypeReal, "Error in tick distance"},
                {gridfrom, kOptional, kTypeReal, "Error in grid from"},
                {gridto, kOptional, kTypeReal, "Error in grid to"},
                {gridincrement, kOptional, kTypeReal, "Error in grid increment"},
                {datalabeldistance, kOptional, kTypeReal, "Error in data label distance"},
            },
            tables))
        return false;
    // A format that is set must show a number; a new axis has none and shows its labels as
    // they come.
    const std::string labelText = StrFormat("<><%f|%s>", 1.0, datalabelformat.c_str());
    // The format is tried out on the number 1 inside an insert: the format 0.01 gives the text
    // <><1.000000|0.01>. An empty answer from InsertTextError means that the text is good. A blank
    // format is passed over before the trial text is used.
    if (!datalabelformat.empty() && !InsertTextError(labelText, tables).empty()) {
        ShowError("Error in data label format", *this);
        return false;
    }
    if (!CheckPlotOptions(*this,
                          {
                              {linecolor, kOptional, kTypeColor, "Error in line color"},
                              {linewidth, kOptional, kTypeReal, "Error in line width"},
                          },
                          tables))
        return false;
    // The children are checked in the axis's own context, with no level added.
    return CheckPlotChildren(*this, path, tables, treePosition);
}

bool EEXPlotGraph::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                         CTreePosition& position)
{
    // The query comes first, since the children below can be checked only against a table that
    // exists.
    if (!CheckRecordQuery(table, condition, sorting, tables))
        return false;
    // These options and the display condition are tested before the table is pushed, matching the
    // context in which they are collected and compiled.
    if (!CheckPlotOptions(*this,
                          {
                              {connectioncolor, kOptional, kTypeColor, "Error in connection color"},
                              {connectionwidth, kOptional, kTypeReal, "Error in connection width"},
                              {fillcolor, kOptional, kTypeColor, "Error in fill color"},
                          },
                          tables))
        return false;
    if (!CheckDisplayCondition(tables))
        return false;
    // From here to the end of the function the graph's table is the innermost level, so the
    // children may name its variables. The object needs a name: a temporary would be gone before
    // the children are checked.
    CPushedContext records(tables, table);
    return CheckPlotChildren(*this, path, tables, position);
}

bool EEXPlotLine::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    // The && chain stops at the first failure, so a line shows at most one error. Both end points
    // are required, which fits the compile step, where they have no fallback.
    return CheckDisplayCondition(tables) &&
           CheckPlotOptions(*this,
                            {
                                {x1, kRequired, kTypeReal, "Error in x1"},
                                {y1, kRequired, kTypeReal, "Error in y1"},
                                {x2, kRequired, kTypeReal, "Error in x2"},
                                {y2, kRequired, kTypeReal, "Error in y2"},
                                {arrowsize1, kOptional, kTypeReal, "Error in arrow size 1"},
                                {arrowsize2, kOptional, kTypeReal, "Error in arrow size 2"},
                                {arrowwidth, kOptional, kTypeReal, "Error in arrow width"},
                                {linecolor, kOptional, kTypeColor, "Error in line color"},
                                {linewidth, kOptional, kTypeReal, "Error in line width"},
                            },
                            tables) &&
           CheckPlotChildren(*this, path, tables, position);
}

bool EEXPlotPie::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    // Both radii and both angles must be given. Only the centre and the line and fill options may
    // stay blank; a blank x or y compiles to 0.
    return CheckDisplayCondition(tables) &&
           CheckPlotOptions(*this,
                            {
                                {x, kOptional, kTypeReal, "Error in x"},
                                {y, kOptional, kTypeReal, "Error in y"},
                                {xradius, kRequired, kTypeReal, "Error in x-radius"},
                                {yradius, kRequired, kTypeReal, "Error in y-radius"},
                                {anglestart, kRequired, kTypeReal, "Error in angle start"},
                                {anglesize, kRequired, kTypeReal, "Error in angel size"},
                                {linecolor, kOptional, kTypeColor, "Error in line color"},
                                {linewidth, kOptional, kTypeReal, "Error in line width"},
                                {fillcolor, kOptional, kTypeColor, "Error in fill color"},
                            },
                            tables) &&
           CheckPlotChildren(*this, path, tables, position);
}

bool EEXPlotPoint::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                         CTreePosition& position)
{
    // Size, number of edges and start are required here because the compile step puts in no
    // constant for them; a blank position is allowed and becomes 0.
    return CheckDisplayCondition(tables) &&
           CheckPlotOptions(*this,
                            {
                                {x, kOptional, kTypeReal, "Error in x"},
                                {y, kOptional, kTypeReal, "Error in y"},
                                {size, kRequired, kTypeReal, "Error in size"},
                                {numedges, kRequired, kTypeReal, "Error in num edges"},
                                {startat, kRequired, kTypeReal, "Error in start at"},
                                {linecolor, kOptional, kTypeColor, "Error in line color"},
                                {linewidth, kOptional, kTypeReal, "Error in line width"},
                                {fillcolor, kOptional, kTypeColor, "Error in fill color"},
                            },
                            tables) &&
           CheckPlotChildren(*this, path, tables, position);
}

bool EEXPlotRect::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    // Each of the eight place options is optional by itself; how many of them must be set is
    // decided by the two counts further down.
    if (!CheckDisplayCondition(tables) ||
        !CheckPlotOptions(*this,
                          {
                              {x, kOptional, kTypeReal, "Error in x"},
                              {y, kOptional, kTypeReal, "Error in y"},
                              {width, kOptional, kTypeReal, "Error in width"},
                              {height, kOptional, kTypeReal, "Error in heigth"},
                              {left, kOptional, kTypeReal, "Error in left"},
                              {right, kOptional, kTypeReal, "Error in right"},
                              {top, kOptional, kTypeReal, "Error in top"},
                              {bottom, kOptional, kTypeReal, "Error in bottom"},
                              {linecolor, kOptional, kTypeColor, "Error in line color"},
                              {linewidth, kOptional, kTypeReal, "Error in line width"},
                              {fillcolor, kOptional, kTypeColor, "Error in fill color"},
                          },
                          tables))
        return false;
    // Two horizontal values fix the rectangle's sides, for example left and right, or x and width.
    // A third could contradict the others, and a single one would leave a side open.
    if (!TwoOfFourSet(x, width, left, right)) {
        // The message names no element, as it goes through ShowMessage and not through ShowError.
        ShowMessage(
            "Error. Exactly two entries of x, width, left and right have to be "
            "specified.");
        return false;
    }
    // The vertical side is counted on its own, so x with width may be combined with top and
    // bottom.
    if (!TwoOfFourSet(y, height, top, bottom)) {
        ShowMessage(
            "Error. Exactly two entries of y, height, top and bottom have to be "
            "specified.");
        return false;
    }
    // The second argument is the beginning of the error message; the picture is checked as a text
    // with inserts.
    if (!CheckInsertText(picture, "Error in picture: ", tables))
        return false;
    return CheckPlotChildren(*this, path, tables, position);
}

bool EEXPlotText::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    // All options here may be blank; the compile step then puts in 0, colour value 0 or false.
    if (!CheckDisplayCondition(tables) ||
        !CheckPlotOptions(*this,
                          {
                              {x, kOptional, kTypeReal, "Error in x"},
                              {y, kOptional, kTypeReal, "Error in y"},
                              {width, kOptional, kTypeReal, "Error in width"},
                              {orientation, kOptional, kTypeReal, "Error in orientation"},
                              {textcolor, kOptional, kTypeColor, "Error in text color"},
                              {fontsize, kOptional, kTypeReal, "Error in font size"},
                              {bold, kOptional, kTypeBoolean, "Error in bold"},
                              {italic, kOptional, kTypeBoolean, "Error in italic"},
                              {underline, kOptional, kTypeBoolean, "Error in underline"},
                          },
                          tables))
        return false;
    // The helper returns the reason as text, and an empty result means no error. The reason is
    // added to the message, so the user sees what is wrong inside the text.
    const std::string error = InsertTextError(text, tables);
    if (!error.empty()) {
        ShowError("Error in text: " + error, *this);
        return false;
    }
    return CheckPlotChildren(*this, path, tables, position);
}

// ---- Plot input ---------------------------------------------------------------------------------

namespace {
// A text that stores a subject's input: an element of an existing array, or a plain name that
// becomes a real variable of the innermost level.
bool DeclarePlotVariable(const EEXStageTreeItem& element, const std::string& text,
                         const char* message, CMultiVarTable& tables)
{
    // Both are filled by StrVarIsArray and are meaningful only when it returns true.
    std::string base;
    double index = 0.0;
    if (StrVarIsArray(tables, text, base, index)) {
        // Stores a real value in the element. A false result is reported as an unknown array, so
        // an input never creates an array by itself.
        if (tables.SetArrayElement(base, index, CValueReal(), 0))
            return true;
        element.ShowError("Unknown array variable: " + text, element);
        return false;
    }
    // The single underscore is refused by name, ahead of the general test for identifiers.
    if (text == "_" || !IsValidIdentifier(text)) {
        element.ShowError(message, element);
        return false;
    }
    // From here on the name is known as a real variable, so programs and checkers checked later
    // can use it. The caller must have set the innermost level first, since that is where the
    // variable goes.
    tables.SetVariable(text, CValueReal(), 0);
    return true;
}
}  // namespace

bool EEXPlotInput::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                         CTreePosition& position)
{
    // One corrected coordinate is enough to make this true, and then both coordinates and the
    // program are demanded.
    const bool corrected = !dragsnapxcorrected.empty() || !dragsnapycorrected.empty();
    // For NEW, both variables are needed unless the event is a key press, for which they may stay
    // blank.
    if (action == plotInputNew && event != plotEventKeyPressed) {
        if (xvariable.empty()) {
            ShowError("You must set the x variable.", *this);
            return false;
        }
        if (yvariable.empty()) {
            ShowError("You must set the y variable.", *this);
            return false;
        }
    }
    // The tests on empty texts come before any change of context, so these early returns have
    // nothing to restore.
    if (action == plotInputDrag) {
        if (dragsnapx0.empty() || dragsnapy0.empty()) {
            ShowError("You must set p0.", *this);
            return false;
        }
        if (dragsnapx.empty() || dragsnapy.empty()) {
            ShowError("You must set p.", *this);
            return false;
        }
        // Without a program nothing would give the corrected point its values.
        if (corrected && dragsnapprogram.empty()) {
            ShowError("You must write a program to set p'.", *this);
            return false;
        }
    }

    // Covers every return below, including those after a failed declaration, so the caller gets
    // its context stack back unchanged.
    CVarTableContextSaver saved(tables);
    // Without a path the parent is unknown; the rule on parents and the change of context are then
    // both left out.
    if (path) {
        const EEXStageTreeItem* parent = path->GetParent();
        if (action == plotInputNew) {
            // The plot box must be the direct parent, so a NEW input inside a graph or any other
            // plot element is refused.
            if (!dynamic_cast<const EEXPlotWindow*>(parent)) {
                ShowError("Only plot boxes can contain plot input with action new.", *this);
                return false;
            }
            // The input's variables belong to the new record of its table. For subjects the
            // current level is already the right one.
            if (table != g_tableSubjects)
                tables.PushContext(table, 0);
        } else if (dynamic_cast<const EEXPlotGraph*>(parent)) {
            // Declared one level further out than the graph's records.
            tables.PopContext();
        }
    }
    // Tested in the changed context but before the variables below are declared, so the condition
    // cannot count on names that only this input introduces.
    if (!CheckDisplayCondition(tables))
        return false;

    // One row for each reference, with the case in which it applies. A SELECT input with x set and
    // y blank uses the first row alone; a DRAG input skips the first two rows and takes the p0 and
    // p rows. If just one corrected coordinate is set, both of its rows apply, and the blank one
    // goes through DeclarePlotVariable as well.
    const struct {
        const std::string& text;
        bool declared;
        const char* message;
    } variables[] = {
        {xvariable, action != plotInputDrag && !xvariable.empty(),
         "Error in x variable: Illegal format."},
        {yvariable, action != plotInputDrag && !yvariable.empty(),
         "Error in y variable: Illegal format."},
        {dragsnapx0, action == plotInputDrag, "Error in p0.x: Illegal format."},
        {dragsnapy0, action == plotInputDrag, "Error in p0.y: Illegal format."},
        {dragsnapx, action == plotInputDrag, "Error in p.x: Illegal format."},
        {dragsnapy, action == plotInputDrag, "Error in p.y: Illegal format."},
        {dragsnapxcorrected, action == plotInputDrag && corrected,
         "Error in p'.x: Illegal format."},
        {dragsnapycorrected, action == plotInputDrag && corrected,
         "Error in p'.y: Illegal format."},
    };
    // DeclarePlotVariable has already shown the error, so the loop only has to stop.
    for (const auto& v : variables)
        if (v.declared && !DeclarePlotVariable(*this, v.text, v.message, tables))
            return false;
    // Has to follow the declarations above, as the program works with the point variables and
    // would otherwise be checked against unknown names. It is not looked at when no corrected
    // coordinate is set.
    if (action == plotInputDrag && corrected) {
        const std::unique_ptr<CCalcProgram> program = ParseProgram(dragsnapprogram);
        if (!program || !program->Check(tables)) {
            ShowError("Error in program for p'.", *this);
            return false;
        }
    }
    // The event time is declared at the same level as the input's variables, before the checkers
    // and programs are checked.
    if (!DeclareEventTime(*this, eventtime, tables))
        return false;

    // The tree shows the checkers and the programs; the plot elements follow them.
    CElementChildLevel children(*this, path, position);
    // Positions of the later groups in the tree: with 2 checkers and 3 programs, the programs
    // start at 2 and the plot elements at 5.
    const int programs = m_checkers.GetSize();
    const int elements = programs + m_programs.GetSize();
    // The order of checking differs from the order in the tree: plot elements come first. The
    // start index passed with each list keeps the positions right all the same, so a new list must
    // get a matching offset.
    if (!children.Check(m_children, elements, tables) || !children.Check(m_checkers, 0, tables) ||
        !children.Check(m_programs, programs, tables))
        return false;
    children.Leave();
    return true;
}

// ---- Plot box -----------------------------------------------------------------------------------

bool EEXPlotWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                          CTreePosition& position)
{
    // The base window is checked first, and the plot options are not tested if it fails.
    if (!EEXWindow::Check(path, tables, position) ||
        !CheckPlotOptions(
            *this,
            {
                {bgcolor, kOptional, kTypeColor, "Error in backgroud color"},
                {xborderdist, kOptional, kTypeReal, "Error in horizontal margin"},
                {yborderdist, kOptional, kTypeReal, "Error in vertical margin"},
                {xleft, kOptional, kTypeReal, "Error in left"},
                {xright, kOptional, kTypeReal, "Error in right"},
                {ybottom, kOptional, kTypeReal, "Error in bottom"},
                {ytop, kOptional, kTypeReal, "Error in top"},
                {movepointertox, kOptional, kTypeReal, "Error in pointer x-coordinate"},
                {movepointertoy, kOptional, kTypeReal, "Error in pointer y-coordinate"},
            },
            tables))
        return false;
    CElementChildLevel children(*this, path, position);
    // The plot items stand behind the triggers in the tree: with 2 triggers the first item has
    // index 2.
    if (!children.Check(m_plotItems, m_triggers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}
