/*
 * Gives the simple box kinds their starting values and copies their fields. The header and help
 * boxes are filled by InitDefaults, the message box directly in its constructor. Each CopyFrom
 * lets EEXWindow copy the shared box part and then takes the kind's own fields one by one, so a
 * field added to one of these classes is lost in copies until it is added there too.
 */
#include "treatment/elements/Boxes.h"

#include "core/services/EEXApp.h"
#include "core/messages/MessageTexts.h"

VX_IMPLEMENT_CLASS(EEXHeaderWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXHelpWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXMessageWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXContainerWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXButtonWindow, EEXWindow)

// ---- EEXHeaderWindow ----------------------------------------------------------------------------

void EEXHeaderWindow::InitDefaults()
{
    // Must come first: run later, the base defaults could overwrite the name, frame and geometry
    // given below.
    EEXWindow::InitDefaults();
    m_name = "Header";
    hasframe = 1;
    top = "0p";
    height = "10%";
    // With top at 0p and height 10%, the cut takes that strip off the top of the area remaining
    // for other boxes.
    cuttop = 1;
    showPeriods = 1;
    showNumPeriods = 1;
    periodtext = GetApp().GetMessage(msgPeriod);
    periodoftext = GetApp().GetMessage(msgPeriodOf);
    practiceperiodprefix = GetApp().GetMessage(msgTrialPrefix);
    showtime = 1;
    timestr = GetApp().GetMessage(msgRemainingTime);
    pleasedecidetext = GetApp().GetMessage(msgPleaseDecide);
}

void EEXHeaderWindow::CopyFrom(const EEXHeaderWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    showPeriods = source.showPeriods;
    showNumPeriods = source.showNumPeriods;
    periodtext = source.periodtext;
    periodoftext = source.periodoftext;
    practiceperiodprefix = source.practiceperiodprefix;
    showtime = source.showtime;
    timestr = source.timestr;
    pleasedecidetext = source.pleasedecidetext;
}

// ---- EEXHelpWindow ------------------------------------------------------------------------------

void EEXHelpWindow::InitDefaults()
{
    EEXWindow::InitDefaults();
    m_name = "Help";
    hasframe = 1;
    bottom = "0p";
    height = "25 %";
    cutbottom = 1;
    label = GetApp().GetMessage(msgHelpLabel);
    help = GetApp().GetMessage(msgPressOk);
}

void EEXHelpWindow::CopyFrom(const EEXHelpWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    label = source.label;
    help = source.help;
}

// ---- EEXMessageWindow ---------------------------------------------------------------------------

EEXMessageWindow::EEXMessageWindow()
{
    // The frame stays as the EEXWindow constructor left it, and initialmessage starts empty.
    m_name = "Message";
    bottom = "0p";
    height = "25 p";
    cutbottom = 1;
}

void EEXMessageWindow::CopyFrom(const EEXMessageWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    initialmessage = source.initialmessage;
}

// ---- EEXContainerWindow, EEXButtonWindow --------------------------------------------------------

void EEXContainerWindow::CopyFrom(const EEXContainerWindow& source, bool withoutChildren)
{
    // Without this, copying a container onto itself with withoutChildren set would delete its own
    // boxes and checkers.
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    // Both lists follow the same flag: false clones the source's children, so the two containers
    // share none; true leaves both lists empty.
    m_boxes.CopyFrom(source.m_boxes, withoutChildren);
    m_checkers.CopyFrom(source.m_checkers, withoutChildren);
}

void EEXButtonWindow::CopyFrom(const EEXButtonWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    m_calculatorSetting = source.m_calculatorSetting;
}
