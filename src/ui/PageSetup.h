#pragma once
// File > Page Setup...: the page setup dialog over the main window's printer settings, which
// live as long as the main window. Nothing in the server prints (Print stays disabled without a
// handler); the settings chosen are kept for the next Page Setup.

#include <functional>

class CCommandTarget;
class QPrinter;
class QWidget;

// Shows the page setup for the printer settings, owned by parent (QPageSetupDialog in the
// windows; tests put a script in its place).
using PageSetupRunner = std::function<void(QPrinter& printer, QWidget* parent)>;

// Registers Page Setup on the target (always enabled): the dialog on printer, owned by parent.
void RegisterPageSetupCommand(CCommandTarget& target, QWidget& parent, QPrinter& printer);

// Puts runner in place of the dialog while it lives (tests).
class CPageSetupRunnerScope {
public:
    explicit CPageSetupRunnerScope(PageSetupRunner runner);
    ~CPageSetupRunnerScope();
    CPageSetupRunnerScope(const CPageSetupRunnerScope&) = delete;
    CPageSetupRunnerScope& operator=(const CPageSetupRunnerScope&) = delete;

private:
    PageSetupRunner m_previous;
};
