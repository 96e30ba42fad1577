/*
 * Shows and edits a treatment's parameter table as a grid: roles in row 0, period parameters in
 * column 0 and subject cells from (1, 1) on, so table index i is grid line i + 1. GetCellObject
 * and SetCellObject do this mapping for drawing, dialogs and pasting. The matching commands copy
 * or create a block of group numbers, change that block and write it back through PasteGroupClip.
 * Changes are reported through MarkChanged, which flags the document and updates the other views,
 * then this one. While a game runs, dialogs and moves first have to pass RefusedAsPast.
 */
#include "editor/ParamTableView.h"

#include "app/Commands.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/Matrices.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "editor/ParamTableClip.h"
#include "platform/Exceptions.h"
#include "session/game/Game.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"

#include <algorithm>
#include <typeinfo>

namespace {

// The block of rows top .. bottom and columns left .. right; empty when either is reversed.
int32_t Count(int32_t first, int32_t last) { return std::max(0, last - first + 1); }

}  // namespace

// The view enters itself in the document's list here and leaves it in the destructor, which uses
// m_document again, so the document has to outlive the view.
CExpTableView::CExpTableView(CServerDoc& document) : m_document(document)
{
    m_document.AddView(*this);
    RegisterCommands();
}

void CExpTableView::RegisterCommands()
{
    OnCommand(cmdEditCopy, [this] { OnEditCopy(); });
    OnCommand(cmdEditPaste, [this] { OnEditPaste(); });
    OnCommand(cmdCopyGroups, [this] { OnCopyGroups(); });
    OnCommand(cmdPasteGroups, [this] { OnPasteGroups(); });
    OnCommand(cmdInsertCells, [this] { OnInsertCells(); });
    OnCommand(cmdRemoveCells, [this] { OnRemoveCells(); });
    // Info alone gets an enabling handler; the other commands find out in their own handlers
    // whether the selection suits them.
    OnCommand(
        cmdInfo, [this] { OnInfo(); }, [this](CCommandUi& ui) { ui.enabled = OnUpdateInfo(); });
    OnCommand(cmdShowVariable, [this] { OnShowVariable(); });
    OnCommand(cmdAppendVariable, [this] { OnAppendVariable(); });
    OnCommand(cmdAppendText, [this] { OnAppendText(); });
    OnCommand(cmdPartner, [this] { OnPartner(); });
    OnCommand(cmdAsFirstSelectedPeriod, [this] { OnAsFirstSelectedPeriod(); });
    OnCommand(cmdStranger, [this] { OnStranger(); });
    OnCommand(cmdPerfectStranger, [this] { OnPerfectStranger(); });
    OnCommand(cmdTypedPerfectStranger, [this] { OnTypedPerfectStranger(); });
    OnCommand(cmdTransformMatching, [this] { OnTransform(); });
}

CExpTableView::~CExpTableView() { m_document.RemoveView(*this); }

CGameParam& CExpTableView::Treatment() const { return m_document.GetTreatment(); }

// ---- The grid's hooks ----------------------------------------------------------------------

void CExpTableView::OnInitialUpdate() { OnInitialUpdate(kDefaultFontSize); }

void CExpTableView::OnInitialUpdate(int32_t tableFontSize)
{
    CTableView::OnInitialUpdate();
    SetDefaultRowHeight(kRowHeight);
    SetDefaultColumnWidth(kColumnWidth);
    SetAllRowHeights(kRowHeight);
    SetAllColumnWidths(kColumnWidth);
    SetFontSize(tableFontSize);
    UpdateCounts();
}

// Both counts include the header line: 10 periods and 4 subjects give 11 rows and 5 columns.
void CExpTableView::UpdateCounts()
{
    const CParamTable& table = Treatment().GetParamTable();
    SetRowCount(table.GetRows() + 1);
    SetColumnCount(table.GetColumns() + 1);
}

void CExpTableView::OnUpdate(IServerDocView* sender)
{
    // UpdateAllViews and MarkChanged pass this view as sender and refresh it themselves
    // afterwards, so the document's round skips it here.
    if (sender == this)
        return;
    UpdateCounts();
    Redraw();
}

void CExpTableView::UpdateAllViews()
{
    m_document.UpdateAllViews(this);
    CTableView::OnUpdate();
}

void CExpTableView::HandBackState(CServerDoc& document)
{
    CArray<int32_t> heights;
    CArray<int32_t> widths;
    GetRowHeights(heights);
    GetColumnWidths(widths);
    // The document's lists are emptied first, so sizes from an earlier table with more lines do
    // not stay behind.
    document.m_rowHeights.RemoveAll();
    document.m_columnWidths.RemoveAll();
    for (int i = 0; i < heights.GetSize(); ++i)
        document.m_rowHeights.Add(heights[i]);
    for (int i = 0; i < widths.GetSize(); ++i)
        document.m_columnWidths.Add(widths[i]);
}

