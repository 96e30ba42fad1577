/*
 * Stands in for the window and the drawing surface of a grid, so that its behaviour can be checked
 * as lists of text. The canvas and the window append a line for what the view asks of them, and
 * the test view appends one for its hooks; the order of the lines is the order of the calls.
 * Nothing clears these lists here, so a test that looks at one step empties them first. The stream
 * operators serve the messages of failed comparisons.
 */
#pragma once
// Test doubles of the grid view: a canvas and a window that record what the grid asks of them,
// and a view that records its hooks over a model of a given size.

#include "editor/GridCanvas.h"
#include "editor/TableView.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Without an operator like this one gtest prints such a value as raw bytes when a comparison
// fails.
inline std::ostream& operator<<(std::ostream& os, const CPixelRect& r)
{
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

// Row first, then column: the opposite order to the cell range below.
inline std::ostream& operator<<(std::ostream& os, const CGridCell& c)
{
    return os << "(" << c.m_row << "," << c.m_column << ")";
}

// Column before row at both ends: column 1, rows 2 to 3 prints as (1,2..1,3).
inline std::ostream& operator<<(std::ostream& os, const CCellRange& r)
{
    return os << "(" << r.m_left << "," << r.m_top << ".." << r.m_right << "," << r.m_bottom << ")";
}

// Every call as one line of text, e.g. "line 0,9 361,9" or "cell 1 2 (98,28,185,45)".
class CRecordingCanvas : public CGridCanvas {
public:
    // The clip is merely reported back to the view. Calls outside it are recorded like the others,
    // so a test can see what the view left out by itself.
    explicit CRecordingCanvas(CPixelRect clip) : m_clip(clip) {}

    CPixelRect GetClipBox() const override { return m_clip; }
    void SelectFont(const CGridFont& font) override
    {
        m_calls.push_back("font " + font.m_face + " " + std::to_string(font.m_height) + " " +
                          std::to_string(font.m_weight));
    }
    void FillBackground(const CPixelRect& rect) override
    {
        m_calls.push_back("fill " + Text(rect));
    }
    void DrawLine(CPixelPoint from, CPixelPoint to) override
    {
        m_calls.push_back("line " + std::to_string(from.x) + "," + std::to_string(from.y) + " " +
                          std::to_string(to.x) + "," + std::to_string(to.y));
    }
    // The two alignments end the line as adjoining digits, the horizontal one first: "12" is
    // horizontal 1 and vertical 2.
    void DrawText(const CPixelRect& rect, const std::string& text, ETextAlign align,
                  EVerticalAlign verticalAlign) override
    {
        m_calls.push_back("text " + Text(rect) + " " + text + " " + std::to_string(int(align)) +
                          std::to_string(int(verticalAlign)));
    }
    void DrawFrame(const CPixelRect& rect) override { m_calls.push_back("frame " + Text(rect)); }
    void InvertRect(const CPixelRect& rect) override { m_calls.push_back("invert " + Text(rect)); }

    // Static and public because the window double formats its invalidated rectangles with it too,
    // which keeps both records comparable.
    static std::string Text(const CPixelRect& r)
    {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    }

    CPixelRect m_clip;
    std::vector<std::string> m_calls;
};

class CRecordingGridWindow : public CGridWindow {
public:
    CPixelPoint GetScrollPosition() const override { return m_scroll; }
    void OnScrollSizesChanged() override { ++m_scrollSizeChanges; }
    void InvalidateAll(bool erase) override
    {
        m_invalidations.push_back(erase ? "all erase" : "all");
    }
    void InvalidateRect(const CPixelRect& rect) override
    {
        m_invalidations.push_back(CRecordingCanvas::Text(rect));
    }

    // Set by the test; the view reads it back through GetScrollPosition as if the user had
    // scrolled.
    CPixelPoint m_scroll;
    int m_scrollSizeChanges = 0;
    std::vector<std::string> m_invalidations;
};

// A view whose model has m_modelRows x m_modelColumns cells; records its hooks. DrawCell writes
// the cell's coordinates as its text, centred at the bottom.
class CTestGridView : public CTableView {
public:
    int32_t OnCellClicked(int32_t row, int32_t column) override
    {
        m_hooks.push_back("clicked " + Cell(row, column));
        return m_clickAnswer;
    }
    void DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row, int32_t column) override
    {
        canvas.DrawText(rect, Cell(row, column), ETextAlign::Center, EVerticalAlign::Bottom);
    }
    bool ModelHasCell(int32_t row, int32_t column) const override
    {
        return row < m_modelRows && column < m_modelColumns;
    }
    void OnCellDoubleClicked(uint32_t keyFlags, int32_t row, int32_t column) override
    {
        m_hooks.push_back("double " + std::to_string(keyFlags) + " " + Cell(row, column));
    }
    void MoveCells(uint32_t keyFlags, int32_t fromRow, int32_t fromColumn, int32_t toRow,
                   int32_t toColumn) override
    {
        m_hooks.push_back("move " + std::to_string(keyFlags) + " " + Cell(fromRow, fromColumn) +
                          ">" + Cell(toRow, toColumn));
    }
    // The hook is noted before the base class runs, so "update" stands ahead of whatever the base
    // call leads to.
    void UpdateAllViews() override
    {
        m_hooks.push_back("update");
        CTableView::UpdateAllViews();
    }

    static std::string Cell(int32_t row, int32_t column)
    {
        return std::to_string(row) + "," + std::to_string(column);
    }

    // What OnCellClicked returns to the grid; a test sets it to play a view that handles the
    // click.
    int32_t m_clickAnswer = 0;
    int32_t m_modelRows = 1000;
    int32_t m_modelColumns = 1000;
    std::vector<std::string> m_hooks;
};

// The recorded lines that start with the prefix.
inline std::vector<std::string> StartingWith(const std::vector<std::string>& lines,
                                             const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Selects from the anchor to the anchor + the extents.
inline void SelectSpan(CTableView& view, int32_t anchorRow, int32_t anchorColumn, int32_t rowExtent,
                       int32_t columnExtent)
{
    // The extents are offsets, not counts: anchor row 1 with a row extent of 3 reaches row 4, and
    // extents of 0 leave the anchor cell alone.
    view.SetSelection(anchorRow, anchorColumn);
    view.ExtendSelection(anchorRow + rowExtent, anchorColumn + columnExtent);
}
