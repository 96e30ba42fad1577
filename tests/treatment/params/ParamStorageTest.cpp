// The stored form of a treatment's parameters: byte fixtures written from the layouts, streams of
// earlier versions, the network form, and damaged streams.

#include "treatment/storage/ElementBytes.h"
#include "GrowingTreatment.h"
#include "ParamTestSupport.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"

#include <functional>

namespace {

// A screen without boxes and checkers as a document of version v stores it.
Bytes EmptyScreenBody(int version, int usesbg = 1)
{
    // The flag comes first, then two words that exist only from version 24 on, then the list of
    // boxes, and from version 3 on the list of checkers. A version 2 screen is therefore just the
    // flag and one empty list.
    Bytes b = I16(usesbg);
    if (version >= 24)
        b = Concat({b, I16(0), I16(0)});
    b = Concat({b, List()});
    if (version >= 3)
        b = Concat({b, List()});
    return b;
}

// The background "Background" with 4 subjects, 2 groups, 1 practice and 3 actual periods, the
// amounts 1.1, 2.5 and 0.3, the start-of-period time "StartTime", noAutoscope set,
// firstBoxesOnTop clear, its own bankruptcy texts, the given table declarations, no programs,
// connectors or stages and two empty screens, as a document of version v stores it (the fields
// a version lacks left out, the fields it has and later versions dropped filled in).
Bytes BackgroundBody(int version, const Bytes& declarations, int word1 = 5, int word2 = 9)
{
    // The order of the counts is subjects, groups, practice periods, actual periods. They are four
    // different numbers, so a reader that swaps two of them is noticed.
    Bytes b = Concat({Str("Background"), I32(4), I32(2), I32(1), I32(3)});
    // Up to version 21 the amounts take four bytes each, later eight. A wrong choice of width
    // would shift all the fields that follow.
    if (version <= 21)
        b = Concat({b, F32(1.1f), F32(2.5f), F32(0.3f)});
    else
        b = Concat({b, F64(1.1), F64(2.5), F64(0.3)});
    if (version >= 39)
        b = Concat({b, Str("StartTime")});
    if (version >= 31)
        b = Concat({b, I32(1)});
    // These two numbers exist only in versions 31 to 40 and reach no field. They are not 0, so a
    // reader that fails to step over them takes 77 for the next field.
    if (version >= 31 && version <= 40)
        b = Concat({b, I32(77), I32(88)});
    if (version >= 35)
        b = Concat({b, I32(0)});
    // Version 11 brought the bankruptcy texts. The older block has another shape and its values
    // are not carried over: a background read from it has the English default texts.
    if (version >= 11)
        b = Concat({b, RulesBody(kOwnRules, word1, word2)});
    else
        b = Concat({b, I32(1), I32(2), Str("old"), I32(3), I16(1), I16(2), I16(3), I16(4), I16(5)});
    // The list after the declarations is the programs. The connectors follow it only from version
    // 42 on.
    b = Concat({b, declarations, List()});
    if (version >= 42)
        b = Concat({b, List()});
    // The active screen comes before the waiting screen, and the stages close the background. Both
    // screens have the same bytes, so only their position tells them apart.
    return Concat({b, EmptyScreenBody(version), EmptyScreenBody(version), List()});
}

// The order of the texts must stay that of kOwnRules and kEnglishRules, because the tests compare
// the whole lists.
Texts RulesTexts(const EEXBancruptRules& r)
{
    return {r.showupfeeawaytext, r.showupfeeawayyestext, r.showupfeeawaynotext, r.moneyawaytext,
            r.moneyawayyestext,  r.moneyawaynotext,      r.bancruptwaittext};
}

Texts TableNames(const CGenParam& background)
{
    Texts names;
    // The cast is unchecked and relies on the list holding nothing but table declarations. Reading
    // keeps that rule by refusing other classes and null entries, as the damaged treatments below
    // show.
    for (int i = 0; i < background.m_tables.GetSize(); ++i)
        names.push_back(static_cast<EEXDatabaseInfo*>(background.m_tables.GetItem(i))->m_name);
    return names;
}

Bytes CellRecord(const std::string& name, int group, const std::string& program)
{
    // The group stands between the two texts. A cell without a program still stores an empty text,
    // so the three fields are present in each record.
    return Record("CSubjectParam", Concat({Str(name), I32(group), Str(program)}));
}

// The background of the stored treatment: the defaults with no declarations and empty screens.
Bytes PlainBackgroundBody(int subjects, int practice, int actual)
{
    // This is the version 46 layout, so the amounts are eight bytes wide, the two dropped numbers
    // are absent and three lists stand before the screens. It must match what StoredTreatment()
    // stores, byte for byte.
    return Concat({Str(""), I32(subjects), I32(1), I32(practice), I32(actual), F64(1.0), F64(0.0),
                   F64(0.0), Str(""), I32(0), I32(0), RulesBody(kEnglishRules), List(), List(),
                   List(), EmptyScreenBody(46), EmptyScreenBody(46), List()});
}

// The pieces of the stored treatment of StoredTreatment(), to be put together again, possibly
// damaged.
struct TreatmentPieces {
    // Subjects, practice periods and actual periods of the table itself. The background repeats
    // these numbers as the size it asks for. Here both say 2, 1 and 1, which gives 1 + 1 = 2 rows
    // and 2 columns.
    Bytes counts = Concat({I32(2), I32(1), I32(1)});
    Bytes background = PlainBackgroundBody(2, 1, 1);
    // The list starts with its count, one entry for each row of the table. Practice periods come
    // first, so "Trial 1" belongs to row 0 and "1" to row 1.
    Bytes periods = Concat(
        {I32(2), Record("CPeriodParam", Concat({Str("Trial 1"), Str("Think"), Str("a = 1;")})),
         Record("CPeriodParam", Concat({Str("1"), Str(""), Str("")}))});
    Bytes roles = Concat({I32(2), Record("CRole", Concat({Str("S 1"), Str("")})),
                          Record("CRole", Concat({Str("S 2"), Str("x = 2;")}))});
    // Rows, columns and their product 2 * 2 = 4, then the cells row by row. The last record is row
    // 1, column 1, the cell that StoredTreatment() sets.
    Bytes table = Concat({I32(2), I32(2), I32(4), CellRecord("", 1, ""), CellRecord("", 1, ""),
                          CellRecord("", 1, ""), CellRecord("b", 2, "y = 1;")});

