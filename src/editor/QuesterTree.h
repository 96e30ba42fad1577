#pragma once
// The tree of a questionnaire document, without any window. While the document is open it is
// the master copy of the questionnaire's screens: each node owns a childless copy of its
// element, edits change only those copies and the tree's shape, and UpdateModel writes the
// screens back (the document asks for it before it stores, exports, checks or starts).
//
// Shape: the root level holds the screens in questionnaire order (question forms and address
// forms); a question form's children are its rulers, buttons and questions, an address form's
// its questions. Nothing lies deeper.
//
// Invariants:
// - Every change of the tree marks the document modified; a New command whose dialog is
//   cancelled leaves tree, selection and modified flag as they were.
// - Nothing is changed while the document's questionnaire counts as running.

#include "editor/StageTree.h"
#include "session/documents/QuesterDoc.h"

#include <memory>

class CMultiVarTable;
class CVarTable;
class EEXQuester;
class EEXStageTreeItem;
class EEXStageTreeItemArray;

// The commands that create a questionnaire element (menu 130).
enum EQuesterTreeCommand : int {
    cmdNewAdressForm = 32847,
    cmdNewQuestionForm = 32846,
    cmdNewRuler = 32848,
    cmdNewQuestion = 32822,
    cmdNewQuesterButton = 32845,
};

class CQuesterTree : public CStageTree, public IQuesterTreeView {
public:
    // Builds the tree from the document's questionnaire and attaches it as the document's
    // view; the expanded states come from the questionnaire (nodes beyond them expanded).
    explicit CQuesterTree(EEXQuesterDoc& document);
    ~CQuesterTree() override;

    EEXQuesterDoc& GetDocument() const { return m_document; }

    // ---- The editing protocol ----
    // False while the questionnaire runs (its id is not negative).
    bool IsEditable() const override;
    // Forms at the root level; below a form what the form may contain.
    bool CanInsertAt(const CTreePlace& place, const EEXObject& element) const override;

    // ---- Commands ----
    // New Adress Form, New Question Form, New Ruler, New Question, New Button: the element
    // goes to its place next to the selection (behind it first), its dialog opens, and a
    // Cancel removes it again. Beeps when no place is found.
    void OnNewElement(int command);
    // Paste: the clipboard's element next to the selection (behind it first), or at the end of
    // the root level with nothing selected.
    void OnEditPaste() override;

    // ---- Editing one element ----
    // Opens the selected element's dialog through the installed host; relabels the node and
    // marks the document modified when it was changed. False (a beep for a node without an
    // element) when nothing was changed.
    bool EditItem() override;
    // The variables the element dialogs check against: one table "clients", record 0 as the
    // context: a copy of sessionClients (a record appended when it has none), or, without it,
    // the standard client variables in one record (all 0, the texts empty).
    static std::unique_ptr<CMultiVarTable> BuildVariableTable(const CVarTable* sessionClients);
    // The same with the session's "clients" table.
    std::unique_ptr<CMultiVarTable> BuildVariableTable() const;

    // ---- Model ----
    // The screens of the root nodes, each a full copy with its children from the child nodes.
    void StoreScreens(EEXStageTreeItemArray& screens) const;
    // IQuesterTreeView: the screens and the expanded states into the questionnaire.
    void UpdateModel() override;
    void SelectItemAtPath(const CTreePosition& position) override;

    CTreeNode* InsertElementTree(const EEXObject& element, const CTreePlace& place) override;

protected:
    void MarkModified() override;
    // A full copy of a form takes its children from the child nodes (CloneItemElement).
    void OnElementCloned(EEXObject& copy, const CTreeNode* node) const override;

private:
    // Replaces the form's children by copies of the elements of node's children.
    void StoreChildren(EEXObject& form, const CTreeNode& node) const;

    EEXQuesterDoc& m_document;
};
