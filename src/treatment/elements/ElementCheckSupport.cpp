/*
 * Supplies the element checks with their common steps: visiting children at the right tree
 * position, switching the table context for a scope, and testing texts against the tables. The
 * text helpers work in whatever context is current, so a caller sets its context before it calls
 * them. InsertTextError and SetVariableByText signal failure by a non-empty text, which
 * CheckInsertText and DeclareVariableText turn into a message and false.
 */
#include "treatment/elements/ElementCheckSupport.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/lang/front/StringParser.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"

#include <memory>

CElementChildLevel::CElementChildLevel(EEXStageTreeItem& parent, EEXStageTreeItemPath* path,
                                       CTreePosition& position)
    : m_scope(path, parent), m_path(path), m_position(position)
{
    m_position.Push();
}

bool CElementChildLevel::Check(EEXStageTreeItemArray& list, int first, CMultiVarTable& tables)
{
    // The list's Check calls Next before it visits a member, so the top starts one short: with
    // first 2 it is set to 1, and the first member stands at 2. The overload for a single child
    // sets the index itself.
    m_position.SetTop(first - 1);
    return list.Check(m_path, tables, m_position);
}

bool CElementChildLevel::Check(EEXStageTreeItem& child, int at, CMultiVarTable& tables)
{
    m_position.SetTop(at);
    return child.Check(m_path, tables, m_position);
}

void CElementChildLevel::Leave() { m_position.Pop(); }

CPushedContext::CPushedContext(CMultiVarTable& tables, const std::string& table) : m_tables(tables)
{
    m_tables.PushContext(table, 0);
}

CPushedContext::~CPushedContext() { m_tables.PopContext(); }

std::string InsertTextError(const std::string& text, CMultiVarTable& tables)
{
    CStringParser parser(text);
    std::string error;
    std::string display;
    // Just the error text matters here; the display text is thrown away.
    parser.Evaluate(error, tables, display, std::string());
    return error;
}

bool CheckInsertText(const std::string& text, const std::string& prefix, CMultiVarTable& tables)
{
    const std::string error = InsertTextError(text, tables);
    if (error.empty())
        return true;
    ShowMessage(prefix + error);
    return false;
}

bool EvaluatesAsNumber(const std::string& text, CMultiVarTable& tables)
{
    CValueReal value;
    return EvaluateText(tables, text, value);
}

bool ParsesAndChecks(std::string_view text, CMultiVarTable& tables)
{
    const std::unique_ptr<CCalcExpression> parsed = ParseExpression(text);
    // A text that does not parse gives null, and the && keeps Check from being called on it.
    return parsed && parsed->Check(tables);
}

bool CheckRecordQuery(const std::string& table, const std::string& condition,
                      const std::string& sorting, CMultiVarTable& tables)
{
    CVarTableCursor cursor(table, condition, sorting);
    return cursor.Prepare() && cursor.Check(tables);
}

bool DeclareVariableText(const EEXStageTreeItem& element, const char* prefix,
                         const std::string& text, const CValue& value, CMultiVarTable& tables)
{
    // The refused text is the variable text itself: it is named once.
    const std::string refused = SetVariableByText(tables, text, value);
    if (refused.empty())
        return true;
    element.ShowError(prefix + refused, element);
    return false;
}

bool DeclareEventTime(const EEXStageTreeItem& element, const std::string& text,
                      CMultiVarTable& tables)
{
    return text.empty() || DeclareVariableText(element, "Event time:", text, CValueReal(), tables);
}
