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
// - Each check box, radio button and label of a field has an Alt key (GiveAltKeys): the first
//   of its letters that no other control of the window has, given in the order of the layout;
//   the keys OK and Cancel answer to are passed as taken.
// - A dialog opens with the focus in its first control (the first in the order of its layout
//   that is shown and enabled), and a text proposed there is selected, so that typing replaces
//   it (FocusFirstControl, called as the dialog shows).

#include <QPlainTextEdit>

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
// control has it already) and selects the text of a one-line field that takes it.
void FocusFirstControl(QWidget& window);

// Gives each check box, radio button and label with a buddy of the window that has no Alt key
// one (QtDialogs' WithAltKeys: its first letter or digit free), in the order of the layout;
// keys in taken and those of the window's buttons and labels stay with them. Texts keep their
// words: an ampersand in them must already be written "&&".
void GiveAltKeys(QWidget& window, QString taken);
