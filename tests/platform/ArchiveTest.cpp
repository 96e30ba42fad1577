/*
 * Pins the byte layout that CArchive writes to and reads from a CMemoryStream, and the cause a
 * CArchiveException carries when the data or the direction is wrong. Storing tests pass a callback
 * to Store and compare the bytes it returns with literal ones; loading tests feed literal or
 * freshly stored bytes to a second archive and compare values. The last tests leave the archive
 * and check the conversions between Windows-1252 and UTF-8 and the formatting of numbers under a
 * comma locale.
 */
#include "platform/Archive.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Stream.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

template <class F>
Bytes Store(F&& write)
{
    // Declared outside the inner block so that it outlives the archive, which holds a pointer to
    // it; the bytes are read once the archive is gone.
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        write(ar);
        ar.Close();
    }
    return stream.Data();
}

Bytes StringBytes(const std::string& s)
{
    return Store([&](CArchive& ar) { ar.WriteString(s); });
}

std::string ReadStringFrom(const Bytes& b)
{
    CMemoryStream stream(b);
    CArchive ar(&stream, CArchive::load);
    return ar.ReadString();
}
}  // namespace

TEST(Archive, PrimitivesAreLittleEndianWithoutPadding)
{
    Bytes b = Store([](CArchive& ar) {
        ar.WriteByte(0xAB);
        ar.WriteWord(0x1234);
        ar.WriteInt32(-2);
        ar.WriteInt64(0x0102030405060708LL);
        ar.WriteFloat(1.0f);
        ar.WriteDouble(-2.5);
    });
    // In order: AB; 34 12; -2 as FE FF FF FF; the int64 from 08 down to 01; 1.0f (3F800000) as 00
    // 00 80 3F; -2.5 (C004000000000000) as six zeros, 04 C0. That is 1+2+4+8+4+8 = 27 bytes.
    Bytes expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07,
                      0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80,
                      0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0};
    EXPECT_EQ(b, expected);

    // The bytes carry no type tags, so the reads must repeat the order and widths of the writes.
    CMemoryStream stream(b);
    CArchive ar(&stream, CArchive::load);
    EXPECT_EQ(ar.ReadByte(), 0xAB);
    EXPECT_EQ(ar.ReadWord(), 0x1234);
    EXPECT_EQ(ar.ReadInt32(), -2);
    EXPECT_EQ(ar.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(ar.ReadFloat(), 1.0f);
    EXPECT_EQ(ar.ReadDouble(), -2.5);
}

TEST(Archive, StringLengthPrefixForms)
{
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Up to 254 the length is one byte; from 255 it is FF and a word; from 65534 it is FF, FFFF
    // and 32 bits. 65534 can't use the word form, since FF FE FF is the UTF-16 marker. 70000 is
    // 0x11170, stored as 70 11 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {9, {0x09}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        std::string s(c.length, 'x');
        // A different last character exposes a string that loses its tail or is read one byte off.
        if (!s.empty())
            s.back() = 'y';
        Bytes b = StringBytes(s);
        // Must stop the test on failure: the next check takes prefix.size() bytes from b and would
        // run past a shorter result.
        ASSERT_EQ(b.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(b.begin(), b.begin() + c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(ReadStringFrom(b), s) << c.length;
    }
    // 65533 still fits the word form.
    Bytes b = StringBytes(std::string(65533, 'a'));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{0xFF, 0xFD, 0xFF}));
}

TEST(Archive, ReadsUtf16Strings)
{
    // FF FE FF marks UTF-16; then the length in 16-bit units and the units.
    Bytes b = {0xFF, 0xFE, 0xFF, 0x04, 'H', 0x00, 0xE4, 0x00, 0xAC, 0x20, 0x42, 0x04};
    // Units 0048, 00E4 and 20AC become H, E4 and 80 in Windows-1252; 0442 has no form there and
    // becomes a question mark.
    EXPECT_EQ(ReadStringFrom(b), std::string("H\xE4\x80?"));
    // A long UTF-16 string uses the word length after the marker.
    Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01};
    // The fourth FF announces a word length, and 00 01 is 256, so 256 units must follow.
    for (int i = 0; i < 256; ++i) {
        longForm.push_back('a');
        longForm.push_back(0);
    }
    EXPECT_EQ(ReadStringFrom(longForm), std::string(256, 'a'));
}

