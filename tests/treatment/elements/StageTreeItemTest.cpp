// The element base: child lists, element paths and the base operations.

#include "ElementFields.h"

#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Programs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// An element whose declaration pass walks its children the way every element does: it pushes
// itself on the path and visits its children; the one marked to fail throws there.
class CWalkingElement : public EEXStageTreeItem {
public:
    explicit CWalkingElement(bool fails = false) : m_fails(fails) {}

    // The size and parent are noted before the element pushes itself, so they describe its
    // ancestors only. A size of -1 records a visit without a path, which stays distinct from the
    // initial -2 of an element that was never visited.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override
    {
        m_pathSizeSeen = path ? path->GetSize() : -1;
        m_parentSeen = path ? path->GetParent() : nullptr;
        // Throwing before the scope below is built means the failing element is never on the path
        // itself; only the scopes of its ancestors have to unwind.
        if (m_fails)
            throw std::runtime_error("fails");
        // The scope must outlive the visit to the children: they find this element as their
        // parent, and its destructor takes the element off again on return or on an exception.
        EEXStageTreeItemPathScope scope(path, *this);
        m_children.DeclareVariables(tables, path);
    }
    // Only the failure flag goes into the clone; it starts without children and with nothing
    // recorded.
    EEXObject* Clone() const override { return new CWalkingElement(m_fails); }

    EEXStageTreeItemArray m_children;
    bool m_fails;
    int m_pathSizeSeen = -2;
    EEXStageTreeItem* m_parentSeen = nullptr;
};

// Three levels: root, middle, leaf (the leaf fails when asked to).
struct CThreeLevels {
    // Each Add hands ownership to the parent's list and returns a plain pointer, so middle and
    // leaf stay valid only as long as root keeps its children.
    explicit CThreeLevels(bool leafFails)
    {
        middle = root.m_children.Add(std::make_unique<CWalkingElement>());
        leaf = middle->m_children.Add(std::make_unique<CWalkingElement>(leafFails));
    }
    CWalkingElement root;
    CWalkingElement* middle;
    CWalkingElement* leaf;
};
}  // namespace

TEST(ElementPath, AWalkPushesEachParentAndLeavesThePathAsItWas)
{
    CMultiVarTable tables;
    CThreeLevels tree(false);
    EEXStageTreeItemPath path;
    EEXChecker outer;
    // With this element already on the path the sizes seen are 1, 2 and 3 for root, middle and
    // leaf, and the walk has something it must not pop.
    EEXStageTreeItemPathScope outerScope(&path, outer);
    tree.root.DeclareVariables(tables, &path);
    EXPECT_EQ(tree.root.m_pathSizeSeen, 1);
    EXPECT_EQ(tree.middle->m_pathSizeSeen, 2);
    EXPECT_EQ(tree.middle->m_parentSeen, &tree.root);
    EXPECT_EQ(tree.leaf->m_pathSizeSeen, 3);
    EXPECT_EQ(tree.leaf->m_parentSeen, tree.middle);
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_EQ(path.GetItem(0), &outer);
}

TEST(ElementPath, WithoutAPathNothingIsPushed)
{
    CMultiVarTable tables;
    CThreeLevels tree(false);
    tree.root.DeclareVariables(tables, nullptr);
    // A value of -1 also proves that the walk reached the leaf; an unvisited leaf would still hold
    // -2.
    EXPECT_EQ(tree.leaf->m_pathSizeSeen, -1);
}

TEST(ElementPath, AnExceptionInADeepChildLeavesThePathAsItWas)
{
    CMultiVarTable tables;
    CThreeLevels tree(true);
    EEXStageTreeItemPath path;
    EEXChecker outer;
    EEXStageTreeItemPathScope outerScope(&path, outer);
    EXPECT_THROW(tree.root.DeclareVariables(tables, &path), std::runtime_error);
    // The leaf saw outer, root and middle before it threw, so unwinding has to pop two entries to
    // get back to size 1.
    EXPECT_EQ(tree.leaf->m_pathSizeSeen, 3);
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_EQ(path.GetParent(), &outer);
}

TEST(ElementPath, ScopesPushAndPopInOrder)
{
    EEXStageTreeItemPath path;
    EEXChecker a, b;
    EXPECT_EQ(path.GetParent(), nullptr);
    {
        EEXStageTreeItemPathScope first(&path, a);
        {
            EEXStageTreeItemPathScope second(&path, b);
            ASSERT_EQ(path.GetSize(), 2);
            EXPECT_EQ(path.GetItem(0), &a);
            EXPECT_EQ(path.GetParent(), &b);
            // Two entries make 0 and 1 the valid indexes; 2 is the first one past the end.
            EXPECT_THROW(path.GetItem(2), CInvalidArgException);
        }
        EXPECT_EQ(path.GetParent(), &a);
        EEXStageTreeItemPathScope none(nullptr, b);  // no path: nothing happens
        EXPECT_EQ(path.GetSize(), 1);
    }
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_THROW(path.GetItem(-1), CInvalidArgException);
}

