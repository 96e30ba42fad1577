/*
 * Checks a matrix that keeps pointers to its cells in one flat row-major sequence, where a cell's
 * index is row * columns + column. Resizing, adding and removing rows or columns are followed
 * through the order of the cell texts, with attention to which operations delete cells and which
 * leave them to the caller. Copies must be deep, and the stored form is compared byte for byte,
 * then loaded back. Loading damaged data must raise the expected archive error and leave the
 * matrix empty.
 */
#include "calc/CalcRecordTest.h"
#include "calc/values/Value2DArray.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
namespace {
// The value fills only the lowest byte of a little-endian 32-bit field, so this covers 0 to 255.
Bytes IntRecord(uint8_t v) { return Record("CValueInt", {2, 0, 0, 0, v, 0, 0, 0}); }

// The cells row by row as texts, "-" for a null cell.
std::vector<std::string> Cells(const CValue2DArray& m)
{
    std::vector<std::string> texts;
    // Row 0 with a growing column reaches every cell, because only the flat index is checked.
    // Counting cells instead of rows * columns also works where a loaded count differs from the
    // dimensions.
    for (int i = 0; i < m.GetCellCount(); ++i) {
        const CValue* cell = m.GetAt(0, i);
        texts.push_back(cell ? cell->GetText() : "-");
    }
    return texts;
}

// A rows x columns matrix of ints numbered from first on.
void Fill(CValue2DArray& m, int rows, int columns, int first = 1)
{
    // Use this on an empty matrix only: neither SetSize nor SetAt deletes the cells it drops or
    // replaces, so old ones would leak.
    m.SetSize(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m.SetAt(r, c, new CValueInt(first++));
}

using Value2DArrayRecords = CalcRecordTest;
}  // namespace

TEST(Value2DArray, CellsAreRowMajorByFlatIndex)
{
    CValue2DArray m;
    EXPECT_EQ(m.m_rows, 0);
    EXPECT_EQ(m.GetColumnCount(), 0);
    Fill(m, 2, 3);
    EXPECT_EQ(m.m_rows, 2);
    EXPECT_EQ(m.GetColumnCount(), 3);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(m.GetAt(1, 0)->GetText(), "4");
    // Only the flat index is checked.
    EXPECT_EQ(m.GetAt(0, 4)->GetText(), "5");
    // With three columns, row 2 and column -1 give 2 * 3 - 1 = 5, the last cell. Column 0 gives 6,
    // which equals the count and throws.
    EXPECT_EQ(m.GetAt(2, -1)->GetText(), "6");
    EXPECT_THROW(m.GetAt(2, 0), CInvalidArgException);
    EXPECT_THROW(m.GetAt(0, -1), CInvalidArgException);
    EXPECT_THROW(m.SetAt(-1, 0, nullptr), CInvalidArgException);
    EXPECT_THROW(m.SetSize(-1, 2), CInvalidArgException);
    // The product is 2^32, which does not fit a 32-bit int, so the size has to be refused before
    // it wraps to 0.
    EXPECT_THROW(m.SetSize(65536, 65536), CInvalidArgException);

    // SetAt does not delete the cell it replaces.
    CValue* old = m.GetAt(0, 0);
    m.SetAt(0, 0, new CValueString("x"));
    EXPECT_EQ(old->GetText(), "1");
    // Once replaced, the old cell is reachable only through this pointer, so the test has to free
    // it.
    delete old;
}

TEST(Value2DArray, SetSizeKeepsFlatIndices)
{
    CValue2DArray m;
    Fill(m, 2, 2);
    // Cells stay at their flat index, not at their row and column: "3" moves from row 1, column 0
    // to row 0, column 2.
    m.SetSize(2, 3);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"1", "2", "3", "4", "-", "-"}));
    // This fetches "4" at flat index 3, the only non-null cell beyond the three that remain.
    CValue* cut = m.GetAt(0, 3);
    m.SetSize(1, 3);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"1", "2", "3"}));
    delete cut;  // cut off without being deleted
}

