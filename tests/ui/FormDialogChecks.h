#pragma once
// What the tests of the dialogs share: finding a control, clicking a check box or radio button,
// and what every form must show on the real FormDialog: its caption, OK ("c1") and Cancel ("c2"),
// a control "c<id>" per row (each radio button by its own id inside the group "g<id>") with
// its caption or its label "l<id>", notes as labels, and each control hidden exactly when the
// form's values hide it.

#include "dialogs/FormModel.h"
#include "ui/FormDialog.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

template <class T = QWidget>
T* Control(QDialog& dialog, int32_t id)
{
    return dialog.findChild<T*>(QStringLiteral("c%1").arg(id));
}

// A click on the indicator of a check box or radio button (their middle may lie beyond a short
// caption, where a click does nothing).
inline void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

inline void ExpectFormControls(CForm& form)
{
    const CFormDescriptor& d = form.Descriptor();
    SCOPED_TRACE(d.m_caption);
    FormDialog dialog(form);
    EXPECT_EQ(dialog.windowTitle(), ToQString(d.m_caption));
    ASSERT_NE(Control<QAbstractButton>(dialog, 1), nullptr) << "OK";
    ASSERT_NE(Control<QAbstractButton>(dialog, 2), nullptr) << "Cancel";
    for (const CFormRow& row : d.m_rows) {
        if (row.m_kind == EFieldKind::Note) {
            bool found = false;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                found = found || label->text() == ToQString(row.m_label);
            EXPECT_TRUE(found) << row.m_label;
            continue;
        }
        if (row.m_kind == EFieldKind::Radio) {
            auto* group = dialog.findChild<QGroupBox*>(QStringLiteral("g%1").arg(row.m_id));
            ASSERT_NE(group, nullptr) << row.m_label;
            EXPECT_EQ(group->title(), ToQString(row.m_label));
            EXPECT_EQ(group->isHidden(), !form.Values().IsShown(row.m_id)) << row.m_id;
            for (const CRadioButton& button : row.m_buttons) {
                auto* radio = Control<QRadioButton>(dialog, button.m_id);
                ASSERT_NE(radio, nullptr) << button.m_label;
                EXPECT_EQ(radio->text(), ToQString(button.m_label));
            }
            continue;
        }
        QWidget* control = Control(dialog, row.m_id);
        ASSERT_NE(control, nullptr) << row.m_id << " " << row.m_label;
        if (auto* box = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_EQ(box->text(), ToQString(row.m_label));
            EXPECT_EQ(box->isHidden(), !form.Values().IsShown(row.m_id)) << row.m_id;
            continue;
        }
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("l%1").arg(row.m_id));
        ASSERT_NE(label, nullptr) << row.m_id;
        EXPECT_EQ(label->text(), ToQString(row.m_label));
        EXPECT_EQ(control->isHidden(), !form.Values().IsShown(row.m_id)) << row.m_id;
    }
}
