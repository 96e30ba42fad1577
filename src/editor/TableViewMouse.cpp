// The mouse state machine of the grid view: selecting, dragging the selection and resizing rows
// and columns with the left button.

#include "editor/TableView.h"

#include <algorithm>
#include <climits>

namespace {
// A new row height or column width: the old one changed by the distance the mouse moved, at
// least 1.
int32_t ResizedSize(int32_t size, int32_t from, int32_t to)
{
    // Computed in 64 bits because the difference of two 32-bit positions can overflow. Size 20
    // dragged from 100 to 70 gives -10, which becomes 1.
    const int64_t resized = int64_t(size) + (int64_t(to) - from);
    return int32_t(std::clamp<int64_t>(resized, 1, INT32_MAX));
}
}  // namespace

// A hit in a margin has -1 for the coordinate it lacks: row 3 with column -1 is the margin of row
// 3, and -1 for both is the corner.
std::optional<CTableView::CHit> CTableView::HitTestForMouse(CPixelPoint point) const
{
    const auto cell = HitTestCell(point);
    if (!cell)
        return std::nullopt;
    EHitKind kind = EHitKind::Cell;
    if (cell->m_row == -1 && cell->m_column == -1)
        kind = EHitKind::Corner;
    else if (cell->m_column == -1)
        kind = EHitKind::RowMargin;
    else if (cell->m_row == -1)
        kind = EHitKind::ColumnMargin;
    return CHit{kind, *cell};
}

// While whole rows or columns are dragged, the coordinate across them stays at its start value, so
// a sideways movement of the mouse adds nothing to the distance OnLButtonUp works out.
void CTableView::RememberDragCell(CGridCell cell)
{
    m_dragRow = m_anchorRow == -1 ? m_dragStartRow : cell.m_row;
    m_dragColumn = m_anchorColumn == -1 ? m_dragStartColumn : cell.m_column;
}

void CTableView::OnLButtonDown(uint32_t, CPixelPoint point)
{
    InvalidateSelection();

    // Borders are tested before cells: a press close to a border would otherwise select or drag
    // the cell there instead of resizing.
    if (const auto border = HitTestBorder(point)) {
        m_mouseState = border->m_row != -1 ? ResizingRow : ResizingColumn;
        m_dragStartRow = border->m_row;
        m_dragStartColumn = border->m_column;
        m_startPoint = m_currentPoint = point;
        InvalidateResizeLine();
        return;
    }

    const auto hit = HitTestForMouse(point);
    if (!hit) {
        // A press outside the table drops the selection and starts no gesture.
        m_hasSelection = false;
        return;
    }
    const CGridCell cell = hit->m_cell;
    // A selected whole table cannot be dragged, so a press inside it starts a new selection like a
    // press on an unselected cell.
    const bool wholeTable = m_anchorRow == -1 && m_anchorColumn == -1;
    if (IsCellSelected(cell.m_row, cell.m_column) && !wholeTable) {
        InvalidateSelection();
        m_dragStartRow = m_dragRow = cell.m_row;
        m_dragStartColumn = m_dragColumn = cell.m_column;
        // An anchor row of -1 stands for whole columns and an anchor column of -1 for whole rows;
        // with both set the selection is a block of cells.
        m_mouseState = m_anchorRow == -1      ? DraggingColumns
                       : m_anchorColumn == -1 ? DraggingRows
                                              : DraggingCells;
        InvalidateDragFrame();
        return;
    }

    SetSelection(cell.m_row, cell.m_column);
    // The keys go on from the cell pressed (from the first cell of a row or column pressed in a
    // margin).
    m_current = {std::max(0, cell.m_row), std::max(0, cell.m_column)};
    // From here on the drag cell is the last cell the selection was extended to; moves and the
    // release compare against it to see whether anything changed.
    m_dragRow = cell.m_row;
    m_dragColumn = cell.m_column;
    switch (hit->m_kind) {
    case EHitKind::Corner: m_mouseState = CornerPressed; break;
    case EHitKind::ColumnMargin: m_mouseState = SelectingColumns; break;
    case EHitKind::RowMargin: m_mouseState = SelectingRows; break;
    case EHitKind::Cell: m_mouseState = SelectingCells; break;
    }
    InvalidateSelection();
}