    // A test replaces single pieces and leaves the others as they are, so a failure to read comes
    // from the replaced piece or from its disagreement with the rest.
    Bytes Body() const { return Concat({counts, background, periods, roles, table}); }
};

// A treatment of 2 subjects, one practice and one actual period, whose background holds no
// declarations and empty screens.
CGameParam StoredTreatment()
{
    CGameParam treatment;
    CGenParam& background = treatment.GetGenParam();
    background.m_tables.DeleteAll();
    background.m_activeScreen.RemoveAllBoxes();
    background.m_waitingScreen.RemoveAllBoxes();
    // The counts must be set before AdjustParamTable(), which creates the rows, columns, periods
    // and roles for them. Without that call role 1 and cell (1, 1), used below, would not exist.
    background.numsubjects = 2;
    background.numpracticeperiods = 1;
    treatment.AdjustParamTable();
    treatment.GetPeriodParams().GetAt(0)->m_prompt = "Think";
    treatment.GetPeriodParams().GetAt(0)->SetProgram("a = 1;");
    treatment.GetRoles().GetAt(1)->SetProgram("x = 2;");
    CSubjectParam cell;
    cell.SetName("b");
    cell.SetGroup(2);
    cell.SetProgram("y = 1;");
    // The table keeps a copy, so the local cell may go out of scope.
    treatment.GetParamTable().SetCell(1, 1, cell);
    return treatment;
}

class ParamStorage : public TreatmentRecordTest {
protected:
    // Reading the body into the treatment fails as too large, and leaves a new treatment.
    static void ExpectTooLarge(CGameParam& treatment, const Bytes& body, const char* name)
    {
        // An exception of another type is not caught here and fails the calling test. The cause
        // alone would not do, since many kinds of damage give badSchema; the text in m_strFileName
        // singles out the size limit.
        try {
            CMemoryStream stream(Document(46, body));
            CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
            treatment.Serialize(ar);
            ADD_FAILURE() << name << " is read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << name;
            EXPECT_EQ(e.m_strFileName, "parameter table too large") << name;
        }
        // The stored form stands in for a comparison of all fields. Callers pass a treatment with
        // contents of its own, so anything that survives the failed read shows up as a difference.
        EXPECT_EQ(StoreNetwork(treatment), StoreNetwork(*std::make_unique<CGameParam>())) << name;
    }
};
}  // namespace

TEST_F(ParamStorage, ParameterRecordsFollowTheirLayouts)
{
    struct Case {
        const char* name;
        std::function<EEXObject*()> make;
        Bytes record;
    };
    // Each entry pairs a way to build an object with the record expected for it, written by hand.
    // The same bytes are then used in both directions, so storing and loading cannot agree on a
    // wrong layout unnoticed.
    const Case cases[] = {
        {"period",
         [] {
             auto* period = new CPeriodParam;
             period->SetName("Trial 1");
             period->m_prompt = "Go";
             period->SetProgram("x = 1;");
             return period;
         },
         Record("CPeriodParam", Concat({Str("Trial 1"), Str("Go"), Str("x = 1;")}))},
        {"role",
         [] {
             auto* role = new CRole;
             role->SetName("S 2");
             role->SetProgram("y = 2;");
             return role;
         },
         Record("CRole", Concat({Str("S 2"), Str("y = 2;")}))},
        {"cell",
         [] {
             auto* cell = new CSubjectParam;
             cell->SetName("seller");
             cell->SetGroup(-3);
             return cell;
         },
         Record("CSubjectParam", Concat({Str("seller"), I32(-3), Str("")}))},
        {"plain parameter",
         [] {
             auto* param = new CParam;
             param->SetName("p");
             return param;
         },
         Record("CParam", Str("p"))},
    };
    for (const Case& c : cases) {
        // make() returns a raw pointer from new, and this pointer takes ownership of it.
        std::unique_ptr<EEXObject> object(c.make());
        EXPECT_EQ(StoreRecord(*object), c.record) << c.name;
        std::unique_ptr<EEXObject> loaded = LoadRecord<EEXObject>(c.record);
        // Loading goes through the base class, so the class name inside the record decides what is
        // created. Storing the result again shows that no field was lost.
        EXPECT_EQ(StoreRecord(*loaded), c.record) << c.name;
        // A document holds the same record after its version.
        CMemoryStream stream;
        {
            // The block ends the archive before the bytes are compared, because an archive may
            // hold back bytes that its stream does not have yet.
            CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
            StoreObject(ar, object.get());
        }
        EXPECT_EQ(stream.Data(), Document(46, c.record)) << c.name;
    }
    // A record holds only the text of a program. The parsed form is built while reading, and "x =
    // 1;" gives one statement.
    const auto period = LoadRecord<CPeriodParam>(cases[0].record);
    ASSERT_NE(period->GetParsedProgram(), nullptr);
    EXPECT_EQ(period->GetParsedProgram()->GetSize(), 1);
}

TEST_F(ParamStorage, RolesOfEarlierVersionsCarryFieldsThatAreDropped)
{
    // From version 41 on a role is its name and its program. Versions 16 to 40 have a number and a
    // text in between, and versions up to 15 have a second text as well.
    const Bytes newest = Concat({Str("S 1"), Str("r = 1;")});
    const Bytes before41 = Concat({Str("S 1"), I32(7), Str("old"), Str("r = 1;")});
    const Bytes before16 = Concat({Str("S 1"), I32(7), Str("old"), Str("older"), Str("r = 1;")});
    const std::pair<int, Bytes> cases[] = {{46, newest},   {41, newest},   {40, before41},
                                           {16, before41}, {15, before16}, {2, before16}};
    // The versions stand on both sides of each change: 41 and 40, 16 and 15. Whatever the version
    // read, the role stores the newest form again, without the dropped fields.
    for (const auto& [version, body] : cases) {
        CRole role;
        LoadDocument(role, Document(version, body));
        EXPECT_EQ(role.GetName(), "S 1") << version;
        EXPECT_EQ(role.GetProgram(), "r = 1;") << version;
        EXPECT_NE(role.GetParsedProgram(), nullptr) << version;
        EXPECT_EQ(StoreNetwork(role), newest) << version;
    }
}

TEST_F(ParamStorage, ProgramsThatDoNotParseAreReadWithoutMessage)
{
    CRecordingMessageUi ui;
    // While this object lives, messages go to the recorder, which makes the final check for no
    // shown message possible.
    CScopedMessageUi scope(ui);
    for (const char* className : {"CPeriodParam", "CRole", "CSubjectParam"}) {
        // The three classes differ in what stands between name and program: a prompt for periods,
        // nothing for roles, a group number for cells.
        const Bytes fields =
            std::string(className) == "CPeriodParam" ? Concat({Str("n"), Str(""), Str("x = ;")})
            : std::string(className) == "CRole"      ? Concat({Str("n"), Str("x = ;")})
                                                     : Concat({Str("n"), I32(1), Str("x = ;")});
        const auto param = LoadRecord<CProgramParam>(Record(className, fields));
        // The text must survive even if it does not parse, or reading and storing a treatment
        // would lose what its author typed. A null parsed program is the only sign of the failure,
        // so users of GetParsedProgram() have to expect it.
        EXPECT_EQ(param->GetProgram(), "x = ;") << className;
        EXPECT_EQ(param->GetParsedProgram(), nullptr) << className;
    }
    EXPECT_TRUE(ui.m_shown.empty());
}

