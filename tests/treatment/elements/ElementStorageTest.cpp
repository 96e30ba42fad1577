// The stored form of the elements that are not boxes: stages, table declarations, the program
// kinds, checkers, on/off triggers, connectors and slides. Byte fixtures written from the
// layouts, streams of earlier versions, and damaged element lists.

#include "treatment/storage/ElementBytes.h"
#include "treatment/elements/ElementFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <functional>

namespace {
using ElementStorage = TreatmentRecordTest;

// Table and owner variable are left at their defaults, so the expected records of these programs
// start with "subjects" and an empty text.
std::unique_ptr<EEXProgram> Program(const std::string& condition, const std::string& text)
{
    auto program = std::make_unique<EEXProgram>();
    program->SetCondition(condition);
    program->SetProgramText(text);
    return program;
}

// The values must stay in step with kCheckerRecord, which spells out the same checker as bytes.
// The stage, trigger and checker cases all rely on the two matching.
std::unique_ptr<EEXChecker> Checker()
{
    auto checker = std::make_unique<EEXChecker>();
    checker->SetCondition("Price > 0");
    checker->m_reservedFlag = 0;
    checker->message = "Too low";
    checker->yesButtonStr = "Yes";
    checker->noButtonStr = "No";
    return checker;
}
const Bytes kCheckerRecord = CheckerRecord("Price > 0", 0, "Too low", "Yes", "No");

// A connector record: name, condition, host, port, reconnection, passive, inlets, outlets.
Bytes ConnectorRecord(const Bytes& fields) { return Record("EEXConnector", fields); }

// An element with the bytes of its record in the newest form.
struct CElementCase {
    const char* name;
    // A function rather than a ready element, since the elements are held by unique owners and the
    // test wants a fresh one for each case.
    std::function<std::unique_ptr<EEXStageTreeItem>()> make;
    Bytes record;
};

// Each case fills an element with values unlike its neighbours' where it can, so that two fields
// swapped in storing or reading change the bytes. Fields that a case leaves alone appear in the
// record with their defaults, which pins the defaults too.
std::vector<CElementCase> NewestElementCases()
{
    std::vector<CElementCase> cases;
    cases.push_back(
        {"stage",
         [] {
             auto stage = std::make_unique<EEXStage>();
             stage->m_name = "Offer";
             stage->m_programs.Add(Program("Period > 1", "Price = 5;"));
             // An untouched connector. Its record therefore shows the defaults: the name
             // "Connector", port "7890", empty condition, host and reconnection, not passive and
             // no inlets or outlets.
             stage->m_connectors.Add(std::make_unique<EEXConnector>());
             stage->SetTimeout("60");
             stage->startwaitforall = 0;
             stage->SetStartCondition("Period > 2");
             stage->singleentry = 1;
             stage->singleentrycontinuation = 1;
             // The enumerator is stored as its number: timeoutNever is the 2 that stands before
             // the screens in the expected bytes.
             stage->timeouttype = timeoutNever;
             stage->m_activeScreen.m_checkers.Add(Checker());
             // The waiting screen differs from the active one in its three flags, which are the 0,
             // 1, 1 at the end of its expected body. Screens written in the wrong order would not
             // match.
             stage->m_waitingScreen.usesbg = 0;
             stage->m_waitingScreen.withalertscreen = 1;
             stage->m_waitingScreen.noalertscreen = 1;
             return stage;
         },
         CStageBytes{"Offer", List({ProgramRecord("subjects", "", "Period > 1", "Price = 5;")}),
                     List({ConnectorRecord(Concat(
                         {Strs({"Connector", "", "", "7890", ""}), I32(0), List(), List()}))}),
                     "60", 0, "Period > 2", 1, 1, 2, ScreenBody(List(), List({kCheckerRecord})),
                     ScreenBody(List(), List(), 0, 1, 1)}
             .Record()});
    cases.push_back({"table declaration",
                     [] {
                         auto table = std::make_unique<EEXDatabaseInfo>("prices");
                         table->lifetime = lifetimeSession;
                         table->execute = executeWithFirst;
                         // The list of uses goes into the record as the text that was set, with
                         // its type word and spacing, and not as separate fields.
                         table->SetUses("a, string b");
                         return table;
                     },
                     DeclarationRecord("prices", 2, 0, "a, string b", 0, 1)});
    cases.push_back({"program",
                     [] {
                         // The line break is stored as the two characters carriage return and line
                         // feed, just as set. The empty condition still takes its place in the
                         // record as an empty text.
                         auto program = Program("", "x = 1;\r\ny = 2;");
                         program->table = "contracts";
                         program->ownervariable = "Seller";
                         return program;
                     },
                     ProgramRecord("contracts", "Seller", "", "x = 1;\r\ny = 2;")});
    cases.push_back({"external program",
                     [] {
                         auto external = std::make_unique<EEXExternalProgram>();
                         external->SetCondition("x > 0");
                         // The two switches are adjacent integers of the record, so they get
                         // different values, 1 and 0, to show which comes first.
                         external->runonclient = 1;
                         external->startnewprogram = 0;
                         external->commandline = "run <x|1>";
                         external->currentdirectory = "c:\\tmp";
                         return external;
                     },
                     Record("EEXExternalProgram", Concat({Str("x > 0"), I32(1), I32(0),
                                                          Strs({"run <x|1>", "c:\\tmp"})}))});
    cases.push_back({"table dumper",
                     [] {
                         auto dumper = std::make_unique<EEXTableDumper>();
                         // The quotes belong to the stored text: the field holds "a.txt" with its
                         // quotation marks.
                         dumper->outputfilename = "\"a.txt\"";
                         dumper->tabledescriptions = "globals: x;";
                         return dumper;
                     },
                     Record("EEXTableDumper", Strs({"", "\"a.txt\"", "globals: x;"}))});
    cases.push_back({"table loader",
                     [] {
                         auto loader = std::make_unique<EEXTableLoader>();
                         loader->SetCondition("TRUE");
                         // Four neighbouring texts of the same type, each with its own letter; a
                         // swap of any two would show in the record.
                         loader->inputreplacefilename = "r";
                         loader->inputappendfilename = "a";
                         loader->inputmodifyfilename = "m";
                         loader->inputmodifyfilekeyvars = "k";
                         return loader;
                     },
                     Record("EEXTableLoader", Strs({"TRUE", "r", "a", "m", "k"}))});
    cases.push_back(
        {"connector",
         [] {
             auto connector = std::make_unique<EEXConnector>();
             connector->m_name = "Market";
             connector->SetCondition("x == 1");
             connector->host = "localhost";
             connector->port = "8000";
             connector->autoreconnectsecs = "5";
             connector->passive = 1;
             // Add hands back a plain pointer while the list keeps ownership, so the inlet can be
             // filled in place.
             auto* inlet = connector->m_inlets.Add(std::make_unique<EEXConnectorIn>());
             inlet->messageid = "bid";
             inlet->table = "bids";
             // The inlet's condition is not set and is the empty text between message id and table
             // in its record.
             inlet->eventtime = "TimeBid";
             inlet->m_items.Add(std::make_unique<EEXInfoItem>("Price"))->variable = "Price";
             inlet->m_programs.Add(Program("", "n = n + 1;"));
             auto* outlet = connector->m_outlets.Add(std::make_unique<EEXConnectorOut>());
             // The outlet's table is not set either; the "contracts" in its record is the default.
             outlet->messageid = "ask";
             outlet->SetCondition("Period > 1");
             outlet->recordcondition = "Price > 0";
             return connector;
         },
         ConnectorRecord(Concat(
             {Strs({"Market", "x == 1", "localhost", "8000", "5"}), I32(1),
              List({Record("EEXConnectorIn",
                           Concat({Strs({"bid", "", "bids", "TimeBid"}),
                                   List({CItemBytes{"Price", "Price"}.Record()}),
                                   List({ProgramRecord("subjects", "", "", "n = n + 1;")})}))}),
              List({Record(
                  "EEXConnectorOut",
                  Concat({Strs({"ask", "Period > 1", "contracts", "Price > 0"}), List()}))})}))});
    cases.push_back({"checker", [] { return Checker(); }, kCheckerRecord});
    cases.push_back(
        {"on/off trigger",
         [] {
             auto trigger = std::make_unique<EEXOnOffTrigger>();
             trigger->m_name = "Show";
             trigger->SetCondition("Period > 1");
             trigger->eventtime = "TimeShow";
             // triggerOff is stored as the integer 1, after the three texts and before the two
             // lists.
             trigger->what = triggerOff;
             trigger->m_checkers.Add(Checker());
             trigger->m_programs.Add(Program("", "y = 1;"));
             return trigger;
         },
         Record("EEXOnOffTrigger",
                Concat({Strs({"Show", "Period > 1", "TimeShow"}), I32(1), List({kCheckerRecord}),
                        List({ProgramRecord("subjects", "", "", "y = 1;")})}))});
    cases.push_back(
        {"slide sequence",
         [] {
             auto sequence = std::make_unique<EEXSlideSequence>();
             sequence->m_name = "seq";
             sequence->displaycondition = "x > 0";
             sequence->table = "prices";
             sequence->condition = "Price > 1";
             sequence->sorting = "-Price";
             sequence->repetition = "2";
             // The members of a sequence can be slides or further sequences, each stored as a
             // record with its own class name. This one holds one of each.
             auto* slide = sequence->m_members.Add(std::make_unique<EEXSlide>());
             slide->m_name = "first";
             slide->duration = "3";
             // A nested sequence with nothing set: its record has the name "Slide Sequence", five
             // empty texts and an empty list, which also ends the nesting.
             sequence->m_members.Add(std::make_unique<EEXSlideSequence>());
             return sequence;
         },
         Record("EEXSlideSequence",
                Concat({Strs({"seq", "x > 0", "prices", "Price > 1", "-Price", "2"}),
                        List({Record("EEXSlide", Concat({Strs({"first", "", "3"}), List()})),
                              Record("EEXSlideSequence",
                                     Concat({Strs({"Slide Sequence", "", "", "", "", ""}),
                                             List()}))})}))});
    return cases;
}
}  // namespace

