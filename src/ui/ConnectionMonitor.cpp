/*
 * Shows the bankruptcy dialog and the window of the connection monitor.
 * CQtBancruptContinuationDialog puts up a CBancruptContinuationDialog and hands its choice and
 * amount back to the caller. The window owns a document and a view and draws the view through a
 * grid widget; the view is given the dialog to use when it needs one. These parts hold plain
 * pointers to each other, so the order in which they are connected and taken apart matters.
 */
#include "ui/ConnectionMonitor.h"

#include "app/SrvrApp.h"
#include "ui/DialogKeys.h"
#include "ui/GridWidget.h"
#include "ui/QtText.h"
#include "ui/TableWindow.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>

// ---- CBancruptContinuationDialog ----

CBancruptContinuationDialog::CBancruptContinuationDialog(const std::string& subjectName,
                                                         int32_t choice, double amount,
                                                         QWidget* parent)
    : QDialog(parent), m_choice(new QButtonGroup(this)), m_amount(new QLineEdit(this))
{
    setWindowTitle(QString::fromLatin1(kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Bankruptcy of subject"), this), 0, 0);
    auto* name = new QLabel(ToQString(subjectName), this);
    name->setObjectName(QStringLiteral("subjectName"));
    top->addWidget(name, 0, 1);
    layout->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("How to go on ? "), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* canContinue = new QRadioButton(QStringLiteral("Subject can continue"), group);
    auto* otherContinues = new QRadioButton(QStringLiteral("Other subject continues"), group);
    // The ids 0 and 1 are the values of choice that go in and come out.
    m_choice->addButton(canContinue, 0);
    m_choice->addButton(otherContinues, 1);
    // For a choice other than 0 or 1 there is no button; nothing is checked, and checkedId gives
    // -1 until the user picks one.
    if (QAbstractButton* chosen = m_choice->button(choice))
        chosen->setChecked(true);
    groupLayout->addWidget(canContinue);
    groupLayout->addWidget(otherContinues);
    layout->addWidget(group);

    auto* amountRow = new QGridLayout;
    auto* amountLabel =
        new QLabel(QStringLiteral("Increase of credit limit (amount injected)"), this);
    amountLabel->setBuddy(m_amount);
    amountRow->addWidget(amountLabel, 0, 0);
    char text[64];
    // to_chars ignores the locale and writes no terminating zero, so the length is taken from the
    // returned pointer. The shortest form of a double fits easily into 64 characters.
    const auto written = std::to_chars(text, text + sizeof text, amount);
    m_amount->setText(QString::fromLatin1(text, int(written.ptr - text)));
    amountRow->addWidget(m_amount, 0, 1);
    layout->addLayout(amountRow);

    layout->addWidget(MakeOkCancelButtons(*this));
    GiveAltKeys(*this);
}

int32_t CBancruptContinuationDialog::GetChoice() const { return m_choice->checkedId(); }

double CBancruptContinuationDialog::GetAmount() const
{
    // Read as a number whatever the locale.
    const std::string text = m_amount->text().trimmed().toStdString();
    double amount = 0;
    // Only the leading number counts: "12.5 x" gives 12.5, while empty text or a number out of
    // range gives 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), amount);
    return result.ec == std::errc() ? amount : 0.0;
}

bool CQtBancruptContinuationDialog::DoModal(const std::string& subjectName, int32_t& choice,
                                            double& amount)
{
    CBancruptContinuationDialog dialog(subjectName, choice, amount, m_parent);
    // On cancel the caller's choice and amount stay untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.GetChoice();
    amount = dialog.GetAmount();
    return true;
}

// ---- CConnectionMonitorWindow ----

CConnectionMonitorWindow::CConnectionMonitorWindow(CSessionWindowsUi& windows, CSrvrApp& app,
                                                   CTableWindows* tables, int number)
    : EEXWEMDIChildWindow(menuConnectionMonitor, number),
      m_windows(windows),
      m_document(std::make_unique<CConnectionsDoc>(app, tables)),
      m_dialog(std::make_unique<CQtBancruptContinuationDialog>(this)),
      m_view(std::make_unique<CConnectionView>(*m_document, m_dialog.get(), app.GetTableFontSize(),
                                               &m_measure)),
      m_grid(new CGridWidget(nullptr, this))
{
    // The view measures with the font it draws in.
    m_measure.SetView(m_view.get());
    setWindowTitle(QString::fromLatin1(kTitle));
    setWidget(m_grid);
    m_view->OnInitialUpdate();
    m_grid->SetView(m_view.get());
    // The window widens with its columns.
    m_grid->m_onScrollSizesChanged = [this] { FitToGrid(); };
    m_view->RegisterCommands(m_commands);
    m_viewCommands = &m_commands;
    // The function captures this window, which owns the document and so outlives it.
    m_document->m_showViews = [this] {
        if (isMinimized())
            showNormal();
        if (QMdiArea* area = mdiArea())
            area->setActiveSubWindow(this);
        raise();
    };
}

CConnectionMonitorWindow::~CConnectionMonitorWindow()
{
    // The pointers to the commands and the view are cleared before the view goes, since the grid,
    // a child widget, is destroyed only later by the base class. The view refers to the document
    // and must go first.
    m_viewCommands = nullptr;
    m_grid->m_onScrollSizesChanged = nullptr;
    m_grid->SetView(nullptr);
    m_view.reset();
    m_document.reset();
    m_windows.OnConnectionMonitorClosed();
}
