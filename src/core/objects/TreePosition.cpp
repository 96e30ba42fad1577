/*
 * Keeps the path of a tree walk in an integer array whose last element is the current level. Push
 * followed by two calls of Next leaves 1, the second child.
 */
#include "core/objects/TreePosition.h"

#include "core/containers/NumberArrays.h"
#include "platform/Exceptions.h"

#include <climits>

CTreePosition::CTreePosition() : m_positions(std::make_unique<CLongArray>()) {}

CTreePosition::~CTreePosition() = default;

void CTreePosition::Push() { m_positions->Add(-1); }

void CTreePosition::Next()
{
    int32_t& top = m_positions->ElementAt(m_positions->GetUpperBound());
    // Refuses to step past the largest value, since signed overflow is undefined.
    if (top == INT32_MAX)
        throw CInvalidArgException();
    ++top;
}

void CTreePosition::SetTop(int position)
{
    m_positions->SetAt(m_positions->GetUpperBound(), position);
}

void CTreePosition::Pop() { m_positions->RemoveAt(m_positions->GetUpperBound()); }
