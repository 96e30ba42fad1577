// Binding and compiling plot boxes and plot items for a run.
//
// The three variable passes (StageTreeItem.h) in each item's table context:
// - a graph shows its children once per record of its table, so they see that table at record
//   0 in the passes;
// - a NEW plot input makes a record of its table, and works on that table at record 0 (on the
//   current record for "subjects", which stays the current context);
// - SELECT and DRAG inputs write outside the records a graph walks: inside a graph they first
//   take the graph's level away.
// Every pass that changes a context stack puts it back when it leaves the item, also on an
// exception (CVarTableContextSaver).
//
// Compiling: an item compiles once (its compiled mark), its display condition and its plot
// inputs first, then its settings; a graph compiles its other children on its table at the last
// record. A setting that is empty takes its fallback (a constant, or none); a setting that does
// not parse, fails the language's check (which says why, e.g. "Unknown variable: px") or has no
// form of its type stays without compiled form and counts as absent.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/VariablePasses.h"

namespace {
// Names a const member function of CCalcExpression that builds one form. This lets CompileSetting
// hold the parse and check steps once for the real, colour and boolean forms.
template <class Form>
using CompileOperation = std::unique_ptr<Form> (CCalcExpression::*)(CMultiVarTable&) const;

// The compiled form of a setting text in the tables' current context: null for the empty text,
// a text that does not parse or does not pass its check (the check shows why), and a text
// without a form of the wanted type.
template <class Form>
std::unique_ptr<Form> CompileSetting(const std::string& text, CMultiVarTable& tables,
                                     CompileOperation<Form> compile)
{
    // The empty text is sorted out before parsing, so an option left blank gives null without a
    // message.
    if (text.empty())
        return nullptr;
    // The tree lives only until this function returns, so a compiled form must not keep pointers
    // into it.
    const std::unique_ptr<CCalcExpression> tree = ParseElementExpression(text);
    // The check runs in the same context as the compile step below, so the caller must have set up
    // the tables' levels before it gets here.
    if (!tree || !tree->Check(tables))
        return nullptr;
    return (tree.get()->*compile)(tables);
}

// Null stands for both an empty and a faulty text. Use this where the reader of the compiled
// setting must be able to see that no value was given.
std::unique_ptr<CPrecompiledRealExpression> CompileReal(const std::string& text,
                                                        CMultiVarTable& tables)
{
    return CompileSetting<CPrecompiledRealExpression>(text, tables, &CCalcExpression::CompileReal);
}

// The constant fallback for the empty text.
std::unique_ptr<CPrecompiledRealExpression> CompileRealOr(const std::string& text,
                                                          CMultiVarTable& tables, double fallback)
{
    // Only the empty text takes the fallback. A text that is set but faulty still gives null, so a
    // caller cannot count on a non-null result even though it passed a fallback.
    if (text.empty())
        return std::make_unique<CPrecompiledRealExpressionNumber>(fallback);
    return CompileReal(text, tables);
}

// There is no colour fallback here; an element that needs one supplies it itself, as EEXPlotText
// does for its text colour.
std::unique_ptr<CPrecompiledColorExpression> CompileColor(const std::string& text,
                                                          CMultiVarTable& tables)
{
    return CompileSetting<CPrecompiledColorExpression>(text, tables,
                                                       &CCalcExpression::CompileColor);
}

// An empty condition gives null, which IsDisplayed reads as "shown". For options that are off when
// left blank, use CompileBooleanOrFalse instead.
std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(const std::string& text,
                                                              CMultiVarTable& tables)
{
    return CompileSetting<CPrecompiledBooleanExpression>(text, tables,
                                                         &CCalcExpression::CompileBoolean);
}

// False for the empty text.
std::unique_ptr<CPrecompiledBooleanExpression> CompileBooleanOrFalse(const std::string& text,
                                                                     CMultiVarTable& tables)
{
    // As with CompileRealOr, the constant covers only the blank option; a faulty text still comes
    // back as null.
    if (text.empty())
        return std::make_unique<CPrecompiledBooleanExpressionFalse>();
    return CompileBoolean(text, tables);
}

// The list holds pointers so that the setting texts are not copied; each pointer is dereferenced
// without a test and must not be null.
void CollectExpressions(std::initializer_list<const std::string*> texts, CMultiVarTable& target,
                        CMultiVarTable& source)
{
    for (const std::string* text : texts)
        CollectExpressionVariables(*text, target, source);
}

// Takes the innermost level away when the element's parent on the path is a graph: the level
// of the graph's table.
void LeaveEnclosingGraph(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // An input must call this before it puts itself on the path, since the parent asked for here
    // is the element around the input. With no path, another kind of parent or no level left, the
    // stack stays as it is.
    if (path && dynamic_cast<EEXPlotGraph*>(path->GetParent()) && tables.GetContextCount() > 0)
        tables.PopContext();
}
}  // namespace

