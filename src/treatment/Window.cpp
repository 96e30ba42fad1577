/*
 * Holds what the box classes share: default values, copying, the display condition and the names
 * of button positions and sequences. The condition's text and its parsed form change together in
 * SetDisplayCondition, which the defaults and the copy both go through.
 */
#include "treatment/Window.h"

#include "calc/lang/CalcExpression.h"
#include "treatment/ParsedTexts.h"

VX_IMPLEMENT_CLASS(EEXWindow, EEXStageTreeItem)

const char* ButtonPositionName(int32_t position)
{
    static const char* const kNames[] = {"TOPLEFT",      "TOPMIDDLE",    "TOPRIGHT",
                                         "MIDDLELEFT",   "MIDDLEMIDDLE", "MIDDLERIGHT",
                                         "BOTTOMLEFT",   "BOTTOMMIDDLE", "BOTTOMRIGHT"};
    // The position is used directly as the index, so the names must keep the order of the
    // constants: 4 gives MIDDLEMIDDLE. A value outside the range gives an empty text.
    return position >= buttonTopLeft && position <= buttonBottomRight ? kNames[position] : "";
}

const char* ButtonSequenceName(int32_t sequence)
{
    return sequence == sequenceHorizontal ? "HORIZONTAL" : "VERTICAL";
}

EEXWindow::EEXWindow() { InitDefaults(); }

EEXWindow::~EEXWindow() = default;

EEXWindow* EEXWindow::Clone() const { return CloneBox(*this, false); }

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
    if (&source == this)
        return;
    EEXStageTreeItem::CopyFrom(source);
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
    // Parses the text anew, so the two boxes share no tree.
    SetDisplayCondition(source.m_displaycondition);
    m_triggers.CopyFrom(source.m_triggers, withoutChildren);
}

void EEXWindow::SetDisplayCondition(const std::string& condition)
{
    m_displaycondition = condition;
    m_parsedDisplayCondition = ParseConditionOrTrue(condition);
}

// A box class that does not override this is passed over by visitors.
void EEXWindow::Accept(EEXWindow_visitor&) {}
