/*
 * Checks the byte layout of EEXObArray and who deletes its elements. The fixture resets the class
 * registry around each test and registers CCountedItem, so that loading can create items by name.
 * Destructions are tallied by id in a static map, which lets a test tell an element that was
 * deleted once from one that was dropped or deleted twice. Expected bytes are put together with
 * Record and Concat, then compared with the result of Store or passed to Load.
 */
#include "core/objects/CoreClasses.h"
#include "core/objects/EEXObArray.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// A persistent class that counts how often each id is destroyed.
class CCountedItem : public EEXObject {
    VX_DECLARE_CLASS(CCountedItem)
public:
    CCountedItem() = default;
    explicit CCountedItem(int32_t id) : m_id(id) {}
    // operator[] starts a missing id at zero, so an id that is absent from the map has not been
    // destroyed since the map was cleared.
    ~CCountedItem() override { ++s_deleted[m_id]; }
    void Serialize(CVersionArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_id;
        else
            ar >> m_id;
    }
    // The shifted id tells a copy from its source: the clone of item 1 has id 101, and its
    // destruction is counted separately.
    EEXObject* Clone() const override { return new CCountedItem(m_id + 100); }

    int32_t m_id = 0;
    static std::map<int32_t, int> s_deleted;
};
std::map<int32_t, int> CCountedItem::s_deleted;
VX_IMPLEMENT_CLASS(CCountedItem, EEXObject)

int32_t IdAt(const EEXObArray& a, int i)
{
    auto* item = dynamic_cast<const CCountedItem*>(a.GetAt(i));
    // -1 stands for a null entry as well as for an object of another class, so a test that cares
    // about null checks GetAt itself.
    return item ? item->m_id : -1;
}

// Builds the record of one item by hand: tag 0, the name length 12, the name without a terminator,
// then the id with its low byte first. Id 7 ends in 07 00 00 00.
Bytes Record(int32_t id)
{
    Bytes b = {0x00, 12};
    for (char c : std::string("CCountedItem"))
        b.push_back(uint8_t(c));
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(uint32_t(id) >> (8 * k)));
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ObArray : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry().Reset();
        RegisterCoreClasses();
        RegisterClass(VX_RUNTIME_CLASS(CCountedItem));
        // The tally is static and outlives a test; leftovers would break the comparison of the
        // whole map in ElementsAreDeletedExactlyOnce.
        CCountedItem::s_deleted.clear();
    }
    void TearDown() override { ClassRegistry().Reset(); }

    static Bytes Store(const EEXObArray& a)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        // Serialize serves both directions and is therefore not const; the archive here is a
        // storing one.
        const_cast<EEXObArray&>(a).Serialize(ar);
        // Bytes may still sit in the archive's buffer, so it is closed before the stream's data is
        // read.
        ar.Close();
        return stream.Data();
    }
    static void Load(EEXObArray& a, const Bytes& b)
    {
        CMemoryStream stream(b);
        CVersionArchive ar(&stream, CArchive::load, 0);
        a.Serialize(ar);
    }
    // Returns the cause of the archive exception, or -1 if the load throws nothing. Exceptions of
    // other types pass through to the test.
    static int LoadCause(EEXObArray& a, const Bytes& b)
    {
        try {
            Load(a, b);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};
}  // namespace

TEST_F(ObArray, StoredLayoutWithNullEntry)
{
    EEXObArray a;
    a.Add(new CCountedItem(1));
    a.Add(nullptr);
    a.Add(new CCountedItem(2));
    // The count 3 takes four bytes, low byte first, and includes the null entry, which is stored
    // as the single byte 1.
    const Bytes expected = Concat({{0x03, 0x00, 0x00, 0x00}, Record(1), {0x01}, Record(2)});
    EXPECT_EQ(Store(a), expected);

    EEXObArray loaded;
    Load(loaded, expected);
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(IdAt(loaded, 0), 1);
    EXPECT_EQ(loaded.GetAt(1), nullptr);
    EXPECT_EQ(IdAt(loaded, 2), 2);

    // The array itself as an object record under its class name.
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    StoreObject(ar, &a);
    ar.Close();
    // 10 is the length of the class name; after it come the same bytes that Serialize writes on
    // its own.
    Bytes record = {0x00, 10, 'E', 'E', 'X', 'O', 'b', 'A', 'r', 'r', 'a', 'y'};
    EXPECT_EQ(stream.Data(), Concat({record, expected}));
}