bool CExpTableView::ModelHasCell(int32_t row, int32_t column) const
{
    const CParamTable& table = Treatment().GetParamTable();
    return row >= 0 && column >= 0 && row <= table.GetRows() && column <= table.GetColumns();
}

void CExpTableView::DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                             int32_t column)
{
    // GetCellObject throws outside the table, so the position has to satisfy ModelHasCell. The
    // corner and table cells without an object draw nothing.
    const CParam* object = GetCellObject(row, column);
    if (!object)
        return;
    CPixelRect nameRect = rect;
    if (const auto* cell = dynamic_cast<const CSubjectParam*>(object)) {
        // The group number in a small bold box at the top left corner, the name beside it.
        const CGridFont font = GetFont();
        canvas.SelectFont({std::string(), -10, CGridFont::Bold});
        // The box starts one pixel outside the cell at the left and top. Right and bottom are
        // exclusive, so it is 15 by 13 pixels: for rect.left 100 it covers x from 99 to 113.
        const CPixelRect box{rect.left - 1, rect.top - 1, rect.left + 14, rect.top + 12};
        canvas.DrawText(box, std::to_string(cell->GetGroup()), ETextAlign::Center,
                        EVerticalAlign::Center);
        canvas.DrawFrame(box);
        // A selected font holds for all later texts, so the grid's own font must be back before
        // the name is drawn.
        canvas.SelectFont(font);
        nameRect.left += 12;
    }
    canvas.DrawText(nameRect, object->GetName(), ETextAlign::Center, EVerticalAlign::Bottom);
}

// Returns the treatment's own object, so a change through the pointer changes the treatment. Null
// stands for the corner or a table cell that holds no object; a position outside the table throws.
CParam* CExpTableView::GetCellObject(int32_t row, int32_t column) const
{
    CGameParam& treatment = Treatment();
    const CParamTable& table = treatment.GetParamTable();
    if (row < 0 || column < 0 || row > table.GetRows() || column > table.GetColumns())
        throw CInvalidArgException();
    if (row == 0 && column == 0)
        return nullptr;
    if (row == 0)
        return treatment.GetRoles().GetAt(column - 1);
    if (column == 0)
        return treatment.GetPeriodParams().GetAt(row - 1);
    return table.GetCell(row - 1, column - 1);
}

// Puts a copy of the object into a cell. Its class must fit the place: CRole in row 0,
// CPeriodParam in column 0, CSubjectParam elsewhere. The document is not marked changed here; the
// caller does that once after its last cell.
void CExpTableView::SetCellObject(int32_t row, int32_t column, const CParam& object)
{
    CGameParam& treatment = Treatment();
    CParamTable& table = treatment.GetParamTable();
    if (row < 0 || column < 0 || row > table.GetRows() || column > table.GetColumns())
        throw CInvalidArgException();
    if (row == 0 && column == 0)
        return;
    if (row == 0) {
        const auto* role = dynamic_cast<const CRole*>(&object);
        if (!role)
            throw CInvalidArgException();
        // The class was checked before the old entry goes, so an unsuitable object throws while
        // the list is still complete.
        treatment.GetRoles().RemoveAt(column - 1);
        treatment.GetRoles().InsertAt(column - 1, std::unique_ptr<CRole>(role->Clone()));
    } else if (column == 0) {
        const auto* period = dynamic_cast<const CPeriodParam*>(&object);
        if (!period)
            throw CInvalidArgException();
        treatment.GetPeriodParams().RemoveAt(row - 1);
        treatment.GetPeriodParams().InsertAt(row - 1,
                                             std::unique_ptr<CPeriodParam>(period->Clone()));
    } else {
        const auto* cell = dynamic_cast<const CSubjectParam*>(&object);
        if (!cell)
            throw CInvalidArgException();
        table.SetCell(row - 1, column - 1, *cell);
    }
}

// Tells whether a running game forbids changing a grid row; without one nothing is refused. Grid
// row r is period index r - 1, so with GetPeriod() at 2 rows up to 3 are refused with
// includeCurrent and rows up to 2 without it. The role row 0 falls under both tests.
bool CExpTableView::RefusedAsPast(int32_t gridRow, bool includeCurrent) const
{
    const CGame* game = m_document.GetGame();
    if (!game || !game->IsRunning())
        return false;
    const int current = game->GetPeriod();
    const bool past = includeCurrent ? gridRow - 1 <= current : gridRow <= current;
    if (!past)
        return false;
    // A drag may run into many refused cells but shows the message only for the first, after which
    // MoveCells sets m_pastShown. Outside a drag each refusal is shown.
    if (!m_moving || !m_pastShown)
        ShowMessage(kPastPeriodMessage);
    return true;
}

