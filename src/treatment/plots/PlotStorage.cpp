// The stored form of the plot box and its plot items. Every plot item begins with the item part
// (EEXPlotItem::Serialize: name, display condition, children); each kind adds its settings
// after it. The plot box is a box: the box part (EEXWindow::Serialize) comes first, then the
// plot items, then the box's settings.
//
// A slide holds plot boxes only, so its stored form is here too, where the plot box's class is
// known.
//
// Each Serialize writes the newest form and reads every earlier version's; settings added later
// keep their defaults when an earlier document is read. Reading leaves every plot item
// uncompiled.

#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/TreatmentStorage.h"

#include <string>

void EEXPlotItem::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        SerializeString(ar, m_name);
        SerializeString(ar, displaycondition);
    } else {
        if (ar.GetVersion() >= 20)
            SerializeString(ar, m_name);
        if (ar.GetVersion() >= 27)
            SerializeString(ar, displaycondition);
        Clear();
    }
    SerializeElementList(ar, m_children, VX_RUNTIME_CLASS(EEXPlotItem));
}

void EEXPlotAxis::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeInt16(ar, axis);
    SerializeStrings(ar, {&position, &from, &to, &tickdistance, &gridfrom, &gridto, &gridincrement,
                          &datalabeldistance, &datalabelformat, &caption, &linecolor, &linewidth});
}

void EEXPlotGraph::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(
        ar, {&table, &condition, &sorting, &connectioncolor, &connectionwidth, &fillcolor});
    SerializeInt16(ar, filltoxaxis);
    if (StoredSince(ar, 20))
        SerializeInt16(ar, connecttopreviouspoint);
    if (ar.IsLoading())
        ReleasePrecompiled();
}

void EEXPlotInput::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    if (ar.IsLoading()) {
        // The children just read stay; the checkers, the programs and the compiled forms go.
        m_checkers.DeleteAll();
        m_programs.DeleteAll();
        ReleasePrecompiled();
        // Before version 27 only a plot input had a display condition, stored here.
        if (ar.GetVersion() < 27)
            SerializeString(ar, displaycondition);
    }
    SerializeInt32(ar, action);
    if (StoredSince(ar, 21))
        SerializeInt32(ar, event);
    SerializeStrings(ar, {&table, &xvariable, &yvariable});
    SerializeInt32(ar, m_reserved);
    SerializeInt16(ar, leavestage);
    if (StoredSince(ar, 39))
        SerializeString(ar, eventtime);
    if (StoredSince(ar, 23)) {
        if (ar.IsStoring())
            ar.WriteByte(static_cast<uint8_t>(key));
        else
            key = static_cast<char>(ar.ReadByte());
        SerializeInt16(ar, keymodifier);
    }
    if (StoredSince(ar, 32))
        SerializeStrings(ar, {&dragsnapx0, &dragsnapy0, &dragsnapx, &dragsnapy});
    if (StoredSince(ar, 33)) {
        SerializeStrings(ar, {&dragsnapxcorrected, &dragsnapycorrected, &dragsnapprogram});
    } else if (ar.GetVersion() == 32) {
        // Version 32 kept the corrected point as two expressions; they become the program.
        const std::string x = ar.ReadString();
        const std::string y = ar.ReadString();
        dragsnapprogram = "corrected x:" + x + "\r\n" + "corrected y:" + y;
        dragsnapxcorrected.clear();
        dragsnapycorrected.clear();
    }
    SerializeCheckersAndPrograms(ar, m_checkers, m_programs);
}

void EEXPlotLine::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(ar, {&x1, &y1, &x2, &y2, &arrowsize1, &arrowsize2, &arrowwidth});
    SerializeInt16(ar, arrowclosed);
    SerializeStrings(ar, {&linecolor, &linewidth});
    if (ar.IsLoading())
        ReleasePrecompiled();
}

void EEXPlotPie::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(ar, {&x, &y, &xradius, &yradius, &anglestart, &anglesize, &linecolor,
                          &linewidth, &fillcolor});
    if (StoredSince(ar, 34))
        SerializeInt16(ar, nocenterlines);
    else
        nocenterlines = 0;
}

void EEXPlotPoint::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(ar, {&x, &y, &size, &numedges, &startat});
    SerializeInt16(ar, isstar);
    SerializeStrings(ar, {&linecolor, &linewidth, &fillcolor});
}

void EEXPlotRect::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(ar, {&x, &y, &width, &height, &left, &right, &top, &bottom, &linecolor,
                          &linewidth, &fillcolor});
    if (StoredSince(ar, 36)) {
        SerializeString(ar, picture);
        SerializeInt32(ar, resizetofit);
        SerializeInt32(ar, maintainaspectratio);
        SerializeInt32(ar, centered);
    } else {
        picture.clear();
        resizetofit = 0;
        maintainaspectratio = 0;
        centered = 0;
    }
    if (ar.IsLoading())
        ReleasePrecompiled();
}

void EEXPlotText::Serialize(CVersionArchive& ar)
{
    EEXPlotItem::Serialize(ar);
    SerializeStrings(ar, {&x, &y, &width, &text});
    SerializeInt32(ar, horizontalalignment);
    SerializeInt32(ar, verticalalignment);
    SerializeStrings(ar, {&orientation, &textcolor, &font, &fontsize, &bold, &italic, &underline});
}

void EEXPlotWindow::Serialize(CVersionArchive& ar)
{
    EEXWindow::Serialize(ar);
    SerializeElementList(ar, m_plotItems, VX_RUNTIME_CLASS(EEXPlotItem));
    SerializeStrings(ar, {&bgcolor, &xborderdist, &yborderdist});
    SerializeInt16(ar, maintainaspectratio);
    SerializeInt32(ar, xaxistype);
    SerializeInt32(ar, yaxistype);
    SerializeStrings(ar, {&xleft, &xright, &ybottom, &ytop});
    if (StoredSince(ar, 26))
        SerializeStrings(ar, {&movepointertox, &movepointertoy});
}

// ---- Slides -------------------------------------------------------------------------------------

void EEXSlide::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, m_name);
    SerializeString(ar, displaycondition);
    SerializeString(ar, duration);
    SerializeElementList(ar, m_boxes, VX_RUNTIME_CLASS(EEXPlotWindow));
}
