#pragma once
// What the dialog tests share: finding a control by its id, clicking a check box or radio
// button where it reacts, and the checks that a dialog shows every row of its form.

#include "AltKeys.h"
#include "FormControls.h"
#include "TabChain.h"
#include "dialogs/FormModel.h"
#include "ui/FormDialog.h"
#include "ui/QtDialogs.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// A button's caption on one line: the dialog breaks long captions into lines.
inline QString Unwrapped(QString caption)
{
    return caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The dialog has the form's caption, OK ("c1") and Cancel ("c2"), every note, every radio group
// ("g<id>") with its buttons, and every other row's control "c<id>" with its caption or label
// "l<id>", each control and radio group hidden exactly when the form hides it, each group of
// rows exactly when it hides all of them.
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
                EXPECT_EQ(WithoutAltKey(Unwrapped(radio->text())),
                          Unwrapped(ToQString(button.m_label)));
            }
            continue;
        }
        QWidget* control = Control(dialog, row.m_id);
        ASSERT_NE(control, nullptr) << row.m_id << " " << row.m_label;
        if (auto* box = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_EQ(WithoutAltKey(Unwrapped(box->text())), Unwrapped(ToQString(row.m_label)));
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
        EXPECT_EQ(WithoutAltKey(label->text()), ToQString(row.m_label));
        // Alt and the label's key go to its field.
        EXPECT_EQ(label->buddy(), control) << row.m_label;
    }
    // A group of rows shows while one of its rows does (a radio group is its own "g<id>").
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        if (group->objectName().startsWith(QLatin1Char('g')))
            continue;
        bool anyShown = false;
        for (const CFormRow& row : d.m_rows)
            anyShown = anyShown || (ToQString(row.m_group) == group->title() &&
                                    form.Values().IsShown(row.m_id));
        EXPECT_EQ(group->isHidden(), !anyShown) << group->title().toStdString();
    }
    ExpectAltKeys(dialog);
}

// The controls Tab visits, in the order the dialog lays them out: the rows of each column from
// the top, the rows of a group box where the group first appears, a colour or font text behind
// its picker button, a radio group once (at its chosen button, else its first; the arrow keys
// move inside it); OK and Cancel last, as they stand. Hidden and disabled controls, notes and
// shown texts are passed over.
inline std::vector<QWidget*> ExpectedTabChain(FormDialog& dialog, const CForm& form)
{
    const std::vector<CFormRow>& rows = form.Descriptor().m_rows;
    const CFormValues& values = form.Values();
    // The place of each row: its column, then where its group first appears in that column.
    struct CPlace {
        int column;
        size_t groupStart;
        size_t index;
    };
    std::vector<CPlace> places;
    int column = 0;
    std::map<std::string, size_t> groupStarts;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].m_newColumn) {
            ++column;
            groupStarts.clear();
        }
        size_t start = i;
        if (!rows[i].m_group.empty())
            start = groupStarts.emplace(rows[i].m_group, i).first->second;
        places.push_back({column, start, i});
    }
    std::stable_sort(places.begin(), places.end(), [](const CPlace& a, const CPlace& b) {
        return std::tie(a.column, a.groupStart, a.index) <
               std::tie(b.column, b.groupStart, b.index);
    });
    std::vector<QWidget*> chain;
    for (const CPlace& place : places) {
        const CFormRow& row = rows[place.index];
        if (!values.IsShown(row.m_id) || row.m_kind == EFieldKind::Note ||
            row.m_kind == EFieldKind::Shown)
            continue;
        if (row.m_kind == EFieldKind::Radio) {
            QWidget* entry = nullptr;
            for (size_t i = 0; i < row.m_buttons.size(); ++i) {
                const int32_t id = row.m_buttons[i].m_id;
                if (!values.IsEnabled(id))
                    continue;
                if (!entry || int32_t(i) == values.GetRadio(row.m_id))
                    entry = Control(dialog, id);
            }
            if (entry)
                chain.push_back(entry);
            continue;
        }
        if (!values.IsEnabled(row.m_id))
            continue;
        if (row.m_pickerId != 0)
            chain.push_back(Control(dialog, row.m_pickerId));
        chain.push_back(Control(dialog, row.m_id));
    }
    std::vector<QWidget*> buttons = {Control(dialog, 1), Control(dialog, 2)};
    std::sort(buttons.begin(), buttons.end(),
              [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    chain.insert(chain.end(), buttons.begin(), buttons.end());
    return chain;
}

// The shown dialog fits a screen of 1280 by 760 with its frame, OK and Cancel inside it.
inline void ExpectDialogFits(QDialog& dialog)
{
    const QRect frame = dialog.frameGeometry();
    EXPECT_LE(frame.width(), 1280) << dialog.windowTitle().toStdString();
    EXPECT_LE(frame.height(), kMaxDialogFrameHeight) << dialog.windowTitle().toStdString();
    for (int32_t id : {1, 2}) {
        QWidget* button = Control(dialog, id);
        ASSERT_NE(button, nullptr);
        const QRect place(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog.rect().contains(place)) << "OK and Cancel in view";
    }
}

// The dialog opens with the focus in its first control; a text proposed there is selected, so
// that typing replaces it.
inline void ExpectProposedTextSelected(QDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit && !edit->text().isEmpty()) {
        EXPECT_EQ(edit->selectedText(), edit->text()) << NameOf(edit);
    }
}

// Opens each form in its dialog and checks it as above (and that an Alt key no control owns
// types nothing); the resource ids in order.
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
        ExpectProposedTextSelected(dialog);
        ExpectUnownedAltKeysTypeNothing(dialog);
        ExpectDialogFits(dialog);
        ExpectTabChain(dialog, ExpectedTabChain(dialog, *form));
    }
    return resources;
}
