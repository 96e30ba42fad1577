// The numbering order of every element class. After numbering itself, each element numbers its
// children in this order (pre-order: a child numbers its own children before the next child):
//
//   background (no id)         programs, connectors, active screen, waiting screen, stages
//   stage                      connectors, programs, active screen, waiting screen
//   screen                     boxes, checkers
//   box (every kind)           on/off triggers, then:
//     container                  boxes, checkers
//     standard, grid, contract   items, buttons
//     item group, history        items
//     chat box                   checkers, programs
//     slide show                 slides and slide sequences
//     plot box                   plot items
//   slide sequence             slides and slide sequences
//   slide                      plot boxes
//   button                     checkers, programs
//   on/off trigger             checkers, programs
//   connector                  inlets, outlets
//   inlet                      items, programs
//   outlet                     items
//   plot item (every kind)     children, and for a plot input then checkers, programs
//   item, checker, programs    nothing (an item's checkers and programs stay unnumbered)
//
// The clients number the same tree in the same order: change nothing here without changing the
// protocol.

#include "treatment/elements/ElementNumbering.h"

#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

void EEXStageTreeItem::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    m_id = counter;
    index.SetAtGrow(counter, this);
    ++counter;
}

void EEXStageTreeItemArray::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    const int size = GetSize();
    for (int i = 0; i < size; ++i)
        if (EEXStageTreeItem* member = GetItem(i))
            member->AssignIds(counter, index);
}

int32_t NumberBackground(EEXStageTreeItemRefArray& index, EEXStageTreeItemArray& programs,
                         EEXStageTreeItemArray& connectors, EEXScreen& activeScreen,
                         EEXScreen& waitingScreen, EEXStageTreeItemArray& stages)
{
    index.RemoveAll();
    int32_t counter = 0;
    programs.AssignIds(counter, index);
    connectors.AssignIds(counter, index);
    activeScreen.AssignIds(counter, index);
    waitingScreen.AssignIds(counter, index);
    stages.AssignIds(counter, index);
    return counter;
}

void EEXStage::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_connectors.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
    m_activeScreen.AssignIds(counter, index);
    m_waitingScreen.AssignIds(counter, index);
}

void EEXScreen::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_boxes.AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
}

// ---- Boxes: the triggers first (EEXWindow), then each kind's lists ------------------------------

void EEXWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_triggers.AssignIds(counter, index);
}

void EEXContainerWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_boxes.AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
}

void EEXItemButtonWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_items.AssignIds(counter, index);
    m_buttons.AssignIds(counter, index);
}

void EEXContractWorkWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_items.AssignIds(counter, index);
    m_buttons.AssignIds(counter, index);
}

void EEXInfoItemGroupWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_items.AssignIds(counter, index);
}

void EEXChatterbox::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
}

void EEXSlideShowWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_slides.AssignIds(counter, index);
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlideSequence::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_members.AssignIds(counter, index);
}

void EEXSlide::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_boxes.AssignIds(counter, index);
}

// ---- Buttons, triggers, connectors --------------------------------------------------------------

void EEXContractButton::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
}

void EEXOnOffTrigger::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
}

void EEXConnector::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_inlets.AssignIds(counter, index);
    m_outlets.AssignIds(counter, index);
}

void EEXConnectorIn::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_items.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
}

void EEXConnectorOut::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_items.AssignIds(counter, index);
}
