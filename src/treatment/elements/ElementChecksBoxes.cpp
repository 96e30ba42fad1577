// The consistency checks of the table declarations, the boxes and what lives in boxes: items,
// buttons, checkers and on/off triggers. Every box first runs the common rules (geometry and
// display condition, in the context globals/subjects); then the tests of its kind and its
// children. Only the standard and the grid box check their on/off triggers; the triggers of
// the other kinds keep their places in the tree position all the same.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ElementCheckSupport.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <memory>

// ---- Table declarations -------------------------------------------------------------------------

bool EEXDatabaseInfo::Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&)
{
    // The variable list of a table with another lifetime is not tested, which matches
    // DeclareVariables, where such a list has no effect.
    if (lifetime != lifetimeSession)
        return true;
    for (size_t i = 0; i < m_declaredNames.size(); ++i) {
        const std::string& name = m_declaredNames[i];
        if (!IsValidIdentifier(name)) {
            ShowMessage(StrFormat("Illegal variable name (%s) in table \"%s\"", name.c_str(),
                                  m_name.c_str()));
            return false;
        }
        // The type word comes from the list text unchecked, so a misspelt word is first noticed
        // here. An entry without a type word was stored as "real".
        if (ParseTypeName(m_declaredTypes[i]) == kTypeNone) {
            ShowMessage(StrFormat("illegal type (%s) for variable %s in table \"%s\"",
                                  m_declaredTypes[i].c_str(), name.c_str(), m_name.c_str()));
            return false;
        }
    }
    return true;
}

// Check tests the wording of the list alone; this second pass compares it with the variables the
// tables really hold. It therefore makes sense only once the variables have been declared in the
// tables.
bool EEXDatabaseInfo::CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition&)
{
    if (lifetime != lifetimeSession)
        return true;
    for (size_t i = 0; i < m_declaredNames.size(); ++i) {
        const std::string& name = m_declaredNames[i];
        // The lookup below reads the current context, so this table at record 0 has to be selected
        // first. The context is not put back here, so a caller that needs its former one must set
        // it again.
        tables.SetContext1(m_name, 0);
        const int32_t found = tables.GetVariableType(name, 0);
        if (found == kTypeNone) {
            ShowMessage(StrFormat("Variable \"%s\" does not exist in table \"%s\"", name.c_str(),
                                  m_name.c_str()));
            return false;
        }
        // An entry written as plain x counts as "real". If the table holds x with another type,
        // the message spells out the entry to write instead, with the type found in front of the
        // name.
        if (found != ParseTypeName(m_declaredTypes[i])) {
            const std::string& foundName = GetTypeName(found);
            ShowMessage(StrFormat(
                "Variable \"%s\" in table \"%s\" has type \"%s\" but is declared as \"%s\".\n\n"
                "Declare \"%s %s\"",
                name.c_str(), m_name.c_str(), foundName.c_str(), m_declaredTypes[i].c_str(),
                foundName.c_str(), name.c_str()));
            return false;
        }
    }
    return true;
}

// ---- The common rules of every box --------------------------------------------------------------

bool EEXWindow::Check(EEXStageTreeItemPath*, CMultiVarTable& tables, CTreePosition&)
{
    // The switch to globals and subjects is meant for this method alone. The derived checks call
    // it first and then test their own texts in the context their caller had set.
    CVarTableContextSaver saved(tables);
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    // Each text is paired with its message and tested in this order, so the first bad one decides
    // which message appears.
    const struct {
        const std::string& text;
        const char* message;
    } geometry[] = {
        {height, "Error in height."},           {width, "Error in width."},
        {top, "Error in distance from top."},   {bottom, "Error in distance from bottom."},
        {left, "Error in distance from left."}, {right, "Error in distance from right."},
    };
    for (const auto& g : geometry) {
        // An empty text means the measure is not set, which is allowed.
        if (g.text.empty())
            continue;
        // ParseGeometryValue needs somewhere to put the unit; the check itself makes no use of it.
        std::string unit;
        const std::unique_ptr<CCalcExpression> value = ParseGeometryValue(g.text, unit);
        if (!value || !value->Check(tables)) {
            ShowMessage(g.message);
            return false;
        }
    }
    if (!GetDisplayCondition().empty()) {
        // Parsed again, and kept.
        SetDisplayCondition(GetDisplayCondition());
        const CCalcExpression* condition = GetParsedDisplayCondition();
        if (!condition) {
            ShowError("Error in display condition.", *this);
            return false;
        }
        // The type is tested before the full check so that an expression giving a number, such as
        // 1 + 1, gets the message that it is not a condition instead of the general one.
        if (condition->GetType(tables) != kTypeBoolean) {
            ShowError("Error in display condition. It is not a condition.", *this);
            return false;
        }
        if (!condition->Check(tables)) {
            ShowError("Error in display condition.", *this);
            return false;
        }
    }
    return true;
}

