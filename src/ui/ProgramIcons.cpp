/*
 * Paints the program's icon and the toolbar pictures with QPainter at run time. Each picture is a
 * function drawing on a square of 16 by 16 units; DrawAtSizes runs it once per pixel size and
 * gathers the pixmaps in one QIcon. The two getters build an icon on its first request and keep it
 * in a static, so the QApplication must exist before the first call. The cache of toolbar icons
 * has no lock, so requests belong on the GUI thread.
 */
#include "ui/ProgramIcons.h"

#include "app/Commands.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace {

using CDrawing = std::function<void(QPainter&)>;

// The drawing at each size, on a 16-unit square.
QIcon DrawAtSizes(const CDrawing& draw, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined pixels, so it is cleared before drawing; the places a picture
        // leaves bare stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 24 pixels the factor is 1.5: the unit point (8, 8) lands on pixel 12 and an outline 1
        // unit wide becomes 1.5 pixels wide.
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        // The painter must let go of the pixmap before the icon takes it and before the next round
        // replaces it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor kOutline(0x44, 0x4a, 0x55);

QPen OutlinePen(double width = 1.0)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner and a few lines of text.
void DrawPage(QPainter& painter, const QRectF& rect)
{
    // For the sheet of DrawNew, 10 units wide from x 3 and y 1.5, the fold is 3.5: the top edge
    // stops at x 9.5 and the right edge starts at y 5.
    const double fold = rect.width() * 0.35;
    QPainterPath page;
    page.moveTo(rect.topLeft());
    page.lineTo(rect.right() - fold, rect.top());
    page.lineTo(rect.right(), rect.top() + fold);
    page.lineTo(rect.bottomRight());
    page.lineTo(rect.bottomLeft());
    page.closeSubpath();
    painter.setPen(OutlinePen());
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.drawPolyline(QPolygonF({QPointF(rect.right() - fold, rect.top()),
                                    QPointF(rect.right() - fold, rect.top() + fold),
                                    QPointF(rect.right(), rect.top() + fold)}));
    painter.setPen(QPen(QColor(0x8a, 0x9b, 0xb5), 0.8));
    // The lines start below the fold and end 1 unit above the bottom edge. The sheet of DrawNew
    // gets four, at y 6.5, 8.5, 10.5 and 12.5; a smaller sheet gets fewer at the same spacing.
    for (double y = rect.top() + fold + 1.5; y < rect.bottom() - 1; y += 2)
        painter.drawLine(QPointF(rect.left() + 1.5, y), QPointF(rect.right() - 1.5, y));
}

void DrawProgram(QPainter& painter)
{
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    fill.setColorAt(1, QColor(0x1b, 0x4f, 0x9c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.2, 3.2);
    // A V whose arms end in two of the subjects' computers.
    painter.setPen(QPen(Qt::white, 2.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({QPointF(3.6, 4.6), QPointF(8, 12.4), QPointF(12.4, 4.6)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xd5, 0x4f));
    painter.drawEllipse(QPointF(3.6, 3.6), 1.6, 1.6);
    painter.drawEllipse(QPointF(12.4, 3.6), 1.6, 1.6);
}

void DrawNew(QPainter& painter) { DrawPage(painter, QRectF(3, 1.5, 10, 13)); }

void DrawOpen(QPainter& painter)
{
    painter.setPen(OutlinePen());
    painter.setBrush(QColor(0xd9, 0xa4, 0x36));
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3);
    back.lineTo(6, 3);
    back.lineTo(7.5, 4.5);
    back.lineTo(13, 4.5);
    back.lineTo(13, 13.5);
    back.closeSubpath();
    painter.drawPath(back);
    // The front is painted after the back and covers its lower part; both share the bottom corners
    // at x 1.5 and 13.
    painter.setBrush(QColor(0xf5, 0xc9, 0x5c));
    painter.drawPolygon(
        QPolygonF({QPointF(1.5, 13.5), QPointF(4, 7), QPointF(15, 7), QPointF(13, 13.5)}));
}

void DrawSave(QPainter& painter)
{
    painter.setPen(OutlinePen());
    painter.setBrush(QColor(0x3d, 0x6f, 0xb6));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 1.5, 8, 5.5));
    painter.setBrush(QColor(0xc8, 0xcd, 0xd4));
    painter.drawRect(QRectF(4.5, 9.5, 7, 5));
    painter.setBrush(kOutline);
    painter.drawRect(QRectF(9.5, 10.5, 1, 3));
}

void DrawCut(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x70, 0x76, 0x80), 1.3, Qt::SolidLine, Qt::RoundCap));
    // The picture is symmetric about x = 8: the x values of each mirrored pair add up to 16, which
    // a change to one side must keep.
    painter.drawLine(QPointF(5.8, 9.8), QPointF(11, 1.5));
    painter.drawLine(QPointF(10.2, 9.8), QPointF(5, 1.5));
    painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
    painter.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
}

void DrawCopy(QPainter& painter)
{
    DrawPage(painter, QRectF(1.5, 1.5, 8.5, 10.5));
    // The second sheet overlaps the first from (6, 4) to (10, 12) and hides it there because it is
    // painted later.
    DrawPage(painter, QRectF(6, 4, 8.5, 10.5));
}

void DrawPaste(QPainter& painter)
{
    painter.setPen(OutlinePen());
    painter.setBrush(QColor(0xa8, 0x74, 0x3c));
    painter.drawRoundedRect(QRectF(2, 2.5, 10, 12), 1, 1);
    painter.setBrush(QColor(0xc8, 0xcd, 0xd4));
    painter.drawRoundedRect(QRectF(4.5, 1, 5, 3), 0.8, 0.8);
    DrawPage(painter, QRectF(6.5, 6, 8, 9));
}

void DrawPrint(QPainter& painter)
{
    painter.setPen(OutlinePen());
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 1.5, 8, 5));
    // The body starts at y 6 and so covers the last half unit of the upper sheet; the lower sheet
    // is painted after the body to lie on top of it.
    painter.setBrush(QColor(0x8a, 0x90, 0x99));
    painter.drawRoundedRect(QRectF(1.5, 6, 13, 6.5), 1.2, 1.2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 10, 8, 4.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x43, 0xa0, 0x47));
    painter.drawEllipse(QPointF(12.2, 8), 0.8, 0.8);
}

}  // namespace

QIcon GetProgramIcon()
{
    static const QIcon icon = DrawAtSizes(DrawProgram, {16, 24, 32, 48, 64, 128, 256});
    return icon;
}

QIcon GetToolbarIcon(int command)
{
    static const std::map<int, CDrawing> drawings = {
        {cmdFileNew, DrawNew},    {cmdFileOpen, DrawOpen}, {cmdFileSave, DrawSave},
        {cmdEditCut, DrawCut},    {cmdEditCopy, DrawCopy}, {cmdEditPaste, DrawPaste},
        {cmdFilePrint, DrawPrint}};
    static std::map<int, QIcon> icons;
    const auto drawing = drawings.find(command);
    // Unknown commands leave before the cache is indexed, so they add no empty entries to it.
    if (drawing == drawings.end())
        return {};
    // Indexing inserts a null icon on the first request, which marks the picture as not drawn yet;
    // the reference makes the assignment below fill the cache itself.
    QIcon& icon = icons[command];
    if (icon.isNull())
        icon = DrawAtSizes(drawing->second, {16, 24, 32});
    return icon;
}
