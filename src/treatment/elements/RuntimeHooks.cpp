// What the running treatment asks of a loaded element tree: the compiled forms of its
// conditions and programs, built for a run in the contexts their code will run in, and the
// questions about input and buttons that decide how a stage ends. The compile order of each
// element is its own (it differs from the release order in ElementRelease.cpp):
//
//   background        programs (each in its table's context), then under globals and subjects
//                     (last records): active screen, waiting screen, stages
//   stage             programs (each in its table's context), then under globals and subjects
//                     (record 0): connectors, active screen, waiting screen
//   screen            boxes, checkers
//   box (every kind)  on/off triggers first, in the caller's context, then:
//     container         boxes, checkers
//     item group,       items under globals and subjects (last records)
//     history
//     standard, grid    items, buttons under globals and subjects (last records)
//     contract boxes    items, buttons under globals, subjects and the box's table (last
//                       records); the list box then its cursor in the caller's context
//     chat box          unless the mode is non-zero: checkers, then the programs each in its
//                       own table's context
//     slide show        slides and sequences
//   slide sequence    members with its table (record 0) pushed
//   slide             plot boxes
//   item              checkers, programs
//   button            programs (each in its own table's context), checkers
//   connector         inlets, outlets
//   inlet             items, programs under globals, subjects and its table (last records)
//   outlet            items under globals, subjects and its table (last records)
//
// Every element that changes the context stack puts it back before it returns.

#include "calc/lang/VarTableCursor.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

namespace {
// Compiles lists under globals and subjects at their last records and, when table is given,
// that table's last record; the stack is put back afterwards.
template <class... TLists>
void PrecompileInScreenContext(CMultiVarTable& tables, int32_t mode, const std::string* table,
                               TLists&... lists)
{
    CVarTableContextSaver saver(tables);
    if (table)
        tables.SetContext3(g_tableGlobals, -1, g_tableSubjects, -1, *table, -1);
    else
        tables.SetContext2(g_tableGlobals, -1, g_tableSubjects, -1);
    (lists.Precompile(tables, mode), ...);
}
}  // namespace

// ---- Background and stages ----------------------------------------------------------------------

void EEXStage::Precompile(CMultiVarTable& tables, int32_t mode)
{
    ApplyToProgramsInTableContext(m_programs, tables, PrecompileWith(RunnerMode(mode)));
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    m_connectors.Precompile(tables, mode);
    m_activeScreen.Precompile(tables, mode);
    m_waitingScreen.Precompile(tables, mode);
}

bool EEXStage::HasInput() const { return m_activeScreen.HasInput(); }
bool EEXStage::HasEndingButton() const { return m_activeScreen.HasEndingButton(); }
int32_t EEXStage::CountEndingButtons() const { return m_activeScreen.CountEndingButtons(); }
bool EEXStage::HasNoRecordButton() const { return m_activeScreen.HasNoRecordButton(); }

void EEXScreen::Precompile(CMultiVarTable& tables, int32_t mode)
{
    m_boxes.Precompile(tables, mode);
    m_checkers.Precompile(tables, mode);
}

// Two stage-ending buttons give the subject a choice, which counts as input.
bool EEXScreen::HasInput() const { return m_boxes.HasInput() || CountEndingButtons() > 1; }
bool EEXScreen::HasEndingButton() const { return m_boxes.HasEndingButton(); }
int32_t EEXScreen::CountEndingButtons() const { return m_boxes.CountEndingButtons(); }
bool EEXScreen::HasNoRecordButton() const { return m_boxes.HasNoRecordButton(); }

// ---- Boxes --------------------------------------------------------------------------------------

void EEXWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    m_triggers.Precompile(tables, mode);
}

void EEXContainerWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    m_boxes.Precompile(tables, mode);
    m_checkers.Precompile(tables, mode);
}

bool EEXContainerWindow::HasInput() const { return m_boxes.HasInput(); }
bool EEXContainerWindow::HasEndingButton() const { return m_boxes.HasEndingButton(); }
int32_t EEXContainerWindow::CountEndingButtons() const { return m_boxes.CountEndingButtons(); }
bool EEXContainerWindow::HasNoRecordButton() const { return m_boxes.HasNoRecordButton(); }

void EEXInfoItemGroupWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    PrecompileInScreenContext(tables, mode, nullptr, m_items);
}

bool EEXInfoItemGroupWindow::HasInput() const { return m_items.HasInput(); }
bool EEXInfoItemGroupWindow::HasEndingButton() const { return m_items.HasEndingButton(); }
int32_t EEXInfoItemGroupWindow::CountEndingButtons() const { return m_items.CountEndingButtons(); }
bool EEXInfoItemGroupWindow::HasNoRecordButton() const { return m_items.HasNoRecordButton(); }

void EEXItemButtonWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    PrecompileInScreenContext(tables, mode, nullptr, m_items, m_buttons);
}

bool EEXItemButtonWindow::HasInput() const { return m_items.HasInput(); }
bool EEXItemButtonWindow::HasEndingButton() const
{
    return m_items.HasEndingButton() || m_buttons.HasEndingButton();
}
int32_t EEXItemButtonWindow::CountEndingButtons() const
{
    return m_items.CountEndingButtons() + m_buttons.CountEndingButtons();
}
bool EEXItemButtonWindow::HasNoRecordButton() const
{
    return m_items.HasNoRecordButton() || m_buttons.HasNoRecordButton();
}

void EEXContractWorkWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    PrecompileInScreenContext(tables, mode, &table, m_items, m_buttons);
}

bool EEXContractWorkWindow::HasInput() const { return m_items.HasInput(); }
bool EEXContractWorkWindow::HasEndingButton() const
{
    return m_items.HasEndingButton() || m_buttons.HasEndingButton();
}
int32_t EEXContractWorkWindow::CountEndingButtons() const
{
    return m_items.CountEndingButtons() + m_buttons.CountEndingButtons();
}
bool EEXContractWorkWindow::HasNoRecordButton() const
{
    return m_items.HasNoRecordButton() || m_buttons.HasNoRecordButton();
}

void EEXShowContractWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXContractWorkWindow::Precompile(tables, mode);
    if (m_cursor)
        m_cursor->Compile(tables);
}

// In the list layout a subject selects a record with a button.
bool EEXShowContractWindow::HasInput() const
{
    if (tablelayout == tableLayoutList)
        return m_buttons.GetSize() > 0;
    return m_items.HasInput();
}

bool EEXShowContractWindow::PrepareCursor()
{
    if (!m_cursor)
        CreateCursor();
    return m_cursor->Prepare();
}

void EEXShowContractWindow::SelectRecords(CMultiVarTable& tables)
{
    const CVarTable* records = tables.FindTable(table);
    if (!m_cursor)
        CreateCursor();
    m_cursor->Reset(records ? records->GetRecordCount() : 0);
}

// The triggers of a chat box are compiled as those of every other box, so that no trigger is
// left without its compiled condition.
void EEXChatterbox::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    if (mode != 0)
        return;
    m_checkers.Precompile(tables, 0);
    ApplyToProgramsInCurrentContext(m_programs, tables, PrecompileWith(0));
}

bool EEXChatterbox::HasInput() const { return !inputvariable.empty(); }

bool EEXChatterbox::PrepareCursor()
{
    if (!m_cursor)
        CreateCursor();
    return m_cursor->Prepare();
}

void EEXSlideShowWindow::Precompile(CMultiVarTable& tables, int32_t mode)
{
    EEXWindow::Precompile(tables, mode);
    m_slides.Precompile(tables, mode);
}

void EEXSlideSequence::Precompile(CMultiVarTable& tables, int32_t mode)
{
    CVarTableContextSaver saver(tables);
    tables.PushContext(table, 0);
    m_members.Precompile(tables, mode);
}

void EEXSlide::Precompile(CMultiVarTable& tables, int32_t mode)
{
    m_boxes.Precompile(tables, mode);
}

// ---- Items and buttons --------------------------------------------------------------------------

void EEXInfoItem::Precompile(CMultiVarTable& tables, int32_t mode)
{
    m_checkers.Precompile(tables, mode);
    m_programs.Precompile(tables, mode);
}

bool EEXInfoItem::HasEndingButton() const { return input != 0 && layoutKind == layoutKindButton; }

void EEXContractButton::Precompile(CMultiVarTable& tables, int32_t mode)
{
    ApplyToProgramsInCurrentContext(m_programs, tables, PrecompileWith(RunnerMode(mode)));
    m_checkers.Precompile(tables, mode);
}

bool EEXContractButton::HasEndingButton() const { return donotterminatestage == 0; }

// A button named "_" ends the stage without being offered as a choice.
int32_t EEXContractButton::CountEndingButtons() const
{
    return m_name != "_" && donotterminatestage == 0 ? 1 : 0;
}

bool EEXContractButton::HasNoRecordButton() const { return norecordmadeorselected != 0; }

// ---- Connectors ---------------------------------------------------------------------------------

void EEXConnector::Precompile(CMultiVarTable& tables, int32_t mode)
{
    m_inlets.Precompile(tables, mode);
    m_outlets.Precompile(tables, mode);
}

void EEXConnectorIn::Precompile(CMultiVarTable& tables, int32_t mode)
{
    PrecompileInScreenContext(tables, mode, &table, m_items, m_programs);
}

void EEXConnectorOut::Precompile(CMultiVarTable& tables, int32_t mode)
{
    PrecompileInScreenContext(tables, mode, &table, m_items);
}
