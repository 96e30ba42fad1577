/*
 * Keeps the cells in one flat vector and edits the table by whole rows, whole columns or single
 * positions. Methods that take a position or a count test it before they touch a member, and the
 * ones that change the shape set m_cells and the affected dimension together, since Index relies
 * on their agreement. Column edits and loading build a second vector and move it in at the end,
 * while row edits shift the existing one, because only rows are contiguous.
 */
#include "treatment/params/ParamTable.h"

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "treatment/params/Params.h"
#include "treatment/elements/TreatmentStorage.h"

VX_IMPLEMENT_CLASS(CParamTable, EEXObject)

CParamTable::CParamTable(int rows, int columns)
{
    CheckShape(rows, columns);
    m_rows = rows;
    m_columns = columns;
    // The new elements are null pointers. CheckShape has to come first, as a negative count
    // converted to size_t would become a huge size.
    m_cells.resize(size_t(rows) * size_t(columns));
}

CParamTable::CParamTable(const CParamTable& other) : EEXObject(other) { *this = other; }

CParamTable& CParamTable::operator=(const CParamTable& other)
{
    if (&other == this)
        return *this;
    // The clones are gathered aside, so a Clone that throws leaves this table as it was.
    std::vector<std::unique_ptr<CSubjectParam>> cells;
    cells.reserve(other.m_cells.size());
    for (const auto& cell : other.m_cells)
        cells.emplace_back(cell ? cell->Clone() : nullptr);
    m_cells = std::move(cells);
    m_rows = other.m_rows;
    m_columns = other.m_columns;
    return *this;
}

CParamTable::~CParamTable() = default;

void CParamTable::CheckShape(int64_t rows, int64_t columns)
{
    // The dimension tests run before the product, which therefore is at most 65536 x 65536 and
    // fits int64_t. A shape of 2000 x 600 passes both dimension tests but fails on its 1,200,000
    // cells.
    if (rows < 0 || columns < 0 || rows > kMaxParamTableDimension ||
        columns > kMaxParamTableDimension || rows * columns > kMaxParamTableCells)
        throw CInvalidArgException();
}

size_t CParamTable::Index(int row, int column) const
{
    // The column needs its own test: with 4 columns, row 0 and column 5 would otherwise give index
    // 5, which is row 1, column 1.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        throw CInvalidArgException();
    return size_t(row) * size_t(m_columns) + size_t(column);
}

CSubjectParam* CParamTable::GetCell(int row, int column) const
{
    // The table keeps ownership. The pointer outlives insertions, which move only the owning
    // pointers, but not the replacement or removal of its cell.
    return m_cells[Index(row, column)].get();
}

void CParamTable::InsertColumns(int column, int n)
{
    if (n < 0 || column < 0 || column > m_columns)
        throw CInvalidArgException();
    // Widened before adding, so that a huge n is refused instead of overflowing int.
    CheckShape(m_rows, int64_t(m_columns) + n);
    if (n == 0)
        return;
    const int columns = m_columns + n;
    std::vector<std::unique_ptr<CSubjectParam>> cells(size_t(m_rows) * size_t(columns));
    // With 3 columns, column = 1 and n = 2, old columns 0, 1, 2 go to 0, 3, 4 and the new columns
    // 1 and 2 stay null.
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            cells[size_t(r) * columns + (c < column ? c : c + n)] =
                std::move(m_cells[size_t(r) * m_columns + c]);
    m_cells = std::move(cells);
    m_columns = columns;
}

void CParamTable::InsertRows(int row, int n)
{
    if (n < 0 || row < 0 || row > m_rows)
        throw CInvalidArgException();
    CheckShape(int64_t(m_rows) + n, m_columns);
    if (n == 0)
        return;
    const auto at = m_cells.begin() + std::ptrdiff_t(size_t(row) * m_columns);
    // Owning pointers cannot be copied, so the vector cannot be asked to insert n copies of null;
    // a block of nulls is moved in instead.
    std::vector<std::unique_ptr<CSubjectParam>> inserted(size_t(n) * m_columns);
    m_cells.insert(at, std::make_move_iterator(inserted.begin()),
                   std::make_move_iterator(inserted.end()));
    m_rows += n;
}