TEST_F(ParamStorage, BancruptRulesSkipTheirReservedWords)
{
    EEXBancruptRules rules;
    EXPECT_EQ(StoreNetwork(rules), RulesBody(kEnglishRules));
    EXPECT_EQ(StoreDocument(rules), Document(46, RulesBody(kEnglishRules)));
    // The layout of the rules themselves does not depend on the version. The two reserved words
    // hold 0xFFFF and 1 here and must not turn up in any text.
    for (int version : {46, 11, 2}) {
        EEXBancruptRules loaded;
        LoadDocument(loaded, Document(version, RulesBody(kOwnRules, 0xFFFF, 1)));
        EXPECT_EQ(RulesTexts(loaded), kOwnRules) << version;
    }
}

TEST_F(ParamStorage, ParamTableStoresItsCellsRowByRow)
{
    // Rows come first, then columns. Position (0, 1) is left unset on purpose, and the cell object
    // is changed between the calls: the first stored cell keeps group 3, which shows that
    // SetCell() copies.
    CParamTable table(2, 2);
    CSubjectParam cell;
    cell.SetGroup(3);
    table.SetCell(0, 0, cell);
    cell.SetGroup(4);
    cell.SetName("x");
    table.SetCell(1, 0, cell);
    table.SetCell(1, 1, cell);
    const Bytes body = Concat({I32(2),
                               I32(2),
                               I32(4),
                               CellRecord("", 3, ""),
                               {0x01},
                               CellRecord("x", 4, ""),
                               CellRecord("x", 4, "")});
    // The unset position is written as the single byte of a null object and still counts, so the
    // count stays 4.
    EXPECT_EQ(StoreNetwork(table), body);
    EXPECT_EQ(StoreDocument(table), Document(46, body));

    // The empty position reads as a default cell.
    CParamTable loaded;
    LoadDocument(loaded, Document(46, body));
    // Groups() gives one text per row. The 1 in "3 1" is the default group of the cell that
    // replaced the null object.
    EXPECT_EQ(Groups(loaded), (Texts{"3 1", "4 4"}));
    ASSERT_NE(loaded.GetCell(0, 1), nullptr);
    EXPECT_EQ(loaded.GetCell(0, 1)->GetName(), "");
    EXPECT_EQ(loaded.GetCell(1, 0)->GetName(), "x");

    // Rows, columns and the count of cells must agree, within the limits.
    const Bytes damaged[] = {
        Concat({I32(2), I32(2), I32(3), CellRecord("", 1, ""), CellRecord("", 1, ""),
                CellRecord("", 1, "")}),
        Concat({I32(1), I32(1), I32(2), CellRecord("", 1, ""), CellRecord("", 1, "")}),
        Concat({I32(-1), I32(0), I32(0)}),
        Concat({I32(0), I32(-1), I32(0)}),
        Concat({I32(-1), I32(-1), I32(1), CellRecord("", 1, "")}),
        Concat({I32(0), I32(0), I32(-1)}),
        Concat({I32(70000), I32(1), I32(70000)}),
        Concat({I32(2048), I32(2048), I32(2048 * 2048)}),
        Concat({I32(65536), I32(65536), I32(0)}),
        Concat({I32(1), I32(1), I32(1), Record("CRole", Concat({Str("S 1"), Str("")}))}),
        Concat({I32(1), I32(1), I32(1), Record("CNoSuchCell", {})}),
    };
    // Some entries pass a plain product check and must fail on the limits: -1 * -1 is 1, 70000 * 1
    // matches its count, and 65536 * 65536 is 2^32, which wraps to the stored count 0 in 32 bits.
    // A check of the product has to be wider than 32 bits and come with limits on each side.
    for (size_t i = 0; i < std::size(damaged); ++i) {
        CParamTable target(1, 1);
        // The target starts with one cell, so the two checks for size 0 prove that a failed read
        // empties the table instead of keeping its old or half-read contents.
        target.SetCell(0, 0, CSubjectParam());
        EXPECT_EQ(CauseOfLoadingDocument(target, Document(46, damaged[i])),
                  CArchiveException::badSchema)
            << i;
        EXPECT_EQ(target.GetRows(), 0) << i;
        EXPECT_EQ(target.GetColumns(), 0) << i;
    }
}

TEST_F(ParamStorage, BackgroundNewestLayoutInADocumentAndOnTheNetwork)
{
    CGenParam background = Background();
    // The reserved words are given as 0 because the body is compared with stored bytes, and
    // storing writes zeros there. The defaults 5 and 9 of BackgroundBody() suit only bodies that
    // are read.
    const Bytes body = BackgroundBody(46, List(), 0, 0);
    EXPECT_EQ(StoreDocument(background), Document(46, body));
    EXPECT_EQ(StoreNetwork(background), body);

    CGenParam fromDocument;
    LoadDocument(fromDocument, Document(46, body));
    EXPECT_EQ(StoreDocument(fromDocument), Document(46, body));
    CGenParam fromNetwork;
    LoadFields(fromNetwork, body);
    EXPECT_EQ(StoreNetwork(fromNetwork), body);
    EXPECT_EQ(fromNetwork.GetName(), "Background");
    // The stored bytes of the two screens are equal, so this flag cannot come from the stream. It
    // follows from the place a screen has in the background.
    EXPECT_EQ(fromNetwork.m_activeScreen.m_isActiveScreen, 1);
    EXPECT_EQ(fromNetwork.m_waitingScreen.m_isActiveScreen, 0);
    // Read, the background is numbered again: its two screens are its only elements.
    ASSERT_EQ(fromNetwork.GetElementIndex().GetSize(), 2);
    // The index must point at the screens inside this very object. Pointers to other copies of the
    // screens would be wrong even if the contents were equal.
    EXPECT_EQ(fromNetwork.GetElementIndex().GetItem(0), &fromNetwork.m_activeScreen);
    EXPECT_EQ(fromNetwork.GetElementIndex().GetItem(1), &fromNetwork.m_waitingScreen);

    // As the record a client receives.
    const Bytes record = Record("CGenParam", body);
    EXPECT_EQ(StoreRecord(background), record);
    EXPECT_EQ(StoreRecord(*LoadRecord<CGenParam>(record)), record);
}

