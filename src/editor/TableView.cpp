/*
 * Lays out the grid from two arrays of line sizes, finds what lies under a point, keeps and moves
 * the rectangular selection, and paints the result. Row heights and column widths are the source:
 * each change of a size or a count runs through ComputePositions, which rebuilds the grid line
 * positions, and then UpdateScrollSizes, which notifies the window. Hit tests, cell rectangles and
 * drawing read only those positions, so the size array, the line count and the position array of a
 * direction must agree before any of them runs. The selection is stored as cell numbers and turned
 * into pixels on demand, for painting as well as for invalidating. Cell contents are reached
 * solely through the virtual hooks.
 */
#include "editor/TableView.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// The rectangle covering both.
CPixelRect UnionRect(const CPixelRect& a, const CPixelRect& b)
{
    // The corners may come in either order, so callers can pass the two ends of a selection
    // without sorting them. An empty rectangle is not left out: {0, 0, 0, 0} would stretch the
    // result to the origin.
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool IsRectEmpty(const CPixelRect& rect)
{
    // Reversed edges count as empty too. DrawSelection relies on this when it shrinks a frame by 2
    // pixels on each side and the edges cross.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool RectsMeet(const CPixelRect& a, const CPixelRect& b)
{
    // Strict comparisons: rectangles that only share an edge do not meet (right 20 against left 20
    // gives 20 < 20), and an empty rectangle meets nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool IsInSpan(int32_t value, int32_t anchor, int32_t extent)
{
    // Summed in 64 bits so that anchor + extent cannot overflow. The extent may be negative and
    // both ends belong to the span: anchor 5 with extent -2 covers 3 to 5.
    const int64_t other = int64_t(anchor) + extent;
    return value >= std::min<int64_t>(anchor, other) && value <= std::max<int64_t>(anchor, other);
}

// The positions of the grid lines from the margin and the sizes.
void ComputePositions(int32_t margin, const CArray<int32_t>& sizes, CArray<int32_t>& positions)
{
    const int32_t count = sizes.GetSize();
    // One entry more than there are sizes, so even an empty table has entry 0 and its bottom and
    // right lines can be read. Margin 9 with sizes 18 and 18 gives 9, 27, 45.
    positions.SetSize(count + 1);
    // Fetched after SetSize, because resizing may move the array's storage.
    int32_t* out = positions.GetData();
    const int32_t* in = sizes.GetData();
    out[0] = margin;
    for (int32_t i = 0; i < count; ++i)
        out[i + 1] = OffsetPixel(out[i], in[i]);
}

int32_t ScaledSize(int32_t size, double factor) { return TruncToPixel(size * factor); }

// Rows and columns alike ("lines"): the sizes of one direction and their number.

// Sets the number of lines; new lines get the default size.
void ResizeLines(CArray<int32_t>& sizes, int32_t& lineCount, int32_t count, int32_t defaultSize)
{
    sizes.SetSize(count);
    // lineCount still holds the old number here, which is why it is updated last. Growing from 3
    // to 5 fills entries 3 and 4; shrinking from 5 to 3 starts the fill at the end and writes
    // nothing.
    std::fill(sizes.begin() + std::min(lineCount, count), sizes.end(), defaultSize);
    lineCount = count;
}

// Inserts count lines at position (0 .. number of lines). Each new line repeats the line count
// places before it, or the line just before it when there are not so many: it takes its size,
// and repeat(source, new line) is called once the number of lines is the new one. Lines
// inserted at position 0 have no line before them: they keep the default size.
template <class Repeat>
void InsertLines(CArray<int32_t>& sizes, int32_t& lineCount, int32_t position, int32_t count,
                 int32_t defaultSize, Repeat repeat)
{
    // Checked before anything changes, so a throw leaves sizes and count as they were. The limit
    // of INT32_MAX - 1 leaves room for the extra closing entry in the positions array, and the
    // 64-bit sum keeps the check itself from overflowing.
    if (position < 0 || position > lineCount || count < 0 ||
        int64_t(lineCount) + count > INT32_MAX - 1)
        throw CInvalidArgException();
    // Comes after the check, so an invalid position throws even when nothing is to be inserted.
    if (count == 0)
        return;
    sizes.InsertAt(position, defaultSize, count);
    lineCount += count;
    if (position == 0)
        return;
    for (int32_t i = position; i < position + count; ++i) {
        const int32_t source = i - count >= 0 ? i - count : i - 1;
        sizes[i] = sizes[source];
        repeat(source, i);
    }
}
}  // namespace

CTableView::CTableView()
{
    m_font = {kFontFace, -m_fontSize, CGridFont::Normal};
    // Both position arrays are built before UpdateScrollSizes, which reads the last entry of each.
    // UpdateRowPositions would not do here: it sets the scroll sizes at once, while the column
    // positions are still empty.
    ComputePositions(m_topMargin, m_rowHeights, m_rowPositions);
    ComputePositions(m_leftMargin, m_columnWidths, m_columnPositions);
    UpdateScrollSizes();
}

CTableView::~CTableView() = default;

void CTableView::OnInitialUpdate()
{
    // These values last only until the next UpdateScrollSizes, which overwrites all three from the
    // geometry.
    m_totalSize = {100, 100};
    m_pageSize = {10, 10};
    m_lineSize = {1, 1};
    if (m_window)
        m_window->OnScrollSizesChanged();
}

void CTableView::OnUpdate()
{
    if (m_window)
        m_window->InvalidateAll(true);
}

// Goes through the virtual OnUpdate, so a derived view's override of it runs here as well.
void CTableView::UpdateAllViews() { OnUpdate(); }

void CTableView::Redraw()
{
    if (m_window)
        m_window->InvalidateAll(false);
}

// Geometry.

void CTableView::UpdateRowPositions()
{
    // Call this only once m_rowHeights and m_rowCount both have their new values:
    // UpdateScrollSizes looks up the bottom line at index m_rowCount.
    ComputePositions(m_topMargin, m_rowHeights, m_rowPositions);
    UpdateScrollSizes();
}

void CTableView::UpdateColumnPositions()
{
    ComputePositions(m_leftMargin, m_columnWidths, m_columnPositions);
    UpdateScrollSizes();
}

void CTableView::UpdateScrollSizes()
{
    m_totalSize = {OffsetPixel(GetRightLine(), 3), OffsetPixel(GetBottomLine(), 3)};
    m_pageSize = {ScaledSize(m_defaultColumnWidth, 5), ScaledSize(m_defaultRowHeight, 10)};
    m_lineSize = {m_defaultColumnWidth, m_defaultRowHeight};
    // Notified last, so the window finds all three sizes already up to date when it asks for them.
    if (m_window)
        m_window->OnScrollSizesChanged();
}

void CTableView::SetInitialSizes(int32_t rowHeight, int32_t columnWidth, int32_t fontSize)
{
    SetDefaultRowHeight(rowHeight);
    SetDefaultColumnWidth(columnWidth);
    SetAllRowHeights(rowHeight);
    SetAllColumnWidths(columnWidth);
    // Has to come last, since it scales the sizes set above by fontSize over the current font
    // size. With the initial font size of 12, a row height of 18 and a fontSize of 10 end up as
    // 15.
    SetFontSize(fontSize);
}

void CTableView::SetFontSize(int32_t size)
{
    // The sizes are scaled by the ratio of the sizes: a size of 0 would make every size 0 and
    // the next change divide by it.
    if (size < 1)
        return;
    // Taken before m_fontSize is overwritten. The cast avoids integer division, which would turn
    // 10 / 12 into 0.
    const double factor = double(size) / m_fontSize;
    m_fontSize = size;
    m_defaultRowHeight = ScaledSize(m_defaultRowHeight, factor);
    m_defaultColumnWidth = ScaledSize(m_defaultColumnWidth, factor);
    // Scales each stored height rather than resetting it to the default, so rows sized
    // individually keep their proportions, apart from truncation: 18 at 13 / 12 is 19.5 and
    // becomes 19.
    for (int32_t& height : m_rowHeights)
        height = ScaledSize(height, factor);
    for (int32_t& width : m_columnWidths)
        width = ScaledSize(width, factor);
    UpdateRowPositions();
    UpdateColumnPositions();
    m_font = {kFontFace, -m_fontSize, CGridFont::Normal};
}

void CTableView::DropSelectionBeyondRows()
{
    // Either end can be the far one, as the extent has a sign. Cut to 4 rows, anchor 5 with extent
    // -3 fails on the anchor, and anchor 2 with extent 3 fails on the sum. A whole-column
    // selection (anchor row -1, extent 0) passes for every count.
    if (m_anchorRow >= m_rowCount || int64_t(m_anchorRow) + m_rowExtent >= m_rowCount)
        m_hasSelection = false;
}

void CTableView::DropSelectionBeyondColumns()
{
    if (m_anchorColumn >= m_columnCount ||
        int64_t(m_anchorColumn) + m_columnExtent >= m_columnCount)
        m_hasSelection = false;
}

void CTableView::SetRowCount(int32_t count)
{
    if (count == m_rowCount)
        return;
    ResizeLines(m_rowHeights, m_rowCount, count, m_defaultRowHeight);
    // Needs the new count, which ResizeLines has just stored. No repaint is requested in this
    // method; the window hears only of the new scroll sizes.
    DropSelectionBeyondRows();
    UpdateRowPositions();
}

void CTableView::SetColumnCount(int32_t count)
{
    if (count == m_columnCount)
        return;
    ResizeLines(m_columnWidths, m_columnCount, count, m_defaultColumnWidth);
    DropSelectionBeyondColumns();
    UpdateColumnPositions();
}

void CTableView::InsertRows(int32_t position, int32_t count)
{
    // The MoveCells calls run while m_rowCount is already the new count but m_rowPositions is
    // still the old array, so an override must not ask for cell rectangles or pixel positions. The
    // key flags are 0, as no mouse action is behind the copy.
    InsertLines(m_rowHeights, m_rowCount, position, count, m_defaultRowHeight,
                [&](int32_t source, int32_t row) {
                    for (int32_t c = 0; c < m_columnCount; ++c)
                        MoveCells(0, source, c, row, c);
                });
    DropSelectionBeyondRows();
    UpdateRowPositions();
    UpdateAllViews();
}

void CTableView::InsertColumns(int32_t position, int32_t count)
{
    // Mirrors InsertRows: for each new column the cells are handed over from the top row down,
    // before the column positions are rebuilt.
    InsertLines(m_columnWidths, m_columnCount, position, count, m_defaultColumnWidth,
                [&](int32_t source, int32_t column) {
                    for (int32_t r = 0; r < m_rowCount; ++r)
                        MoveCells(0, r, source, r, column);
                });
    DropSelectionBeyondColumns();
    UpdateColumnPositions();
    UpdateAllViews();
}

void CTableView::RemoveRows(int32_t position, int32_t count)
{
    // Done first, so that if it throws, the count and the selection are untouched. The count must
    // follow before UpdateRowPositions, which indexes by it.
    m_rowHeights.RemoveAt(position, count);
    m_rowCount -= count;
    m_hasSelection = false;
    UpdateRowPositions();
}

void CTableView::RemoveColumns(int32_t position, int32_t count)
{
    m_columnWidths.RemoveAt(position, count);
    m_columnCount -= count;
    m_hasSelection = false;
    UpdateColumnPositions();
}

void CTableView::SetRowHeight(int32_t row, int32_t height)
{
    // Every call rebuilds all row positions and notifies the window; to change many rows,
    // SetRowHeights does it with one rebuild.
    m_rowHeights.SetAt(row, height);
    UpdateRowPositions();
}

void CTableView::SetColumnWidth(int32_t column, int32_t width)
{
    m_columnWidths.SetAt(column, width);
    UpdateColumnPositions();
}

void CTableView::SetAllRowHeights(int32_t height)
{
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), height);
    UpdateRowPositions();
}

