/*
 * Shows the find settings in a modal dialog and hands them back on OK. The constructor fills the
 * controls from m_dialog, the CFindDialog built over the caller's settings, and the user then
 * edits only the controls. accept copies them into m_dialog before its OnOK runs, so a cancelled
 * dialog never reaches that step.
 */
#include "ui/FindDialog.h"

#include "ui/DialogKeys.h"
#include "ui/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CQtFindDialog::CQtFindDialog(CFindInfo& findInfo, QWidget* parent)
    : QDialog(parent), m_dialog(findInfo)
{
    setWindowTitle("Find...");
    setObjectName("d212");
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel("Find what:", this);
    label->setObjectName("c1247");
    m_text = new QLineEdit(ToQString(m_dialog.m_text), this);
    m_text->setObjectName("c1278");
    label->setBuddy(m_text);
    m_matchCase = new QCheckBox("Match Case", this);
    m_matchCase->setObjectName("c1280");
    m_matchCase->setChecked(m_dialog.m_matchCase != 0);
    m_wordOnly = new QCheckBox("Word only", this);
    m_wordOnly->setObjectName("c1279");
    m_wordOnly->setChecked(m_dialog.m_wordOnly != 0);
    auto* direction = new QGroupBox("Direction", this);
    auto* directionLayout = new QHBoxLayout(direction);
    // The group box as common parent makes the two buttons exclusive, so accept needs to ask only
    // m_down.
    m_up = new QRadioButton("Up", direction);
    m_up->setObjectName("c1245");
    m_down = new QRadioButton("Down", direction);
    m_down->setObjectName("c1249");
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    (m_dialog.m_direction == 1 ? m_down : m_up)->setChecked(true);
    // Tab enters the direction at its chosen button; the arrow keys move inside it.
    (m_dialog.m_direction == 1 ? m_up : m_down)->setFocusPolicy(Qt::ClickFocus);
    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);
    // The two options one under the other, the direction beside them.
    auto* options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wordOnly);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1, 1, 2);
    layout->addLayout(options, 1, 0);
    layout->addWidget(direction, 1, 1, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 3);
    // Both calls walk the finished layout, so they come after the last control is placed. In that
    // order the free first letters give F, M, W, U and D.
    SetTabOrderFromLayout(*this);
    GiveAltKeys(*this);
}

void CQtFindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FocusFirstControl(*this);
}

void CQtFindDialog::accept()
{
    m_dialog.m_text = FromQString(m_text->text());
    m_dialog.m_matchCase = m_matchCase->isChecked() ? 1 : 0;
    m_dialog.m_wordOnly = m_wordOnly->isChecked() ? 1 : 0;
    // Only 1 means down: a stored 2 would open as Up and be written back as 0.
    m_dialog.m_direction = m_down->isChecked() ? 1 : 0;
    // OnOK works on the members, so they must be filled by now.
    m_dialog.OnOK();
    QDialog::accept();
}

bool RunFindDialog(CFindInfo& findInfo, QWidget* parent)
{
    CQtFindDialog dialog(findInfo, parent);
    return dialog.exec() == QDialog::Accepted;
}
