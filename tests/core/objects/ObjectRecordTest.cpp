/*
 * Checks how objects travel through an archive as records: tag 0 with a class name and the fields,
 * or the single byte 1 for null. The fixture resets the class registry and registers the test
 * classes, since loading finds a class by the name in the record. StoreRecord and LoadRecord run
 * one record through a memory stream, CauseOf reduces a failed load to its cause, and NameRecord
 * supplies expected or damaged bytes. Further tests cover the version header, use of an archive in
 * the wrong direction, creation by name, write errors and records built in reused memory.
 */
#include "core/objects/CoreClasses.h"
#include "core/objects/EEXObject.h"
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// A small persistent class with one field and one owned child.
class CTestNode : public EEXObject {
    VX_DECLARE_CLASS(CTestNode)
public:
    int32_t m_value = 0;
    std::unique_ptr<EEXObject> m_child;
    void Serialize(CVersionArchive& ar) override
    {
        // Both branches must handle the fields in the same order, because the record holds neither
        // field names nor lengths.
        if (ar.IsStoring()) {
            ar << m_value;
            // A missing child is passed on as null and still takes one byte, so the reader finds a
            // child record in every node.
            StoreObject(ar, m_child.get());
        } else {
            ar >> m_value;
            // LoadObject calls the child's Serialize in turn, so a chain of nodes is read by
            // recursion; the deep nesting test depends on this.
            m_child = LoadObject(ar);
        }
    }
    EEXObject* Clone() const override
    {
        auto* c = new CTestNode;
        c->m_value = m_value;
        // The child is cloned too, since two nodes owning the same object would both delete it.
        c->m_child = CloneIfNotNull(m_child.get());
        return c;
    }
};
VX_IMPLEMENT_CLASS(CTestNode, EEXObject)

// Stand-ins registered under an old name's current name and without creation function.
class CGenParam : public EEXObject {
    VX_DECLARE_CLASS(CGenParam)
};
VX_IMPLEMENT_CLASS(CGenParam, EEXObject)

class CPlayer : public EEXObject {
    VX_DECLARE_CLASS(CPlayer)
};
// Without a creation function the class can be found by name but not created, which loading
// reports as badClass.
VX_IMPLEMENT_CLASS_NOCREATE(CPlayer, EEXObject)

class ObjectRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistry().Reset();
        RegisterCoreClasses();
        RegisterClass(VX_RUNTIME_CLASS(CTestNode));
        RegisterClass(VX_RUNTIME_CLASS(CGenParam));
        RegisterClass(VX_RUNTIME_CLASS(CPlayer));
    }
    void TearDown() override { ClassRegistry().Reset(); }

    static Bytes StoreRecord(const EEXObject* obj, int32_t version = 0)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, version);
        StoreObject(ar, obj);
        // Closing writes out what the archive still buffers; reading the data earlier could miss
        // bytes.
        ar.Close();
        return stream.Data();
    }

    // The stream and the archive end with this call, while the loaded object passes to the caller.
    static std::unique_ptr<EEXObject> LoadRecord(const Bytes& b, int32_t version = 0)
    {
        CMemoryStream stream(b);
        CVersionArchive ar(&stream, CArchive::load, version);
        return LoadObject(ar);
    }

    // Gives -1 when the load succeeds. Only archive exceptions are caught, so an unknown class
    // name, which throws CInvalidArgException, would escape.
    static int CauseOf(const Bytes& b, int32_t version = 0)
    {
        try {
            LoadRecord(b, version);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};

// Makes the start of a record up to the fields. The length is cut to one byte, so the name must be
// shorter than 256 characters.
Bytes NameRecord(const std::string& name)
{
    Bytes b = {0x00, uint8_t(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}
}  // namespace

TEST_F(ObjectRecord, NullAndPlainObjectLayouts)
{
    EXPECT_EQ(StoreRecord(nullptr), Bytes{0x01});
    EXPECT_EQ(LoadRecord(Bytes{0x01}), nullptr);

    EEXObject plain;
    // EEXObject adds no fields here, so the record ends with the class name.
    Bytes expected = NameRecord("EEXObject");
    EXPECT_EQ(StoreRecord(&plain), expected);
    auto loaded = LoadRecord(expected);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, "EEXObject");
}

TEST_F(ObjectRecord, NestedRecordsRoundTrip)
{
    CTestNode node;
    node.m_value = 5;
    node.m_child = std::make_unique<EEXObject>();
    Bytes b = StoreRecord(&node);
    Bytes expected = NameRecord("CTestNode");
    // The value 5 as four bytes, low byte first. The child's record follows directly, with no
    // length or end mark between them.
    Bytes tail = {0x05, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), tail.begin(), tail.end());
    Bytes child = NameRecord("EEXObject");
    expected.insert(expected.end(), child.begin(), child.end());
    EXPECT_EQ(b, expected);

    auto loaded = LoadRecord(b);
    auto* n = dynamic_cast<CTestNode*>(loaded.get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_value, 5);
    ASSERT_NE(n->m_child, nullptr);

    std::unique_ptr<EEXObject> copy(n->Clone());
    auto* c = static_cast<CTestNode*>(copy.get());
    EXPECT_EQ(c->m_value, 5);
    // This compares addresses: the copy must have a child of its own.
    EXPECT_NE(c->m_child, n->m_child);
    EXPECT_EQ(CloneIfNotNull(nullptr), nullptr);
}

