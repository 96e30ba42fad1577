// The rules of the wire: which classes each side accepts, what may be nested in them, and what
// the server makes of a client's routing fields and texts.

#include "MessageTestSupport.h"

#include "calc/tables/DBModification.h"
#include "calc/values/Value.h"
#include "calc/values/Value2DArray.h"
#include "platform/ClassRegistry.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ClientTexts.h"
#include "protocol/GEQueue.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/WireRules.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using WireRules = MessageTest;

// Reads one record with the rules; the archive error's text, or "" when it was read.
std::string ReadWith(const CWireRules& rules, const Bytes& record,
                     std::unique_ptr<CGameEvent>* out = nullptr)
{
    // The record is read from memory by a loading archive at version 0, the same version the
    // record helpers store with. Only a CArchiveException becomes a return value; another
    // exception type leaves the function and fails the test.
    CMemoryStream stream(record);
    CVersionArchive ar(&stream, CArchive::load, 0);
    try {
        std::unique_ptr<CGameEvent> event(ReadGameEvent(ar, rules));
        // The caller's pointer is filled only after a complete read. A refused record leaves it as
        // it was, so a caller that passes a null pointer can tell refusal from success by it.
        if (out)
            *out = std::move(event);
    } catch (const CArchiveException& e) {
        // A refusal has to be of the badClass kind. An archive error with another cause, such as a
        // record cut short, still returns its text but also fails the test here, so a badly built
        // record cannot pass for a refused class.
        EXPECT_EQ(e.m_cause, CArchiveException::badClass) << e.m_strFileName;
        return e.m_strFileName;
    }
    return {};
}

// Kept by hand rather than taken from the rules, so that a change to what the server accepts shows
// up as a failing test. A new client message has to be added here as well.
const std::vector<std::string> kFromClients = {
    "CGESMAdressDone",     "CGESMAnswerBancrupt", "CGESMClientInfo", "CGESMQuesterDone",
    "CGESMTimeLog",        "CGESM_Logging",       "CGESM_PGX_Chat",  "CGESM_PGX_Contract",
    "CGESM_PGX_PlotInput", "CGESM_PGX_StageDone", "CGEXXChangeState"};

// Six names stand in both lists: the stage-done and change-state messages and the four copies
// below. The rules therefore cannot be told apart by class name prefix, and each direction needs
// its own list.
const std::vector<std::string> kFromServer = {
    "CGEMSDoQuester", "CGEMSFirstInfoToClient", "CGEMSIDInfo", "CGEMSParameters", "CGEMSSelectGame",
    "CGEMSTime", "CGEMSUnBancrupt", "CGEMS_PGX_CheckerMessage", "CGEMS_PGX_DBModify",
    "CGEMS_PGX_DBReplace", "CGEMS_PGX_GoStage", "CGEMS_PGX_PeriodParameters",
    "CGEMS_PGX_StartExtProgram", "CGEMS_PGX_Unlock", "CGESM_PGX_StageDone", "CGEXXChangeState",
    // The copies of a client's inputs that the server sends back.
    "CGESM_PGX_Contract", "CGESM_PGX_PlotInput", "CGESM_PGX_Chat", "CGESMAnswerBancrupt"};

// The object record of any object, in the network form.
Bytes ObjectRecord(const EEXObject& object)
{
    // The archive is closed before the bytes are taken, because what it still holds in its buffer
    // reaches the stream only then.
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    StoreObject(ar, &object);
    ar.Close();
    return stream.Data();
}

// A stage-done message whose one entered value is given as a record.
Bytes StageDoneWithValue(const Bytes& value)
{
    // The value's bytes are spliced in unchanged, so a record of any class can stand where the
    // entered value is read. All the other fields are fixed, which leaves the value as the only
    // possible cause of a differing result.
    return Record("CGESM_PGX_StageDone", Concat({BaseFields(0, -1, 1, -2),
                                                 I32(0),
                                                 I32(0),
                                                 I32(13),
                                                 I32(-1),
                                                 I32(-1),
                                                 I32(0),
                                                 {2, 0},
                                                 Str("t"),
                                                 Str("v"),
                                                 I32(1),
                                                 I32(0),
                                                 value,
                                                 I32(0),
                                                 I32(1)}));
}