void CTableView::SetAllColumnWidths(int32_t width)
{
    std::fill(m_columnWidths.begin(), m_columnWidths.end(), width);
    UpdateColumnPositions();
}

void CTableView::SetDefaultRowHeight(int32_t height) { m_defaultRowHeight = height; }

void CTableView::SetDefaultColumnWidth(int32_t width) { m_defaultColumnWidth = width; }

int32_t CTableView::GetRowCount() const { return m_rowCount; }

int32_t CTableView::GetColumnCount() const { return m_columnCount; }

int32_t CTableView::GetRowHeight(int32_t row) const { return m_rowHeights[row]; }

int32_t CTableView::GetColumnWidth(int32_t column) const { return m_columnWidths[column]; }

void CTableView::GetRowHeights(CArray<int32_t>& heights) const { heights.Copy(m_rowHeights); }

void CTableView::GetColumnWidths(CArray<int32_t>& widths) const { widths.Copy(m_columnWidths); }

void CTableView::SetRowHeights(const CArray<int32_t>& heights)
{
    // An array of another length would break the rule that there is one height per row, on which
    // every lookup by m_rowCount depends. The positions are rebuilt in either case.
    if (heights.GetSize() == m_rowCount)
        m_rowHeights.Copy(heights);
    UpdateRowPositions();
}

