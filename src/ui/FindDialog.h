#pragma once
// The find dialog (212 "Find...") over the find settings: the text, Match Case, Word only and
// the direction. Its members are those of CFindDialog; OK writes them back, Cancel leaves the
// settings. Controls are named "c<id>" after their resource ids. The text of the last search
// opens selected, so that typing a new one replaces it.

#include "editor/FindInfo.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CQtFindDialog : public QDialog {
public:
    explicit CQtFindDialog(CFindInfo& findInfo, QWidget* parent = nullptr);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CFindDialog m_dialog;
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
    QCheckBox* m_wordOnly;
    QRadioButton* m_up;
    QRadioButton* m_down;
};

// Runs the dialog modally; true on OK.
bool RunFindDialog(CFindInfo& findInfo, QWidget* parent);
