#pragma once
// The indices of a tree position as a vector, for comparing with expected positions.

#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"

#include <vector>

inline std::vector<int> Positions(const CTreePosition& position)
{
    std::vector<int> positions;
    for (int i = 0; i < position.GetPositions().GetSize(); ++i)
        positions.push_back(position.GetPositions().GetAt(i));
    return positions;
}