TEST_F(ParamStorage, BackgroundsOfEarlierVersionsGiveTheirValues)
{
    const Bytes noDeclarations = List();
    const Bytes names = TextList({"globals", "subject", "prices"});
    // For each version at which BackgroundBody() or an expected value changes, the list has a
    // version on either side: 42 and 41, 35 and 34, 22 and 21, 5 and 3, and so on. A new change of
    // the layout needs such a pair too.
    for (int version :
         {46, 44, 42, 41, 40, 39, 38, 35, 34, 31, 30, 22, 21, 18, 17, 15, 14, 11, 10, 5, 3, 1}) {
        // Before version 15 the tables are a plain list of names. From then on they are
        // declaration records, for which an empty list is enough here.
        const Bytes declarations = version >= 15 ? noDeclarations : names;
        CGenParam background;
        LoadDocument(background, Document(version, BackgroundBody(version, declarations)));
        EXPECT_EQ(background.GetName(), "Background") << version;
        EXPECT_EQ(background.numsubjects, 4) << version;
        EXPECT_EQ(background.numgroups, 2) << version;
        EXPECT_EQ(background.numpracticeperiods, 1) << version;
        EXPECT_EQ(background.numactualperiods, 3) << version;
        // Single-precision amounts are rounded at their seventh digit.
        const auto amount = [&](float single, double value) {
            // The number 1.1f is about 1.1000000238 as a double. Widening alone would keep that
            // error and miss the bound of 1e-15 checked below; rounding gives back 1.1.
            return version <= 21 ? RoundFloatToDouble(single) : value;
        };
        EXPECT_EQ(background.exchangerate, amount(1.1f, 1.1)) << version;
        EXPECT_EQ(background.startendowment, amount(2.5f, 2.5)) << version;
        EXPECT_EQ(background.showupfee, amount(0.3f, 0.3)) << version;
        EXPECT_NEAR(background.exchangerate, 1.1, 1e-15) << version;
        EXPECT_NEAR(background.showupfee, 0.3, 1e-15) << version;
        EXPECT_EQ(background.startofperiodtime, version >= 39 ? "StartTime" : "") << version;
        EXPECT_EQ(background.noAutoscope, version >= 31 ? 1 : 0) << version;
        // The field is stored from version 35 on, and the body holds 0 there. For versions 18 to
        // 34 the reader supplies 1 from the version alone, and for older ones 0.
        EXPECT_EQ(background.firstBoxesOnTop, version >= 18 && version <= 34 ? 1 : 0) << version;
        EXPECT_EQ(RulesTexts(background.m_bancruptRules), version >= 11 ? kOwnRules : kEnglishRules)
            << version;
        // The names are taken as they are from version 5 on. Before that "subject" becomes
        // "subjects", while a name such as "prices" stays.
        const Texts tables = version >= 15  ? Texts{}
                             : version >= 5 ? Texts{"globals", "subject", "prices"}
                                            : Texts{"globals", "subjects", "prices"};
        EXPECT_EQ(TableNames(background), tables) << version;
        EXPECT_EQ(background.m_activeScreen.m_isActiveScreen, 1) << version;
        EXPECT_EQ(background.m_waitingScreen.m_isActiveScreen, 0) << version;
        // Stored again, it is the newest layout.
        CGenParam expected = Background();
        expected.exchangerate = background.exchangerate;
        expected.startendowment = background.startendowment;
        expected.showupfee = background.showupfee;
        expected.startofperiodtime = background.startofperiodtime;
        expected.noAutoscope = background.noAutoscope;
        expected.firstBoxesOnTop = background.firstBoxesOnTop;
        expected.m_bancruptRules = background.m_bancruptRules;
        expected.m_tables = background.m_tables;
        EXPECT_EQ(StoreNetwork(background), StoreNetwork(expected)) << version;
    }
}

TEST_F(ParamStorage, TableNamesOfTheFirstVersionsAreMended)
{
    // A list of exactly two names gives the four standard tables, whatever the names are, as the
    // pair "a" and "b" shows. With one or three names only "subject" is changed and nothing is
    // added, and an empty list stays empty.
    const std::pair<Texts, Texts> cases[] = {
        {{"globals", "subject"}, {"globals", "subjects", "contracts", "summary"}},
        {{"a", "b"}, {"globals", "subjects", "contracts", "summary"}},
        {{"globals", "subject", "summary"}, {"globals", "subjects", "summary"}},
        {{"subject"}, {"subjects"}},
        {{}, {}},
    };
    for (const auto& [stored, read] : cases) {
        CGenParam background;
        LoadDocument(background, Document(4, BackgroundBody(4, TextList(stored))));
        EXPECT_EQ(TableNames(background), read);
        // Each name is declared with the properties of its standard table.
        for (int i = 0; i < background.m_tables.GetSize(); ++i) {
            const auto* table = static_cast<EEXDatabaseInfo*>(background.m_tables.GetItem(i));
            EXPECT_EQ(table->m_isStandard, 1) << table->m_name;
        }
    }
    // Version 14 still stores names but is past the versions that are mended, so the same two
    // names are kept unchanged.
    CGenParam later;
    LoadDocument(later, Document(14, BackgroundBody(14, TextList({"globals", "subject"}))));
    EXPECT_EQ(TableNames(later), (Texts{"globals", "subject"}));
}

TEST_F(ParamStorage, TreatmentStoresItsCountsBackgroundPeriodsRolesAndTable)
{
    CGameParam treatment = StoredTreatment();
    const Bytes body = TreatmentPieces().Body();
    EXPECT_EQ(StoreDocument(treatment), Document(46, body));
    EXPECT_EQ(StoreNetwork(treatment), body);

    // The network form is the body alone, while a document puts its version before it. The fields
    // are the same, so one body serves both ways of loading.
    for (const bool network : {false, true}) {
        CGameParam loaded;
        if (network)
            LoadFields(loaded, body);
        else
            LoadDocument(loaded, Document(46, body));
        EXPECT_EQ(StoreNetwork(loaded), body) << network;
        EXPECT_EQ(PeriodNames(loaded), (Texts{"Trial 1", "1"}));
        EXPECT_EQ(RoleNames(loaded), (Texts{"S 1", "S 2"}));
        EXPECT_EQ(Groups(loaded.GetParamTable()), (Texts{"1 1", "1 2"}));
        EXPECT_EQ(loaded.GetPeriodParams().GetAt(0)->m_prompt, "Think");
        // The texts are all that is stored, so a parsed program here means that reading parsed it.
        // ASSERT stops the test before a null pointer could be used.
        ASSERT_NE(loaded.GetPeriodParams().GetAt(0)->GetParsedProgram(), nullptr);
        ASSERT_NE(loaded.GetParamTable().GetCell(1, 1)->GetParsedProgram(), nullptr);
        EXPECT_EQ(loaded.GetParamTable().GetCell(1, 1)->GetName(), "b");
        EXPECT_EQ(loaded.GetRoles().GetAt(1)->GetProgram(), "x = 2;");
    }
}