void CTableView::SetColumnWidths(const CArray<int32_t>& widths)
{
    if (widths.GetSize() == m_columnCount)
        m_columnWidths.Copy(widths);
    UpdateColumnPositions();
}

CPixelRect CTableView::GetCellRect(int32_t row, int32_t column) const
{
    // Needs a row and column inside the table, because the entry after each is read too. With
    // default sizes, cell (0, 0) is {10, 10, 97, 27}: one pixel in from the lines at 9, and ending
    // at the lines at 97 and 27, which are not part of it.
    return {OffsetPixel(m_columnPositions[column], 1), OffsetPixel(m_rowPositions[row], 1),
            m_columnPositions[column + 1], m_rowPositions[row + 1]};
}

// Hit tests.

CPixelPoint CTableView::ToLogical(CPixelPoint point) const
{
    // Without a window there is no scrolling, so client and logical coordinates coincide.
    if (!m_window)
        return point;
    const CPixelPoint scroll = m_window->GetScrollPosition();
    return {OffsetPixel(point.x, scroll.x), OffsetPixel(point.y, scroll.y)};
}

std::optional<CGridCell> CTableView::HitTestLogical(CPixelPoint p) const
{
    // Also guarantees that both scans below find a line: the point is at most at the last one, so
    // the highest result is count - 1. An empty table yields nothing but margin and corner hits.
    if (p.x < 0 || p.y < 0 || p.x > GetRightLine() || p.y > GetBottomLine())
        return std::nullopt;
    // The first line at or below the point closes the row above it; a scan, as sizes set from
    // outside need not be positive.
    CGridCell cell;
    for (int32_t i = 0; i <= m_rowCount; ++i) {
        if (p.y <= m_rowPositions[i]) {
            cell.m_row = i - 1;
            break;
        }
    }
    for (int32_t i = 0; i <= m_columnCount; ++i) {
        if (p.x <= m_columnPositions[i]) {
            cell.m_column = i - 1;
            break;
        }
    }
    return cell;
}