TEST(Archive, RefusesDamagedLengths)
{
    // A 64-bit length that does not fit a non-negative int32.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0};
    // After the seven FF bytes, which escape the shorter forms, the eight length bytes give
    // 0x80000000, one more than the largest int32.
    try {
        ReadStringFrom(huge);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
    // A length far beyond the data ends in end of file, without allocating the length.
    Bytes truncated = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x0F, 'a', 'b'};
    // The length reads as 0x0F000000, over 250 million, while only two characters follow.
    try {
        ReadStringFrom(truncated);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // Negative element counts.
    CMemoryStream stream(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    // The four bytes are -1 as an int32.
    CArchive ar(&stream, CArchive::load);
    EXPECT_THROW(ar.ReadElementCount(), CArchiveException);
}

TEST(Archive, CountsAndStringArrays)
{
    Bytes small = Store([](CArchive& ar) { ar.WriteCount(0xFFFE); });
    EXPECT_EQ(small, (Bytes{0xFE, 0xFF}));
    // FFFF in the word is the escape to a 32-bit count, so 0xFFFF itself needs the long form,
    // while 0xFFFE above is the largest count that fits the word.
    Bytes big = Store([](CArchive& ar) { ar.WriteCount(0xFFFF); });
    EXPECT_EQ(big, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));

    Bytes arr = Store([](CArchive& ar) { ar.WriteStringArray({"ab", ""}); });
    // A word count of 2, then each string with its own length prefix; the empty one is just 00.
    EXPECT_EQ(arr, (Bytes{0x02, 0x00, 0x02, 'a', 'b', 0x00}));
    CMemoryStream stream(arr);
    CArchive ar(&stream, CArchive::load);
    EXPECT_EQ(ar.ReadStringArray(), (std::vector<std::string>{"ab", ""}));
}

TEST(Archive, DirectionAndEndOfFileErrors)
{
    CMemoryStream stream(Bytes{1, 2, 3});
    CArchive loading(&stream, CArchive::load);
    try {
        loading.WriteByte(1);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    // The refused write must leave the archive usable: this read fails for lack of data, three
    // bytes being one short of an int32.
    try {
        loading.ReadInt32();
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }

    CMemoryStream out;
    CArchive storing(&out, CArchive::store);
    try {
        storing.ReadByte();
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(Archive, BuffersAcrossManyBlocks)
{
    // The ascending values make a block that is lost, repeated or swapped show at the first wrong
    // index.
    Bytes b = Store([](CArchive& ar) {
        for (int i = 0; i < 10000; ++i)
            ar.WriteInt32(i);
    });
    ASSERT_EQ(b.size(), 40000u);
    CMemoryStream stream(b);
    CArchive ar(&stream, CArchive::load);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(ar.ReadInt32(), i);
}

TEST(Archive, DestructorFlushesUnlessAskedNotTo)
{
    CMemoryStream a;
    {
        // No Close here: the byte can reach the stream only when the archive is destroyed at the
        // end of the block.
        CArchive ar(&a, CArchive::store);
        ar.WriteByte(7);
    }
    EXPECT_EQ(a.Data(), Bytes{7});
    CMemoryStream b;
    {
        // With this flag an archive that is destroyed without Close drops what it still buffers.
        CArchive ar(&b, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.WriteByte(7);
    }
    EXPECT_TRUE(b.Data().empty());
}

TEST(Encoding, Cp1252AndUtf8RoundTrip)
{
    const std::string cp = "A\xE4\x80\x9F\xFF";
    // One byte grows to two or three: E4 becomes C3 A4, 80 (the euro sign) E2 82 AC, 9F C5 B8 and
    // FF C3 BF.
    const std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "A\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC3\xBF");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // no Windows-1252 form
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");        // truncated sequence
}

TEST(Format, IgnoresTheProcessLocale)
{
    CCommaLocale comma;
    // Without an active comma locale the next check would pass even if StrFormat followed the
    // locale.
    ASSERT_TRUE(comma.IsActive()) << CCommaLocale::kMissingMessage;
    EXPECT_EQ(StrFormat("%.15g|%d|%s", 2.5, 3, "x"), "2.5|3|x");
    // A long result must come back whole, not cut to a fixed buffer.
    EXPECT_EQ(StrFormat("%s", std::string(1000, 'z').c_str()).size(), 1000u);
}
