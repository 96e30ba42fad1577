/*
 * Stands between Qt's events and a CTableView. Mouse and key events are turned into the grid's own
 * flags, points and keys and handed to the view inside RunReportingFailure, so that no exception
 * reaches Qt. Paints run the other way: the view draws through CQtGridCanvas, whose painter is
 * already shifted by the scroll position. The view's sizes drive the scroll bars, and m_painting
 * holds that update back while a paint is in progress. The link is two-way, as SetView and the
 * destructor also set or clear the view's window.
 */
#include "ui/GridWidget.h"

#include "app/CommandDispatch.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// CPixelRect leaves out its right and bottom edge, while a QRect made of two points includes both
// corners, hence the minus one. Left 0 and right 10 become the pixels 0 to 9, a width of 10.
QRect ToQRect(const CPixelRect& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

uint32_t KeyFlagsOf(const QMouseEvent& event)
{
    uint32_t flags = MouseKeyNone;
    // At a release, buttons() no longer holds the button that went up; button() adds it, so that
    // press and release both carry their button's flag.
    const Qt::MouseButtons buttons = event.buttons() | event.button();
    if (buttons & Qt::LeftButton)
        flags |= MouseKeyLeft;
    if (buttons & Qt::RightButton)
        flags |= MouseKeyRight;
    if (buttons & Qt::MiddleButton)
        flags |= MouseKeyMiddle;
    if (event.modifiers() & Qt::ShiftModifier)
        flags |= MouseKeyShift;
    if (event.modifiers() & Qt::ControlModifier)
        flags |= MouseKeyControl;
    return flags;
}

CPixelPoint PointOf(const QMouseEvent& event)
{
    const QPoint p = event.position().toPoint();
    return {p.x(), p.y()};
}

// The grid key of a key event, none for a key the grid does not take.
std::optional<EGridKey> GridKeyOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Left: return EGridKey::Left;
    case Qt::Key_Right: return EGridKey::Right;
    case Qt::Key_Up: return EGridKey::Up;
    case Qt::Key_Down: return EGridKey::Down;
    case Qt::Key_Home: return EGridKey::Home;
    case Qt::Key_End: return EGridKey::End;
    case Qt::Key_Return:
    case Qt::Key_Enter: return EGridKey::Enter;
    case Qt::Key_Space: return EGridKey::Space;
    default: return std::nullopt;
    }
}

}  // namespace

QFont ToQFont(const CGridFont& font)
{
    QFont qfont(ToQString(font.m_face));
    // The sign of the height is dropped: -13 and 13 both give 13 pixels. A height of 0 sets
    // nothing and keeps the size of Qt's default font.
    if (font.m_height != 0)
        qfont.setPixelSize(std::max(1, std::abs(font.m_height)));
    // Only two weights are told apart: anything from CGridFont::Bold up is bold, anything below is
    // normal.
    qfont.setWeight(font.m_weight >= CGridFont::Bold ? QFont::Bold : QFont::Normal);
    return qfont;
}

// ---- CQtGridCanvas ----

void CQtGridCanvas::SelectFont(const CGridFont& font) { m_painter.setFont(ToQFont(font)); }

void CQtGridCanvas::FillBackground(const CPixelRect& rect)
{
    m_painter.fillRect(ToQRect(rect), Qt::white);
}

void CQtGridCanvas::DrawLine(CPixelPoint from, CPixelPoint to)
{
    // The last point is left out: one step back towards the start.
    const int dx = to.x > from.x ? -1 : to.x < from.x ? 1 : 0;
    const int dy = to.y > from.y ? -1 : to.y < from.y ? 1 : 0;
    // Without this return, equal points would still paint one pixel, although a line without its
    // last point is empty here.
    if (from == to)
        return;
    // A pen of width 0 is cosmetic: it stays one pixel wide whatever transformation the painter
    // has.
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.drawLine(QPoint(from.x, from.y), QPoint(to.x + dx, to.y + dy));
}