void CExpTableView::MarkChanged()
{
    m_document.SetModifiedFlag(true);
    m_document.UpdateAllViews(this);
    CTableView::OnUpdate();
}

void CExpTableView::OnCellDoubleClicked(uint32_t /*keyFlags*/, int32_t row, int32_t column)
{
    if (row < 0 || column < 0 || !ModelHasCell(row, column))
        return;
    // The current period is closed to the dialog too, whereas MoveCells still accepts it as a
    // target.
    if (RefusedAsPast(row, true))
        return;
    CParam* object = GetCellObject(row, column);
    if (!object || !m_cellEditor)
        return;
    CGameParam& treatment = Treatment();
    // A role belongs to no period and a period parameter to no role, so the editor has to accept
    // null for either.
    CPeriodParam* period = row > 0 ? treatment.GetPeriodParams().GetAt(row - 1) : nullptr;
    CRole* role = column > 0 ? treatment.GetRoles().GetAt(column - 1) : nullptr;
    if (m_cellEditor->EditParam(*object, treatment.GetGenParam(), period, role))
        MarkChanged();
}

// Handles one cell of a dragged selection by copying it. Subject cells go only onto subject cells,
// period parameters only onto another row of column 0, and roles stay where they are. A change is
// just noted in m_movedCell, so that MoveSelection marks the document once for the whole drag.
void CExpTableView::MoveCells(uint32_t /*keyFlags*/, int32_t fromRow, int32_t fromColumn,
                              int32_t toRow, int32_t toColumn)
{
    if (RefusedAsPast(toRow, false)) {
        m_pastShown = true;
        return;
    }
    if (!ModelHasCell(fromRow, fromColumn) || !ModelHasCell(toRow, toColumn) || fromRow == 0)
        return;
    CGameParam& treatment = Treatment();
    if (fromColumn >= 1) {
        if (toColumn < 1 || toRow < 1)
            return;
        treatment.GetParamTable().CopyCell(fromRow - 1, fromColumn - 1, toRow - 1, toColumn - 1);
        m_movedCell = true;
        return;
    }
    if (toColumn != 0 || toRow == 0 || toRow == fromRow)
        return;
    CPeriodParamArray& periods = treatment.GetPeriodParams();
    // The copy is complete before the target is removed. It takes over the target's name, so a
    // period overwritten with another's parameters is still called what it was.
    std::unique_ptr<CPeriodParam> copy(periods.GetAt(fromRow - 1)->Clone());
    copy->SetName(periods.GetAt(toRow - 1)->GetName());
    periods.RemoveAt(toRow - 1);
    periods.InsertAt(toRow - 1, std::move(copy));
    m_movedCell = true;
}

int32_t CExpTableView::CanMoveSelection(int32_t rowOffset, int32_t columnOffset)
{
    if (!CTableView::CanMoveSelection(rowOffset, columnOffset))
        return false;
    const auto range = GetSelectedCells();
    if (!range)
        return true;
    const int32_t subjects = Treatment().GetParamTable().GetColumns();
    // A sideways move needs the selection inside the subject columns both before and after: with 8
    // subjects, columns 3 to 5 may go 3 to the right, to 6 to 8, but not 4. The 64-bit sums cannot
    // overflow.
    if (columnOffset != 0) {
        const int64_t left = int64_t(range->m_left) + columnOffset;
        const int64_t right = int64_t(range->m_right) + columnOffset;
        if (range->m_left < 1 || range->m_right > subjects || left < 1 || right > subjects)
            return false;
    }
    // Here only the role row is guarded. A cell that would land below the last period has no model
    // cell, and MoveCells skips it.
    if (rowOffset != 0) {
        const int64_t top = int64_t(range->m_top) + rowOffset;
        if (range->m_top < 1 || top < 1)
            return false;
    }
    return true;
}

void CExpTableView::MoveSelection(uint32_t keyFlags, int32_t rowOffset, int32_t columnOffset)
{
    m_movedCell = false;
    m_moving = true;
    m_pastShown = false;
    // m_moving has to be cleared on an exception too; left set together with m_pastShown, it would
    // silence the past-period message for later commands.
    try {
        CTableView::MoveSelection(keyFlags, rowOffset, columnOffset);
    } catch (...) {
        m_moving = false;
        throw;
    }
    m_moving = false;
    if (m_movedCell)
        MarkChanged();
}

// ---- Selections ----------------------------------------------------------------------------

