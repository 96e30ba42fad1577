/*
 * Gives the elements of the treatment tree their default behaviour and implements the lists that
 * hold them. The base element accepts no children and its variable and precompile passes do
 * nothing, so a class overrides what concerns it. A list answers a pass by handing it to its
 * members in index order, and a member with lists of its own can do the same, which carries one
 * call down the tree. The item array takes elements in and gives them back as unique_ptr, while
 * the reference array and the path hand out plain pointers after checking the index.
 */
#include "treatment/elements/StageTreeItem.h"

#include "core/messages/Message.h"
#include "platform/Exceptions.h"

VX_IMPLEMENT_CLASS(EEXStageTreeItem, EEXObject)
VX_IMPLEMENT_CLASS(EEXStageTreeItemArray, EEXObArray)

// ---- EEXStageTreeItem ---------------------------------------------------------------------------

bool EEXStageTreeItem::CanContain(const EEXStageTreeItem& /*child*/) const { return false; }

// The neighbours play no part by default; a class whose children must keep an order overrides
// this.
bool EEXStageTreeItem::CanInsertBetween(const EEXStageTreeItem& child,
                                        const EEXStageTreeItem* /*previous*/,
                                        const EEXStageTreeItem* /*next*/) const
{
    return CanContain(child);
}

bool EEXStageTreeItem::IsSameClass(const EEXObject& other) const
{
    // The match is exact: an element of a derived class does not count as the same class as one of
    // its base.
    return other.GetRuntimeClass() == GetRuntimeClass();
}

void EEXStageTreeItem::DeclareVariables(CMultiVarTable&, EEXStageTreeItemPath*) {}

void EEXStageTreeItem::CollectVariables(CMultiVarTable&, CMultiVarTable&, EEXStageTreeItemPath*) {}

void EEXStageTreeItem::CollectInputVariables(CMultiVarTable&, CMultiVarTable&,
                                             EEXStageTreeItemPath*)
{
}

void EEXStageTreeItem::Precompile(CMultiVarTable&, int32_t) {}

void EEXStageTreeItem::ShowError(const std::string& message, const EEXStageTreeItem& element) const
{
    // The label is that of the element passed in, which need not be the one the call is made on.
    ShowMessage("Error: " + message + "\nItem: \"" + element.GetLabel() + "\"");
}

void EEXStageTreeItem::CopyFrom(const EEXStageTreeItem& source)
{
    if (&source != this)
        m_id = source.m_id;
}

// ---- EEXStageTreeItemArray ----------------------------------------------------------------------

EEXStageTreeItem* EEXStageTreeItemArray::GetItem(int index) const
{
    // The cast is unchecked, so the list must hold nothing but tree items.
    return static_cast<EEXStageTreeItem*>(GetAt(index));
}

void EEXStageTreeItemArray::AddItem(std::unique_ptr<EEXStageTreeItem> element)
{
    if (!element)
        throw CInvalidArgException();
    EEXObArray::Add(element.get());
    // Released only after Add has returned; if Add throws, the unique_ptr still owns the element
    // and deletes it.
    element.release();
}

std::unique_ptr<EEXStageTreeItem> EEXStageTreeItemArray::RemoveLast()
{
    // The list must not be empty: with no members this index would be -1.
    const int last = GetSize() - 1;
    std::unique_ptr<EEXStageTreeItem> element(GetItem(last));
    RemoveAt(last);
    return element;
}

namespace {
// Calls visit with every member of the list in index order; the size is read once and a null
// member (which only a damaged stored list could leave) is skipped.
template <class TList, class TVisit>
void ForEachMember(TList& list, TVisit visit)
{
    // Members appended during a pass are not visited, and a visit must not shorten the list, since
    // the loop still runs to the old size.
    const int size = list.GetSize();
    for (int i = 0; i < size; ++i)
        if (EEXStageTreeItem* member = list.GetItem(i))
            visit(*member);
}
}  // namespace

void EEXStageTreeItemArray::DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path)
{
    ForEachMember(*this, [&](EEXStageTreeItem& m) { m.DeclareVariables(tables, path); });
}

void EEXStageTreeItemArray::CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                                             EEXStageTreeItemPath* path)
{
    ForEachMember(*this, [&](EEXStageTreeItem& m) { m.CollectVariables(target, source, path); });
}

void EEXStageTreeItemArray::CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                                  EEXStageTreeItemPath* path)
{
    ForEachMember(*this,
                  [&](EEXStageTreeItem& m) { m.CollectInputVariables(target, source, path); });
}

void EEXStageTreeItemArray::ReleasePrecompiled()
{
    ForEachMember(*this, [](EEXStageTreeItem& m) { m.ReleasePrecompiled(); });
}

void EEXStageTreeItemArray::Precompile(CMultiVarTable& tables, int32_t mode)
{
    ForEachMember(*this, [&](EEXStageTreeItem& m) { m.Precompile(tables, mode); });
}

bool EEXStageTreeItemArray::HasInput() const
{
    bool any = false;
    // After the first true answer the walk goes on, but the short circuit asks no further member;
    // an empty list gives false.
    ForEachMember(*this, [&](EEXStageTreeItem& m) { any = any || m.HasInput(); });
    return any;
}

bool EEXStageTreeItemArray::HasEndingButton() const
{
    bool any = false;
    ForEachMember(*this, [&](EEXStageTreeItem& m) { any = any || m.HasEndingButton(); });
    return any;
}

int32_t EEXStageTreeItemArray::CountEndingButtons() const
{
    int32_t count = 0;
    // Members answering 2, 0 and 1 give 3.
    ForEachMember(*this, [&](EEXStageTreeItem& m) { count += m.CountEndingButtons(); });
    return count;
}

bool EEXStageTreeItemArray::HasNoRecordButton() const
{
    bool any = false;
    ForEachMember(*this, [&](EEXStageTreeItem& m) { any = any || m.HasNoRecordButton(); });
    return any;
}

// ---- EEXStageTreeItemRefArray -------------------------------------------------------------------

EEXStageTreeItem* EEXStageTreeItemRefArray::GetItem(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    // Can be null for a slot that SetAtGrow skipped over.
    return m_items[index];
}

void EEXStageTreeItemRefArray::SetAtGrow(int index, EEXStageTreeItem* element)
{
    if (index < 0)
        throw CInvalidArgException();
    // Setting index 5 in a list of 3 grows it to 6, with null in slots 3 and 4. An index below the
    // size replaces the pointer and deletes nothing.
    if (index >= GetSize())
        m_items.resize(static_cast<size_t>(index) + 1, nullptr);
    m_items[static_cast<size_t>(index)] = element;
}

EEXStageTreeItem* EEXStageTreeItemPath::GetItem(int index) const
{
    // An empty path throws for every index.
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return m_elements[index];
}
