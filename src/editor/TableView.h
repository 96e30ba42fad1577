#pragma once
// CTableView: the program's spreadsheet-like grid, without a window. It lays out rows and
// columns of individually sized cells below a 9-pixel strip (the column margin) and right of a
// 9-pixel strip (the row margin), keeps a rectangular selection (a block of cells, whole rows,
// whole columns or everything), and turns the left mouse button's presses, moves, releases and
// double clicks into selecting, dragging the selection elsewhere and resizing rows and columns
// by their borders. It holds no data: what a cell shows, what a click or a double click does and
// what moving cells means are the virtual hooks that the derived views implement.
//
// Geometry. Rows and columns are numbered from 0. m_rowPositions has m_rowCount + 1 entries:
// [0] = m_topMargin and [i + 1] = [i] + m_rowHeights[i] (saturating at the int32 bounds), the
// y of each row's top grid line and last the bottom line of the last row; m_columnPositions
// likewise from m_leftMargin and m_columnWidths. Both are recomputed after every change of
// counts or sizes, and each recomputation sets the scroll sizes: total = (right line + 3,
// bottom line + 3), page = (5 x default column width, 10 x default row height), line = the
// defaults. A point above the first row's top line belongs to row -1 (the column margin), one
// left of the first column to column -1 (the row margin); (-1, -1) is the corner. A point on a
// grid line belongs to the row above (the column left of) it. The cell (r, c) is the area
// inside its grid lines: left = m_columnPositions[c] + 1, top = m_rowPositions[r] + 1,
// right = m_columnPositions[c + 1], bottom = m_rowPositions[r + 1].
//
// Selection. The anchor is the cell where it started, the extents lead to the other corner
// (anchor + extent, either sign). Anchor column -1 selects whole rows, anchor row -1 whole
// columns, both -1 the whole table.
//
// Keyboard. The current cell is where the keys act, as in a spreadsheet: the cell the selection
// was last set or extended to (a whole row or column sets only its row or column; a row or
// column pressed in a margin its first cell), or a key moved it to; always inside the table. The
// arrow keys move it by one cell, Home and End to the first and last column of its row, Ctrl+Home
// and Ctrl+End to the first and the last cell of the table; the selection becomes that cell, or,
// with Shift, reaches from its anchor to it (whole rows and columns stay whole). Enter is a double
// click on the current cell, Space the view's OnSpace.
//
// Window. The view draws into a CGridCanvas and asks its CGridWindow (not owned, may be none)
// for the scroll position and for repaints. Feedback that follows the mouse (the selection, the
// frame of a dragged selection, the line of a resize) is painted last by every paint
// (DrawSelection); a change of it invalidates the areas before and after the change.
//
// Failures: an index outside the arrays (a row height, a column width, an insertion position
// beyond the count) raises CInvalidArgException. Mouse actions outside the table are ignored,
// except that a press there drops the selection. Painting never reads outside the arrays and
// draws only the cells that the model still has (ModelHasCell).
//
// Size: CTableView keeps about 95 member functions because it is the one base of every grid
// view, and its virtual operations and hooks (about 50: the counts and sizes of rows and
// columns, drawing, clicks, moves and the selection) are what the derived views refine. About 25
// more are one-line accessors of the geometry and the state, and the rest are the steps of the
// mouse and keyboard state machine and its hit tests, which work on the same arrays and
// selection.
//
// User-interface thread only.

#include "editor/GridCanvas.h"
#include "platform/Array.h"
#include "treatment/geometry/PixelGeometry.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The mouse key flags that come with a mouse event and are handed on to the hooks.
enum EMouseKeyFlags : uint32_t {
    MouseKeyNone = 0x00,
    MouseKeyLeft = 0x01,
    MouseKeyRight = 0x02,
    MouseKeyShift = 0x04,
    MouseKeyControl = 0x08,
    MouseKeyMiddle = 0x10,
};

// A cell (or a margin: -1) of the grid.
struct CGridCell {
    int32_t m_row = -1;
    int32_t m_column = -1;
    friend bool operator==(const CGridCell&, const CGridCell&) = default;
};

// A grid border hit by the mouse: the index of the grid line (0 .. count), -1 for the other
// direction.
struct CGridBorder {
    int32_t m_row = -1;
    int32_t m_column = -1;
    friend bool operator==(const CGridBorder&, const CGridBorder&) = default;
};

// The keys a grid view takes; Shift and Ctrl come with them as MouseKeyShift and
// MouseKeyControl.
enum class EGridKey { Left, Right, Up, Down, Home, End, Enter, Space };