TEST_F(ParamStorage, TreatmentOfVersionThreeReadsEveryOldForm)
{
    // The stored table is one subject, no practice period and one actual period. An entry for a
    // subject stands between the counts and the background in this version, and the records carry
    // the older class names.
    const Bytes body = Concat({
        I32(1),
        I32(0),
        I32(1),
        // The old subject entry.
        Str("old subject"),
        Str("x"),
        I32(5),
        Str("p = 1;"),
        BackgroundBody(3, TextList({"globals", "subject"})),
        I32(1),
        Record("CPGXPeriodParam", Concat({Str("1"), Str("go"), Str("")})),
        I32(1),
        Record("CPGXRole", Concat({Str("S 1"), I32(7), Str("old"), Str("older"), Str("r = 1;")})),
        I32(1),
        I32(1),
        I32(1),
        Record("CPGXSubjectParam", Concat({Str(""), I32(3), Str("")})),
    });
    CGameParam treatment;
    LoadDocument(treatment, Document(3, body));
    // The table is brought to the background's 4 subjects, 1 practice and 3 actual periods.
    EXPECT_EQ(treatment.GetNumTableSubjects(), 4);
    EXPECT_EQ(treatment.GetNumTablePracticePeriods(), 1);
    EXPECT_EQ(treatment.GetNumTableActualPeriods(), 3);
    EXPECT_EQ(RoleNames(treatment), (Texts{"S 1", "S 2", "S 3", "S 4"}));
    EXPECT_EQ(treatment.GetRoles().GetAt(0)->GetProgram(), "r = 1;");
    // The practice period that the table lacked is put in front, so the stored period "1" moves
    // from index 0 to 1 and takes its prompt along. Periods "2" and "3" are added at the end.
    EXPECT_EQ(PeriodNames(treatment), (Texts{"Trial 1", "1", "2", "3"}));
    EXPECT_EQ(treatment.GetPeriodParams().GetAt(1)->m_prompt, "go");
    // The new practice row has default cells with group 1. The stored cell with group 3 is copied
    // to the right for the new subjects and downwards for the new actual periods.
    EXPECT_EQ(Groups(treatment.GetParamTable()),
              (Texts{"1 1 1 1", "3 3 3 3", "3 3 3 3", "3 3 3 3"}));
    EXPECT_EQ(TableNames(treatment.GetGenParam()),
              (Texts{"globals", "subjects", "contracts", "summary"}));
    EXPECT_EQ(RulesTexts(treatment.GetGenParam().m_bancruptRules), kEnglishRules);
}

TEST_F(ParamStorage, StoredCountsThatDifferFromTheBackgroundAreResized)
{
    // Read: the stored table has one subject and one actual period, the background asks for 2
    // and 3.
    TreatmentPieces pieces;
    // The counts must describe the stored table, not the wanted size: 1 subject and 0 + 1 periods
    // fit the 1 x 1 table below. Only then does the reader enlarge it to the 2 and 3 of the
    // background, copying the cell with group 6.
    pieces.counts = Concat({I32(1), I32(0), I32(1)});
    pieces.background = PlainBackgroundBody(2, 0, 3);
    pieces.periods = Concat({I32(1), Record("CPeriodParam", Concat({Str("1"), Str(""), Str("")}))});
    pieces.roles = Concat({I32(1), Record("CRole", Concat({Str("S 1"), Str("")}))});
    pieces.table = Concat({I32(1), I32(1), I32(1), CellRecord("", 6, "")});
    CGameParam loaded;
    LoadDocument(loaded, Document(46, pieces.Body()));
    EXPECT_EQ(Groups(loaded.GetParamTable()), (Texts{"6 6", "6 6", "6 6"}));
    EXPECT_EQ(PeriodNames(loaded), (Texts{"1", "2", "3"}));
    EXPECT_EQ(RoleNames(loaded), (Texts{"S 1", "S 2"}));

    // Written: the stored counts are the table's; the table is resized afterwards.
    CGameParam treatment = StoredTreatment();
    // AdjustParamTable() is left out on purpose, so the background asks for 2 actual periods while
    // the table still has 1.
    treatment.GetGenParam().numactualperiods = 2;
    const Bytes stored = StoreNetwork(treatment);
    // Three counts of 4 bytes each make the first 12 bytes of the network form. They still say 1
    // actual period. Storing has a side effect, though: afterwards the treatment in memory has the
    // third period.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 12), Concat({I32(2), I32(1), I32(1)}));
    EXPECT_EQ(PeriodNames(treatment), (Texts{"Trial 1", "1", "2"}));
}

TEST_F(ParamStorage, ATableGrowsOnReadingOnlyWithinTheMemoryBound)
{
    const CGameParam programs = TwoPeriodsOfOneSubject();
    // One practice period with a 64 KiB prompt, which new practice periods copy.
    CGameParam prompt;
    prompt.GetGenParam().numpracticeperiods = 1;
    prompt.AdjustParamTable();
    prompt.GetPeriodParams().GetAt(0)->m_prompt = std::string(65536, 'p');
    // A cell with a 4 KiB name, which new cells copy.
    CGameParam name;
    CSubjectParam named;
    named.SetName(std::string(4096, 'n'));
    name.GetParamTable().SetCell(0, 0, named);
    const struct {
        const char* name;
        Bytes body;
        int rows;  // 0: refused
        int columns;
    } cases[] = {
        {"16 subjects x 65,536 periods", BodyAskingFor(programs, 16, 0, 65536), 0, 0},
        {"65,536 subjects x 16 periods", BodyAskingFor(programs, 65536, 0, 16), 0, 0},
        {"an open number x 65,536 periods", BodyAskingFor(programs, -1, 0, 65536), 65536, 1},
        {"16 subjects x 4,096 periods", BodyAskingFor(programs, 16, 0, 4096), 4096, 16},
        {"1,100 practice periods copying the prompt", BodyAskingFor(prompt, 1, 1100, 1), 0, 0},
        {"10 practice periods copying it", BodyAskingFor(prompt, 1, 10, 1), 11, 1},
        {"16,384 cells copying the name", BodyAskingFor(name, 16, 0, 1024), 0, 0},
        {"256 cells copying it", BodyAskingFor(name, 16, 0, 16), 16, 16},
    };
    // Both 16 x 65,536 and its mirror image ask for 1,048,576 cells and are refused, while 16 x
    // 4,096 = 65,536 cells pass. A subject count of -1 leaves the one stored column. Copied texts
    // count too: 1,100 prompts of 64 KiB are about 69 MiB and 16,384 names of 4 KiB are 64 MiB,
    // although those tables have few cells.
    for (const auto& c : cases) {
        CGameParam treatment = StoredTreatment();
        if (c.rows == 0) {
            ExpectTooLarge(treatment, c.body, c.name);
            continue;
        }
        // A read that succeeds must replace the earlier contents completely. The rows are practice
        // and actual periods together, as in 10 + 1 = 11.
        LoadDocument(treatment, Document(46, c.body));
        EXPECT_EQ(treatment.GetParamTable().GetRows(), c.rows) << c.name;
        EXPECT_EQ(treatment.GetParamTable().GetColumns(), c.columns) << c.name;
    }
}

