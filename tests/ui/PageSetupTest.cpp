// File > Page Setup...: enabled whatever window is active, it shows the page setup dialog over
// the main window on the main window's printer settings, which keep what was chosen.

#include "MainFrameFixture.h"

#include "ui/PageSetup.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>

#include <string>
#include <vector>

namespace {
class PageSetupTest : public CMainFrameTest {};

TEST_F(PageSetupTest, IsEnabledWithAndWithoutADocument)
{
    EXPECT_TRUE(m_frame->GetCommandState(cmdFilePageSetup).enabled);
    m_frame->ExecuteCommand(cmdNewTreatment);
    EXPECT_TRUE(m_frame->GetCommandState(cmdFilePageSetup).enabled);
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    EXPECT_TRUE(m_frame->GetCommandState(cmdFilePageSetup).enabled);
    EXPECT_FALSE(m_frame->GetCommandState(cmdFilePrint).enabled);
}

std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

void RecordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    Messages().push_back(text.toStdString());
}

TEST_F(PageSetupTest, TheDialogWorksOnTheMainWindowsPrinterSettings)
{
    // The real dialog, modal over the main window, on its settings; it writes no warning (a
    // machine without a printer queue has a PDF printer's settings).
    Messages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordMessage);
    bool reached = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        reached = true;
        EXPECT_EQ(dialog->printer(), &m_frame->GetPrinter());
        EXPECT_EQ(dialog->parentWidget(), m_frame.get());
        dialog->reject();
    });
    m_frame->ExecuteCommand(cmdFilePageSetup);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(reached);
    for (const std::string& message : Messages())
        EXPECT_EQ(message.find("printer"), std::string::npos) << message;

    // What one Page Setup chose is what the next one starts from.
    const QPageLayout::Orientation before = m_frame->GetPrinter().pageLayout().orientation();
    const QPageLayout::Orientation other =
        before == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
    std::vector<QPageLayout::Orientation> seen;
    CPageSetupRunnerScope scope([&](QPrinter& printer, QWidget* parent) {
        EXPECT_EQ(parent, m_frame.get());
        seen.push_back(printer.pageLayout().orientation());
        printer.setPageOrientation(other);
    });
    m_frame->ExecuteCommand(cmdFilePageSetup);
    m_frame->ExecuteCommand(cmdFilePageSetup);
    EXPECT_EQ(seen, (std::vector<QPageLayout::Orientation>{before, other}));
}
}  // namespace
