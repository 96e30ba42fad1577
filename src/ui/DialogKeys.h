#pragma once
// What the keyboard does in every dialog of the program, as on any desktop:
// - Tab and Shift+Tab move the focus, also out of a field of several lines; Ctrl+Tab types a
//   tab into such a field (CMultiLineEdit). Enter makes a new line there and presses the
//   default button (OK) in every other field.
// - The focus moves through the controls in the order the dialog lays them out
//   (SetTabOrderFromLayout): a layout's items in their order (a grid row by row, a form row by
//   row with the label's column first), the controls inside a widget that has its own layout
//   (a group box, a row of buttons) where that widget stands, the controls in a scroll area
//   where the area stands.
// - OK and Cancel are the same in every dialog (MakeOkCancelButtons): a row at the right, OK the
//   default button, their Alt keys O and C.
// - Each check box, radio button and label of a field has an Alt key (GiveAltKeys): the first
//   of its letters that no other control of the window has, given in the order of the layout;
//   O and C stay OK's and Cancel's.
// - Alt with a letter or digit that no control of the dialog owns does nothing (GuardAltKeys):
//   it never types into the field that has the focus, as a field otherwise would.
// - A dialog opens with the focus in its first control (the first in the order of its layout
//   that is shown and enabled), and a text proposed there is selected, so that typing replaces
//   it (FocusFirstControl, called as the dialog shows).

#include <QPlainTextEdit>

class QDialog;
class QDialogButtonBox;
class QWidget;

// An editor of several lines in which Tab moves the focus on.
class CMultiLineEdit : public QPlainTextEdit {
public:
    explicit CMultiLineEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Sets the tab order of the window's controls (those that take the focus by Tab) to the order
// of its layout. Controls outside every layout keep their place behind the others.
void SetTabOrderFromLayout(QWidget& window);

// Gives the focus to the window's first control in the order of its layout (unless a shown
// control has it already) and selects the text of a one-line field that takes it (the caret
// at its start, so that the field shows its beginning).
void FocusFirstControl(QWidget& window);

// OK ("&OK", named "c1", the default button: Enter in a field of one line presses it) and
// Cancel ("&Cancel", named "c2") in a row for the bottom of the dialog; OK accepts the dialog,
// Cancel rejects it.
QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog);

// The Alt keys of a window: OK and Cancel of its button boxes get O and C where they have no
// key and no other control has it (the dialogs of Qt's own); then each check box, radio button
// and label with a buddy that has no Alt key gets one (QtDialogs' WithAltKeys: its first letter
// or digit free, never O or C), in the order of the layout; the keys the window's buttons and
// labels have stay with them. Texts keep their words: an ampersand in them must already be
// written "&&". Last the window's Alt keys are guarded (GuardAltKeys).
void GiveAltKeys(QWidget& window);

// From now on, while the window lives, Alt with a letter or digit that no control takes (no
// Alt key of the window) is dropped instead of reaching the control that has the focus. Alt
// with Ctrl (AltGr on some keyboards) is left alone.
void GuardAltKeys(QWidget& window);
