#pragma once
// The window of a property dialog: a modal QDialog built from a form's descriptor (one control
// per row, named "c<id>", each radio button by its own id, a row's label "l<id>"; a colour or
// font text's picker button "c<picker id>" stands in place of its label). The dialog
// only mirrors the form's control values: every change the user makes goes to the form
// (OnControlChanged, OnButton), after which the controls show the values, visibility and
// read-only states the form holds. accept() (OK or Enter) runs the form's OK rule and closes
// only when it succeeds; reject() (Cancel, Escape) closes without touching anything.
// The keys are those of every dialog (ui/DialogKeys.h): Tab moves on in the order of the rows,
// also out of a text of several lines; long captions of check boxes and radio buttons are
// broken into lines, so that the dialog keeps a readable width. Each label of a field has an
// Alt key that moves to the field, each check box and radio button one that presses it (the
// first free letter of each, in the order of the layout; never O or C, OK's and Cancel's). The
// text proposed in the first field is selected when the dialog opens, so that typing replaces
// it.
// A group box of rows is hidden while the form hides all of its rows.
// The rows stand in a scroll area (named "rows") that is as tall as they are, up to what the
// screen leaves (MaxDialogHeight) below OK and Cancel: a form of many rows scrolls there, the
// control that takes the focus scrolled into view, and OK and Cancel always show. A dialog
// that grows moves up where it would reach below the screen.
//
// CQtFormRunner runs forms modally in such a dialog (the program editor's form in its own
// window, ui/ProgramDialog); it is the runner the dialog host uses with windows.

#include "dialogs/FormModel.h"

#include <QDialog>

#include <map>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QScrollArea;
class QWidget;

// No dialog is taller than this with its frame, nor than its screen's free height; a window
// frame's title takes up to kDialogTitleAllowance of it.
inline constexpr int kMaxDialogFrameHeight = 760;
inline constexpr int kDialogTitleAllowance = 40;
// The height a dialog's contents may take on its screen.
int MaxDialogHeight(const QWidget& dialog);

class FormDialog : public QDialog {
public:
    // Opens the form (Open) and builds the controls.
    explicit FormDialog(CForm& form, QWidget* parent = nullptr);

    void accept() override;

    CForm& Form() { return m_form; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    QWidget* MakeControl(const CFormRow& row);
    // Control texts and states -> form values.
    void ReadControls();
    // Form values -> controls.
    void ShowValues();
    void Changed(int32_t id);
    void Pressed(int32_t id);

    CForm& m_form;
    bool m_showing = false;
    // Controls by id (radio buttons each by their own id), and the labels of the rows.
    std::map<int32_t, QWidget*> m_controls;
    std::map<int32_t, QWidget*> m_labels;
    // The widget holding a control and its unit text, by the control's id.
    std::map<int32_t, QWidget*> m_holders;
    QScrollArea* m_rowsArea = nullptr;
    // The group boxes and the ids of their rows: a group is hidden while all its rows are.
    struct CGroupRows {
        QGroupBox* m_box;
        std::vector<int32_t> m_rows;
    };
    std::vector<CGroupRows> m_groups;
};

// What every form's window does first: it is named "d<resource id>", takes the caption, is
// modal, and the form is opened.
void OpenFormWindow(QDialog& window, CForm& form);

class CQtFormRunner : public IFormRunner {
public:
    explicit CQtFormRunner(QWidget* parent = nullptr) : m_parent(parent) {}
    bool RunModal(CForm& form) override;

private:
    QWidget* m_parent;
};
