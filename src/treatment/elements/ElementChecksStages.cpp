// The consistency checks of screens, stages, the four runnable elements, connectors with their
// inlets and outlets, slides and slide sequences. The runnable elements are checked with the
// table set in check mode: an "OLD" table name falls back to the table of the plain name, loops
// run once and launches of treatments are only checked, so a check reaches no scheduler and
// writes no file.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ElementCheckSupport.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <memory>

namespace {
// An optional expression text parses and passes the check of a boolean (or of a number);
// silent, the language says why.
bool IsBooleanOrEmpty(const std::string& text, CMultiVarTable& tables)
{
    if (text.empty())
        return true;
    const std::unique_ptr<CCalcExpression> parsed = ParseExpression(text);
    return parsed && parsed->CheckBoolean(tables);
}
bool IsNumber(const std::string& text, CMultiVarTable& tables)
{
    const std::unique_ptr<CCalcExpression> parsed = ParseExpression(text);
    return parsed && parsed->CheckReal(tables);
}

// The parsed condition of a runnable element passes its check; otherwise the element error
// (only when the caller gave an element path).
bool CheckParsedCondition(const EEXAnyProgram& element, const char* message,
                          EEXStageTreeItemPath* path, CMultiVarTable& tables)
{
    const CCalcExpression* condition = element.GetParsedCondition();
    if (!condition || condition->Check(tables))
        return true;
    if (path)
        element.ShowError(message, element);
    return false;
}

// A file name of a runnable element evaluates as insert text; otherwise the plain message
// "Error in <what> filename: <error>".
bool CheckFileName(const std::string& text, const char* what, CMultiVarTable& tables)
{
    return CheckInsertText(text, StrFormat("Error in %s filename: ", what), tables);
}
}  // namespace

// ---- Screens and stages -------------------------------------------------------------------------

bool EEXScreen::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    CPushedContext subjects(tables, g_tableSubjects);
    {
        CElementChildLevel children(*this, path, position);
        if (!children.Check(m_boxes, 0, tables) ||
            !children.Check(m_checkers, m_boxes.GetSize(), tables))
            return false;
        children.Leave();
    }
    if (!m_checkers.IsEmpty()) {
        ShowMessage("Checkers have to be placed into buttons or items.");
        return false;
    }
    if (const int items = CountInputItems(); items > kMaxInputItems) {
        ShowMessage(StrFormat("A screen can have at most %d input items; this one has %d.",
                              kMaxInputItems, items));
        return false;
    }
    return true;
}

namespace {
// The list of boxes, items or slides that an element of class T holds; none for another.
template <class T, EEXStageTreeItemArray T::*kMembers>
const EEXStageTreeItemArray* MembersOf(const EEXStageTreeItem& element)
{
    const auto* holder = dynamic_cast<const T*>(&element);
    return holder ? &(holder->*kMembers) : nullptr;
}

// The items that take input among the elements, in every box and slide they nest in.
int CountInputItemsIn(const EEXStageTreeItemArray& list)
{
    int count = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        const EEXStageTreeItem* element = list.GetItem(i);
        if (!element)
            continue;
        if (const auto* item = dynamic_cast<const EEXInfoItem*>(element)) {
            count += item->input != 0 ? 1 : 0;
            continue;
        }
        for (const EEXStageTreeItemArray* members :
             {MembersOf<EEXContainerWindow, &EEXContainerWindow::m_boxes>(*element),
              MembersOf<EEXInfoItemGroupWindow, &EEXInfoItemGroupWindow::m_items>(*element),
              MembersOf<EEXItemButtonWindow, &EEXItemButtonWindow::m_items>(*element),
              MembersOf<EEXContractWorkWindow, &EEXContractWorkWindow::m_items>(*element),
              MembersOf<EEXSlideShowWindow, &EEXSlideShowWindow::m_slides>(*element),
              MembersOf<EEXSlideSequence, &EEXSlideSequence::m_members>(*element),
              MembersOf<EEXSlide, &EEXSlide::m_boxes>(*element)})
            if (members)
                count += CountInputItemsIn(*members);
    }
    return count;
}
}  // namespace

int EEXScreen::CountInputItems() const { return CountInputItemsIn(m_boxes); }

bool EEXStage::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    if (!m_parsedTimeout || !m_parsedTimeout->Check(tables)) {
        ShowError("Error in the timeout expression", *this);
        return false;
    }
    CElementChildLevel children(*this, path, position);
    const int connectors = m_programs.GetSize();
    const int screens = connectors + m_connectors.GetSize();
    if (!children.Check(m_programs, 0, tables) ||
        !children.Check(m_connectors, connectors, tables) ||
        !children.Check(m_activeScreen, screens, tables) ||
        !children.Check(m_waitingScreen, screens + 1, tables))
        return false;
    children.Leave();
    return true;
}

// ---- Runnable elements --------------------------------------------------------------------------

bool EEXProgram::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition&)
{
    CVarTableContextSaver saved(tables);
    CCheckModeScope checkMode(tables);
    SetTableContext(path, tables);
    if (!tables.FindTable(table)) {
        ShowError("Table \"" + table + "\" not defined", *this);
        return false;
    }
    if (!GetCondition().empty() && !HasCondition()) {
        ShowError(" in condition of program", *this);
        return false;
    }
    if (!CheckParsedCondition(*this, " in condition of program", path, tables))
        return false;
    // The text is parsed anew; a program that had none, or whose text does not parse, gets the
    // empty program, so that the next check parses its text again.
    const bool held = m_parsedProgram != nullptr;
    m_parsedProgram.reset();
    SetPrecompiled(false);
    if (held)
        m_parsedProgram = ParseElementProgram(m_programText);
    if (!m_parsedProgram) {
        m_parsedProgram = NewEmptyProgram();
        ShowError(" in program", *this);
        return false;
    }
    if (!m_parsedProgram->Check(tables)) {
        if (path)
            ShowError(" in program", *this);
        return false;
    }
    return true;
}

