// The three variable passes of every element kind (VariablePasses.h). Pass 1 works in one table
// set; passes 2 and 3 set and push their contexts in the target set, whose declarations they
// take from the source set. Kinds without an operation of their own here take the base's,
// which does nothing and visits nothing.

#include "treatment/elements/VariablePasses.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/lang/front/StringParser.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/text/Transliteration.h"
#include "core/text/NumberText.h"
#include "platform/Format.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <memory>

// Only the success of StringToReal counts; the number it reads is dropped. DefineArrayForReference
// uses this to leave literal numbers alone.
bool ReadsAsNumber(const std::string& text)
{
    double number = 0;
    return StringToReal(text, number);
}

namespace {
// For an array reference whose base is no array yet in the innermost level: defines the array
// over the one index, its element the initial value. True when the text is an array reference.
bool DefineReferencedArray(const std::string& reference, CMultiVarTable& tables,
                           const CValue& initial)
{
    // StrVarIsArray splits the reference: for element 3 of x it gives the base name x and the
    // index 3.
    std::string baseName;
    double index = 0;
    // Nothing has been defined at this point, so on false the caller is free to treat the text as
    // a plain name.
    if (!StrVarIsArray(tables, reference, baseName, index))
        return false;
    // The array covers just the one index, as both bounds are the same: element 3 of x gives the
    // bounds 3 to 3. An array that is already there is left as it is, so a later reference to
    // element 5 of x neither widens nor resets it here.
    if (!tables.IsArrayVariable(baseName, 0))
        tables.DefineArray(baseName, index, index, 1.0, initial);
    // True also when the array already existed; otherwise the callers would go on to set a plain
    // variable under the whole reference text.
    return true;
}
}  // namespace

// A plain name is set to 0 on every call, whatever it held before, while an existing array keeps
// its elements.
void DeclareRealVariable(const std::string& reference, CMultiVarTable& tables)
{
    if (!DefineReferencedArray(reference, tables, CValueReal(0.0)))
        tables.SetVariable(reference, CValueReal(0.0), 0);
}

// The result of DefineReferencedArray is dropped on purpose of the contract: a plain name stays
// undeclared here, unlike in DeclareRealVariable.
void DefineArrayForReference(const std::string& reference, CMultiVarTable& tables)
{
    if (!ReadsAsNumber(reference))
        DefineReferencedArray(reference, tables, CValueReal(0.0));
}

void CollectTextVariables(const std::string& text, CMultiVarTable& target, CMultiVarTable& source)
{
    // The parser lives only for this call; what it finds goes into the target set.
    CStringParser(text).CollectVariables(target, source);
}

void CollectReferenceVariables(const std::string& reference, CMultiVarTable& target,
                               CMultiVarTable& source)
{
    CollectExpressionVariables(reference, target, source);
}

// The program text is parsed anew on each call and the tree is freed on return. When
// ParseElementProgram gives no tree, nothing is collected and no error is raised.
void CollectProgramVariables(const std::string& program, CMultiVarTable& target,
                             CMultiVarTable& source)
{
    if (const std::unique_ptr<CCalcProgram> tree = ParseElementProgram(program))
        tree->CollectVariables(target, source);
}

