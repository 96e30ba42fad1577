#pragma once
// Run-time table windows without a window: the document of one live table (CTableDataDoc),
// its grid view (CTableDataView) and the application's part (CTableWindows): the open table
// windows, the update to-do list and the refresh operations that the session runtime calls.
//
// Binding. A document names its table by treatment number and table name: -2 a session-level
// table, -1 not bound (the table is taken from the most recently started running handler that
// has it), n >= 0 the running treatment or questionnaire n. The table is looked up lazily at the
// first update (GetTable) and dropped and looked up again at every update, so a window follows
// tables that were replaced and treatments that ended.
//
// Invariants:
// - A document holds its current table only while it has a structure-change handler registered
//   with the table set the table came from; when that set changes its structure, is destroyed,
//   or its handler leaves the running handlers (CTableWindows::OnHandlerRemoved, before the
//   handler is deleted), the document drops the table (ResetTable) and queues a refresh. So no
//   window ever reads a table of a handler that is gone.
// - Each handler remembers the set it is registered with and is unregistered from exactly that
//   set (the set owns it while it is registered).
// - The view draws only cells the current table still has; a paint never looks the table up.
// - The update to-do list holds a document at most once; every queueing posts one
//   CGEMMUpdateToDo (priority -1), each of which updates the first listed document, so that a
//   burst of changes during one client event costs one redraw afterwards.
//
// User-interface thread only.

#include "app/SrvrApp.h"
#include "editor/ColumnFit.h"
#include "editor/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConnectionsDoc;
class CGOrQHandler;
class CMultiVarTable;
class CTableDataDoc;
class CTableDataView;
class CTableWindows;
class CVarTable;
class CVarTableChanges;

// What the table windows ask of the windows' frame.
class ITableWindowFrame {
public:
    virtual ~ITableWindowFrame() = default;
    // Makes a window with one view for the new document (which then belongs to the window,
    // through CTableWindows::CloseDocument) and shows it after the view's initial update.
    virtual void CreateTableWindow(CTableDataDoc& document) = 0;
    // Brings the document's windows to the top, restoring minimized ones.
    virtual void ShowTableWindows(CTableDataDoc& document) = 0;
};

class CTableDataDoc {
public:
    static constexpr const char* kTableEmptyMessage = "Table is empty";
    // What a window without a table shows: its treatment ended, or no running treatment has
    // the table ("%s" its name).
    static constexpr const char* kTreatmentEndedText = "The treatment of this table has ended.";
    static constexpr const char* kNoTableText = "No running treatment has a table \"%s\".";
    static constexpr const char* kCouldNotSaveMessage = "File could not be saved.";
    static constexpr const char* kFailedToSaveMessage = "Failed to save document.";

    CTableDataDoc(CTableWindows& windows, int32_t treatmentNumber, std::string tableName);
    // Leaves the to-do list, unregisters its structure-change handlers and leaves the list of
    // open table windows.
    ~CTableDataDoc();
    CTableDataDoc(const CTableDataDoc&) = delete;
    CTableDataDoc& operator=(const CTableDataDoc&) = delete;

    int32_t GetTreatmentNumber() const { return m_treatmentNumber; }
    void SetTreatmentNumber(int32_t number) { m_treatmentNumber = number; }
    const std::string& GetTableName() const { return m_tableName; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetPathName() const { return m_pathName; }

    // The current table, looked up when there is none; null when no table set has it.
    CVarTable* GetTable();
    // The current table without a lookup (null when dropped).
    CVarTable* GetCurrentTable() const { return m_table; }
    // Forgets the table and unregisters every structure-change handler; queues a refresh.
    void ResetTable();
    // "%d %s table" for a number of 0 or more, else "%s table".
    void UpdateTitle();
    // Whether one of the document's handlers is registered with the handler.
    bool IsRegisteredWith(const CGOrQHandler* handler) const;
    // The treatment whose table the document showed has ended (set when it leaves the running
    // handlers, cleared when the document takes a table again).
    bool HasTreatmentEnded() const { return m_treatmentEnded; }
    void SetTreatmentEnded(bool ended) { m_treatmentEnded = ended; }
    // What the window shows in place of the table while it has none (kTreatmentEndedText or
    // kNoTableText).
    std::string GetNoTableText() const;

    // File > Save As (the path chosen), File > Save (the path of the last Save As; false
    // without one) and File > Export > Table (a file chosen in the save dialog). The table is
    // written as its text, header without type names.
    bool OnSaveDocument(const std::string& path);
    bool DoFileSave();
    void OnFileExportTable();

    // The views of the document.
    void AddView(CTableDataView* view);
    void RemoveView(CTableDataView* view);
    const std::vector<CTableDataView*>& GetViews() const { return m_views.Get(); }
    void UpdateAllViews();
    // Called when the title changed (the window's caption).
    std::function<void()> m_onTitleChanged;

private:
    class CStructureHandler;
    friend class CStructureHandler;

    // Registers a new structure-change handler with the handler's table set.
    void Register(CGOrQHandler* handler, CVarTableChanges& tables, int32_t number);
    // The table set is being destroyed: its handlers go with it, the table is dropped.
    void OnTablesDestroyed(CStructureHandler* handler);
    bool WriteTableTo(const std::string& path);

    CTableWindows& m_windows;
    int32_t m_treatmentNumber;
    std::string m_tableName;
    std::string m_title;
    std::string m_pathName;
    CVarTable* m_table = nullptr;  // not owned
    bool m_treatmentEnded = false;
    // Registered with their sets, which own them.
    std::vector<CStructureHandler*> m_handlers;
    CGridViewList<CTableDataView> m_views;
};

// The grid of a table window: one column per variable, a header row of variable names, then
// one row per record with the cells' file texts.
// Column widths: at the first update each column takes the width of its variable name
// (AutoSizeColumn); after that a column widens whenever a paint finds one of the texts it draws
// wider than the column (editor/ColumnFit.h), so that names and values show whole as the table
// fills. A column never narrows by itself, and one whose width the experimenter changed keeps
// it.
class CTableDataView : public CTableView {
public:
    static constexpr int32_t kDefaultRowHeight = 18;
    static constexpr int32_t kDefaultColumnWidth = 60;
    // Where the text of a window without a table stands.
    static constexpr int32_t kNoTableMargin = 8;
    static constexpr int32_t kNoTableWidth = 2000;