// Every period and cell writes its program text again when the treatment is stored, however many
// share one parse in memory: a treatment whose stored texts would pass their bound is neither
// read nor written.
TEST_F(ParamStorage, StoredTextsStayWithinTheirBound)
{
    // A cell whose program of 20,400 characters every new cell below it copies (the period's
    // program stays with its period).
    std::string program;
    // The added piece is 8 characters long, so the loop ends at exactly 20,400 after 2,550 rounds.
    while (program.size() < 20400)
        program += "x = 1;\r\n";
    CGameParam longPrograms = TwoPeriodsOfOneSubject();
    // Row 1 is the last stored row and therefore the one new rows are copied from. The period gets
    // the same text but does not pass it on to new periods.
    longPrograms.GetParamTable().GetCell(1, 0)->SetProgram(program);
    longPrograms.GetPeriodParams().GetAt(1)->SetProgram(program);
    const struct {
        const char* name;
        Bytes body;
        int rows;  // 0: refused
    } cases[] = {
        {"65,536 periods copying the program", BodyAskingFor(longPrograms, 1, 0, 65536), 0},
        {"2,048 periods copying it", BodyAskingFor(longPrograms, 1, 0, 2048), 0},
        {"256 periods copying it", BodyAskingFor(longPrograms, 1, 0, 256), 256},
    };
    // Copies share one parse in memory, so what counts here is the text written out: 256 copies
    // are about 5.2 million characters and pass, 2,048 copies are about 41.8 million and do not. A
    // bound on memory alone would let the second case through.
    for (const auto& c : cases) {
        CGameParam treatment = StoredTreatment();
        if (c.rows == 0) {
            ExpectTooLarge(treatment, c.body, c.name);
            continue;
        }
        LoadDocument(treatment, Document(46, c.body));
        ASSERT_EQ(treatment.GetParamTable().GetRows(), c.rows) << c.name;
        EXPECT_LE(treatment.CountStoredTextBytes(), kMaxStoredTextBytes) << c.name;
        // Stored and read again, the copies are one parse again.
        CGameParam reread;
        // Writing repeats the text for each cell, and reading has to bring the repeats together
        // again. Otherwise a stored treatment would need far more memory after reading than
        // before.
        LoadDocument(reread, StoreDocument(treatment));
        const CParamTable& table = reread.GetParamTable();
        EXPECT_EQ(reread.GetPeriodParams().GetAt(1)->GetProgram(), program);
        // Row 1 is the cell the others are compared with, so the loop starts at row 2.
        for (int r = 2; r < c.rows; ++r) {
            ASSERT_EQ(table.GetCell(r, 0)->GetProgram(), program) << r;
            EXPECT_TRUE(table.GetCell(r, 0)->SharesProgramWith(*table.GetCell(1, 0))) << r;
        }
    }

    // A treatment grown in memory beyond the bound is not written: nothing of it is.
    CGameParam grown = longPrograms;
    // Growing in memory has no such bound: AdjustParamTable() accepts the 2,048 periods, and only
    // storing refuses them.
    grown.GetGenParam().numactualperiods = 2048;
    grown.AdjustParamTable();
    ASSERT_GT(grown.CountStoredTextBytes(), kMaxStoredTextBytes);
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
    try {
        // The size has to be checked before the first field is written. A check on the way would
        // leave the beginning of a treatment in the stream.
        grown.Serialize(ar);
        ADD_FAILURE() << "the grown treatment is written";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_strFileName, "parameter table too large");
    }
    ar.Flush();
    // The comparison is with an archive to which nothing was given, not with an empty stream, so
    // anything an archive may write by itself is the same on both sides.
    CMemoryStream nothing;
    CVersionArchive none(&nothing, CArchive::store, CVersionArchive::kCurrentVersion);
    none.Flush();
    EXPECT_EQ(stream.Data(), nothing.Data());
}

