/*
 * Keeps two dimensions and one flat array in step, and stores and prints them as a matrix. SetSize
 * fixes the layout, FlatIndex turns a row and column into a position for GetAt and SetAt, and
 * Serialize restores both parts.
 */
#include "core/containers/Matrices.h"

#include "core/objects/VersionArchive.h"
#include "platform/Format.h"

VX_IMPLEMENT_CLASS(CLong2DArray, EEXObject)
VX_IMPLEMENT_CLASS(CFloat2DArray, EEXObject)
VX_IMPLEMENT_CLASS(CDouble2DArray, EEXObject)

template <class TArray>
void CNumber2DArray<TArray>::SetSize(int rows, int columns)
{
    // The product is taken in 64 bits, so 65536 x 65536 is refused instead of overflowing int.
    if (rows < 0 || columns < 0 || int64_t(rows) * columns > INT_MAX)
        throw CInvalidArgException();
    m_rows = rows;
    m_columns = columns;
    m_array.SetSize(rows * columns);
}

template <class TArray>
int CNumber2DArray<TArray>::FlatIndex(int row, int column) const
{
    // Only the flat index is checked, not the column: with 3 columns and 2 rows, (0, 3) is index
    // 3, the cell (1, 0).
    const int64_t index = int64_t(row) * m_columns + column;
    if (index < 0 || index >= m_array.GetSize())
        throw CInvalidArgException();
    return int(index);
}

template <class TArray>
void CNumber2DArray<TArray>::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_rows);
        ar.WriteInt32(m_columns);
    } else {
        const int32_t rows = ar.ReadElementCount();
        const int32_t columns = ar.ReadElementCount();
        // Checked before either member changes, so refused dimensions leave the old ones in place.
        if (int64_t(rows) * columns > CArchive::kMaxElementCount)
            throw CArchiveException(CArchiveException::genericException, "bad element count");
        m_rows = rows;
        m_columns = columns;
    }
    m_array.Serialize(ar);
}

template <class TArray>
void CNumber2DArray<TArray>::WriteIndexLabels(std::string& text, const std::string& prefix) const
{
    text += prefix;
    for (int i = 0; i < m_columns; ++i)
        text += StrFormat("\t%d", i);
}

template <class TArray>
void CNumber2DArray<TArray>::WriteValues(std::string& text, const std::string& prefix,
                                         const char* format) const
{
    for (int row = 0; row < m_rows; ++row) {
        text += prefix;
        for (int column = 0; column < m_columns; ++column) {
            text += '\t';
            // GetAt throws here when a loaded flat array holds fewer than rows x columns cells.
            text += StrFormat(format, GetAt(row, column));
        }
    }
}

template class CNumber2DArray<CLongArray>;
template class CNumber2DArray<CFloatArray>;
template class CNumber2DArray<CDoubleArray>;