// Runs every case of the table through storing and reading. DescribeElement gives the readable
// form for the comparison, and the case name tells which element failed.
TEST_F(ElementStorage, ElementsStoreTheirNewestLayoutAndReadItBack)
{
    // Takes the place of the message display for the length of the test, so that a message raised
    // while reading is recorded and can be checked at the end.
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    for (const CElementCase& c : NewestElementCases()) {
        const std::unique_ptr<EEXStageTreeItem> element = c.make();
        ExpectRecordForm(*element, c.record, DescribeElement(*element), c.name);
    }
    EXPECT_EQ(ui.m_shown, Texts{});
}

TEST_F(ElementStorage, StagesBeforeVersion17ReadTheirStageKind)
{
    // The fields a stage of version 16 holds: no connectors, the kind and a skipped int16 in
    // place of the start and entry options, screens without the alert flags.
    const auto body = [](int kind) {
        // The old screen has a single flag before its two lists; the newer one, built further
        // down, has three.
        const Bytes screen = Concat({I16(1), List(), List()});
        // Both screens get the same bytes. The skipped int16 has a value no option uses, so it
        // would stand out if it were read into one.
        return Concat({Str("Old"), List(), Str("30"), I32(kind), I16(0x7777), screen, screen});
    };
    struct Case {
        // Kinds 0 to 5 each set all the options: even kinds wait for all, 2 and 3 have single
        // entry, 4 and 5 have timeout type 1. So kind 3 gives 0, 1, 0, 0 and an empty start
        // condition. The kinds 6 and -1 are unknown.
        int kind;
        int startwaitforall, singleentry, singleentrycontinuation, timeouttype;
        const char* startcondition;
    };
    // The stage read into holds options that no kind has, which an unknown kind leaves.
    const Case cases[] = {
        {0, 1, 0, 0, 0, ""},           {1, 0, 0, 0, 0, ""},
        {2, 1, 1, 0, 0, ""},           {3, 0, 1, 0, 0, ""},
        {4, 1, 0, 0, 1, ""},           {5, 0, 0, 0, 1, ""},
        {6, 0, 1, 1, 2, "Period > 2"}, {-1, 0, 1, 1, 2, "Period > 2"},
    };
    for (const Case& c : cases) {
        // The stage is filled before the load with values that differ from what a known kind
        // gives, so an option the reader forgot to set would keep its old value and fail the
        // check.
        EEXStage stage;
        stage.startwaitforall = 0;
        stage.singleentry = 1;
        stage.singleentrycontinuation = 1;
        stage.timeouttype = timeoutNever;
        stage.SetStartCondition("Period > 2");
        // Version 16 stores no connectors, so this one must be gone after the load and not survive
        // from before.
        stage.m_connectors.Add(std::make_unique<EEXConnector>());
        LoadDocument(stage, Document(16, body(c.kind)));
        EXPECT_EQ(stage.m_name, "Old");
        EXPECT_EQ(stage.startwaitforall, c.startwaitforall) << c.kind;
        EXPECT_EQ(stage.singleentry, c.singleentry) << c.kind;
        EXPECT_EQ(stage.singleentrycontinuation, c.singleentrycontinuation) << c.kind;
        EXPECT_EQ(stage.timeouttype, c.timeouttype) << c.kind;
        EXPECT_EQ(stage.GetStartCondition(), c.startcondition) << c.kind;
        // An empty start condition has no parsed form and a filled one has. The expression on the
        // right tests whether the expected text has a first character.
        EXPECT_EQ(stage.GetParsedStartCondition() != nullptr, *c.startcondition != 0) << c.kind;
        EXPECT_EQ(stage.m_connectors.GetSize(), 0) << c.kind;
        // The bytes of the two screens are equal, so this flag can't come from the stream; it
        // follows from the screen's place in the stage.
        EXPECT_EQ(stage.m_activeScreen.m_isActiveScreen, 1);
        EXPECT_EQ(stage.m_waitingScreen.m_isActiveScreen, 0);
    }

    // From version 17 the options are stored; from version 42 the connectors.
    const Bytes screen = Concat({I16(1), I16(0), I16(0), List(), List()});
    // In stored order: timeout, wait for all, start condition, single entry, its continuation,
    // timeout type, and the two screens. The timeout type is the only int32 among the int16
    // options.
    const Bytes options =
        Concat({Str("30"), I16(0), Str("x > 1"), I16(1), I16(0), I32(2), screen, screen});
    EEXStage v41;
    LoadDocument(v41, Document(41, Concat({Str("New"), List(), options})));
    EXPECT_EQ(v41.GetStartCondition(), "x > 1");
    EXPECT_EQ(v41.timeouttype, timeoutNever);
    EEXStage v42;
    // Same stage with one list more after the programs, the empty connector list. Read with the
    // layout of version 41, the fields behind it would shift.
    LoadDocument(v42, Document(42, Concat({Str("New"), List(), List(), options})));
    // Comparing the stored forms covers all the stored fields at once: a stage without a connector
    // list equals one with an empty list.
    EXPECT_EQ(StoreNetwork(v42), StoreNetwork(v41));
}

