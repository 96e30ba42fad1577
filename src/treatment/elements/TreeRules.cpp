// The tree rules of every element class: which children an element accepts (CanContain) and
// where among its children a new one may go (CanInsertBetween). They fix the order of the child
// groups of each element, which is also the order of the tree view and of the text form:
//
//   stage                      programs, connectors, then its two screens (fixed members)
//   screen                     boxes (its checkers are never added in the editor)
//   every box                  on/off triggers first, then:
//     standard, grid, contract   items, then buttons
//     item group, history        items
//     container                  boxes (its checkers are never added in the editor)
//     chat box                   checkers, then programs
//     slide show                 slides and slide sequences, mixed
//     plot box                   plot items
//   slide sequence             slides and slide sequences, mixed, anywhere
//   slide                      plot boxes
//   item, button, trigger,     checkers, then programs
//   plot input
//   connector                  inlets, then outlets
//   inlet                      items, then programs
//   outlet                     items, anywhere
//   plot graph                 any plot item, anywhere
//   other plot items           plot inputs, anywhere
//
// A rule looks only at the two neighbours of the insertion point (null at either end of the
// list); together the rules keep every group in front of the groups that follow it. The kinds
// are tested in the order listed and an element of any other kind is refused. Checkers,
// programs and table declarations accept nothing (the base rules). The rules at the top of a
// treatment (the stages below the root, the groups below the background) are the tree view's.

#include "treatment/elements/TreeRuleParts.h"

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

namespace {
// Triggers, then items, then buttons (the item and button boxes and the contract boxes).
bool CanContainItemsAndButtons(const EEXStageTreeItem& child)
{
    return Is<EEXInfoItem>(child) || Is<EEXContractButton>(child) || Is<EEXOnOffTrigger>(child);
}
bool CanInsertItemsAndButtons(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                              const EEXStageTreeItem* next)
{
    if (Is<EEXInfoItem>(child))
        return !Is<EEXOnOffTrigger>(next) &&
               (previous == nullptr || Is<EEXOnOffTrigger>(previous) || Is<EEXInfoItem>(previous));
    if (Is<EEXContractButton>(child))
        return NoneOr<EEXContractButton>(next);
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

// Slides and slide sequences, mixed.
bool IsSlideOrSequence(const EEXStageTreeItem* element)
{
    return Is<EEXSlide>(element) || Is<EEXSlideSequence>(element);
}
}  // namespace

// ---- Stages and screens -------------------------------------------------------------------------

bool EEXStage::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXAnyProgram>(child) || Is<EEXConnector>(child);
}

bool EEXStage::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                const EEXStageTreeItem* next) const
{
    if (Is<EEXAnyProgram>(child))
        return NoneOr<EEXAnyProgram>(previous);
    if (Is<EEXConnector>(child)) {
        // Only in front of a connector or of the active screen: never last, never in front of
        // the waiting screen.
        if (Is<EEXConnector>(next))
            return true;
        const auto* screen = dynamic_cast<const EEXScreen*>(next);
        return screen != nullptr && screen->m_isActiveScreen != 0;
    }
    return false;
}

bool EEXScreen::CanContain(const EEXStageTreeItem& child) const { return Is<EEXWindow>(child); }

bool EEXScreen::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                 const EEXStageTreeItem*) const
{
    return Is<EEXWindow>(child) && NoneOr<EEXWindow>(previous);
}

// ---- Boxes --------------------------------------------------------------------------------------

bool EEXWindow::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXOnOffTrigger>(child);
}

bool EEXContainerWindow::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXWindow>(child) || Is<EEXOnOffTrigger>(child);
}

bool EEXContainerWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                          const EEXStageTreeItem* previous,
                                          const EEXStageTreeItem* next) const
{
    if (Is<EEXWindow>(child))
        return NoneOr<EEXWindow>(next);
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

bool EEXItemButtonWindow::CanContain(const EEXStageTreeItem& child) const
{
    return CanContainItemsAndButtons(child);
}

bool EEXItemButtonWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                           const EEXStageTreeItem* previous,
                                           const EEXStageTreeItem* next) const
{
    return CanInsertItemsAndButtons(child, previous, next);
}

