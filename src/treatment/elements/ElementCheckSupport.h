#pragma once
// What the consistency checks of the elements (ElementChecks*.cpp) share.
//
// A check stops at its first failing test with one message: a plain message (ShowMessage), an
// element error (EEXStageTreeItem::ShowError, framed with the element's label) or none of its
// own when the language has already said why. An element with children enters one level of
// the tree position for all of them (CElementChildLevel); a child's position is its index in
// the order the treatment tree shows the children, also when the check visits the groups in
// another order or passes a group over.

#include "treatment/elements/StageTreeItem.h"

#include <cstdint>
#include <string>
#include <string_view>

class CMultiVarTable;
class CTreePosition;
class CValue;

// The level of an element's children: the element joins the path and the position enters a
// level for the lifetime of the object. Leave goes back to the element's own level once every
// child passed; after a failure the position stays inside the level (at the failing child) and
// only the path is given back.
class CElementChildLevel {
public:
    CElementChildLevel(EEXStageTreeItem& parent, EEXStageTreeItemPath* path,
                       CTreePosition& position);
    CElementChildLevel(const CElementChildLevel&) = delete;
    CElementChildLevel& operator=(const CElementChildLevel&) = delete;

    // Checks the members of list in order, the first of them standing at position first.
    bool Check(EEXStageTreeItemArray& list, int first, CMultiVarTable& tables);
    // Checks one child standing at position at.
    bool Check(EEXStageTreeItem& child, int at, CMultiVarTable& tables);
    // Leaves the level (Pop).
    void Leave();

private:
    EEXStageTreeItemPathScope m_scope;
    EEXStageTreeItemPath* m_path;
    CTreePosition& m_position;
};

// A level of table at record 0 pushed onto the context stack for the lifetime of the object,
// popped again on every way out.
class CPushedContext {
public:
    CPushedContext(CMultiVarTable& tables, const std::string& table);
    ~CPushedContext();
    CPushedContext(const CPushedContext&) = delete;
    CPushedContext& operator=(const CPushedContext&) = delete;

private:
    CMultiVarTable& m_tables;
};

// The error text of a text with inserts evaluated in the tables' current context (empty when
// it evaluates, or is no insert text at all).
std::string InsertTextError(const std::string& text, CMultiVarTable& tables);
// The text with inserts evaluates; otherwise the plain message prefix + the error text.
bool CheckInsertText(const std::string& text, const std::string& prefix, CMultiVarTable& tables);
// The text evaluates as a number (real or int) in the current context.
bool EvaluatesAsNumber(const std::string& text, CMultiVarTable& tables);
// The text parses as an expression and passes its check; the language reports why not.
bool ParsesAndChecks(std::string_view text, CMultiVarTable& tables);
// A cursor over the table with the condition and the sort list prepares and passes its check
// (silent: the language says why).
bool CheckRecordQuery(const std::string& table, const std::string& condition,
                      const std::string& sorting, CMultiVarTable& tables);
// Declares the variable that text names with value's type in the current context. On failure
// shows the element error prefix + the refused text ("Input variable:", "Event time:").
bool DeclareVariableText(const EEXStageTreeItem& element, const char* prefix,
                         const std::string& text, const CValue& value, CMultiVarTable& tables);
// The same for the event time, a real, when text is set.
bool DeclareEventTime(const EEXStageTreeItem& element, const std::string& text,
                      CMultiVarTable& tables);
