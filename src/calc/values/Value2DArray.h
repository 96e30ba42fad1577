#pragma once
// The records x variables storage of a variable table: rows, columns and one flat array of
// owned value cells row by row; the cell (row, column) is element row x columns + column.
// Stored as int32 rows, int32 columns, then the cells as an object array (int32 count and one
// object record per cell).
//
// The matrix deletes its cells when it is destroyed, copied onto, loaded or emptied with
// RemoveAll. SetAt, SetSize and RemoveRows only move pointers: the cells they replace or cut
// off are not deleted, the caller takes care of them.

#include "calc/values/Value.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>

class CValue2DArray : public EEXObject {
    VX_DECLARE_CLASS(CValue2DArray)
public:
    CValue2DArray() = default;
    ~CValue2DArray() override = default;
    CValue2DArray(const CValue2DArray&) = delete;
    CValue2DArray& operator=(const CValue2DArray&) = delete;

    int GetColumnCount() const { return m_columns; }
    // Number of cells in the flat array (rows x columns unless a stored matrix said otherwise).
    int GetCellCount() const { return m_cells.GetSize(); }

    // Sets rows and columns and resizes the flat array to rows x columns. Cells keep their flat
    // index; new cells are null; cells cut off are dropped without being deleted. A negative
    // dimension, or more cells than an int holds, raises CInvalidArgException.
    void SetSize(int rows, int columns);

    // The cell at flat index row x columns + column (null when never set); CInvalidArgException
    // unless the index lies inside the flat array.
    CValue* GetAt(int row, int column) const
    {
        return static_cast<CValue*>(m_cells.GetData()[FlatIndex(row, column)]);
    }
    // Stores the cell, which the matrix then owns; the cell replaced is not deleted.
    void SetAt(int row, int column, CValue* cell)
    {
        m_cells.GetData()[FlatIndex(row, column)] = cell;
    }

    // Inserts count null cells at the end of every row, then adds count to the columns. With no
    // rows only the column count changes.
    void AddColumns(int count);
    // Appends count x columns null cells and adds count to the rows.
    void AddRows(int count);
    // Removes (without deleting) the cells of count rows from firstRow on and subtracts count
    // from the rows. Rows outside the matrix raise CInvalidArgException.
    void RemoveRows(int firstRow, int count);
    // Deletes every cell; the matrix becomes 0 x 0.
    void RemoveAll();
    // Unless source is this matrix: deletes the cells, then takes the source's rows, columns
    // and clones of its cells.
    void Copy(const CValue2DArray& source);

    // Loading deletes the cells held first. A stream whose cells are not values, or that ends
    // early, leaves an empty 0 x 0 matrix and raises CArchiveException.
    void Serialize(CVersionArchive& ar) override;
    CValue2DArray* Clone() const override;

    int32_t m_rows = 0;

private:
    int FlatIndex(int row, int column) const
    {
        const int64_t index = int64_t(row) * m_columns + column;
        if (index < 0 || index >= m_cells.GetSize())
            throw CInvalidArgException();
        return int(index);
    }

    int32_t m_columns = 0;
    EEXObArray m_cells;
};