// A block of cells, both ends inclusive.
struct CCellRange {
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
    friend bool operator==(const CCellRange&, const CCellRange&) = default;
};

struct CGridSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const CGridSize&, const CGridSize&) = default;
};

// The mouse cursor a grid asks for.
enum class EGridCursor {
    Arrow,         // the default: the window handles the cursor itself
    ResizeColumn,  // horizontal resize (a column border)
    ResizeRow,     // vertical resize (a row border)
};

// The window that shows a grid view.
class CGridWindow {
public:
    virtual ~CGridWindow() = default;
    // The logical point shown at the client area's top left corner.
    virtual CPixelPoint GetScrollPosition() const = 0;
    // The scroll sizes of the view changed (GetTotalSize, GetPageSize, GetLineSize).
    virtual void OnScrollSizesChanged() = 0;
    // Repaint the whole client area, after erasing it to the background or not.
    virtual void InvalidateAll(bool erase) = 0;
    // Repaint the rectangle (logical coordinates).
    virtual void InvalidateRect(const CPixelRect& rect) = 0;
};

// The views of one document (not owned), in the order they were added. ForEach visits the
// views listed when it starts and skips one that was removed meanwhile (its window closed).
template <class TView>
class CGridViewList {
public:
    void Add(TView* view) { m_views.push_back(view); }
    void Remove(TView* view)
    {
        m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    }
    const std::vector<TView*>& Get() const { return m_views; }
    template <class F>
    void ForEach(F f) const
    {
        const std::vector<TView*> views = m_views;
        for (TView* view : views)
            if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
                f(*view);
    }

private:
    std::vector<TView*> m_views;
};

class CTableView {
public:
    // The mouse state machine.
    enum EMouseState : int32_t {
        Idle = 0,
        SelectingCells = 1,
        SelectingRows = 2,
        SelectingColumns = 3,
        CornerPressed = 4,  // everything selected
        DraggingCells = 5,
        DraggingRows = 6,
        DraggingColumns = 7,
        DraggingTable = 8,  // no transition leads here
        ResizingColumn = 9,
        ResizingRow = 10,
    };

    static constexpr const char* kFontFace = "Arial";
    static constexpr int32_t kDefaultFontSize = 12;
    static constexpr int32_t kDefaultRowHeight = 18;
    static constexpr int32_t kDefaultColumnWidth = 88;
    static constexpr int32_t kMargin = 9;
    // How far from a grid line the mouse still hits the border.
    static constexpr int32_t kBorderReach = 2;

    CTableView();
    virtual ~CTableView();
    CTableView(const CTableView&) = delete;
    CTableView& operator=(const CTableView&) = delete;

    void SetWindow(CGridWindow* window) { m_window = window; }
    CGridWindow* GetWindow() const { return m_window; }

    // The first update of a new window: total scroll size 100 x 100 with the default page and
    // line sizes (a tenth of the total, a tenth of the page). Derived views then set their
    // defaults and counts.
    virtual void OnInitialUpdate();
    // The document changed: repaint everything.
    virtual void OnUpdate();
    // The document asks every view of it to update; the base has only this view.
    virtual void UpdateAllViews();

    // Paints the clip box: the font, the background, the grid lines, every cell that meets the
    // clip box, is more than 2 pixels wide and high and that the model has, then the selection.
    virtual void OnDraw(CGridCanvas& canvas);

    // Mouse input, points in client coordinates.
    void OnLButtonDown(uint32_t keyFlags, CPixelPoint point);
    void OnMouseMove(uint32_t keyFlags, CPixelPoint point);
    void OnLButtonUp(uint32_t keyFlags, CPixelPoint point);
    void OnLButtonDblClk(uint32_t keyFlags, CPixelPoint point);
    // The cursor over the point: a resize cursor while resizing and, when idle, over a border;
    // otherwise the arrow (the window's own handling).
    EGridCursor GetCursor(CPixelPoint point) const;
    // A key (keyFlags: MouseKeyShift, MouseKeyControl); false when the view does not take it
    // (an empty table, a mouse action in progress), so that the window may.
    bool OnKeyDown(EGridKey key, uint32_t keyFlags);
    // The cell the keys act on (see the head of this file); (0, 0) in an empty table.
    CGridCell GetCurrentCell() const;