TEST_F(ObjectRecord, DocumentVersionHeader)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
        EXPECT_EQ(ar.GetVersion(), 46);
        ar.Close();
    }
    // The constructor's version is all that is written, as four bytes: 46 is 0x2E.
    EXPECT_EQ(stream.Data(), (Bytes{0x2E, 0x00, 0x00, 0x00}));

    CMemoryStream older(Bytes{12, 0, 0, 0});
    CVersionArchive old(&older, CArchive::load, 46);
    // When loading, the version found in the stream counts, not the 46 passed in.
    EXPECT_EQ(old.GetVersion(), 12);

    CMemoryStream newer(Bytes{47, 0, 0, 0});
    try {
        // Version 47 is above the 46 given as the highest readable one, so the constructor itself
        // throws.
        CVersionArchive ar(&newer, CArchive::load, 46);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        EXPECT_EQ(e.m_strFileName, "unreadable version");
    }
}

TEST_F(ObjectRecord, NetworkFormHasNoVersion)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    // Version 0 asks for an archive without a header. GetVersion then reports a number far above
    // any document version, and the stream stays empty even after Close.
    EXPECT_EQ(ar.GetVersion(), 999999999);
    ar.Close();
    EXPECT_TRUE(stream.Data().empty());
}

TEST_F(ObjectRecord, OldNamesAreMappedExactly)
{
    // The stream holds the old name, but the object is created from the class registered under the
    // current one.
    auto obj = LoadRecord(NameRecord("CPGXGenParam"));
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, "CGenParam");
    // Names are compared with case, so the lower-case spelling is as unknown as a class that does
    // not exist.
    EXPECT_THROW(LoadRecord(NameRecord("cpgxgenparam")), CInvalidArgException);
    EXPECT_THROW(LoadRecord(NameRecord("NoSuchClass")), CInvalidArgException);
}

TEST_F(ObjectRecord, BadStreamsEndInArchiveErrors)
{
    try {
        // Only tags 0 and 1 start a record.
        LoadRecord(Bytes{0x02});
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        EXPECT_EQ(e.m_strFileName, "illegal tag");
    }
    // Truncated inside the fields.
    Bytes truncated = NameRecord("CTestNode");
    // Supplies one of the four bytes of m_value.
    truncated.push_back(0x05);
    EXPECT_EQ(CauseOf(truncated), CArchiveException::endOfFile);
    // Truncated inside the class name.
    EXPECT_EQ(CauseOf(Bytes{0x00, 0x09, 'E', 'E'}), CArchiveException::endOfFile);
    // A registered class without a creation function is not read.
    EXPECT_EQ(CauseOf(NameRecord("CPlayer")), CArchiveException::badClass);

    // Records nested far deeper than any document: refused, not a stack overflow.
    Bytes deep;
    // Each round adds a node with value 0 whose child is the next node. The final byte 1 gives the
    // innermost node a null child, so the data is well formed and only its depth can cause the
    // error.
    for (int i = 0; i < 100000; ++i) {
        Bytes rec = NameRecord("CTestNode");
        deep.insert(deep.end(), rec.begin(), rec.end());
        deep.insert(deep.end(), {0, 0, 0, 0});
    }
    deep.push_back(0x01);
    EXPECT_EQ(CauseOf(deep), CArchiveException::genericException);
}