std::optional<CCellRange> CExpTableView::RaisedSelection(int32_t firstRow,
                                                         int32_t firstColumn) const
{
    auto range = GetSelectedCells();
    if (!range)
        return std::nullopt;
    // Only the upper left is raised, so a selection inside the excluded header gives an empty
    // range: row 0 alone with firstRow 1 becomes 1 to 0, for which Count answers 0 and loops do
    // nothing.
    range->m_top = std::max(range->m_top, firstRow);
    range->m_left = std::max(range->m_left, firstColumn);
    return range;
}

// Decides whether a block of rows x columns can be pasted into the selection, and grows a single
// selected line to the block's size. A fixed direction must be a multiple of the block's: 6
// selected rows take a block of 3 rows twice, while 4 rows are refused. Callers have to read the
// selection again after true, and the raised range may then still be empty.
bool CExpTableView::FitSelectionToClip(int32_t rows, int32_t columns, int32_t firstRow,
                                       int32_t firstColumn)
{
    if (rows == 0 || columns == 0 || !HasSelection())
        return false;
    const CCellRange selected = *GetSelectedCells();
    const CCellRange range = *RaisedSelection(firstRow, firstColumn);
    const int32_t rangeRows = Count(range.m_top, range.m_bottom);
    const int32_t rangeColumns = Count(range.m_left, range.m_right);
    // Only a line that was selected by itself may grow. Rows 0 to 1 raised to 1 to 1 also count as
    // one row, but their top differs from the selection's, so they are treated as fixed.
    const bool rowAnchored = rangeRows == 1 && range.m_top == selected.m_top;
    const bool columnAnchored = rangeColumns == 1 && range.m_left == selected.m_left;
    const int64_t lastRow = GetRowCount() - 1;
    const int64_t lastColumn = GetColumnCount() - 1;
    if (rowAnchored) {
        // Both directions are tested before returning, so a block that is too high and too broad
        // shows both messages. With 10 periods, 3 rows pasted at row 9 would end at 11 and are
        // refused.
        bool refused = false;
        if (int64_t(range.m_top) + rows - 1 > lastRow) {
            ShowMessage(kClipboardTooHighMessage);
            refused = true;
        }
        if (int64_t(range.m_left) + columns - 1 > lastColumn) {
            ShowMessage(kClipboardTooBroadMessage);
            refused = true;
        }
        if (refused)
            return false;
    } else if (rangeRows % rows != 0) {
        ShowMessage(kSelectionRowsMessage);
        return false;
    }
    if (columnAnchored) {
        if (int64_t(range.m_left) + columns - 1 > lastColumn) {
            ShowMessage(kClipboardTooBroadMessage);
            return false;
        }
    } else if (rangeColumns % columns != 0) {
        ShowMessage(kSelectionColumnsMessage);
        return false;
    }
    if (rowAnchored || columnAnchored) {
        const CGridCell anchor = GetAnchor();
        const CGridCell extent = GetExtent();
        // The grown selection keeps its anchor; a whole-row or whole-column anchor stays -1.
        const int32_t anchorRow = anchor.m_row == -1 ? -1 : range.m_top;
        const int32_t anchorColumn = anchor.m_column == -1 ? -1 : range.m_left;
        // The extent is an offset, so anchor plus extent is the opposite corner. A single cell (2,
        // 3) with a block of 2 rows and 3 columns gets the corner (3, 5); a direction that does
        // not grow keeps its old end.
        const int32_t bottom = rowAnchored ? range.m_top + rows - 1 : anchor.m_row + extent.m_row;
        const int32_t right =
            columnAnchored ? range.m_left + columns - 1 : anchor.m_column + extent.m_column;
        if (anchorRow != -1 && anchorColumn != -1) {
            const int32_t otherRow = rowAnchored ? bottom : anchor.m_row + extent.m_row;
            const int32_t otherColumn = columnAnchored ? right : anchor.m_column + extent.m_column;
            SetSelection(rowAnchored ? anchorRow : anchor.m_row,
                         columnAnchored ? anchorColumn : anchor.m_column);
            ExtendSelection(otherRow, otherColumn);
        } else if (anchorColumn == -1 && rowAnchored) {
            // Passing -1 again keeps this a whole-row selection, which SelectedLines recognises by
            // its anchor.
            SetSelection(range.m_top, -1);
            ExtendSelection(bottom, -1);
        } else if (anchorRow == -1 && columnAnchored) {
            SetSelection(-1, range.m_left);
            ExtendSelection(-1, right);
        }
        Redraw();
    }
    return true;
}

