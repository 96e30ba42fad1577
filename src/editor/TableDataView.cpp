#include "editor/TableDataWindows.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "treatment/geometry/PixelGeometry.h"

CTableDataView::CTableDataView(CTableDataDoc& document, ITextMeasure* measure,
                               int32_t fontSize)
    : m_document(document), m_measure(measure), m_tableFontSize(fontSize)
{
    m_document.AddView(this);
}

CTableDataView::~CTableDataView()
{
    m_document.RemoveView(this);
}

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
    CTableView::OnDraw(canvas);
    if (!m_document.GetCurrentTable())
        canvas.DrawText(CPixelRect{kNoTableMargin, kNoTableMargin, kNoTableMargin + kNoTableWidth,
                                   kNoTableMargin + kDefaultRowHeight},
                        m_document.GetNoTableText(), ETextAlign::Left, EVerticalAlign::Bottom);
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
}

void CTableDataView::AutoSizeColumn(int32_t column)
{
    const CVarTable* table = m_document.GetCurrentTable();
    if (!m_measure || !table || column < 0 || column >= table->GetColumnCount() ||
        column >= GetColumnCount())
        return;
    const int32_t width =
        TruncToPixel(m_measure->MeasureTextWidth(table->GetVariableName(column)) * 1.05 + 6);
    if (width > GetDefaultColumnWidth())
        SetColumnWidth(column, width);
}

void CTableDataView::AutoSizeAllColumns()
{
    for (int32_t column = 0; column < GetColumnCount(); ++column)
        AutoSizeColumn(column);
}
