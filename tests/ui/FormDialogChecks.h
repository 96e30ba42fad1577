#pragma once
// What the dialog tests share: finding a control by its id, clicking a check box or radio
// button where it reacts, and the checks that a dialog shows every row of its form.

#include "FormControls.h"
#include "dialogs/FormModel.h"
#include "ui/FormDialog.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The dialog has the form's caption, OK ("c1") and Cancel ("c2"), every note, every radio group
// ("g<id>") with its buttons, and every other row's control "c<id>" with its caption or label
// "l<id>", each control and radio group hidden exactly when the form hides it.
inline void ExpectFormControls(FormDialog& dialog, const CForm& form)
{
    const CFormDescriptor& d = form.Descriptor();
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
        EXPECT_EQ(control->isHidden(), !form.Values().IsShown(row.m_id)) << row.m_id;
        if (row.m_pickerId != 0) {
            // A colour or font text has its picker's button where the label would be.
            auto* picker = Control<QAbstractButton>(dialog, row.m_pickerId);
            ASSERT_NE(picker, nullptr) << row.m_pickerId;
            EXPECT_EQ(picker->text(), ToQString(row.m_pickerLabel));
            continue;
        }
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("l%1").arg(row.m_id));
        ASSERT_NE(label, nullptr) << row.m_id;
        EXPECT_EQ(label->text(), ToQString(row.m_label));
    }
}

// Opens each form in its dialog and checks it as above; the resource ids in order.
inline std::vector<int32_t> ExpectEveryFormShown(const std::vector<std::unique_ptr<CForm>>& forms)
{
    std::vector<int32_t> resources;
    for (const std::unique_ptr<CForm>& form : forms) {
        EXPECT_NE(form, nullptr);
        if (!form)
            continue;
        resources.push_back(form->Descriptor().m_resourceId);
        SCOPED_TRACE(form->Descriptor().m_caption);
        FormDialog dialog(*form);
        ExpectFormControls(dialog, *form);
    }
    return resources;
}
