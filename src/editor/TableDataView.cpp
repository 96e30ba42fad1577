#include "editor/TableDataWindows.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "treatment/geometry/PixelGeometry.h"

#include <algorithm>

namespace {

// The width of a column that shows a text of that width: a little more, and a margin.
int32_t ColumnWidthFor(int32_t textWidth) { return TruncToPixel(textWidth * 1.05 + 6); }

}  // namespace

CTableDataView::CTableDataView(CTableDataDoc& document, ITextMeasure* measure, int32_t fontSize)
    : m_document(document), m_measure(measure), m_tableFontSize(fontSize)
{
    m_document.AddView(this);
}

CTableDataView::~CTableDataView() { m_document.RemoveView(this); }

void CTableDataView::SetCountsFromTable(const CVarTable* table)
{
    SetColumnCount(table ? table->GetColumnCount() : 0);
    SetRowCount(table ? table->GetRecordCount() + 1 : 0);
}

void CTableDataView::OnInitialUpdate()
{
    CTableView::OnInitialUpdate();
    SetInitialSizes(kDefaultRowHeight, kDefaultColumnWidth, m_tableFontSize);
    SetCountsFromTable(m_document.GetTable());
    AutoSizeAllColumns();
}

void CTableDataView::OnUpdate()
{
    const bool hadColumns = GetColumnCount() > 0;
    m_document.ResetTable();
    const CVarTable* table = m_document.GetTable();
    SetCountsFromTable(table);
    if (table && !hadColumns)
        AutoSizeAllColumns();
    CTableView::OnUpdate();
}

void CTableDataView::OnDraw(CGridCanvas& canvas)
{
    if (!m_document.GetCurrentTable()) {
        SetRowCount(0);
        SetColumnCount(0);
    }
    m_neededWidths.assign(size_t(std::max(0, GetColumnCount())), 0);
    CTableView::OnDraw(canvas);
    if (!m_document.GetCurrentTable())
        canvas.DrawText(CPixelRect{kNoTableMargin, kNoTableMargin, kNoTableMargin + kNoTableWidth,
                                   kNoTableMargin + kDefaultRowHeight},
                        m_document.GetNoTableText(), ETextAlign::Left, EVerticalAlign::Bottom);
    WidenColumnsForDrawnTexts();
}

void CTableDataView::WidenColumnsForDrawnTexts()
{
    bool widened = false;
    const int32_t columns = std::min(GetColumnCount(), int32_t(m_neededWidths.size()));
    for (int32_t column = 0; column < columns; ++column) {
        const int32_t needed = m_neededWidths[size_t(column)];
        if (needed > GetColumnWidth(column) && FollowsItsTexts(column)) {
            FitColumn(column, needed);
            widened = true;
        }
    }
    m_neededWidths.clear();
    if (widened)
        Redraw();
}

void CTableDataView::FitColumn(int32_t column, int32_t width)
{
    if (size_t(column) >= m_fittedWidths.size())
        m_fittedWidths.resize(size_t(column) + 1, 0);
    m_fittedWidths[size_t(column)] = width;
    SetColumnWidth(column, width);
}

bool CTableDataView::FollowsItsTexts(int32_t column) const
{
    const int32_t given =
        size_t(column) < m_fittedWidths.size() ? m_fittedWidths[size_t(column)] : 0;
    return GetColumnWidth(column) == (given > 0 ? given : GetDefaultColumnWidth());
}

bool CTableDataView::ModelHasCell(int32_t row, int32_t column) const
{
    const CVarTable* table = m_document.GetCurrentTable();
    return table && row >= 0 && column >= 0 && column < table->GetColumnCount() &&
           row <= table->GetRecordCount();
}

std::string CTableDataView::GetCellText(int32_t row, int32_t column) const
{
    if (!ModelHasCell(row, column))
        return {};
    const CVarTable* table = m_document.GetCurrentTable();
    if (row == 0)
        return table->GetVariableName(column);
    return table->GetValueCell(column, row - 1)->GetFileText();
}

void CTableDataView::DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                              int32_t column)
{
    const std::string text = GetCellText(row, column);
    // Centred when it fits, else from the left edge.
    const int32_t width = m_measure ? m_measure->MeasureTextWidth(text) : 0;
    const ETextAlign align =
        width < int64_t(rect.right) - rect.left ? ETextAlign::Center : ETextAlign::Left;
    canvas.DrawText(rect, text, align, EVerticalAlign::Bottom);
    // What the column needs for this text; the paint widens it when it is done.
    if (size_t(column) < m_neededWidths.size() && m_measure)
        m_neededWidths[size_t(column)] =
            std::max(m_neededWidths[size_t(column)], ColumnWidthFor(width));
}

void CTableDataView::AutoSizeColumn(int32_t column)
{
    const CVarTable* table = m_document.GetCurrentTable();
    if (!m_measure || !table || column < 0 || column >= table->GetColumnCount() ||
        column >= GetColumnCount())
        return;
    const int32_t width =
        ColumnWidthFor(m_measure->MeasureTextWidth(table->GetVariableName(column)));
    if (width > GetDefaultColumnWidth())
        FitColumn(column, width);
}

void CTableDataView::AutoSizeAllColumns()
{
    m_fittedWidths.clear();
    for (int32_t column = 0; column < GetColumnCount(); ++column)
        AutoSizeColumn(column);
}