TEST_F(ObArray, ElementsAreDeletedExactlyOnce)
{
    {
        EEXObArray a;
        a.Add(new CCountedItem(1));
        a.Add(new CCountedItem(2));
        a.Add(new CCountedItem(3));
        a.Add(nullptr);

        // Removal through the base does not delete.
        std::unique_ptr<EEXObject> removed(a.GetAt(1));
        // The pointer was taken over above, because after RemoveAt the array no longer deletes
        // this element.
        a.RemoveAt(1);
        // Reading through operator[] adds a zero entry for id 2; the reset below raises it to one,
        // so the final map still matches.
        EXPECT_EQ(CCountedItem::s_deleted[2], 0);
        removed.reset();

        // DeleteAt deletes and leaves a null entry; past the end it does nothing.
        a.DeleteAt(0);
        EXPECT_EQ(CCountedItem::s_deleted[1], 1);
        EXPECT_EQ(a.GetSize(), 3);
        EXPECT_EQ(a.GetAt(0), nullptr);
        // Slot 0 is already null, so this call finds no object and the tally for id 1 stays at
        // one.
        a.DeleteAt(0);
        a.DeleteAt(7);
        EXPECT_THROW(a.DeleteAt(-1), CInvalidArgException);

        // Slots cut off by a smaller size are dropped, not deleted.
        std::unique_ptr<EEXObject> last(a.GetAt(1));
        // The array holds null, item 3 and null at this point. Only the first null survives the
        // cut, which is why item 3 was taken over first.
        a.SetSize(1);
        EXPECT_EQ(CCountedItem::s_deleted[3], 0);
        last.reset();
        // Item 4 is still held when the block ends, so its count comes from the array's
        // destructor.
        a.Add(new CCountedItem(4));
    }
    EXPECT_EQ(CCountedItem::s_deleted, (std::map<int32_t, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    auto* owned = new EEXObArray;
    owned->Add(new CCountedItem(5));
    DeleteObArray(owned);
    DeleteObArray(nullptr);
    EXPECT_EQ(CCountedItem::s_deleted[5], 1);
}

TEST_F(ObArray, LoadingDeletesTheElementsHeld)
{
    EEXObArray a;
    a.Add(new CCountedItem(1));
    a.Add(new CCountedItem(2));
    Load(a, Concat({{0x01, 0x00, 0x00, 0x00}, Record(7)}));
    EXPECT_EQ(CCountedItem::s_deleted[1], 1);
    EXPECT_EQ(CCountedItem::s_deleted[2], 1);
    // The size is 1 and not 3: loading replaces the contents instead of appending to them.
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(IdAt(a, 0), 7);
}

TEST_F(ObArray, CopyClonesAndDeletesTheOldElements)
{
    EEXObArray source;
    source.Add(new CCountedItem(1));
    source.Add(nullptr);
    source.Add(new CCountedItem(2));

    EEXObArray target;
    target.Add(new CCountedItem(9));
    // Null entries stay null and the others are cloned: 1, null, 2 becomes 101, null, 102, while
    // the old item 9 is deleted.
    target = source;
    EXPECT_EQ(CCountedItem::s_deleted[9], 1);
    ASSERT_EQ(target.GetSize(), 3);
    EXPECT_EQ(IdAt(target, 0), 101);
    EXPECT_EQ(target.GetAt(1), nullptr);
    EXPECT_EQ(IdAt(target, 2), 102);

    // Onto itself nothing changes, also through CopyClonedElements.
    target = target;
    // A real copy would delete item 101 and put its clone 201 in its place; the two checks below
    // rule out both.
    CopyClonedElements(target, target);
    EXPECT_EQ(IdAt(target, 0), 101);
    EXPECT_TRUE(CCountedItem::s_deleted.count(101) == 0);

    std::unique_ptr<EEXObject> clone(source.Clone());
    auto* c = dynamic_cast<EEXObArray*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(IdAt(*c, 2), 102);
    // Both arrays delete what they hold, so a shared pointer would be deleted twice.
    EXPECT_NE(c->GetAt(2), source.GetAt(2));
}

TEST_F(ObArray, InsertingOneObjectTwiceIsRefused)
{
    EEXObArray a;
    // Null may fill several slots because there is nothing to delete; one object in two slots
    // would be deleted once for each.
    a.InsertAt(0, nullptr, 3);
    EXPECT_EQ(a.GetSize(), 3);
    auto* item = new CCountedItem(1);
    EXPECT_THROW(a.InsertAt(0, item, 2), CInvalidArgException);
    // The refused call left the item with the caller, so it can still be inserted once.
    a.InsertAt(1, item);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(IdAt(a, 1), 1);
}

TEST_F(ObArray, DamagedStreamsEndInArchiveErrors)
{
    EEXObArray a;
    // Negative and absurd counts.
    EXPECT_EQ(LoadCause(a, {0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::genericException);
    // Read low byte first, these bytes are 2147483647, the largest signed 32-bit count; the ones
    // above are -1.
    EXPECT_EQ(LoadCause(a, {0xFF, 0xFF, 0xFF, 0x7F}), CArchiveException::genericException);
    // A large count without the records behind it ends at the end of the data.
    EXPECT_EQ(LoadCause(a, {0x00, 0x00, 0x00, 0x01}), CArchiveException::endOfFile);
    // Truncated inside the second record; the first record's object is not lost.
    Bytes truncated = Concat({{0x02, 0x00, 0x00, 0x00}, Record(1), Record(2)});
    // Cuts the second id in half, so the first record is complete and its object is already in the
    // array when the load fails.
    truncated.resize(truncated.size() - 2);
    EXPECT_EQ(LoadCause(a, truncated), CArchiveException::endOfFile);
    EXPECT_EQ(IdAt(a, 0), 1);
    // Here the data ends inside the count itself, after two of its four bytes.
    EXPECT_EQ(LoadCause(a, {0x02, 0x00}), CArchiveException::endOfFile);
}
