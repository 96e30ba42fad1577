/*
 * Copies the item, history, button and grid boxes. Each CopyFrom passes the shared part up to its
 * base class first, then copies the fields its own class adds. The withoutChildren flag travels
 * unchanged up the chain and into the item and button arrays, which clone their members or drop
 * them.
 */
#include "treatment/elements/ItemBoxes.h"

#include "treatment/elements/InfoItem.h"

VX_IMPLEMENT_CLASS(EEXInfoItemGroupWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXHistoryWindow, EEXInfoItemGroupWindow)
VX_IMPLEMENT_CLASS(EEXItemButtonWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXDialogWindow, EEXItemButtonWindow)
VX_IMPLEMENT_CLASS(EEXGridWindow, EEXItemButtonWindow)

void EEXInfoItemGroupWindow::CopyFrom(const EEXInfoItemGroupWindow& source, bool withoutChildren)
{
    // A self-copy with withoutChildren set must not empty the box it reads from.
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    m_items.CopyFrom(source.m_items, withoutChildren);
}

EEXInfoItem* EEXInfoItemGroupWindow::AddItem(std::unique_ptr<EEXInfoItem> item)
{
    // The box takes ownership here; the returned pointer is for access and must not be deleted by
    // the caller.
    return m_items.Add(std::move(item));
}

EEXHistoryWindow::EEXHistoryWindow()
{
    // The base constructor has already set "content"; this replaces it.
    m_name = "History";
    bottom = "0p";
    height = "30 %";
    cutbottom = 1;
}

void EEXHistoryWindow::CopyFrom(const EEXHistoryWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXInfoItemGroupWindow::CopyFrom(source, withoutChildren);
    showcurrentperiod = source.showcurrentperiod;
}

void EEXItemButtonWindow::CopyFrom(const EEXItemButtonWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    m_items.CopyFrom(source.m_items, withoutChildren);
    m_buttons.CopyFrom(source.m_buttons, withoutChildren);
    buttonposition = source.buttonposition;
    buttonsequence = source.buttonsequence;
}

void EEXGridWindow::CopyFrom(const EEXGridWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXItemButtonWindow::CopyFrom(source, withoutChildren);
    // A grid field left out of this list would keep the target's old value after a copy.
    numrows = source.numrows;
    numcolumns = source.numcolumns;
    firstcolumnwidth = source.firstcolumnwidth;
    firstrowheight = source.firstrowheight;
    fieldsinrows = source.fieldsinrows;
    infieldlabeisallowed = source.infieldlabeisallowed;
    firstrowislabel = source.firstrowislabel;
    firstcolumnislabel = source.firstcolumnislabel;
    labelseparators = source.labelseparators;
    rowseparators = source.rowseparators;
    columnseparators = source.columnseparators;
}
