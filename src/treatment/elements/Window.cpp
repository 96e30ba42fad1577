/*
 * Gives a box its starting values, copies it field by field, and supplies the words for button
 * placement and the geometry texts for old numeric sizes. The constructor leaves the defaults to
 * InitDefaults. CopyFrom takes the base part first and the triggers last.
 */
#include "treatment/elements/Window.h"

#include "calc/lang/CalcExpression.h"
#include "platform/Format.h"

VX_IMPLEMENT_CLASS(EEXWindow, EEXStageTreeItem)

const char* ButtonPositionName(int32_t position)
{
    // The position is the index, so the order must match EButtonPosition: 4 gives "MIDDLEMIDDLE".
    static const char* const kNames[] = {"TOPLEFT",    "TOPMIDDLE",    "TOPRIGHT",
                                         "MIDDLELEFT", "MIDDLEMIDDLE", "MIDDLERIGHT",
                                         "BOTTOMLEFT", "BOTTOMMIDDLE", "BOTTOMRIGHT"};
    return position >= buttonTopLeft && position <= buttonBottomRight ? kNames[position] : "";
}

const char* ButtonSequenceName(int32_t sequence)
{
    return sequence == sequenceHorizontal ? "HORIZONTAL" : "VERTICAL";
}

void ConvertOldBoxSize(std::string& text, float value, bool isFraction)
{
    // The percentage is computed in single precision, as the stored number is.
    text = isFraction ? StrFormat("%.1f %%", static_cast<double>(value * 100.0f))
                      : StrFormat("%.0f p", static_cast<double>(value));
}

EEXWindow::EEXWindow() { InitDefaults(); }

EEXWindow::~EEXWindow() = default;

EEXWindow* EEXWindow::Clone() const { return CloneWithCopyBody(*this, false); }

void EEXWindow::InitDefaults()
{
    m_name.clear();
    hasframe = 1;
    cutleft = 0;
    cutright = 0;
    cuttop = 0;
    cutbottom = 0;
    SetDisplayCondition("");
}

void EEXWindow::CopyFrom(const EEXWindow& source, bool withoutChildren)
{
    // Without this stop, a self-copy with withoutChildren set would delete the box's own triggers.
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
    // The fields are copied by hand, so a new one is lost in copies until it is added here.
    m_name = source.m_name;
    hasframe = source.hasframe;
    left = source.left;
    right = source.right;
    width = source.width;
    top = source.top;
    bottom = source.bottom;
    height = source.height;
    cutleft = source.cutleft;
    cutright = source.cutright;
    cuttop = source.cuttop;
    cutbottom = source.cutbottom;
    m_displaycondition.CopyFrom(source.m_displaycondition);
    m_triggers.CopyFrom(source.m_triggers, withoutChildren);
}

void EEXWindow::Accept(EEXWindow_visitor&) {}