void CParamTable::RemoveColumns(int column, int n)
{
    if (n < 0 || column < 0 || int64_t(column) + n > m_columns)
        throw CInvalidArgException();
    if (n == 0)
        return;
    const int columns = m_columns - n;
    std::vector<std::unique_ptr<CSubjectParam>> cells(size_t(m_rows) * size_t(columns));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (c < column || c >= column + n)
                cells[size_t(r) * columns + (c < column ? c : c - n)] =
                    std::move(m_cells[size_t(r) * m_columns + c]);
    m_cells = std::move(cells);  // the cells of the removed columns go with the old array
    m_columns = columns;
}

void CParamTable::RemoveRows(int row, int n)
{
    if (n < 0 || row < 0 || int64_t(row) + n > m_rows)
        throw CInvalidArgException();
    // With n = 0 the range is empty and erase does nothing, so no early return is needed.
    const auto first = m_cells.begin() + std::ptrdiff_t(size_t(row) * m_columns);
    m_cells.erase(first, first + std::ptrdiff_t(size_t(n) * m_columns));
    m_rows -= n;
}

void CParamTable::RemoveAll()
{
    m_cells.clear();
    m_rows = 0;
    m_columns = 0;
}

void CParamTable::SetCell(int row, int column, const CSubjectParam& cell)
{
    const size_t index = Index(row, column);
    // The clone is made before reset deletes the old cell, so cell may be the very one stored
    // here.
    m_cells[index].reset(cell.Clone());
}

void CParamTable::SetCell(int row, int column, std::unique_ptr<CSubjectParam> cell)
{
    const size_t index = Index(row, column);
    if (!cell)
        throw CInvalidArgException();
    m_cells[index] = std::move(cell);
}

void CParamTable::CopyCell(int row, int column, int row2, int column2)
{
    const size_t from = Index(row, column);
    const size_t to = Index(row2, column2);
    // Copying a cell onto itself would replace it by its clone and invalidate pointers to it.
    if (!m_cells[from] || !m_cells[to] || from == to)
        return;
    m_cells[to].reset(m_cells[from]->Clone());
}

void CParamTable::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_rows);
        ar.WriteInt32(m_columns);
        ar.WriteInt32(int32_t(m_cells.size()));
        for (const auto& cell : m_cells)
            StoreObject(ar, cell.get());
        return;
    }
    RemoveAll();
    const int32_t rows = ar.ReadInt32();
    const int32_t columns = ar.ReadInt32();
    const int32_t count = ar.ReadInt32();
    try {
        CheckShape(rows, columns);
    } catch (const CInvalidArgException&) {
        throw CArchiveException(CArchiveException::badSchema, "damaged parameter table");
    }
    // This also guards the loop below: with 0 columns the count must be 0, so i % columns is not
    // reached.
    if (int64_t(count) != int64_t(rows) * columns)
        throw CArchiveException(CArchiveException::badSchema, "damaged parameter table");
    // The cells are read one by one, so that a damaged stream ends at its end of data. A cell
    // that repeats the program of its left or upper neighbour shares that one's parse.
    std::vector<std::unique_ptr<CSubjectParam>> cells;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CSubjectParam> cell = LoadTreatmentObjectAs<CSubjectParam>(ar);
        if (!cell)
            cell = std::make_unique<CSubjectParam>();
        // The first cell of a row has no left neighbour; index i - 1 would be the end of the row
        // above. With 3 columns, i = 4 compares with 3 and then 1.
        if (i % columns > 0)
            cell->ShareProgramIfSame(*cells[size_t(i) - 1]);
        if (i >= columns)
            cell->ShareProgramIfSame(*cells[size_t(i - columns)]);
        cells.push_back(std::move(cell));
    }
    m_cells = std::move(cells);
    m_rows = rows;
    m_columns = columns;
}
