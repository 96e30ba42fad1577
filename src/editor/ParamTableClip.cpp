/*
 * Holds a copied block row by row in one vector, so cell (1, 2) of a block with 4 columns is entry
 * 6.
 */
#include "editor/ParamTableClip.h"

#include "platform/Exceptions.h"

const CParam& EEXPTableClip::GetAt(int32_t row, int32_t column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        throw CInvalidArgException();
    return *m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

void EEXPTableClip::SetBlock(int32_t rows, int32_t columns,
                             std::vector<std::unique_ptr<CParam>> cells)
{
    if (rows < 0 || columns < 0 || cells.size() != size_t(rows) * size_t(columns))
        throw CInvalidArgException();
    // All checks come before the first assignment, so a refused block leaves the old one intact.
    for (const auto& cell : cells)
        if (!cell)
            throw CInvalidArgException();
    m_cells = std::move(cells);
    m_rows = rows;
    m_columns = columns;
}
