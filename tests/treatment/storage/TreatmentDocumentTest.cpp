// A whole treatment in its document and in the network form: a one-stage treatment written
// from the layouts byte by byte, read back and stored again; damaged documents.

#include "ElementBytes.h"
#include "treatment/elements/ElementFields.h"
#include "treatment/params/ParamTestSupport.h"

#include "core/messages/Message.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"

#include <functional>

namespace {
using TreatmentDocument = TreatmentRecordTest;

// ---- The treatment --------------------------------------------------------------------------

// A new treatment (one subject, one actual period, the default background) with one stage:
// a program, the default active screen whose standard box asks for a price with an OK button,
// and the default waiting screen.
CGameParam OneStageTreatment()
{
    // The values set here must agree with the defaults of CTreatmentBytes, since the tests compare
    // the two byte for byte. A change to one needs the same change in the other.
    CGameParam treatment;
    auto stage = std::make_unique<EEXStage>();
    stage->m_name = "Offer";
    stage->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("Price = 5;");
    stage->m_activeScreen.MakeDefaultActiveScreen();
    // The default active screen has the help box at index 0 and the standard box at index 1. The
    // cast to a reference throws std::bad_cast if the box at index 1 is of another class.
    auto& standard = dynamic_cast<EEXDialogWindow&>(*stage->m_activeScreen.m_boxes.GetItem(1));
    // The list takes over the item and Add returns a plain pointer to it, through which the fields
    // are set afterwards.
    auto* item = standard.m_items.Add(std::make_unique<EEXInfoItem>("Your price"));
    item->variable = "Price";
    item->input = 1;
    standard.m_buttons.Add(std::make_unique<EEXContractButton>());
    stage->m_waitingScreen.MakeDefaultWaitingScreen();
    // The move leaves stage null, so everything in the stage has to be set before this line.
    treatment.GetGenParam().m_stages.Add(std::move(stage));
    // Numbering comes last so that the element index covers the stage and its contents. The tests
    // compare the size of this index with that of a treatment that was read.
    treatment.GetGenParam().AssignIds();
    return treatment;
}

// Every field of the treatment, its parameters and its elements.
CElementFields DescribeTreatment(const CGameParam& treatment)
{
    // Two treatments are equal for the tests when these maps are equal. The prefix keeps apart
    // fields of the same name in different elements: the name of the first stage is stored under a
    // key that starts with "stages[0].".
    CElementFields fields;
    const auto add = [&](const std::string& prefix, const EEXObject& element) {
        for (const auto& [name, value] : DescribeElement(element))
            fields[prefix + name] = value;
    };
    // The size gets an entry of its own, so that an empty list still shows in the map.
    const auto addList = [&](const std::string& name, const EEXStageTreeItemArray& list) {
        fields[name] = std::to_string(list.GetSize());
        for (int i = 0; i < list.GetSize(); ++i)
            add(name + "[" + std::to_string(i) + "].", *list.GetItem(i));
    };
    // For the one-stage treatment this gives "1 0 1".
    fields["counts"] = std::to_string(treatment.GetNumTableSubjects()) + " " +
                       std::to_string(treatment.GetNumTablePracticePeriods()) + " " +
                       std::to_string(treatment.GetNumTableActualPeriods());
    const CGenParam& background = treatment.GetGenParam();
    fields["background"] = background.GetName() + "|" + std::to_string(background.numsubjects) +
                           "|" + std::to_string(background.numgroups) + "|" +
                           std::to_string(background.numpracticeperiods) + "|" +
                           std::to_string(background.numactualperiods);
    addList("tables", background.m_tables);
    addList("programs", background.m_programs);
    addList("connectors", background.m_connectors);
    add("action.", background.m_activeScreen);
    add("wait.", background.m_waitingScreen);
    addList("stages", background.m_stages);
    // Only the size is compared, because the index refers to the elements of its own treatment and
    // these differ between two treatments.
    fields["elementIndex"] = std::to_string(background.GetElementIndex().GetSize());
    for (int i = 0; i < treatment.GetPeriodParams().GetSize(); ++i) {
        const CPeriodParam& period = *treatment.GetPeriodParams().GetAt(i);
        fields["period" + std::to_string(i)] =
            period.GetName() + "|" + period.m_prompt + "|" + period.GetProgram();
    }
    for (int i = 0; i < treatment.GetRoles().GetSize(); ++i) {
        const CRole& role = *treatment.GetRoles().GetAt(i);
        fields["role" + std::to_string(i)] = role.GetName() + "|" + role.GetProgram();
    }
    const CParamTable& table = treatment.GetParamTable();
    for (int r = 0; r < table.GetRows(); ++r)
        for (int c = 0; c < table.GetColumns(); ++c) {
            // A cell can be null. It gets a text of its own, so that a lost cell differs from one
            // with empty fields.
            const CSubjectParam* cell = table.GetCell(r, c);
            fields["cell" + std::to_string(r) + "," + std::to_string(c)] =
                cell ? cell->GetName() + "|" + std::to_string(cell->GetGroup()) + "|" +
                           cell->GetProgram()
                     : "<null>";
        }
    return fields;
}

// ---- Its stored form, written from the layouts ----------------------------------------------

// A standard box of the defaults (named name) with the items and buttons.
Bytes StandardBox(const std::string& name, const Bytes& items, const Bytes& buttons)
{
    return Record("EEXDialogWindow",
                  Concat({CBoxPartBytes{name}.Get(), items, buttons, I32(8), I32(0)}));
}

// The pieces of the stored treatment, to be put together again, possibly damaged.
struct CTreatmentBytes {
    // S, P, A.
    Bytes counts = Concat({I32(1), I32(0), I32(1)});
    // The background's name, numbers, amounts, start-of-period time, the two flags and the
    // bankruptcy rules.
    Bytes backgroundHead = Concat({Str(""), I32(1), I32(1), I32(0), I32(1), F64(1.0), F64(0.0),
                                   F64(0.0), Str(""), I32(0), I32(0), RulesBody(kEnglishRules)});
    // The nine standard tables with their fixed properties.
    Bytes declarations = List({DeclarationRecord("globals", 0, 0, "", 1, 0),
                               DeclarationRecord("subjects", 0, 1, "", 1, 0),
                               DeclarationRecord("summary", 1, 2, "", 1, 1),
                               DeclarationRecord("contracts", 0, 0, "", 1, 1),
                               DeclarationRecord("clients", 2, 1, "", 1, 0),
                               DeclarationRecord("treatments", 2, 1, "", 1, 1),
                               DeclarationRecord("logfile", 0, 1, "", 1, 1),
                               DeclarationRecord("sessionglobals", 2, 1, "", 1, 1),
                               DeclarationRecord("participations", 2, 1, "", 1, 0)});
    // An empty list is stored as its int32 count 0 with no records after it.
    Bytes programs = List();
    Bytes connectors = List();
    // The default header screen and the default waiting screen.
    Bytes activeScreen = ScreenBody(List({Record(
        "EEXHeaderWindow",
        Concat(
            {CBoxPartBytes{"Header", 1, 0, 0, 1, 0, "", "", "", "0p", "", "10%"}.Get(), I16(1),
             I16(1),
             Strs({"Period", "of", "Trial ", "Remaining time [sec]:", "Please reach a decision."}),
             I16(1)}))}));
    // Has to be declared before stages, whose initializer copies it: members are initialized in
    // the order of their declaration. Changing it in a finished CTreatmentBytes therefore alters
    // the background's waiting screen but not the one inside the stage.
    Bytes waitingScreen = ScreenBody(List({StandardBox(
        "Text", List({CItemBytes{"Please wait until the experiment continues."}.Record()}),
        List())}));
    // Mirrors OneStageTreatment: one program on the subjects table, the help box, then the
    // standard box with the price item (input 1) and the default OK button.
    Bytes stages = List({CStageBytes{
        "Offer", List({ProgramRecord("subjects", "", "", "Price = 5;")}), List(), "30", 1, "", 0, 0,
        0,
        ScreenBody(List(
            {Record(
                 "EEXHelpWindow",
                 Concat({CBoxPartBytes{"Help", 1, 0, 0, 0, 1, "", "", "", "", "0p", "25 %"}.Get(),
                         Strs({" Help ", "help text"})})),
             StandardBox("Standard", List({CItemBytes{"Your price", "Price", 1}.Record()}),
                         List({CButtonBytes{}.Record()}))})),
        waitingScreen}
                             .Record()});
    // Periods and roles each begin with an int32 count, here 1, followed by that many records.
    Bytes periods = Concat({I32(1), Record("CPeriodParam", Strs({"1", "", ""}))});
    Bytes roles = Concat({I32(1), Record("CRole", Strs({"S 1", ""}))});
    // Two dimensions of 1 and the cell count 1, then the cells. The count has to agree with the
    // dimensions: the damaged case with 1, 1, 2 is refused.
    Bytes table = Concat(
        {I32(1), I32(1), I32(1), Record("CSubjectParam", Concat({Str(""), I32(1), Str("")}))});

