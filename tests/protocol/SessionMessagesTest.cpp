/*
 * Pins the session messages by their exact record bytes, by reading and cloning, by the handler
 * operation they reach and by their dump lines. The first test runs one table of cases through
 * store, load, store again and clone, so a field left out of any of these steps changes the bytes.
 * The others look at what the table can't show: narrowing to 16 bits, flags widened without a
 * sign, and messages that reach no handler operation. SessionMessages is another name for the
 * shared fixture, which gives these tests a suite name of their own.
 */
#include "MessageTestSupport.h"
#include "protocol/SessionMessages.h"

#include <functional>

namespace {
using SessionMessages = MessageTest;
}  // namespace

TEST_F(SessionMessages, StoredFormsReadBackAndClone)
{
    struct Case {
        const char* name;
        std::function<CGameEvent*()> make;
        Bytes ownFields;
    };
    // Widths differ between messages that look alike: the seconds of CGEMSTime take four bytes and
    // its flag two, while CGEMSUnBancrupt stores its flag in four. The first constructor argument
    // of CGEMSUnBancrupt is not among its own fields; it matches the third base field, 2.
    const Case cases[] = {
        {"CGEMSFirstInfoToClient",
         [] { return WithBase(new CGEMSFirstInfoToClient("Session 1", 1), 1000, 3, 2); },
         Concat({Str("Session 1"), I32(1)})},
        {"CGEMSIDInfo", [] { return WithBase(new CGEMSIDInfo, 1000, 3, 2); }, {}},
        {"CGEMSTime", [] { return WithBase(new CGEMSTime(-5, 1), 1000, 3, 2); },
         Concat({{0xFB, 0xFF, 0xFF, 0xFF}, I16(1)})},
        {"CGEMSUnBancrupt", [] { return WithBase(new CGEMSUnBancrupt(2, 1), 1000, 3, 2); }, I32(1)},
        {"CGESMAnswerBancrupt",
         [] {
             auto* e = WithBase(new CGESMAnswerBancrupt, 1000, 3, 2);
             e->m_showupfeeQuestion = 1;
             e->m_answerYes = 0;
             return e;
         },
         Concat({I16(1), I16(0)})},
        {"CGEXXChangeState", [] { return WithBase(new CGEXXChangeState(13), 1000, 3, 2); },
         I32(13)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGameEvent> event(c.make());
        const Bytes record = Record(c.name, Concat({BaseFields(1000, 3, 2, -2), c.ownFields}));
        EXPECT_EQ(StoreRecord(*event), record) << c.name;

        // Loaded through the base type, so the class must come from the name in the record.
        auto loaded = LoadRecord<CGameEvent>(record);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_EQ(StoreRecord(*loaded), record) << c.name;
        EXPECT_EQ(loaded->GetPriority(), 0) << c.name;

        // The class is compared before the bytes because a Clone inherited from a parent class
        // would return the wrong type.
        std::unique_ptr<EEXObject> clone(event->Clone());
        EXPECT_EQ(clone->GetRuntimeClass(), event->GetRuntimeClass()) << c.name;
        EXPECT_EQ(StoreRecord(*clone), record) << c.name;
    }
}

TEST_F(SessionMessages, IdInfoIsTheBaseFieldsOnly)
{
    CGEMSIDInfo info;
    info.time = 0;
    // Spelled out without the helpers, so that a mistake in them can't hide: a zero byte, the name
    // length 11 in two...
    const Bytes expected = {0x00, 0x0B, 'C',  'G',  'E',  'M',  'S',  'I',  'D',  'I',
                            'n',  'f',  'o',  0x0A, 0x00, 0x00, 0x80, 0,    0,    0,
                            0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(StoreRecord(info), expected);
}

TEST_F(SessionMessages, TimeKeepsSixteenBitsAndStaysTransient)
{
    // 70000 - 65536 = 4464, and 0x12345 loses its top digit to become 0x2345, stored low byte
    // first as 0x45, 0x23.
    CGEMSTime big(70000, 0x12345);
    EXPECT_EQ(big.m_secondsLeft, 4464);
    big.time = 0;
    const Bytes record = StoreRecord(big);
    // The own fields are the last six bytes: four for the seconds, two for the flag.
    const Bytes own(record.end() - 6, record.end());
    EXPECT_EQ(own, Concat({I32(4464), {0x45, 0x23}}));

    // Reading keeps the low 16 bits of the seconds and widens the flag with zeros.
    const Bytes stored =
        Record("CGEMSTime", Concat({BaseFields(0, -1, -1, -2), I32(0x0001FFFE), {0xFF, 0xFF}}));
    auto loaded = LoadRecord<CGEMSTime>(stored);
    // The low half of 0x0001FFFE is 0xFFFE, which is -2 as a signed 16-bit number; the flag 0xFFFF
    // stays 65535.
    EXPECT_EQ(loaded->m_secondsLeft, -2);
    EXPECT_EQ(loaded->m_pastDeadline, 0xFFFF);
    EXPECT_NE(loaded->m_transient, 0);
    EXPECT_NE(CGEMSTime().m_transient, 0);
    // Even the base lines are missing here, unlike in the full dump of CGEXXChangeState below.
    EXPECT_TRUE(DumpLines(*loaded).empty());
}

TEST_F(SessionMessages, AnswerBancruptReadsFlagsWidenedWithZeros)
{
    auto loaded = LoadRecord<CGESMAnswerBancrupt>(
        Record("CGESMAnswerBancrupt", Concat({BaseFields(5, 0, 1, -2), I16(0xFFFF), I16(0)})));
    // Widening with the sign would give -1 here instead of 65535.
    EXPECT_EQ(loaded->m_showupfeeQuestion, 0xFFFF);
    EXPECT_EQ(loaded->m_answerYes, 0);
}

TEST_F(SessionMessages, DispatchReachesTheOperationOfTheClass)
{
    CRecordingHandler handler;
    // Serves as a recognizable address: the test compares the pointer and never reads through it.
    CPlayer* const sender = reinterpret_cast<CPlayer*>(&handler);
    CGESMAnswerBancrupt answer;
    answer.m_sender = sender;
    answer.Dispatch(handler);
    // Checked before the next dispatch, whose message was given no sender.
    EXPECT_EQ(handler.lastSender, sender);
    CGEXXChangeState change(4);
    change.Dispatch(handler);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"OnAnswerBancrupt", "OnChangeState"}));

    // Server-to-client messages have no operation.
    CGEMSFirstInfoToClient first("s", 1);
    CGEMSIDInfo id;
    CGEMSTime time(3, 0);
    CGEMSUnBancrupt unBancrupt(1, 0);
    for (CGameEvent* e : std::vector<CGameEvent*>{&first, &id, &time, &unBancrupt})
        e->Dispatch(handler);
    // The count still being 2 shows that none of the four added a call.
    EXPECT_EQ(handler.calls.size(), 2u);
}