// A stored timeout is first taken as an expression. If that fails, the text up to the closing ";"
// is tried, from behind the "=" if there is one; only blanks may follow the ";". If that fails
// too, the timeout becomes 99 and a message is shown.
TEST_F(ElementStorage, AStageTimeoutThatDoesNotParseIsRecoveredOrBecomes99)
{
    struct Case {
        const char* stored;
        const char* read;
        bool message;
    };
    // " 30" keeps the blank that follows the "=". "x = 30" fails for want of a ";", "x = ;"
    // because nothing is left between the two signs, and "x = 30; y = 1;" because a second
    // statement follows.
    const Case cases[] = {
        {"30", "30", false},
        {"Period * 10", "Period * 10", false},
        // The old assignment form gives the text between "=" and ";".
        {"x = 30;", " 30", false},
        {"x = 30; \t\r\n", " 30", false},
        {"30;", "30", false},
        {"x = 30; y = 1;", "99", true},
        {"x = ;", "99", true},
        {"a b", "99", true},
        {"x = 30", "99", true},
        {"", "99", true},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that a message from one case isn't counted in the next.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        // The other fields keep the defaults of CStageBytes, so only the timeout can cause a
        // message.
        CStageBytes stored;
        stored.timeout = c.stored;
        const auto stage = LoadRecordDocument<EEXStage>(Document(46, stored.Record()));
        EXPECT_EQ(stage->GetTimeout(), c.read) << c.stored;
        // A parsed timeout exists in each case, also after the fall back to 99.
        ASSERT_NE(stage->GetParsedTimeout(), nullptr) << c.stored;
        EXPECT_EQ(ui.m_shown, c.message ? Texts{"timout not readable; defined as 99"} : Texts{})
            << c.stored;
    }
}