bool EEXExternalProgram::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition&)
{
    CVarTableContextSaver saved(tables);
    CCheckModeScope checkMode(tables);
    if (runonclient)
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    else
        tables.SetContext1(g_tableGlobals, 0);
    return CheckParsedCondition(*this, " in condition of external program", path, tables) &&
           CheckFileName(commandline, "command line", tables) &&
           CheckFileName(currentdirectory, "current directory", tables);
}

bool EEXTableDumper::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition&)
{
    CVarTableContextSaver saved(tables);
    CCheckModeScope checkMode(tables);
    tables.SetContext1(g_tableGlobals, 0);
    return CheckInsertText(outputfilename, "Error in output filename: ", tables) &&
           CheckParsedCondition(*this, " in condition of table dumper", path, tables);
}

bool EEXTableLoader::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition&)
{
    CVarTableContextSaver saved(tables);
    CCheckModeScope checkMode(tables);
    tables.SetContext1(g_tableGlobals, 0);
    return CheckFileName(inputreplacefilename, "replace", tables) &&
           CheckFileName(inputappendfilename, "append", tables) &&
           CheckFileName(inputmodifyfilename, "modify", tables) &&
           CheckParsedCondition(*this, " in condition of table loader", path, tables);
}

// ---- Connectors ---------------------------------------------------------------------------------

bool EEXConnector::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                         CTreePosition& position)
{
    CVarTableContextSaver saved(tables);
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    if (!IsBooleanOrEmpty(GetCondition(), tables))
        return false;
    if (!CheckInsertText(host, "Error in host string ", tables))
        return false;
    if (port.empty()) {
        ShowMessage("The port has to be specified");
        return false;
    }
    if (!IsNumber(port, tables))
        return false;
    if (!autoreconnectsecs.empty() && !IsNumber(autoreconnectsecs, tables))
        return false;
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_inlets, 0, tables) ||
        !children.Check(m_outlets, m_inlets.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

namespace {
// The first tests of inlets and outlets: a message id, and a table that exists.
bool CheckMessageAndTable(const EEXStageTreeItem& element, const std::string& messageid,
                          const std::string& table, CMultiVarTable& tables)
{
    if (messageid.empty()) {
        element.ShowError("Message id cannot be empty.\n", element);
        return false;
    }
    if (!tables.FindTable(table)) {
        element.ShowError("Table \"" + table + "\" not defined.\n", element);
        return false;
    }
    return true;
}

// The context of an inlet's or outlet's items: the condition is checked under globals and
// subjects (silent), then the table's level is pushed unless it is "subjects". The caller
// restores the stack.
bool EnterMessageContext(const std::string& condition, const std::string& table,
                         CMultiVarTable& tables)
{
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    if (!condition.empty() && !ParsesAndChecks(condition, tables))
        return false;
    if (table != g_tableSubjects)
        tables.PushContext(table, 0);
    return true;
}
}  // namespace

bool EEXConnectorIn::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                           CTreePosition& position)
{
    if (!CheckMessageAndTable(*this, messageid, table, tables))
        return false;
    CVarTableContextSaver saved(tables);
    if (!EnterMessageContext(GetCondition(), table, tables) ||
        !DeclareEventTime(*this, eventtime, tables))
        return false;
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_items, 0, tables) ||
        !children.Check(m_programs, m_items.GetSize(), tables))
        return false;
    children.Leave();
    return true;
}

bool EEXConnectorOut::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                            CTreePosition& position)
{
    if (!CheckMessageAndTable(*this, messageid, table, tables))
        return false;
    if (table != g_tableSubjects && recordcondition.empty()) {
        ShowError(StrFormat("Condition for table %s cannot be empty.\n", table.c_str()), *this);
        return false;
    }
    CVarTableContextSaver saved(tables);
    if (!EnterMessageContext(GetCondition(), table, tables))
        return false;
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_items, 0, tables))
        return false;
    children.Leave();
    return true;
}

// ---- Slides -------------------------------------------------------------------------------------

bool EEXSlide::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables, CTreePosition& position)
{
    if (!displaycondition.empty() && !ParsesAndChecks(displaycondition, tables))
        return false;
    if (!duration.empty() && !EvaluatesAsNumber(duration, tables)) {
        ShowError("Error in duration", *this);
        return false;
    }
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_boxes, 0, tables))
        return false;
    children.Leave();
    return true;
}

bool EEXSlideSequence::Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
                             CTreePosition& position)
{
    if (!displaycondition.empty() && !ParsesAndChecks(displaycondition, tables))
        return false;
    if (!repetition.empty() && !EvaluatesAsNumber(repetition, tables)) {
        ShowError("Error in repetitions", *this);
        return false;
    }
    if (!CheckRecordQuery(table, condition, sorting, tables))
        return false;
    CPushedContext records(tables, table);
    CElementChildLevel children(*this, path, position);
    if (!children.Check(m_members, 0, tables))
        return false;
    children.Leave();
    return true;
}
