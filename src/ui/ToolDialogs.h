#pragma once
// The Qt forms of the data tools' dialogs (tools/ToolDialogUi.h): Join Files, the file list of
// Append Files and Expand Timefile. Each form shows the fields of its model, lets the file
// buttons fill them through the installed file dialogs (core/services/FileDialog.h), and on OK
// copies the fields into the model and closes only when the model's OnOK accepts them; after OnOK's
// message it stays open with the fields as they were. Controls carry their resource numbers as
// object names ("1023", ...), OK and Cancel are "1" and "2".
//
// No exception leaves a button: a failing step is shown as one message (RunReportingFailure).
//
// The tools' file dialogs (those of these forms and of every tool command, ui/MainFrame) offer
// the session's tables first, then texts, then all files (kToolFileTypes). Each form opens
// with the focus in its first control, as every dialog (ui/DialogKeys.h).

#include "tools/ToolDialogUi.h"

#include <QDialog>

#include <string>

inline constexpr const char* kToolFileTypes = "Tables|*.xls|Texts|*.txt|All files|*||";

class CFileListDialog;
class CToolExpandTimefileDialog;
class CToolJoinDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// Dialog 213.
class CQtToolJoinDialog : public QDialog {
public:
    explicit CQtToolJoinDialog(CToolJoinDialog& model, QWidget* parent = nullptr);
    void accept() override;

protected:
    // Opens with the focus in the first field.
    void showEvent(QShowEvent* event) override;

private:
    CToolJoinDialog& m_model;
    QLineEdit* m_dataFile;
    QLineEdit* m_keyFile;
    QLineEdit* m_outputFile;
    QPlainTextEdit* m_linkVariables;
    QPlainTextEdit* m_keyVariables;
    QCheckBox* m_storeLinesWithoutKey;
    QCheckBox* m_ignoreWhiteSpace;
    QCheckBox* m_ignoreLeadingZeros;
};

// Dialog 211: the list shows the model's input files at every moment (Add and Remove change
// the model's list and then the view).
class CQtFileListDialog : public QDialog {
public:
    explicit CQtFileListDialog(CFileListDialog& model, QWidget* parent = nullptr);
    void accept() override;

protected:
    // Opens with the focus in the first field.
    void showEvent(QShowEvent* event) override;

private:
    void ShowInputFiles();

    CFileListDialog& m_model;
    QListWidget* m_list;
    QLabel* m_output;
    std::string m_outputFile;  // the path chosen with "Output file", shown in m_output
};

// Dialog 216.
class CQtToolExpandTimefileDialog : public QDialog {
public:
    explicit CQtToolExpandTimefileDialog(CToolExpandTimefileDialog& model,
                                         QWidget* parent = nullptr);
    void accept() override;

protected:
    // Opens with the focus in the first field.
    void showEvent(QShowEvent* event) override;

private:
    CToolExpandTimefileDialog& m_model;
    QLineEdit* m_timeFile;
    QLineEdit* m_dataFile;
    QLineEdit* m_treatment;
    QLineEdit* m_subject;
    QLineEdit* m_startTreatment;
    QLineEdit* m_triggerCount;
    QLineEdit* m_triggerStep;
};

// Runs the forms modally over the active window.
class CQtToolDialogUi : public IToolDialogUi {
public:
    bool RunJoinDialog(CToolJoinDialog& dialog) override;
    bool RunFileListDialog(CFileListDialog& dialog) override;
    bool RunExpandTimefileDialog(CToolExpandTimefileDialog& dialog) override;
};