// Three layouts in a row. Version 4 has no condition, and its table "subject" and the references
// in its text become "subjects". Version 5 has the same fields but is read as it stands. Version 6
// adds the condition before the program text.
TEST_F(ElementStorage, ProgramsOfTheFirstVersionsReadTheTableSubjects)
{
    struct Case {
        int version;
        Bytes fields;
        const char* table;
        const char* condition;
        const char* text;
    };
    const Case cases[] = {
        {4, Strs({"subject", "Seller", "x = subject.sum(Profit);"}), "subjects", "",
         "x = subjects.sum(Profit);"},
        {5, Strs({"subject", "Seller", "x = subject.sum(Profit);"}), "subject", "",
         "x = subject.sum(Profit);"},
        {6, Strs({"subject", "Seller", "x > 1", "x = subject.sum(Profit);"}), "subject", "x > 1",
         "x = subject.sum(Profit);"},
    };
    for (const Case& c : cases) {
        const auto program =
            LoadRecordDocument<EEXProgram>(Document(c.version, Record("EEXProgram", c.fields)));
        EXPECT_EQ(program->table, c.table) << c.version;
        EXPECT_EQ(program->ownervariable, "Seller") << c.version;
        EXPECT_EQ(program->GetCondition(), c.condition) << c.version;
        EXPECT_EQ(program->HasCondition(), *c.condition != 0) << c.version;
        EXPECT_EQ(program->GetProgramText(), c.text) << c.version;
        ASSERT_NE(program->GetParsedProgram(), nullptr) << c.version;
        // One statement shows that the text was really parsed; a text that fails gives a parsed
        // program of size 0.
        EXPECT_EQ(program->GetParsedProgram()->GetSize(), 1) << c.version;
    }
}

