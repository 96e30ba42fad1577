/*
 * Holds the nodes of an editor tree and moves, copies, deletes, pastes and edits them. A gesture
 * first gets a place from FindInsertPlace, which tries its candidates against the virtual
 * CanInsertAt, and then goes to a method that changes the child lists. Changes are reported
 * through the Notify functions, which call the listener directly or, inside a CChangeBatch, set a
 * flag that the outermost batch acts on when it ends. Since a node is addressed by its index in
 * its parent's list, a place found before an insertion or removal may no longer fit after it.
 */
#include "editor/StageTree.h"

#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "core/services/UserFeedback.h"
#include "editor/ElementEditHost.h"
#include "editor/TreeClipboard.h"
#include "treatment/elements/Stage.h"

#include <algorithm>

namespace {
// The value written for an expanded node. When states are read back, anything other than 0 counts
// as expanded.
constexpr int32_t kExpandedState = 32;
// A label carried over by a move or a copy keeps at most this many characters.
constexpr size_t kMaxCarriedLabel = 510;
}  // namespace

CStageTree::CStageTree() = default;

CStageTree::~CStageTree() = default;

// ---- Nodes ----------------------------------------------------------------------------------

std::vector<std::unique_ptr<CTreeNode>>& CStageTree::ChildList(CTreeNode* parent)
{
    return parent ? parent->m_children : m_roots;
}

int CStageTree::GetSiblingCount(const CTreeNode* parent) const
{
    return parent ? parent->GetChildCount() : GetRootCount();
}

CTreeNode* CStageTree::GetSibling(const CTreeNode* parent, int index) const
{
    // GetChild and GetRoot do not check their index, so the check is made here. Callers rely on
    // it: the sibling before index 0 and the one behind the last simply come out as null.
    if (index < 0 || index >= GetSiblingCount(parent))
        return nullptr;
    return parent ? parent->GetChild(index) : GetRoot(index);
}

