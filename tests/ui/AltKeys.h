#pragma once
// The Alt keys of a window: every check box and radio button has one, and no two controls
// share one; OK and Cancel have O and C; a key that no control owns types nothing.

#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The letters and digits (lower case) that the dialog's controls have as Alt keys.
inline std::set<QChar> OwnedAltKeys(QWidget& dialog)
{
    std::set<QChar> owned;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (const qsizetype key = AltKeyIndex(text); key >= 0)
            owned.insert(text[key].toLower());
    }
    return owned;
}

// OK and Cancel (the dialog's buttons that read so) have the Alt keys O and C.
inline void ExpectOkCancelKeys(QWidget& dialog)
{
    std::map<QString, QChar> keys;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const QString plain = WithoutAltKey(button->text());
        if (plain == QStringLiteral("OK") || plain == QStringLiteral("Cancel")) {
            const qsizetype key = AltKeyIndex(button->text());
            keys[plain] = key >= 0 ? button->text()[key].toLower() : QChar();
        }
    }
    EXPECT_EQ(keys[QStringLiteral("OK")], QLatin1Char('o')) << "OK's key";
    EXPECT_EQ(keys[QStringLiteral("Cancel")], QLatin1Char('c')) << "Cancel's key";
}

// What a field holds, for comparing before and after keys.
inline std::string FieldState(QWidget* field)
{
    QString state;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        state = edit->text();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        state = text->toPlainText();
    else if (auto* list = qobject_cast<QComboBox*>(field))
        state = QString::number(list->currentIndex()) + QLatin1Char(' ') + list->currentText();
    return state.toStdString();
}

// Alt with each letter and digit that no control of the shown dialog owns types nothing into
// any of its fields (one line, several lines, a list that would jump to an entry), each
// focused in turn, and leaves the dialog open; the number of fields tried.
inline int ExpectUnownedAltKeysTypeNothing(QDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const std::set<QChar> owned = OwnedAltKeys(dialog);
    std::vector<Qt::Key> keys;
    for (char c = 'a'; c <= 'z'; ++c)
        if (!owned.count(QLatin1Char(c)))
            keys.push_back(Qt::Key(Qt::Key_A + (c - 'a')));
    for (char c = '0'; c <= '9'; ++c)
        if (!owned.count(QLatin1Char(c)))
            keys.push_back(Qt::Key(Qt::Key_0 + (c - '0')));
    int fields = 0;
    for (QWidget* field : dialog.findChildren<QWidget*>()) {
        const bool typed = qobject_cast<QLineEdit*>(field) ||
                           qobject_cast<QPlainTextEdit*>(field) || qobject_cast<QComboBox*>(field);
        if (!typed || !field->isVisible() || !field->isEnabled() ||
            field->focusPolicy() == Qt::NoFocus || qobject_cast<QComboBox*>(field->parent()))
            continue;
        ++fields;
        field->setFocus(Qt::TabFocusReason);
        const std::string before = FieldState(field);
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(FieldState(field), before) << "typed into " << field->objectName().toStdString()
                                             << " of " << dialog.windowTitle().toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    return fields;
}

// No two buttons and labels of the dialog share an Alt key, OK and Cancel have theirs and no
// other control takes O or C. Every check box and radio button has a key, unless each letter
// and digit of its caption is taken by another control (a dialog of more controls than keys).
inline void ExpectAltKeys(QWidget& dialog)
{
    ExpectOkCancelKeys(dialog);
    std::map<QChar, QString> owners;
    std::vector<QString> keyless;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        bool needsKey = false;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
            needsKey = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
        } else {
            continue;
        }
        const qsizetype key = AltKeyIndex(text);
        if (key < 0) {
            if (needsKey)
                keyless.push_back(text);
            continue;
        }
        const QChar letter = text[key].toLower();
        const QString plain = WithoutAltKey(text);
        if (plain != QStringLiteral("OK") && plain != QStringLiteral("Cancel")) {
            EXPECT_FALSE(letter == QLatin1Char('o') || letter == QLatin1Char('c'))
                << "OK's or Cancel's key: " << text.toStdString();
        }
        const auto [owner, fresh] = owners.emplace(letter, text);
        EXPECT_TRUE(fresh) << "Alt+" << QString(letter).toStdString() << " of "
                           << text.toStdString() << " and " << owner->second.toStdString();
    }
    for (const QString& text : keyless)
        for (const QChar character : WithoutAltKey(text)) {
            const QChar letter = character.toLower();
            EXPECT_TRUE(!character.isLetterOrNumber() || owners.count(letter) ||
                        letter == QLatin1Char('o') || letter == QLatin1Char('c'))
                << "no Alt key, though " << QString(character).toStdString()
                << " is free: " << text.toStdString();
        }
}