// No selection is accepted, because the matching commands then take the whole table. Otherwise a
// subject cell must be covered: a selection ending in column 0 holds only period parameters, one
// ending in row 0 only roles.
bool CExpTableView::CheckMatchingSelection() const
{
    const auto range = GetSelectedCells();
    if (!range)
        return true;
    if (range->m_right < 1) {
        ShowMessage(kOnlyPeriodParametersMessage);
        return false;
    }
    if (range->m_bottom < 1) {
        ShowMessage(kOnlyRoleParametersMessage);
        return false;
    }
    return true;
}

bool CExpTableView::OnUpdateInfo() const
{
    const auto range = GetSelectedCells();
    if (!range)
        return false;
    // Exactly one cell must be left once negative starts are raised to 0. The corner is excluded
    // since it has no object to edit.
    const int32_t top = std::max(range->m_top, 0);
    const int32_t left = std::max(range->m_left, 0);
    return top == range->m_bottom && left == range->m_right && !(top == 0 && left == 0);
}

void CExpTableView::OnInfo()
{
    if (!OnUpdateInfo())
        return;
    const CCellRange range = *GetSelectedCells();
    // The range read here still has its unraised start, so the cell is taken from the bottom and
    // right, which OnUpdateInfo found equal to the raised top and left.
    OnCellDoubleClicked(0, range.m_bottom, range.m_right);
}

// ---- Copy and paste ------------------------------------------------------------------------

void CExpTableView::OnEditCopy()
{
    // Period parameters are copied along with subject cells, roles are not. A selection of the
    // role row alone still replaces the clipboard, with a 0 x 0 block that OnEditPaste refuses.
    const auto range = RaisedSelection(1, 0);
    if (!range)
        return;
    const int32_t rows = Count(range->m_top, range->m_bottom);
    const int32_t columns = rows > 0 ? Count(range->m_left, range->m_right) : 0;
    std::vector<std::unique_ptr<CParam>> cells;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            // SetBlock throws on null entries, so a cell without an object is stored as a default
            // subject parameter.
            const CParam* object = GetCellObject(range->m_top + r, range->m_left + c);
            cells.emplace_back(object ? object->Clone() : new CSubjectParam());
        }
    auto clip = std::make_unique<EEXPTableClip>();
    clip->SetBlock(rows, columns, std::move(cells));
    SetClipboard(std::move(clip));
}

void CExpTableView::OnEditPaste()
{
    const auto* clip = GetClipboard<EEXPTableClip>();
    if (!clip || !HasSelection())
        return;
    const int32_t rows = clip->GetRows();
    const int32_t columns = clip->GetColumns();
    if (!FitSelectionToClip(rows, columns, 1, 0))
        return;
    // Read only now, because FitSelectionToClip may have grown the selection.
    const CCellRange range = *RaisedSelection(1, 0);
    bool pasted = false;
    for (int32_t r = range.m_top; r <= range.m_bottom; ++r)
        for (int32_t c = range.m_left; c <= range.m_right; ++c) {
            // The remainders repeat the block over the range: with 2 block rows pasted into rows 3
            // to 6, row 5 takes block row (5 - 3) % 2 = 0.
            const CParam& block =
                clip->GetAt((r - range.m_top) % rows, (c - range.m_left) % columns);
            // Objects are replaced only by ones of the same class, so a block that includes the
            // period column cannot put period parameters into subject cells. Table cells without
            // an object are skipped, not filled.
            const CParam* target = GetCellObject(r, c);
            if (!target || typeid(*target) != typeid(block))
                continue;
            // The copy keeps what belongs to its new place: a subject cell its group number, a
            // period its name. The static_cast relies on the class comparison above.
            std::unique_ptr<CParam> copy(block.Clone());
            if (auto* cell = dynamic_cast<CSubjectParam*>(copy.get()))
                cell->SetGroup(static_cast<const CSubjectParam*>(target)->GetGroup());
            else if (dynamic_cast<CPeriodParam*>(copy.get()))
                copy->SetName(target->GetName());
            SetCellObject(r, c, *copy);
            pasted = true;
        }
    if (pasted)
        MarkChanged();
}

void CExpTableView::OnCopyGroups()
{
    if (!HasSelection())
        return;
    auto clip = std::make_unique<EEXLong2DArrayClip>();
    CopyGroupsToClip(*clip);
    SetClipboard(std::move(clip));
}

void CExpTableView::OnPasteGroups()
{
    const auto* clip = GetClipboard<EEXLong2DArrayClip>();
    if (!clip || !HasSelection())
        return;
    // The matrix is copied: pasting may not depend on the clipboard staying as it is.
    const CLong2DArray groups = clip->m_groups;
    PasteGroupClip(groups);
}