std::optional<CGridCell> CTableView::HitTestCell(CPixelPoint point) const
{
    return HitTestLogical(ToLogical(point));
}

std::optional<CGridCell> CTableView::HitTestInnerCell(CPixelPoint point) const
{
    const auto cell = HitTestCell(point);
    if (!cell || cell->m_row < 0 || cell->m_column < 0)
        return std::nullopt;
    return cell;
}

std::optional<int32_t> CTableView::HitTestRowMargin(CPixelPoint point) const
{
    const auto cell = HitTestCell(point);
    // The corner (-1, -1) is refused here and in HitTestColumnMargin, so it belongs to neither
    // margin.
    if (!cell || cell->m_column != -1 || cell->m_row == -1)
        return std::nullopt;
    return cell->m_row;
}

std::optional<int32_t> CTableView::HitTestColumnMargin(CPixelPoint point) const
{
    const auto cell = HitTestCell(point);
    if (!cell || cell->m_row != -1 || cell->m_column == -1)
        return std::nullopt;
    return cell->m_column;
}

std::optional<CGridBorder> CTableView::HitTestBorder(CPixelPoint point) const
{
    const CPixelPoint p = ToLogical(point);
    // Points in the margins never hit a border, even within reach of the first line: x = 8 is
    // refused although the line is at 9.
    if (p.x < m_leftMargin || p.x > GetRightLine() || p.y < m_topMargin || p.y > GetBottomLine())
        return std::nullopt;
    for (int32_t i = 0; i <= m_columnCount; ++i) {
        // The first line within reach wins, so between two very close lines the one with the lower
        // index is taken. With a line at 97, x from 95 to 99 hits it, as long as the table extends
        // that far. The 64-bit difference cannot overflow.
        if (std::abs(int64_t(p.x) - m_columnPositions[i]) <= kBorderReach)
            return CGridBorder{-1, i};
    }
    for (int32_t i = 0; i <= m_rowCount; ++i) {
        if (std::abs(int64_t(p.y) - m_rowPositions[i]) <= kBorderReach)
            return CGridBorder{i, -1};
    }
    return std::nullopt;
}