int CStageTree::IndexOf(const CTreeNode* node) const
{
    const auto& list = node->m_parent ? node->m_parent->m_children : m_roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

CTreeNode* CStageTree::GetPrevSibling(const CTreeNode* node) const
{
    return GetSibling(node->m_parent, IndexOf(node) - 1);
}

CTreeNode* CStageTree::GetNextSibling(const CTreeNode* node) const
{
    return GetSibling(node->m_parent, IndexOf(node) + 1);
}

CTreeNode* CStageTree::NodeAt(const CTreePlace& place) const
{
    return GetSibling(place.parent, place.index);
}

void CStageTree::CollectPreOrder(CTreeNode* node, std::vector<CTreeNode*>& nodes) const
{
    nodes.push_back(node);
    for (auto& child : node->m_children)
        CollectPreOrder(child.get(), nodes);
}

std::vector<CTreeNode*> CStageTree::PreOrder() const
{
    std::vector<CTreeNode*> nodes;
    for (auto& root : m_roots)
        CollectPreOrder(root.get(), nodes);
    return nodes;
}

void CStageTree::SelectItem(CTreeNode* node)
{
    m_selected = node;
    NotifySelection();
}

void CStageTree::ExpandItem(CTreeNode* node, bool expand)
{
    // Null is accepted because callers pass the parent of a place, which is null at the root
    // level. An unchanged state ends here too, so neither the OnItemExpanded hook nor the listener
    // is bothered.
    if (!node || node->m_expanded == expand)
        return;
    node->m_expanded = expand;
    OnItemExpanded(node);
    NotifyNodeChanged(node);
}

void CStageTree::ExpandSubtree(CTreeNode* node)
{
    if (!node)
        return;
    CChangeBatch batch(*this);
    ExpandItem(node);
    for (auto& child : node->m_children)
        ExpandSubtree(child.get());
}

void CStageTree::ExpandAll()
{
    CChangeBatch batch(*this);
    for (auto& root : m_roots)
        ExpandSubtree(root.get());
}

void CStageTree::SetItemText(CTreeNode* node, const std::string& label)
{
    node->m_label = label;
    NotifyNodeChanged(node);
}

bool CStageTree::IsInSubtree(const CTreeNode* node, const CTreeNode* ancestor)
{
    for (; node; node = node->m_parent)
        if (node == ancestor)
            return true;
    return false;
}

CTreeNode* CStageTree::InsertNode(const CTreePlace& place, std::unique_ptr<EEXObject> element,
                                  const std::string& label, ETreeImage image)
{
    auto node = std::make_unique<CTreeNode>(std::move(element), label, image);
    node->m_parent = place.parent;
    auto& list = ChildList(place.parent);
    // An index outside the list is pulled to its nearest end: among three siblings, -1 becomes 0
    // and 7 becomes 3. The document is not marked modified here, so a tree can be filled from a
    // document without counting as an edit.
    const size_t index =
        std::clamp<size_t>(static_cast<size_t>(std::max(place.index, 0)), 0, list.size());
    CTreeNode* inserted = node.get();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    NotifyChanged();
    return inserted;
}

// Takes node out of its list and hands it to the caller; later siblings move down by one. The node
// must be in the tree, as its index is used unchecked. Its m_parent and the selection are left
// alone, so the caller has to put both right.
std::unique_ptr<CTreeNode> CStageTree::Detach(CTreeNode* node)
{
    auto& list = ChildList(node->m_parent);
    const int index = IndexOf(node);
    std::unique_ptr<CTreeNode> owned = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    return owned;
}

void CStageTree::DeleteTreeSubtree(CTreeNode* node)
{
    if (!node)
        return;
    // Checked while the node still exists, because the test climbs from the selection through the
    // parents. It also catches a selection deep inside the subtree.
    if (IsInSubtree(m_selected, node))
        m_selected = nullptr;
    Detach(node);
    NotifyChanged();
}

void CStageTree::DeleteAllItems()
{
    m_selected = nullptr;
    m_roots.clear();
    NotifyChanged();
}

CStageTree::CChangeBatch::~CChangeBatch()
{
    if (--m_tree.m_batchDepth == 0 && m_tree.m_changedInBatch) {
        // Cleared before the listener is called: if the listener opens a batch of its own, a flag
        // still set would make that batch report again. Both calls follow whatever kind of change
        // was gathered, since the flag does not tell them apart.
        m_tree.m_changedInBatch = false;
        m_tree.NotifyChanged();
        m_tree.NotifySelection();
    }
}

void CStageTree::NotifyChanged()
{
    if (m_batchDepth > 0)
        m_changedInBatch = true;
    else if (m_listener)
        m_listener->OnTreeChanged();
}

void CStageTree::NotifyNodeChanged(CTreeNode* node)
{
    // In a batch the node itself is not remembered, so the listener later gets OnTreeChanged
    // instead. No pointer is kept to a node that the same batch may still delete.
    if (m_batchDepth > 0)
        m_changedInBatch = true;
    else if (m_listener)
        m_listener->OnNodeChanged(node);
}

void CStageTree::NotifySelection()
{
    if (m_batchDepth > 0)
        m_changedInBatch = true;
    else if (m_listener)
        m_listener->OnSelectionChanged();
}

// ---- Placement ------------------------------------------------------------------------------

bool CStageTree::CanRemoveItem(const CTreeNode* node) const
{
    if (!IsEditable() || !node)
        return false;
    // A node without an element gives null here and therefore cannot be removed by the user's
    // commands.
    const auto* element = dynamic_cast<const EEXStageTreeItem*>(node->GetElement());
    return element && element->IsRemovable();
}

bool CStageTree::FindInsertPlace(const CTreeNode* selected, const EEXObject& element,
                                 bool afterFirst, CTreePlace& place) const
{
    if (!IsEditable())
        return false;
    if (!selected) {
        // Only a stage goes to the root level; with nothing selected it goes to the end.
        const CTreePlace end{nullptr, GetRootCount()};
        if (!CanInsertAt(end, element))
            return false;
        place = end;
        return true;
    }
    // For a selection at index 2, behind is index 3 under the same parent and inside is index 0
    // under the selection. The caller's place is written only when a candidate is accepted.
    const CTreePlace behind{selected->m_parent, IndexOf(selected) + 1};
    const CTreePlace inside{const_cast<CTreeNode*>(selected), 0};
    std::vector<CTreePlace> candidates;
    if (afterFirst)
        candidates.push_back(behind);
    candidates.push_back(inside);
    candidates.push_back(behind);
    for (const CTreePlace& candidate : candidates)
        if (CanInsertAt(candidate, element)) {
            place = candidate;
            return true;
        }
    return false;
}

bool CStageTree::CanInsertAt(const CTreePlace& place, const EEXObject& element) const
{
    if (!place.parent)
        return dynamic_cast<const EEXStage*>(&element) != nullptr;
    const EEXObject* parent = place.parent->GetElement();
    if (!parent)
        return false;
    const auto* child = dynamic_cast<const EEXStageTreeItem*>(&element);
    const auto* container = dynamic_cast<const EEXStageTreeItem*>(parent);
    if (!child || !container)
        return false;
    // The new element would stand between these two: at index 0 there is no previous one, at the
    // end no next one. A neighbour without a tree item as its element is passed as null as well.
    const CTreeNode* prev = GetSibling(place.parent, place.index - 1);
    const CTreeNode* next = GetSibling(place.parent, place.index);
    return container->CanInsertBetween(
        *child, prev ? dynamic_cast<const EEXStageTreeItem*>(prev->GetElement()) : nullptr,
        next ? dynamic_cast<const EEXStageTreeItem*>(next->GetElement()) : nullptr);
}

bool CStageTree::FindDropPlace(const CTreeNode* dragged, const CTreeNode* target, bool afterFirst,
                               CTreePlace& place) const
{
    if (!IsEditable() || !dragged || !target || !dragged->GetElement())
        return false;
    return FindInsertPlace(target, *dragged->GetElement(), afterFirst, place);
}

bool CStageTree::CanDropItem(const CTreeNode* dragged, const CTreeNode* target, bool afterFirst,
                             CTreePlace& place) const
{
    return IsEditable() && CanRemoveItem(dragged) &&
           FindDropPlace(dragged, target, afterFirst, place);
}

bool CStageTree::Drop(CTreeNode* dragged, CTreeNode* target, bool afterFirst)
{
    CChangeBatch batch(*this);
    CTreePlace place;
    // A node dropped on itself or on something below it could end up under its own subtree, cut
    // off from the roots, so this is refused before a place is sought.
    if (!dragged || !target || IsInSubtree(target, dragged) ||
        !CanDropItem(dragged, target, afterFirst, place)) {
        MessageBeep();
        return false;
    }
    CTreeNode* moved = MoveTreeItem(dragged, place);
    ExpandItem(place.parent);
    SelectItem(moved);
    return true;
}

bool CStageTree::CheckInsertLimit(const CTreeNode*) const { return true; }

bool CStageTree::FindReplacePlace(const CTreeNode*, const EEXObject&, CTreePlace&) const
{
    // The base never offers to replace the selection, so a paste without an insert place ends
    // there. An override must count its place as if the selected node were already gone, because
    // OnEditPaste deletes that node before inserting.
    return false;
}

std::unique_ptr<EEXObject> CStageTree::CloneItemElement(const CTreeNode* node) const
{
    if (!node || !node->GetElement())
        return nullptr;
    std::unique_ptr<EEXObject> copy(node->GetElement()->Clone());
    // The clone has no children yet, since they exist only as child nodes; the hook lets a
    // subclass fill them in.
    if (dynamic_cast<EEXStageTreeItem*>(copy.get()))
        OnElementCloned(*copy, node);
    return copy;
}

CTreeNode* CStageTree::InsertElementTree(const EEXObject&, const CTreePlace&) { return nullptr; }

// ---- Moving, copying, deleting --------------------------------------------------------------

CTreeNode* CStageTree::MoveTreeItem(CTreeNode* node, const CTreePlace& place)
{
    // The place was found with the node still in its list: behind its old position the
    // index counts one too many once it is taken out.
    CTreePlace target = place;
    // With siblings A, B and C, moving A behind C arrives as index 3; taking A out leaves two
    // siblings, so the index becomes 2 and the order B, C, A. This has to be worked out before
    // Detach, while IndexOf still finds the node.
    if (target.parent == node->m_parent && target.index > IndexOf(node))
        --target.index;
    const bool wasSelected = m_selected == node;
    std::unique_ptr<CTreeNode> owned = Detach(node);
    if (owned->m_label.size() > kMaxCarriedLabel)
        owned->m_label.resize(kMaxCarriedLabel);
    owned->m_parent = target.parent;
    auto& list = ChildList(target.parent);
    const size_t index = std::min(static_cast<size_t>(std::max(target.index, 0)), list.size());
    // Only ownership moves; the node object stays at its address, so pointers to it and to its
    // descendants remain valid.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    if (wasSelected)
        m_selected = node;
    MarkModified();
    NotifyChanged();
    return node;
}

CTreeNode* CStageTree::CopyTreeItem(const CTreeNode* node, const CTreePlace& place)
{
    CChangeBatch batch(*this);
    std::unique_ptr<EEXObject> element(
        node->GetElement() ? node->GetElement()->CloneWithoutChildren() : nullptr);
    CTreeNode* copy = InsertNode(place, std::move(element),
                                 node->m_label.substr(0, kMaxCarriedLabel), node->m_image);
    for (auto& child : node->m_children)
        CopyTreeItem(child.get(), CTreePlace{copy, copy->GetChildCount()});
    ExpandItem(copy);
    MarkModified();
    return copy;
}

void CStageTree::OnExpandAll()
{
    CChangeBatch batch(*this);
    CTreeNode* selected = GetSelectedItem();
    if (selected && selected != GetRootItem())
        ExpandSubtree(selected);
    else
        ExpandAll();
}

void CStageTree::DeleteSelected()
{
    CChangeBatch batch(*this);
    CTreeNode* selected = m_selected;
    if (!selected || !CanRemoveItem(selected)) {
        MessageBeep();
        return;
    }
    // Chosen before the deletion, while the node's neighbours can still be looked up. When the
    // first root is deleted there is neither a previous sibling nor a parent, so nothing is
    // selected afterwards.
    CTreeNode* next = GetPrevSibling(selected);
    if (!next)
        next = selected->m_parent;
    DeleteTreeSubtree(selected);
    MarkModified();
    SelectItem(next);
}

// ---- Clipboard ------------------------------------------------------------------------------

void CStageTree::OnEditCopy()
{
    std::unique_ptr<EEXObject> copy = CloneItemElement(m_selected);
    if (!copy)
        return;
    auto clip = std::make_unique<EEXStageTreeClip>();
    clip->m_element = std::move(copy);
    int index = 0;
    // Reached only with a selection, because CloneItemElement returns null without one. That
    // matters, since a null node would gather the states of the whole tree here.
    GetSubtreeExpansionStates(m_selected, clip->m_expansionStates, index);
    SetClipboard(std::move(clip));
}

void CStageTree::OnEditCut()
{
    // The copy has to come first, as the deletion destroys the element. If the item may not be
    // removed it stays in the tree, but it has been copied all the same.
    OnEditCopy();
    DeleteSelected();
}

void CStageTree::OnEditPaste()
{
    CChangeBatch batch(*this);
    CTreeNode* selected = m_selected;
    if (!selected)
        return;
    auto* clip = GetClipboard<EEXStageTreeClip>();
    if (!clip || !clip->m_element)
        return;
    CTreePlace place;
    if (!FindInsertPlace(selected, *clip->m_element, true, place)) {
        if (!FindReplacePlace(selected, *clip->m_element, place))
            return;
        DeleteTreeSubtree(selected);
    }
    if (!dynamic_cast<EEXStageTreeItem*>(clip->m_element.get()))
        return;
    CTreeNode* inserted = InsertElementTree(*clip->m_element, place);
    SelectItem(inserted);
    int index = 0;
    SetSubtreeExpansionStates(inserted, clip->m_expansionStates, index);
}

// ---- Expanded states ------------------------------------------------------------------------

void CStageTree::GetExpansionStates(CLongArray& states) const
{
    int index = 0;
    GetSubtreeExpansionStates(nullptr, states, index);
}

void CStageTree::GetSubtreeExpansionStates(const CTreeNode* node, CLongArray& states,
                                           int& index) const
{
    if (!node) {
        for (auto& root : m_roots)
            GetSubtreeExpansionStates(root.get(), states, index);
        return;
    }
    // The index is shared by the whole recursion, so it runs on across siblings and levels. An
    // expanded root with a collapsed and an expanded child gives 32, 0, 32. Children of a
    // collapsed node get their entries too, which keeps the positions aligned when they are read
    // back.
    states.SetAtGrow(index++, node->m_expanded ? kExpandedState : 0);
    for (auto& child : node->m_children)
        GetSubtreeExpansionStates(child.get(), states, index);
}

void CStageTree::SetExpansionStates(const CLongArray& states)
{
    CChangeBatch batch(*this);
    int index = 0;
    SetSubtreeExpansionStates(nullptr, states, index);
}

void CStageTree::SetSubtreeExpansionStates(CTreeNode* node, const CLongArray& states, int& index)
{
    CChangeBatch batch(*this);
    if (!node) {
        for (auto& root : m_roots)
            SetSubtreeExpansionStates(root.get(), states, index);
        return;
    }
    // Once the entries run out the index stands still and the remaining nodes are expanded: the
    // single entry 0 on a node with one child collapses the node and expands the child.
    if (index < states.GetSize())
        ExpandItem(node, states[index++] != 0);
    else
        ExpandItem(node, true);
    for (auto& child : node->m_children)
        SetSubtreeExpansionStates(child.get(), states, index);
}

// ---- Editing --------------------------------------------------------------------------------

void CStageTree::SelectItemAtPositions(const CTreePosition& position)
{
    CChangeBatch batch(*this);
    const CLongArray& positions = position.GetPositions();
    CTreeNode* parent = nullptr;
    for (int level = 0; level < positions.GetSize(); ++level) {
        // Positions count from 0 and negative ones are taken as 0: the path 1, 0 selects the
        // second root and then its first child. If a level has no such node, the last one found
        // stays selected; an empty path changes nothing.
        const int index = std::max(0, static_cast<int>(positions[level]));
        CTreeNode* node = GetSibling(parent, index);
        if (!node)
            return;
        ExpandItem(node);
        SelectItem(node);
        if (node->GetChildCount() == 0)
            return;
        parent = node;
    }
}

bool CStageTree::InsertAndEdit(const EEXObject& element, const CTreePlace& place,
                               CTreeNode* previous)
{
    CTreeNode* node = nullptr;
    {
        // This batch ends before the dialog opens, so the listener has already been told of the
        // new node by then. The node must be selected here, because EditItem may work on the
        // selection, as the questionnaire tree's does.
        CChangeBatch batch(*this);
        node = InsertElementTree(element, place);
        ExpandItem(place.parent);
        SelectItem(node);
    }
    bool changed = false;
    {
        // The dialog learns that its element is new (the flag is reset on every way out).
        struct CEditingNew {
            bool& flag;
            explicit CEditingNew(bool& f) : flag(f) { flag = true; }
            ~CEditingNew() { flag = false; }
        } editingNew(m_editingNew);
        changed = EditItem();
    }
    if (changed) {
        MarkModified();
        return true;
    }
    // Removing the node and selecting the previous one reach the listener together. The node goes
    // first, which also clears the selection that was on it.
    CChangeBatch batch(*this);
    DeleteTreeSubtree(node);
    SelectItem(previous);
    return false;
}

bool CStageTree::EditWithHost(CTreeNode* node, EEXStageTreeItem& element,
                              CElementEditContext context)
{
    IElementEditHost* host = GetElementEditHost();
    // Without a host the result is the same as for a Cancel, so InsertAndEdit takes a newly
    // inserted element out again.
    if (!host)
        return false;
    std::vector<CTreeNode*> ancestors;
    for (CTreeNode* parent = node->GetParent(); parent; parent = parent->GetParent())
        ancestors.insert(ancestors.begin(), parent);
    EEXStageTreeItemPath path;
    std::vector<std::unique_ptr<EEXStageTreeItemPathScope>> scopes;
    for (CTreeNode* ancestor : ancestors)
        if (auto* item = dynamic_cast<EEXStageTreeItem*>(ancestor->GetElement()))
            scopes.push_back(std::make_unique<EEXStageTreeItemPathScope>(&path, *item));
    // The path lives only in this call. The context was passed by value, so the caller's own copy
    // is not left pointing to it.
    context.path = &path;
    const bool changed = host->EditElement(element, context);
    // The scopes are closed innermost first, the reverse of their opening. Leaving it to the
    // vector's destructor would not guarantee that order.
    while (!scopes.empty())
        scopes.pop_back();
    return changed;
}
