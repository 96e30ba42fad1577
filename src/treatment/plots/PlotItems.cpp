/*
 * Builds, copies and clears plot items and creates them from their text keywords. Each kind's copy
 * takes the shared item part first, which drops the compiled forms and copies the children, and
 * then its settings struct as a whole. Cloning runs through the same copy, so a field added to a
 * settings struct is copied without further code, while a member added to an item class is not.
 * Questions about inputs and buttons are handed to the children, where a plot input gives its own
 * fixed answer.
 */
#include "treatment/plots/PlotItems.h"

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableCursor.h"

#include <utility>

VX_IMPLEMENT_CLASS(EEXPlotItem, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXPlotAxis, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotGraph, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotInput, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotLine, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotPie, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotPoint, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotRect, EEXPlotItem)
VX_IMPLEMENT_CLASS(EEXPlotText, EEXPlotItem)

// ---- EEXPlotItem --------------------------------------------------------------------------------

EEXPlotItem::EEXPlotItem() { Init(); }

EEXPlotItem::~EEXPlotItem() = default;

EEXPlotItem* EEXPlotItem::Clone() const { return ClonePlotItem(*this); }

// Clone and Clear are both virtual, so the copy has the kind of this item and a plot input also
// loses its checkers and programs. The unique_ptr frees the copy if clearing throws.
EEXPlotItem* EEXPlotItem::CloneWithoutChildren() const
{
    std::unique_ptr<EEXPlotItem> copy(Clone());
    copy->Clear();
    return copy.release();
}

// The name, the display condition and the settings stay, which CloneWithoutChildren relies on.
void EEXPlotItem::Clear()
{
    m_children.DeleteAll();
    ReleasePrecompiled();
}

void EEXPlotItem::CopyFrom(const EEXPlotItem& source)
{
    if (&source == this)
        return;
    // Virtual, so the forms of the derived kind go too, before its settings are replaced. No
    // compiled form may outlive the text it was made from.
    ReleasePrecompiled();
    EEXStageTreeItem::CopyFrom(source);
    m_name = source.m_name;
    displaycondition = source.displaycondition;
    m_children.CopyFrom(source.m_children);
}

bool EEXPlotItem::HasInput() const { return m_children.HasInput(); }

bool EEXPlotItem::HasEndingButton() const { return m_children.HasEndingButton(); }

// A graph with two plot inputs as children gives 2, since each input answers 1 whatever it
// contains.
int32_t EEXPlotItem::CountEndingButtons() const { return m_children.CountEndingButtons(); }

bool EEXPlotItem::HasNoRecordButton() const { return m_children.HasNoRecordButton(); }

// ---- The kinds ----------------------------------------------------------------------------------

void EEXPlotAxis::CopyFrom(const EEXPlotAxis& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    // The cast limits the assignment to the settings base; the item classes themselves cannot be
    // assigned.
    static_cast<CPlotAxisSettings&>(*this) = source;
}

EEXPlotGraph::EEXPlotGraph() = default;

EEXPlotGraph::~EEXPlotGraph() = default;

void EEXPlotGraph::CopyFrom(const EEXPlotGraph& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotGraphSettings&>(*this) = source;
}

void EEXPlotInput::Clear()
{
    EEXPlotItem::Clear();
    m_checkers.DeleteAll();
    m_programs.DeleteAll();
}

void EEXPlotInput::CopyFrom(const EEXPlotInput& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotInputSettings&>(*this) = source;
    // Held outside m_children, so the item part does not copy them.
    m_checkers.CopyFrom(source.m_checkers);
    m_programs.CopyFrom(source.m_programs);
}

void EEXPlotLine::CopyFrom(const EEXPlotLine& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotLineSettings&>(*this) = source;
}

void EEXPlotPie::CopyFrom(const EEXPlotPie& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotPieSettings&>(*this) = source;
}

void EEXPlotPoint::CopyFrom(const EEXPlotPoint& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotPointSettings&>(*this) = source;
}

void EEXPlotRect::CopyFrom(const EEXPlotRect& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotRectSettings&>(*this) = source;
}

void EEXPlotText::CopyFrom(const EEXPlotText& source)
{
    if (&source == this)
        return;
    EEXPlotItem::CopyFrom(source);
    static_cast<CPlotTextSettings&>(*this) = source;
}

// ---- CreatePlotItemByKeyword --------------------------------------------------------------------

namespace {
// Gives every kind a maker of the same function type, so that the table below can hold them all.
template <class T>
std::unique_ptr<EEXPlotItem> MakePlotItem()
{
    return std::make_unique<T>();
}
}  // namespace

std::unique_ptr<EEXPlotItem> CreatePlotItemByKeyword(const std::string& keyword)
{
    // A new kind needs a row here to be found by its keyword. The comparison is case-sensitive.
    static const std::pair<const char*, std::unique_ptr<EEXPlotItem> (*)()> kKinds[] = {
        {"plotaxis", &MakePlotItem<EEXPlotAxis>},   {"plotgraph", &MakePlotItem<EEXPlotGraph>},
        {"plotinput", &MakePlotItem<EEXPlotInput>}, {"plotline", &MakePlotItem<EEXPlotLine>},
        {"plotpie", &MakePlotItem<EEXPlotPie>},     {"plotpoint", &MakePlotItem<EEXPlotPoint>},
        {"plotrect", &MakePlotItem<EEXPlotRect>},   {"plottext", &MakePlotItem<EEXPlotText>},
    };
    for (const auto& [name, make] : kKinds)
        if (keyword == name)
            return make();
    // Also reached for "plotitem", which has no row.
    return nullptr;
}