namespace {
// ---- Visiting the children ---------------------------------------------------------------------

// Each pass over the children's lists in order, with the owner on the element path.
template <class... TLists>
void DeclareIn(EEXStageTreeItem& owner, CMultiVarTable& tables, EEXStageTreeItemPath* path,
               TLists&... lists)
{
    // The scope keeps the owner on the path until every list has been visited. The fold over the
    // comma operator runs left to right, so the order of the arguments is the order of the visits;
    // callers choose it deliberately, since declarations of an earlier list exist when a later one
    // is visited.
    EEXStageTreeItemPathScope scope(path, owner);
    (lists.DeclareVariables(tables, path), ...);
}

template <class... TLists>
void CollectIn(EEXStageTreeItem& owner, CMultiVarTable& target, CMultiVarTable& source,
               EEXStageTreeItemPath* path, TLists&... lists)
{
    // Works as in DeclareIn: the owner stays on the path for all lists, which are visited in
    // argument order.
    EEXStageTreeItemPathScope scope(path, owner);
    (lists.CollectVariables(target, source, path), ...);
}

template <class... TLists>
void CollectInputIn(EEXStageTreeItem& owner, CMultiVarTable& target, CMultiVarTable& source,
                    EEXStageTreeItemPath* path, TLists&... lists)
{
    // The same pattern for pass 3. A list member whose class has no operation for this pass is
    // visited without effect.
    EEXStageTreeItemPathScope scope(path, owner);
    (lists.CollectInputVariables(target, source, path), ...);
}

// ---- Collecting -------------------------------------------------------------------------------

void CollectParsed(const CCalcExpression* parsed, CMultiVarTable& target, CMultiVarTable& source)
{
    // There is no parsed form when, for example, a stored text did not parse; such a text then
    // adds no variables.
    if (parsed)
        parsed->CollectVariables(target, source);
}

// The variables of a geometry text: an expression followed by its unit "p" or "%", or "0".
void CollectGeometry(const std::string& text, CMultiVarTable& target, CMultiVarTable& source)
{
    std::string unit;
    // The unit is needed only to satisfy the parser and is dropped. The parsed expression is held
    // by a temporary that lives to the end of the statement, so the raw pointer stays valid during
    // the call.
    CollectParsed(EEXWindow::ParseGeometryValue(text, unit).get(), target, source);
}

// The variables of a record query over a table.
void CollectCursor(const std::string& table, const std::string& condition,
                   const std::string& sorting, CMultiVarTable& target, CMultiVarTable& source)
{
    // A temporary cursor is built only to ask for the variables of its texts; it does not outlive
    // the statement.
    CVarTableCursor(table, condition, sorting).CollectVariables(target, source);
}

// What inlets and outlets share: their condition collected under globals and subjects, then
// their table pushed unless it is "subjects" (the caller puts the stack back).
void EnterPort(const CCalcExpression* condition, const std::string& table, CMultiVarTable& target,
               CMultiVarTable& source)
{
    // This replaces the context instead of adding to it, so the caller must hold a
    // CVarTableContextSaver on target before calling. The condition is collected before the port's
    // table is pushed and therefore sees globals and subjects only.
    target.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    CollectParsed(condition, target, source);
    // The subjects table is already in the context set above, so pushing it again would only put
    // the same table there twice.
    if (table != g_tableSubjects)
        target.PushContext(table, 0);
}

// ---- Declaring --------------------------------------------------------------------------------

// A chat box's input variable: an array element as above, a plain name as a string variable.
void DeclareChatInput(CMultiVarTable& tables, const std::string& inputVariable)
{
    // The first element and the plain variable both start as an empty string, which gives them the
    // string type; DeclareRealVariable does the same with a real 0.
    if (!DefineReferencedArray(inputVariable, tables, CValueString("")))
        tables.SetVariable(inputVariable, CValueString(""), 0);
}

// Declares the variable text as a real 0 in the current context (nothing for the empty text).
void DeclareEventTime(CMultiVarTable& tables, const std::string& eventTime)
{
    if (!eventTime.empty())
        DeclareVariableByAssignment(eventTime, tables, CValueReal(0.0));
}

// The buttons of one item and button box or contract box.
void DeclareButtonTimes(CMultiVarTable& tables, const std::string& stageName, const EEXWindow& box,
                        const EEXStageTreeItemArray& buttons)
{
    // Both pointers may be null: the function also serves item and button boxes, which are neither
    // of these classes.
    const auto* contractBox = dynamic_cast<const EEXContractWorkWindow*>(&box);
    const auto* listBox = dynamic_cast<const EEXShowContractWindow*>(&box);
    for (int i = 0; i < buttons.GetSize(); ++i) {
        const auto* button = dynamic_cast<const EEXContractButton*>(buttons.GetItem(i));
        if (!button)
            continue;
        const std::string& caption = button->m_name;
        // Times go to the subjects table unless one of the cases below points this at the box's
        // own table.
        const std::string* table = &g_tableSubjects;
        std::string name;
        // The cancel flag is tested first, so a cancelling button in a contract box still has its
        // time in subjects. With caption Go, stage S1 and box B the four names are "Time Go
        // S1Cancel", "Time Go S1 BMake", "Time Go S1 BSelect" and "Time Go S1OK".
        if (button->norecordmadeorselected) {
            name = StrFormat("Time %s %sCancel", caption.c_str(), stageName.c_str());
        } else if (dynamic_cast<const EEXMakeContractWindow*>(&box)) {
            // contractBox is not null here, because a make box is itself a contract work box.
            table = &contractBox->table;
            name = StrFormat("Time %s %s %sMake", caption.c_str(), stageName.c_str(),
                             box.m_name.c_str());
        } else if (listBox && listBox->tablelayout == tableLayoutList) {
            // Only the list layout ties the time to a record of the box's table; a box with
            // another layout falls through to the OK name in subjects.
            table = &listBox->table;
            name = StrFormat("Time %s %s %sSelect", caption.c_str(), stageName.c_str(),
                             box.m_name.c_str());
        } else {
            name = StrFormat("Time %s %sOK", caption.c_str(), stageName.c_str());
        }
        // Done on the finished name, so that umlauts from the caption, the stage name and the box
        // name are all replaced.
        ReplaceUmlauts(name);
        // Replaces the context for each button, as the table can differ from one button to the
        // next. The saver in DeclareButtonTimeVariables undoes it.
        tables.SetContext1(*table, 0);
        tables.SetVariable(name, CValueReal(0.0), 0);
    }
}
}  // namespace