// Selection.

void CTableView::SetSelection(int32_t row, int32_t column)
{
    // Neither checks the cell against the counts nor asks for a repaint; the area has to be
    // invalidated before and after the change by whoever makes it.
    m_hasSelection = true;
    m_anchorRow = row;
    m_anchorColumn = column;
    m_rowExtent = 0;
    m_columnExtent = 0;
    SetCurrentCell(row, column);
}

void CTableView::ExtendSelection(int32_t row, int32_t column)
{
    if (!m_hasSelection) {
        SetSelection(row, column);
        return;
    }
    // The anchor stays put and only the far corner moves, so going from anchor row 5 to row 3
    // stores -2.
    m_rowExtent = row - m_anchorRow;
    m_columnExtent = column - m_anchorColumn;
    SetCurrentCell(row, column);
}

void CTableView::ClearSelection() { m_hasSelection = false; }

int32_t CTableView::IsCellSelected(int32_t row, int32_t column) const
{
    if (!m_hasSelection)
        return false;
    // With everything selected the extents are ignored and any cell counts as selected.
    if (m_anchorRow == -1 && m_anchorColumn == -1)
        return true;
    if (m_anchorColumn == -1)
        return IsInSpan(row, m_anchorRow, m_rowExtent);
    if (m_anchorRow == -1)
        return IsInSpan(column, m_anchorColumn, m_columnExtent);
    return IsInSpan(row, m_anchorRow, m_rowExtent) &&
           IsInSpan(column, m_anchorColumn, m_columnExtent);
}

std::optional<CCellRange> CTableView::GetSelectedCells() const
{
    if (!m_hasSelection)
        return std::nullopt;
    // Starts as the whole table and is narrowed only in a direction that has an anchor. In a table
    // without rows the bottom is -1, so loops from top to bottom do nothing.
    CCellRange range{0, 0, m_columnCount - 1, m_rowCount - 1};
    if (m_anchorColumn != -1) {
        range.m_left = std::min(m_anchorColumn, m_anchorColumn + m_columnExtent);
        range.m_right = std::max(m_anchorColumn, m_anchorColumn + m_columnExtent);
    }
    if (m_anchorRow != -1) {
        range.m_top = std::min(m_anchorRow, m_anchorRow + m_rowExtent);
        range.m_bottom = std::max(m_anchorRow, m_anchorRow + m_rowExtent);
    }
    return range;
}

