#pragma once
// The program editor's window: the one element dialog with a sizing border. It mirrors a
// CProgramForm (dialogs/ProgramForm.h), which decides everything; the window only lays out,
// limits the program text and moves the caret where the form says.
//
// - Controls are named as in every form window: "c1191" the table list (no edit field),
//   "c1192" the owner variable, "c1022" the condition, "c1149" the program text (Enter makes a
//   new line; at most kProgramTextLimit characters, a line end counting as the two characters
//   it is stored as), "c1" OK, "c2" Cancel (below the program, as in every dialog); the labels
//   "l<id>". Tab goes through them in this order (out of the program text too; Ctrl+Tab types a
//   tab there). The keys are those of every dialog (ui/DialogKeys.h): each label has an Alt key
//   that moves to its field, OK and Cancel have O and C.
// - The program text is shown as code: a fixed-width font (ProgramFont), a tab stop every
//   kProgramTabColumns columns, no wrapping of long lines.
// - Anchors: the owner variable and the condition stretch sideways with the window, the program
//   text both ways, OK and Cancel follow the lower right corner; the table list and the labels
//   keep their places. A size grip sits in the lower right corner, hidden while the window is
//   maximised.
// - The window's geometry is stored under kProgramDialogGeometryKey in the application's
//   settings whenever the window closes, by whichever button, and restored when it opens; a
//   stored value that does not restore is ignored.
// - After a refused OK the caret goes to the start of the line the form names (the program text
//   focused, the line scrolled into view), or stays when the form names none.

#include <QDialog>
#include <QFont>

#include <functional>

class CProgramForm;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSizeGrip;

inline constexpr char kProgramDialogGeometryKey[] = "ProgramDialog/WP";
inline constexpr int kProgramTabColumns = 4;

class ProgramDialog : public QDialog {
public:
    // Opens the form and builds the window at its stored geometry.
    explicit ProgramDialog(CProgramForm& form, QWidget* parent = nullptr);

    void accept() override;
    // Stores the geometry, then closes.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void ShowValues();
    void ReadControls();
    void PutCaretOnLine(int line);
    // Cuts what the last edit inserted beyond the limit (never text that was there before).
    void LimitProgramText();
    void PlaceSizeGrip();

    CProgramForm& m_form;
    QComboBox* m_table = nullptr;
    QLineEdit* m_ownerVariable = nullptr;
    QLineEdit* m_condition = nullptr;
    QPlainTextEdit* m_program = nullptr;
    QSizeGrip* m_grip = nullptr;
    // The last insertion into the program text, and whether the window is setting the text
    // itself.
    int m_insertStart = 0;
    int m_insertEnd = 0;
    bool m_showing = false;
};

// The font of the program text: the system's fixed font when it really is of fixed pitch (on
// some desktops it resolves to a proportional face), else the first family of the font database
// that is (those it marks as fixed first), in the same size; the system's fixed font when no
// family is.
QFont ProgramFont();
// The choice behind it, with the families and the test for a fixed pitch given.
QFont ChooseFixedPitchFont(const QFont& systemFixed, const QStringList& families,
                           const std::function<bool(const QFont&)>& isFixedPitch);

// Runs the program form modally in its window; true when it closed with OK.
bool RunProgramDialog(CProgramForm& form, QWidget* parent);
