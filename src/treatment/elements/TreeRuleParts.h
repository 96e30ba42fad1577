#pragma once
// The pieces that the tree rules of the elements share (TreeRules.cpp and the plot elements'
// plots/PlotTreeRules.cpp): the kind tests and the child groups that several classes have.

#include "treatment/elements/Checker.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/StageTreeItem.h"

// The kind test: the element is of class T or of a class derived from it (false for null).
template <class T>
bool Is(const EEXStageTreeItem* element)
{
    return dynamic_cast<const T*>(element) != nullptr;
}
template <class T>
bool Is(const EEXStageTreeItem& element)
{
    return Is<T>(&element);
}
// No sibling there, or one of kind T.
template <class T>
bool NoneOr(const EEXStageTreeItem* sibling)
{
    return sibling == nullptr || Is<T>(sibling);
}

// Triggers stand in front of every other group of a box.
inline bool TriggerGoesFirst(const EEXStageTreeItem* previous)
{
    return NoneOr<EEXOnOffTrigger>(previous);
}

// Checkers, then programs (items, buttons, triggers, plot inputs).
inline bool CanContainCheckersThenPrograms(const EEXStageTreeItem& child)
{
    return Is<EEXChecker>(child) || Is<EEXAnyProgram>(child);
}
inline bool CanInsertCheckersThenPrograms(const EEXStageTreeItem& child,
                                          const EEXStageTreeItem* previous,
                                          const EEXStageTreeItem* next)
{
    if (Is<EEXChecker>(child))
        return NoneOr<EEXChecker>(previous);
    if (Is<EEXAnyProgram>(child))
        return NoneOr<EEXAnyProgram>(next);
    return false;
}
