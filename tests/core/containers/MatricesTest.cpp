/*
 * Tests the two-dimensional number arrays: their stored bytes, creation by class name, resizing,
 * bounds checks, copying and text output. The matrices keep their cells in one flat sequence, row
 * after row, and nearly every expected number follows from the index row * columns + column. Store
 * and Load run Serialize on memory streams, so the bytes hold the fields without a class name.
 */
#include "core/objects/CoreClasses.h"
#include "core/containers/Matrices.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Serialize handles both directions and is therefore not const. The cast lets tests store constant
// or temporary matrices.
Bytes Store(const EEXObject& m)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    const_cast<EEXObject&>(m).Serialize(ar);
    // Closing flushes what the archive still buffers; the stream's data is complete only after
    // that.
    ar.Close();
    return stream.Data();
}

void Load(EEXObject& m, const Bytes& b)
{
    CMemoryStream stream(b);
    CVersionArchive ar(&stream, CArchive::load, 0);
    m.Serialize(ar);
}

// Numbers the cells from 1 in storage order, so a cell's value is its flat index plus one. In a 2
// x 3 matrix, row 1, column 0 is index 3 and holds 4.
template <class M>
M Filled(int rows, int columns)
{
    M m(rows, columns);
    int v = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m.SetAt(r, c, v++);
    return m;
}

// Rows, columns and cell count come first, each in four bytes with the low byte first, followed by
// the cells.
const Bytes kLong2x3 = {0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x06, 0, 0, 0, 1, 0, 0, 0, 2, 0,
                        0,    0, 3, 0, 0,    0, 4, 0, 0,    0, 5, 0, 0, 0, 6, 0, 0, 0};
}  // namespace

TEST(Matrices, StoredLayouts)
{
    EXPECT_EQ(Store(Filled<CLong2DArray>(2, 3)), kLong2x3);
    // The single cell holds 1, which is 0x3F800000 as a float and 0x3FF0000000000000 as a double.
    EXPECT_EQ(Store(Filled<CFloat2DArray>(1, 1)),
              (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(Store(Filled<CDouble2DArray>(1, 1)),
              (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    CLong2DArray m;
    Load(m, kLong2x3);
    EXPECT_EQ(m.m_rows, 2);
    EXPECT_EQ(m.GetColumnCount(), 3);
    EXPECT_EQ(m.GetAt(1, 0), 4);
    EXPECT_EQ(m.GetAt(1, 2), 6);

    // The cell count is not checked against rows x columns; access stays within the cells.
    CLong2DArray odd;
    Load(odd, {0x02, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 9, 0, 0, 0});
    EXPECT_EQ(odd.GetAt(0, 0), 9);
    // With two columns this is flat index 3, but the stream supplied one cell.
    EXPECT_THROW(odd.GetAt(1, 1), CInvalidArgException);
}

TEST(Matrices, RegisteredAndCreatedByName)
{
    // The registry is shared state. Emptying it first makes sure the names are found through
    // RegisterCoreClasses and not through an earlier test.
    ClassRegistry().Reset();
    RegisterCoreClasses();
    const char* const names[] = {"CLong2DArray", "CFloat2DArray", "CDouble2DArray", "EEXObArray"};
    for (const char* name : names) {
        const std::unique_ptr<EEXObject> obj = CreateOrRegisterClass(name, nullptr);
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, name);
    }
    ClassRegistry().Reset();
}

TEST(Matrices, DamagedStreamsEndInArchiveErrors)
{
    // In the third case 0x4000 x 0x4000 is 268435456 cells. It is refused although the count that
    // follows is 0.
    const Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0},     // negative rows
        {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},     // negative columns
        {0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0},        // absurd rows x columns
        {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},  // negative count
    };
    for (const Bytes& b : cases) {
        CDouble2DArray m;
        EXPECT_THROW(Load(m, b), CArchiveException);
    }
    // Tries every length from 0 to 35 of the 36 bytes, so the cut falls in each header field and
    // each cell once.
    for (size_t n = 0; n < kLong2x3.size(); ++n) {
        CLong2DArray m;
        try {
            Load(m, Bytes(kLong2x3.begin(), kLong2x3.begin() + long(n)));
            ADD_FAILURE() << n;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(Matrices, SizeKeepsFlatIndicesAndChecksTheFlatIndexOnly)
{
    CLong2DArray m = Filled<CLong2DArray>(2, 3);
    // Row 1, column 0 is now index 2 and holds 3. SetSize does not move cells to keep their row
    // and column.
    m.SetSize(3, 2);  // same six cells, read with two columns
    EXPECT_EQ(m.GetAt(1, 0), 3);
    EXPECT_EQ(m.GetAt(2, 1), 6);
    // Grows to eight cells. Row 1, column 0 becomes index 4 with value 5, and the new cells are
    // zero.
    m.SetSize(2, 4);
    EXPECT_EQ(m.GetAt(1, 0), 5);
    EXPECT_EQ(m.GetAt(1, 3), 0);
    // Only the flat index is checked: column 5 of row 0 is cell 5.
    EXPECT_EQ(m.GetAt(0, 5), 6);
    // Index 8 is the first one past the end, as is row 1, column 4 below.
    EXPECT_THROW(m.GetAt(2, 0), CInvalidArgException);
    EXPECT_THROW(m.GetAt(0, -1), CInvalidArgException);
    EXPECT_THROW(m.SetAt(1, 4, 1), CInvalidArgException);
    EXPECT_THROW(m.SetSize(-1, 2), CInvalidArgException);
    // The product is 2 to the power of 32, which would wrap to 0 in 32 bits and pass for an empty
    // matrix.
    EXPECT_THROW(m.SetSize(1 << 16, 1 << 16), CInvalidArgException);

    CLong2DArray copy(m);
    copy.SetAt(0, 0, 42);
    EXPECT_EQ(m.GetAt(0, 0), 1);
    m = copy;
    EXPECT_EQ(m.GetAt(0, 0), 42);
    std::unique_ptr<EEXObject> clone(m.Clone());
    // The cast pointer is still owned by clone and must not be deleted.
    auto* c = dynamic_cast<CLong2DArray*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetColumnCount(), 4);
    EXPECT_EQ(c->GetAt(0, 0), 42);
}

TEST(Matrices, IndexLabelsAndValues)
{
    std::string text;
    CLong2DArray m = Filled<CLong2DArray>(2, 3);
    m.WriteIndexLabels(text, "P");
    EXPECT_EQ(text, "P\t0\t1\t2");
    text.clear();
    // The prefix is written before each row and a tab before each cell, so the caller supplies the
    // line breaks and no text follows the last cell.
    m.WriteValues(text, "\n>", "%d");
    EXPECT_EQ(text, "\n>\t1\t2\t3\n>\t4\t5\t6");

    text.clear();
    CFloat2DArray f(1, 2);
    f.SetAt(0, 1, 0.5f);
    f.WriteValues(text, "", "%.2f");
    EXPECT_EQ(text, "\t0.00\t0.50");
    text.clear();
    CDouble2DArray d(1, 1);
    d.SetAt(0, 0, 2.25);
    // Both calls append to the text, so a heading and its rows can be built in one string.
    d.WriteIndexLabels(text, "");
    d.WriteValues(text, "|", "%g");
    EXPECT_EQ(text, "\t0|\t2.25");
}