    // Own virtual operations.
    // Repaints the whole client area without erasing.
    virtual void Redraw();
    // Scales the defaults and every row height and column width by size / old size (truncated
    // toward zero) and makes the font "Arial" of height -size. A size below 1 changes nothing.
    virtual void SetFontSize(int32_t size);
    // New rows get the default height; the selection is dropped when it reaches beyond the new
    // count.
    virtual void SetRowCount(int32_t count);
    virtual void SetColumnCount(int32_t count);
    // Inserts count rows at position (0 .. row count): the rows from there move down and each
    // new row repeats the row count places above it (or the row just above, when there are not
    // so many): its height, and its cells through MoveCells(0, source, c, new row, c) for every
    // column. New rows at the top, with no row above, get the default height and no call.
    virtual void InsertRows(int32_t position, int32_t count);
    virtual void InsertColumns(int32_t position, int32_t count);
    // Removes count rows at position; drops the selection; calls no hook.
    virtual void RemoveRows(int32_t position, int32_t count);
    virtual void RemoveColumns(int32_t position, int32_t count);
    virtual void SetRowHeight(int32_t row, int32_t height);
    virtual void SetColumnWidth(int32_t column, int32_t width);
    virtual void SetAllRowHeights(int32_t height);
    virtual void SetAllColumnWidths(int32_t width);
    virtual void SetDefaultRowHeight(int32_t height);
    virtual void SetDefaultColumnWidth(int32_t width);
    virtual int32_t GetRowCount() const;
    virtual int32_t GetColumnCount() const;
    virtual int32_t GetRowHeight(int32_t row) const;
    virtual int32_t GetColumnWidth(int32_t column) const;
    virtual void GetRowHeights(CArray<int32_t>& heights) const;
    virtual void GetColumnWidths(CArray<int32_t>& widths) const;
    // Takes the heights when the array has one per row, else keeps them.
    virtual void SetRowHeights(const CArray<int32_t>& heights);
    virtual void SetColumnWidths(const CArray<int32_t>& widths);

    // Hooks. A click on (row, column) at the end of a selection or on a selected cell; nonzero
    // when the view handled it (the selection is then dropped, or no drag happens).
    virtual int32_t OnCellClicked(int32_t row, int32_t column);
    // Fills the clip box with the background; the first step of every paint.
    virtual void DrawBackground(CGridCanvas& canvas);
    virtual void DrawGridLines(CGridCanvas& canvas);
    // Inverts the selection, then the drag frame while dragging, the resize line while resizing.
    virtual void DrawSelection(CGridCanvas& canvas);
    // Draws the cell (row, column) into its rectangle; the base draws nothing.
    virtual void DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row, int32_t column);
    // Whether the model behind the view still has the cell. The counts of a view follow its
    // model only at the next update; a cell the model no longer has is not drawn.
    virtual bool ModelHasCell(int32_t row, int32_t column) const;
    // A double click on a cell; row or column -1 in a margin. Enter calls it for the current
    // cell.
    virtual void OnCellDoubleClicked(uint32_t keyFlags, int32_t row, int32_t column);
    // Space on the current cell; true when the view used it. The base uses none.
    virtual bool OnSpace(int32_t row, int32_t column);
    // The cell (fromRow, fromColumn) is to be moved (copied) to (toRow, toColumn).
    virtual void MoveCells(uint32_t keyFlags, int32_t fromRow, int32_t fromColumn, int32_t toRow,
                           int32_t toColumn);
    // Whether the selection may be moved by the offsets; the base: the moved range (whole rows
    // or columns taken whole) lies inside the table. True without a selection.
    virtual int32_t CanMoveSelection(int32_t rowOffset, int32_t columnOffset);
    // Hands every selected cell to MoveCells in an order that reads each source before it is
    // overwritten, then moves the anchor and updates the views. Whole rows move only up and
    // down, whole columns only sideways.
    virtual void MoveSelection(uint32_t keyFlags, int32_t rowOffset, int32_t columnOffset);
    virtual void SetSelection(int32_t row, int32_t column);
    virtual void ExtendSelection(int32_t row, int32_t column);
    virtual void ClearSelection();
    virtual int32_t IsCellSelected(int32_t row, int32_t column) const;

    // The selection as a range ordered left <= right, top <= bottom, whole rows or columns
    // expanded to all columns (rows); none without a selection.
    std::optional<CCellRange> GetSelectedCells() const;
    // The range anchor .. anchor + extent moved by the current drag offset, whole rows or
    // columns expanded as above, not ordered; none without a selection.
    std::optional<CCellRange> GetMovedSelectionCells() const;
    // Hit tests of a client point.
    std::optional<CGridCell> HitTestCell(CPixelPoint point) const;
    std::optional<CGridCell> HitTestInnerCell(CPixelPoint point) const;
    std::optional<int32_t> HitTestRowMargin(CPixelPoint point) const;
    std::optional<int32_t> HitTestColumnMargin(CPixelPoint point) const;
    // Column borders are tested before row borders.
    std::optional<CGridBorder> HitTestBorder(CPixelPoint point) const;
    CPixelRect GetCellRect(int32_t row, int32_t column) const;
    // The selection in pixels, empty without one or for a table without rows or columns.
    CPixelRect GetSelectionRect() const;

    bool HasSelection() const { return m_hasSelection; }
    CGridCell GetAnchor() const { return {m_anchorRow, m_anchorColumn}; }
    CGridCell GetExtent() const { return {m_rowExtent, m_columnExtent}; }
    EMouseState GetMouseState() const { return m_mouseState; }
    int32_t GetFontSize() const { return m_fontSize; }
    const CGridFont& GetFont() const { return m_font; }
    int32_t GetDefaultRowHeight() const { return m_defaultRowHeight; }
    int32_t GetDefaultColumnWidth() const { return m_defaultColumnWidth; }
    int32_t GetRowPosition(int32_t index) const { return m_rowPositions[index]; }
    int32_t GetColumnPosition(int32_t index) const { return m_columnPositions[index]; }
    // The bottom line of the last row and the right line of the last column.
    int32_t GetBottomLine() const { return m_rowPositions[m_rowCount]; }
    int32_t GetRightLine() const { return m_columnPositions[m_columnCount]; }
    CGridSize GetTotalSize() const { return m_totalSize; }
    CGridSize GetPageSize() const { return m_pageSize; }
    CGridSize GetLineSize() const { return m_lineSize; }

