/*
 * Shows the tools' Join, file list and Expand Timefile dialogs as Qt forms over models that the
 * caller owns. A form is built on the stack, runs modally and works on its model by reference.
 * Pressing OK copies the fields into the model and asks its OnOK; the form closes only when that
 * returns true. Button steps and the OK check run under RunReportingFailure, so a failure leaves
 * the form open. The helpers at the top carry the parts the three forms share: naming, buttons,
 * file choice and the OK path.
 */
#include "ui/ToolDialogs.h"

#include "app/CommandDispatch.h"
#include "core/services/FileDialog.h"
#include "tools/AppendFiles.h"
#include "tools/ExpandTimefile.h"
#include "tools/JoinFiles.h"
#include "ui/DialogKeys.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Every tool dialog has this caption.
const char* const kToolDialogCaption = "Dialog";

// A control named by its resource number.
template <typename Widget>
Widget* Named(Widget* widget, int id)
{
    // The number becomes the object name as decimal text, so 1023 is found as "1023". The widget
    // is handed back so that making and naming it fit in one expression.
    widget->setObjectName(QString::number(id));
    return widget;
}

// A button whose click runs the step under the guard that shows a failure as one message.
QPushButton* MakeButton(QWidget* parent, const char* text, int id, std::function<void()> step)
{
    auto* button = Named(new QPushButton(QString::fromLatin1(text), parent), id);
    // The parent is the connection's context, so the step is no longer called once the form is
    // gone. The lambda keeps the pointer text, not a copy of the characters: pass a string literal
    // or something else that outlives the button.
    QObject::connect(button, &QPushButton::clicked, parent,
                     [text, step = std::move(step)] { RunReportingFailure(text, step); });
    return button;
}

// The label of a field: its Alt key (GiveAltKeys) moves to the field.
QLabel* LabelOf(QWidget* field, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without a buddy the label's Alt key would have no field to move to.
    label->setBuddy(field);
    return label;
}

// The OK and Cancel of every dialog, named by their resource numbers.
QDialogButtonBox* MakeOkCancel(QDialog* dialog)
{
    QDialogButtonBox* buttons = MakeOkCancelButtons(*dialog);
    Named(buttons->button(QDialogButtonBox::Ok), 1);
    Named(buttons->button(QDialogButtonBox::Cancel), 2);
    return buttons;
}

// The file dialogs of the buttons: the tools' file types and no proposed name, titled with the
// button's caption. False without a dialog or on Cancel (the path then stays as it was).
bool ChooseExistingFile(const char* title, std::string& path)
{
    IFileDialogUi* dialog = GetFileDialogUi();
    // The choice lands in a local first, so that a cancelled dialog cannot disturb the caller's
    // path.
    std::string chosen;
    // A named local, so that it lives until the dialog below has returned; an unnamed temporary
    // would be gone before the call.
    const CFileDialogLookScope look({title, kToolFileTypes});
    if (!dialog || !dialog->ChooseFileToOpen("", chosen))
        return false;
    path = chosen;
    return true;
}

// The counterpart of ChooseExistingFile for a file to write. Both have the same signature, so
// ChooseInto can take either as its choose argument.
bool ChooseOutputFile(const char* title, std::string& path)
{
    IFileDialogUi* dialog = GetFileDialogUi();
    std::string chosen;
    const CFileDialogLookScope look({title, kToolFileTypes});
    if (!dialog || !dialog->ChooseFileToSave("", chosen))
        return false;
    path = chosen;
    return true;
}

// Puts the chosen file into the edit.
void ChooseInto(QLineEdit* edit, const char* title, bool (*choose)(const char*, std::string&))
{
    // Starts empty: what the edit holds now is not offered to the dialog, and the edit keeps it
    // when nothing is chosen.
    std::string path;
    if (choose(title, path))
        edit->setText(PathToQString(path));
}

// For fields that hold a path; TextOf is for the others. The two must not be swapped: a path goes
// through the file name encoding, a text through Windows-1252, and a name with an accent can give
// different bytes in each.
std::string PathOf(const QLineEdit* edit) { return PathFromQString(edit->text()); }

std::string TextOf(const QLineEdit* edit) { return FromQString(edit->text()); }