// ---- The plain item and its helpers -------------------------------------------------------------

void EEXPlotItem::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Kinds that do not override this pass still hand it on to their children; an element of
    // exactly the base class stops here.
    if (!IsPlainItem())
        DeclareChildVariables(tables, path);
}

// Covers the display condition alone. The kinds that override this collect that condition together
// with their own settings and then call CollectChildVariables themselves.
void EEXPlotItem::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath*)
{
    CollectExpressionVariables(displaycondition, target, source);
}

// Follows the same rule as DeclareVariables: the pass goes down to the children for derived kinds
// only.
void EEXPlotItem::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                        EEXStageTreeItemPath* path)
{
    if (!IsPlainItem())
        CollectChildInputVariables(target, source, path);
}

// Compares the exact runtime class, so the answer is false for every derived kind. A dynamic_cast
// would not do, as it would succeed for those too.
bool EEXPlotItem::IsPlainItem() const { return GetRuntimeClass() == VX_RUNTIME_CLASS(EEXPlotItem); }

// The scope puts this item on the path while its children are visited. A plot input below needs
// that to find out whether its parent is a graph.
void EEXPlotItem::DeclareChildVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXStageTreeItemPathScope onPath(path, *this);
    m_children.DeclareVariables(tables, path);
}

// Changes no context itself: the children see whatever levels the caller has pushed on target,
// which is how a graph shows them its table.
void EEXPlotItem::CollectChildVariables(CMultiVarTable& target, CMultiVarTable& source,
                                        EEXStageTreeItemPath* path)
{
    EEXStageTreeItemPathScope onPath(path, *this);
    m_children.CollectVariables(target, source, path);
}

// The counterpart for the input pass; again the caller sets the context of target before calling.
void EEXPlotItem::CollectChildInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    EEXStageTreeItemPathScope onPath(path, *this);
    m_children.CollectInputVariables(target, source, path);
}

// The order matters. Inputs compile before the settings because a graph pushes its table only in
// PrecompileSettings, and the inputs belong outside that level. The mark is set before the
// settings compile, so a repeated call returns at once, also for inputs met again when a kind
// compiles its whole child list.
void EEXPlotItem::Precompile(CMultiVarTable& tables, int32_t mode)
{
    if (IsPrecompiled())
        return;
    PrecompileDisplayCondition(tables, mode);
    PrecompileInputs(tables, mode);
    SetPrecompiled(true);
    PrecompileSettings(tables, mode);
}

// Compiles in the context around the item, so a graph's own condition does not see the records of
// the graph's table.
void EEXPlotItem::PrecompileDisplayCondition(CMultiVarTable& tables, int32_t /*mode*/)
{
    m_compiledDisplayCondition = CompileBoolean(displaycondition, tables);
}

// Looks at direct children only; each input then runs its own Precompile, which handles the inputs
// below it in turn. Children of other kinds are left to PrecompileSettings.
void EEXPlotItem::PrecompileInputs(CMultiVarTable& tables, int32_t mode)
{
    const int count = m_children.GetSize();
    for (int i = 0; i < count; ++i)
        if (auto* input = dynamic_cast<EEXPlotInput*>(m_children.GetItem(i)))
            input->Precompile(tables, mode);
}

// The base has no settings to compile. A kind that overrides this is also the one to compile its
// remaining children, in the context they need.
void EEXPlotItem::PrecompileSettings(CMultiVarTable&, int32_t) {}

// A missing compiled condition counts as shown, whether the text was empty or could not be
// compiled. Otherwise the value decides: 0 hides the item, any other value shows it.
bool EEXPlotItem::IsDisplayed(CMultiVarTable& tables) const
{
    return !m_compiledDisplayCondition || m_compiledDisplayCondition->Evaluate(tables) != 0;
}

