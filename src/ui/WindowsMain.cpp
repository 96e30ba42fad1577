#include "ui/WindowsMain.h"

#include "app/CommandDispatch.h"
#include "app/HeadlessMessageUi.h"
#include "app/QuitSignals.h"
#include "app/SrvrApp.h"
#include "dialogs/DialogHost.h"
#include "dialogs/Pickers.h"
#include "editor/ElementEditHost.h"
#include "process/StartUp.h"
#include "session/documents/ServerDoc.h"
#include "ui/FormDialog.h"
#include "ui/MainFrame.h"
#include "ui/ParamTableProgress.h"
#include "ui/ProgramIcons.h"
#include "ui/QtDialogs.h"
#include "ui/QtEventLoop.h"
#include "ui/QtPickers.h"
#include "ui/QtText.h"
#include "ui/ToolDialogs.h"

#include <QApplication>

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

}  // namespace

void OpenStartDocuments(CSrvrApp& app, CMainFrame& frame)
{
    frame.GetAppCommands().OpenFiles(app.GetSettings().documentsToOpen);
    const std::string& treatment = app.GetSettings().treatmentFile;
    if (treatment.empty()) {
        frame.GetDocuments().NewDocument(documentTreatment);
        return;
    }
    COpenDocument* document = nullptr;
    EDocumentType type;
    if (FindDocumentType(treatment, type)) {
        frame.GetAppCommands().OpenFiles({treatment});
        document = frame.GetDocuments().FindDocument(treatment);
    } else {
        document = frame.GetAppCommands().ImportFile(treatment);
    }
    // The last step of start-up: the treatment starts with the clients there are (none yet),
    // unless a quit signal has stopped start-up.
    if (document && document->GetTreatment()) {
        frame.ActivateDocumentWindow(*document);
        app.RunStartUpTreatment([document] {
            RunReportingFailure("Start Treatment",
                                [document] { document->GetTreatment()->StartTreatment(); });
            return true;
        });
        frame.UpdateCommandStates();
    }
}

int RunWithWindows(int& argc, char** argv, const std::vector<std::string>& arguments)
{
    CLoopApplication qtApplication(argc, argv);
    // Qt takes the user's locale for the C library: numbers are written with a decimal point
    // whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("Varnex"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setWindowIcon(GetProgramIcon());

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
    app.SetTreatmentOpenedByWindows(true);
    // From here on a quit signal is taken: during start-up it stops start-up (a restore, the
    // start of the /TREATMENT treatment) as without windows.
    CWindowsQuitWatch quit(app, loop);
    if (!RunStartUp(app, arguments))
        EndProcess(1);
    // Before any file dialog has been used, Open starts among the treatments.
    fileUi.SetFirstFolder(app.GetSettings().dirs.treatmentDir);
    int exitCode = 0;
    {
        CMainFrame frame(app);
        frame.m_onQuit = [&loop] { loop.Quit(0); };
        frame.show();
        OpenStartDocuments(app, frame);
        if (!FinishStartUp(app))
            EndProcess(1);
        // As without windows, the quit goes ahead of the work that waits.
        quit.SetQuit([&frame] { frame.close(); });
        exitCode = loop.Run();
        quit.SetQuit({});
        app.ExitInstance();
    }
    return exitCode;
}