// A plot input whose object list holds the given records.
Bytes PlotInputWithObjects(std::initializer_list<Bytes> objects)
{
    // The list begins with its count, taken from the number of records given, and the records
    // follow in order. Two objects give I32(2) and then both records; the count has to match or
    // the reader would take the following fields for objects.
    Bytes list = I32(int32_t(objects.size()));
    for (const Bytes& object : objects)
        list = Concat({list, object});
    return Record(
        "CGESM_PGX_PlotInput",
        Concat({BaseFields(0, -1, 1, -2), I32(0), I32(0), I32(13), {0, 0}, I32(0), list, I32(0)}));
}

// A chat message with a one-column table "x" whose prototype and arrays list are given.
Bytes ChatWithTable(const Bytes& arrays, const Bytes& prototype)
{
    // The two parameters differ in form: arrays is the whole list with its leading count, as in
    // I32(1) followed by one definition, while prototype is a single object record without a
    // count.
    return Record("CGESM_PGX_Chat", Concat({BaseFields(0, -1, 1, -2),
                                            I32(0),
                                            I32(0),
                                            I32(13),
                                            I32(0),
                                            I32(5),
                                            {1, 0},
                                            Str("x"),
                                            arrays,
                                            I32(1),
                                            prototype,
                                            Str("chat"),
                                            I32(0)}));
}
}  // namespace

// Every registered event class, as the server reads a client and as a client reads the server:
// only the closed lists pass, whatever the class names look like.
TEST_F(WireRules, EachSideAcceptsExactlyItsClosedListOfMessages)
{
    // Counts the event classes really tested. Without the lower bound checked after the loop, an
    // empty or half-filled registry would let the test pass without proving anything.
    int events = 0;
    for (const std::string& name : ClassRegistry().Names()) {
        std::unique_ptr<CObject> object(ClassRegistry().Lookup(name)->CreateObject());
        auto* event = dynamic_cast<CGameEvent*>(object.get());
        // The registry also holds classes that are not events, such as values and tables; they
        // have no place in either list and are skipped.
        if (!event)
            continue;
        ++events;
        SCOPED_TRACE(name);
        const Bytes record = StoreRecord(*event);
        // The same record is read under both sets of rules. CGEMSTime, for example, must be
        // refused by FromClients and read by FromServer, while CGEXXChangeState must be read by
        // both.
        for (auto [rules, list] : {std::pair{CWireRules::FromClients(), &kFromClients},
                                   std::pair{CWireRules::FromServer(), &kFromServer}}) {
            const bool listed = std::find(list->begin(), list->end(), name) != list->end();
            // The rules' own answer and the reader's behaviour are checked separately, since a
            // reader that failed to ask the rules would pass the first check and fail only the
            // second.
            EXPECT_EQ(rules->AcceptsEvent(name), listed);
            EXPECT_EQ(ReadWith(*rules, record), listed ? "" : "event not accepted from this side");
        }
    }
    // The registry holds every message of both lists and the server's internal events.
    EXPECT_GE(events, 30);
    // Not registered, so refused on either side even before the lists are asked.
    EXPECT_FALSE(CWireRules::FromClients()->AcceptsEvent("CGESM_PGX_ButtonPressed"));
}

// Inside a client's message only values, table array definitions and plot objects may stand.
TEST_F(WireRules, NestedRecordsOfAClientAreValuesArrayDefinitionsAndPlotObjects)
{
    const CWireRules& rules = *CWireRules::FromClients();
    EEXPlotObjectInput object;
    object.m_elementID = 4;
    const Bytes arrayInfo =
        Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(1), F64(1), I32(0)}));
    // Each case is a complete message of an accepted class with one nested record exchanged, so an
    // error comes from the nested class and not from the message around it.
    struct Case {
        const char* name;
        Bytes record;
        std::string error;
        bool serverSideTakes;  // a client reading the server takes any class where it fits
    };
    // Two error texts are told apart. A CValueInt among the plot objects is of a class that
    // clients may nest, but it does not fit that place: "unexpected class". A CVarTable there is
    // not a class a client may nest at all: "class not accepted here".
    const Case cases[] = {
        {"string value", StageDoneWithValue(ObjectRecord(CValueString("a"))), "", true},
        {"colour value", StageDoneWithValue(ObjectRecord(CValueColor(3))), "", true},
        {"value of no type", StageDoneWithValue(ObjectRecord(CValue())), "class not accepted here",
         true},
        {"two-dimensional value", StageDoneWithValue(ObjectRecord(CValue2DArray())),
         "class not accepted here", false},
        {"message as a value", StageDoneWithValue(ObjectRecord(CGEXXChangeState(1))),
         "class not accepted here", false},
        {"plot object", PlotInputWithObjects({ObjectRecord(object), ObjectRecord(object)}), "",
         true},
        {"value in the plot objects", PlotInputWithObjects({ObjectRecord(CValueInt(1))}),
         "unexpected class", false},
        {"table in the plot objects", PlotInputWithObjects({ObjectRecord(CVarTable("t"))}),
         "class not accepted here", false},
        {"table with an array definition",
         ChatWithTable(Concat({I32(1), arrayInfo}), ObjectRecord(CValueInt(0))), "", true},
        {"object list as an array definition",
         ChatWithTable(Concat({I32(1), Record("EEXObArray", I32(0))}), ObjectRecord(CValueInt(0))),
         "class not accepted here", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGameEvent> event;
        // The text and the event are checked together: an empty error must come with an event, and
        // a refusal must leave the pointer null, so no half-read message is handed out.
        EXPECT_EQ(ReadWith(rules, c.record, &event), c.error);
        EXPECT_EQ(event != nullptr, c.error.empty());
        // A false flag means only that the server-side rules are not tried for this case; it does
        // not assert that they refuse the record.
        if (c.serverSideTakes) {
            EXPECT_EQ(ReadWith(*CWireRules::FromServer(), c.record), "");
        }
    }
}

