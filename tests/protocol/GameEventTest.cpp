/*
 * Checks how game events are written to and read from an archive, copied, and dumped as text. Most
 * tests build a record as raw bytes or with Store, read it through a CVersionArchive on a memory
 * stream, and compare fields, bytes or the cause of an exception. Many run twice, once with the
 * plain ReadGameEvent and once with the one that takes CWireRules, since both must agree on the
 * wire form. The base fixture registers the test classes before a test and resets the class
 * registry after it, so a class that one test needs in addition is registered inside that test.
 */
#include "ProtocolTestEvents.h"
#include "ScopedTimeZone.h"
#include "TempDir.h"

#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"
#include "protocol/WireRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The record header: tag 0 and the class name as a short archive string.
Bytes Header(const std::string& name)
{
    // The length goes into a single byte, so this only suits short names: "CGameEvent" gives 0, 10
    // and then its ten characters. A length byte of 0xFF would announce a longer length form
    // instead.
    return Concat({{0, static_cast<uint8_t>(name.size())}, Text(name)});
}

// Marker, time 0, target -1, treatment -1, owner -2.
const Bytes kDefaultBase = {0x0A, 0x00, 0x00, 0x80, 0,    0,    0,    0,    0,    0,    0,    0,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};

// Writes the events one after another and returns the bytes. A null pointer in the list becomes a
// null record, the single byte 1. With version 0 the bytes begin directly with the first record;
// with 46 they begin with 46, 0, 0, 0.
Bytes Store(const std::vector<const CGameEvent*>& events, int32_t version = 0)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, version);
        for (const CGameEvent* e : events)
            StoreObject(ar, e);
        // Whatever the archive still holds back has to reach the stream before its data is
        // returned below.
        ar.Flush();
    }
    return stream.Data();
}

class GameEventTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestEvents(); }
    // Also drops classes that a single test registered, so the next test starts from the same set.
    void TearDown() override { ClassRegistry().Reset(); }
};

TEST_F(GameEventTest, NewEventHasTheDefaults)
{
    // The constructor takes the current time, so the clock is read on both sides of it; the test
    // then holds even if the second changes in between.
    int64_t before = GetCurrentTimeSeconds();
    CGameEvent e;
    int64_t after = GetCurrentTimeSeconds();
    EXPECT_GE(e.time, before);
    EXPECT_LE(e.time, after);
    EXPECT_EQ(e.target, -1);
    EXPECT_EQ(e.treatmentNumber, -1);
    EXPECT_EQ(e.owner, -2);
    EXPECT_EQ(e.m_sender, nullptr);
    EXPECT_EQ(e.m_transient, 0);
    EXPECT_EQ(e.GetPriority(), 0);
}

TEST_F(GameEventTest, StoredRecordMatchesTheWireForm)
{
    CGameEvent e;
    // Replaces the time of construction, which would differ on each run; the remaining fields keep
    // the defaults spelled out in kDefaultBase.
    e.time = 0;
    EXPECT_EQ(Store({&e}), Concat({Header("CGameEvent"), kDefaultBase}));

    CGESMTestInput in;
    // Each byte has a different value, so a wrong byte order or a swapped half shows up. The
    // lowest byte comes first: 08 07 06 05 04 03 02 01.
    in.time = 0x0102030405060708;
    in.target = 7;
    in.treatmentNumber = 2;
    in.owner = -1;
    in.m_value = 0x11223344;
    Bytes expected =
        Concat({Header("CGESMTestInput"),
                {0x0A, 0x00, 0x00, 0x80, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 7,   0, 0,
                 0,    2,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11}});
    EXPECT_EQ(Store({&in}), expected);
    // A file of records starts with its version.
    EXPECT_EQ(Store({&e}, 46), Concat({{46, 0, 0, 0}, Header("CGameEvent"), kDefaultBase}));
}