// Takes the groups of the selected subject cells or, without a selection, of the whole table,
// which the matching commands rely on. The first range is written as left, top, right, bottom. A
// cell without an object counts with the group number of a new subject parameter.
void CExpTableView::CopyGroupsToClip(EEXLong2DArrayClip& clip) const
{
    const CParamTable& table = Treatment().GetParamTable();
    CCellRange range{1, 1, table.GetColumns(), table.GetRows()};
    if (const auto raised = RaisedSelection(1, 1))
        range = *raised;
    const int32_t rows = Count(range.m_top, range.m_bottom);
    const int32_t columns = rows > 0 ? Count(range.m_left, range.m_right) : 0;
    clip.m_groups.SetSize(rows, columns);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const CSubjectParam* cell = table.GetCell(range.m_top + r - 1, range.m_left + c - 1);
            clip.m_groups.SetAt(r, c, cell ? cell->GetGroup() : CSubjectParam().GetGroup());
        }
}

// Makes a block of the selection's size with all groups 0, for fill functions that do not need the
// present numbers. Null when CheckGroupDivisibility rejects the block.
std::unique_ptr<EEXLong2DArrayClip> CExpTableView::CreateGroupClip() const
{
    auto clip = std::make_unique<EEXLong2DArrayClip>();
    CopyGroupsToClip(*clip);
    for (int32_t r = 0; r < clip->m_groups.m_rows; ++r)
        for (int32_t c = 0; c < clip->m_groups.GetColumnCount(); ++c)
            clip->m_groups.SetAt(r, c, 0);
    if (!CheckGroupDivisibility(Treatment().GetGenParam(), clip->m_groups))
        return nullptr;
    return clip;
}

bool CExpTableView::PasteGroupClip(const CLong2DArray& groups)
{
    const int32_t rows = groups.m_rows;
    const int32_t columns = groups.GetColumnCount();
    CParamTable& table = Treatment().GetParamTable();
    CCellRange range{1, 1, table.GetColumns(), table.GetRows()};
    // A non-empty block that CopyGroupsToClip took from this same selection has exactly the
    // range's size and fits without growing it. Without a selection the block is repeated over the
    // whole table.
    if (HasSelection()) {
        if (!FitSelectionToClip(rows, columns, 1, 1))
            return false;
        range = *RaisedSelection(1, 1);
    } else if (rows == 0 || columns == 0) {
        return false;
    }
    for (int32_t r = range.m_top; r <= range.m_bottom; ++r)
        for (int32_t c = range.m_left; c <= range.m_right; ++c) {
            // Each cell of the range has to hold a group, so missing ones are created here, while
            // OnEditPaste passes over them.
            if (!table.GetCell(r - 1, c - 1))
                table.SetCell(r - 1, c - 1, std::make_unique<CSubjectParam>());
            table.GetCell(r - 1, c - 1)
                ->SetGroup(groups.GetAt((r - range.m_top) % rows, (c - range.m_left) % columns));
        }
    MarkChanged();
    return true;
}

// ---- Insert and remove ---------------------------------------------------------------------

std::optional<CExpTableView::CSelectedLines> CExpTableView::SelectedLines(
    const char* everythingMessage, const char* blockMessage) const
{
    const auto range = RaisedSelection(1, 1);
    if (!range)
        return std::nullopt;
    // The anchor tells how the selection was made: column -1 means whole rows, row -1 whole
    // columns, both together the whole table. Only whole rows or whole columns are accepted; the
    // other two cases show the caller's message.
    const CGridCell anchor = GetAnchor();
    if (anchor.m_row == -1 && anchor.m_column == -1) {
        ShowMessage(everythingMessage);
        return std::nullopt;
    }
    if (anchor.m_column == -1)
        return CSelectedLines{true, range->m_top, range->m_bottom};
    if (anchor.m_row == -1)
        return CSelectedLines{false, range->m_left, range->m_right};
    ShowMessage(blockMessage);
    return std::nullopt;
}

void CExpTableView::OnInsertCells()
{
    const auto lines = SelectedLines(kInsertAllMessage, kInsertBlockMessage);
    if (!lines)
        return;
    const int32_t n = Count(lines->m_first, lines->m_last);
    if (n == 0)
        return;
    // New lines follow the selection. For grid rows 2 to 3, n is 2: the table inserts at index 3,
    // just after index 2 of grid row 3, and the grid at row 4.
    if (lines->m_rows) {
        Treatment().InsertPeriods(lines->m_last, n);
        InsertRows(lines->m_last + 1, n);
    } else {
        Treatment().InsertSubjects(lines->m_last, n);
        InsertColumns(lines->m_last + 1, n);
    }
    MarkChanged();
}