void CTableView::OnMouseMove(uint32_t, CPixelPoint point)
{
    switch (m_mouseState) {
    case SelectingCells:
    case SelectingRows:
    case SelectingColumns: {
        const auto hit = HitTestForMouse(point);
        if (!hit)
            return;
        CGridCell target = hit->m_cell;
        if (m_mouseState == SelectingCells) {
            if (hit->m_kind != EHitKind::Cell || target == CGridCell{m_dragRow, m_dragColumn})
                return;
        } else if (m_mouseState == SelectingRows) {
            if ((hit->m_kind != EHitKind::Cell && hit->m_kind != EHitKind::RowMargin) ||
                target.m_row == m_dragRow)
                return;
            // Keeps the selection one of whole rows even when the mouse is over a cell instead of
            // the margin.
            target.m_column = -1;
        } else {
            if ((hit->m_kind != EHitKind::Cell && hit->m_kind != EHitKind::ColumnMargin) ||
                target.m_column == m_dragColumn)
                return;
            target.m_row = -1;
        }
        // The old area has to be invalidated before ExtendSelection changes it, the new one
        // afterwards.
        InvalidateSelection();
        ExtendSelection(target.m_row, target.m_column);
        m_dragRow = target.m_row;
        m_dragColumn = target.m_column;
        InvalidateSelection();
        return;
    }
    case DraggingCells:
    case DraggingRows:
    case DraggingColumns: {
        const auto hit = HitTestForMouse(point);
        if (!hit)
            return;
        // Whole rows may also be dropped on the row margin and whole columns on the column margin;
        // a block of cells needs a cell under the mouse.
        const bool onTarget =
            hit->m_kind == EHitKind::Cell ||
            (m_mouseState == DraggingRows && hit->m_kind == EHitKind::RowMargin) ||
            (m_mouseState == DraggingColumns && hit->m_kind == EHitKind::ColumnMargin);
        if (!onTarget || hit->m_cell == CGridCell{m_dragRow, m_dragColumn})
            return;
        // The frame is drawn from the drag cell, so its old place is invalidated before the cell
        // changes and its new place after.
        InvalidateDragFrame();
        RememberDragCell(hit->m_cell);
        InvalidateDragFrame();
        return;
    }
    case ResizingColumn:
    case ResizingRow:
        if (point == m_currentPoint)
            return;
        InvalidateResizeLine();
        m_currentPoint = point;
        InvalidateResizeLine();
        return;
    case Idle:
    case CornerPressed:
    case DraggingTable: return;
    }
}

void CTableView::OnLButtonUp(uint32_t keyFlags, CPixelPoint point)
{
    const auto hit = HitTestForMouse(point);
    switch (m_mouseState) {
    case SelectingCells:
        if (hit && hit->m_kind == EHitKind::Cell) {
            const CGridCell cell = hit->m_cell;
            // Released on the last recorded cell: this is offered as a click, and a handler that
            // returns true takes the selection away.
            if (cell == CGridCell{m_dragRow, m_dragColumn}) {
                if (OnCellClicked(cell.m_row, cell.m_column))
                    m_hasSelection = false;
            } else {
                // The button went up over a cell that no move had reported yet, so the selection
                // catches up here.
                ExtendSelection(cell.m_row, cell.m_column);
                m_dragRow = cell.m_row;
                m_dragColumn = cell.m_column;
            }
        }
        break;
    case SelectingRows:
        if (hit && (hit->m_kind == EHitKind::Cell || hit->m_kind == EHitKind::RowMargin) &&
            hit->m_cell.m_row != m_dragRow) {
            ExtendSelection(hit->m_cell.m_row, -1);
            m_dragRow = hit->m_cell.m_row;
            m_dragColumn = -1;
        }
        break;
    case SelectingColumns:
        if (hit && (hit->m_kind == EHitKind::Cell || hit->m_kind == EHitKind::ColumnMargin) &&
            hit->m_cell.m_column != m_dragColumn) {
            ExtendSelection(-1, hit->m_cell.m_column);
            m_dragRow = -1;
            m_dragColumn = hit->m_cell.m_column;
        }
        break;
    case DraggingCells:
    case DraggingRows:
    case DraggingColumns: {
        const bool onTarget =
            hit && (hit->m_kind == EHitKind::Cell ||
                    (m_mouseState == DraggingRows && hit->m_kind == EHitKind::RowMargin) ||
                    (m_mouseState == DraggingColumns && hit->m_kind == EHitKind::ColumnMargin));
        if (!onTarget)
            break;
        const CGridCell cell = hit->m_cell;
        // A release on the recorded drag cell is offered as a click first; if the handler takes
        // it, nothing is moved.
        if (cell == CGridCell{m_dragRow, m_dragColumn} && OnCellClicked(cell.m_row, cell.m_column))
            break;
        RememberDragCell(cell);
        // Distance from the pressed cell to the drop cell: whole rows pressed at row 2 and dropped
        // at row 5 give dr = 3 and dc = 0.
        const int32_t dr = m_dragRow - m_dragStartRow;
        const int32_t dc = m_dragColumn - m_dragStartColumn;
        if (CanMoveSelection(dr, dc))
            MoveSelection(keyFlags, dr, dc);
        break;
    }
    case ResizingColumn:
    case ResizingRow: FinishResize(point); break;
    case Idle:
    case CornerPressed:
    case DraggingTable: break;
    }
    if (m_window)
        m_window->InvalidateAll(true);
    // Reset last, since the switch above and FinishResize still read the state to know which
    // gesture is ending.
    m_mouseState = Idle;
}

