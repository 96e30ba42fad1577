#include "ui/PageSetup.h"

#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "ui/DialogKeys.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include <utility>

namespace {
QtMessageHandler g_previousHandler = nullptr;

// Passes every message on but Qt's note that the page setup runs on a printer that is not the
// system's: without a printer queue the settings are those of a PDF printer, which the dialog
// sets up as well; the note would only reach standard error at every Page Setup.
void DropNonNativeNote(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("non-native printers")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        qt_message_output(type, context, text);
}

void RunPageSetupDialog(QPrinter& printer, QWidget* parent)
{
    g_previousHandler = qInstallMessageHandler(DropNonNativeNote);
    QPageSetupDialog dialog(&printer, parent);
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    // The keys of every dialog: OK and Cancel take O and C, the fields their labels' keys.
    GiveAltKeys(dialog);
    dialog.exec();
}

PageSetupRunner& Runner()
{
    static PageSetupRunner runner = RunPageSetupDialog;
    return runner;
}
}  // namespace

void RegisterPageSetupCommand(CCommandTarget& target, QWidget& parent, QPrinter& printer)
{
    target.OnCommand(cmdFilePageSetup, [&parent, &printer] { Runner()(printer, &parent); });
}

CPageSetupRunnerScope::CPageSetupRunnerScope(PageSetupRunner runner)
    : m_previous(std::exchange(Runner(), std::move(runner)))
{
}

CPageSetupRunnerScope::~CPageSetupRunnerScope() { Runner() = std::move(m_previous); }