// ---- Box kinds ----------------------------------------------------------------------------------

bool EEXHelpWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                          CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    return CheckInsertText(help, "Error in help text: ", tables);
}

bool EEXMultimediaWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    if (!CheckInsertText(URL, "Error in URL: ", tables))
        return false;
    // Start time and volume may be left empty; evaluating is required just when there is a text.
    if (!startafter.empty() && !EvaluatesAsNumber(startafter, tables)) {
        ShowError("error in start after", *this);
        return false;
    }
    if (!volumestr.empty() && !EvaluatesAsNumber(volumestr, tables)) {
        ShowError("error in volume", *this);
        return false;
    }
    return true;
}

bool EEXContainerWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                               CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    CElementChildLevel children(*this, path, position);
    // The tree shows triggers, boxes and checkers in that order, so the trigger count is the index
    // of the first box. With 2 triggers and 3 boxes, the boxes stand at 2 to 4 and the checkers
    // begin at 5.
    const int boxes = m_triggers.GetSize();
    if (!children.Check(m_boxes, boxes, tables) ||
        !children.Check(m_checkers, boxes + m_boxes.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXInfoItemGroupWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                   CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    CElementChildLevel children(*this, path, position);
    // The triggers are not checked here, but their count still shifts the items: after 2 triggers
    // the first item stands at 2.
    if (!children.Check(m_items, m_triggers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXHistoryWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                             CTreePosition& position)
{
    // The base check has finished with the items and left their level by the time the labels are
    // compared, so a level is entered again below.
    if (!EEXInfoItemGroupWindow::Check(path, tables, position))
        return false;
    // The labels are the columns of the history: each once.
    position.Push();
    // Starting j at i + 1 compares each pair once. The labels are compared as written, before
    // inserts are evaluated, and two empty labels count as equal too. The casts rely on m_items
    // holding EEXInfoItem members only.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        const std::string& label = static_cast<const EEXInfoItem*>(m_items.GetItem(i))->label;
        for (int j = i + 1; j < m_items.GetSize(); ++j) {
            if (static_cast<const EEXInfoItem*>(m_items.GetItem(j))->label == label) {
                ShowMessage(StrFormat("Label \"%s\" in history box not unique.", label.c_str()));
                return false;
            }
        }
    }
    position.Pop();
    return true;
}

bool EEXItemButtonWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    {
        // The inner block takes the box off the path again before the rule about cancel buttons is
        // tested.
        CElementChildLevel children(*this, path, position);
        const int items = m_triggers.GetSize();
        // Positions run on through the three groups: with 1 trigger, 4 items and 2 buttons, the
        // trigger stands at 0, the items at 1 to 4 and the buttons at 5 and 6. The || stops at the
        // first group that fails.
        if (!children.Check(m_triggers, 0, tables) || !children.Check(m_items, items, tables) ||
            !children.Check(m_buttons, items + m_items.GetSize(), tables))
            return false;
        children.Leave();
    }
    if (m_buttons.HasNoRecordButton()) {
        ShowError("In \"normal\" boxes cancel buttons are not allowed..", *this);
        return false;
    }
    return true;
}

bool EEXContractWorkWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                  CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    // The items and buttons work on records of the box's own table, so their variables are looked
    // up there. The level is pushed before the children are visited and lasts until this method
    // returns; code that runs after it in a derived check no longer has it.
    CPushedContext records(tables, table);
    CElementChildLevel children(*this, path, position);
    const int items = m_triggers.GetSize();
    if (!children.Check(m_items, items, tables) ||
        !children.Check(m_buttons, items + m_items.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXMakeContractWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                  CTreePosition& position)
{
    if (!EEXContractWorkWindow::Check(path, tables, position))
        return false;
    // The old parsed form is dropped and the count is set from its own text again, so the test
    // below sees a parse of the present text. The box's table is no longer pushed at this point,
    // so the count is checked in the caller's context.
    DeleteParsedExpressions();
    SetNumRecords(m_numrecords);
    // No message is shown from here when the count fails.
    if (!m_parsedNumRecords || !m_parsedNumRecords->Check(tables))
        return false;
    if (HasInput()) {
        bool hasOkButton = false;
        for (int i = 0; i < m_buttons.GetSize(); ++i) {
            // A member that is not an EEXContractButton gives null from the cast and is passed
            // over. One button without the no-record flag is enough.
            const auto* button = dynamic_cast<const EEXContractButton*>(m_buttons.GetItem(i));
            if (button && !button->norecordmadeorselected)
                hasOkButton = true;
        }
        if (!hasOkButton) {
            ShowError(
                "If there is input to enter, an OK button is required (button without "
                "\"No record created or selected\").",
                *this);
            return false;
        }
    }
    // Without a path the surrounding stage cannot be found, so the stage rules below are skipped
    // and the box passes.
    if (!path)
        return true;
    const EEXStage* stage = nullptr;
    // The search runs from the start of the path and stops at the first stage it meets.
    for (int i = 0; i < path->GetSize() && !stage; ++i)
        stage = dynamic_cast<const EEXStage*>(path->GetItem(i));
    if (!stage) {
        ShowError("Contract boxes cannot be placed in the background.", *this);
        return false;
    }
    if (stage->timeouttype != timeoutAlways)
        return true;
    // This compares text, not value: "1" passes, while "1.0" or an expression that works out to 1
    // is refused.
    if (m_numrecords != "1") {
        ShowError(
            "In auctions (stages with automatic timeout), you can only make ONE offer at a "
            "time.",
            *this);
        return false;
    }
    if (m_buttons.HasNoRecordButton()) {
        ShowError("In auction (stages with automatic timeout) you cannot place cancel buttons.",
                  *this);
        return false;
    }
    return true;
}

bool EEXShowContractWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                                  CTreePosition& position)
{
    if (!EEXContractWorkWindow::Check(path, tables, position))
        return false;
    if (!PrepareCursor()) {
        ShowError("Error in condition", *this);
        return false;
    }
    // CheckCursor makes the cursor if there is none yet. Its failure adds no message here, unlike
    // that of PrepareCursor above.
    if (!CheckCursor(tables))
        return false;
    // The base check popped its own level when it returned, so the table is pushed once more for
    // the lookup of the owner variable. An empty owner variable is allowed.
    CPushedContext records(tables, table);
    if (!ownervariable.empty() && tables.GetVariableType(ownervariable, 0) == kTypeNone) {
        ShowMessage("The owner variable is not defined.");
        return false;
    }
    return true;
}

bool EEXChatterbox::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                          CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    CVarTableContextSaver saved(tables);
    {
        // This level covers the input variable, the output text and the children. It ends with the
        // block, so the length, the number of lines and the cursor are tested in the caller's
        // context again.
        CPushedContext records(tables, table);
        // The input variable is declared, as a string, before the output text and the children are
        // tested, so that they can refer to it.
        if (!inputvariable.empty() &&
            !DeclareVariableText(*this, "Input variable:", inputvariable, CValueString(), tables))
            return false;
        if (!outputtext.empty() && !CheckInsertText(outputtext, "Error in item: ", tables))
            return false;
        // The tree shows the checkers before the programs.
        CElementChildLevel children(*this, path, position);
        // With 1 trigger and 2 checkers, the checkers stand at 1 and 2 and the programs begin at
        // 3, although the programs are visited first. Swapping the calls leaves the positions
        // right but changes which failure is reported first.
        const int checkers = m_triggers.GetSize();
        if (!children.Check(m_programs, checkers + m_checkers.GetSize(), tables) ||
            !children.Check(m_checkers, checkers, tables))
            return false;
        children.Leave();
    }
    if (!inputlength.empty() && !EvaluatesAsNumber(inputlength, tables)) {
        ShowError("error in number of characters", *this);
        return false;
    }
    if (!inputnumlines.empty() && !EvaluatesAsNumber(inputnumlines, tables)) {
        ShowError("error in number of lines", *this);
        return false;
    }
    if (!PrepareCursor()) {
        ShowError("Error in condition", *this);
        return false;
    }
    return CheckCursor(tables);
}