// Closes the dialog with OK when the model accepts the fields read by readFields.
void AcceptWhenValid(QDialog* dialog, const std::function<bool()>& readFieldsAndCheck)
{
    // Stays false when the check throws, so the failure is shown and the form remains open for
    // another try.
    bool valid = false;
    RunReportingFailure("OK", [&] { valid = readFieldsAndCheck(); });
    // The qualified call matters: a plain accept() is virtual and would enter the form's own
    // override, which calls this function again without end.
    if (valid)
        dialog->QDialog::accept();
}

// Runs the form modally over the active window.
bool RunModal(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace

// ---- Join Files --------------------------------------------------------------------------

CQtToolJoinDialog::CQtToolJoinDialog(CToolJoinDialog& model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    // The fields start empty and the boxes cleared; values already in the model are not shown, and
    // pressing OK overwrites them.
    setWindowTitle(QString::fromLatin1(kToolDialogCaption));
    m_dataFile = Named(new QLineEdit(this), 1023);
    m_keyFile = Named(new QLineEdit(this), 1024);
    m_outputFile = Named(new QLineEdit(this), 1022);
    m_linkVariables = Named(new CMultiLineEdit(this), 1025);
    m_keyVariables = Named(new CMultiLineEdit(this), 1026);
    m_storeLinesWithoutKey =
        Named(new QCheckBox(QStringLiteral("Store lines withtout key"), this), 1404);
    m_ignoreWhiteSpace =
        Named(new QCheckBox(QStringLiteral("Ignore white space in keys"), this), 1402);
    m_ignoreLeadingZeros =
        Named(new QCheckBox(QStringLiteral("Ignore leading zeros in keys"), this), 1403);

    // Made without a parent; addLayout below hands it to the form's main layout, which then owns
    // it.
    auto* grid = new QGridLayout;
    // The lambda reads m_dataFile when the button is clicked, not now, so it needs the form to be
    // alive but not the order of the lines here.
    grid->addWidget(MakeButton(this, "Data File", 1282,
                               [this] { ChooseInto(m_dataFile, "Data File", ChooseExistingFile); }),
                    0, 0);
    grid->addWidget(m_dataFile, 0, 1);
    grid->addWidget(MakeButton(this, "Key File", 1281,
                               [this] { ChooseInto(m_keyFile, "Key File", ChooseExistingFile); }),
                    1, 0);
    grid->addWidget(m_keyFile, 1, 1);
    grid->addWidget(
        LabelOf(m_linkVariables, QStringLiteral("Link variable(s)\n(comma sep.)"), this), 2, 0);
    grid->addWidget(m_linkVariables, 2, 1);
    grid->addWidget(LabelOf(m_keyVariables, QStringLiteral("Key variable(s)\n(comma sep.)"), this),
                    3, 0);
    grid->addWidget(m_keyVariables, 3, 1);
    grid->addWidget(m_storeLinesWithoutKey, 4, 1);
    grid->addWidget(m_ignoreWhiteSpace, 5, 1);
    grid->addWidget(m_ignoreLeadingZeros, 6, 1);
    grid->addWidget(
        MakeButton(this, "Output file", 1277,
                   [this] { ChooseInto(m_outputFile, "Output file", ChooseOutputFile); }),
        7, 0);
    grid->addWidget(m_outputFile, 7, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancel(this));
    // Comes after the form is filled, since the tab order is taken from the finished layout; a
    // control added later would be left out of it.
    SetTabOrderFromLayout(*this);
    GiveAltKeys(*this);
}

void CQtToolJoinDialog::showEvent(QShowEvent* event)
{
    // The base handles the event first; the focus is then set at each showing, not once in the
    // constructor.
    QDialog::showEvent(event);
    FocusFirstControl(*this);
}

void CQtToolJoinDialog::accept()
{
    // The fields are copied before the model checks them, so after a refused OK the model holds
    // the refused values. The next OK writes them all again.
    AcceptWhenValid(this, [this] {
        m_model.m_dataFile = PathOf(m_dataFile);
        m_model.m_keyFile = PathOf(m_keyFile);
        m_model.m_outputFile = PathOf(m_outputFile);
        // A line break in this edit reaches the model as a bare LF: FromQString, unlike
        // LinesFromQString, adds no CR.
        m_model.m_linkVariables = FromQString(m_linkVariables->toPlainText());
        m_model.m_keyVariables = FromQString(m_keyVariables->toPlainText());
        m_model.m_storeLinesWithoutKey = m_storeLinesWithoutKey->isChecked();
        m_model.m_ignoreWhiteSpace = m_ignoreWhiteSpace->isChecked();
        m_model.m_ignoreLeadingZeros = m_ignoreLeadingZeros->isChecked();
        return m_model.OnOK();
    });
}

// ---- Append Files' file list -------------------------------------------------------------

CQtFileListDialog::CQtFileListDialog(CFileListDialog& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_outputFile(model.m_outputFile)
{
    // The two halves of this form keep their state differently. The input files live in the model
    // and change there at each Add or Remove, which the form does not undo on Cancel. The output
    // file is a copy in the form and reaches the model only with OK.
    setWindowTitle(QString::fromLatin1(kToolDialogCaption));
    m_list = Named(new QListWidget(this), 1273);
    m_output = Named(new QLabel(PathToQString(m_outputFile), this), 1276);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(this, "Add", 1274, [this] {
        m_model.OnAdd();
        ShowInputFiles();
    }));
    buttons->addWidget(MakeButton(this, "Remove", 1275, [this] {
        // The row is -1 when no file is current, and it goes to the model as it is. The row serves
        // as the index because ShowInputFiles lists the model's files in their own order.
        m_model.OnRemove(m_list->currentRow());
        ShowInputFiles();
    }));
    buttons->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_list);
    lists->addLayout(buttons);
    auto* output = new QHBoxLayout;
    output->addWidget(MakeButton(this, "Output file", 1277, [this] {
        // Writes to the form's copy; on Cancel the copy and the label both stay.
        if (ChooseOutputFile("Output file", m_outputFile))
            m_output->setText(PathToQString(m_outputFile));
    }));
    // The stretch gives the label the spare width beside the button, which long paths need.
    output->addWidget(m_output, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Input files"), this));
    layout->addLayout(lists);
    layout->addLayout(output);
    layout->addWidget(MakeOkCancel(this));
    SetTabOrderFromLayout(*this);
    GiveAltKeys(*this);
    // The first fill: it also settles whether Tab can reach the list before the form is shown.
    ShowInputFiles();
}

void CQtFileListDialog::ShowInputFiles()
{
    // The list is rebuilt whole from the model, which also forgets the current row.
    m_list->clear();
    for (const std::string& path : m_model.m_inputFiles)
        m_list->addItem(PathToQString(path));
    // Tab reaches the list only while it holds files, and then shows the file it stands on (an
    // empty list would take the focus without showing it).
    m_list->setFocusPolicy(m_list->count() > 0 ? Qt::StrongFocus : Qt::ClickFocus);
    // After a rebuild the first file becomes current again: with three files and row 2 removed,
    // two remain and row 0 is marked. An empty list keeps -1.
    if (m_list->count() > 0 && m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
}

void CQtFileListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FocusFirstControl(*this);
}

void CQtFileListDialog::accept()
{
    AcceptWhenValid(this, [this] {
        // Written before OnOK, so that the model checks the file now shown rather than the one it
        // was opened with.
        m_model.m_outputFile = m_outputFile;
        return m_model.OnOK();
    });
}

// ---- Expand Timefile ---------------------------------------------------------------------

CQtToolExpandTimefileDialog::CQtToolExpandTimefileDialog(CToolExpandTimefileDialog& model,
                                                         QWidget* parent)
    : QDialog(parent), m_model(model)
{
    // Unlike the join form, this one opens with the model's values in its fields, so the caller
    // can set them beforehand.
    setWindowTitle(QString::fromLatin1(kToolDialogCaption));
    // The two file fields are converted as paths, the five others as Windows-1252 texts; accept
    // reads them back by the same split.
    m_timeFile = Named(new QLineEdit(PathToQString(model.m_timeFile), this), 1022);
    m_dataFile = Named(new QLineEdit(PathToQString(model.m_dataFile), this), 1023);
    m_treatment = Named(new QLineEdit(ToQString(model.m_treatment), this), 1024);
    m_subject = Named(new QLineEdit(ToQString(model.m_subject), this), 1066);
    m_startTreatment = Named(new QLineEdit(ToQString(model.m_startTreatment), this), 1026);
    m_triggerCount = Named(new QLineEdit(ToQString(model.m_triggerCount), this), 1027);
    m_triggerStep = Named(new QLineEdit(ToQString(model.m_triggerStep), this), 1028);

    auto* files = new QGridLayout;
    files->addWidget(LabelOf(m_timeFile, QStringLiteral("Time file"), this), 0, 0);
    files->addWidget(m_timeFile, 0, 1);
    files->addWidget(
        MakeButton(this, "Choose...", 1356,
                   [this] { ChooseInto(m_timeFile, "Time file", ChooseExistingFile); }),
        0, 2);
    files->addWidget(LabelOf(m_dataFile, QStringLiteral("Data file"), this), 1, 0);
    files->addWidget(m_dataFile, 1, 1);
    files->addWidget(
        MakeButton(this, "Choose...", 1282,
                   [this] { ChooseInto(m_dataFile, "Data file", ChooseExistingFile); }),
        1, 2);

    // The edits were made as children of the form. Adding them to a group's layout makes the group
    // box their parent, so they move and are disabled with it; the labels get the group as parent
    // from the start.
    auto* data = new QGroupBox(QStringLiteral("Data"), this);
    auto* dataGrid = new QGridLayout(data);
    dataGrid->addWidget(LabelOf(m_treatment, QStringLiteral("Treatment"), data), 0, 0);
    dataGrid->addWidget(m_treatment, 0, 1);
    dataGrid->addWidget(LabelOf(m_subject, QStringLiteral("Subject"), data), 1, 0);
    dataGrid->addWidget(m_subject, 1, 1);

    auto* start = new QGroupBox(QStringLiteral("Start"), this);
    auto* startGrid = new QGridLayout(start);
    startGrid->addWidget(LabelOf(m_startTreatment, QStringLiteral("Treatment"), start), 0, 0);
    startGrid->addWidget(m_startTreatment, 0, 1);
    startGrid->addWidget(LabelOf(m_triggerCount, QStringLiteral("Trigger count"), start), 1, 0);
    startGrid->addWidget(m_triggerCount, 1, 1);
    startGrid->addWidget(LabelOf(m_triggerStep, QStringLiteral("Trigger step"), start), 2, 0);
    startGrid->addWidget(m_triggerStep, 2, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(data);
    groups->addWidget(start);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(groups);
    layout->addWidget(MakeOkCancel(this));
    SetTabOrderFromLayout(*this);
    GiveAltKeys(*this);
}

void CQtToolExpandTimefileDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FocusFirstControl(*this);
}

void CQtToolExpandTimefileDialog::accept()
{
    // Trigger count and step go over as the text that was typed. The form does not parse them;
    // whether they are acceptable is left to OnOK.
    AcceptWhenValid(this, [this] {
        m_model.m_timeFile = PathOf(m_timeFile);
        m_model.m_dataFile = PathOf(m_dataFile);
        m_model.m_treatment = TextOf(m_treatment);
        m_model.m_subject = TextOf(m_subject);
        m_model.m_startTreatment = TextOf(m_startTreatment);
        m_model.m_triggerCount = TextOf(m_triggerCount);
        m_model.m_triggerStep = TextOf(m_triggerStep);
        return m_model.OnOK();
    });
}

// ---- The forms as the tools' dialogs ---------------------------------------------------------

bool CQtToolDialogUi::RunJoinDialog(CToolJoinDialog& dialog)
{
    // The form keeps a reference to the model, which must outlive this call; the form itself is
    // gone on return. True means that OnOK accepted the fields.
    CQtToolJoinDialog form(dialog, QApplication::activeWindow());
    return RunModal(form);
}

bool CQtToolDialogUi::RunFileListDialog(CFileListDialog& dialog)
{
    // On false the caller's model may still hold a changed list of input files, because Add and
    // Remove work on it directly.
    CQtFileListDialog form(dialog, QApplication::activeWindow());
    return RunModal(form);
}

bool CQtToolDialogUi::RunExpandTimefileDialog(CToolExpandTimefileDialog& dialog)
{
    // On false the model can differ from what was passed in if an OK was refused before the
    // Cancel.
    CQtToolExpandTimefileDialog form(dialog, QApplication::activeWindow());
    return RunModal(form);
}