TEST_F(GameEventTest, ReadsTheMarkerFormAndTheOldTimeForm)
{
    struct Case {
        const char* what;
        Bytes base;
        // The time the base bytes must decode to. With the marker, the halves 0x80000000 and 1
        // make 0x180000000, which would come out wrong if the lower half were sign-extended. In
        // the old form the four bytes are signed, so FF FF FF FF widens to -1 and not to
        // 4294967295.
        int64_t time;
    } cases[] = {
        {"marker", kDefaultBase, 0},
        {"marker, 64-bit time",
         {0x0A, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00,
          5,    0,    0,    0,    6,    0,    0,    0,    3,    0,    0,    0},
         int64_t(0x180000000)},
        // No marker: the first four bytes are the time itself, 8 bytes fewer in all.
        {"old form", {0x10, 0x32, 0x54, 0x76, 5, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0}, 0x76543210},
        {"old form, negative", {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryStream stream(Concat({Header("CGameEvent"), c.base, {1}}));
        CVersionArchive ar(&stream, CArchive::load, 0);
        std::unique_ptr<CGameEvent> e(ReadGameEvent(ar));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->time, c.time);
        // The kDefaultBase case carries -1, -1 and -2 here; the other cases all share 5, 6 and 3.
        if (c.base != kDefaultBase) {
            EXPECT_EQ(e->target, 5);
            EXPECT_EQ(e->treatmentNumber, 6);
            EXPECT_EQ(e->owner, 3);
        }
        // The next record starts right after: here a null record.
        EXPECT_EQ(ReadGameEvent(ar), nullptr);
        EXPECT_EQ(stream.GetPosition(), stream.Data().size());
    }
}

TEST_F(GameEventTest, RecordsComeBackInOrderWithoutTheUnstoredFields)
{
    CGESMTestInput first;
    first.m_value = 1;
    first.owner = 4;
    first.m_transient = 1;
    // Only a recognisable non-null value: no CPlayer lives at this address, so the pointer must
    // never be dereferenced.
    first.m_sender = reinterpret_cast<CPlayer*>(&first);
    CGESMTestInput second;
    second.m_value = 2;
    second.treatmentNumber = 9;
    CGEMMTestInternal internal;
    Bytes bytes = Store({&first, &second, nullptr, &internal}, 46);

    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        CMemoryStream stream(bytes);
        CVersionArchive ar(&stream, CArchive::load, 46);
        // Captures the archive by reference, so each call continues where the last one stopped;
        // the order of the calls below is the order of the stored records.
        auto read = [&] {
            return checked ? ReadGameEvent(ar, *AnyClassRules()) : ReadGameEvent(ar);
        };
        auto a = read();
        auto b = read();
        auto n = read();
        auto c = read();
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(n, nullptr);
        auto* ia = dynamic_cast<CGESMTestInput*>(a.get());
        auto* ib = dynamic_cast<CGESMTestInput*>(b.get());
        ASSERT_TRUE(ia && ib);
        EXPECT_EQ(ia->m_value, 1);
        EXPECT_EQ(ia->owner, 4);
        EXPECT_EQ(ia->time, first.time);
        // Set to 1 before storing, along with a sender, yet both come back as a new object has
        // them because the record does not carry them.
        EXPECT_EQ(ia->m_transient, 0);
        EXPECT_EQ(ia->m_sender, nullptr);
        EXPECT_EQ(ib->m_value, 2);
        EXPECT_EQ(ib->treatmentNumber, 9);
        EXPECT_NE(dynamic_cast<CGEMMTestInternal*>(c.get()), nullptr);
        // As the record holds no such field, this 1 can only come from constructing a
        // CGEMMTestInternal.
        EXPECT_EQ(c->m_transient, 1);
        EXPECT_THROW(read(), CArchiveException);  // end of data
    }
}