TEST_F(ObjectRecord, DirectionErrors)
{
    CMemoryStream stream(Bytes{0x01});
    CVersionArchive loading(&stream, CArchive::load, 0);
    EEXObject plain;
    try {
        // The archive is open for loading, so storing fails with readOnly; the opposite case below
        // gives writeOnly.
        StoreObject(loading, &plain);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CMemoryStream out;
    CVersionArchive storing(&out, CArchive::store, 0);
    try {
        LoadObject(storing);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST_F(ObjectRecord, RegistryCreatesByName)
{
    // A name with a null class creates an object, which the caller owns; the call further down
    // passes a class and no name, and registers it.
    std::unique_ptr<EEXObject> obj(CreateOrRegisterClass("CTestNode", nullptr));
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(VX_RUNTIME_CLASS(EEXObject)));
    EXPECT_THROW(CreateOrRegisterClass("ctestnode", nullptr), CInvalidArgException);
    // Registering again replaces the entry and changes nothing.
    size_t before = ClassRegistry().Size();
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CTestNode));
    EXPECT_EQ(ClassRegistry().Size(), before);
}

TEST_F(ObjectRecord, StoreErrorsReachTheCaller)
{
    // A stream that fails on write: the error surfaces instead of a silent half record.
    struct CFailingStream : CByteStream {
        size_t Read(void*, size_t) override { return 0; }
        void Write(const void*, size_t) override
        {
            throw CFileException(CFileException::diskFull, "x");
        }
    } failing;
    // One node without a child takes 16 bytes: 2 for tag and length, 9 for the name, 4 for the
    // value, 1 for the null child. Ten of them overflow the 16-byte buffer and force a write
    // inside the loop. The flag keeps the destructor from flushing into the failing stream, where
    // a throw would end the program.
    CVersionArchive ar(&failing, CArchive::store | CArchive::bNoFlushOnDelete, 0, 16);
    CTestNode node;
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i)
                StoreObject(ar, &node);
        },
        CFileException);
}

// Records built in the memory the thread keeps are the bytes of a fresh stream, whatever was
// built there before (a larger record, or one that failed half way), and a record built while
// another is taken gets a stream of its own.
TEST_F(ObjectRecord, RecordsBuiltInKeptMemoryAreTheBytesOfAFreshStream)
{
    // The reference result: the same integers written through a new stream and archive.
    auto fresh = [](int32_t first, int count) {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0, 4096);
        for (int i = 0; i < count; ++i)
            ar.WriteInt32(first + i);
        ar.Close();
        return stream.Data();
    };
    auto kept = [](int32_t first, int count) {
        std::vector<uint8_t> bytes;
        StoreInKeptMemory(
            [&](CVersionArchive& ar) {
                for (int i = 0; i < count; ++i)
                    ar.WriteInt32(first + i);
            },
            [&](const std::vector<uint8_t>& built) { bytes = built; });
        return bytes;
    };
    EXPECT_EQ(kept(1, 5000), fresh(1, 5000));
    // 12 bytes after 20000: anything left over from the larger record would show up here.
    EXPECT_EQ(kept(7, 3), fresh(7, 3));
    EXPECT_THROW(StoreInKeptMemory(
                     [](CVersionArchive& ar) {
                         ar.WriteInt32(1);
                         throw CFileException(CFileException::diskFull, "x");
                     },
                     [](const std::vector<uint8_t>&) {}),
                 CFileException);
    // The failed build had already written four bytes; they must not appear in front of these
    // eight.
    EXPECT_EQ(kept(9, 2), fresh(9, 2));

    std::vector<uint8_t> outer;
    std::vector<uint8_t> inner;
    StoreInKeptMemory([](CVersionArchive& ar) { ar.WriteInt32(11); },
                      [&](const std::vector<uint8_t>& built) {
                          // Builds a second record while the first is still being read. outer is
                          // copied only afterwards, so it would show the wrong bytes if both
                          // shared one stream.
                          inner = kept(20, 4);
                          outer = built;
                      });
    EXPECT_EQ(outer, fresh(11, 1));
    EXPECT_EQ(inner, fresh(20, 4));
}