    // Joined anew at each call, so a piece replaced by a damage function shows up in the result.
    // The network test also wraps these bytes in a "CGenParam" record.
    Bytes Background() const
    {
        return Concat({backgroundHead, declarations, programs, connectors, activeScreen,
                       waitingScreen, stages});
    }
    // Holds no version, which makes it exactly the network form of the treatment. Document() puts
    // the version and the record header in front.
    Bytes Body() const { return Concat({counts, Background(), periods, roles, table}); }
    // The document: the version, then the treatment as the record "CGame".
    Bytes Document() const { return Concat({I32(46), Record("CGame", Body())}); }
};

// The document envelope of a treatment: the version, the tag and the class name "CGame" of the
// game record, then the treatment's body.
Bytes StoreTreatmentDocument(CGameParam& treatment)
{
    // The treatment is not stored through StoreObject here, so the tag byte 0 and the class name
    // are written by hand, in the form that Record gives in CTreatmentBytes::Document(). The
    // version in front comes from the archive, which writes it when opened for storing with a
    // version other than 0.
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
    ar.WriteByte(0);
    ar.WriteString("CGame");
    treatment.Serialize(ar);
    // Closing comes before Data(), so that nothing the archive still holds is missing from the
    // bytes.
    ar.Close();
    return stream.Data();
}

// Returns void because the ASSERT macros leave the function with a plain return. A failed ASSERT
// ends only this helper, and the calling test goes on.
void LoadTreatmentDocument(CGameParam& treatment, const Bytes& document)
{
    CMemoryStream stream(document);
    // The version that counts is the one at the start of the document, not the constant passed
    // here. That is how the version 3 document below gets its old forms read.
    CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
    ASSERT_EQ(ar.ReadByte(), 0);
    ASSERT_EQ(ar.ReadString(), "CGame");
    treatment.Serialize(ar);
    // A read past the end must throw. If it succeeds, the treatment has left bytes unread.
    EXPECT_THROW(ar.ReadByte(), CArchiveException) << "bytes left after the treatment";
}

// The cause of the archive error that reading the document raises, -1 when none.
int CauseOfLoadingTreatment(CGameParam& treatment, const Bytes& document)
{
    // The archive is opened inside the try, so that a document too short for its version is
    // reported like any other archive error. Exceptions of other types pass through and fail the
    // test.
    try {
        CMemoryStream stream(document);
        CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
        // Tag and class name are skipped without a check, so damage to them alone does not count
        // as an error here.
        ar.ReadByte();
        ar.ReadString();
        treatment.Serialize(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

// A plot box holding count plot items, each the child of the one before.
Bytes NestedPlotItems(int count)
{
    // Built from the inside out: each pass wraps the list so far as the child list of a new item.
    // With count 2, the first pass gives an item without children and the second an item that
    // holds it. With count 0 the plot box gets an empty list.
    Bytes inner = List();
    for (int i = 0; i < count; ++i)
        inner = List({Record("EEXPlotItem", Concat({Strs({"", ""}), inner}))});
    return List(
        {Record("EEXPlotWindow", Concat({CBoxPartBytes{}.Get(), inner, Strs({"", "", ""}), I16(0),
                                         I32(1), I32(1), Strs({"", "", "", "", "", ""})}))});
}
}  // namespace

TEST_F(TreatmentDocument, AOneStageTreatmentStoresToItsDocumentAndReadsBack)
{
    // Collects the messages raised while storing and reading. The check at the end expects none.
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CGameParam treatment = OneStageTreatment();
    const Bytes document = CTreatmentBytes().Document();
    // Compares with bytes put together by hand, so an error made alike in storing and loading
    // cannot cancel itself out.
    EXPECT_EQ(StoreTreatmentDocument(treatment), document);

    CGameParam loaded;
    LoadTreatmentDocument(loaded, document);
    EXPECT_EQ(DescribeTreatment(loaded), DescribeTreatment(treatment));
    // Storing the loaded treatment again also catches a difference in fields that
    // DescribeTreatment leaves out.
    EXPECT_EQ(StoreTreatmentDocument(loaded), document);
    // Read, the background is numbered as the one that was stored.
    const EEXStageTreeItemRefArray& index = loaded.GetGenParam().GetElementIndex();
    // Equal sizes would also hold for two empty indexes, hence the lower bound in the next check.
    EXPECT_EQ(index.GetSize(), treatment.GetGenParam().GetElementIndex().GetSize());
    EXPECT_GT(index.GetSize(), 10);
    // Compares addresses: the index has to refer to the elements of the loaded treatment itself,
    // and it begins with the active screen.
    EXPECT_EQ(index.GetItem(0), &loaded.GetGenParam().m_activeScreen);
    EXPECT_EQ(ui.m_shown, Texts{});
}

TEST_F(TreatmentDocument, TheNetworkFormCarriesTheSameTreatment)
{
    CGameParam treatment = OneStageTreatment();
    const CTreatmentBytes bytes;
    // The same body as in the document, without version, tag and class name.
    EXPECT_EQ(StoreNetwork(treatment), bytes.Body());
    CGameParam loaded;
    LoadFields(loaded, bytes.Body());
    EXPECT_EQ(DescribeTreatment(loaded), DescribeTreatment(treatment));

    // The background a client receives, as its record.
    const Bytes record = Record("CGenParam", bytes.Background());
    EXPECT_EQ(StoreRecord(treatment.GetGenParam()), record);
    const auto background = LoadRecord<CGenParam>(record);
    EXPECT_EQ(StoreRecord(*background), record);
    // Stops the test when the stage is missing, since its first item is read next.
    ASSERT_EQ(background->m_stages.GetSize(), 1);
    EXPECT_EQ(DescribeElement(*background->m_stages.GetItem(0)),
              DescribeElement(*treatment.GetGenParam().m_stages.GetItem(0)));
}

TEST_F(TreatmentDocument, DamagedDocumentsFailWithAnArchiveError)
{
    // Checker and stage are well-formed records. The cases that put them in a wrong list fail
    // because of their place, not because of their bytes.
    const Bytes checker = CheckerRecord("TRUE", 1, "", "", "OK");
    const Bytes stage = CStageBytes{}.Record();
    struct Case {
        const char* name;
        // Changes the pieces before they are joined, so all bytes around the damage stay as they
        // were.
        std::function<void(CTreatmentBytes&)> damage;
        int cause;  // -1: any archive error
    };
    const int badSchema = CArchiveException::badSchema;
    const Case cases[] = {
        {"a checker among the stages",
         [&](auto& b) {
             b.stages = List({stage, checker});
         },
         badSchema},
        {"a null stage",
         [&](auto& b) {
             // A null record can be read on its own, but a list of stages has to refuse it.
             b.stages = List({stage, Null()});
         },
         badSchema},
        {"a stage among the boxes", [&](auto& b) { b.activeScreen = ScreenBody(List({stage})); },
         badSchema},
        {"a box among the background programs",
         [&](auto& b) { b.programs = List({Record("EEXWindow", CBoxPartBytes{}.Get())}); },
         badSchema},
        {"a stage among the declarations", [&](auto& b) { b.declarations = List({stage}); },
         badSchema},
        {"a checker among a stage's programs",
         [&](auto& b) {
             CStageBytes s;
             s.programs = List({checker});
             b.stages = List({s.Record()});
         },
         badSchema},
        {"an unknown class among the boxes",
         [&](auto& b) { b.waitingScreen = ScreenBody(List({Record("EEXNoSuchBox", {})})); },
         badSchema},
        {"a mismatched cell count",
         [&](auto& b) {
             // Both cells are valid and really there. Only the count 2 disagrees with the
             // one-by-one table, so the error cannot come from running out of bytes.
             b.table = Concat({I32(1), I32(1), I32(2),
                               Record("CSubjectParam", Concat({Str(""), I32(1), Str("")})),
                               Record("CSubjectParam", Concat({Str(""), I32(1), Str("")}))});
         },
         badSchema},
        {"a negative stage count", [&](auto& b) { b.stages = I32(-1); }, -1},
        {"a negative box count", [&](auto& b) { b.activeScreen = ScreenBody(I32(-5)); }, -1},
        {"a huge stage count", [&](auto& b) { b.stages = I32(0x7FFFFFFF); }, -1},
        {"a huge checker count",
         [&](auto& b) { b.activeScreen = ScreenBody(List(), I32(0x40000000)); }, -1},
        {"a negative subject count",
         [&](auto& b) {
             b.counts = Concat({I32(-7), I32(0), I32(1)});
         },
         badSchema},
        {"plot items nested too deeply",
         [&](auto& b) { b.activeScreen = ScreenBody(NestedPlotItems(2100)); }, -1},
    };
    // The expected state after each failed load: the network bytes of a treatment that was just
    // constructed.
    const Bytes fresh = StoreNetwork(*std::make_unique<CGameParam>());
    for (const Case& c : cases) {
        CTreatmentBytes bytes;
        c.damage(bytes);
        // Starts from a filled treatment, so the comparison with fresh shows that a failed load
        // clears the old contents as well as the part already read.
        CGameParam treatment = OneStageTreatment();
        const int cause = CauseOfLoadingTreatment(treatment, bytes.Document());
        // For a case marked -1 it is enough that some archive error was raised. The other cases
        // have to give exactly their cause.
        if (c.cause == -1)
            EXPECT_NE(cause, -1) << c.name;
        else
            EXPECT_EQ(cause, c.cause) << c.name;
        // The treatment that failed to load is a new one.
        EXPECT_EQ(StoreNetwork(treatment), fresh) << c.name;
    }
}

TEST_F(TreatmentDocument, ElementsNestedAsDeeplyAsAllowedAreReadStoredAndCopied)
{
    CTreatmentBytes bytes;
    // 1990 nested items have to pass where the 2100 of the damaged case fail, so the limit on
    // depth lies between the two.
    bytes.activeScreen = ScreenBody(NestedPlotItems(1990));
    CGameParam treatment;
    LoadTreatmentDocument(treatment, bytes.Document());
    // The copy constructor has to cope with the same depth as the load. Storing the copy then
    // shows that no level was lost.
    CGameParam copy(treatment);
    EXPECT_EQ(StoreTreatmentDocument(copy), bytes.Document());
}

TEST_F(TreatmentDocument, EveryTruncationOfTheDocumentFailsWithAnArchiveError)
{
    const Bytes document = CTreatmentBytes().Document();
    // Tries each length from 0 up to one byte less than the whole. Length 0 has no version, and
    // lengths 1 to 3 cut through it. The cause has to be endOfFile each time, so a cut may not be
    // taken for a bad count or class.
    for (size_t n = 0; n < document.size(); ++n) {
        CGameParam treatment;
        EXPECT_EQ(CauseOfLoadingTreatment(
                      treatment, Bytes(document.begin(), document.begin() + std::ptrdiff_t(n))),
                  CArchiveException::endOfFile)
            << "length " << n;
    }
}

TEST_F(TreatmentDocument, ADamagedByteEndsInAnArchiveErrorOrATreatmentThatStoresAgain)
{
    CMessageCollector quiet;  // a damaged text may not parse, a damaged timeout is reported
    const Bytes document = CTreatmentBytes().Document();
    // Starts behind the four bytes of the version, which stay intact so that the newest form is
    // read throughout.
    for (size_t i = 4; i < document.size(); ++i) {
        // Bytes of lengths and counts become 0 or huge, flags and codes other values.
        {
            Bytes damaged = document;
            // Take an int32 count of 1 at an even offset. Its first byte becomes 0 and the count
            // 0; its second becomes 0xFF and the count 65281; its last becomes 0xFF and the count
            // negative. Where the byte already has the new value, the document is unchanged and
            // simply loads.
            damaged[i] = i % 2 ? 0xFF : 0x00;
            CGameParam treatment;
            // An archive error is an accepted outcome. An exception of another type is not caught
            // and fails the test.
            if (CauseOfLoadingTreatment(treatment, damaged) != -1)
                continue;
            // Read: what it stores reads again to the same bytes.
            CGameParam again;
            // The damaged treatment may differ from the original, so it is compared only with
            // itself after another round through the network form.
            LoadFields(again, StoreNetwork(treatment));
            EXPECT_EQ(StoreNetwork(again), StoreNetwork(treatment)) << i;
        }
    }
}

TEST_F(TreatmentDocument, ATreatmentOfVersionThreeReadsEveryOldForm)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // A box of version 3: the name, seven int16 and two float32 of its placement.
    const auto oldPlacement = [](const std::string& name) {
        // The two floats return below as texts: 200.0 is read as the width "200 p" and 0.5 as the
        // height "50.0 %".
        return Concat({Str(name), I16(1), I16(1), I16(1), I16(0), I16(1), I16(0), I16(1),
                       F32(200.0f), F32(0.5f)});
    };
    // An item of version 3.
    const Bytes item = Record(
        "EEXInfoItem", Concat({Strs({"Your price", "Price"}), I16(1), I16(0), Strs({"0", "10", ""}),
                               I32(-1), I32(-1), I32(-1), I32(-1), F32(0.0f), Str(""), F32(0.0f),
                               F32(0.0f), F32(1.0f), I32(0), I32(0), TextList({}), TextList({})}));
    // The old dialog box holds just the text "OK" where newer ones have a list of buttons, and the
    // old checker ends after its message, without captions. The checks below expect one button and
    // the caption "OK".
    const Bytes screen = Concat(
        {I16(1),
         List(
             {Record("EEXDialogWindow", Concat({oldPlacement("Input"), List({item}), Str("OK")}))}),
         List({Record("EEXChecker", Concat({Str(""), Str("Price > 0"), I32(1), Str("No")}))})});
    const Bytes waiting = Concat({I16(0), List(), List()});
    // The timeout is stored here as the program text "t = 20;", and the table is still called
    // "subject".
    const Bytes stage = Record(
        "EEXStage",
        Concat({Str("Offer"),
                List({Record("EEXProgram", Strs({"subject", "", "x = subject.sum(Profit);"}))}),
                Str("t = 20;"), I32(2), I16(0), screen, waiting}));
    // Amounts are float32 in this version and tables are listed by name alone, without their
    // properties.
    const Bytes background =
        Concat({Str("Old"), I32(1), I32(1), I32(0), I32(1), F32(2.0f), F32(0.0f), F32(5.0f),
                // The bankruptcy fields of the first versions.
                I32(1), I32(2), Str("old"), I32(3), I16(1), I16(2), I16(3), I16(4), I16(5),
                TextList({"globals", "subject"}), List(), waiting, waiting, List({stage})});
    // The parameter records carry class names that begin with CPGX. They have to be read as the
    // present period, role and subject parameters.
    const Bytes body = Concat(
        {I32(1), I32(0), I32(1),
         // The old subject entry, dropped.
         Str("old subject"), Str("x"), I32(5), Str("p = 1;"), background, I32(1),
         Record("CPGXPeriodParam", Strs({"1", "", ""})), I32(1),
         Record("CPGXRole", Concat({Str("S 1"), I32(7), Str("old"), Str("older"), Str("")})),
         I32(1), I32(1), I32(1), Record("CPGXSubjectParam", Concat({Str(""), I32(1), Str("")}))});
    CGameParam treatment;
    LoadTreatmentDocument(treatment, Concat({I32(3), Record("CGame", body)}));

    const CGenParam& read = treatment.GetGenParam();
    // Exact comparison is fine, since 2.0 and 5.0 have no rounding error as float32 or as double.
    EXPECT_EQ(read.exchangerate, 2.0);
    EXPECT_EQ(read.showupfee, 5.0);
    // Two table names are stored but four tables are expected, so reading adds to the stored list.
    ASSERT_EQ(read.m_tables.GetSize(), 4);
    EXPECT_EQ(dynamic_cast<const EEXDatabaseInfo&>(*read.m_tables.GetItem(1)).m_name, "subjects");
    ASSERT_EQ(read.m_stages.GetSize(), 1);
    const auto& offer = dynamic_cast<const EEXStage&>(*read.m_stages.GetItem(0));
    // The blank after the equals sign of "t = 20;" is kept.
    EXPECT_EQ(offer.GetTimeout(), " 20");
    EXPECT_EQ(offer.startwaitforall, 1);
    EXPECT_EQ(offer.singleentry, 1);
    const auto& program = dynamic_cast<const EEXProgram&>(*offer.m_programs.GetItem(0));
    EXPECT_EQ(program.table, "subjects");
    // The new table name has to reach the program text too, not just the table field.
    EXPECT_EQ(program.GetProgramText(), "x = subjects.sum(Profit);");
    const auto& box =
        dynamic_cast<const EEXDialogWindow&>(*offer.m_activeScreen.m_boxes.GetItem(0));
    EXPECT_EQ(box.left, "0 p");
    EXPECT_EQ(box.top, "0 p");
    EXPECT_EQ(box.width, "200 p");
    EXPECT_EQ(box.height, "50.0 %");
    EXPECT_EQ(box.cuttop, 1);
    ASSERT_EQ(box.m_buttons.GetSize(), 1);
    const auto& input = dynamic_cast<const EEXInfoItem&>(*box.m_items.GetItem(0));
    EXPECT_EQ(input.variable, "Price");
    // The 1.0 is the last of the floats in the old item and has to arrive at index 2.
    EXPECT_EQ(input.layoutReals[2], 1.0);
    const auto& checker =
        dynamic_cast<const EEXChecker&>(*offer.m_activeScreen.m_checkers.GetItem(0));
    EXPECT_EQ(checker.noButtonStr, "OK");
    // The waiting screen was written with a leading 0, the active one with 1.
    EXPECT_EQ(offer.m_waitingScreen.usesbg, 0);
    EXPECT_EQ(ui.m_shown, Texts{});

    // Stored again, it is a treatment of the newest form that reads back to the same bytes.
    const Bytes stored = StoreTreatmentDocument(treatment);
    CGameParam again;
    LoadTreatmentDocument(again, stored);
    // The result is compared with its own second storing, not with the version 3 bytes, which have
    // another layout.
    EXPECT_EQ(StoreTreatmentDocument(again), stored);
    EXPECT_EQ(DescribeTreatment(again), DescribeTreatment(treatment));
}
