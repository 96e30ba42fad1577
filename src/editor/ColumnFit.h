#pragma once
// Columns of a grid view that fit the texts they show (the run-time table windows and the
// Connection Monitor): a cell's text is drawn centred when it fits its cell and from the left
// edge when it does not, and what a paint draws is measured on the way, so that a column whose
// text was wider than the column is widened when the paint is done (text width x 1.05 + 6) and
// the grid drawn again with the text whole. Only the cells a paint draws are measured, so a
// large table costs no more than its drawing.
//
// A column never narrows by itself, and one whose width the experimenter changed (by dragging
// its border) keeps that width: a column follows its texts only while it has the width the
// fitting last gave it (or, before that, the view's default width).
//
// Owned by one view; user-interface thread only.

#include "editor/GridCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

class CTableView;

// Measures a text as the grid's font shows it (the window layer over its font metrics; tests
// measure with a fake).
class ITextMeasure {
public:
    virtual ~ITextMeasure() = default;
    // The width in pixels of the text on one line.
    virtual int32_t MeasureTextWidth(const std::string& text) = 0;
};

// The width of a column that shows a text of that width: a little more, and a margin.
int32_t ColumnWidthForText(int32_t textWidth);

class CColumnFitting {
public:
    // measure: not owned, may be none (nothing is measured; columns keep their widths and texts
    // are drawn centred).
    explicit CColumnFitting(ITextMeasure* measure) : m_measure(measure) {}

    ITextMeasure* GetMeasure() const { return m_measure; }
    // The widths given so far are forgotten: every column follows its texts from its present
    // width if that is the default, as a new grid's do.
    void Reset() { m_fittedWidths.clear(); }
    // A paint of the view begins: nothing is noted yet for its columns.
    void BeginPaint(const CTableView& view);
    // Draws the cell's text at the bottom of the cell (centred when it fits, else from the
    // left) and notes what the column needs for it.
    void DrawCellText(CGridCanvas& canvas, const CPixelRect& rect, int32_t column,
                      const std::string& text);
    // The paint is done: the columns that needed more and follow their texts widen, and the
    // view is drawn again when one did.
    void EndPaint(CTableView& view);
    // Gives the column the width of a text of textWidth when that is wider than the default
    // width (the first fitting of a column to its heading).
    void FitToText(CTableView& view, int32_t column, int32_t textWidth);
    // Whether the column still has the width the fitting gave it (the experimenter left it).
    bool FollowsItsTexts(const CTableView& view, int32_t column) const;

private:
    // Sets a column's width as one that follows its texts.
    void Fit(CTableView& view, int32_t column, int32_t width);

    ITextMeasure* m_measure;  // not owned
    // The width last given each column (0: none given yet, the column has the default).
    std::vector<int32_t> m_fittedWidths;
    // What the paint in progress found each column needs, by column (0: enough).
    std::vector<int32_t> m_neededWidths;
};