std::optional<CCellRange> CTableView::GetMovedSelectionCells() const
{
    if (!m_hasSelection)
        return std::nullopt;
    // The offset is the distance dragged, not the cell under the mouse. Anchor row 2 with extent
    // 1, dragged from row 3 to row 6, gives 3 and thus rows 5 to 6. The result is not limited to
    // the table.
    const int32_t dr = m_dragRow - m_dragStartRow;
    const int32_t dc = m_dragColumn - m_dragStartColumn;
    CCellRange range{0, 0, m_columnCount - 1, m_rowCount - 1};
    if (m_anchorColumn != -1) {
        range.m_left = m_anchorColumn + dc;
        range.m_right = m_anchorColumn + m_columnExtent + dc;
    }
    if (m_anchorRow != -1) {
        range.m_top = m_anchorRow + dr;
        range.m_bottom = m_anchorRow + m_rowExtent + dr;
    }
    return range;
}

CPixelRect CTableView::GetSelectionRect() const { return GetSelectionRectMovedBy(0, 0); }

CPixelRect CTableView::GetSelectionRectMovedBy(int32_t rowOffset, int32_t columnOffset) const
{
    // The clamps below need at least one row and one column: with a count of 0 the upper limit
    // would be -1, under the lower one, which std::clamp does not allow.
    if (!m_hasSelection || m_rowCount == 0 || m_columnCount == 0)
        return {};
    if (m_anchorRow == -1 && m_anchorColumn == -1)
        return {0, 0, GetRightLine(), GetBottomLine()};
    // Each end is clamped on its own, so a frame dragged over the edge shrinks instead of reading
    // outside the positions. With 10 rows, anchor 8, extent 1 and offset 1, the ends 9 and 10 both
    // become row 9.
    const auto row = [&](int64_t r) { return int32_t(std::clamp<int64_t>(r, 0, m_rowCount - 1)); };
    const auto column = [&](int64_t c) {
        return int32_t(std::clamp<int64_t>(c, 0, m_columnCount - 1));
    };
    if (m_anchorColumn == -1) {
        const int64_t anchor = int64_t(m_anchorRow) + rowOffset;
        CPixelRect rect =
            UnionRect(GetCellRect(row(anchor), 0), GetCellRect(row(anchor + m_rowExtent), 0));
        // Whole rows start at 0, so the row margin is highlighted along with the cells.
        rect.left = 0;
        rect.right = GetRightLine();
        return rect;
    }
    if (m_anchorRow == -1) {
        const int64_t anchor = int64_t(m_anchorColumn) + columnOffset;
        CPixelRect rect = UnionRect(GetCellRect(0, column(anchor)),
                                    GetCellRect(0, column(anchor + m_columnExtent)));
        rect.top = 0;
        rect.bottom = GetBottomLine();
        return rect;
    }
    const int64_t anchorRow = int64_t(m_anchorRow) + rowOffset;
    const int64_t anchorColumn = int64_t(m_anchorColumn) + columnOffset;
    return UnionRect(
        GetCellRect(row(anchorRow), column(anchorColumn)),
        GetCellRect(row(anchorRow + m_rowExtent), column(anchorColumn + m_columnExtent)));
}

int32_t CTableView::CanMoveSelection(int32_t rowOffset, int32_t columnOffset)
{
    const auto range = GetSelectedCells();
    if (!range)
        return true;
    // In a table of 10 rows, rows 2 to 4 may move by 5 (to 7 to 9) but not by 6. Whole rows
    // already span every column, so any column offset other than 0 is refused for them; callers
    // have to pass 0 there.
    const int64_t top = int64_t(range->m_top) + rowOffset;
    const int64_t bottom = int64_t(range->m_bottom) + rowOffset;
    const int64_t left = int64_t(range->m_left) + columnOffset;
    const int64_t right = int64_t(range->m_right) + columnOffset;
    return top >= 0 && bottom <= m_rowCount - 1 && left >= 0 && right <= m_columnCount - 1;
}