TEST_F(SessionMessages, DumpLines)
{
    CGEMSFirstInfoToClient first("Lab A", 0);
    EXPECT_EQ(OwnDumpLines(first),
              (std::vector<std::string>{"7\tCGEMSFirstInfoToClient\tm_sessionName\tLab A",
                                        "7\tCGEMSFirstInfoToClient\tm_versioOK\tFALSE"}));
    // The dump tests for nonzero, not for 1, so 2 prints TRUE as well; the 5 below prints yes in
    // the same way.
    first.m_versioOK = 2;
    EXPECT_EQ(OwnDumpLines(first).back(), "7\tCGEMSFirstInfoToClient\tm_versioOK\tTRUE");

    EXPECT_TRUE(OwnDumpLines(CGEMSIDInfo()).empty());
    EXPECT_EQ(OwnDumpLines(CGEMSUnBancrupt(1, 5)),
              (std::vector<std::string>{"7\tCGEMSUnBancrupt\tchangeSubject\tyes"}));
    EXPECT_EQ(OwnDumpLines(CGEMSUnBancrupt(1, 0)),
              (std::vector<std::string>{"7\tCGEMSUnBancrupt\tchangeSubject\tno"}));

    CGESMAnswerBancrupt answer;
    answer.m_answerYes = 1;
    EXPECT_EQ(OwnDumpLines(answer),
              (std::vector<std::string>{"7\tCGESMAnswerBancrupt\tm_showupfeeQuestion\tno",
                                        "7\tCGESMAnswerBancrupt\tm_answerYes\tyes"}));

    const auto lines = DumpLines(CGEXXChangeState(1));
    // Four base lines come first, then the one own line. The first is compared by its beginning
    // alone, because the time was not fixed for this message.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("7\tCGEXXChangeState\ttime\t", 0), 0u);
    EXPECT_EQ(lines[4], "7\tCGEXXChangeState\tnewState\tReady");
}

TEST_F(SessionMessages, TruncatedRecordsEndInAnArchiveError)
{
    CGESMAnswerBancrupt answer;
    CGEXXChangeState change(7);
    CGEMSFirstInfoToClient first("name", 1);
    // The three records end differently, in 16-bit flags, in a 32-bit state and in a string
    // followed by a number, so the cuts fall inside each kind of field.
    for (const CGameEvent* e : std::vector<const CGameEvent*>{&answer, &change, &first})
        ExpectTruncationsFail(StoreRecord(*e));
}