// ---- Axis ---------------------------------------------------------------------------------------

void EEXPlotAxis::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath* path)
{
    // The data label format is left out of this list because it can be a text or an expression; it
    // is sorted by its first characters below.
    CollectExpressions({&displaycondition, &position, &from, &to, &tickdistance, &gridfrom, &gridto,
                        &gridincrement, &datalabeldistance},
                       target, source);
    // A label format is a text with inserts or an option list, or else an expression.
    if (datalabelformat.starts_with("!") || datalabelformat.starts_with("<>"))
        CollectTextVariables(datalabelformat, target, source);
    else
        CollectExpressionVariables(datalabelformat, target, source);
    // The caption goes through the text collector, as it is a text that may hold inserts and not
    // one single expression.
    CollectTextVariables(caption, target, source);
    CollectExpressions({&linecolor, &linewidth}, target, source);
    // The children come last and see the same context as the axis, which pushes no level of its
    // own.
    CollectChildVariables(target, source, path);
}

// ---- Graph --------------------------------------------------------------------------------------

void EEXPlotGraph::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // The saver has to exist before the push, so that the stack it restores is the one without the
    // graph's level.
    CVarTableContextSaver saved(tables);
    // Variables that children declare now belong to the graph's table and not to the context
    // around the graph.
    tables.PushContext(table, 0);
    DeclareChildVariables(tables, path);
}

void EEXPlotGraph::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                    EEXStageTreeItemPath* path)
{
    // The graph's condition, query and colours are collected before the push, so their names are
    // looked up around the graph. Only the children below see the table's record.
    CollectExpressionVariables(displaycondition, target, source);
    // This cursor is temporary and serves only to collect the variables of the condition and the
    // sorting; the one used for the run is made in PrecompileSettings.
    CVarTableCursor(table, condition, sorting).CollectVariables(target, source);
    CollectExpressions({&connectioncolor, &connectionwidth, &fillcolor}, target, source);
    CVarTableContextSaver saved(target);
    // Only target gets the new level; the context stack of source is not changed here.
    target.PushContext(table, 0);
    CollectChildVariables(target, source, path);
}

void EEXPlotGraph::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                         EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saved(target);
    // The same level as in the other two passes, so that an array set up for a child's reference
    // is looked for in the table where the child declared it.
    target.PushContext(table, 0);
    CollectChildInputVariables(target, source, path);
}

void EEXPlotGraph::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    // The connection and fill settings compile before the table is pushed, as they are collected
    // outside it as well. None has a fallback, so a blank one stays null.
    m_compiledConnectionColor = CompileColor(connectioncolor, tables);
    m_compiledConnectionWidth = CompileReal(connectionwidth, tables);
    m_compiledFillColor = CompileColor(fillcolor, tables);
    // The cursor is kept as a member and replaced on each compile. It compiles before the push
    // below, in the context around the graph.
    m_cursor = std::make_unique<CVarTableCursor>(table, condition, sorting);
    m_cursor->Compile(tables);
    // The children are drawn once per record: they compile on the table's last record. The
    // plot inputs were compiled before, outside the table.
    tables.PushContext(table, -1);
    // This guard is created after the push, unlike a CVarTableContextSaver, which has to be
    // created before the context changes.
    CVarTableContextGuard level(tables);
    const int count = m_children.GetSize();
    for (int i = 0; i < count; ++i) {
        EEXStageTreeItem* child = m_children.GetItem(i);
        if (!dynamic_cast<EEXPlotInput*>(child))
            child->Precompile(tables, mode);
    }
}

// ---- Input --------------------------------------------------------------------------------------