// Finds the row or column being resized by probing kBorderReach before the start point, works out
// its new size from the mouse distance, and gives that size to the selected rows or columns as
// well if it is one of them.
void CTableView::FinishResize(CPixelPoint point)
{
    const bool columns = m_mouseState == ResizingColumn;
    // The row or column left of (above) the border where the resize started.
    const CPixelPoint probe =
        columns ? CPixelPoint{OffsetPixel(m_startPoint.x, -kBorderReach), m_startPoint.y}
                : CPixelPoint{m_startPoint.x, OffsetPixel(m_startPoint.y, -kBorderReach)};
    const auto cell = HitTestCell(probe);
    const int32_t resized = !cell ? -1 : columns ? cell->m_column : cell->m_row;
    // The leftmost (topmost) border has nothing before it.
    if (resized == -1)
        return;
    m_currentPoint = point;
    // One final size is computed, not a difference to add: with selected widths 50 and 80,
    // dragging the border of the first by 10 makes both 60.
    const int32_t size = columns ? ResizedSize(GetColumnWidth(resized), m_startPoint.x, point.x)
                                 : ResizedSize(GetRowHeight(resized), m_startPoint.y, point.y);
    const auto setSize = [&](int32_t index) {
        if (columns)
            SetColumnWidth(index, size);
        else
            SetRowHeight(index, size);
    };

    // A selection of whole columns (rows) that holds the resized one: all of them get the size.
    const int32_t count = columns ? m_columnCount : m_rowCount;
    const int32_t otherAnchor = columns ? m_anchorRow : m_anchorColumn;
    const int32_t anchor = columns ? m_anchorColumn : m_anchorRow;
    const int32_t extent = columns ? m_columnExtent : m_rowExtent;
    // otherAnchor is -1 for a selection of whole columns (rows), and also for the whole table,
    // which the next test tells apart.
    if (m_hasSelection && otherAnchor == -1) {
        if (anchor == -1) {
            for (int32_t i = 0; i < count; ++i)
                setSize(i);
            return;
        }
        // The extent is negative when the selection grew towards the start: anchor 5 with extent
        // -2 covers 3 to 5. Both ends are then kept inside the table.
        const int32_t first = std::max(0, std::min(anchor, anchor + extent));
        const int32_t last = std::min(count - 1, std::max(anchor, anchor + extent));
        if (resized >= first && resized <= last) {
            for (int32_t i = first; i <= last; ++i)
                setSize(i);
            return;
        }
    }
    setSize(resized);
}

void CTableView::OnLButtonDblClk(uint32_t keyFlags, CPixelPoint point)
{
    const auto cell = HitTestCell(point);
    // Just the upper bounds are tested, so a double click in a margin is passed on with -1 for the
    // row or column.
    if (cell && cell->m_row < m_rowCount && cell->m_column < m_columnCount)
        OnCellDoubleClicked(keyFlags, cell->m_row, cell->m_column);
}

// During a resize the cursor follows the state and not the position, so it stays the same when the
// mouse leaves the border. The other gestures show the arrow even over a border.
EGridCursor CTableView::GetCursor(CPixelPoint point) const
{
    if (m_mouseState == ResizingColumn)
        return EGridCursor::ResizeColumn;
    if (m_mouseState == ResizingRow)
        return EGridCursor::ResizeRow;
    if (m_mouseState == Idle) {
        if (const auto border = HitTestBorder(point))
            return border->m_column != -1 ? EGridCursor::ResizeColumn : EGridCursor::ResizeRow;
    }
    return EGridCursor::Arrow;
}
