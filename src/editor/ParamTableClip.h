#pragma once
// The parameter table's payloads of the editor's clipboard (editor/TreeClipboard.h): a block of
// parameter objects (EEXPTableClip) and a block of group numbers (EEXLong2DArrayClip); neither
// has a stored form.
//
// User-interface thread only.

#include "core/containers/Matrices.h"
#include "editor/TreeClipboard.h"
#include "treatment/params/Params.h"

#include <cstdint>
#include <memory>
#include <vector>

// A copied block of the parameter table: its cells are copies of the copied objects, period
// parameters and subject parameters alike, rows x columns of the block, row by row. A cell is
// never null.
class EEXPTableClip : public EEXClip {
public:
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    // The block's cell (row, column); CInvalidArgException outside the block.
    const CParam& GetAt(int32_t row, int32_t column) const;
    // Sets the block to rows x columns of the cells in row order (rows x columns of them).
    void SetBlock(int32_t rows, int32_t columns, std::vector<std::unique_ptr<CParam>> cells);

private:
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::vector<std::unique_ptr<CParam>> m_cells;
};

// A copied block of group numbers, rows x columns of the block.
class EEXLong2DArrayClip : public EEXClip {
public:
    CLong2DArray m_groups;
};