void EEXPlotInput::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // All context changes below last until this function ends, so the input's children, checkers
    // and programs are declared in the same context as its variables.
    CVarTableContextSaver saved(tables);
    if (action == plotInputNew) {
        // For the subjects table nothing is pushed: the variables go to the level that is current
        // already, the subject's own record.
        if (table != g_tableSubjects)
            tables.PushContext(table, 0);
        if (!eventtime.empty())
            DeclareRealVariable(eventtime, tables);
        // A reference that reads as a number is a constant and declares nothing: "5" is skipped,
        // while "px" becomes a real variable.
        for (const std::string* reference : {&xvariable, &yvariable})
            if (!ReadsAsNumber(*reference))
                DeclareRealVariable(*reference, tables);
    } else {
        // This has to come before the path scope further down, which would make the input itself
        // the innermost element of the path.
        LeaveEnclosingGraph(tables, path);
        if (!eventtime.empty())
            DeclareRealVariable(eventtime, tables);
        // Both variables are optional for SELECT, hence the test for empty texts; a DRAG input
        // ignores them and declares the six snap references instead.
        if (action == plotInputSelect) {
            for (const std::string* reference : {&xvariable, &yvariable})
                if (!reference->empty() && !ReadsAsNumber(*reference))
                    DeclareRealVariable(*reference, tables);
        } else if (action == plotInputDrag) {
            for (const std::string* reference : {&dragsnapx0, &dragsnapy0, &dragsnapx, &dragsnapy,
                                                 &dragsnapxcorrected, &dragsnapycorrected})
                if (!ReadsAsNumber(*reference))
                    DeclareRealVariable(*reference, tables);
        }
    }
    // From here on the input is on the path, so an element below it finds the input as its parent
    // and not the graph around it.
    EEXStageTreeItemPathScope onPath(path, *this);
    m_children.DeclareVariables(tables, path);
    m_checkers.DeclareVariables(tables, path);
    m_programs.DeclareVariables(tables, path);
}

void EEXPlotInput::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                    EEXStageTreeItemPath* path)
{
    // The levels are set up on target exactly as DeclareVariables sets them up on its tables; the
    // two must be changed together, or a reference would be looked for in another table than the
    // one it was declared in.
    CVarTableContextSaver saved(target);
    if (action == plotInputNew) {
        if (table != g_tableSubjects)
            target.PushContext(table, 0);
        // Unlike a graph's, this display condition is collected after the context change, so for
        // NEW it sees the input's table.
        CollectExpressionVariables(displaycondition, target, source);
        CollectReferenceVariables(xvariable, target, source);
        CollectReferenceVariables(yvariable, target, source);
    } else {
        // An input inside a graph reads its condition and references one level further out than
        // the drawn elements beside it.
        LeaveEnclosingGraph(target, path);
        CollectExpressionVariables(displaycondition, target, source);
        if (action == plotInputSelect) {
            CollectReferenceVariables(xvariable, target, source);
            CollectReferenceVariables(yvariable, target, source);
        } else if (action == plotInputDrag) {
            for (const std::string* reference : {&dragsnapx0, &dragsnapy0, &dragsnapx, &dragsnapy,
                                                 &dragsnapxcorrected, &dragsnapycorrected})
                CollectReferenceVariables(*reference, target, source);
            // The snap program is a sequence of statements, not an expression, so it needs the
            // program collector.
            CollectProgramVariables(dragsnapprogram, target, source);
        }
    }
    // The checkers and programs are not visited here.
    CollectChildVariables(target, source, path);
}

void EEXPlotInput::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                         EEXStageTreeItemPath* path)
{
    // Takes the same context steps as the other two passes, so the arrays are defined at the level
    // where the references are declared.
    CVarTableContextSaver saved(target);
    if (action == plotInputNew) {
        if (table != g_tableSubjects)
            target.PushContext(table, 0);
        DefineArrayForReference(xvariable, target);
        DefineArrayForReference(yvariable, target);
    } else {
        LeaveEnclosingGraph(target, path);
        // The references that count depend on the action: x and y for SELECT, the six snap texts
        // for DRAG. Other texts of the input are not touched in this pass.
        if (action == plotInputSelect) {
            DefineArrayForReference(xvariable, target);
            DefineArrayForReference(yvariable, target);
        } else if (action == plotInputDrag) {
            for (const std::string* reference : {&dragsnapx0, &dragsnapy0, &dragsnapx, &dragsnapy,
                                                 &dragsnapxcorrected, &dragsnapycorrected})
                DefineArrayForReference(*reference, target);
        }
    }
    CollectChildInputVariables(target, source, path);
}

void EEXPlotInput::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    // In any other mode the checkers and programs stay uncompiled, while the display condition has
    // been compiled before this call.
    if (mode != 0)
        return;
    // These compile in the caller's context. For an input in a graph that is the context around
    // the graph, because PrecompileInputs runs before the graph pushes its table.
    m_checkers.Precompile(tables, 0);
    m_programs.Precompile(tables, 0);
}

