#pragma once
// Matrices of numbers: rows, columns and one flat array of the cells row by row; the cell
// (row, column) is element row x columns + column. Stored as int32 rows, int32 columns, then
// the flat array in its own layout.

#include "core/objects/EEXObject.h"
#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <string>

template <class TArray>
class CNumber2DArray : public EEXObject {
public:
    using Element = typename TArray::Element;

    CNumber2DArray() = default;
    // Every cell 0.
    CNumber2DArray(int rows, int columns) { SetSize(rows, columns); }

    int GetColumnCount() const { return m_columns; }
    const TArray& GetArray() const { return m_array; }

    // Sets rows and columns and resizes the flat array to rows x columns. Cells keep their flat
    // index; new cells are 0. A negative dimension raises CInvalidArgException.
    void SetSize(int rows, int columns);

    // The cell at flat index row x columns + column; CInvalidArgException unless that index
    // lies inside the flat array.
    Element GetAt(int row, int column) const { return m_array[FlatIndex(row, column)]; }
    void SetAt(int row, int column, Element value) { m_array[FlatIndex(row, column)] = value; }

    // A stored matrix's cell count is not required to equal rows x columns; negative or absurd
    // dimensions are refused with CArchiveException.
    void Serialize(CVersionArchive& ar) override;

    // The prefix, then for each column index a tab and "%d" of it.
    void WriteIndexLabels(std::string& text, const std::string& prefix) const;
    // For each row: the prefix, then for each column a tab and the cell formatted with the
    // printf format. No line end is written; the prefix carries it when one is wanted.
    void WriteValues(std::string& text, const std::string& prefix, const char* format) const;

    int32_t m_rows = 0;

protected:
    int FlatIndex(int row, int column) const;

    int32_t m_columns = 0;
    TArray m_array;
};

extern template class CNumber2DArray<CLongArray>;
extern template class CNumber2DArray<CFloatArray>;
extern template class CNumber2DArray<CDoubleArray>;

class CLong2DArray : public CNumber2DArray<CLongArray> {
    VX_DECLARE_CLASS(CLong2DArray)
public:
    using CNumber2DArray::CNumber2DArray;
    EEXObject* Clone() const override { return new CLong2DArray(*this); }
};

class CFloat2DArray : public CNumber2DArray<CFloatArray> {
    VX_DECLARE_CLASS(CFloat2DArray)
public:
    using CNumber2DArray::CNumber2DArray;
    EEXObject* Clone() const override { return new CFloat2DArray(*this); }
};

class CDouble2DArray : public CNumber2DArray<CDoubleArray> {
    VX_DECLARE_CLASS(CDouble2DArray)
public:
    using CNumber2DArray::CNumber2DArray;
    EEXObject* Clone() const override { return new CDouble2DArray(*this); }
};
