#pragma once
// The parameter table of a treatment: one cell (CSubjectParam) per period row and subject
// column, kept row by row; the cell of row r and column c is at index r x columns + c.
//
// Invariants:
// - The table owns its cells. A position may be empty (null) right after rows or columns were
//   added or inserted, until the caller fills it; a table read from an archive has no empty
//   position. An empty position reads as a default cell wherever a cell's values are used.
// - rows, columns >= 0, rows x columns = number of positions, and both dimensions and the
//   number of positions stay within the limits below; every operation that would leave them
//   raises CInvalidArgException before it changes anything, and so does every position outside
//   the table.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSubjectParam;
class CVersionArchive;

// The largest number of periods (rows) and of subjects (columns) a treatment may have, and the
// largest number of cells of its parameter table. A stored treatment beyond them is damaged.
constexpr int32_t kMaxParamTableDimension = 65536;
constexpr int32_t kMaxParamTableCells = 1 << 20;
// The most memory that reading a stored treatment may add to its table when it brings the
// table to the numbers of its general parameters (CGameParam::EstimateAdjustmentBytes). A
// treatment written here needs nothing added; one that would need more is damaged.
constexpr int64_t kMaxParamTableGrowthBytes = int64_t(64) << 20;
// The most bytes of texts (names, prompts and programs of the periods, roles and cells) that a
// stored treatment may hold. Each period and cell stores its program text again, however many
// share one program in memory, and reading parses each text that differs from the one before:
// a treatment beyond the bound is neither written nor read (CGameParam::CountStoredTextBytes).
constexpr int64_t kMaxStoredTextBytes = int64_t(32) << 20;

class CParamTable : public EEXObject {
    VX_DECLARE_CLASS(CParamTable)
public:
    // 0 x 0.
    CParamTable() = default;
    // rows x columns empty positions.
    CParamTable(int rows, int columns);
    // Clones of the other table's cells; empty positions stay empty.
    CParamTable(const CParamTable& other);
    CParamTable& operator=(const CParamTable& other);
    ~CParamTable() override;

    CParamTable* Clone() const override { return new CParamTable(*this); }

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    // The cell at (row, column), or null for an empty position.
    CSubjectParam* GetCell(int row, int column) const;

    // Appends n empty positions to every row; with no rows only the column count grows.
    void AddColumns(int n) { InsertColumns(m_columns, n); }
    // Appends n rows of empty positions.
    void AddRows(int n) { InsertRows(m_rows, n); }
    // Inserts n empty positions at column 0 .. columns of every row.
    void InsertColumns(int column, int n);
    // Inserts n rows of empty positions at row 0 .. rows.
    void InsertRows(int row, int n);
    // Deletes the cells of columns column .. column + n - 1 and removes their positions.
    void RemoveColumns(int column, int n);
    // Deletes the cells of rows row .. row + n - 1 and removes their positions.
    void RemoveRows(int row, int n);
    // Deletes every cell; the table becomes 0 x 0.
    void RemoveAll();
    // Stores a clone of cell at (row, column), deleting the cell there; the caller keeps cell.
    void SetCell(int row, int column, const CSubjectParam& cell);
    // Stores cell (not null) at (row, column), deleting the cell there; the table owns it.
    void SetCell(int row, int column, std::unique_ptr<CSubjectParam> cell);
    // When both positions hold a cell, replaces the cell at (row2, column2) by a clone of the
    // cell at (row, column); otherwise nothing changes.
    void CopyCell(int row, int column, int row2, int column2);

    // rows (int32), columns (int32), the number of cells (int32), then the cells row by row as
    // object records (an empty position as the null record). Loading deletes the cells first;
    // the number of cells must be rows x columns within the limits and every record a
    // CSubjectParam or null (read as a default cell), else CArchiveException (bad schema) with
    // an empty 0 x 0 table. A cell read with the same program text as its left or upper
    // neighbour shares that neighbour's program.
    void Serialize(CVersionArchive& ar) override;

private:
    // The index of (row, column); CInvalidArgException outside the table.
    size_t Index(int row, int column) const;
    // CInvalidArgException unless rows x columns is a table shape within the limits.
    static void CheckShape(int64_t rows, int64_t columns);

    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::vector<std::unique_ptr<CSubjectParam>> m_cells;
};
