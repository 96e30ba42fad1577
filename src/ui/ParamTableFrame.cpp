#include "ui/ParamTableFrame.h"

#include "app/SrvrApp.h"
#include "ui/MainFrame.h"
#include "ui/ParamTableWindow.h"
#include "ui/QtText.h"

#include <QMdiArea>

namespace {

// The document's window showing the menu resource, or null.
EEXWEMDIChildWindow* FindDocumentWindow(CMainFrame& frame, const COpenDocument& document,
                                        EMenuResource resource)
{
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
    return document && document->GetTreatment() ? document : nullptr;
}

} // namespace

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
    auto* contents = new CParamTableFrameWidget(*treatment, frame.GetApp().GetTableFontSize(),
                                                child);
    child->m_viewCommands = &contents->GetView();
    child->setWidget(contents);
    child->setWindowTitle(ToQString(DocumentWindowTitle(*child)));
    // Only this window closes: the view leaves the document now (handing back its layout).
    child->m_onCloseRequest = [&frame](EEXWEMDIChildWindow& window) {
        window.m_viewCommands = nullptr;
        delete window.widget();
        window.CloseWithoutAsking();
        frame.DocumentsChanged();
        return true;
    };
    frame.GetMdiArea()->addSubWindow(child);
    child->resize(560, 360);
    child->show();
    frame.GetMdiArea()->setActiveSubWindow(child);
    frame.DocumentsChanged();
    return child;
}

void RegisterParamTableCommands(CMainFrame& frame)
{
    const auto enabled = [&frame](CCommandUi& ui) { ui.enabled = ActiveTreatment(frame) != nullptr; };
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
            if (EEXWEMDIChildWindow* tree = FindDocumentWindow(frame, *document, menuStageTree))
                frame.ActivateWindow(tree->GetNumber());
        },
        enabled);
}
