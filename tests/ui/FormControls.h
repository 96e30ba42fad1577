#pragma once
// The controls of a FormDialog as a test reaches them: by the control id ("c<id>"), and a click
// on a check box's or radio button's indicator.

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>

template <class T = QWidget>
T* Control(QWidget& dialog, int32_t id)
{
    return dialog.findChild<T*>(QStringLiteral("c%1").arg(id));
}

// A click on the indicator of a check box or radio button (their middle may lie beyond a short
// caption, where a click does nothing), scrolled into view first as a user would.
inline void Click(QWidget* button)
{
    for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}
