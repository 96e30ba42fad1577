/*
 * Checks CArray with int elements: how capacity follows size, that new slots read as zero, how
 * inserting and removing shift elements, and that bad indices, sizes and counts throw
 * CInvalidArgException. Contents are compared as whole vectors through Elements, so a wrong size
 * fails as well as a wrong value.
 */
#include "platform/Array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<int> Elements(const CArray<int>& a) { return {a.begin(), a.end()}; }
}  // namespace

TEST(Array, AutomaticGrowthDoublesWithAtLeastFourSlots)
{
    CArray<int> a;
    a.SetSize(1);
    EXPECT_EQ(a.GetCapacity(), 1);
    a.SetSize(2);
    EXPECT_EQ(a.GetCapacity(), 5);  // 1 + 4
    a.SetSize(3);
    EXPECT_EQ(a.GetCapacity(), 5);

    CArray<int> b;
    b.SetSize(10);
    ASSERT_EQ(b.GetCapacity(), 10);
    b.SetSize(11);
    // Ten slots grow by ten, as doubling exceeds the minimum of four.
    EXPECT_EQ(b.GetCapacity(), 20);
    // A size beyond the grown capacity is taken exactly.
    b.SetSize(100);
    EXPECT_EQ(b.GetCapacity(), 100);

    // A fixed growth step replaces the automatic one.
    CArray<int> c;
    // The step of 3 is kept for later calls: the next SetSize passes none, yet capacity goes from
    // 2 to 2 + 3 = 5.
    c.SetSize(2, 3);
    c.SetSize(3);
    EXPECT_EQ(c.GetCapacity(), 5);
    EXPECT_EQ(c.GetGrowBy(), 3);

    // Size zero releases the storage instead of keeping it for reuse.
    c.SetSize(0);
    EXPECT_EQ(c.GetCapacity(), 0);
    EXPECT_EQ(c.GetData(), nullptr);
}

TEST(Array, NewSlotsAreZeroAlsoWhenCapacityIsReused)
{
    CArray<int> a;
    for (int i = 1; i <= 5; ++i)
        a.Add(i);
    // Shrinking leaves 3 and 4 behind in the spare slots; growing again must clear them.
    a.SetSize(2);
    a.SetSize(4);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 0, 0}));
}

TEST(Array, InsertRemoveAndGrow)
{
    CArray<int> a;
    a.Add(1);
    a.Add(2);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 9, 9, 2}));
    // Past the end: the gap is zero.
    a.InsertAt(6, 7);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 9, 9, 2, 0, 0, 7}));
    a.RemoveAt(1, 3);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 0, 0, 7}));
    // Index 5 in an array of four makes the size 6, with slot 4 filled by zero.
    a.SetAtGrow(5, 3);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 0, 0, 7, 0, 3}));

    CArray<int> copy(a);
    a.SetAt(0, 8);
    EXPECT_EQ(copy.GetAt(0), 1);
    copy = copy;
    EXPECT_EQ(copy.GetSize(), 6);
}

TEST(Array, BadIndicesAndSizesAreInvalidArguments)
{
    CArray<int> a;
    a.SetSize(3);
    EXPECT_THROW(a.GetAt(3), CInvalidArgException);
    EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(a.SetAt(3, 1), CInvalidArgException);
    EXPECT_THROW(a[3], CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    EXPECT_THROW(a.SetAtGrow(-1, 1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(-1, 1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, 1, 0), CInvalidArgException);
    // Index 2 is valid, but two elements from there would end at 4, past the size of 3.
    EXPECT_THROW(a.RemoveAt(2, 2), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
    // INT_MAX - 1 + 2 doesn't fit an int, so the new size must be refused before it is computed
    // with overflow.
    EXPECT_THROW(a.InsertAt(INT_MAX - 1, 1, 2), CInvalidArgException);
    // None of the refused calls may have changed the size.
    EXPECT_EQ(a.GetSize(), 3);
}