TEST_F(ParamStorage, GrownCellsShareTheirProgramAndStillStoreAndEditOneByOne)
{
    CGameParam grown;
    LoadDocument(grown, Document(46, BodyAskingFor(TwoPeriodsOfOneSubject(), 3, 0, 4)));
    CParamTable& table = grown.GetParamTable();
    ASSERT_EQ(Groups(table), (Texts{"1 1 1", "1 1 1", "1 1 1", "1 1 1"}));
    // Cell (1, 0) is the stored cell with the program. Row 0 has an empty program, so the copies
    // are rows 1 to 3 with 3 cells each, nine in all.
    const CSubjectParam& source = *table.GetCell(1, 0);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(table.GetCell(r, c)->GetProgram(), kGrowingCellProgram) << r << c;
            EXPECT_TRUE(table.GetCell(r, c)->SharesProgramWith(source)) << r << c;
        }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(table.GetCell(0, c)->GetProgram(), "") << c;

    // Stored, every cell carries its program, as cells that each hold a parse of their own do.
    const Bytes cellsAsStored = Concat({I32(4), I32(3), I32(12), CellRecord("", 1, ""),
                                        CellRecord("", 1, ""), CellRecord("", 1, "")});
    Bytes expectedTable = cellsAsStored;
    for (int i = 0; i < 9; ++i)
        expectedTable = Concat({expectedTable, CellRecord("", 1, kGrowingCellProgram)});
    // The table is the last part of a treatment, so its bytes are the end of the document. The
    // size check before the comparison keeps the start iterator inside the data.
    const Bytes stored = StoreDocument(grown);
    ASSERT_GE(stored.size(), expectedTable.size());
    EXPECT_EQ(Bytes(stored.end() - std::ptrdiff_t(expectedTable.size()), stored.end()),
              expectedTable);
    // This copy gets the same nine programs, each parsed separately. It stores the same bytes as
    // the shared form, so sharing changes memory use only and never the document.
    CGameParam ownParses(grown);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            CSubjectParam own;
            own.SetProgram(kGrowingCellProgram);
            ownParses.GetParamTable().SetCell(r, c, own);
            EXPECT_FALSE(ownParses.GetParamTable().GetCell(r, c)->SharesProgramWith(source));
        }
    EXPECT_EQ(StoreDocument(ownParses), stored);
    // Read again, the repeated programs are one parse again.
    CGameParam reread;
    LoadDocument(reread, stored);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(reread.GetParamTable().GetCell(r, c)->SharesProgramWith(
                *reread.GetParamTable().GetCell(1, 0)))
                << r << c;

    // An edit of one cell, and of one copy of the treatment, reaches no other cell.
    CGameParam copy(grown);
    CSubjectParam& edited = *table.GetCell(2, 1);
    // SetProgram() on a sharing cell must give that cell a parse of its own and leave the shared
    // one alone. A change in place would alter the other copies in both treatments.
    edited.SetProgram("x = 1;");
    edited.SetGroup(5);
    edited.SetName("e");
    copy.GetParamTable().GetCell(3, 2)->SetProgram("y = 2;");
    EXPECT_EQ(Groups(table), (Texts{"1 1 1", "1 1 1", "1 5 1", "1 1 1"}));
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const CSubjectParam& cell = *table.GetCell(r, c);
            const bool isEdited = r == 2 && c == 1;
            EXPECT_EQ(cell.GetProgram(), isEdited ? "x = 1;" : kGrowingCellProgram) << r << c;
            EXPECT_EQ(cell.GetName(), isEdited ? "e" : "") << r << c;
            ASSERT_NE(cell.GetParsedProgram(), nullptr) << r << c;
            // "x = 1;" is one statement and the shared program has two, so the count shows that
            // the parsed form followed the text.
            EXPECT_EQ(cell.GetParsedProgram()->GetSize(), isEdited ? 1 : 2) << r << c;
            const CSubjectParam& copied = *copy.GetParamTable().GetCell(r, c);
            EXPECT_EQ(copied.GetProgram(), r == 3 && c == 2 ? "y = 2;" : kGrowingCellProgram)
                << r << c;
        }
    // The third treatment was copied from the edited one as well, and it must still store what it
    // did before the edits.
    EXPECT_EQ(StoreDocument(ownParses), stored);
}

TEST_F(ParamStorage, OldClassNamesReadAsTheCurrentClasses)
{
    // The older names appear only in records that are read. Each body has the newest layout, so
    // nothing but the class name is tested.
    const std::pair<const char*, Bytes> cases[][1] = {
        {{"CPeriodParam", Record("CPGXPeriodParam", Concat({Str("1"), Str(""), Str("")}))}},
        {{"CRole", Record("CPGXRole", Concat({Str("S 1"), Str("")}))}},
        {{"CSubjectParam", Record("CPGXSubjectParam", Concat({Str(""), I32(1), Str("")}))}},
        {{"CGenParam", Record("CPGXGenParam", BackgroundBody(46, List()))}},
        {{"CGameParam", Record("CPGXGameParam", TreatmentPieces().Body())}},
    };
    for (const auto& c : cases) {
        const auto loaded = LoadRecord<EEXObject>(c[0].second);
        ASSERT_NE(loaded, nullptr) << c[0].first;
        // The runtime class has to be the current one, since its name is what gets written when
        // the object is stored again.
        EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, c[0].first);
    }
}

TEST_F(ParamStorage, NullPeriodsAndCellsBecomeDefaults)
{
    TreatmentPieces pieces;
    // The counts still fit the table, so nothing is resized and the defaults seen below come from
    // the null objects alone. For roles a null is refused, as the next test shows.
    pieces.periods =
        Concat({I32(2), {0x01}, Record("CPeriodParam", Concat({Str("x"), Str("p"), Str("")}))});
    pieces.table = Concat({I32(2), I32(2), I32(4), {0x01}, {0x01}, CellRecord("", 7, ""), {0x01}});
    CGameParam loaded;
    LoadDocument(loaded, Document(46, pieces.Body()));
    // Names are read as they are stored; the default period has none.
    EXPECT_EQ(PeriodNames(loaded), (Texts{"", "x"}));
    EXPECT_EQ(loaded.GetPeriodParams().GetAt(0)->m_prompt, "");
    EXPECT_EQ(loaded.GetPeriodParams().GetAt(1)->m_prompt, "p");
    EXPECT_EQ(Groups(loaded.GetParamTable()), (Texts{"1 1", "7 1"}));
}