bool EEXContractWorkWindow::CanContain(const EEXStageTreeItem& child) const
{
    return CanContainItemsAndButtons(child);
}

bool EEXContractWorkWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                             const EEXStageTreeItem* previous,
                                             const EEXStageTreeItem* next) const
{
    return CanInsertItemsAndButtons(child, previous, next);
}

bool EEXInfoItemGroupWindow::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXInfoItem>(child) || Is<EEXOnOffTrigger>(child);
}

bool EEXInfoItemGroupWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                              const EEXStageTreeItem* previous,
                                              const EEXStageTreeItem* next) const
{
    if (Is<EEXInfoItem>(child))
        return NoneOr<EEXInfoItem>(next);
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

bool EEXChatterbox::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXChecker>(child) || Is<EEXAnyProgram>(child) || Is<EEXOnOffTrigger>(child);
}

bool EEXChatterbox::CanInsertBetween(const EEXStageTreeItem& child,
                                     const EEXStageTreeItem* previous,
                                     const EEXStageTreeItem* next) const
{
    if (Is<EEXChecker>(child))
        return Is<EEXChecker>(previous) ||
               (TriggerGoesFirst(previous) &&
                (next == nullptr || Is<EEXChecker>(next) || Is<EEXAnyProgram>(next)));
    if (Is<EEXAnyProgram>(child))
        return NoneOr<EEXAnyProgram>(next);
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

bool EEXSlideShowWindow::CanContain(const EEXStageTreeItem& child) const
{
    return IsSlideOrSequence(&child) || Is<EEXOnOffTrigger>(child);
}

bool EEXSlideShowWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                          const EEXStageTreeItem* previous,
                                          const EEXStageTreeItem* next) const
{
    if (IsSlideOrSequence(&child))
        return IsSlideOrSequence(previous) || next == nullptr || IsSlideOrSequence(next);
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

// ---- Slides -------------------------------------------------------------------------------------

bool EEXSlideSequence::CanContain(const EEXStageTreeItem& child) const
{
    return IsSlideOrSequence(&child);
}

// ---- Items, buttons, triggers -------------------------------------------------------------------

bool EEXInfoItem::CanContain(const EEXStageTreeItem& child) const
{
    return CanContainCheckersThenPrograms(child);
}

bool EEXInfoItem::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                   const EEXStageTreeItem* next) const
{
    return CanInsertCheckersThenPrograms(child, previous, next);
}

bool EEXContractButton::CanContain(const EEXStageTreeItem& child) const
{
    return CanContainCheckersThenPrograms(child);
}

bool EEXContractButton::CanInsertBetween(const EEXStageTreeItem& child,
                                         const EEXStageTreeItem* previous,
                                         const EEXStageTreeItem* next) const
{
    return CanInsertCheckersThenPrograms(child, previous, next);
}

bool EEXOnOffTrigger::CanContain(const EEXStageTreeItem& child) const
{
    return CanContainCheckersThenPrograms(child);
}

bool EEXOnOffTrigger::CanInsertBetween(const EEXStageTreeItem& child,
                                       const EEXStageTreeItem* previous,
                                       const EEXStageTreeItem* next) const
{
    return CanInsertCheckersThenPrograms(child, previous, next);
}

// ---- Connectors ---------------------------------------------------------------------------------

bool EEXConnector::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXConnectorIn>(child) || Is<EEXConnectorOut>(child);
}

bool EEXConnector::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                    const EEXStageTreeItem* next) const
{
    if (Is<EEXConnectorIn>(child))
        return NoneOr<EEXConnectorIn>(previous);
    if (Is<EEXConnectorOut>(child))
        return NoneOr<EEXConnectorOut>(next);
    return false;
}

bool EEXConnectorIn::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXInfoItem>(child) || Is<EEXAnyProgram>(child);
}

bool EEXConnectorIn::CanInsertBetween(const EEXStageTreeItem& child,
                                      const EEXStageTreeItem* previous,
                                      const EEXStageTreeItem* next) const
{
    if (Is<EEXInfoItem>(child))
        return NoneOr<EEXInfoItem>(previous);
    if (Is<EEXAnyProgram>(child))
        return NoneOr<EEXAnyProgram>(next);
    return false;
}

bool EEXConnectorOut::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXInfoItem>(child);
}
