#pragma once
// The Connection Monitor without a window: the experimenter's view of the clients. One grid row
// per player of the client matcher (in client order), then one row per connection that belongs
// to no player, under a header row; seven columns: number, client name, selection mark,
// treatment, state, timer and the stop-after-this-period mark. The document (CConnectionsDoc)
// holds nothing: the view reads the client matcher and the event handler at every use.
//
// From the view the experimenter marks clients for a start (clicking the selection marks of the
// selected rows, or Space: editor/TableView.h has the keys), matches a free connection to a player
// without connection by dragging its name onto the player's row, reorders the free connections
// (drag, Sort, Shuffle, Restore Client Order), lets selected clients leave their stage, takes them
// out of their running treatment (clientremove()) and decides how a bankrupt subject goes on
// (double click on its state).
//
// Columns are as wide as the texts they show (editor/ColumnFit.h): they widen when a longer
// name or state comes, never narrow by themselves and keep a width the experimenter gave them.
//
// Invariants: view row r >= 1 is the matcher's row r - 1; the row count is 1 + the matcher's
// row count; a cell the matcher no longer has draws nothing. At most one document exists; it
// is the matcher's monitor while it lives.
//
// User-interface thread only.

#include "editor/ColumnFit.h"
#include "editor/TableView.h"
#include "session/clients/ClientMatcher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCommandTarget;
class CGEServerSocket;
class CPlayer;
class CSrvrApp;
class CConnectionView;
class CTableWindows;

// The dialog "Bankruptcy Continuation": the subject's name, the choice (0 "Subject can
// continue", 1 "Other subject continues", -1 none) and the amount injected.
class IBancruptContinuationDialog {
public:
    virtual ~IBancruptContinuationDialog() = default;
    // Shown modally with the values; false when cancelled. choice and amount are read back.
    virtual bool DoModal(const std::string& subjectName, int32_t& choice, double& amount) = 0;
};

// The Connection Monitor's document: the client matcher's monitor while it lives.
class CConnectionsDoc : public IConnectionMonitor {
public:
    // Becomes the matcher's monitor and the session windows' (none: no session windows).
    CConnectionsDoc(CSrvrApp& app, CTableWindows* windows);
    // The matcher and the session windows forget it.
    ~CConnectionsDoc() override;
    CConnectionsDoc(const CConnectionsDoc&) = delete;
    CConnectionsDoc& operator=(const CConnectionsDoc&) = delete;

    CSrvrApp& GetApp() const { return m_app; }
    // Every view's OnUpdate (which rewrites the clients file).
    void UpdateAllViews() override;
    // Every view repaints (CTableView::Redraw).
    void RefreshViews();
    // Brings the views' windows to the top (the window layer's part).
    void ShowViews();
    std::function<void()> m_showViews;

    void AddView(CConnectionView* view);
    void RemoveView(CConnectionView* view);

private:
    CSrvrApp& m_app;
    CTableWindows* m_windows;  // not owned
    CGridViewList<CConnectionView> m_views;
};

class CConnectionView : public CTableView {
public:
    enum EColumn : int32_t {
        columnNumber = 0,
        columnName = 1,
        columnSelected = 2,
        columnTreatment = 3,
        columnState = 4,
        columnTime = 5,
        columnStopAfterPeriod = 6,
        columnCount = 7,
    };
    static constexpr int32_t kDefaultRowHeight = 18;
    static constexpr int32_t kDefaultColumnWidth = 100;

    static constexpr const char* kLeaveStageMessage =
        "If you want a client to proceed, first select an active state in the table.";
    static constexpr const char* kClientRemoveOneQuestion =
        "Are you sure that you want to do clienteremove() to 1 client?";
    static constexpr const char* kClientRemoveQuestion =
        "Are you sure that you want to do clientremove() to %d clients?";
    static constexpr const char* kClientRemoveSelectMessage =
        "If you want to do clientremove(), first select an active state in the table.";
    static constexpr const char* kClientRemoveNobodyMessage =
        "clientremove() cannot be applied. All clients \"Ready\" or in questionnaire.";
    static constexpr const char* kClientOrderFixedMessage =
        "When a treatment has been started, the clients can no longer be moved.";
    static constexpr const char* kCouldNotOpenFileMessage = "Could not open file ";

    // dialog: not owned, may be none (a double click then does nothing); measure: not owned,
    // may be none (the columns then keep their widths).
    CConnectionView(CConnectionsDoc& document, IBancruptContinuationDialog* dialog,
                    int32_t fontSize, ITextMeasure* measure = nullptr);
    ~CConnectionView() override;

    CConnectionsDoc& GetDocument() const { return m_document; }

    void OnInitialUpdate() override;
    void OnUpdate() override;
    void UpdateAllViews() override { m_document.UpdateAllViews(); }
    int32_t OnCellClicked(int32_t row, int32_t column) override;
    // The grid, then the columns widened for the texts it drew.
    void OnDraw(CGridCanvas& canvas) override;
    // Space: the marks of the rows the selection covers (of the current row without one) are
    // set or cleared as the current row's would be by a click: the stop-after-this-period marks
    // in their column, the selection marks anywhere else. Not on the header row.
    bool OnSpace(int32_t row, int32_t column) override;
    void DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                  int32_t column) override;
    bool ModelHasCell(int32_t row, int32_t column) const override;
    void OnCellDoubleClicked(uint32_t keyFlags, int32_t row, int32_t column) override;
    void MoveCells(uint32_t keyFlags, int32_t fromRow, int32_t fromColumn, int32_t toRow,
                   int32_t toColumn) override;

    virtual void UpdateRowCount();
    // The player of a row, none for the header and the connection rows.
    virtual CPlayer* GetClientAtRow(int32_t row) const;
    // The free connection of a row, none for the header and the player rows.
    virtual CGEServerSocket* GetConnectionAtRow(int32_t row) const;
    // The text the cell shows.
    std::string GetCellText(int32_t row, int32_t column) const;

    // The commands of the view (Run menu).
    void OnLeaveStage();
    void DoClientRemove(bool withDropout);
    void OnRestoreClientOrder();
    // The six commands with their enabling, on the target of the active view.
    void RegisterCommands(CCommandTarget& target);

private:
    // The players of the rows whose state cell is selected (in row order) and whether any
    // state cell of a row is selected.
    std::vector<CPlayer*> SelectedStatePlayers(bool& anyStateSelected) const;
    int32_t GetPlayerRowCount() const;
    // The player and connection of a view row (the matcher's row - 1); none for the header.
    void LookUpRow(int32_t row, CPlayer*& player, CGEServerSocket*& connection) const;

    CConnectionsDoc& m_document;
    IBancruptContinuationDialog* m_dialog;
    int32_t m_tableFontSize;
    CColumnFitting m_fitting;
};
