#pragma once
// The element tree of an editor window, without any window: the nodes, the selection and the
// editing protocol that the treatment tree (and later the questionnaire tree) share. Every node
// carries one element and owns a childless copy of it (the element's own child lists are empty;
// its children exist only as child nodes); text lines of a program carry no element. Where a
// new, pasted or dropped element may go is decided by the virtual placement rules that the
// subclasses refine; the window only shows the nodes and forwards the user's gestures.
//
// Invariants:
// - Every node has exactly one owner (its parent's child list, or the root list) and knows its
//   parent (null at the root level). Every element copy is owned by exactly one node.
// - The selection is null or a node of this tree; a node that is removed is never left
//   selected.
// - Places are (parent, index): the new node becomes child number index of parent (null: the
//   root level); index 0 is the first place, the number of children the place at the end.
// - Every change of the tree's shape or of an element tells the listener (the window), and marks
//   the document modified through MarkModified.
// - Refusals beep (MessageBeep) and show no message.
//
// Size: CStageTree keeps about 60 member functions: the nodes, the editing protocol, the
// clipboard and the expanded states each change the one node list and selection under the
// invariants above, and the placement rules are virtual for the subclasses to refine.

#include "core/objects/EEXObject.h"

#include <memory>
#include <string>
#include <vector>

class CLongArray;
class CTreePosition;
class EEXStageTreeClip;
class EEXStageTreeItem;
struct CElementEditContext;

// The icon of a node: one per element kind.
enum class ETreeImage {
    Background,
    Stage,
    Table,
    Program,
    TextLine,
    ActiveScreen,
    WaitingScreen,
    HelpBox,
    MultimediaBox,
    StandardBox,
    HistoryBox,
    HeaderBox,
    GridBox,
    ContainerBox,
    PlotBox,
    ButtonBox,
    MakeContractBox,
    ContractListBox,
    ContractTableBox,
    MessageBox,
    Checker,
    Item,
    Button,
    PlotPoint,
    PlotLine,
    PlotRect,
    PlotPie,
    PlotAxis,
    PlotText,
    PlotInput,
    PlotGraph,
    ChatBox,
    SlideShow,
    SlideSequence,
    Slide,
    ExternalProgram,
    TableLoader,
    TableDumper,
    Trigger,
    Connector,
    Inlet,
    Outlet,
    // The questionnaire's elements.
    QuesterRuler,
    QuesterButton,
    Question,
    AdressForm,
    QuestionForm,
    Count
};

class CTreeNode {
public:
    CTreeNode(std::unique_ptr<EEXObject> element, std::string label, ETreeImage image)
        : m_element(std::move(element)), m_label(std::move(label)), m_image(image)
    {
    }
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    EEXObject* GetElement() const { return m_element.get(); }
    const std::string& GetLabel() const { return m_label; }
    ETreeImage GetImage() const { return m_image; }
    bool IsExpanded() const { return m_expanded; }
    CTreeNode* GetParent() const { return m_parent; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CTreeNode* GetChild(int index) const { return m_children[static_cast<size_t>(index)].get(); }
    CTreeNode* GetFirstChild() const { return m_children.empty() ? nullptr : GetChild(0); }

private:
    friend class CStageTree;
    std::unique_ptr<EEXObject> m_element;
    std::string m_label;
    ETreeImage m_image;
    bool m_expanded = false;
    CTreeNode* m_parent = nullptr;
    std::vector<std::unique_ptr<CTreeNode>> m_children;
};

// Where a node goes: child number index of parent (null: the root level).
struct CTreePlace {
    CTreeNode* parent = nullptr;
    int index = 0;
};

// What the window of a tree hears about.
class ITreeListener {
public:
    virtual ~ITreeListener() = default;
    // The nodes changed shape (or several nodes changed at once): show them all again.
    virtual void OnTreeChanged() = 0;
    // The label or the expanded state of one node changed.
    virtual void OnNodeChanged(CTreeNode* node) = 0;
    // The selection changed (and should be made visible).
    virtual void OnSelectionChanged() = 0;
};

class CStageTree {
public:
    CStageTree();
    virtual ~CStageTree();
    CStageTree(const CStageTree&) = delete;
    CStageTree& operator=(const CStageTree&) = delete;

    void SetListener(ITreeListener* listener) { m_listener = listener; }

    // Gathers the changes of one operation: the listener hears of them once, when the outermost
    // batch ends.
    class CChangeBatch {
    public:
        explicit CChangeBatch(CStageTree& tree) : m_tree(tree) { ++m_tree.m_batchDepth; }
        ~CChangeBatch();
        CChangeBatch(const CChangeBatch&) = delete;
        CChangeBatch& operator=(const CChangeBatch&) = delete;

    private:
        CStageTree& m_tree;
    };

    // ---- Nodes ----
    int GetRootCount() const { return static_cast<int>(m_roots.size()); }
    CTreeNode* GetRoot(int index) const { return m_roots[static_cast<size_t>(index)].get(); }
    CTreeNode* GetRootItem() const { return m_roots.empty() ? nullptr : GetRoot(0); }
    // The siblings of node in order (the root list for a root).
    int GetSiblingCount(const CTreeNode* parent) const;
    CTreeNode* GetSibling(const CTreeNode* parent, int index) const;
    // The position of node among its siblings.
    int IndexOf(const CTreeNode* node) const;
    CTreeNode* GetPrevSibling(const CTreeNode* node) const;
    CTreeNode* GetNextSibling(const CTreeNode* node) const;
    // The element of the node following the place (null at the end).
    CTreeNode* NodeAt(const CTreePlace& place) const;
    // Every node in pre-order.
    std::vector<CTreeNode*> PreOrder() const;

