// The keyboard of the grid view: the current cell moved by the arrow keys, Home and End, the
// selection extended with Shift, Enter and Space on the current cell.

#include "editor/TableView.h"

#include <algorithm>

// The stored cell may lie outside a table that has shrunk since, so the range is applied at each
// read: with 5 rows a stored row 9 reads as 4, and an empty table reads as cell 0, 0.
CGridCell CTableView::GetCurrentCell() const
{
    return {std::clamp(m_current.m_row, 0, std::max(0, m_rowCount - 1)),
            std::clamp(m_current.m_column, 0, std::max(0, m_columnCount - 1))};
}

// -1 leaves that coordinate as it is. Nothing is clamped here; GetCurrentCell does that on
// reading.
void CTableView::SetCurrentCell(int32_t row, int32_t column)
{
    if (row != -1)
        m_current.m_row = row;
    if (column != -1)
        m_current.m_column = column;
}

// Starts from a cell already in range, so one bound per arrow key is enough. The caller must have
// ruled out an empty table, whose last row would be -1.
CGridCell CTableView::KeyTarget(EGridKey key, uint32_t keyFlags) const
{
    const bool control = (keyFlags & MouseKeyControl) != 0;
    const int32_t lastRow = m_rowCount - 1, lastColumn = m_columnCount - 1;
    CGridCell cell = GetCurrentCell();
    switch (key) {
    case EGridKey::Left: cell.m_column = std::max(0, cell.m_column - 1); break;
    case EGridKey::Right: cell.m_column = std::min(lastColumn, cell.m_column + 1); break;
    case EGridKey::Up: cell.m_row = std::max(0, cell.m_row - 1); break;
    case EGridKey::Down: cell.m_row = std::min(lastRow, cell.m_row + 1); break;
    case EGridKey::Home: cell = {control ? 0 : cell.m_row, 0}; break;
    case EGridKey::End: cell = {control ? lastRow : cell.m_row, lastColumn}; break;
    case EGridKey::Enter:
    case EGridKey::Space: break;
    }
    return cell;
}

bool CTableView::OnKeyDown(EGridKey key, uint32_t keyFlags)
{
    // A mouse gesture in progress relies on the anchor and drag cells, so keys are refused until
    // the state is Idle again.
    if (m_rowCount <= 0 || m_columnCount <= 0 || m_mouseState != Idle)
        return false;
    const CGridCell current = GetCurrentCell();
    if (key == EGridKey::Enter) {
        OnCellDoubleClicked(MouseKeyNone, current.m_row, current.m_column);
        return true;
    }
    if (key == EGridKey::Space)
        return OnSpace(current.m_row, current.m_column);

    const CGridCell target = KeyTarget(key, keyFlags);
    // Called before and after the change, so that both the old and the new area are repainted.
    InvalidateSelection();
    if ((keyFlags & MouseKeyShift) == 0) {
        SetSelection(target.m_row, target.m_column);
    } else {
        // Makes the cell being left the anchor from which the selection then grows.
        if (!m_hasSelection)
            SetSelection(current.m_row, current.m_column);
        // Whole rows stay whole rows, whole columns whole columns; everything stays everything.
        if (m_anchorRow != -1 || m_anchorColumn != -1)
            ExtendSelection(m_anchorRow == -1 ? -1 : target.m_row,
                            m_anchorColumn == -1 ? -1 : target.m_column);
    }
    m_current = target;
    InvalidateSelection();
    return true;
}

bool CTableView::OnSpace(int32_t, int32_t) { return false; }
