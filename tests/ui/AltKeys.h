#pragma once
// The Alt keys of a window: every check box and radio button has one, and no two controls
// share one.

#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <vector>

// No two buttons and labels of the dialog share an Alt key, and none but OK and Cancel takes
// theirs (O and C). Every check box and radio button has a key, unless each letter and digit of
// its caption is taken by another control (a dialog of more controls than keys).
inline void ExpectAltKeys(QWidget& dialog)
{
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
