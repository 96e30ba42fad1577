/*
 * Collects the width each column needs while a grid is painted and applies it afterwards.
 * BeginPaint sets the notes to zero, DrawCellText raises them and EndPaint compares them with the
 * view's widths, so the three have to run in that order. The widths handed out are kept apart from
 * the notes, because later paints need them to decide whether a column may still be changed.
 */
#include "editor/ColumnFit.h"

#include "editor/TableView.h"

#include <algorithm>

int32_t ColumnWidthForText(int32_t textWidth) { return TruncToPixel(textWidth * 1.05 + 6); }

void CColumnFitting::BeginPaint(const CTableView& view)
{
    m_neededWidths.assign(size_t(std::max(0, view.GetColumnCount())), 0);
}

void CColumnFitting::DrawCellText(CGridCanvas& canvas, const CPixelRect& rect, int32_t column,
                                  const std::string& text)
{
    const int32_t width = m_measure ? m_measure->MeasureTextWidth(text) : 0;
    // A text exactly as wide as its cell is drawn from the left. Without a measure the width
    // counts as 0.
    const ETextAlign align =
        width < int64_t(rect.right) - rect.left ? ETextAlign::Center : ETextAlign::Left;
    canvas.DrawText(rect, text, align, EVerticalAlign::Bottom);
    // What the column needs for this text; the paint widens it when it is done.
    if (m_measure && column >= 0 && size_t(column) < m_neededWidths.size())
        m_neededWidths[size_t(column)] =
            std::max(m_neededWidths[size_t(column)], ColumnWidthForText(width));
}

void CColumnFitting::EndPaint(CTableView& view)
{
    bool widened = false;
    const int32_t columns = std::min(view.GetColumnCount(), int32_t(m_neededWidths.size()));
    for (int32_t column = 0; column < columns; ++column) {
        const int32_t needed = m_neededWidths[size_t(column)];
        if (needed > view.GetColumnWidth(column) && FollowsItsTexts(view, column)) {
            Fit(view, column, needed);
            widened = true;
        }
    }
    m_neededWidths.clear();
    if (widened)
        view.Redraw();
}

void CColumnFitting::FitToText(CTableView& view, int32_t column, int32_t textWidth)
{
    const int32_t width = ColumnWidthForText(textWidth);
    // Unlike EndPaint, this does not ask whether the width was changed by hand.
    if (width > view.GetDefaultColumnWidth())
        Fit(view, column, width);
}

void CColumnFitting::Fit(CTableView& view, int32_t column, int32_t width)
{
    if (size_t(column) >= m_fittedWidths.size())
        m_fittedWidths.resize(size_t(column) + 1, 0);
    m_fittedWidths[size_t(column)] = width;
    view.SetColumnWidth(column, width);
}

bool CColumnFitting::FollowsItsTexts(const CTableView& view, int32_t column) const
{
    const int32_t given =
        size_t(column) < m_fittedWidths.size() ? m_fittedWidths[size_t(column)] : 0;
    // With a default of 80 and a fitted width of 111, a column dragged to 150 no longer matches
    // and is left alone.
    return view.GetColumnWidth(column) == (given > 0 ? given : view.GetDefaultColumnWidth());
}