void DeclareButtonTimeVariables(CMultiVarTable& tables, const std::string& stageName,
                                const EEXWindow& box)
{
    // DeclareButtonTimes overwrites the context and does not restore it, so it is saved here. Each
    // recursive call for a container has its own saver.
    CVarTableContextSaver saver(tables);
    if (const auto* container = dynamic_cast<const EEXContainerWindow*>(&box)) {
        // A container has no buttons of its own here; its boxes are walked recursively, so nested
        // containers are covered to any depth with the same stage name.
        for (int i = 0; i < container->m_boxes.GetSize(); ++i)
            if (const auto* inner = dynamic_cast<const EEXWindow*>(container->m_boxes.GetItem(i)))
                DeclareButtonTimeVariables(tables, stageName, *inner);
    } else if (const auto* standard = dynamic_cast<const EEXItemButtonWindow*>(&box)) {
        DeclareButtonTimes(tables, stageName, box, standard->m_buttons);
    } else if (const auto* contract = dynamic_cast<const EEXContractWorkWindow*>(&box)) {
        // Boxes that match none of the three classes declare no button times.
        DeclareButtonTimes(tables, stageName, box, contract->m_buttons);
    }
}

// ---- Stage and screen ---------------------------------------------------------------------------

void EEXStage::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    {
        // The stage's programs are run, not just scanned, and they run before the children are
        // visited, so the children find what the programs have set. The saver keeps any context
        // change of a program from reaching them.
        CVarTableContextSaver saver(tables);
        ExecutePrograms(tables);
    }
    // The two screens are single members, but they offer the same pass functions as the lists and
    // so can be passed along with them.
    DeclareIn(*this, tables, path, m_connectors, m_activeScreen, m_waitingScreen);
    // Button times are declared for the active screen only, after all children have been declared.
    // The waiting screen's boxes get none.
    for (int i = 0; i < m_activeScreen.m_boxes.GetSize(); ++i)
        if (const auto* box = dynamic_cast<const EEXWindow*>(m_activeScreen.m_boxes.GetItem(i)))
            DeclareButtonTimeVariables(tables, m_name, *box);
}