// The word gets its "s" only when a dot follows directly or after exactly one blank, tab, carriage
// return or line feed. That character is kept. With two blanks, or at the end of the text, nothing
// changes, so a plain variable named subject survives.
TEST(OldSubjectReferences, ATableReferenceToSubjectBecomesSubjects)
{
    // Only what follows the word is looked at, not what precedes it, so "mysubject.x" changes too.
    // "subjects.x" stays, as an "s" and not a dot follows "subject".
    const std::pair<const char*, const char*> cases[] = {
        {"x = subject.sum(Profit);", "x = subjects.sum(Profit);"},
        {"subject .x", "subjects .x"},
        {"subject\t.x", "subjects\t.x"},
        {"subject\r.x subject\n.y", "subjects\r.x subjects\n.y"},
        {"subject  .x", "subject  .x"},
        {"subjects.x", "subjects.x"},
        {"subject", "subject"},
        {"subject ", "subject "},
        {"subject = 1; x = subject;", "subject = 1; x = subject;"},
        {"mysubject.x", "mysubjects.x"},
        {"subject.subject.x", "subjects.subjects.x"},
        {"", ""},
    };
    for (const auto& [text, converted] : cases)
        EXPECT_EQ(ConvertOldSubjectReferences(text), converted) << text;
}

// Version 44 stores port and reconnection as texts. Version 43 stores both as integers, and a
// reconnection of 0 becomes the empty text while 12 becomes "12". Up to version 42 there is only
// the port number, with neither reconnection nor passive flag.
TEST_F(ElementStorage, ConnectorsOfEarlierVersionsReadTheirNumbersAsTexts)
{
    const Bytes head = Strs({"Market", "", "localhost"});
    const Bytes lists = Concat({List(), List()});
    struct Case {
        int version;
        Bytes fields;
        const char* port;
        const char* reconnect;
        int passive;
    };
    const Case cases[] = {
        {44, Concat({head, Strs({"7000", "5"}), I32(1), lists}), "7000", "5", 1},
        {43, Concat({head, I32(7000), I32(0), I32(1), lists}), "7000", "", 1},
        {43, Concat({head, I32(7000), I32(12), I32(0), lists}), "7000", "12", 0},
        {42, Concat({head, I32(-3), lists}), "-3", "", 0},
        {3, Concat({head, I32(7000), lists}), "7000", "", 0},
    };
    for (const Case& c : cases) {
        EEXConnector connector;
        // Set before the load so that the cases of versions 42 and 3, which store neither field,
        // prove that reading resets them to "" and 0 instead of leaving "9" and 1.
        connector.autoreconnectsecs = "9";
        connector.passive = 1;
        LoadDocument(connector, Document(c.version, c.fields));
        EXPECT_EQ(connector.port, c.port) << c.version;
        EXPECT_EQ(connector.autoreconnectsecs, c.reconnect) << c.version;
        EXPECT_EQ(connector.passive, c.passive) << c.version;
        EXPECT_EQ(connector.host, "localhost") << c.version;
    }
}