void CExpTableView::OnRemoveCells()
{
    const auto lines = SelectedLines(kRemoveAllMessage, kRemoveBlockMessage);
    if (!lines)
        return;
    const int32_t n = Count(lines->m_first, lines->m_last);
    const int32_t count = lines->m_rows ? GetRowCount() - 1 : GetColumnCount() - 1;
    // At least one period or subject has to remain, so the command is refused before anything is
    // deleted when the selection covers all lines but the header.
    if (n >= count) {
        ShowMessage(lines->m_rows ? kRemoveAllRowsMessage : kRemoveAllSubjectsMessage);
        return;
    }
    if (n == 0)
        return;
    // Table indices are one less than grid lines: grid rows 2 to 3 delete 2 periods from index 1.
    // Table and grid lose the same n lines, which keeps the grid one line longer.
    if (lines->m_rows) {
        Treatment().DeletePeriods(lines->m_first - 1, n);
        RemoveRows(lines->m_first, n);
    } else {
        Treatment().DeleteSubjects(lines->m_first - 1, n);
        RemoveColumns(lines->m_first, n);
    }
    // Other lines may have moved up to the selected positions, and a repeated command must not
    // remove those by accident.
    ClearSelection();
    MarkChanged();
}

// ---- Computed names ------------------------------------------------------------------------

CCellRange CExpTableView::ComputedNamesRange() const
{
    const CParamTable& table = Treatment().GetParamTable();
    // Converts grid lines to table indices in the order left, top, right, bottom: grid rows 0 to 2
    // become 0 to 1. The role row alone gives bottom -1 and thus no cells.
    if (const auto range = GetSelectedCells())
        return {std::max(range->m_left, 1) - 1, std::max(range->m_top, 1) - 1, range->m_right - 1,
                range->m_bottom - 1};
    return {0, 0, table.GetColumns() - 1, table.GetRows() - 1};
}

// Renames each cell of the range to what the callback makes of its table row, table column and old
// name. A cell without an object is created first so that it can carry a name. When no name
// differs, only this view is updated.
void CExpTableView::ChangeNames(
    const std::function<std::string(int32_t, int32_t, const std::string&)>& name)
{
    const CCellRange range = ComputedNamesRange();
    CParamTable& table = Treatment().GetParamTable();
    bool changed = false;
    for (int32_t r = range.m_top; r <= range.m_bottom; ++r)
        for (int32_t c = range.m_left; c <= range.m_right; ++c) {
            if (!table.GetCell(r, c))
                table.SetCell(r, c, std::make_unique<CSubjectParam>());
            CSubjectParam& cell = *table.GetCell(r, c);
            std::string newName = name(r, c, cell.GetName());
            if (newName != cell.GetName()) {
                cell.SetName(newName);
                changed = true;
            }
        }
    if (changed)
        MarkChanged();
    else
        CTableView::OnUpdate();
}

// Builds a new table set for each call, so variables set by one cell's program cannot show up in
// the next cell. The background programs run before the cell's own program, which may use the
// tables they declare.
std::string CExpTableView::ComputeVariableText(int32_t tableRow, int32_t tableColumn,
                                               const std::string& name) const
{
    CGameParam& treatment = Treatment();
    CMultiVarTable tables(1);
    // A dry run: no launch reaches the scheduler and no program writes a file.
    CCheckModeScope checkMode(tables);
    treatment.GetGenParam().RunBackgroundPrograms(tables);
    // Both the cell's program and the lookup below work in this context, so it is set after the
    // background programs have run.
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    const CSubjectParam* cell = treatment.GetParamTable().GetCell(tableRow, tableColumn);
    if (cell && cell->GetParsedProgram())
        cell->GetParsedProgram()->Execute(tables);
    CValueReal value;
    // An unknown variable gives "-" as the cell's text instead of stopping the command for the
    // remaining cells.
    if (!tables.GetVariable(name, value, 0))
        return "-";
    return NumberToString(value.GetValue());
}

void CExpTableView::OnAppendText()
{
    std::string text;
    if (!AskString(kAppendTextPrompt, text))
        return;
    ChangeNames([&](int32_t, int32_t, const std::string& old) { return old + text; });
}

void CExpTableView::OnShowVariable()
{
    std::string variable;
    if (!AskString(kShowVariablePrompt, variable))
        return;
    ChangeNames([&](int32_t r, int32_t c, const std::string&) {
        return ComputeVariableText(r, c, variable);
    });
}

void CExpTableView::OnAppendVariable()
{
    std::string variable;
    if (!AskString(kShowVariablePrompt, variable))
        return;
    // The old name is kept in front: a cell named "A" whose variable is not found becomes "A -".
    ChangeNames([&](int32_t r, int32_t c, const std::string& old) {
        return old + " " + ComputeVariableText(r, c, variable);
    });
}

// ---- Matchings -----------------------------------------------------------------------------