    // measure: not owned, may be none (columns then keep the default width).
    CTableDataView(CTableDataDoc& document, ITextMeasure* measure, int32_t fontSize);
    ~CTableDataView() override;

    CTableDataDoc& GetDocument() const { return m_document; }

    void OnInitialUpdate() override;
    void OnUpdate() override;
    void UpdateAllViews() override { m_document.UpdateAllViews(); }
    // The grid; without a table the document's text in place of it.
    void OnDraw(CGridCanvas& canvas) override;
    void DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                  int32_t column) override;
    bool ModelHasCell(int32_t row, int32_t column) const override;
    // The text of a cell: row 0 the variable's name, row r the value of record r - 1.
    std::string GetCellText(int32_t row, int32_t column) const;
    virtual void AutoSizeAllColumns();
    // The name's width x 1.05 + 6 (truncated) when that exceeds the default column width.
    virtual void AutoSizeColumn(int32_t column);

private:
    void SetCountsFromTable(const CVarTable* table);

    CTableDataDoc& m_document;
    int32_t m_tableFontSize;
    CColumnFitting m_fitting;
};

// The application's table windows: the open documents, the update to-do list and the refresh
// operations; with the Connection Monitor, the windows that follow the session
// (CSession::SetSessionWindows).
class CTableWindows : public ISessionWindows {
public:
    CTableWindows(CSrvrApp& app, ITableWindowFrame* frame);
    // Closes every document still open.
    ~CTableWindows() override;
    CTableWindows(const CTableWindows&) = delete;
    CTableWindows& operator=(const CTableWindows&) = delete;

    CSrvrApp& GetApp() const { return m_app; }
    void SetFrame(ITableWindowFrame* frame) { m_frame = frame; }

    // The first open document whose table name is the name (exactly) and whose number is -2 or
    // the number; null when none.
    CTableDataDoc* FindTableWindow(int32_t treatmentNumber, const std::string& tableName) const;
    // Shows the window found, or opens a new one; returns its document.
    CTableDataDoc* OpenTableWindow(int32_t treatmentNumber, const std::string& tableName);
    // The window of the document closed: the document goes.
    void CloseDocument(CTableDataDoc& document);
    const std::vector<std::unique_ptr<CTableDataDoc>>& GetDocuments() const { return m_documents; }

    // ---- Refresh operations ----
    void QueueTableWindowUpdate(CTableDataDoc& document);
    // One CGEMMUpdateToDo: the first listed document updates its views.
    void ProcessUpdateToDo() override;
    void UpdateTableWindowsOfHandler(CGOrQHandler* handler) override;
    void OnTableChanged(int32_t treatmentNumber, const std::string& tableName) override;
    void RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                CMultiVarTable& tables) override;
    void UpdateAllTableWindows() override;
    // Every window of that number is unbound (-1).
    void DetachTableWindows(int32_t treatmentNumber);
    // The handler is about to leave the running handlers: the windows registered with its
    // tables drop them (before the handler can be deleted) and its windows are detached; no
    // lookup takes its tables meanwhile.
    void OnHandlerRemoved(CGOrQHandler& handler) override;
    // The handler that is leaving, none.
    const CGOrQHandler* GetLeavingHandler() const { return m_leaving; }
    // Called when a treatment started or ended and when the clients changed (the windows'
    // commands follow the session).
    std::function<void()> m_onSessionChanged;

    // ---- The Connection Monitor ----
    // The open monitor's document (not owned; none while it is closed).
    void SetConnectionsDoc(CConnectionsDoc* document) { m_connectionsDoc = document; }
    CConnectionsDoc* GetConnectionsDoc() const { return m_connectionsDoc; }
    void RedrawConnectionMonitor() override;
    // The documents waiting for an update, in order.
    const std::vector<CTableDataDoc*>& GetUpdateToDo() const { return m_toDo; }

    // A document leaves the to-do list (its destructor).
    void ForgetDocument(CTableDataDoc& document);

private:
    void NotifySessionChanged();

    CSrvrApp& m_app;
    ITableWindowFrame* m_frame;  // not owned
    std::vector<std::unique_ptr<CTableDataDoc>> m_documents;
    std::vector<CTableDataDoc*> m_toDo;  // not owned
    CConnectionsDoc* m_connectionsDoc = nullptr;
    const CGOrQHandler* m_leaving = nullptr;
};