    CTreeNode* GetSelectedItem() const { return m_selected; }
    void SelectItem(CTreeNode* node);
    void ExpandItem(CTreeNode* node, bool expand = true);
    void ExpandSubtree(CTreeNode* node);
    void ExpandAll();
    void SetItemText(CTreeNode* node, const std::string& label);
    // Expand All: the selected item's subtree, or every item when the first root item or
    // nothing is selected.
    void OnExpandAll();
    // True when node is ancestor or lies below it.
    static bool IsInSubtree(const CTreeNode* node, const CTreeNode* ancestor);

    // Inserts a new node at place and returns it.
    CTreeNode* InsertNode(const CTreePlace& place, std::unique_ptr<EEXObject> element,
                          const std::string& label, ETreeImage image);
    // Removes node with its subtree and their elements (the selection moves off it).
    void DeleteTreeSubtree(CTreeNode* node);
    // Removes every node.
    void DeleteAllItems();

    // ---- The editing protocol ----
    virtual bool IsEditable() const { return true; }
    virtual bool CanRemoveItem(const CTreeNode* node) const;
    // The place for element next to selected: with afterFirst, behind the selection first,
    // otherwise as its first child first. False when no place is allowed.
    bool FindInsertPlace(const CTreeNode* selected, const EEXObject& element, bool afterFirst,
                         CTreePlace& place) const;
    virtual bool CanInsertAt(const CTreePlace& place, const EEXObject& element) const;
    // The drop of dragged onto target: refused on itself and its descendants, for an item that
    // may not be removed and where no place is found.
    bool CanDropItem(const CTreeNode* dragged, const CTreeNode* target, bool afterFirst,
                     CTreePlace& place) const;
    bool FindDropPlace(const CTreeNode* dragged, const CTreeNode* target, bool afterFirst,
                       CTreePlace& place) const;
    // Drops dragged onto target (null: released before any item was hovered); beeps when
    // refused. True when the item moved.
    bool Drop(CTreeNode* dragged, CTreeNode* target, bool afterFirst);
    virtual bool CheckInsertLimit(const CTreeNode* node) const;
    virtual bool FindReplacePlace(const CTreeNode* selected, const EEXObject& element,
                                  CTreePlace& place) const;
    // A full copy of the node's element with its children (null for a node without element).
    virtual std::unique_ptr<EEXObject> CloneItemElement(const CTreeNode* node) const;
    // Moves node with its children to place (the same element objects); the place counts the
    // node's old position as if it were still there.
    CTreeNode* MoveTreeItem(CTreeNode* node, const CTreePlace& place);
    // Copies node with its subtree to place (childless copies of the elements); expanded.
    CTreeNode* CopyTreeItem(const CTreeNode* node, const CTreePlace& place);
    // Deletes the selected item when it may be removed (else beeps) and selects its previous
    // sibling, or its parent when it has none.
    void DeleteSelected();

    // ---- Clipboard ----
    void OnEditCopy();
    void OnEditCut();
    virtual void OnEditPaste();

    // ---- Expanded states: 32 expanded, 0 collapsed, one entry per node in pre-order ----
    void GetExpansionStates(CLongArray& states) const;
    void GetSubtreeExpansionStates(const CTreeNode* node, CLongArray& states, int& index) const;
    void SetExpansionStates(const CLongArray& states);
    void SetSubtreeExpansionStates(CTreeNode* node, const CLongArray& states, int& index);

    // Opens the dialog of the selected element; true when it was changed. The base edits
    // nothing.
    virtual bool EditItem() { return false; }
    // Selects and expands, level by level, the node at each position of the path (from the
    // root level down), as far as such nodes exist (the place of a failed check).
    void SelectItemAtPositions(const CTreePosition& position);

protected:
    // The document changed.
    virtual void MarkModified() {}
    // A New command's element: inserted at place, selected, and its dialog opened (EditItem);
    // OK marks the document modified, a Cancel takes the node out again and selects previous.
    // True on OK.
    bool InsertAndEdit(const EEXObject& element, const CTreePlace& place, CTreeNode* previous);
    // True while InsertAndEdit runs the dialog of the element it just inserted.
    bool IsEditingNew() const { return m_editingNew; }
    // Runs the installed dialog host on node's element with context, whose path holds the
    // tree's own elements above node (outermost first) during the call. False without a host.
    static bool EditWithHost(CTreeNode* node, EEXStageTreeItem& element,
                             CElementEditContext context);
    // Inserts element (a complete tree) with its children at place; the base inserts nothing.
    virtual CTreeNode* InsertElementTree(const EEXObject& element, const CTreePlace& place);
    // A complete copy was just made of node's element.
    virtual void OnElementCloned(EEXObject& /*copy*/, const CTreeNode* /*node*/) const {}
    // Relabels node after its expanded state changed; the base does nothing.
    virtual void OnItemExpanded(CTreeNode* /*node*/) {}

    void NotifyChanged();
    void NotifyNodeChanged(CTreeNode* node);
    void NotifySelection();

private:
    std::vector<std::unique_ptr<CTreeNode>>& ChildList(CTreeNode* parent);
    std::unique_ptr<CTreeNode> Detach(CTreeNode* node);
    void CollectPreOrder(CTreeNode* node, std::vector<CTreeNode*>& nodes) const;

    std::vector<std::unique_ptr<CTreeNode>> m_roots;
    CTreeNode* m_selected = nullptr;
    ITreeListener* m_listener = nullptr;
    int m_batchDepth = 0;
    bool m_changedInBatch = false;
    bool m_editingNew = false;
};
