/*
 * Registers the plot box class and copies one box onto another: box part, settings, then plot
 * items.
 */
#include "treatment/plots/PlotWindow.h"

VX_IMPLEMENT_CLASS(EEXPlotWindow, EEXWindow)

EEXPlotWindow::~EEXPlotWindow() = default;

void EEXPlotWindow::CopyFrom(const EEXPlotWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    // The cast limits the assignment to the settings struct.
    static_cast<CPlotWindowSettings&>(*this) = source;
    m_plotItems.CopyFrom(source.m_plotItems, withoutChildren);
}
