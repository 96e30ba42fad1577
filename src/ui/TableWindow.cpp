#include "ui/TableWindow.h"

#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "ui/ConnectionMonitor.h"
#include "ui/GridWidget.h"
#include "ui/QtText.h"

#include <QFontMetrics>
#include <QLayout>
#include <QMdiArea>

#include <algorithm>

namespace {

// Widens the window as far as the MDI area allows (moving it to the left where it has to) when
// its grid is wider than the grid's place, so that every column is in sight when there is room.
void WidenForGrid(EEXWEMDIChildWindow& window, CGridWidget& grid)
{
    const CTableView* view = grid.GetView();
    if (!view || view->GetColumnCount() == 0)
        return;
    // The grid takes its place in the window now, so that its viewport has its real width.
    if (QLayout* layout = window.layout())
        layout->activate();
    const int missing = view->GetTotalSize().cx - grid.viewport()->width();
    if (missing <= 0)
        return;
    int width = window.width() + missing;
    int x = window.x();
    if (const QMdiArea* area = window.mdiArea()) {
        const int room = area->viewport()->width();
        width = std::min(width, room);
        x = std::max(0, std::min(x, room - width));
    }
    if (width > window.width())
        window.setGeometry(x, window.y(), width, window.height());
}

}  // namespace

void CGridWindowWidth::Follow(EEXWEMDIChildWindow& window, CGridWidget& grid)
{
    // Once the experimenter has given the window another width, that width holds.
    if (!window.isVisible() || (m_fittedWidth >= 0 && window.width() != m_fittedWidth))
        return;
    WidenForGrid(window, grid);
    m_fittedWidth = window.width();
}

int32_t CQtTextMeasure::MeasureTextWidth(const std::string& text)
{
    const QFontMetrics metrics(
        ToQFont(m_view ? m_view->GetFont()
                       : CGridFont{CTableView::kFontFace, -CTableView::kDefaultFontSize}));
    return metrics.horizontalAdvance(ToQString(text));
}

// ---- CTableDataWindow ----

CTableDataWindow::CTableDataWindow(CTableWindows& windows, CTableDataDoc& document, int number)
    : EEXWEMDIChildWindow(menuTableWindow, number),
      m_windows(windows),
      m_document(document),
      m_grid(new CGridWidget(nullptr, this))
{
    m_view = std::make_unique<CTableDataView>(m_document, &m_measure,
                                              windows.GetApp().GetTableFontSize());
    // The view measures with the font it draws in.
    m_measure.SetView(m_view.get());
    setWindowTitle(ToQString(m_document.GetTitle()));
    m_document.m_onTitleChanged = [this] { setWindowTitle(ToQString(m_document.GetTitle())); };
    setWidget(m_grid);
    m_view->OnInitialUpdate();
    m_grid->SetView(m_view.get());
    // A window opened before its table existed widens when the table comes.
    m_grid->m_onScrollSizesChanged = [this] { FitToGrid(); };

    m_commands.OnCommand(cmdFileSave, [this] { m_document.DoFileSave(); });
    m_commands.OnCommand(cmdFileSaveAs, [this] { OnSaveAs(); });
    m_commands.OnCommand(cmdExportTable, [this] { m_document.OnFileExportTable(); });
    // File > Close closes this window (the table stays in the session).
    m_commands.OnCommand(cmdFileClose, [this] { CloseWithoutAsking(); });
    m_viewCommands = &m_commands;
}

CTableDataWindow::~CTableDataWindow()
{
    m_viewCommands = nullptr;
    m_document.m_onTitleChanged = nullptr;
    m_grid->m_onScrollSizesChanged = nullptr;
    m_grid->SetView(nullptr);
    m_view.reset();
    m_windows.CloseDocument(m_document);
}

void CTableDataWindow::OnSaveAs()
{
    IFileDialogUi* dialog = GetFileDialogUi();
    std::string path =
        m_document.GetPathName().empty() ? m_document.GetTableName() : m_document.GetPathName();
    const CFileDialogLookScope look({"Save As", "Texts|*.txt|All files|*||"});
    if (!dialog || !dialog->ChooseFileToSave(".txt", path))
        return;
    m_document.OnSaveDocument(path);
}

// ---- CSessionWindowsUi ----

CSessionWindowsUi::CSessionWindowsUi(CSrvrApp& app, CMainFrame& frame)
    : m_app(app), m_frame(frame), m_tableWindows(app, this)
{
    m_app.GetSession().SetSessionWindows(&m_tableWindows);
    m_frame.GetAppCommands().SetTableWindowOpener([this](int32_t number, const std::string& name) {
        m_tableWindows.OpenTableWindow(number, name);
    });
    m_frame.GetAppCommands().SetConnectionMonitorOpener([this] { OpenConnectionMonitor(); });
    // A treatment that starts or ends, or a client that changes, may change what the commands
    // can do.
    m_tableWindows.m_onSessionChanged = [this] { m_frame.RequestCommandStates(); };
}

CSessionWindowsUi::~CSessionWindowsUi()
{
    m_tableWindows.m_onSessionChanged = nullptr;
    m_frame.GetAppCommands().SetTableWindowOpener(nullptr);
    m_frame.GetAppCommands().SetConnectionMonitorOpener(nullptr);
    // The frame closes the windows first; any left go now, before the documents.
    for (EEXWEMDIChildWindow* child : m_frame.GetChildWindows())
        if (dynamic_cast<CTableDataWindow*>(child) ||
            dynamic_cast<CConnectionMonitorWindow*>(child))
            delete child;
    if (m_app.GetSession().GetSessionWindows() == &m_tableWindows)
        m_app.GetSession().SetSessionWindows(nullptr);
}

void CSessionWindowsUi::Activate(EEXWEMDIChildWindow& window)
{
    if (window.isMinimized())
        window.showNormal();
    m_frame.GetMdiArea()->setActiveSubWindow(&window);
    window.raise();
}

void CSessionWindowsUi::OpenConnectionMonitor()
{
    if (m_monitor) {
        m_monitor->GetDocument().ShowViews();
        return;
    }
    m_monitor =
        new CConnectionMonitorWindow(*this, m_app, &m_tableWindows, m_frame.NextWindowNumber());
    m_frame.AddChildWindow(m_monitor, 720, 300);
    m_monitor->FitToGrid();
    Activate(*m_monitor);
}

CTableDataWindow* CSessionWindowsUi::FindWindow(const CTableDataDoc& document) const
{
    for (EEXWEMDIChildWindow* child : m_frame.GetChildWindows())
        if (auto* window = dynamic_cast<CTableDataWindow*>(child))
            if (&window->GetDocument() == &document)
                return window;
    return nullptr;
}

void CSessionWindowsUi::CreateTableWindow(CTableDataDoc& document)
{
    auto* window = new CTableDataWindow(m_tableWindows, document, m_frame.NextWindowNumber());
    m_frame.AddChildWindow(window, 520, 300);
    window->FitToGrid();
    Activate(*window);
}

void CSessionWindowsUi::ShowTableWindows(CTableDataDoc& document)
{
    if (CTableDataWindow* window = FindWindow(document))
        Activate(*window);
}
