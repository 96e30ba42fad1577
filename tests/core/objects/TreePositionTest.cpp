#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int32_t> Path(const CTreePosition& position)
{
    const CLongArray& positions = position.GetPositions();
    return std::vector<int32_t>(positions.begin(), positions.end());
}

// Runs the operations: P = Push, N = Next, O = Pop, a digit = SetTop(digit).
void Apply(CTreePosition& position, const std::string& operations)
{
    for (char op : operations) {
        if (op == 'P')
            position.Push();
        else if (op == 'N')
            position.Next();
        else if (op == 'O')
            position.Pop();
        else
            position.SetTop(op - '0');
    }
}

}  // namespace

TEST(TreePosition, Walks)
{
    struct Case {
        const char* operations;
        std::vector<int32_t> path;
    };
    const Case cases[] = {
        {"", {}},           {"P", {-1}},     // a level just entered: before its first child
        {"PN", {0}},                         // the first child is 0
        {"PNNPN", {1, 0}},                   // first child of the second child
        {"PNNPNNNO", {1}},                   // back in the root level after the children
        {"PNNPNNNON", {2}},                  // then on to the next sibling
        {"PNPNPNOO", {0}},  {"PNOPN", {0}},  // leaving the last level empties the path
        {"P7", {7}},                         // SetTop
        {"PNP3N", {0, 4}},                   // SetTop changes only the current level
    };
    for (const Case& c : cases) {
        CTreePosition position;
        Apply(position, c.operations);
        EXPECT_EQ(Path(position), c.path) << c.operations;
    }
}

TEST(TreePosition, OperationsOnTheCurrentLevelNeedOne)
{
    for (const char* before : {"", "PO", "PNNO"}) {
        CTreePosition position;
        Apply(position, before);
        EXPECT_THROW(position.Next(), CInvalidArgException) << before;
        EXPECT_THROW(position.SetTop(1), CInvalidArgException) << before;
        EXPECT_THROW(position.Pop(), CInvalidArgException) << before;
        EXPECT_TRUE(Path(position).empty());
        // The stack is still usable.
        Apply(position, "PN");
        EXPECT_EQ(Path(position), std::vector<int32_t>{0});
    }
}