void CExpTableView::FillSelectionGroups(void (*fill)(CLong2DArray& groups, int groupCount))
{
    // The checks come first and the fill works on a block apart from the table, so a refusal
    // leaves the treatment as it was.
    if (!CheckMatchingSelection() || !CheckGroupCount(Treatment().GetGenParam()))
        return;
    const auto clip = CreateGroupClip();
    if (!clip)
        return;
    fill(clip->m_groups, Treatment().GetGenParam().numgroups);
    PasteGroupClip(clip->m_groups);
}

void CExpTableView::OnPartner() { FillSelectionGroups(FillPartner); }

void CExpTableView::OnAsFirstSelectedPeriod()
{
    if (!CheckMatchingSelection())
        return;
    // Starts from the present groups, not from the zeros of CreateGroupClip, because
    // FillAsFirstPeriod gets nothing but this matrix to work from.
    EEXLong2DArrayClip clip;
    CopyGroupsToClip(clip);
    FillAsFirstPeriod(clip.m_groups);
    PasteGroupClip(clip.m_groups);
}

void CExpTableView::OnStranger() { FillSelectionGroups(FillStranger); }

// Works on a copy of the groups and pastes it only for perfectStrangerWritten; with another
// outcome the table keeps its numbers.
EPerfectStrangerOutcome CExpTableView::RunPerfectStranger(const std::function<bool()>& canSearch,
                                                          const MatchingSearch& search,
                                                          const CMatchingSearchLimits& limits)
{
    EEXLong2DArrayClip clip;
    CopyGroupsToClip(clip);
    const EPerfectStrangerOutcome outcome = RunPerfectStrangerCommand(
        clip.m_groups, {kTablePerfectStrangerQuestion, kTableFillQuestion}, canSearch, search,
        limits);
    if (outcome == perfectStrangerWritten)
        PasteGroupClip(clip.m_groups);
    return outcome;
}

bool CExpTableView::CopyDivisibleSelection(EEXLong2DArrayClip& clip)
{
    if (!CheckMatchingSelection())
        return false;
    CopyGroupsToClip(clip);
    return CheckGroupDivisibility(Treatment().GetGenParam(), clip.m_groups);
}

EPerfectStrangerOutcome CExpTableView::OnPerfectStranger(const CMatchingSearchLimits& limits)
{
    EEXLong2DArrayClip clip;
    if (!CopyDivisibleSelection(clip))
        return perfectStrangerRefused;
    const int groupCount = Treatment().GetGenParam().numgroups;
    const int subjects = clip.m_groups.GetColumnCount();
    // The check and the search are handed over as functions, so RunPerfectStrangerCommand decides
    // whether and when they run.
    return RunPerfectStranger(
        [=] { return CheckPerfectStrangerGroups(subjects, groupCount); },
        [groupCount](CLong2DArray& groups, const CMatchingSearchLimits& bounds) {
            return MatchPerfectStranger(groups, groups.m_rows, groups.GetColumnCount(), groupCount,
                                        bounds);
        },
        limits);
}

EPerfectStrangerOutcome CExpTableView::OnTypedPerfectStranger(const CMatchingSearchLimits& limits)
{
    EEXLong2DArrayClip clip;
    if (!CopyDivisibleSelection(clip))
        return perfectStrangerRefused;
    // The size of one group, which the type sizes are asked for: 12 selected subjects in 3 groups
    // give 4.
    const int groupSize = clip.m_groups.GetColumnCount() / Treatment().GetGenParam().numgroups;
    std::vector<int32_t> typeSizes;
    // Having no dialogs counts as a cancel. Both answer perfectStrangerDeclined, which callers can
    // tell from perfectStrangerRefused for an unsuitable selection.
    if (!m_matchingDialogs || !m_matchingDialogs->AskTypeSizes(groupSize, typeSizes))
        return perfectStrangerDeclined;
    return RunPerfectStranger(
        [&] { return CheckTypedPerfectStrangerGroups(typeSizes); },
        [typeSizes](CLong2DArray& groups, const CMatchingSearchLimits& bounds) {
            return MatchTypedPerfectStranger(groups, groups.m_rows, groups.GetColumnCount(),
                                             typeSizes, bounds);
        },
        limits);
}

void CExpTableView::OnTransform()
{
    int kind = matchingNoTransformation;
    int32_t value = 0;
    if (!m_matchingDialogs || !m_matchingDialogs->AskTransformation(kind, value))
        return;
    // The present groups are the input of the transformation. A selection without subject cells
    // gives an empty block, which PasteGroupClip turns down without a change.
    EEXLong2DArrayClip clip;
    CopyGroupsToClip(clip);
    TransformMatching(clip.m_groups, kind, value);
    PasteGroupClip(clip.m_groups);
}
