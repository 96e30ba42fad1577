#pragma once
// CGridWidget: the window of a grid view (CTableView, editor/TableView.h). A scroll area whose
// viewport paints the view through a QPainter behind the CGridCanvas interface and hands the
// left mouse button's presses, moves, releases and double clicks to the view's state machine;
// the view decides everything else (what is selected, dragged, resized, what a cell shows).
//
// - Painting: the view paints the part of the grid that the repaint covers, in logical
//   coordinates (the scroll position is applied by the painter). Texts are drawn in the view's
//   font ("Arial" at the font size, as pixel height) and clipped to their cell. Inverted
//   feedback (selection, drag frame, resize line) is an XOR of white, so inverting twice
//   restores the pixels.
// - Scrolling: the scroll bars follow the view's total size; a page step is the view's page
//   size, a line step its line size. A view whose sizes change while it paints (a column that
//   widens for the texts it drew) has its scroll bars follow after the paint.
// - Cursor: the resize cursors over a border while idle and during a resize, else the arrow.
// - Keys: the widget takes the focus by Tab and by a click, and hands the arrow keys, Home, End,
//   Enter and Space (with Shift and Ctrl) to the view (CTableView::OnKeyDown); the current cell
//   is then scrolled into view. Keys the view does not take (Page Up, Page Down) scroll.
// - After a press or release of the button or a key the view took (the selection may have
//   changed) the main window brings its commands' states up to date (RequestCommandStates).
//
// The view is not owned and must outlive the widget, or be detached first (SetView(nullptr)).
// User-interface thread only.

#include "editor/GridCanvas.h"
#include "editor/TableView.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <functional>

class QPainter;

// QFont of a grid font: the face, a negative height as the pixel height of the characters,
// the weight.
QFont ToQFont(const CGridFont& font);

// The grid canvas over a painter (logical coordinates = the painter's).
class CQtGridCanvas : public CGridCanvas {
public:
    CQtGridCanvas(QPainter& painter, const CPixelRect& clip) : m_painter(painter), m_clip(clip) {}

    CPixelRect GetClipBox() const override { return m_clip; }
    void SelectFont(const CGridFont& font) override;
    void FillBackground(const CPixelRect& rect) override;
    void DrawLine(CPixelPoint from, CPixelPoint to) override;
    void DrawText(const CPixelRect& rect, const std::string& text, ETextAlign align,
                  EVerticalAlign verticalAlign) override;
    void DrawFrame(const CPixelRect& rect) override;
    void InvertRect(const CPixelRect& rect) override;

private:
    QPainter& m_painter;
    CPixelRect m_clip;
};

class CGridWidget : public QAbstractScrollArea, public CGridWindow {
public:
    explicit CGridWidget(CTableView* view, QWidget* parent = nullptr);
    ~CGridWidget() override;

    CTableView* GetView() const { return m_view; }
    // Attaches another view (or none: the widget then paints its background only).
    void SetView(CTableView* view);

    // CGridWindow
    CPixelPoint GetScrollPosition() const override;
    void OnScrollSizesChanged() override;
    void InvalidateAll(bool erase) override;
    void InvalidateRect(const CPixelRect& rect) override;

    // Called after the scroll bars followed a change of the view's sizes (the window around
    // the grid may fit itself to them).
    std::function<void()> m_onScrollSizesChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();
    void UpdateCursor(CPixelPoint point);
    // Scrolls so that the view's current cell is in sight (with the margins before the first
    // row and column).
    void ScrollToCurrentCell();

    CTableView* m_view;  // not owned
    bool m_painting = false;
    // The view's sizes changed during the paint in progress.
    bool m_sizesChangedInPaint = false;
};