void CQtGridCanvas::DrawText(const CPixelRect& rect, const std::string& text, ETextAlign align,
                             EVerticalAlign verticalAlign)
{
    int flags = Qt::TextSingleLine;
    switch (align) {
    case ETextAlign::Left: flags |= Qt::AlignLeft; break;
    case ETextAlign::Center: flags |= Qt::AlignHCenter; break;
    case ETextAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (verticalAlign) {
    case EVerticalAlign::Top: flags |= Qt::AlignTop; break;
    case EVerticalAlign::Center: flags |= Qt::AlignVCenter; break;
    case EVerticalAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    m_painter.save();
    m_painter.setPen(Qt::black);
    // The clip is narrowed between save and restore, so that a long text ends at its cell and the
    // next cell's text is not cut by this one.
    m_painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    m_painter.drawText(ToQRect(rect), flags, ToQString(text));
    m_painter.restore();
}

void CQtGridCanvas::DrawFrame(const CPixelRect& rect)
{
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.setBrush(Qt::NoBrush);
    // Qt draws the outline one pixel beyond a QRect's last column and row, so a rectangle from 0
    // to 10 gets its lines at 0 and at 10, on the edges themselves.
    m_painter.drawRect(ToQRect(rect));
}

void CQtGridCanvas::InvertRect(const CPixelRect& rect)
{
    m_painter.save();
    // The mode stays with the painter until restore; without that, later fills would invert the
    // pixels as well.
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter.fillRect(ToQRect(rect), Qt::white);
    m_painter.restore();
}

// ---- CGridWidget ----

CGridWidget::CGridWidget(CTableView* view, QWidget* parent)
    : QAbstractScrollArea(parent), m_view(nullptr)
{
    // Tracking delivers moves without a pressed button too, which the resize cursors over a border
    // need.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    SetView(view);
}

CGridWidget::~CGridWidget()
{
    // The view may have been attached to another window since; only a link that still points here
    // is cut.
    if (m_view && m_view->GetWindow() == this)
        m_view->SetWindow(nullptr);
}

void CGridWidget::SetView(CTableView* view)
{
    if (m_view && m_view->GetWindow() == this)
        m_view->SetWindow(nullptr);
    m_view = view;
    if (m_view)
        m_view->SetWindow(this);
    // The new view brings its own sizes, so ranges and steps are set again before the repaint.
    UpdateScrollBars();
    viewport()->update();
}

CPixelPoint CGridWidget::GetScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CGridWidget::OnScrollSizesChanged()
{
    // The scroll position and the window's size stay as they are while a paint draws with them.
    if (m_painting) {
        m_sizesChangedInPaint = true;
        return;
    }
    // The bars come first, so that the callback finds them already matching the new sizes.
    UpdateScrollBars();
    if (m_onScrollSizesChanged)
        m_onScrollSizesChanged();
}

void CGridWidget::InvalidateAll(bool)
{
    // Every paint fills its area first: erasing or not looks the same.
    viewport()->update();
}

void CGridWidget::InvalidateRect(const CPixelRect& rect)
{
    // The rectangle comes in grid coordinates and the viewport wants its own: with a scroll
    // position of 100, a left edge of 300 is repainted from 200 on.
    const CPixelPoint scroll = GetScrollPosition();
    // One pixel more on every side: the feedback's outer lines lie on the rectangle's edges.
    viewport()->update(ToQRect(rect).translated(-scroll.x, -scroll.y).adjusted(-1, -1, 1, 1));
}

void CGridWidget::UpdateScrollBars()
{
    if (!m_view) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const CGridSize total = m_view->GetTotalSize();
    const CGridSize page = m_view->GetPageSize();
    const CGridSize line = m_view->GetLineSize();
    // When a bar appears or goes, the viewport changes its size, and resizeEvent comes back here
    // with the new one.
    const QSize visible = viewport()->size();
    // The range ends where the last part of the grid is in sight: 1000 pixels in a window of 400
    // scroll up to 600. A grid that fits gets the range 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, total.cx - visible.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.cy - visible.height()));
    // A page step is never more than the visible part, so that paging skips nothing, and never
    // less than 1.
    horizontalScrollBar()->setPageStep(std::max(1, std::min(page.cx, visible.width())));
    verticalScrollBar()->setPageStep(std::max(1, std::min(page.cy, visible.height())));
    horizontalScrollBar()->setSingleStep(std::max(1, line.cx));
    verticalScrollBar()->setSingleStep(std::max(1, line.cy));
}

void CGridWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, Qt::white);
    if (!m_view)
        return;
    const CPixelPoint scroll = GetScrollPosition();
    painter.translate(-scroll.x, -scroll.y);
    // The repainted area in grid coordinates: the rows 0 to 99 at a scroll position of 200 are 200
    // to 299. The canvas gets 300 as its bottom, since CPixelRect excludes that edge.
    const QRect logical = area.translated(scroll.x, scroll.y);
    CQtGridCanvas canvas(
        painter, {logical.left(), logical.top(), logical.right() + 1, logical.bottom() + 1});
    // No exception leaves a paint: a failure is shown once and the window goes on.
    m_painting = true;
    RunReportingFailure("Drawing of a table", [&] { m_view->OnDraw(canvas); });
    m_painting = false;
    // The exchange clears the mark before the update is queued. The timer fires from the event
    // loop, after this painter is gone, and not at all if the widget is destroyed first.
    if (std::exchange(m_sizesChangedInPaint, false))
        QTimer::singleShot(0, this, [this] { OnScrollSizesChanged(); });
}

void CGridWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_view || event->button() != Qt::LeftButton)
        return;
    const uint32_t flags = KeyFlagsOf(*event);
    const CPixelPoint point = PointOf(*event);
    RunReportingFailure("Mouse click in a table", [&] { m_view->OnLButtonDown(flags, point); });
    UpdateCursor(point);
    // The selection may have changed: the commands' states follow it.
    RequestCommandStates(this);
}

void CGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Moves pass with or without a button down; the flags tell the view which it is.
    if (!m_view)
        return;
    const uint32_t flags = KeyFlagsOf(*event);
    const CPixelPoint point = PointOf(*event);
    RunReportingFailure("Mouse move in a table", [&] { m_view->OnMouseMove(flags, point); });
    UpdateCursor(point);
}

void CGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_view || event->button() != Qt::LeftButton)
        return;
    const uint32_t flags = KeyFlagsOf(*event);
    const CPixelPoint point = PointOf(*event);
    RunReportingFailure("Mouse click in a table", [&] { m_view->OnLButtonUp(flags, point); });
    // The view is tested again, in case the handler detached it.
    if (m_view)
        UpdateCursor(point);
    RequestCommandStates(this);
}

void CGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so the view sees down, up, double click,
    // up.
    if (!m_view || event->button() != Qt::LeftButton)
        return;
    const uint32_t flags = KeyFlagsOf(*event);
    const CPixelPoint point = PointOf(*event);
    RunReportingFailure("Double click in a table", [&] { m_view->OnLButtonDblClk(flags, point); });
}

void CGridWidget::keyPressEvent(QKeyEvent* event)
{
    const std::optional<EGridKey> key = GridKeyOf(*event);
    // Alt and Meta combinations are the menus' and the window system's.
    if (!m_view || !key || (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    uint32_t flags = MouseKeyNone;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MouseKeyShift;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MouseKeyControl;
    // Stays false when the view's handler fails; the key then goes to the scroll area like one the
    // view refused.
    bool taken = false;
    RunReportingFailure("Key in a table", [&] { taken = m_view->OnKeyDown(*key, flags); });
    if (!taken) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_view)
        ScrollToCurrentCell();
    RequestCommandStates(this);
}

void CGridWidget::ScrollToCurrentCell()
{
    const CGridCell cell = m_view->GetCurrentCell();
    // An empty grid has no cell to show: row 0 is already past a row count of 0.
    if (cell.m_row >= m_view->GetRowCount() || cell.m_column >= m_view->GetColumnCount())
        return;
    CPixelRect rect = m_view->GetCellRect(cell.m_row, cell.m_column);
    // The first row and column bring their margins with them.
    if (cell.m_row == 0)
        rect.top = 0;
    if (cell.m_column == 0)
        rect.left = 0;
    // A cell that starts before the window or does not fit into it is aligned at its start, one
    // that ends behind it at its end. With 400 visible from 100 on, a cell from 450 to 530 moves
    // the bar to 130; a cell fully in sight moves nothing.
    const auto scrollTo = [](QScrollBar* bar, int from, int to, int visible) {
        if (to - from >= visible || from < bar->value())
            bar->setValue(from);
        else if (to > bar->value() + visible)
            bar->setValue(to - visible);
    };
    // One pixel more: the grid line after the cell.
    scrollTo(horizontalScrollBar(), rect.left, rect.right + 1, viewport()->width());
    scrollTo(verticalScrollBar(), rect.top, rect.bottom + 1, viewport()->height());
}

void CGridWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The viewport is painted anew instead of having its pixels shifted; paintEvent reads the new
// scroll position.
void CGridWidget::scrollContentsBy(int, int) { viewport()->update(); }

void CGridWidget::UpdateCursor(CPixelPoint point)
{
    // Needs an attached view; the callers see to that.
    switch (m_view->GetCursor(point)) {
    case EGridCursor::ResizeColumn: viewport()->setCursor(Qt::SizeHorCursor); break;
    case EGridCursor::ResizeRow: viewport()->setCursor(Qt::SizeVerCursor); break;
    case EGridCursor::Arrow: viewport()->unsetCursor(); break;
    }
}
