#pragma once
// The keyboard's way through a window: Tab from the first control visits the controls in the
// order the window lays them out and comes back to the first.

#include "ui/QtText.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object name of a widget, for the messages.
inline std::string NameOf(const QWidget* widget)
{
    return widget ? FromQString(widget->objectName()) : std::string("(none)");
}

// Tab from the first control visits the expected controls in order and comes back to the
// first; Shift+Tab goes the same way back.
inline void ExpectTabChain(QWidget& window, const std::vector<QWidget*>& expected)
{
    ASSERT_FALSE(expected.empty());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    expected.front()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> wanted;
    std::vector<std::string> visited;
    for (size_t i = 1; i <= expected.size(); ++i) {
        wanted.push_back(NameOf(expected[i % expected.size()]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(NameOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(visited, wanted);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(expected.back()));
}