TEST(ElementList, HoldsWithoutOwning)
{
    // Declared outside the block so that both elements outlive the list that points to them.
    EEXChecker a, b;
    {
        EEXStageTreeItemRefArray list;
        list.Add(&a);
        list.Add(&b);
        EXPECT_EQ(list.GetSize(), 2);
        EXPECT_EQ(list.GetItem(1), &b);
        EXPECT_THROW(list.GetItem(2), CInvalidArgException);
        list.RemoveAll();
        EXPECT_TRUE(list.IsEmpty());
        // Added again after RemoveAll so that the list is destroyed while it still holds a member;
        // an empty list would prove nothing.
        list.Add(&a);
    }
    EXPECT_EQ(a.GetId(), -1);  // destroying the list left its members alone
}

TEST(ChildList, OwnsAndCopiesItsMembers)
{
    EEXStageTreeItemArray list;
    EEXChecker* first = list.Add(std::make_unique<EEXChecker>());
    first->message = "first";
    first->SetId(4);
    list.Add(std::make_unique<EEXProgram>())->SetProgramText("x = 1;");
    EXPECT_EQ(list.GetItem(0), first);
    EXPECT_THROW(list.GetItem(2), CInvalidArgException);
    // The refused null pointer must not leave an entry behind, hence the size of 2 below.
    EXPECT_THROW(list.Add(std::unique_ptr<EEXChecker>()), CInvalidArgException);
    EXPECT_EQ(list.GetSize(), 2);

    // Assigning a list to itself keeps it.
    EEXStageTreeItemArray& same = list;
    // An assignment that cleared the target before cloning the source would lose both members
    // here. The unchanged address of the first one shows that it was not even cloned.
    list = same;
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetItem(0), first);

    // Assigning another list replaces every member by clones.
    EEXStageTreeItemArray copy;
    // The target starts with one member of its own, so a size of 2 rather than 3 after the
    // assignment shows that the old member was dropped.
    copy.Add(std::make_unique<EEXInfoItem>());
    copy = list;
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_NE(copy.GetItem(0), first);
    // The addresses differ by design, so the copy is compared through its described fields.
    EXPECT_EQ(DescribeElement(*copy.GetItem(1)), DescribeElement(*list.GetItem(1)));
    EXPECT_EQ(dynamic_cast<EEXChecker&>(*copy.GetItem(0)).message, "first");
    std::unique_ptr<EEXStageTreeItemArray> clone(list.Clone());
    EXPECT_EQ(clone->GetSize(), 2);
    EXPECT_NE(clone->GetItem(1), list.GetItem(1));
}

TEST(ChildList, ForwardsThePredicates)
{
    EEXStageTreeItemArray items;
    EXPECT_FALSE(items.HasInput());
    items.Add(std::make_unique<EEXInfoItem>());
    EXPECT_FALSE(items.HasInput());
    // One member with input set is enough for the whole list to answer true, although the first
    // one still has none.
    items.Add(std::make_unique<EEXInfoItem>())->input = 1;
    EXPECT_TRUE(items.HasInput());
    EXPECT_FALSE(items.HasEndingButton());
    EXPECT_EQ(items.CountEndingButtons(), 0);
    EXPECT_FALSE(items.HasNoRecordButton());
}

TEST(ElementBase, IdsTreeRulesAndErrors)
{
    EEXStageTreeItem base;
    EXPECT_EQ(base.GetId(), -1);
    EXPECT_FALSE(base.IsPrecompiled());
    EXPECT_TRUE(base.IsRemovable());
    EEXChecker checker;
    EXPECT_FALSE(base.CanContain(checker));
    EXPECT_FALSE(base.CanInsertBetween(checker, nullptr, nullptr));
    EXPECT_TRUE(checker.IsSameClass(EEXChecker()));
    EXPECT_FALSE(checker.IsSameClass(EEXProgram()));
    EXPECT_FALSE(EEXDialogWindow().IsSameClass(EEXGridWindow()));
    EXPECT_EQ(base.GetLabel(), "");
    EXPECT_EQ(base.GetShortDescription(), "");

    CMessageCollector collector;
    // The call goes through base while checker is passed as the item, so the two cannot be
    // confused in the text. Quotes inside the label are not escaped, which gives the doubled quote
    // at the end.
    base.ShowError("Table \"x\" not defined", checker);
    // The element named is the one passed, by its label.
    EXPECT_EQ(collector.GetMessages(),
              "Error: Table \"x\" not defined\nItem: \"checker \"TRUE\"\"");
}

TEST(ElementBase, TableDeclarationsAreRemovableByTheirFlagAndNeverTheSameClass)
{
    EXPECT_FALSE(EEXDatabaseInfo("subjects").IsRemovable());
    EXPECT_TRUE(EEXDatabaseInfo("summary").IsRemovable());
    EXPECT_TRUE(EEXDatabaseInfo("table").IsRemovable());
    EEXDatabaseInfo table;
    // Even compared with itself the answer is false, unlike the checkers above, so IsSameClass
    // cannot serve as an identity test for table declarations.
    EXPECT_FALSE(table.IsSameClass(table));
}