TEST_F(GameEventTest, CloneAndCopyFromTakeAllSixFields)
{
    CGESMTestInput e;
    e.time = 12345;
    e.target = 3;
    e.m_transient = 1;
    e.m_sender = reinterpret_cast<CPlayer*>(&e);
    e.treatmentNumber = 8;
    e.owner = 0;
    e.m_value = 77;
    // The clone has to be of the derived class, since m_value would be lost in a plain CGameEvent.
    std::unique_ptr<EEXObject> clone(e.Clone());
    auto* c = dynamic_cast<CGESMTestInput*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_value, 77);
    CGameEvent copy;
    copy.CopyFrom(*c);
    // Copying an event onto itself must leave every field as it was, which the checks below
    // confirm.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.time, 12345);
    EXPECT_EQ(copy.target, 3);
    EXPECT_EQ(copy.m_transient, 1);
    // Unlike storing, copying does take the sender, as the same pointer value.
    EXPECT_EQ(copy.m_sender, e.m_sender);
    EXPECT_EQ(copy.treatmentNumber, 8);
    EXPECT_EQ(copy.owner, 0);
    std::unique_ptr<EEXObject> noChildren(e.CloneWithoutChildren());
    EXPECT_NE(dynamic_cast<CGESMTestInput*>(noChildren.get()), nullptr);
}

TEST_F(GameEventTest, StoreAndLoadRefuseTheWrongArchiveDirection)
{
    CGameEvent e;
    // Holds a valid record, so the error below can come only from the direction of the archive and
    // not from its data.
    CMemoryStream stream(Store({&e}));
    CVersionArchive loading(&stream, CArchive::load, 0);
    try {
        StoreObject(loading, &e);
        FAIL();
    } catch (const CArchiveException& ex) {
        // The cause names what the archive can do: one opened for loading is readOnly, one opened
        // for storing is writeOnly.
        EXPECT_EQ(ex.m_cause, CArchiveException::readOnly);
    }
    CMemoryStream out;
    CVersionArchive storing(&out, CArchive::store, 0);
    for (bool checked : {false, true}) {
        try {
            (void)(checked ? ReadGameEvent(storing, *CWireRules::FromClients())
                           : ReadGameEvent(storing));
            FAIL();
        } catch (const CArchiveException& ex) {
            EXPECT_EQ(ex.m_cause, CArchiveException::writeOnly);
        }
    }
}

// Records damaged in transit or made up by a client end in an archive error with both readers.
TEST_F(GameEventTest, DamagedRecordsEndInAnArchiveError)
{
    Bytes base = kDefaultBase;
    // Each case breaks off or goes wrong at a different step. Tag 2 is neither the 0 of a record
    // nor the 1 of a null record. The cut marker form has two of the eight time bytes; in the cut
    // old form 1, 2, 3, 4 is a complete time and the target gets two bytes of four. CGESMTestInput
    // with only the base fields lacks the four bytes of m_value.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"illegal tag", Concat({{2, 10}, Text("CGameEvent"), base})},
        {"name cut short", {0, 10, 'C', 'G', 'E'}},
        {"base fields cut short", Concat({Header("CGameEvent"), {0x0A, 0x00, 0x00, 0x80, 1, 2}})},
        {"old form cut short", Concat({Header("CGameEvent"), {1, 2, 3, 4, 5, 0}})},
        {"own field missing", Concat({Header("CGESMTestInput"), base})},
        {"unknown class", Concat({Header("CGESMNoSuchEvent"), base})},
        {"not an event", Concat({Header("EEXObject"), base})},
        {"string length beyond any bound",
         Concat({{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, base})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool checked : {false, true}) {
            SCOPED_TRACE(checked);
            // Each reader gets a fresh stream, because the attempt before it has already consumed
            // bytes.
            CMemoryStream stream(c.bytes);
            CVersionArchive ar(&stream, CArchive::load, 0);
            EXPECT_THROW((void)(checked ? ReadGameEvent(ar, *AnyClassRules()) : ReadGameEvent(ar)),
                         CArchiveException);
        }
    }
}

// An event that carries one nested object record.
class CGESMTestCarrier : public CGameEvent {
    VX_DECLARE_CLASS(CGESMTestCarrier)
public:
    // Owned by the carrier. It may be null, which is stored as a null record, so a carrier's own
    // part is never empty.
    std::unique_ptr<EEXObject> m_carried;
    void Serialize(CVersionArchive& ar) override
    {
        // The base fields come first in both directions; loading must follow the order of storing,
        // or the nested record would be read from the wrong position.
        CGameEvent::Serialize(ar);
        if (ar.IsStoring()) {
            StoreObject(ar, m_carried.get());
        } else {
            // Reads from the same archive as the outer record, so a class filter set on that
            // archive applies to the nested record too.
            m_carried = LoadObject(ar);
        }
    }
};
VX_IMPLEMENT_CLASS(CGESMTestCarrier, CGameEvent)