TEST(Value2DArray, AddColumnsAndRows)
{
    CValue2DArray m;
    Fill(m, 2, 2);
    // Unlike SetSize, this keeps each cell in its row and column, so "3" moves from flat index 2
    // to 3 and the new cells are null.
    m.AddColumns(1);
    EXPECT_EQ(m.GetColumnCount(), 3);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"1", "2", "-", "3", "4", "-"}));
    m.AddColumns(2);
    EXPECT_EQ(Cells(m),
              (std::vector<std::string>{"1", "2", "-", "-", "-", "3", "4", "-", "-", "-"}));
    m.AddRows(1);
    EXPECT_EQ(m.m_rows, 3);
    EXPECT_EQ(m.GetCellCount(), 15);
    EXPECT_EQ(m.GetAt(2, 4), nullptr);
    m.AddColumns(0);
    m.AddRows(0);
    EXPECT_EQ(m.GetCellCount(), 15);
    EXPECT_THROW(m.AddColumns(-1), CInvalidArgException);
    EXPECT_THROW(m.AddRows(-1), CInvalidArgException);

    // A dimension is remembered even while the other is 0 and there are no cells.
    CValue2DArray noRows;
    noRows.AddColumns(3);
    EXPECT_EQ(noRows.GetColumnCount(), 3);
    EXPECT_EQ(noRows.GetCellCount(), 0);
    CValue2DArray noColumns;
    noColumns.AddRows(4);
    EXPECT_EQ(noColumns.m_rows, 4);
    EXPECT_EQ(noColumns.GetCellCount(), 0);
}

TEST(Value2DArray, RemoveRowsTakesCellsOut)
{
    CValue2DArray m;
    Fill(m, 4, 2);
    // Ownership is taken before the removal, since RemoveRows hands the cells out undeleted. Rows
    // 1 and 2 hold flat indices 2 to 5, the values 3 to 6.
    std::unique_ptr<CValue> a(m.GetAt(1, 0)), b(m.GetAt(1, 1)), c(m.GetAt(2, 0)), d(m.GetAt(2, 1));
    m.RemoveRows(1, 2);
    EXPECT_EQ(m.m_rows, 2);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"1", "2", "7", "8"}));
    // The removed cells still live (owned by the test now).
    EXPECT_EQ(c->GetText(), "5");
    m.RemoveRows(0, 0);
    EXPECT_EQ(m.m_rows, 2);
    // Two rows are left, and 1 + 2 reaches past them; the failed calls must leave the matrix as it
    // was.
    EXPECT_THROW(m.RemoveRows(1, 2), CInvalidArgException);
    EXPECT_THROW(m.RemoveRows(-1, 1), CInvalidArgException);
    EXPECT_EQ(m.m_rows, 2);

    m.RemoveAll();
    EXPECT_EQ(m.m_rows, 0);
    EXPECT_EQ(m.GetColumnCount(), 0);
    EXPECT_EQ(m.GetCellCount(), 0);
}

TEST(Value2DArray, CopyAndCloneAreDeep)
{
    CValue2DArray source;
    Fill(source, 2, 2);
    source.AddColumns(1);  // null cells are copied as null

    CValue2DArray target;
    Fill(target, 3, 1, 100);  // deleted by the copy
    target.Copy(source);
    EXPECT_EQ(target.m_rows, 2);
    EXPECT_EQ(target.GetColumnCount(), 3);
    EXPECT_EQ(Cells(target), Cells(source));
    EXPECT_NE(target.GetAt(0, 0), source.GetAt(0, 0));

    // Copying onto itself must not delete the cells before they have been read.
    target.Copy(target);
    EXPECT_EQ(Cells(target), Cells(source));

    std::unique_ptr<CValue2DArray> clone(source.Clone());
    EXPECT_EQ(clone->GetRuntimeClass(), VX_RUNTIME_CLASS(CValue2DArray));
    EXPECT_EQ(clone->m_rows, 2);
    EXPECT_EQ(Cells(*clone), Cells(source));
    // The cast holds because Fill puts a CValueInt in this cell. Changing the clone must not show
    // in the source.
    static_cast<CValueInt*>(clone->GetAt(0, 0))->SetValue(42);
    EXPECT_EQ(source.GetAt(0, 0)->GetText(), "1");
}

