#pragma once
// CExpTableView: the parameter table of a treatment document as a grid, without a window. Row
// 0 holds the roles (column 0 of it is the empty corner), column 0 the period parameters, and
// every other cell (r, c) the parameter table's cell (r - 1, c - 1): the subject parameter of
// subject c in period r with its group number. The grid has one row per period of the table
// plus one and one column per subject column of the table plus one (the table's own counts, so
// an open number of subjects shows its one column).
//
// The view is a window onto the document's treatment and holds no data of its own. Every
// operation that changes the treatment (editing a cell, paste, paste groups, moving cells,
// insert, remove, the matchings, the computed names) marks the document modified, which also
// drops the document's cached check result, and updates the document's other views.
//
// What a window asks of the user that is more than a message or a question (a cell's edit
// dialog, the Group Type and Matching Transformation dialogs) goes through the interfaces
// below, which the window installs and tests script. Without one, the command does nothing.
//
// User-interface thread only.

#include "app/CommandDispatch.h"
#include "editor/TableView.h"
#include "session/documents/DocumentCommandsMatching.h"
#include "session/documents/ServerDoc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGameParam;
class CGenParam;
class CLong2DArray;
class CParam;
class CPeriodParam;
class CRole;
class EEXLong2DArrayClip;

inline constexpr const char* kPastPeriodMessage =
    "When a treatment is running parameter of past periods cannot be changed.";
inline constexpr const char* kClipboardTooHighMessage = "Clipboard too high";
inline constexpr const char* kClipboardTooBroadMessage = "Clipboard too broad";
inline constexpr const char* kSelectionRowsMessage =
    "The number of rows of the selection must be a multiple of the number of rows of the "
    "clipboard.";
inline constexpr const char* kSelectionColumnsMessage =
    "The number of colums of the selection must be a multiple of the number of columns of the "
    "clipboard.";
inline constexpr const char* kOnlyPeriodParametersMessage =
    "You selected only period parameters.\nPlease select either nothing or a range of specific "
    "parameters.";
inline constexpr const char* kOnlyRoleParametersMessage =
    "You selected only role parameters.\nPlease select either nothing or a range of specific "
    "parameters.";
inline constexpr const char* kInsertAllMessage = "Only single rows and columns can be inserted.";
inline constexpr const char* kInsertBlockMessage = "Only whole rows and columns can be inserted.";
inline constexpr const char* kRemoveAllMessage = "Only single rows and columns can be deleted.";
inline constexpr const char* kRemoveAllRowsMessage = "It is not possible to delete ALL rows.";
inline constexpr const char* kRemoveAllSubjectsMessage =
    "It is not possible to delete ALL subjects.";
inline constexpr const char* kRemoveBlockMessage =
    "It is not possible to delete parts of rows or columns.";
inline constexpr const char* kAppendTextPrompt = "Text to append:";
inline constexpr const char* kShowVariablePrompt = "Name of variable:";
inline constexpr const char* kTablePerfectStrangerQuestion =
    "Warning: This operation can take some time.\n\nDo you want to continue ?";
inline constexpr const char* kTableFillQuestion =
    "It is not possible to find an perfect stranger matching for that many periods. Do you "
    "nevertheless want to fill in the matching for the first periods?";

// The edit dialog of a cell's object (a period parameter, a role or a subject parameter) with
// the general parameters, the row's period (none for row 0) and the column's role (none for
// column 0); true when the user changed the object.
class IParamCellEditor {
public:
    virtual ~IParamCellEditor() = default;
    virtual bool EditParam(CParam& object, CGenParam& background, CPeriodParam* period,
                           CRole* role) = 0;
};

// The two dialogs of the matching commands.
class IMatchingDialogs {
public:
    virtual ~IMatchingDialogs() = default;
    // Group Type: the type sizes for groups of groupSize (an OK text is read by ParseTypeSizes,
    // and the dialog stays open while that refuses it); false on Cancel.
    virtual bool AskTypeSizes(int groupSize, std::vector<int32_t>& typeSizes) = 0;
    // Matching Transformation: the action (EMatchingTransformation; -1 when none is chosen) and
    // the value; false on Cancel.
    virtual bool AskTransformation(int& kind, int32_t& value) = 0;
};

// The view's commands (menu 131) besides Copy and Paste (cmdEditCopy, cmdEditPaste) and Info
// (cmdInfo).
enum EParamTableCommand {
    cmdPartner = 32779,
    cmdAsFirstSelectedPeriod = 32795,
    cmdStranger = 32780,
    cmdPerfectStranger = 32812,
    cmdTypedPerfectStranger = 32781,
    cmdTransformMatching = 32872,
    cmdCopyGroups = 32831,
    cmdPasteGroups = 32832,
    cmdInsertCells = 32833,
    cmdRemoveCells = 32834,
    cmdShowVariable = 32836,
    cmdAppendVariable = 32899,
    cmdAppendText = 32898,
};

// The view is a command target: its commands run through the window's command route.
class CExpTableView : public CTableView, public IServerDocView, public CCommandTarget {
public:
    static constexpr int32_t kRowHeight = 30;
    static constexpr int32_t kColumnWidth = 90;

    // The view of the document (not owned; it must outlive the view). It adds itself to the
    // document's views.
    explicit CExpTableView(CServerDoc& document);
    ~CExpTableView() override;

    CServerDoc& GetDocument() const { return m_document; }
    void SetCellEditor(IParamCellEditor* editor) { m_cellEditor = editor; }
    void SetMatchingDialogs(IMatchingDialogs* dialogs) { m_matchingDialogs = dialogs; }

