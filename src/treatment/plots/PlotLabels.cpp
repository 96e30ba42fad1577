// The texts that name the plot box and the plot items for the experimenter: their labels and
// descriptions, by the rules of every element's (elements/ElementLabels.cpp).

#include "treatment/elements/ElementLabelParts.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

// ---- Plot box -----------------------------------------------------------------------------------

std::string EEXPlotWindow::GetDescription() const
{
    // The edges are joined as text and not evaluated, so a box P from 0 to 10 and 0 to 5 reads "P
    // [0,10]x[0,5]".
    return m_name + " [" + xleft + "," + xright + "]x[" + ybottom + "," + ytop + "]";
}

// ---- Plot items ---------------------------------------------------------------------------------

std::string EEXPlotAxis::GetLabel() const { return Quoted("plotaxis", GetDescription()); }

std::string EEXPlotAxis::GetDescription() const
{
    // Any axis value other than plotAxisX reads as "y".
    return NamePrefix(m_name) + (axis == plotAxisX ? "x" : "y") + "(" + position + ")";
}

// The label wraps the description, so a change to GetDescription shows in both texts.
std::string EEXPlotGraph::GetLabel() const { return Quoted("plot", GetDescription()); }

std::string EEXPlotGraph::GetDescription() const
{
    std::string text = NamePrefix(m_name) + "graph" + ": " + table + "( " + condition + " )";
    if (!sorting.empty())
        text += ", sorted by: " + sorting;
    return text;
}

std::string EEXPlotInput::GetLabel() const { return Quoted("plotinput", GetDescription()); }

std::string EEXPlotInput::GetDescription() const
{
    std::string text = NamePrefix(m_name) + ConditionPart(displaycondition);
    switch (action) {
    case plotInputNew: text += "new " + table + " ( " + xvariable + " , " + yvariable + " )"; break;
    case plotInputSelect:
        text += "select";
        // The coordinates appear only as a pair; if just one variable is set, the text stays at
        // "select".
        if (!xvariable.empty() && !yvariable.empty())
            text += " ( " + xvariable + " , " + yvariable + " )";
        break;
    case plotInputDrag:
        // The closing bracket is added last so that the optional corrected pair falls inside it:
        // "drag ( (x0, y0) , (x, y) (cx, cy) )", or without that pair "drag ( (x0, y0) , (x, y)
        // )".
        text += "drag ( (" + dragsnapx0 + ", " + dragsnapy0 + ") , (" + dragsnapx + ", " +
                dragsnapy + ") ";
        if (!dragsnapxcorrected.empty() && !dragsnapycorrected.empty())
            text += "(" + dragsnapxcorrected + ", " + dragsnapycorrected + ") ";
        text += ")";
        break;
    default: break;
    }
    // Other events add nothing here, so the text then shows only the action.
    if (event == plotEventRightClick) {
        text += " R";
    } else if (event == plotEventKeyPressed) {
        text += " K(";
        // The modifiers are tested as separate bits because they may be combined, which
        // KeyModifierName has no word for. The order is fixed as SHIFT, CTRL, ALT: modifier 5 with
        // key "a" gives " K(SHIFT-CTRL-a)".
        if (keymodifier & keyModifierShift)
            text += "SHIFT-";
        if (keymodifier & keyModifierCtrl)
            text += "CTRL-";
        if (keymodifier & keyModifierAlt)
            text += "ALT-";
        text += key;
        text += ")";
    }
    if (leavestage)
        text += " x";
    return text;
}

std::string EEXPlotLine::GetLabel() const { return Quoted("plotline", GetDescription()); }

std::string EEXPlotLine::GetDescription() const
{
    return NamePrefix(m_name) + x1 + "," + y1 + "->" + x2 + "," + y2;
}

std::string EEXPlotPie::GetLabel() const { return Quoted("plotpie", GetDescription()); }

std::string EEXPlotPie::GetDescription() const
{
    // The plus sign is part of the text, not a sum: start 0 and size 90 read "[0+90]".
    return NamePrefix(m_name) + "(" + x + "," + y + ") " + xradius + ", " + yradius + " [" +
           anglestart + "+" + anglesize + "]";
}

std::string EEXPlotPoint::GetLabel() const { return Quoted("plotpoint", GetDescription()); }

std::string EEXPlotPoint::GetDescription() const { return NamePrefix(m_name) + x + "," + y; }

std::string EEXPlotRect::GetLabel() const { return Quoted("plotrect", GetDescription()); }

std::string EEXPlotRect::GetDescription() const
{
    // Each direction chooses its form separately: an empty x shows the two edges, otherwise
    // position and size. With x empty, left 1, right 4, y 5 and height 2, the result is "[1, 4]x[5
    // / 2]".
    const std::string horizontal = x.empty() ? left + ", " + right : x + " / " + width;
    const std::string vertical = y.empty() ? bottom + ", " + top : y + " / " + height;
    return NamePrefix(m_name) + "[" + horizontal + "]x[" + vertical + "]";
}

std::string EEXPlotText::GetLabel() const { return Quoted("plotText", GetDescription()); }

std::string EEXPlotText::GetDescription() const
{
    return NamePrefix(m_name) + text + "(" + x + "," + y + ")";
}