// ---- Line, pie, point, rectangle, text ----------------------------------------------------------

void EEXPlotLine::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath* path)
{
    // The line's settings and its children are collected in one and the same context; inside a
    // graph that is the record of the graph's table.
    CollectExpressions({&displaycondition, &x1, &y1, &x2, &y2, &arrowsize1, &arrowsize2,
                        &arrowwidth, &linecolor, &linewidth},
                       target, source);
    CollectChildVariables(target, source, path);
}

void EEXPlotLine::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    // The end points are required: they have no fallback.
    m_compiled.x1 = CompileReal(x1, tables);
    m_compiled.y1 = CompileReal(y1, tables);
    m_compiled.x2 = CompileReal(x2, tables);
    m_compiled.y2 = CompileReal(y2, tables);
    // Left blank, the arrow sizes, the arrow width and the line width become the constant 0, so
    // their forms are null only for a faulty text.
    m_compiled.arrowsize1 = CompileRealOr(arrowsize1, tables, 0.0);
    m_compiled.arrowsize2 = CompileRealOr(arrowsize2, tables, 0.0);
    m_compiled.arrowwidth = CompileRealOr(arrowwidth, tables, 0.0);
    // A colour has no constant to fall back on: a blank text leaves null, which counts as absent.
    m_compiled.linecolor = CompileColor(linecolor, tables);
    m_compiled.linewidth = CompileRealOr(linewidth, tables, 0.0);
    // Goes over all children, including the inputs compiled earlier; those carry the compiled mark
    // and return at once.
    m_children.Precompile(tables, mode);
}

void EEXPlotPie::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                  EEXStageTreeItemPath* path)
{
    // A blank y radius adds no variables of its own, and the x radius that replaces it on
    // compiling is in this list already.
    CollectExpressions({&displaycondition, &x, &y, &xradius, &yradius, &anglestart, &anglesize,
                        &linecolor, &linewidth, &fillcolor},
                       target, source);
    CollectChildVariables(target, source, path);
}

void EEXPlotPie::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    m_compiled.x = CompileRealOr(x, tables, 0.0);
    m_compiled.y = CompileRealOr(y, tables, 0.0);
    m_compiled.xradius = CompileRealOr(xradius, tables, 0.0);
    // A pie without its own y radius is round.
    m_compiled.yradius = CompileRealOr(yradius.empty() ? xradius : yradius, tables, 0.0);
    // Blank angles give a full turn: start 0 and size 360.
    m_compiled.anglestart = CompileRealOr(anglestart, tables, 0.0);
    m_compiled.anglesize = CompileRealOr(anglesize, tables, 360.0);
    m_compiled.linewidth = CompileRealOr(linewidth, tables, 0.0);
    m_compiled.linecolor = CompileColor(linecolor, tables);
    m_compiled.fillcolor = CompileColor(fillcolor, tables);
    m_children.Precompile(tables, mode);
}

void EEXPlotPoint::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                    EEXStageTreeItemPath* path)
{
    // The point's own options come before its children, which are visited in the same context.
    CollectExpressions(
        {&displaycondition, &x, &y, &size, &numedges, &startat, &linecolor, &linewidth, &fillcolor},
        target, source);
    CollectChildVariables(target, source, path);
}

void EEXPlotPoint::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    m_compiled.x = CompileRealOr(x, tables, 0.0);
    m_compiled.y = CompileRealOr(y, tables, 0.0);
    m_compiled.linewidth = CompileRealOr(linewidth, tables, 0.0);
    // Size, number of edges and start angle stay null when blank, in contrast to the position and
    // line width above, which become 0.
    m_compiled.size = CompileReal(size, tables);
    m_compiled.numedges = CompileReal(numedges, tables);
    m_compiled.startat = CompileReal(startat, tables);
    m_compiled.linecolor = CompileColor(linecolor, tables);
    m_compiled.fillcolor = CompileColor(fillcolor, tables);
    m_children.Precompile(tables, mode);
}

void EEXPlotRect::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath* path)
{
    CollectExpressions({&displaycondition, &x, &y, &width, &height, &left, &right, &top, &bottom,
                        &linecolor, &linewidth, &fillcolor},
                       target, source);
    // The picture is a text with possible inserts, so it is kept out of the expression list.
    CollectTextVariables(picture, target, source);
    CollectChildVariables(target, source, path);
}

