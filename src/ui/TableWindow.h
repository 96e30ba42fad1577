#pragma once
// The windows that follow a session live: the run-time table windows (one grid of a live
// table each, menu 132) and the Connection Monitor (menu 133), both child windows of the main
// frame over the grid widget. CSessionWindowsUi owns the application's table windows
// (CTableWindows, editor/TableDataWindows.h), is the application's session windows while it
// exists, opens the windows for Run > ... Table, the Tables entries and Run > "Connection
// Monitor", and closes them before the frame goes.
//
// A window's view, document and grid go together: closing the window detaches the grid, deletes
// the view and then the document, so no paint reaches a view or document that is gone.
//
// User-interface thread only.

#include "editor/TableDataWindows.h"
#include "ui/MainFrame.h"

#include <QFont>

#include <memory>

class CConnectionMonitorWindow;
class CGridWidget;

// Text widths with the font a grid view draws in.
class CQtTextMeasure : public ITextMeasure {
public:
    // The view whose font measures (none: the default grid font).
    void SetView(const CTableView* view) { m_view = view; }
    int32_t MeasureTextWidth(const std::string& text) override;

private:
    const CTableView* m_view = nullptr;  // not owned
};

// Keeps a window of a grid as wide as the grid where the window area has room (it widens, never
// narrows, moving left where it has to), until the window is given another width.
class CGridWindowWidth {
public:
    void Follow(EEXWEMDIChildWindow& window, CGridWidget& grid);

private:
    int m_fittedWidth = -1;  // the width Follow left, -1 before the first
};

// One run-time table window: File > Save, Save As and Export > Table are its view's commands.
class CTableDataWindow : public EEXWEMDIChildWindow {
public:
    CTableDataWindow(CTableWindows& windows, CTableDataDoc& document, int number);
    // The grid lets go of the view, the view goes, then the document.
    ~CTableDataWindow() override;

    CTableDataDoc& GetDocument() const { return m_document; }
    CTableDataView& GetView() const { return *m_view; }
    CGridWidget& GetGrid() const { return *m_grid; }
    // The window widens to show every column of its grid where there is room (never narrower),
    // until it is given another width.
    void FitToGrid() { m_width.Follow(*this, *m_grid); }

private:
    void OnSaveAs();

    CTableWindows& m_windows;
    CTableDataDoc& m_document;
    CCommandTarget m_commands;
    CQtTextMeasure m_measure;
    std::unique_ptr<CTableDataView> m_view;
    CGridWidget* m_grid;  // a child widget
    CGridWindowWidth m_width;
};

class CSessionWindowsUi : public ITableWindowFrame {
public:
    // Installs itself as the application's session windows and registers the openers of the
    // table windows and the Connection Monitor with the frame's application commands.
    CSessionWindowsUi(CSrvrApp& app, CMainFrame& frame);
    ~CSessionWindowsUi() override;
    CSessionWindowsUi(const CSessionWindowsUi&) = delete;
    CSessionWindowsUi& operator=(const CSessionWindowsUi&) = delete;

    CTableWindows& GetTableWindows() { return m_tableWindows; }
    // Run > "Connection Monitor": opens it, or shows it when it is open.
    void OpenConnectionMonitor();
    CConnectionMonitorWindow* GetConnectionMonitor() const { return m_monitor; }
    // The monitor's window goes.
    void OnConnectionMonitorClosed() { m_monitor = nullptr; }
    // The table window of the document, none.
    CTableDataWindow* FindWindow(const CTableDataDoc& document) const;

    // ITableWindowFrame
    void CreateTableWindow(CTableDataDoc& document) override;
    void ShowTableWindows(CTableDataDoc& document) override;

private:
    void Activate(EEXWEMDIChildWindow& window);

    CSrvrApp& m_app;
    CMainFrame& m_frame;
    CTableWindows m_tableWindows;
    CConnectionMonitorWindow* m_monitor = nullptr;  // a child window while it is open
};
