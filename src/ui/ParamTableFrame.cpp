/*
 * Connects a treatment's parameter table window and matching commands to the main window. The
 * handlers look up the active window's document when they run, not when they are registered, so
 * one registration serves whichever treatment is in front; the same lookup decides whether the
 * commands are enabled. Matchings pass through one runner, which marks the document modified and
 * refreshes its views only when told of a change. Opening a table first searches the child windows
 * for one that already shows the document.
 */
#include "ui/ParamTableFrame.h"

#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "dialogs/MatchingForms.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "ui/FormDialog.h"
#include "ui/MainFrame.h"
#include "ui/ParamTableWindow.h"
#include "ui/QtText.h"

#include <QMdiArea>

#include <functional>
#include <vector>

namespace {

// The document's window showing the menu resource, or null.
EEXWEMDIChildWindow* FindDocumentWindow(CMainFrame& frame, const COpenDocument& document,
                                        EMenuResource resource)
{
    // Documents are compared by address, so two with the same title stay apart; the menu resource
    // then tells a document's table window from its tree window.
    for (EEXWEMDIChildWindow* child : frame.GetChildWindows())
        if (child->GetDocument() == &document && child->GetMenuResource() == resource)
            return child;
    return nullptr;
}

// The treatment document of the active window, or null.
COpenDocument* ActiveTreatment(const CMainFrame& frame)
{
    EEXWEMDIChildWindow* child = frame.GetActiveChild();
    COpenDocument* document = child ? child->GetDocument() : nullptr;
    // Null stands for no active window, a window without a document and a document that is no
    // treatment, so callers need only one test.
    return document && document->GetTreatment() ? document : nullptr;
}

// The forms of the tree window's Matching commands, living with the frame.
class CFrameMatchingDialogs : public QObject {
public:
    // m_runner must stay declared before m_dialogs, which is initialised from it: members are
    // built in declaration order and destroyed in reverse.
    explicit CFrameMatchingDialogs(QWidget* frame) : QObject(frame), m_runner(frame) {}
    CQtFormRunner m_runner;
    CParamTableDialogs m_dialogs{m_runner};
};

// Runs a matching of the whole table on the active treatment; marks it modified when the
// matching says it changed the groups.
void RunDocumentMatching(const CMainFrame& frame, const std::function<bool(CServerDoc&)>& match)
{
    COpenDocument* document = ActiveTreatment(frame);
    if (!document)
        return;
    CServerDoc& treatment = *document->GetTreatment();
    // False also covers a form that was not completed; the document then keeps its modified state
    // and its views are not refreshed.
    if (match(treatment)) {
        treatment.SetModifiedFlag(true);
        treatment.UpdateAllViews();
    }
}

void RegisterDocumentMatchings(CMainFrame& frame, const CCommandTarget::Update& enabled)
{
    // The lambdas below keep a reference into this object, so it cannot be a local; the frame
    // deletes it as its QObject child.
    auto* forms = new CFrameMatchingDialogs(&frame);
    IMatchingDialogs& dialogs = forms->m_dialogs;
    CCommandTarget& commands = frame.GetAppCommands();
    // match is copied into the handler because the handler outlives this call, while frame is held
    // by reference and must outlive the commands.
    const auto add = [&](int id, std::function<bool(CServerDoc&)> match) {
        commands.OnCommand(
            id, [&frame, match] { RunDocumentMatching(frame, match); }, enabled);
    };
    add(cmdPartner, [](CServerDoc& d) { return d.OnPartner(); });
    add(cmdStranger, [](CServerDoc& d) { return d.OnStranger(); });
    // No outcome is read from this matching, so each run counts as a change.
    add(cmdAsFirstSelectedPeriod, [](CServerDoc& d) {
        d.OnAsFirstSelectedPeriod();
        return true;
    });
    // The outcome is a code, not a bool: only perfectStrangerWritten counts as a change.
    add(cmdPerfectStranger,
        [](CServerDoc& d) { return d.OnPerfectStranger() == perfectStrangerWritten; });
    add(cmdTypedPerfectStranger, [&dialogs](CServerDoc& d) {
        const CGenParam& general = d.GetTreatment().GetGenParam();
        if (!CheckGroupCount(general))
            return false;
        std::vector<int32_t> typeSizes;
        // Integer division gives the subjects per group: 12 subjects in 3 groups pass 4. The group
        // count is checked above, before it serves as the divisor.
        if (!dialogs.AskTypeSizes(general.numsubjects / general.numgroups, typeSizes))
            return false;
        return d.OnTypedPerfectStranger(typeSizes) == perfectStrangerWritten;
    });
    add(cmdTransformMatching, [&dialogs](CServerDoc& d) {
        int kind = matchingNoTransformation;
        int32_t value = 0;
        if (!dialogs.AskTransformation(kind, value))
            return false;
        // Once the form is completed the run counts as a change whatever the kind,
        // matchingNoTransformation included.
        d.OnTransformMatching(kind, value);
        return true;
    });
}

}  // namespace