    // ---- The grid's hooks ----
    // The base, then rows 30 and columns 90 at the table font size (fontSize / 12), then the
    // counts.
    void OnInitialUpdate() override;
    void OnInitialUpdate(int32_t tableFontSize);
    using CTableView::OnUpdate;
    // IServerDocView: another view changed the document; the counts and a repaint.
    void OnUpdate(IServerDocView* sender) override;
    // The other views of the document and this one.
    void UpdateAllViews() override;
    void HandBackState(CServerDoc& document) override;
    void DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                  int32_t column) override;
    bool ModelHasCell(int32_t row, int32_t column) const override;
    void OnCellDoubleClicked(uint32_t keyFlags, int32_t row, int32_t column) override;
    void MoveCells(uint32_t keyFlags, int32_t fromRow, int32_t fromColumn, int32_t toRow,
                   int32_t toColumn) override;
    int32_t CanMoveSelection(int32_t rowOffset, int32_t columnOffset) override;
    // The grid's move marks the document modified when a cell was moved.
    void MoveSelection(uint32_t keyFlags, int32_t rowOffset, int32_t columnOffset) override;

    // The object of grid cell (row, column): none for the corner, a role in row 0, a period in
    // column 0, else the table's cell. CInvalidArgException outside the grid.
    CParam* GetCellObject(int32_t row, int32_t column) const;
    // Stores a clone of object in the cell (the caller keeps it); the corner stores nothing.
    void SetCellObject(int32_t row, int32_t column, const CParam& object);

    // ---- Commands (menu 131) ----
    void OnEditCopy();
    void OnEditPaste();
    void OnCopyGroups();
    void OnPasteGroups();
    void OnInsertCells();
    void OnRemoveCells();
    void OnInfo();
    bool OnUpdateInfo() const;
    void OnShowVariable();
    void OnAppendVariable();
    void OnAppendText();
    void OnPartner();
    void OnAsFirstSelectedPeriod();
    void OnStranger();
    EPerfectStrangerOutcome OnPerfectStranger(const CMatchingSearchLimits& limits = {});
    EPerfectStrangerOutcome OnTypedPerfectStranger(const CMatchingSearchLimits& limits = {});
    void OnTransform();

    // ---- Shared operations on group matrices ----
    // The groups of the selection (first row and column raised to 1), or without a selection
    // of the whole table.
    void CopyGroupsToClip(EEXLong2DArrayClip& clip) const;
    // A matrix of 0 sized like CopyGroupsToClip's range when CheckGroupDivisibility accepts it.
    std::unique_ptr<EEXLong2DArrayClip> CreateGroupClip() const;
    // Partner and Stranger: the selection's groups made by fill for the treatment's number of
    // groups, after the selection and that number are checked.
    void FillSelectionGroups(void (*fill)(CLong2DArray& groups, int groupCount));
    // The perfect-stranger searches: the selection's groups copied into clip when the selection
    // fits a matching and its subjects divide into the treatment's groups (else a message).
    bool CopyDivisibleSelection(EEXLong2DArrayClip& clip);
    // Writes the matrix repeated over the (fitted) selection or the whole table; marks the
    // document modified. False when the selection does not fit.
    bool PasteGroupClip(const CLong2DArray& groups);
    // True without a selection; else the selection must reach a row and a column >= 1.
    bool CheckMatchingSelection() const;
    // Fits the selection to a block of rows x columns with the selection's first row and
    // column raised to firstRow and firstColumn; may grow a one-row (one-column) selection.
    bool FitSelectionToClip(int32_t rows, int32_t columns, int32_t firstRow, int32_t firstColumn);

private:
    CGameParam& Treatment() const;
    // The grid's counts from the treatment.
    void UpdateCounts();
    // Whether the document's own game runs with its current period at or after table row
    // gridRow - 1 (the message is then shown).
    bool RefusedAsPast(int32_t gridRow, bool includeCurrent) const;
    // Whole selected rows (or columns), first and last, with the first raised to 1; none after
    // everythingMessage (everything selected) or blockMessage (a block of cells).
    struct CSelectedLines {
        bool m_rows;
        int32_t m_first;
        int32_t m_last;
    };
    std::optional<CSelectedLines> SelectedLines(const char* everythingMessage,
                                                const char* blockMessage) const;
    // The selection as a range with the first row and column raised.
    std::optional<CCellRange> RaisedSelection(int32_t firstRow, int32_t firstColumn) const;
    // The treatment changed: modified flag, the other views, a repaint.
    void MarkChanged();
    // The table rows and columns the computed names work on.
    CCellRange ComputedNamesRange() const;
    // The value text of Show Variable for the table cell.
    std::string ComputeVariableText(int32_t tableRow, int32_t tableColumn,
                                    const std::string& name) const;
    // Appends (or, with replace, sets) name texts computed per table cell.
    void ChangeNames(const std::function<std::string(int32_t, int32_t, const std::string&)>& name);
    EPerfectStrangerOutcome RunPerfectStranger(const std::function<bool()>& canSearch,
                                               const MatchingSearch& search,
                                               const CMatchingSearchLimits& limits);

    // The handlers of the commands above.
    void RegisterCommands();

    CServerDoc& m_document;
    IParamCellEditor* m_cellEditor = nullptr;
    IMatchingDialogs* m_matchingDialogs = nullptr;
    bool m_movedCell = false;
    bool m_moving = false;     // inside MoveSelection
    bool m_pastShown = false;  // the past-period message was shown during this move
};