TEST_F(Value2DArrayRecords, StoredFormIsByteExact)
{
    CValue2DArray m;
    m.SetSize(2, 1);
    m.SetAt(0, 0, new CValueInt(1));
    m.SetAt(1, 0, new CValueString("a"));
    // The header is rows, columns and cell count, each a little-endian 32-bit number; the cells
    // follow in flat order, each with its own class name.
    const Bytes fields = Concat({{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                                 IntRecord(1),
                                 Record("CValueString", {3, 0, 0, 0, 1, 'a'})});
    EXPECT_EQ(StoreRecord(m), Record("CValue2DArray", fields));

    CMemoryStream stream(Record("CValue2DArray", fields));
    CVersionArchive ar(&stream, CArchive::load, 0);
    std::unique_ptr<CValue2DArray> loaded(LoadObjectAs<CValue2DArray>(ar));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_rows, 2);
    EXPECT_EQ(loaded->GetColumnCount(), 1);
    EXPECT_EQ(Cells(*loaded), (std::vector<std::string>{"1", "a"}));
    EXPECT_EQ(loaded->GetAt(1, 0)->GetType(), kTypeString);

    // An empty matrix and one with a null cell.
    EXPECT_EQ(StoreRecord(CValue2DArray()),
              Record("CValue2DArray", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    CValue2DArray withNull;
    // The row comes first and holds no cells; the added column then creates one null cell, stored
    // as the single byte 0x01.
    withNull.AddRows(1);
    withNull.AddColumns(1);
    EXPECT_EQ(StoreRecord(withNull),
              Record("CValue2DArray", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x01}));
}

TEST_F(Value2DArrayRecords, LoadingReplacesTheCells)
{
    CValue2DArray m;
    Fill(m, 3, 3);  // deleted by the load
    // The header says 1 x 2 with two cells, the second of them null.
    LoadFields(m, Concat({{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, IntRecord(7), {0x01}}));
    EXPECT_EQ(m.m_rows, 1);
    EXPECT_EQ(m.GetColumnCount(), 2);
    EXPECT_EQ(Cells(m), (std::vector<std::string>{"7", "-"}));

    // The stored count need not be rows x columns; cells beyond it are out of range.
    LoadFields(m, Concat({{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}, IntRecord(9)}));
    EXPECT_EQ(m.m_rows, 2);
    EXPECT_EQ(m.GetAt(0, 0)->GetText(), "9");
    // Flat index 1 * 2 + 1 = 3 lies inside the 2 x 2 dimensions but beyond the single stored cell.
    EXPECT_THROW(m.GetAt(1, 1), CInvalidArgException);
}

TEST_F(Value2DArrayRecords, DamagedStreamsEndInArchiveErrors)
{
    struct Case {
        const char* what;
        Bytes fields;
        int cause;
    };
    // The cases fail at successive stages: in the 12-byte header, inside a cell, between cells, at
    // the class check and at the limits. The absurd size is 2^24 each way, so its product is 2^48;
    // the absurd count is 2^31 - 1 for a 0 x 0 matrix.
    const Case cases[] = {
        {"cut in the header", {2, 0, 0, 0, 1, 0}, CArchiveException::endOfFile},
        {"cut in a cell",
         Concat({{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, IntRecord(1), {0x00, 9, 'C', 'V'}}),
         CArchiveException::endOfFile},
        {"fewer cells than counted", Concat({{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, IntRecord(1)}),
         CArchiveException::endOfFile},
        {"a cell that is no value",
         Concat({{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, IntRecord(1), Record("EEXObject", {})}),
         CArchiveException::badClass},
        {"negative rows",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0},
         CArchiveException::genericException},
        {"absurd size", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, CArchiveException::genericException},
        {"absurd count",
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         CArchiveException::genericException},
        {"a cell with an illegal tag", Concat({{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {0x02}}),
         CArchiveException::badSchema},
    };
    for (const auto& c : cases) {
        CValue2DArray m;
        // The matrix starts filled, so the zeros below show that a failed load also drops the
        // previous cells and dimensions.
        Fill(m, 2, 2);
        EXPECT_EQ(CauseOfLoading(m, c.fields), c.cause) << c.what;
        // Nothing half read stays behind.
        EXPECT_EQ(m.m_rows, 0) << c.what;
        EXPECT_EQ(m.GetColumnCount(), 0) << c.what;
        EXPECT_EQ(m.GetCellCount(), 0) << c.what;
    }
}