void EEXStage::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                EEXStageTreeItemPath* path)
{
    // Only the children are visited; the stage adds no texts of its own in this pass.
    CollectIn(*this, target, source, path, m_connectors, m_activeScreen, m_waitingScreen);
}

void EEXStage::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                     EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_connectors, m_activeScreen, m_waitingScreen);
}

void EEXScreen::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Boxes come first, so the variables of their items are declared when the screen's checkers
    // are visited.
    DeclareIn(*this, tables, path, m_boxes, m_checkers);
}

void EEXScreen::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                 EEXStageTreeItemPath* path)
{
    CollectIn(*this, target, source, path, m_boxes, m_checkers);
}

void EEXScreen::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                      EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_boxes, m_checkers);
}

// ---- Boxes --------------------------------------------------------------------------------------

void EEXWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Derived boxes call this first and then visit their own lists. The path scope opened here is
    // closed again on return, so a derived box puts itself on the path once more without appearing
    // twice.
    DeclareIn(*this, tables, path, m_triggers);
}

void EEXWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                 EEXStageTreeItemPath* path)
{
    {
        // The block ends the saved context before the triggers are visited: the display condition
        // and the geometry see globals and subjects only, while the triggers are collected in the
        // context the caller had set.
        CVarTableContextSaver saver(target);
        target.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
        CollectParsed(GetParsedDisplayCondition(), target, source);
        // The list holds pointers to the six texts, so none of them is copied.
        for (const std::string* geometry : {&height, &width, &left, &right, &bottom, &top})
            CollectGeometry(*geometry, target, source);
    }
    CollectIn(*this, target, source, path, m_triggers);
}

void EEXHelpWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                     EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    // The base has restored the context by now, so the help text is collected in the caller's
    // context, not under globals and subjects.
    CollectTextVariables(help, target, source);
}

void EEXMultimediaWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                           EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    // The URL is handled as a text with embedded variables, the start time and the volume as
    // expressions.
    CollectTextVariables(URL, target, source);
    CollectReferenceVariables(startafter, target, source);
    CollectReferenceVariables(volumestr, target, source);
}

void EEXContainerWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    DeclareIn(*this, tables, path, m_boxes, m_checkers);
}

void EEXContainerWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                          EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    CollectIn(*this, target, source, path, m_boxes);
}

void EEXContainerWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                               EEXStageTreeItemPath* path)
{
    // The triggers inherited from EEXWindow take no part in pass 3, so the base is not called
    // here; the same holds for the other boxes below.
    CollectInputIn(*this, target, source, path, m_boxes);
}

void EEXInfoItemGroupWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    DeclareIn(*this, tables, path, m_items);
}

void EEXInfoItemGroupWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                              EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    CollectIn(*this, target, source, path, m_items);
}

void EEXInfoItemGroupWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                                   EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_items);
}

void EEXItemButtonWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    // Items go before buttons, so what the items declare is there when the checkers and programs
    // of the buttons are visited.
    DeclareIn(*this, tables, path, m_items, m_buttons);
}

void EEXItemButtonWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                           EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    CollectIn(*this, target, source, path, m_items, m_buttons);
}

void EEXItemButtonWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                                EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_items, m_buttons);
}

void EEXContractWorkWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    // The saver and the push come after the base call, so the triggers are declared in the
    // caller's context and only the items and buttons in the box's table.
    CVarTableContextSaver saver(tables);
    tables.PushContext(table, 0);
    DeclareIn(*this, tables, path, m_items, m_buttons);
}

void EEXContractWorkWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    // The same order as in DeclareVariables: display condition, geometry and triggers first, then
    // the table for items and buttons. Pushing before the base call would put the triggers under
    // the wrong table.
    CVarTableContextSaver saver(target);
    target.PushContext(table, 0);
    CollectIn(*this, target, source, path, m_items, m_buttons);
}

void EEXContractWorkWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                                  EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(target);
    target.PushContext(table, 0);
    CollectInputIn(*this, target, source, path, m_items, m_buttons);
}

void EEXMakeContractWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    EEXContractWorkWindow::CollectVariables(target, source, path);
    // The base's saver has already removed the box's table, so the number of records is collected
    // in the caller's context, before any record of the table is involved.
    CollectParsed(GetParsedNumRecords(), target, source);
}

void EEXShowContractWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    EEXContractWorkWindow::CollectVariables(target, source, path);
    {
        // The base has taken the table off the context again, so it is pushed anew for the owner
        // variable alone.
        CVarTableContextSaver saver(target);
        target.PushContext(table, 0);
        CollectReferenceVariables(ownervariable, target, source);
    }
    // Collected after the block, without the box's table pushed. The cursor may be missing, and
    // then adds nothing.
    if (m_cursor)
        m_cursor->CollectVariables(target, source);
}

void EEXChatterbox::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    CVarTableContextSaver saver(tables);
    tables.PushContext(table, 0);
    // The input variable is declared in the box's table and before the children, so the checkers
    // and programs already find it. An empty name declares nothing.
    if (!inputvariable.empty())
        DeclareChatInput(tables, inputvariable);
    DeclareIn(*this, tables, path, m_checkers, m_programs);
}

void EEXChatterbox::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                     EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    {
        // Input settings, output text and children all belong to the box's table; the cursor below
        // is collected once that table is off the context again.
        CVarTableContextSaver saver(target);
        target.PushContext(table, 0);
        CollectReferenceVariables(inputvariable, target, source);
        CollectReferenceVariables(inputlength, target, source);
        CollectReferenceVariables(inputnumlines, target, source);
        CollectTextVariables(outputtext, target, source);
        CollectIn(*this, target, source, path, m_checkers, m_programs);
    }
    if (m_cursor)
        m_cursor->CollectVariables(target, source);
}

void EEXChatterbox::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                          EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(target);
    target.PushContext(table, 0);
    // Only an array reference has an effect, as the result is ignored: a plain input variable is
    // not defined in this pass. It comes before the children so that they see the array.
    if (!inputvariable.empty())
        DefineReferencedArray(inputvariable, target, CValueString(""));
    CollectInputIn(*this, target, source, path, m_checkers, m_programs);
}

void EEXSlideShowWindow::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    EEXWindow::DeclareVariables(tables, path);
    DeclareIn(*this, tables, path, m_slides);
}

void EEXSlideShowWindow::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                          EEXStageTreeItemPath* path)
{
    EEXWindow::CollectVariables(target, source, path);
    CollectIn(*this, target, source, path, m_slides);
}

void EEXSlideShowWindow::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                               EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_slides);
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlideSequence::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // The members' variables belong to the sequence's table, and nested sequences push theirs on
    // top of it; each saver takes off only what its own level added.
    CVarTableContextSaver saver(tables);
    tables.PushContext(table, 0);
    DeclareIn(*this, tables, path, m_members);
}

void EEXSlideSequence::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                        EEXStageTreeItemPath* path)
{
    // The sequence's own condition, repetition and query are collected before the push, in the
    // surrounding context; only the members are collected with the sequence's table in place.
    CollectReferenceVariables(displaycondition, target, source);
    CollectReferenceVariables(repetition, target, source);
    CollectCursor(table, condition, sorting, target, source);
    CVarTableContextSaver saver(target);
    target.PushContext(table, 0);
    CollectIn(*this, target, source, path, m_members);
}

void EEXSlideSequence::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(target);
    target.PushContext(table, 0);
    CollectInputIn(*this, target, source, path, m_members);
}

void EEXSlide::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    DeclareIn(*this, tables, path, m_boxes);
}

