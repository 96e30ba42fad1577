/*
 * Copies the three levels of a slide show: the box, its sequences and its slides. Each CopyFrom
 * takes the base part, then the class's own fields, and hands withoutChildren on to the child
 * list, so one routine serves both the full and the childless clone. A field added to one of these
 * classes has to be added to its CopyFrom as well, or clones lose it.
 */
#include "treatment/elements/SlideShow.h"

VX_IMPLEMENT_CLASS(EEXSlideShowWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXSlideSequence, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXSlide, EEXStageTreeItem)

// ---- EEXSlideShowWindow -------------------------------------------------------------------------

EEXSlideShowWindow& EEXSlideShowWindow::operator=(const EEXSlideShowWindow& other)
{
    CopyFrom(other, false);
    return *this;
}

EEXSlideShowWindow::~EEXSlideShowWindow() = default;

void EEXSlideShowWindow::CopyFrom(const EEXSlideShowWindow& source, bool withoutChildren)
{
    // With withoutChildren set, copying the box onto itself would otherwise delete its own slides.
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    vsync = source.vsync;
    skipdelayed = source.skipdelayed;
    m_slides.CopyFrom(source.m_slides, withoutChildren);
}

// ---- EEXSlideSequence ---------------------------------------------------------------------------

EEXSlideSequence::~EEXSlideSequence() = default;

EEXSlideSequence* EEXSlideSequence::CloneWithoutChildren() const
{
    // The copy constructor passes false and so clones the members; a childless copy needs true
    // here.
    return CloneWithCopyBody(*this, true);
}

void EEXSlideSequence::CopyFrom(const EEXSlideSequence& source, bool withoutChildren)
{
    if (&source == this)
        return;
    // The base part is the id, so a clone starts with the id of its source.
    EEXStageTreeItem::CopyFrom(source);
    m_name = source.m_name;
    displaycondition = source.displaycondition;
    table = source.table;
    condition = source.condition;
    sorting = source.sorting;
    repetition = source.repetition;
    m_members.CopyFrom(source.m_members, withoutChildren);
}

// ---- EEXSlide -----------------------------------------------------------------------------------

EEXSlide::~EEXSlide() = default;

EEXSlide* EEXSlide::CloneWithoutChildren() const { return CloneWithCopyBody(*this, true); }

void EEXSlide::CopyFrom(const EEXSlide& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
    m_boxes.CopyFrom(source.m_boxes, withoutChildren);
    m_name = source.m_name;
    displaycondition = source.displaycondition;
    duration = source.duration;
}
