#pragma once
// The place in the element tree that a consistency check is visiting: a stack of 0-based child
// positions, one per level entered, outermost level first. When a check fails, the stack is the
// path from the root to the element in error.

#include <memory>

class CLongArray;

class CTreePosition {
public:
    // An empty stack.
    CTreePosition();
    ~CTreePosition();
    CTreePosition(const CTreePosition&) = delete;
    CTreePosition& operator=(const CTreePosition&) = delete;

    // Enters a level: appends the position -1, so that the first Next gives the first child 0.
    void Push();
    // Adds 1 to the position of the current (last) level.
    void Next();
    // Sets the position of the current level.
    void SetTop(int position);
    // Leaves the current level.
    void Pop();
    // Next, SetTop and Pop need an entered level; without one they raise CInvalidArgException.

    // The positions, outermost level first.
    const CLongArray& GetPositions() const { return *m_positions; }

private:
    std::unique_ptr<CLongArray> m_positions;
};