// A reader with rules takes only the classes they list, decided on the name: a record of any
// other class is refused before an object of it is made, and so is a nested record of a class
// the rules do not accept there. The name's prefix counts for nothing.
TEST_F(GameEventTest, ReaderWithRulesRefusesClassesTheyDoNotList)
{
    // The first list names the classes accepted as messages, the second those accepted as nested
    // records.
    const CWireRules rules({"CGESMTestInput", "CGEXXTestBoth"}, {"CValueInt"},
                           CWireRules::ENested::listed, CWireRules::kUnbounded,
                           CWireRules::EPeer::server);
    struct Case {
        const char* name;
        // The bytes after the base fields that make the record complete for its class: m_value for
        // CGESMTestInput, a null nested record for the carrier. With complete records, a refusal
        // cannot be put down to missing data.
        Bytes own;
        bool accepted;
    } cases[] = {
        {"CGESMTestInput", {1, 0, 0, 0}, true},
        {"CGEXXTestBoth", {}, true},
        {"CGEMSTestOutput", {}, false},
        {"CGEMMTestInternal", {}, false},
        {"CGameEvent", {}, false},
        // Registered, with the prefix of a client's message, and still not listed.
        {"CGESMTestCarrier", {1}, false},
    };
    // Without this the carrier would be an unknown class, and its refusal would say nothing about
    // the rules.
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMTestCarrier));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Concat({Header(c.name), kDefaultBase, c.own});
        if (c.accepted) {
            CMemoryStream stream(bytes);
            CVersionArchive ar(&stream, CArchive::load, 0);
            std::unique_ptr<CGameEvent> e(ReadGameEvent(ar, rules));
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, c.name);
            continue;
        }
        // Refused on its name, before any field is read: a record that ends after the name
        // gives the same error.
        for (const Bytes& record : {bytes, Header(c.name)}) {
            CMemoryStream in(record);
            CVersionArchive inAr(&in, CArchive::load, 0);
            try {
                (void)ReadGameEvent(inAr, rules);
                // Records the failure and lets the loop go on to the remaining cases, where FAIL
                // would leave the test.
                ADD_FAILURE() << "accepted";
            } catch (const CArchiveException& ex) {
                EXPECT_EQ(ex.m_cause, CArchiveException::badClass);
            }
        }
    }
    // A null record passes any reader.
    CMemoryStream stream(Bytes{1});
    CVersionArchive ar(&stream, CArchive::load, 0);
    EXPECT_EQ(ReadGameEvent(ar, rules), nullptr);
}

TEST_F(GameEventTest, NestedRecordsAreHeldToTheRulesAndTheFilterIsTakenAwayAfterwards)
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMTestCarrier));
    const CWireRules rules({"CGESMTestCarrier"}, {"CGESMTestInput"}, CWireRules::ENested::listed,
                           CWireRules::kUnbounded, CWireRules::EPeer::server);
    // Takes ownership of the pointer: the carrier deletes the object on return, when the bytes
    // have already been made. Each object may therefore be passed in only once.
    auto carrying = [](EEXObject* carried) {
        CGESMTestCarrier carrier;
        carrier.m_carried.reset(carried);
        return Store({&carrier});
    };
    // Accepted nested.
    {
        CMemoryStream stream(carrying(new CGESMTestInput));
        CVersionArchive ar(&stream, CArchive::load, 0);
        std::unique_ptr<CGameEvent> e(ReadGameEvent(ar, rules));
        auto* carrier = dynamic_cast<CGESMTestCarrier*>(e.get());
        ASSERT_NE(carrier, nullptr);
        EXPECT_NE(dynamic_cast<CGESMTestInput*>(carrier->m_carried.get()), nullptr);
        // The filter lasts for one ReadGameEvent call; if it stayed, later reads from this archive
        // would still be held to these rules.
        EXPECT_EQ(ar.GetClassFilter(), nullptr);
    }
    // Refused nested: a class the rules accept only as a message, and one they do not name.
    for (EEXObject* carried :
         std::initializer_list<EEXObject*>{new CGESMTestCarrier, new CGEXXTestBoth}) {
        CMemoryStream stream(carrying(carried));
        CVersionArchive ar(&stream, CArchive::load, 0);
        try {
            (void)ReadGameEvent(ar, rules);
            ADD_FAILURE() << "accepted";
        } catch (const CArchiveException& ex) {
            EXPECT_EQ(ex.m_cause, CArchiveException::badClass);
            EXPECT_EQ(ex.m_strFileName, "class not accepted here");
        }
        // The filter must also go when the read ends in an exception.
        EXPECT_EQ(ar.GetClassFilter(), nullptr);
    }
}