void EEXPlotRect::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    // The edges are found from the settings that are given.
    m_compiled.x = CompileReal(x, tables);
    // No value is put in for a blank text, since null is what tells a given setting from a missing
    // one. With x and width set, for example, left and right stay null.
    m_compiled.y = CompileReal(y, tables);
    m_compiled.width = CompileReal(width, tables);
    m_compiled.height = CompileReal(height, tables);
    m_compiled.left = CompileReal(left, tables);
    m_compiled.right = CompileReal(right, tables);
    m_compiled.top = CompileReal(top, tables);
    m_compiled.bottom = CompileReal(bottom, tables);
    m_compiled.linewidth = CompileRealOr(linewidth, tables, 0.0);
    m_compiled.linecolor = CompileColor(linecolor, tables);
    m_compiled.fillcolor = CompileColor(fillcolor, tables);
    m_children.Precompile(tables, mode);
}

void EEXPlotText::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath* path)
{
    // The remaining expressions follow after the text itself.
    CollectExpressions({&displaycondition, &x, &y, &width}, target, source);
    // Only a text with inserts reads variables; the font name is no expression.
    if (text.starts_with("<>"))
        CollectTextVariables(text, target, source);
    CollectExpressions({&orientation, &textcolor, &fontsize, &bold, &italic, &underline}, target,
                       source);
    CollectChildVariables(target, source, path);
}

void EEXPlotText::PrecompileSettings(CMultiVarTable& tables, int32_t mode)
{
    m_compiled.x = CompileRealOr(x, tables, 0.0);
    m_compiled.y = CompileRealOr(y, tables, 0.0);
    m_compiled.width = CompileRealOr(width, tables, 0.0);
    m_compiled.orientation = CompileRealOr(orientation, tables, 0.0);
    m_compiled.fontsize = CompileRealOr(fontsize, tables, 0.0);
    // A blank text colour becomes the constant colour value 0, whereas blank colours of the other
    // elements stay null. A colour that is set but faulty gives null here too.
    m_compiled.textcolor = textcolor.empty() ? std::make_unique<CPrecompiledColorExpressionValue>(0)
                                             : CompileColor(textcolor, tables);
    // The three style options are off when blank, through a constant false form.
    m_compiled.bold = CompileBooleanOrFalse(bold, tables);
    m_compiled.italic = CompileBooleanOrFalse(italic, tables);
    m_compiled.underline = CompileBooleanOrFalse(underline, tables);
    m_children.Precompile(tables, mode);
}

// ---- Plot box -----------------------------------------------------------------------------------

void EEXPlotWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // The base window declares what it owns before the box goes on the path for its plot items.
    EEXWindow::DeclareVariables(tables, path);
    EEXStageTreeItemPathScope onPath(path, *this);
    m_plotItems.DeclareVariables(tables, path);
}

void EEXPlotWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                     EEXStageTreeItemPath* path)
{
    // The base pass covers the settings shared by all windows; the list below adds only those of
    // the plot box.
    EEXWindow::CollectVariables(target, source, path);
    CollectExpressions({&bgcolor, &xborderdist, &yborderdist, &xleft, &xright, &ybottom, &ytop,
                        &movepointertox, &movepointertoy},
                       target, source);
    // With the box on the path, an input directly below it has no graph as parent and therefore
    // keeps its context.
    EEXStageTreeItemPathScope onPath(path, *this);
    m_plotItems.CollectVariables(target, source, path);
}

void EEXPlotWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                          EEXStageTreeItemPath* path)
{
    // The box itself has no references to define, so the pass goes straight to the plot items.
    EEXStageTreeItemPathScope onPath(path, *this);
    m_plotItems.CollectInputVariables(target, source, path);
}

void EEXPlotWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    // Saved after the base window has compiled in the caller's context, and restored once the plot
    // items are done.
    CVarTableContextSaver saved(tables);
    // Replaces the caller's levels: plot items compile with the globals and subjects tables, both
    // at their last record, whatever context the box was reached with. A graph then pushes its own
    // table on top.
    tables.SetContext2(g_tableGlobals, -1, g_tableSubjects, -1);
    m_plotItems.Precompile(tables, mode);
}