void CTableView::MoveSelection(uint32_t keyFlags, int32_t rowOffset, int32_t columnOffset)
{
    const auto range = GetSelectedCells();
    if (!range)
        return;
    // A direction without an anchor does not move, whatever offset is passed. The target is not
    // checked against the table here, so CanMoveSelection has to be asked first.
    const int32_t dr = m_anchorRow == -1 ? 0 : rowOffset;
    const int32_t dc = m_anchorColumn == -1 ? 0 : columnOffset;
    const int32_t top = range->m_top, bottom = range->m_bottom;
    const int32_t left = range->m_left, right = range->m_right;
    const auto move = [&](int32_t r, int32_t c) { MoveCells(keyFlags, r, c, r + dr, c + dc); };
    // Every cell is read before a move overwrites it: the side the block moves towards first.
    if (dr > 0) {
        // Moving rows 1 and 2 down by one hands over 2 to 3, then 1 to 2; the other way round, row
        // 2 would be overwritten before it was read. The column order does not matter here, as
        // source and target rows differ. It decides only in the sideways branches below.
        for (int32_t r = bottom; r >= top; --r)
            for (int32_t c = left; c <= right; ++c)
                move(r, c);
    } else if (dr < 0) {
        for (int32_t r = top; r <= bottom; ++r)
            for (int32_t c = left; c <= right; ++c)
                move(r, c);
    } else if (dc > 0) {
        for (int32_t c = right; c >= left; --c)
            for (int32_t r = bottom; r >= top; --r)
                move(r, c);
    } else if (dc < 0) {
        for (int32_t c = left; c <= right; ++c)
            for (int32_t r = bottom; r >= top; --r)
                move(r, c);
    }
    // An anchor of -1 marks whole rows or columns and must remain -1. The extents stay as they
    // are, so the selection keeps its shape at the new place.
    if (m_anchorRow != -1)
        m_anchorRow += dr;
    if (m_anchorColumn != -1)
        m_anchorColumn += dc;
    UpdateAllViews();
}

// Hooks: the base does nothing.

int32_t CTableView::OnCellClicked(int32_t, int32_t) { return 0; }

void CTableView::DrawCell(CGridCanvas&, const CPixelRect&, int32_t, int32_t) {}

bool CTableView::ModelHasCell(int32_t, int32_t) const { return true; }

void CTableView::OnCellDoubleClicked(uint32_t, int32_t, int32_t) {}

void CTableView::MoveCells(uint32_t, int32_t, int32_t, int32_t, int32_t) {}

// Drawing.

void CTableView::OnDraw(CGridCanvas& canvas)
{
    canvas.SelectFont(m_font);
    DrawBackground(canvas);
    DrawGridLines(canvas);
    const CPixelRect clip = canvas.GetClipBox();
    // Looks at every row instead of stopping below the clip box: with sizes that are not positive,
    // a later row can lie higher up.
    for (int32_t r = 0; r < m_rowCount; ++r) {
        // Rows outside the clip box hold no cell to draw.
        if (m_rowPositions[r + 1] <= clip.top || OffsetPixel(m_rowPositions[r], 1) >= clip.bottom)
            continue;
        for (int32_t c = 0; c < m_columnCount; ++c) {
            const CPixelRect rect = GetCellRect(r, c);
            if (!RectsMeet(rect, clip) || int64_t(rect.right) - rect.left <= 2 ||
                int64_t(rect.bottom) - rect.top <= 2)
                continue;
            if (ModelHasCell(r, c))
                DrawCell(canvas, rect, r, c);
        }
    }
    // Must be the last step, because it inverts pixels already painted; anything drawn afterwards
    // would cover the highlight.
    DrawSelection(canvas);
}

void CTableView::DrawBackground(CGridCanvas& canvas) { canvas.FillBackground(canvas.GetClipBox()); }