void EEXSlide::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                EEXStageTreeItemPath* path)
{
    // A slide sets no context: its texts and plot boxes use the one left by the slide show or the
    // enclosing sequence.
    CollectReferenceVariables(displaycondition, target, source);
    CollectReferenceVariables(duration, target, source);
    CollectIn(*this, target, source, path, m_boxes);
}

void EEXSlide::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                     EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_boxes);
}

// ---- Items, buttons, checkers, triggers ---------------------------------------------------------

void EEXInfoItem::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Only an input item declares its variable; an item that merely displays one leaves its
    // declaration to others.
    if (input && HasVariable()) {
        // An item whose layout was never decoded has no value object: it enters a number.
        const CValueReal undecoded(0.0);
        // The cast gives both branches the type const CValue, so the result is a reference to the
        // existing object and the value keeps its real class. That class decides the type of the
        // declared variable.
        const CValue& value = layoutValue ? *layoutValue : static_cast<const CValue&>(undecoded);
        SetVariableByText(tables, variable, value);
    }
    // An item without checkers and programs declares no event time, whereas a button or trigger
    // does so regardless of its children.
    if (HasChildren())
        DeclareEventTime(tables, eventtime);
    DeclareIn(*this, tables, path, m_checkers, m_programs);
}

void EEXInfoItem::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                   EEXStageTreeItemPath* path)
{
    CollectTextVariables(label, target, source);
    if (format.starts_with("<>")) {
        CollectTextVariables(format, target, source);
        if (HasVariable())
            CollectReferenceVariables(variable, target, source);
    }
    // The limits and the default apply only to items that take input, so for display items these
    // texts are skipped.
    if (input) {
        CollectReferenceVariables(min, target, source);
        CollectReferenceVariables(max, target, source);
        CollectReferenceVariables(defaultvalue, target, source);
    }
    if (HasVariable())
        CollectReferenceVariables(variable, target, source);
    CollectReferenceVariables(eventtime, target, source);
    CollectFormatVariables(target, source);
    CollectIn(*this, target, source, path, m_checkers, m_programs);
}

void EEXInfoItem::CollectFormatVariables(CMultiVarTable& target, CMultiVarTable& source) const
{
    // Without a variable there is nothing to format, and without a format there is nothing to
    // collect.
    if (variable.empty() || format.empty())
        return;
    if (format.starts_with("<>")) {
        // The search starts behind the two characters "<>" and skips blanks. A format with nothing
        // else after them gives an empty rest and is collected as it stands.
        const size_t start = format.find_first_not_of(' ', 2);
        const std::string rest = start == std::string::npos ? std::string() : format.substr(start);
        // The variable is put in front to make a complete embedded reference: variable x with
        // format "<> !text:a" is collected as "<><x|!text:a>".
        if (rest.starts_with("!text"))
            CollectTextVariables("<><" + variable + "|" + rest + ">", target, source);
        else
            CollectTextVariables(format, target, source);
    } else if (format.starts_with("!")) {
        // The keyword before the first colon is replaced by "text" and the remainder is kept,
        // later colons included: x with "!abc:1:2" becomes "<><x|!text:1:2>". Without a colon
        // nothing is collected.
        const size_t colon = format.find(':');
        if (colon != std::string::npos)
            CollectTextVariables("<><" + variable + "|!text:" + format.substr(colon + 1) + ">",
                                 target, source);
    } else {
        // Any other format is an expression and may name variables itself; a plain number adds
        // none.
        CollectReferenceVariables(format, target, source);
    }
}

void EEXContractButton::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Declared in the context the box has set, so for a button of a contract box in that box's
    // table.
    DeclareEventTime(tables, eventtime);
    DeclareIn(*this, tables, path, m_checkers, m_programs);
}

void EEXContractButton::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                         EEXStageTreeItemPath* path)
{
    CollectReferenceVariables(eventtime, target, source);
    CollectIn(*this, target, source, path, m_checkers, m_programs);
}

