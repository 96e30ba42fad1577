/*
 * Tests the one-dimensional number arrays: their stored bytes, damaged input, use as sorted sets,
 * copying and text output. The helpers are templates, so the same steps serve signed, unsigned,
 * float and double arrays. Make builds an array from a list, Store and Load pass it through a
 * memory stream, and Elements turns it into a vector for comparison.
 */
#include "core/containers/NumberArrays.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

template <class A>
Bytes Store(const A& a)
{
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    const_cast<A&>(a).Serialize(ar);
    // The bytes may still sit in the archive's buffer until Close hands them to the stream.
    ar.Close();
    return stream.Data();
}

template <class A>
void Load(A& a, const Bytes& b)
{
    CMemoryStream stream(b);
    CArchive ar(&stream, CArchive::load);
    a.Serialize(ar);
}

// Loads into a new array and returns the cause of the failure, or -1 if loading succeeded.
template <class A>
int LoadCause(const Bytes& b)
{
    A a;
    try {
        Load(a, b);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

template <class A>
std::vector<typename A::Element> Elements(const A& a)
{
    return {a.begin(), a.end()};
}

// Adds the values in the order given, without sorting. For the sorted functions the caller must
// list them in ascending unsigned order.
template <class A>
A Make(std::initializer_list<typename A::Element> values)
{
    A a;
    for (auto v : values)
        a.Add(v);
    return a;
}
}  // namespace

TEST(NumberArrays, StoredLayouts)
{
    // The count takes four bytes, then each element four, low byte first. -1 and 0xFFFFFFFF have
    // the same bits, so the three integer arrays share one layout.
    const Bytes longs = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Store(Make<CLongArray>({1, -1})), longs);
    EXPECT_EQ(Store(Make<CUINTArray>({1, 0xFFFFFFFFu})), longs);
    EXPECT_EQ(Store(Make<CItemIDArray>({1, 0xFFFFFFFFu})), longs);
    // 1.5f is 0x3FC00000; 1.5 is 0x3FF8000000000000.
    EXPECT_EQ(Store(Make<CFloatArray>({1.5f})), (Bytes{0x01, 0, 0, 0, 0, 0, 0xC0, 0x3F}));
    EXPECT_EQ(Store(Make<CDoubleArray>({1.5})),
              (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(Store(CLongArray()), (Bytes{0, 0, 0, 0}));

    CLongArray l;
    Load(l, longs);
    EXPECT_EQ(Elements(l), (std::vector<int32_t>{1, -1}));
    CItemIDArray ids;
    Load(ids, longs);
    EXPECT_EQ(Elements(ids), (std::vector<uint32_t>{1, 0xFFFFFFFFu}));
    CFloatArray f;
    Load(f, {0x01, 0, 0, 0, 0, 0, 0xC0, 0x3F});
    EXPECT_EQ(Elements(f), (std::vector<float>{1.5f}));
    // Starts with three elements to show that loading replaces the contents and does not append to
    // them.
    CDoubleArray d = Make<CDoubleArray>({7, 8, 9});
    Load(d, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    EXPECT_EQ(Elements(d), (std::vector<double>{1.5}));
}

TEST(NumberArrays, DamagedStreamsEndInArchiveErrors)
{
    // A count of 0xFFFFFFFF is -1 when read as signed; the next case uses the largest positive
    // count. Both are refused before any element is read, while missing bytes are reported as
    // endOfFile.
    EXPECT_EQ(LoadCause<CLongArray>({0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::genericException);
    EXPECT_EQ(LoadCause<CDoubleArray>({0xFF, 0xFF, 0xFF, 0x7F}),
              CArchiveException::genericException);
    // A count within the bound but without its elements: no allocation of the full size.
    EXPECT_EQ(LoadCause<CDoubleArray>({0x00, 0x00, 0x00, 0x03}), CArchiveException::endOfFile);
    // Two elements are announced, but the second has one of its four bytes.
    EXPECT_EQ(LoadCause<CLongArray>({0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFF}),
              CArchiveException::endOfFile);
    EXPECT_EQ(LoadCause<CFloatArray>({0x01, 0}), CArchiveException::endOfFile);
}

TEST(NumberArrays, SortedSetsUseUnsignedOrder)
{
    CLongArray a = Make<CLongArray>({1, 3, 7});
    a.AddSorted(5);
    EXPECT_EQ(Elements(a), (std::vector<int32_t>{1, 3, 5, 7}));
    // A value that is already present is not added again, so the array stays a set.
    a.AddSorted(3);
    EXPECT_EQ(Elements(a), (std::vector<int32_t>{1, 3, 5, 7}));
    a.AddSorted(-1);  // 0xFFFFFFFF sorts after every other value
    a.AddSorted(0);
    EXPECT_EQ(Elements(a), (std::vector<int32_t>{0, 1, 3, 5, 7, -1}));

    struct Case {
        uint32_t value;
        bool found;
        // The index of the value if it is found, otherwise the index where it would have to be
        // inserted. For 3 in {2, 4, 6, 10, 0xFFFFFFFF} that is 1. Read as signed, 0x80000000 would
        // be negative and belong at the front, not at 4.
        int position;
    };
    const Case cases[] = {
        {0, false, 0}, {2, true, 0},  {3, false, 1},           {4, true, 1},
        {9, false, 3}, {10, true, 3}, {0x80000000u, false, 4}, {0xFFFFFFFFu, true, 4}};
    CItemIDArray ids = Make<CItemIDArray>({2, 4, 6, 10, 0xFFFFFFFFu});
    ids.SetAt(2, 6);
    for (const Case& c : cases) {
        // Starts at an impossible index, which shows that the position is written even when the
        // value is not found.
        int position = -1;
        EXPECT_EQ(ids.FindSortedPosition(c.value, position), c.found) << c.value;
        EXPECT_EQ(position, c.position) << c.value;
        EXPECT_EQ(ids.FindSorted(c.value), c.found) << c.value;
    }
    int position = -1;
    EXPECT_FALSE(CItemIDArray().FindSortedPosition(5, position));
    EXPECT_EQ(position, 0);

    CLongArray r = Make<CLongArray>({2, 1, 2, 2});
    // All three 2s are removed although they are not adjacent. The result is 1, so it is not the
    // number of removed elements.
    EXPECT_EQ(r.RemoveValue(2), 1);
    EXPECT_EQ(Elements(r), (std::vector<int32_t>{1}));
}

TEST(NumberArrays, CopyAndAssignment)
{
    CLongArray source = Make<CLongArray>({4, 5});
    CLongArray target = Make<CLongArray>({9, 9, 9});
    target.Copy(source);
    EXPECT_EQ(Elements(target), (std::vector<int32_t>{4, 5}));
    // Changing the source afterwards shows that the target has its own elements.
    source.SetAt(0, 0);
    EXPECT_EQ(target[0], 4);
    // Self-assignment must not empty the array before its elements are read.
    target = target;
    EXPECT_EQ(Elements(target), (std::vector<int32_t>{4, 5}));
    // The arrays report CObject as their class name, so unlike the matrices they cannot be told
    // apart by it.
    EXPECT_STREQ(target.GetRuntimeClass()->m_lpszClassName, "CObject");
}

TEST(NumberArrays, IndexLabelsAndValues)
{
    std::string text;
    Make<CLongArray>({7, -3, 12}).WriteIndexLabels(text);
    EXPECT_EQ(text, "\t0.\t1.\t2.");
    text = "x";
    Make<CDoubleArray>({1}).WriteIndexLabels(text);
    // An empty array adds nothing, not even a tab.
    Make<CFloatArray>({}).WriteIndexLabels(text);
    EXPECT_EQ(text, "x\t0.");

    text.clear();
    // The width of 3 includes the sign, so -3 becomes -03.
    Make<CLongArray>({7, -3, 12}).WriteValues(text, "%03d");
    EXPECT_EQ(text, "\t007\t-03\t012");

    text.clear();
    // Without a format, reals get up to 15 significant digits and negative zero is written as 0.
    Make<CDoubleArray>({0.1, 1e20, -0.0, 1.0 / 3}).WriteValues(text);
    EXPECT_EQ(text, "\t0.1\t1e+20\t0\t0.333333333333333");
    text.clear();
    // A float is written with the digits of its double value.
    Make<CFloatArray>({0.5f, 0.1f}).WriteValues(text);
    EXPECT_EQ(text, "\t0.5\t0.100000001490116");
}