protected:
    void UpdateRowPositions();
    void UpdateColumnPositions();
    // The first sizes of a derived view: the default row height and column width, every row
    // and column at them, then the font size (which scales them all).
    void SetInitialSizes(int32_t rowHeight, int32_t columnWidth, int32_t fontSize);

private:
    // Where a point lies for the mouse handlers.
    enum class EHitKind { Cell, RowMargin, ColumnMargin, Corner };
    struct CHit {
        EHitKind m_kind;
        CGridCell m_cell;
    };

    CPixelPoint ToLogical(CPixelPoint point) const;
    std::optional<CGridCell> HitTestLogical(CPixelPoint logical) const;
    std::optional<CHit> HitTestForMouse(CPixelPoint point) const;
    void UpdateScrollSizes();
    void DropSelectionBeyondRows();
    void DropSelectionBeyondColumns();
    // The selection's rectangle with the anchor moved by the offsets.
    CPixelRect GetSelectionRectMovedBy(int32_t rowOffset, int32_t columnOffset) const;
    CPixelRect GetDragFrameRect() const;
    CPixelRect GetResizeLineRect() const;
    // Requests the repaint of the feedback as it stands now.
    void InvalidateLogical(const CPixelRect& rect);
    void InvalidateSelection();
    void InvalidateDragFrame();
    void InvalidateResizeLine();
    // The dragged-to cell, kept on the start row for whole columns and on the start column for
    // whole rows.
    void RememberDragCell(CGridCell cell);
    void FinishResize(CPixelPoint point);
    // The cell a key moves the current cell to.
    CGridCell KeyTarget(EGridKey key, uint32_t keyFlags) const;
    // The current cell becomes (row, column); -1 keeps that coordinate.
    void SetCurrentCell(int32_t row, int32_t column);

    int32_t m_fontSize = kDefaultFontSize;
    CGridFont m_font;
    int32_t m_rowCount = 0;
    int32_t m_columnCount = 0;
    CArray<int32_t> m_rowHeights;
    CArray<int32_t> m_columnWidths;
    CArray<int32_t> m_rowPositions;
    CArray<int32_t> m_columnPositions;
    int32_t m_defaultRowHeight = kDefaultRowHeight;
    int32_t m_defaultColumnWidth = kDefaultColumnWidth;
    int32_t m_topMargin = kMargin;
    int32_t m_leftMargin = kMargin;
    bool m_hasSelection = false;
    int32_t m_anchorRow = 0;
    int32_t m_anchorColumn = 0;
    int32_t m_rowExtent = 0;
    int32_t m_columnExtent = 0;
    EMouseState m_mouseState = Idle;
    // The current cell (unclamped: the counts may have shrunk since).
    CGridCell m_current{0, 0};
    int32_t m_dragStartRow = 0;
    int32_t m_dragStartColumn = 0;
    int32_t m_dragRow = 0;
    int32_t m_dragColumn = 0;
    CPixelPoint m_startPoint;
    CPixelPoint m_currentPoint;
    CGridSize m_totalSize;
    CGridSize m_pageSize;
    CGridSize m_lineSize;
    CGridWindow* m_window = nullptr;
};