void CTableView::DrawGridLines(CGridCanvas& canvas)
{
    const int32_t right = GetRightLine(), bottom = GetBottomLine();
    // The lines start at 0 rather than at the margin, so they also divide the margin strips into
    // one box per row and column. An index equal to the count draws the closing line.
    for (int32_t i = 0; i <= m_rowCount; ++i)
        canvas.DrawLine({0, m_rowPositions[i]}, {right, m_rowPositions[i]});
    for (int32_t i = 0; i <= m_columnCount; ++i)
        canvas.DrawLine({m_columnPositions[i], 0}, {m_columnPositions[i], bottom});
}

void CTableView::DrawSelection(CGridCanvas& canvas)
{
    // Inverting twice restores a pixel, so where the drag frame below crosses the selection, its
    // border shows in the original colours and stays visible.
    const CPixelRect selection = GetSelectionRect();
    if (!IsRectEmpty(selection))
        canvas.InvertRect(selection);
    if (m_mouseState == DraggingCells || m_mouseState == DraggingRows ||
        m_mouseState == DraggingColumns) {
        // A frame 2 pixels wide: the whole rectangle inverted, then its inside back.
        const CPixelRect frame = GetDragFrameRect();
        if (!IsRectEmpty(frame)) {
            canvas.InvertRect(frame);
            const CPixelRect inside{OffsetPixel(frame.left, 2), OffsetPixel(frame.top, 2),
                                    OffsetPixel(frame.right, -2), OffsetPixel(frame.bottom, -2)};
            // A frame at most 4 pixels wide or high has no inside left and stays fully inverted.
            // Otherwise a frame from 10 to 97 gets 12 to 95 inverted back.
            if (!IsRectEmpty(inside))
                canvas.InvertRect(inside);
        }
    } else if (m_mouseState == ResizingColumn || m_mouseState == ResizingRow) {
        const CPixelRect line = GetResizeLineRect();
        if (!IsRectEmpty(line))
            canvas.InvertRect(line);
    }
}

CPixelRect CTableView::GetDragFrameRect() const
{
    return GetSelectionRectMovedBy(m_dragRow - m_dragStartRow, m_dragColumn - m_dragStartColumn);
}

CPixelRect CTableView::GetResizeLineRect() const
{
    // The start index names a grid line, not a column, so m_columnCount itself, the right line of
    // the last column, is valid.
    if (m_mouseState == ResizingColumn && m_dragStartColumn >= 0 &&
        m_dragStartColumn <= m_columnCount) {
        // The line moves by the mouse's travel since the press, so it does not jump when the press
        // was slightly off: a line at 97 pressed at 98 and dragged to 120 is shown at 119. The
        // subtraction in double cannot overflow.
        const int32_t x = OffsetPixel(m_columnPositions[m_dragStartColumn],
                                      double(m_currentPoint.x) - m_startPoint.x);
        return {x, 0, OffsetPixel(x, 1), GetBottomLine()};
    }
    if (m_mouseState == ResizingRow && m_dragStartRow >= 0 && m_dragStartRow <= m_rowCount) {
        const int32_t y =
            OffsetPixel(m_rowPositions[m_dragStartRow], double(m_currentPoint.y) - m_startPoint.y);
        return {0, y, GetRightLine(), OffsetPixel(y, 1)};
    }
    // In every other state the rectangle is empty, which both DrawSelection and InvalidateLogical
    // skip.
    return {};
}

void CTableView::InvalidateLogical(const CPixelRect& rect)
{
    if (m_window && !IsRectEmpty(rect))
        m_window->InvalidateRect(rect);
}

void CTableView::InvalidateSelection() { InvalidateLogical(GetSelectionRect()); }

// The rectangle comes from the current drag fields, so call this once before changing them, to
// clear the old frame, and once after, to show the new one.
void CTableView::InvalidateDragFrame() { InvalidateLogical(GetDragFrameRect()); }

void CTableView::InvalidateResizeLine() { InvalidateLogical(GetResizeLineRect()); }
