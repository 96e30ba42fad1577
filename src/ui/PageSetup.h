#pragma once
// File > Page Setup...: the page setup dialog over the application's one set of printer
// settings, which live as long as the program and are shared by every window. Nothing in the
// server prints (Print stays disabled without a handler); the settings chosen are kept.

#include <functional>

class CCommandTarget;
class QPrinter;
class QWidget;

// Shows the page setup for the printer settings, owned by parent (QPageSetupDialog in the
// windows; tests put a script in its place).
using PageSetupRunner = std::function<void(QPrinter& printer, QWidget* parent)>;

// The application's printer settings.
QPrinter& GetAppPrinter();

// Registers Page Setup on the target (always enabled); parent owns the dialog.
void RegisterPageSetupCommand(CCommandTarget& target, QWidget& parent);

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
