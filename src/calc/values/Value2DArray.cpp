/*
 * Keeps a table of owned value cells in one flat pointer array, with the row and column counts
 * held beside it. The resizing methods check their 64-bit products against INT_MAX first, then
 * change the array, and only then the counts. Loading follows the same order, so the counts
 * describe cells that have already been read and checked.
 */
#include "calc/values/Value2DArray.h"

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"

#include <climits>

VX_IMPLEMENT_CLASS(CValue2DArray, EEXObject)

void CValue2DArray::SetSize(int rows, int columns)
{
    if (rows < 0 || columns < 0 || int64_t(rows) * columns > INT_MAX)
        throw CInvalidArgException();
    // Cells keep their flat index, so a new column count moves them in the table: going from 2 x 3
    // to 2 x 4, the cell at (1, 0), index 3, becomes (0, 3).
    m_cells.SetSize(rows * columns);
    m_rows = rows;
    m_columns = columns;
}

void CValue2DArray::AddColumns(int count)
{
    // The second test uses the real array length, which after loading may differ from rows x
    // columns.
    if (count < 0 || int64_t(m_rows) * (int64_t(m_columns) + count) > INT_MAX ||
        int64_t(m_cells.GetSize()) + int64_t(m_rows) * count > INT_MAX)
        throw CInvalidArgException();
    if (count > 0) {
        // From the last row to the first, so that the indices of the rows still to be
        // widened stay valid.
        for (int row = m_rows - 1; row >= 0; --row)
            m_cells.InsertAt((row + 1) * m_columns, nullptr, count);
    }
    m_columns += count;
}

void CValue2DArray::AddRows(int count)
{
    if (count < 0 || int64_t(m_rows) + count > INT_MAX)
        throw CInvalidArgException();
    const int64_t added = int64_t(count) * m_columns;
    if (added > 0) {
        if (m_cells.GetSize() + added > INT_MAX)
            throw CInvalidArgException();
        // Rows lie one after another, so growing the end of the array adds rows without moving a
        // cell.
        m_cells.SetSize(m_cells.GetSize() + int(added));
    }
    m_rows += count;
}

void CValue2DArray::RemoveRows(int firstRow, int count)
{
    const int64_t first = int64_t(firstRow) * m_columns;
    const int64_t cells = int64_t(count) * m_columns;
    if (firstRow < 0 || count < 0 || int64_t(firstRow) + count > m_rows ||
        first + cells > m_cells.GetSize())
        throw CInvalidArgException();
    m_cells.RemoveAt(int(first), int(cells));
    m_rows -= count;
}

void CValue2DArray::RemoveAll()
{
    m_cells.DeleteAll();
    m_rows = 0;
    m_columns = 0;
}

void CValue2DArray::Copy(const CValue2DArray& source)
{
    if (this == &source)
        return;
    m_cells.Copy(source.m_cells);
    m_rows = source.m_rows;
    m_columns = source.m_columns;
}

void CValue2DArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_rows);
        ar.WriteInt32(m_columns);
        m_cells.Serialize(ar);
        return;
    }
    RemoveAll();
    try {
        // Both counts stay in locals until every cell has passed the class check.
        const int32_t rows = ar.ReadElementCount();
        const int32_t columns = ar.ReadElementCount();
        if (int64_t(rows) * columns > CArchive::kMaxElementCount)
            throw CArchiveException(CArchiveException::genericException, "bad element count");
        m_cells.Serialize(ar);
        // Every cell is read as a value later on: a record of another class is damage.
        for (const EEXObject* cell : m_cells)
            if (cell && !dynamic_cast<const CValue*>(cell))
                throw CArchiveException(CArchiveException::badClass, "unexpected class");
        m_rows = rows;
        m_columns = columns;
    } catch (...) {
        // Deletes the cells read so far before the exception goes on to the caller.
        RemoveAll();
        throw;
    }
}

CValue2DArray* CValue2DArray::Clone() const
{
    auto* copy = new CValue2DArray;
    copy->Copy(*this);
    return copy;
}