TEST_F(ElementStorage, CheckersBeforeVersion16HaveTheDefaultCaptions)
{
    EEXChecker checker;
    // Version 15 stores no captions. These values must be replaced by the defaults and not be
    // kept.
    checker.yesButtonStr = "Y";
    checker.noButtonStr = "N";
    LoadDocument(checker,
                 Document(15, Concat({Str("dropped"), Str("x > 1"), I32(7), Str("Too low")})));
    EXPECT_EQ(checker.GetCondition(), "x > 1");
    ASSERT_NE(checker.GetParsedCondition(), nullptr);
    // The integer is carried along unchanged, unlike the text at the start of the record, which is
    // read past and lost.
    EXPECT_EQ(checker.m_reservedFlag, 7);
    EXPECT_EQ(checker.message, "Too low");
    EXPECT_EQ(checker.yesButtonStr, "");
    EXPECT_EQ(checker.noButtonStr, "OK");
    // Stored again, the reserved text is empty.
    EXPECT_EQ(StoreNetwork(checker),
              Concat({Str(""), Str("x > 1"), I32(7), Strs({"Too low", "", "OK"})}));
}

// A text that fails to parse doesn't stop the load. The element comes back without a parsed form,
// or with an empty program, and the user sees nothing. The stage timeout, which does raise a
// message, is the exception and isn't damaged here.
TEST_F(ElementStorage, TextsThatDoNotParseAreReadWithoutMessage)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const auto program =
        LoadRecordDocument<EEXProgram>(Document(46, ProgramRecord("subjects", "", "x >", "x = ;")));
    EXPECT_FALSE(program->HasCondition());
    // A program always has a parsed form after this load, even for "x = ;": it exists but has no
    // statements, so callers can ask for its size.
    ASSERT_NE(program->GetParsedProgram(), nullptr);
    EXPECT_EQ(program->GetParsedProgram()->GetSize(), 0);
    const auto loader = LoadRecordDocument<EEXTableLoader>(
        Document(46, Record("EEXTableLoader", Strs({"x >", "", "", "", ""}))));
    EXPECT_FALSE(loader->HasCondition());

    // A checker parses its condition, also an empty one (which has no parsed form).
    for (const char* condition : {"", "x >"}) {
        const auto checker =
            LoadRecordDocument<EEXChecker>(Document(46, CheckerRecord(condition, 1, "", "", "OK")));
        EXPECT_EQ(checker->GetParsedCondition(), nullptr) << condition;
    }
    // The conditions of connectors, inlets, outlets and triggers hold when they are empty.
    const auto parsed = [](const CCalcExpression* e) { return e ? e->GetText() : "<null>"; };
    for (const char* condition : {"", "x >"}) {
        // Empty and broken conditions end differently: the empty one is parsed as TRUE, while "x
        // >" leaves null.
        const std::string expected = *condition ? "<null>" : "TRUE";
        // One record carries the condition three times, in the connector, its inlet and its
        // outlet, so a single load checks all three classes.
        const auto connector = LoadRecordDocument<EEXConnector>(Document(
            46, ConnectorRecord(
                    Concat({Strs({"C", condition, "", "1", ""}), I32(0),
                            List({Record("EEXConnectorIn",
                                         Concat({Strs({"", condition, "", ""}), List(), List()}))}),
                            List({Record("EEXConnectorOut",
                                         Concat({Strs({"", condition, "", ""}), List()}))})}))));
        EXPECT_EQ(parsed(connector->GetParsedCondition()), expected);
        const auto* inlet = dynamic_cast<EEXConnectorIn*>(connector->m_inlets.GetItem(0));
        const auto* outlet = dynamic_cast<EEXConnectorOut*>(connector->m_outlets.GetItem(0));
        // The lists give back base elements, and a failed cast would yield null; the test must
        // stop here before either pointer is used.
        ASSERT_TRUE(inlet && outlet);
        EXPECT_EQ(parsed(inlet->GetParsedCondition()), expected);
        EXPECT_EQ(parsed(outlet->GetParsedCondition()), expected);
        const auto trigger = LoadRecordDocument<EEXOnOffTrigger>(
            Document(46, Record("EEXOnOffTrigger",
                                Concat({Strs({"T", condition, ""}), I32(0), List(), List()}))));
        EXPECT_EQ(parsed(trigger->GetParsedCondition()), expected);
    }
    CStageBytes stage;
    stage.startcondition = "x >";
    const auto loadedStage = LoadRecordDocument<EEXStage>(Document(46, stage.Record()));
    // The text is kept although it has no parsed form, so the broken condition isn't lost when
    // read.
    EXPECT_EQ(loadedStage->GetStartCondition(), "x >");
    EXPECT_EQ(loadedStage->GetParsedStartCondition(), nullptr);
    EXPECT_EQ(ui.m_shown, Texts{});
}