class GameEventTextTest : public GameEventTest {
protected:
    // The lines the event writes with the prefix.
    std::vector<std::string> Dump(const CGameEvent& e, const std::string& prefix)
    {
        // Each call overwrites the same file, so afterwards it holds the latest dump, which a test
        // can read again as raw bytes.
        std::string path = m_dir.File("dump.txt");
        {
            CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
            e.WriteText(file, prefix);
            // Closed before the file is opened again for reading, so that all lines have been
            // written out.
            file.Close();
        }
        CStdioFile file(path, CStdioFile::modeRead);
        std::vector<std::string> lines;
        std::string line;
        while (file.ReadString(line))
            lines.push_back(line);
        return lines;
    }
    CTempDir m_dir;
    // Times are written in local time; a fixed zone makes the expected lines independent of the
    // machine's setting.
    CScopedTimeZone m_zone{kCentralEurope};
};

TEST_F(GameEventTextTest, BaseLinesAreTimeTargetTreatmentOwner)
{
    CGameEvent e;
    // This is 47109 seconds, 13:05:09 in UTC; the zone is one hour ahead in January 1970.
    e.time = 13 * 3600 + 5 * 60 + 9;  // 14:05:09 in Central Europe
    e.target = 2;
    e.owner = -1;
    EXPECT_EQ(e.MakeLinePrefix("7\t"), "7\tCGameEvent\t");
    std::vector<std::string> expected = {
        "7\tCGameEvent\ttime\t14:05:09",
        "7\tCGameEvent\ttarget\t2",
        "7\tCGameEvent\ttreatmentNumber\t-1",
        "7\tCGameEvent\towner\t-1",
    };
    EXPECT_EQ(Dump(e, "7\t"), expected);

    CGESMTestInput in;
    in.time = 0;
    // Time 0 shows the hour of the zone alone. The raw check below compares 32 bytes of this dump:
    // 28 for this line, 2 for its line end and 2 of the next line.
    EXPECT_EQ(Dump(in, "")[0], "CGESMTestInput\ttime\t01:00:00");
    // The file is a text file: every line ends in CR LF.
    EXPECT_EQ(CTempDir::ReadBytes(m_dir.File("dump.txt")).substr(0, 32),
              "CGESMTestInput\ttime\t01:00:00\r\nCG");
}

TEST_F(GameEventTextTest, TransientEventHasNoBaseLines)
{
    // Its m_transient is 1 from construction, and for such an event WriteText leaves out even the
    // time line.
    CGEMMTestInternal e;
    EXPECT_TRUE(Dump(e, "0\t").empty());
}

TEST_F(GameEventTextTest, TimeBeyondTheCalendarFailsBeforeWriting)
{
    CGameEvent e;
    // A count of seconds too large to turn into a calendar date.
    e.time = std::numeric_limits<int64_t>::max();
    std::string path = m_dir.File("bad.txt");
    {
        CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
        EXPECT_THROW(e.WriteText(file, ""), CInvalidArgException);
        file.Close();
    }
    // The time has to be converted before anything is written: had the prefix or class name gone
    // out first, the file would not be empty.
    EXPECT_EQ(CTempDir::ReadBytes(path), "");
}
}  // namespace
