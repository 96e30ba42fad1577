/*
 * Shows a document's live table as a grid and keeps the grid's size in step with it. An update
 * drops the document's table, looks it up again and sets the row and column counts from the
 * result. Painting and cell access use only the table held at that moment, which may have vanished
 * or changed size since the last update, so they check it again. Column widths are left to the
 * fitting object, which brackets each paint.
 */
#include "editor/TableDataWindows.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

CTableDataView::CTableDataView(CTableDataDoc& document, ITextMeasure* measure, int32_t fontSize)
    : m_document(document), m_tableFontSize(fontSize), m_fitting(measure)
{
    // The document keeps a plain pointer until the destructor removes it, so it must outlive the
    // view.
    m_document.AddView(this);
}

CTableDataView::~CTableDataView() { m_document.RemoveView(this); }

void CTableDataView::SetCountsFromTable(const CVarTable* table)
{
    SetColumnCount(table ? table->GetColumnCount() : 0);
    // One row more for the names: 5 records give 6 rows, and an empty table still shows its
    // header.
    SetRowCount(table ? table->GetRecordCount() + 1 : 0);
}

void CTableDataView::OnInitialUpdate()
{
    CTableView::OnInitialUpdate();
    SetInitialSizes(kDefaultRowHeight, kDefaultColumnWidth, m_tableFontSize);
    // The lookup comes before the sizing, which reads the current table and does nothing without
    // one.
    SetCountsFromTable(m_document.GetTable());
    AutoSizeAllColumns();
}

void CTableDataView::OnUpdate()
{
    // Read before the counts change: widths are fitted afresh only when columns appear in an empty
    // grid, so later updates keep widths already set.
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
    m_fitting.BeginPaint(*this);
    CTableView::OnDraw(canvas);
    if (!m_document.GetCurrentTable())
        canvas.DrawText(CPixelRect{kNoTableMargin, kNoTableMargin, kNoTableMargin + kNoTableWidth,
                                   kNoTableMargin + kDefaultRowHeight},
                        m_document.GetNoTableText(), ETextAlign::Left, EVerticalAlign::Bottom);
    m_fitting.EndPaint(*this);
}

bool CTableDataView::ModelHasCell(int32_t row, int32_t column) const
{
    const CVarTable* table = m_document.GetCurrentTable();
    // The last row equals the record count because row 0 is the header: with 5 records, rows 0 to
    // 5 exist.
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
    m_fitting.DrawCellText(canvas, rect, column, GetCellText(row, column));
}

void CTableDataView::AutoSizeColumn(int32_t column)
{
    const CVarTable* table = m_document.GetCurrentTable();
    ITextMeasure* measure = m_fitting.GetMeasure();
    // Both counts are checked, as the table may have gained or lost columns since the grid last
    // took its size.
    if (!measure || !table || column < 0 || column >= table->GetColumnCount() ||
        column >= GetColumnCount())
        return;
    m_fitting.FitToText(*this, column, measure->MeasureTextWidth(table->GetVariableName(column)));
}

void CTableDataView::AutoSizeAllColumns()
{
    m_fitting.Reset();
    for (int32_t column = 0; column < GetColumnCount(); ++column)
        AutoSizeColumn(column);
}