// A document titled "Market" gives "Market/Table" for its table window and "Market" for its other
// windows; a window without a document gives an empty title.
std::string DocumentWindowTitle(const EEXWEMDIChildWindow& window)
{
    const COpenDocument* document = window.GetDocument();
    if (!document)
        return {};
    std::string title = document->GetTitle();
    if (window.GetMenuResource() == menuParameterTable)
        title += kParamTableTitleSuffix;
    return title;
}

EEXWEMDIChildWindow* OpenParamTableWindow(CMainFrame& frame, COpenDocument& document)
{
    CServerDoc* treatment = document.GetTreatment();
    if (!treatment)
        return nullptr;
    if (EEXWEMDIChildWindow* open = FindDocumentWindow(frame, document, menuParameterTable)) {
        frame.ActivateWindow(open->GetNumber());
        return open;
    }
    auto* child = new EEXWEMDIChildWindow(document, menuParameterTable, frame.NextWindowNumber());
    auto* contents =
        new CParamTableFrameWidget(*treatment, frame.GetApp().GetTableFontSize(), child);
    // This pointer is only borrowed: contents owns the view, so the pointer must be cleared before
    // contents is deleted.
    child->m_viewCommands = &contents->GetView();
    child->setWidget(contents);
    // Qt shows the mark as an asterisk while the window is flagged modified and hides it
    // otherwise. It is added here so that DocumentWindowTitle returns the plain title.
    child->setWindowTitle(ToQString(DocumentWindowTitle(*child)) + QLatin1String(kModifiedMark));
    // Only this window closes: the view leaves the document now (handing back its layout).
    child->m_onCloseRequest = [&frame](EEXWEMDIChildWindow& window) {
        // The pointer is cleared first because deleting the contents destroys the view behind it.
        // That deletion also hands the layout to the document, so the document must still exist at
        // this point.
        window.m_viewCommands = nullptr;
        delete window.widget();
        window.CloseWithoutAsking();
        frame.DocumentsChanged();
        return true;
    };
    frame.AddChildWindow(child, 560, 360);
    frame.GetMdiArea()->setActiveSubWindow(child);
    frame.DocumentsChanged();
    return child;
}

void RegisterParamTableCommands(CMainFrame& frame)
{
    // Copied into the registrations below; it asks for the active treatment anew at each update.
    const auto enabled = [&frame](CCommandUi& ui) {
        ui.enabled = ActiveTreatment(frame) != nullptr;
    };
    frame.GetAppCommands().OnCommand(
        cmdParameterTable,
        [&frame] {
            if (COpenDocument* document = ActiveTreatment(frame))
                OpenParamTableWindow(frame, *document);
        },
        enabled);
    frame.GetAppCommands().OnCommand(
        cmdStageTree,
        [&frame] {
            COpenDocument* document = ActiveTreatment(frame);
            if (!document)
                return;
            // Only an existing tree window is brought forward; when the document has none, the
            // command does nothing.
            if (EEXWEMDIChildWindow* tree = FindDocumentWindow(frame, *document, menuStageTree))
                frame.ActivateWindow(tree->GetNumber());
        },
        enabled);
    frame.GetAppCommands().OnCommand(
        cmdMakeStageNamesUnique,
        [&frame] {
            if (COpenDocument* document = ActiveTreatment(frame))
                document->GetTreatment()->MakeStageNamesUnique();
        },
        enabled);
    // A variable's values per period (lines) and subject (tab-separated fields) from a text
    // file, appended to the subject cells' programs.
    frame.GetAppCommands().OnCommand(
        cmdImportVariableTable,
        [&frame] {
            COpenDocument* document = ActiveTreatment(frame);
            std::string name;
            // The document is tested first, so no name is asked for without an active treatment.
            if (!document || !AskString("Name of variable:", name))
                return;
            IFileDialogUi* files = GetFileDialogUi();
            // path goes in as the file pattern and is read back as the chosen file.
            std::string path = "*.txt";
            if (!files || !files->ChooseFileToOpen(".txt", path))
                return;
            if (document->GetTreatment()->OnImportVariableTable(name, path))
                document->GetTreatment()->SetModifiedFlag(true);
        },
        enabled);
    RegisterDocumentMatchings(frame, enabled);
}
