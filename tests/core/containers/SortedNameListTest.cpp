/*
 * Checks that the list keeps names in unsigned byte order however they are added, ignores a name
 * it already holds, and refuses an index outside its range. Entries reads a list back through
 * GetSize and GetAt into plain pairs, so one comparison covers names, values, order and count.
 */
#include "core/containers/SortedNameList.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<std::string, int32_t>> Entries(const CSortedNameList& list)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    for (int i = 0; i < list.GetSize(); ++i) {
        std::string name;
        int32_t value;
        list.GetAt(i, name, value);
        entries.emplace_back(name, value);
    }
    return entries;
}
}  // namespace

TEST(SortedNameList, ByteOrderCaseSensitiveWithoutDuplicates)
{
    CSortedNameList list;
    list.Add("b", 1);
    list.Add("a", 2);
    list.Add("B", 3);
    list.Add("a", 9);  // present: keeps its value
    EXPECT_EQ(Entries(list),
              (std::vector<std::pair<std::string, int32_t>>{{"B", 3}, {"a", 2}, {"b", 1}}));

    // Bytes compare unsigned: a name with a byte above 0x7F sorts after ASCII; a prefix first.
    CSortedNameList bytes;
    // The hex escape ends before the x, which is no hex digit, so this name is the byte E4 and
    // then 'x'.
    bytes.Add("\xE4x", 1);
    bytes.Add("z", 2);
    bytes.Add("", 3);
    bytes.Add("zz", 4);
    bytes.Add("z", 5);
    EXPECT_EQ(Entries(bytes), (std::vector<std::pair<std::string, int32_t>>{
                                  {"", 3}, {"z", 2}, {"zz", 4}, {"\xE4x", 1}}));
}

TEST(SortedNameList, IndexOutsideIsInvalid)
{
    CSortedNameList list;
    std::string name;
    int32_t value;
    // In an empty list even index 0 is one past the end.
    EXPECT_THROW(list.GetAt(0, name, value), CInvalidArgException);
    list.Add("a", 1);
    EXPECT_THROW(list.GetAt(1, name, value), CInvalidArgException);
    EXPECT_THROW(list.GetAt(-1, name, value), CInvalidArgException);
}
