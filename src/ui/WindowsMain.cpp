#include "ui/WindowsMain.h"

#include "app/HeadlessMessageUi.h"
#include "app/QuitSignals.h"
#include "app/SrvrApp.h"
#include "dialogs/DialogHost.h"
#include "dialogs/Pickers.h"
#include "editor/ElementEditHost.h"
#include "process/StartUp.h"
#include "ui/FormDialog.h"
#include "ui/MainFrame.h"
#include "ui/ParamTableProgress.h"
#include "ui/QtDialogs.h"
#include "ui/QtEventLoop.h"
#include "ui/QtPickers.h"
#include "ui/QtText.h"
#include "ui/ToolDialogs.h"

#include <QApplication>
#include <QStatusBar>

#include <clocale>
#include <optional>

namespace {

// Installs the feedback interface for the lifetime of the scope.
class CScopedUserFeedbackUi {
public:
    explicit CScopedUserFeedbackUi(IUserFeedbackUi* ui) : m_previous(GetUserFeedbackUi())
    {
        SetUserFeedbackUi(ui);
    }
    ~CScopedUserFeedbackUi() { SetUserFeedbackUi(m_previous); }
    CScopedUserFeedbackUi(const CScopedUserFeedbackUi&) = delete;
    CScopedUserFeedbackUi& operator=(const CScopedUserFeedbackUi&) = delete;

private:
    IUserFeedbackUi* m_previous;
};

// The documents of the command line: the treatment of /TREATMENT (a stored document, or a
// text that is imported), else a new empty treatment; then the documents named after the
// options.
void OpenStartDocuments(CSrvrApp& app, CMainFrame& frame)
{
    const std::string& treatment = app.GetTreatmentFile();
    EDocumentType type;
    if (treatment.empty())
        frame.GetDocuments().NewDocument(documentTreatment);
    else if (FindDocumentType(treatment, type))
        frame.GetAppCommands().OpenFiles({treatment});
    else
        frame.GetAppCommands().ImportFile(treatment);
    frame.GetAppCommands().OpenFiles(app.GetDocumentsToOpen());
}

} // namespace

int RunWithWindows(int& argc, char** argv, const std::vector<std::string>& arguments)
{
    QApplication qtApplication(argc, argv);
    // Qt takes the user's locale for the C library: numbers are written with a decimal point
    // whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("Varnex"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnex"));

    std::string workingDirectory;
    if (!GetUsableWorkingDirectory(workingDirectory))
        return 1;
    // Under the offscreen platform no box can be answered.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    CHeadlessMessageUi headlessUi(stdin, stderr, CHeadlessMessageUi::HasTerminal());
    CQtMessageUi qtUi;
    CQtFileDialogUi fileUi;
    CQtUserFeedbackUi feedbackUi;
    const CScopedMessageUi scopedUi(offscreen ? static_cast<IMessageUi&>(headlessUi)
                                              : static_cast<IMessageUi&>(qtUi));
    CQtToolDialogUi toolUi;
    std::optional<CScopedFileDialogUi> scopedFiles;
    std::optional<CScopedToolDialogUi> scopedTools;
    if (!offscreen) {
        scopedFiles.emplace(fileUi);
        scopedTools.emplace(toolUi);
    }
    const CScopedUserFeedbackUi scopedFeedback(&feedbackUi);
    // The elements' property dialogs, for the trees that edit them.
    CQtFormRunner formRunner;
    CDialogHost dialogHost(formRunner);
    const CElementEditHostScope scopedDialogs(&dialogHost);
    // The colour and font pickers behind their buttons in those dialogs.
    CQtPickers pickers;
    const CPickersScope scopedPickers(&pickers);
    // The progress window of the matching searches.
    CQtMatchingProgressUi progressUi;
    const CScopedMatchingProgressUi scopedProgress(progressUi);

    CQtEventLoop loop;
    CSrvrApp app(workingDirectory, &loop);
    if (!RunStartUp(app, arguments))
        return 1;
    int exitCode = 0;
    {
        CMainFrame frame(app);
        frame.m_onQuit = [&loop] { loop.Quit(0); };
        frame.show();
        std::string network = app.DescribeNetwork();
        while (!network.empty() && network.back() == '\n')
            network.pop_back();
        frame.statusBar()->showMessage(ToQString("Session " + app.GetSessionName() + ". " +
                                                 network));
        OpenStartDocuments(app, frame);
        const CQuitSignalWatcher watcher([&](int) { loop.Post([&frame] { frame.close(); }); });
        exitCode = loop.Run();
        app.ExitInstance();
    }
    return exitCode;
}