bool EEXSlideShowWindow::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                               CTreePosition& position)
{
    if (!EEXWindow::Check(path, tables, position))
        return false;
    CElementChildLevel children(*this, path, position);
    // The slides follow the triggers in the tree, so the trigger count is the position of the
    // first slide.
    if (!children.Check(m_slides, m_triggers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

// ---- Items, buttons, checkers, triggers ---------------------------------------------------------

bool EEXInfoItem::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    if (!CheckInsertText(label, "Error in label: ", tables))
        return false;
    if (path) {
        // The kind of parent decides which rule applies: an inlet takes input items only, an
        // outlet takes named output items only. The label rule in the last branch is reached just
        // for items outside connectors.
        const EEXStageTreeItem* parent = path->GetParent();
        if (dynamic_cast<const EEXConnectorIn*>(parent)) {
            if (!input) {
                ShowError("Connector inlets cannot contain output items.\n", *this);
                return false;
            }
        } else if (dynamic_cast<const EEXConnectorOut*>(parent)) {
            if (input) {
                ShowError("Connector outlets cannot contain input items.\n", *this);
                return false;
            }
            if (variable.empty()) {
                ShowError("Items in connector outlets must have a named variable.", *this);
                return false;
            }
        } else if (label.compare(0, 2, "<>") == 0) {
            // The whole path is searched, not just the parent, so an item nested deeper inside a
            // contract box is caught as well. A label counts as having variables when it starts
            // with "<>".
            for (int i = 0; i < path->GetSize(); ++i) {
                if (dynamic_cast<const EEXContractWorkWindow*>(path->GetItem(i))) {
                    ShowError(
                        "In contract boxes, labels cannot contain variables.\n"
                        "(The record of the variable is not defined.)",
                        *this);
                    return false;
                }
            }
        }
    }
    // The layout is parsed before the tests further down that read layoutValueType and layoutKind;
    // keep it ahead of them.
    const std::string layoutError = ParseLayout(tables);
    if (!layoutError.empty()) {
        ShowMessage("Error in item: " + layoutError);
        return false;
    }
    // An item with neither a variable nor input just shows its label, so it passes at this point
    // and the tests below do not apply.
    if (variable.empty() && !input)
        return true;
    // The name "_" is accepted for an output item, which then skips the variable tests, but not
    // for an input item, which needs a real variable to store into.
    if ((variable.empty() || variable == "_") && input) {
        ShowError("Input variables must have a name.", *this);
        return false;
    }
    if (variable != "_") {
        // An input item needs an existing variable only when it shows a default and no default
        // text is given, since the current value is then what appears. This test has to precede
        // the declaration below, which would otherwise create the variable and hide that it was
        // undefined.
        if (!input || (showdefault && defaultvalue.empty())) {
            // The item shows the variable's current value.
            const int32_t type = GetExpressionType(tables, variable);
            if (type == kTypeNone) {
                ShowError("Syntax error or variable not defined", *this);
                return false;
            }
            const std::unique_ptr<CValue> shown = CreateValue(type);
            if (!shown || !EvaluateText(tables, variable, *shown)) {
                ShowError("Error in variable expression", *this);
                return false;
            }
            // The variable's type has to equal the layout's exactly; no conversion is tried.
            if (type != layoutValueType) {
                ShowError("Incompatible types for variable and layout", *this);
                return false;
            }
        }
        if (input) {
            // The layout decides the type of the input variable: an empty value of that type is
            // created and handed over for the declaration.
            const std::unique_ptr<CValue> declared = CreateValue(layoutValueType);
            if (!declared ||
                !DeclareVariableText(*this, "Input variable:", variable, *declared, tables))
                return false;
        }
        // An existing value object is kept if its type still fits the layout and is replaced
        // otherwise. The result of the evaluation is not tested, as it only fills the object.
        if (!layoutValue || layoutValue->GetType() != layoutValueType)
            layoutValue = CreateValue(layoutValueType);
        if (layoutValue)
            EvaluateText(tables, variable, *layoutValue);
        if (input) {
            CValueReal minimum;
            // The minimum and the maximum are required for input, so there is no test for empty
            // text as there is for the default value.
            if (!EvaluateText(tables, min, minimum)) {
                ShowError("Minimum not defined", *this);
                return false;
            }
            // For a string layout the minimum is a number of characters. A minimum of 0 lies below
            // 0.5 and so needs emptyallowed; a minimum of 1 passes without it.
            if (layoutKind == layoutKindString && minimum.GetValue() < 0.5 && !emptyallowed) {
                ShowError(
                    "Empty allowed must be set to true if a minimum of zero characters "
                    "are allowed",
                    *this);
                return false;
            }
            if (!EvaluatesAsNumber(max, tables)) {
                ShowError("Maximum not defined", *this);
                return false;
            }
            if (!defaultvalue.empty() && !EvaluatesAsNumber(defaultvalue, tables)) {
                ShowError("Default value not defined", *this);
                return false;
            }
            // The event time is declared before the children are visited, so it is already there
            // when their expressions are tested.
            if (!DeclareEventTime(*this, eventtime, tables))
                return false;
        }
    }
    CElementChildLevel children(*this, path, position);
    // Checkers come first and programs follow: with 2 checkers the first program stands at
    // position 2.
    if (!children.Check(m_checkers, 0, tables) ||
        !children.Check(m_programs, m_checkers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXContractButton::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                              CTreePosition& position)
{
    // The button itself is on the path from here on; it is no screen, so the test of the
    // screens above it reads the same path.
    if (path && m_name != "_") {
        // Every element on the path is looked at, so a button in a box of a waiting screen is
        // refused however deep the box lies. A button named "_" is exempt, and without a path the
        // test is skipped.
        for (int i = 0; i < path->GetSize(); ++i) {
            const auto* screen = dynamic_cast<const EEXScreen*>(path->GetItem(i));
            if (screen && !screen->m_isActiveScreen) {
                ShowMessage("Buttons are not allowed in waiting screens.");
                return false;
            }
        }
    }
    if (!DeclareEventTime(*this, eventtime, tables))
        return false;
    CElementChildLevel children(*this, path, position);
    // An item's children are numbered the same way, checkers from 0 and programs after them, as a
    // button has no triggers of its own.
    if (!children.Check(m_checkers, 0, tables) ||
        !children.Check(m_programs, m_checkers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXChecker::Check(EEXStageTreeItemPath*, CMultiVarTable& tables, CTreePosition&)
{
    // The condition is not parsed here: the check uses the stored parsed form, and a null one
    // counts as an error, so a checker without a usable condition does not pass.
    if (!m_parsedCondition || !m_parsedCondition->Check(tables)) {
        ShowError("Error in expression", *this);
        return false;
    }
    // One named button is enough; the checker fails only when both texts are empty.
    if (yesButtonStr.empty() && noButtonStr.empty()) {
        ShowError("One of the two buttons (the \"yes\" or the \"no\" button) must have a name",
                  *this);
        return false;
    }
    return true;
}

bool EEXOnOffTrigger::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                            CTreePosition& position)
{
    CVarTableContextSaver saved(tables);
    // The condition, the event time and the children are all handled in this context, so the event
    // time is declared there too.
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    // An empty condition is allowed. For a bad one this method shows no message of its own.
    if (!GetCondition().empty() && !ParsesAndChecks(GetCondition(), tables))
        return false;
    if (!DeclareEventTime(*this, eventtime, tables))
        return false;
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_checkers, 0, tables) ||
        !children.Check(m_programs, m_checkers.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}