TEST_F(WireRules, ClientTextsAreCutAndLoseTheControlCharactersTheirFileCannotHold)
{
    // The string is put together in pieces for two reasons: a zero byte inside a literal would end
    // the text there, and an "f" written straight after \x1F would be read as a further hex digit.
    // The result is 14 bytes, six of them below 0x20 and one 0x7F.
    const std::string controls = std::string("a\tb\nc\rd") + '\0' + "e\x1F" + "f\x7F" + "\x80\xFF";
    struct Case {
        EClientText kind;
        std::string expected;
        size_t bound;
    };
    // Each control character that is not kept becomes one space, so the length stays 14, and the
    // bytes 0x80 and 0xFF pass unchanged. The kinds differ in what they keep: name and field
    // nothing, fields the tab, tableValue tab and line feed, answer also the carriage return.
    const Case cases[] = {
        {EClientText::name, "a b c d e f \x80\xFF", 255},
        {EClientText::field, "a b c d e f \x80\xFF", 16384},
        {EClientText::fields, "a\tb c d e f \x80\xFF", 16384},
        {EClientText::answer, "a\tb\nc\rd e f \x80\xFF", 16384},
        {EClientText::tableValue, "a\tb\nc d e f \x80\xFF", 16384},
    };
    for (const Case& c : cases) {
        std::string text = controls;
        CleanClientText(text, c.kind);
        EXPECT_EQ(text, c.expected);
        // Ten characters over the bound must be cut to exactly the bound, and below a text of
        // exactly that length must come back whole. Together they catch a limit that is off by one
        // in either direction.
        std::string longText(c.bound + 10, 'x');
        CleanClientText(longText, c.kind);
        EXPECT_EQ(longText.size(), c.bound);
        std::string exact(c.bound, 'y');
        CleanClientText(exact, c.kind);
        EXPECT_EQ(exact, std::string(c.bound, 'y'));
    }
}