void EEXContractButton::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                              EEXStageTreeItemPath* path)
{
    CollectInputIn(*this, target, source, path, m_checkers, m_programs);
}

void EEXChecker::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                  EEXStageTreeItemPath*)
{
    CollectTextVariables(message, target, source);
}

void EEXOnOffTrigger::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // The trigger pushes no table: its event time is declared in the context of the surrounding
    // box, which is put back on return.
    CVarTableContextSaver saver(tables);
    DeclareEventTime(tables, eventtime);
    DeclareIn(*this, tables, path, m_checkers, m_programs);
}

void EEXOnOffTrigger::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                       EEXStageTreeItemPath*)
{
    CVarTableContextSaver saver(target);
    CollectReferenceVariables(eventtime, target, source);
    // Unlike a box's display condition, this one is collected in the context the caller had set.
    CollectParsed(GetParsedCondition(), target, source);
}

// ---- Connectors ---------------------------------------------------------------------------------

void EEXConnector::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    // Only inlets are visited, since they bring in data; outlets have no declaring operation of
    // their own.
    DeclareIn(*this, tables, path, m_inlets);
}

void EEXConnector::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                    EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(target);
    // The connector's texts are collected under globals and subjects. Its ports start from the
    // same context, and each puts it back through its own saver.
    target.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    CollectParsed(GetParsedCondition(), target, source);
    CollectTextVariables(host, target, source);
    CollectReferenceVariables(port, target, source);
    CollectReferenceVariables(autoreconnectsecs, target, source);
    CollectIn(*this, target, source, path, m_inlets, m_outlets);
}

void EEXConnectorIn::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(tables);
    // Pushed before the event time, so that this time and the variables of the items are declared
    // in the inlet's table.
    tables.PushContext(table, 0);
    DeclareEventTime(tables, eventtime);
    DeclareIn(*this, tables, path, m_items, m_programs);
}

void EEXConnectorIn::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                      EEXStageTreeItemPath* path)
{
    // Must exist before EnterPort, which changes the context and leaves restoring it to the
    // caller.
    CVarTableContextSaver saver(target);
    EnterPort(GetParsedCondition(), table, target, source);
    CollectReferenceVariables(eventtime, target, source);
    CollectIn(*this, target, source, path, m_items);
}

void EEXConnectorOut::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                       EEXStageTreeItemPath* path)
{
    CVarTableContextSaver saver(target);
    EnterPort(GetParsedCondition(), table, target, source);
    // Unlike the port's condition, the record condition is collected after EnterPort has pushed
    // the table, so it can refer to the columns of the records.
    CollectReferenceVariables(recordcondition, target, source);
    CollectIn(*this, target, source, path, m_items);
}

// ---- Declared tables ----------------------------------------------------------------------------

void EEXDatabaseInfo::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath*)
{
    // Only tables with the session lifetime are given their columns here; for any other lifetime
    // the declaration has no effect in this pass.
    if (lifetime != lifetimeSession)
        return;
    CVarTableContextSaver saver(tables);
    // SetVariable below writes at the innermost level, so the declared table has to be on top.
    tables.PushContext(m_name, 0);
    // Names and types are parallel lists: m_declaredTypes must have an entry for each name.
    for (size_t i = 0; i < m_declaredNames.size(); ++i) {
        const CVarTable* table = tables.FindTable(m_name);
        // A column that is already there keeps its type and values. As the table is looked up in
        // each round, a name listed twice is set only once, with its first type.
        if (!table || table->FindColumn(m_declaredNames[i]) >= 0)
            continue;
        // CreateValue can return null, and that column is then left out. The value is only a
        // sample for the type and is freed at the end of the round.
        const std::unique_ptr<CValue> value(CreateValue(ParseTypeName(m_declaredTypes[i])));
        if (value)
            tables.SetVariable(m_declaredNames[i], *value, 0);
    }
}
