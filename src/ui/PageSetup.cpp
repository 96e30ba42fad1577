#include "ui/PageSetup.h"

#include "app/CommandDispatch.h"
#include "app/Commands.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include <utility>

namespace {
void RunPageSetupDialog(QPrinter& printer, QWidget* parent)
{
    QPageSetupDialog dialog(&printer, parent);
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

CPageSetupRunnerScope::~CPageSetupRunnerScope()
{
    Runner() = std::move(m_previous);
}