// What a client sends is made safe by the reader: the routing fields of every message, and the
// texts each message carries into the session's files.
TEST_F(WireRules, ReadingFromAClientMakesEveryMessageSafe)
{
    // One text serves all the messages, and the expected result shows which kind of cleaning a
    // field gets: "x y  z" when nothing is kept, "x\ty  z" when tabs are, "x\ty \nz" for table
    // values, and no change for answers.
    const std::string dirty = "x\ty\r\nz";
    auto stringTable = [&] {
        CVarTable table("entry");
        table.AddRecords(1);
        table.AddVariable("n", CValueInt(5));
        table.AddVariable("s", CValueString("prototype\r"));
        // The cell is 6 + 20000 characters long, so a single value tests both the replacing of the
        // carriage return and the cut at 16384, which leaves 16384 - 6 of the "w" characters.
        table.SetValue(1, 0, CValueString(dirty + std::string(20000, 'w')));
        return table;
    };
    auto checkTable = [&](const CVarTable& table) {
        CValueString cell;
        table.GetValue(1, 0, cell);
        EXPECT_EQ(cell.GetValue(), "x\ty \nz" + std::string(16384 - 6, 'w'));
        // The prototypes are emptied, not cleaned: "prototype\r" comes back as an empty text
        // instead of "prototype " and the 5 of column "n" as 0.
        EXPECT_EQ(table.GetColumnPrototype(1)->GetText(), "");
        EXPECT_EQ(table.GetColumnPrototype(0)->GetText(), "0");
    };
    auto modifications = [&] {
        EEXDBModificationArray list;
        list.Add(new EEXDBModification("t", "s", 0, std::make_unique<CValueString>(dirty)));
        list.Add(new EEXDBModification("t", "n", 0, std::make_unique<CValueInt>(3)));
        return list;
    };
    auto checkModifications = [&](const EEXDBModificationArray& list) {
        // A string inside a modification is treated like a table cell, since it is a value meant
        // for a table; the number beside it has to come through unchanged.
        EXPECT_EQ(list.GetModification(0)->GetValue()->GetText(), "x\ty \nz");
        EXPECT_EQ(list.GetModification(1)->GetValue()->GetText(), "3");
    };
    struct Case {
        // This has to be the exact class name of the event that make creates, because it also
        // serves below to add that class to the server-side rules.
        const char* name;
        // Returns a new event that the loop takes into a unique_ptr. The check function casts
        // without testing the type, so both must name the same class.
        std::function<CGameEvent*()> make;
        std::function<void(CGameEvent&)> check;
    };
    const Case cases[] = {
        {"CGEXXChangeState", [] { return new CGEXXChangeState(13); }, [](CGameEvent&) {}},
        {"CGESMClientInfo",
         [&] {
             auto* e = new CGESMClientInfo;
             e->m_name = dirty;
             e->m_IPAddress = std::string(300, '1');
             e->m_version = "1.0\n";
             return e;
         },
         [](CGameEvent& e) {
             auto& info = static_cast<CGESMClientInfo&>(e);
             // The tab, the carriage return and the line feed each become a space of their own,
             // hence two spaces before the "z"; a pair of line-end characters is not merged into
             // one.
             EXPECT_EQ(info.m_name, "x y  z");
             EXPECT_EQ(info.m_IPAddress, std::string(255, '1'));
             EXPECT_EQ(info.m_version, "1.0 ");
         }},
        {"CGESMTimeLog",
         [&] {
             auto* e = new CGESMTimeLog;
             e->m_descriptionStr = dirty;
             return e;
         },
         [](CGameEvent& e) {
             EXPECT_EQ(static_cast<CGESMTimeLog&>(e).m_descriptionStr, "x\ty  z");
         }},
        {"CGESMAdressDone",
         [&] {
             auto* e = new CGESMAdressDone;
             e->m_subjectInfo.firstName = dirty;
             e->m_subjectInfo.emailAddress = std::string(400, '@');
             return e;
         },
         [](CGameEvent& e) {
             auto& info = static_cast<CGESMAdressDone&>(e).m_subjectInfo;
             EXPECT_EQ(info.firstName, "x y  z");
             EXPECT_EQ(info.emailAddress, std::string(255, '@'));
         }},
        {"CGESMQuesterDone",
         [&] {
             auto* e = new CGESMQuesterDone;
             e->m_questerName = "Q\t1";
             e->m_questions = {"a\n", "b"};
             e->m_answers = {dirty, std::string(20000, 'a')};
             return e;
         },
         [](CGameEvent& e) {
             auto& done = static_cast<CGESMQuesterDone&>(e);
             EXPECT_EQ(done.m_questerName, "Q 1");
             EXPECT_EQ(done.m_questions, (std::vector<std::string>{"a ", "b"}));
             // Answers keep their tabs and line ends, unlike the questionnaire's name and
             // questions above, and are only shortened: 20000 characters become 16384.
             EXPECT_EQ(done.m_answers,
                       (std::vector<std::string>{"x\ty\r\nz", std::string(16384, 'a')}));
         }},
        {"CGESM_PGX_Chat",
         [&] {
             auto* e = new CGESM_PGX_Chat;
             e->m_entry = stringTable();
             return e;
         },
         [&](CGameEvent& e) { checkTable(static_cast<CGESM_PGX_Chat&>(e).m_entry); }},
        {"CGESM_PGX_Contract",
         [&] {
             auto* e = new CGESM_PGX_Contract;
             e->m_record = stringTable();
             return e;
         },
         [&](CGameEvent& e) { checkTable(static_cast<CGESM_PGX_Contract&>(e).m_record); }},
        {"CGESM_PGX_StageDone",
         [&] {
             auto* e = new CGESM_PGX_StageDone(1, 0, 13);
             e->m_modifications = modifications();
             return e;
         },
         [&](CGameEvent& e) {
             checkModifications(static_cast<CGESM_PGX_StageDone&>(e).m_modifications);
         }},
        {"CGESM_PGX_PlotInput",
         [&] {
             auto* e = new CGESM_PGX_PlotInput;
             e->m_modifications = modifications();
             return e;
         },
         [&](CGameEvent& e) {
             checkModifications(static_cast<CGESM_PGX_PlotInput&>(e).m_modifications);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGameEvent> sent(c.make());
        // The three routing fields are set to values that differ from what the reader should
        // leave, so that the checks below show which are overwritten (owner to -2, target to -1)
        // and which is kept (treatmentNumber 4).
        sent->owner = -1;
        sent->target = 7;
        sent->treatmentNumber = 4;
        const Bytes record = StoreRecord(*sent);
        std::unique_ptr<CGameEvent> received;
        // Asserted rather than expected, because the lines below use the received event and it is
        // null after a refusal.
        ASSERT_EQ(ReadWith(*CWireRules::FromClients(), record, &received), "");
        EXPECT_EQ(received->owner, -2);
        EXPECT_EQ(received->target, -1);
        EXPECT_EQ(received->treatmentNumber, 4);
        EXPECT_EQ(received->m_transient, 0);
        c.check(*received);
        // A client reading the server takes the message as it stands.
        std::unique_ptr<CGameEvent> asIs;
        // Several of these classes, such as CGESMClientInfo, are not in the list of what a server
        // sends, so the rules are widened by the one class. Otherwise the read would end in a
        // refusal before showing whether the content is altered.
        ASSERT_EQ(ReadWith(*CWireRules::FromServer()->With({c.name}), record, &asIs), "");
        EXPECT_EQ(asIs->owner, -1);
        // Storing the event again and comparing the bytes covers all the stored fields at once,
        // including those that no check function looks at.
        EXPECT_EQ(StoreRecord(*asIs), record);
    }
}

// A client's message meant to clear the queue (owner -1) replaces no waiting event: not the
// state a client has reached, nor the start of the next period.
TEST_F(WireRules, AClientsMessageReplacesNoQueuedEvent)
{
    // The owner of -1 is what makes the queue drop waiting events on insertion. Reading the record
    // with the client rules turns it into -2, so the same message arrives without that effect.
    CGEXXChangeState clearing(1);
    clearing.owner = -1;
    std::unique_ptr<CGameEvent> received;
    ASSERT_EQ(ReadWith(*CWireRules::FromClients(), StoreRecord(clearing), &received), "");

    // Builds the same queue for each call, inserts the given event last and returns the class
    // names in the order they are popped, so two calls differ only in that last event.
    auto orderAfter = [](std::unique_ptr<CGameEvent> last) {
        CGEQueue queue;
        // An event has to stand at the head first, because clearing spares the head. The next one
        // has owner -1 itself but finds nothing behind the head to remove, and the state event
        // inserted after it joins the queue normally.
        queue.Insert(std::make_unique<CGEMMTreatTimer>());      // the event being handled
        queue.Insert(std::make_unique<CGEMMNextPeriod>(1, 2));  // owner -1
        // Client 3's state.
        queue.Insert(std::make_unique<CGEMMStateReached>(nullptr, 1, 0, 13, 3));
        queue.Insert(std::move(last));
        std::vector<std::string> order;
        while (queue.HasEvents()) {
            std::unique_ptr<CGameEvent> e(queue.PopHead());
            order.push_back(e->GetRuntimeClass()->m_lpszClassName);
        }
        return order;
    };
    // All four events survive, with the client's message at the end. The second call below inserts
    // a clone that still has owner -1, which shows that the changed owner makes the difference and
    // not the class of the message.
    EXPECT_EQ(orderAfter(std::move(received)),
              (std::vector<std::string>{"CGEMMTreatTimer", "CGEMMNextPeriod", "CGEMMStateReached",
                                        "CGEXXChangeState"}));
    // The same message as sent would have cleared the queue behind the head.
    EXPECT_EQ(orderAfter(std::unique_ptr<CGameEvent>(clearing.Clone())),
              (std::vector<std::string>{"CGEMMTreatTimer", "CGEXXChangeState"}));
}