// The list readers check the class of each member as it is read. A wrong one raises an archive
// exception with the cause badSchema, so no element ends up with a child of a kind its list can't
// hold.
TEST_F(ElementStorage, ListsWithAMemberOfAnotherKindAreRefused)
{
    const Bytes program = ProgramRecord("subjects", "", "", "");
    const Bytes checker = CheckerRecord("TRUE", 1, "", "", "OK");
    const Bytes box = Record("EEXWindow", CBoxPartBytes{}.Get());
    // The helpers fill all other fields with valid values, so that the list passed in is the only
    // reason for a refusal.
    const auto stageWith = [](const Bytes& programs, const Bytes& connectors) {
        CStageBytes stage;
        stage.programs = programs;
        stage.connectors = connectors;
        return stage.Record();
    };
    const auto connectorWith = [](const Bytes& inlets, const Bytes& outlets) {
        return ConnectorRecord(Concat({Strs({"C", "", "", "1", ""}), I32(0), inlets, outlets}));
    };
    const auto triggerWith = [](const Bytes& checkers, const Bytes& programs) {
        return Record("EEXOnOffTrigger", Concat({Strs({"T", "", ""}), I32(0), checkers, programs}));
    };
    // The first case puts a valid program before the checker, so the refusal has to come at the
    // second member. CRole is a class of another sort: it fails because it isn't a tree element at
    // all. The last case has a plain EEXWindow, since being a box is not enough for a slide.
    const std::pair<const char*, Bytes> cases[] = {
        {"a checker among the programs", stageWith(List({program, checker}), List())},
        {"a null program", stageWith(List({Null()}), List())},
        {"an unknown class", stageWith(List({Record("EEXNoSuchProgram", {})}), List())},
        {"a program that is no element",
         stageWith(List({Record("CRole", Strs({"S", ""}))}), List())},
        {"a stage among the connectors", stageWith(List(), List({CStageBytes{}.Record()}))},
        {"an outlet among the inlets",
         connectorWith(List({Record("EEXConnectorOut", Concat({Strs({"", "", "", ""}), List()}))}),
                       List())},
        {"a checker among an inlet's items",
         connectorWith(List({Record("EEXConnectorIn",
                                    Concat({Strs({"", "", "", ""}), List({checker}), List()}))}),
                       List())},
        {"a program among a trigger's checkers", triggerWith(List({program}), List())},
        {"a checker among a trigger's programs", triggerWith(List(), List({checker}))},
        {"a box in a slide sequence",
         Record("EEXSlideSequence", Concat({Strs({"", "", "", "", "", ""}), List({box})}))},
        {"a plain box in a slide", Record("EEXSlide", Concat({Strs({"", "", ""}), List({box})}))},
    };
    for (const auto& [name, record] : cases)
        EXPECT_EQ(CauseOfLoadingRecord(Document(46, record)), CArchiveException::badSchema) << name;
    // Counts that cannot be are refused too.
    for (const int32_t count : {-1, int32_t(0x80000000), 0x7FFFFFFF})
        EXPECT_NE(CauseOfLoadingRecord(Document(46, stageWith(I32(count), List()))), -1) << count;
}
