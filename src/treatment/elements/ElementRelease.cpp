// The release of compiled forms, for every element class: each element deletes its own compiled
// forms, clears its compiled mark and releases its children, in this order:
//
//   stage                      programs, connectors, active screen, waiting screen
//   screen                     boxes, checkers
//   box (every kind)           on/off triggers, then:
//     container                  boxes, checkers
//     standard, grid, contract   items, buttons (the contract list box then its cursor)
//     item group, history        items
//     chat box                   checkers, programs
//     slide show                 slides and slide sequences
//     plot box                   plot items
//   slide, slide sequence      their members
//   item                       checkers, programs
//   button                     programs, checkers
//   on/off trigger             its condition, checkers, programs
//   connector                  inlets, outlets
//   inlet                      items, programs
//   outlet                     items
//   program kinds              the condition (a program also its statements)
//   plot item (every kind)     its display condition, children; a graph then its own forms and
//                              cursor; a plot input then checkers, programs; a line, pie,
//                              point, rectangle or text then its own forms (a point keeps its
//                              shape)
//
// Releasing is safe at any time, also when nothing is compiled.

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/lang/statements/CalcProgram.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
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

void EEXStage::ReleasePrecompiled()
{
    m_programs.ReleasePrecompiled();
    m_connectors.ReleasePrecompiled();
    m_activeScreen.ReleasePrecompiled();
    m_waitingScreen.ReleasePrecompiled();
}

void EEXScreen::ReleasePrecompiled()
{
    m_boxes.ReleasePrecompiled();
    m_checkers.ReleasePrecompiled();
}

// ---- Boxes: the triggers first (EEXWindow), then each kind's lists ------------------------------

void EEXWindow::ReleasePrecompiled() { m_triggers.ReleasePrecompiled(); }

void EEXContainerWindow::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_boxes.ReleasePrecompiled();
    m_checkers.ReleasePrecompiled();
}

void EEXItemButtonWindow::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_items.ReleasePrecompiled();
    m_buttons.ReleasePrecompiled();
}

void EEXContractWorkWindow::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_items.ReleasePrecompiled();
    m_buttons.ReleasePrecompiled();
}

void EEXShowContractWindow::ReleasePrecompiled()
{
    EEXContractWorkWindow::ReleasePrecompiled();
    if (m_cursor)
        m_cursor->FreeCompiled();
}

void EEXInfoItemGroupWindow::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_items.ReleasePrecompiled();
}

void EEXChatterbox::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_checkers.ReleasePrecompiled();
    m_programs.ReleasePrecompiled();
}

void EEXSlideShowWindow::ReleasePrecompiled()
{
    EEXWindow::ReleasePrecompiled();
    m_slides.ReleasePrecompiled();
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlideSequence::ReleasePrecompiled() { m_members.ReleasePrecompiled(); }

void EEXSlide::ReleasePrecompiled() { m_boxes.ReleasePrecompiled(); }

// ---- Items, buttons, triggers -------------------------------------------------------------------

void EEXInfoItem::ReleasePrecompiled()
{
    m_checkers.ReleasePrecompiled();
    m_programs.ReleasePrecompiled();
}

void EEXContractButton::ReleasePrecompiled()
{
    m_programs.ReleasePrecompiled();
    m_checkers.ReleasePrecompiled();
}

void EEXOnOffTrigger::ReleasePrecompiled()
{
    m_precompiledCondition.reset();
    m_checkers.ReleasePrecompiled();
    m_programs.ReleasePrecompiled();
    SetPrecompiled(false);
}

// ---- Connectors ---------------------------------------------------------------------------------

void EEXConnector::ReleasePrecompiled()
{
    m_inlets.ReleasePrecompiled();
    m_outlets.ReleasePrecompiled();
}

void EEXConnectorIn::ReleasePrecompiled()
{
    m_items.ReleasePrecompiled();
    m_programs.ReleasePrecompiled();
}

void EEXConnectorOut::ReleasePrecompiled() { m_items.ReleasePrecompiled(); }

// ---- Programs -----------------------------------------------------------------------------------

void EEXAnyProgram::ReleasePrecompiled()
{
    m_precompiledCondition.reset();
    SetPrecompiled(false);
}

void EEXProgram::ReleasePrecompiled()
{
    EEXAnyProgram::ReleasePrecompiled();
    if (m_parsedProgram)
        m_parsedProgram->ReleaseCompiled();
}