TEST_F(ParamStorage, DamagedTreatmentsFailAndLeaveANewTreatment)
{
    const Bytes programRecord = Record("CPeriodParam", Concat({Str("p"), Str(""), Str("")}));
    // Only the background changes, while the counts before it keep describing a valid 2 x 2 table.
    // The failure must therefore come from the size the background asks for.
    const auto withBackground = [](int subjects, int practice, int actual) {
        TreatmentPieces p;
        p.background = PlainBackgroundBody(subjects, practice, actual);
        return p;
    };
    // The background with one of its lists replaced.
    const auto withBackgroundList = [](int index, const Bytes& list) {
        // The lists after the rules: declarations, programs, connectors, the screens, stages.
        const Bytes lists[] = {List(), List(), List(), EmptyScreenBody(46), EmptyScreenBody(46),
                               List()};
        // The fields before the lists are those of PlainBackgroundBody(2, 1, 1). They have to be
        // kept in step with it if the layout changes, or each of these cases would fail for the
        // wrong reason.
        Bytes b = Concat({Str(""), I32(2), I32(1), I32(1), I32(1), F64(1.0), F64(0.0), F64(0.0),
                          Str(""), I32(0), I32(0), RulesBody(kEnglishRules)});
        for (int i = 0; i < 6; ++i)
            b = Concat({b, i == index ? list : lists[i]});
        TreatmentPieces p;
        p.background = b;
        return p;
    };
    struct Case {
        const char* name;
        TreatmentPieces pieces;
        int cause;  // -1: any archive error
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, TreatmentPieces pieces, int cause) {
        cases.push_back({name, std::move(pieces), cause});
    };
    const int badSchema = CArchiveException::badSchema;
    TreatmentPieces p;

    // The pieces are reset before each case, so one kind of damage does not carry over to the
    // next.
    p = {};
    p.periods = Concat({I32(2), Record("CRole", Concat({Str("S 1"), Str("")})), programRecord});
    add("a role in the period list", p, badSchema);
    p = {};
    p.roles = Concat({I32(2), {0x01}, Record("CRole", Concat({Str("S 2"), Str("")}))});
    add("a null role", p, badSchema);
    p = {};
    p.roles = Concat({I32(2), programRecord, programRecord});
    add("periods in the role list", p, badSchema);
    p = {};
    p.roles = Concat({I32(2), Record("CNoSuchRole", {}), programRecord});
    add("an unknown class", p, badSchema);
    p = {};
    p.table = Concat({I32(2), I32(2), I32(4), CellRecord("", 1, ""), programRecord,
                      CellRecord("", 1, ""), CellRecord("", 1, "")});
    add("a period in the table", p, badSchema);
    p = {};
    p.table = Concat({I32(2), I32(2), I32(3), CellRecord("", 1, ""), CellRecord("", 1, ""),
                      CellRecord("", 1, "")});
    add("a mismatched cell count", p, badSchema);
    p = {};
    // The table agrees with itself, 2 * 1 = 2 cells, but there are two roles. Columns have to
    // match roles, just as rows have to match periods.
    p.table = Concat({I32(2), I32(1), I32(2), CellRecord("", 1, ""), CellRecord("", 1, "")});
    add("a table narrower than the roles", p, badSchema);
    p = {};
    p.counts = Concat({I32(1), I32(1), I32(1)});
    add("counts that do not fit the table", p, badSchema);
    p = {};
    p.periods = Concat({I32(3), programRecord, programRecord, programRecord});
    add("more periods than rows", p, badSchema);
    p = {};
    p.counts = Concat({I32(-5), I32(1), I32(1)});
    add("a negative subject count", p, badSchema);
    p = {};
    // The number of rows is the sum of practice and actual periods, here -3 + 1 = -2.
    p.counts = Concat({I32(2), I32(-3), I32(1)});
    add("more periods skipped than there are", p, badSchema);
    p = {};
    // Adding the practice period to the largest 32-bit number overflows, so the sum must not be
    // formed in 32 bits before the check.
    p.counts = Concat({I32(2), I32(1), I32(0x7FFFFFFF)});
    add("a huge period count", p, badSchema);
    add("a huge number of subjects", withBackground(1000000000, 1, 1), badSchema);
    add("a background skipping too many periods", withBackground(2, -3, 1), badSchema);
    // Neither number is extreme by itself, but 4096 * 4096 is 16,777,216 cells. The product has to
    // be limited too.
    add("a background with a huge table", withBackground(4096, 0, 4096), badSchema);
    // The value -1 is accepted for an open number of subjects, as an earlier test shows. This is
    // the first value below it.
    add("a background with -2 subjects", withBackground(-2, 1, 1), badSchema);
    p = {};
    p.periods = Concat({I32(-1)});
    add("a negative period count", p, -1);
    p = {};
    // No such number of records follows. The count itself must be refused, which is why badSchema
    // is expected and not the end of the data.
    p.periods = Concat({I32(100000)});
    add("too many periods", p, badSchema);
    p = {};
    p.roles = Concat({I32(0x7FFFFFFF)});
    add("a huge role count", p, -1);
    add("a null stage", withBackgroundList(5, Concat({I32(1), {0x01}})), badSchema);
    add("a period as a stage", withBackgroundList(5, Concat({I32(1), programRecord})), badSchema);
    add("an unknown stage class", withBackgroundList(5, Concat({I32(1), Record("EEXNoStage", {})})),
        badSchema);
    add("a negative stage count", withBackgroundList(5, I32(-1)), -1);
    add("a role as a background program",
        withBackgroundList(1, Concat({I32(1), Record("CRole", Concat({Str("S"), Str("")}))})),
        badSchema);
    add("a cell as a table declaration",
        withBackgroundList(0, Concat({I32(1), CellRecord("", 1, "")})), badSchema);
    add("a null table declaration", withBackgroundList(0, Concat({I32(1), {0x01}})), badSchema);
    add("a stored connector", withBackgroundList(2, Concat({I32(1), programRecord})), badSchema);
    // The screen has its flag and two words, then a box list with one null entry, then an empty
    // checker list.
    add("a null box",
        withBackgroundList(3, Concat({I16(1), I16(0), I16(0), I32(1), {0x01}, List()})), badSchema);
    add("a period as a checker",
        withBackgroundList(4, Concat({I16(1), I16(0), I16(0), List(), I32(1), programRecord})),
        badSchema);

    const Bytes fresh = StoreNetwork(*std::make_unique<CGameParam>());
    for (const Case& c : cases) {
        CGameParam treatment = StoredTreatment();
        const int cause = CauseOfLoadingDocument(treatment, Document(46, c.pieces.Body()));
        // In the table -1 allows any cause, but as a result it would mean that no archive error
        // occurred, so the two meanings meet in this check.
        if (c.cause == -1)
            EXPECT_NE(cause, -1) << c.name;
        else
            EXPECT_EQ(cause, c.cause) << c.name;
        // Each treatment started with periods, programs and a named cell. None of that, and
        // nothing read before the failure, may remain.
        EXPECT_EQ(StoreNetwork(treatment), fresh) << c.name;
    }
}

TEST_F(ParamStorage, EveryTruncationAndEveryDamagedByteEndsInAnArchiveErrorOrAReadTreatment)
{
    const Bytes document = Document(46, TreatmentPieces().Body());
    // The full length is left out, since that document is valid. Each shorter one, the empty one
    // included, must run into the end of the data and not be taken for another kind of damage.
    for (size_t n = 0; n < document.size(); ++n) {
        CGameParam treatment;
        EXPECT_EQ(CauseOfLoadingDocument(
                      treatment, Bytes(document.begin(), document.begin() + std::ptrdiff_t(n))),
                  CArchiveException::endOfFile)
            << "length " << n;
    }
    CMessageCollector quiet;  // a damaged program text may not parse
    // The first four bytes stay as they are. After them each byte is replaced in turn, one at a
    // time, so lengths, counts, class names and texts are all hit.
    for (size_t i = 4; i < document.size(); ++i) {
        for (const uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
            Bytes damaged = document;
            damaged[i] = value;
            CGameParam treatment;
            try {
                CMemoryStream stream(damaged);
                CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
                treatment.Serialize(ar);
            } catch (const CArchiveException&) {
                // Any other exception leaves the loop and fails the test. A replacement can also
                // equal the old byte or change only a text or number, and then the treatment is
                // simply read.
                continue;
            }
            // Read: the treatment keeps its invariants.
            EXPECT_EQ(treatment.GetParamTable().GetRows(), treatment.GetPeriodParams().GetSize())
                << i;
            // Code that uses the table reaches rows by period and columns by role, so these sizes
            // must agree after any read that succeeds, even one of damaged bytes.
            EXPECT_EQ(treatment.GetParamTable().GetColumns(), treatment.GetRoles().GetSize()) << i;
        }
    }
}
