// The questionnaire document: the ".vxq" file against bytes written from its layout, saving and
// loading byte for byte, the "session" table of old files renamed, refused files, the text
// export and import of whole questionnaires, the questionnaire's check with its messages and
// positions, and the start up to the hand-over to the application.

#include "session/runtime/SessionTestSupport.h"

#include "FileSizeLimit.h"
#include "LineEnds.h"
#include "core/files/ExportFile.h"
#include "core/files/ImportFile.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "core/objects/VersionArchive.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/scheduler/Scheduler.h"
#include "session/files/TreatmentsTable.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Low byte first, the byte order of the stored numbers: I16(258) gives {2, 1}. The shift is made
// on the unsigned value, so a negative number yields its two's complement bytes, -2 giving {0xFE,
// 0xFF}.
Bytes I16(int v) { return {uint8_t(v), uint8_t(unsigned(v) >> 8)}; }

// Built from the iterator pair, so the zero bytes that fill the stored numbers stay in the string
// and do not end it.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The stored fields of an item of a question form: "Age", a number input of "age" from 0 to
// 120 in steps of 1, one text line, no options.
Bytes AgeItemBody()
{
    // The order of these values is the file layout, so an item's field cannot be moved here
    // without changing what counts as a correct file. MakeQuestionnaire sets just the label, the
    // type, the variable and the maximum of 120; the rest, such as the step of 1 and the single
    // text line, must therefore equal the defaults of a new EEXQuesterItem.
    return Concat({Str("Age"), I32(0), Str("age"), I16(1), I16(0), I16(0), F64(0), F64(120), F64(1),
                   I32(1), I32(0), Str(""), I16(0), Str("")});
}

// A program text, stored as the form's third field.
Bytes FormBody(const std::string& program)
{
    // I32(3) is the number of child records that follow and has to change with them. The ruler's
    // widths and the button's "OK" are set nowhere in MakeQuestionnaire, so these bytes also pin
    // the defaults of the two classes.
    return Concat({Str("Q1"), Str("About you"), Str(program), I32(3),
                   Record("EEXQuesterRuler", Concat({Str("5p"), I32(5), Str("5p"), I32(5),
                                                     Str("7p"), I32(7), Str("61%"), I32(0)})),
                   Record("EEXQuesterItem", AgeItemBody()), Record("EEXQuesterButton", Str("OK"))});
}

// The address form "A" with the texts t1 .. t14 and one output item of "FinalProfit".
Bytes AdressBody()
{
    Bytes body = Str("A");
    // Fourteen different texts, so that two fields stored in the wrong order show up as a
    // difference. MakeQuestionnaire hands out the same texts through its list of pointers.
    for (int i = 1; i <= 14; ++i)
        body = Concat({body, Str("t" + std::to_string(i))});
    // Compared with the "Age" item, the first I16 is 0 where that one has 1: this is the input
    // field, which MakeQuestionnaire clears for the output item. The 0.01 is its step.
    const Bytes item =
        Concat({Str("Profit"), I32(0), Str("FinalProfit"), I16(0), I16(0), I16(0), F64(0), F64(1),
                F64(0.01), I32(1), I32(0), Str(""), I16(0), Str("")});
    // The count of items stands between the fourteen texts and the item records.
    return Concat({body, I32(1), Record("EEXQuesterItem", item)});
}

// A whole ".vxq" file: the version, the two screens, three expanded flags.
Bytes QuestionnaireFile(int32_t version, const std::string& program = "x = 1;")
{
    // The version changes nothing but the first four bytes; the rest keeps the same layout. That
    // is how the tests get an old file (45) and one that is too new (47) out of the same content.
    // The 2 counts the screens and the 3 counts the flags behind them.
    return Concat({I32(version), I32(2), Record("EEXQuesterQuestionnaire", FormBody(program)),
                   Record("EEXQuesterAdress", AdressBody()), I32(3), I32(32), I32(0), I32(32)});
}

// The questionnaire of QuestionnaireFile(46), built in code.
std::unique_ptr<EEXQuester> MakeQuestionnaire()
{
    // Has to stay in step with QuestionnaireFile: a value changed in one of the two breaks the
    // byte comparisons. Fields left alone here are compared through their defaults.
    auto quester = std::make_unique<EEXQuester>();
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = "Q1";
    form->title = "About you";
    form->SetProgramText("x = 1;");
    form->children.Add(std::make_unique<EEXQuesterRuler>());
    auto item = std::make_unique<EEXQuesterItem>();
    item->label = "Age";
    item->type = questTypeNumber;
    item->variable = "age";
    item->max = 120;
    form->children.Add(std::move(item));
    form->children.Add(std::make_unique<EEXQuesterButton>());
    quester->GetScreens().Add(std::move(form));

    auto adress = std::make_unique<EEXQuesterAdress>();
    adress->name = "A";
    // The order of the pointers is the stored order of the address form's texts, not a free
    // choice: texts[0], the title, gets "t1" and texts[13], the help text, gets "t14", as
    // AdressBody writes them.
    std::string* texts[] = {&adress->title,
                            &adress->firstnametext,
                            &adress->lastnametext,
                            &adress->streettext,
                            &adress->zipcodetext,
                            &adress->locationtext,
                            &adress->teltext,
                            &adress->emailtext,
                            &adress->furtherexpquestiontext,
                            &adress->furtherexpyestext,
                            &adress->furtherexpnotext,
                            &adress->buttontext,
                            &adress->helplabel,
                            &adress->helptext};
    for (int i = 0; i < 14; ++i)
        *texts[i] = "t" + std::to_string(i + 1);
    auto output = std::make_unique<EEXQuesterItem>();
    output->label = "Profit";
    output->type = questTypeNumber;
    output->variable = "FinalProfit";
    // Turns the item into an output item; a new item is an input, as the "Age" item shows, which
    // leaves this field alone.
    output->input = 0;
    output->inc = 0.01;
    adress->children.Add(std::move(output));
    quester->GetScreens().Add(std::move(adress));
    // The same three values that end QuestionnaireFile. They are held by the questionnaire itself,
    // beside its screens.
    for (int32_t flag : {32, 0, 32})
        quester->GetExpansionStates().Add(flag);
    return quester;
}

// A tree view that records what the document asks of it.
class CRecordingTreeView : public IQuesterTreeView {
public:
    // Counts the request first and then runs the callback, through which a test can change the
    // questionnaire at the very moment the document asks its view for the current state.
    void UpdateModel() override
    {
        ++m_updates;
        if (m_onUpdate)
            m_onUpdate();
    }
    // Joins the indices with blanks, so the third child of the second screen becomes "1 2". An
    // empty position is recorded as "", which keeps a selection without a path apart from no
    // selection at all.
    void SelectItemAtPath(const CTreePosition& position) override
    {
        std::string text;
        for (int i = 0; i < position.GetPositions().GetSize(); ++i)
            text += (i ? " " : "") + std::to_string(position.GetPositions().GetAt(i));
        m_selected.push_back(text);
    }
    int m_updates = 0;
    // May stay empty: UpdateModel tests it first, because calling an empty std::function throws.
    std::function<void()> m_onUpdate;
    std::vector<std::string> m_selected;
};

// Takes the place of the application at the end of a start: it accepts the document and notes what
// was handed over, without running anything.
class CRecordingStarter : public IQuesterDocStarter {
public:
    bool StartDocument(EEXQuesterDoc& document, const CLongArray& clients) override
    {
        m_document = &document;
        // The indices are appended to those of earlier calls, so a second hand-over to the same
        // starter would show as a longer list.
        for (int i = 0; i < clients.GetSize(); ++i)
            m_clients.push_back(clients.GetAt(i));
        return true;
    }
    // Not owned. It stays null until StartDocument is called, which is how a test sees that a
    // start was refused.
    EEXQuesterDoc* m_document = nullptr;
    std::vector<int> m_clients;
};

// The tests' files live in the temporary folder of the session fixture and are read and written as
// raw bytes, so line ends and zero bytes are compared exactly as stored.
class QuesterDocTest : public RunningSessionTest {
public:
    std::string FilePath(const std::string& name) { return m_dir.Path(name); }
    void WriteFile(const std::string& name, const Bytes& bytes)
    {
        CTempDir::WriteBytes(FilePath(name), AsString(bytes));
    }
    std::string ReadFile(const std::string& name) { return CTempDir::ReadBytes(FilePath(name)); }

    // The questionnaire of a document as stored bytes (without the version).
    static std::string Stored(EEXQuester& quester)
    {
        // Writes through a storing archive into memory, which allows two questionnaires to be
        // compared field by field without a file. The archive is closed before the stream is read,
        // so that nothing it still buffers is left out of the result.
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
        quester.Serialize(ar);
        ar.Close();
        return AsString(stream.Data());
    }
};

}  // namespace

TEST_F(QuesterDocTest, SavesTheLayoutAndLoadsByteForByte)
{
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    // Kept apart from the document, whose own questionnaire is still empty. The screens get into
    // the document during the save, through the view's callback below.
    std::unique_ptr<EEXQuester> built = MakeQuestionnaire();
    CRecordingTreeView view;
    document.AddView(&view);
    // The view writes its tree into the questionnaire when the document is stored.
    view.m_onUpdate = [&] {
        // The new document's screens are cleared before the copy, so the saved file holds the two
        // built screens and nothing else.
        document.GetQuester()->GetScreens().DeleteAll();
        document.GetQuester()->GetScreens().CopyFrom(built->GetScreens());
        document.GetQuester()->GetExpansionStates().Copy(built->GetExpansionStates());
    };
    // Set beforehand so that the cleared flag after the save is the work of the save.
    document.SetModifiedFlag();
    ASSERT_TRUE(document.OnSaveDocument(FilePath("q.vxq")));
    // A save that did not ask the view would store a questionnaire without screens; one that asked
    // twice would be seen here.
    EXPECT_EQ(view.m_updates, 1);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(ReadFile("q.vxq"), AsString(QuestionnaireFile(46)));
    EXPECT_FALSE(PathExists(FilePath("q.vxq.saving")));

    EEXQuesterDoc loaded;
    // This document has no view, so what it saves further down is exactly what it has read.
    ASSERT_TRUE(loaded.OnOpenDocument(FilePath("q.vxq")));
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.GetPathName(), FilePath("q.vxq"));
    ASSERT_EQ(loaded.GetQuester()->GetScreenCount(), 2);
    // The questionnaire read from the file must point back to the document that now holds it.
    EXPECT_EQ(loaded.GetQuester()->GetDocument(), &loaded);
    // Screens are found by their exact name, capitals included. The result is a zero-based index,
    // or -1 when no screen has the name.
    EXPECT_EQ(loaded.GetQuester()->FindScreen("A"), 1);
    EXPECT_EQ(loaded.GetQuester()->FindScreen("a"), -1);
    // Saved under a second name, so that the comparison reads newly written bytes and not the file
    // that was opened.
    ASSERT_TRUE(loaded.OnSaveDocument(FilePath("again.vxq")));
    EXPECT_EQ(ReadFile("again.vxq"), AsString(QuestionnaireFile(46)));
    // The backup copy made in memory holds the bytes that saving writes.
    const std::vector<uint8_t> stored = loaded.StoreCopy();
    EXPECT_EQ(std::string(stored.begin(), stored.end()), AsString(QuestionnaireFile(46)));
    EXPECT_TRUE(m_ui.m_shown.empty());

    // A copy for a run is the same questionnaire.
    std::unique_ptr<EEXQuester> copy(loaded.GetQuester()->Clone());
    // Compared in stored form, which covers the fields of both screens and the expansion flags at
    // once.
    EXPECT_EQ(Stored(*copy), Stored(*loaded.GetQuester()));
}

TEST_F(QuesterDocTest, EmptyFileOpensWithoutScreens)
{
    WriteFile("empty.vxq", {});
    EEXQuesterDoc document;
    // Without a second argument an empty file is accepted and gives a new questionnaire. It counts
    // as unmodified and no message is shown.
    ASSERT_TRUE(document.OnOpenDocument(FilePath("empty.vxq")));
    EXPECT_EQ(document.GetQuester()->GetScreenCount(), 0);
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A backup copy holds a whole stored questionnaire: one that is empty (its bytes never reached
// the disk) or cut off is refused with an error that says so, never read as a questionnaire
// without screens, and a restore rebuilds nothing from it. The editor still opens an empty file
// as a new questionnaire (above), and a whole copy reads in both ways.
TEST_F(QuesterDocTest, ABackupCopyThatIsEmptyOrCutOffIsRefused)
{
    // The cases cut this file at different lengths. With 4 bytes the version is complete but the
    // screen count is missing, which is a cut file and not an empty one. Without its last byte
    // both screens are complete and just the last flag is short, so the check has to reach the
    // very end of the file.
    const Bytes whole = QuestionnaireFile(46);
    const std::string empty = EEXQuesterDoc::kEmptyFileError;
    const std::string cut = EEXQuesterDoc::kCutFileError;
    const struct {
        const char* name;
        size_t length;
        const std::string& error;
    } cases[] = {
        {"empty", 0, empty},
        {"part of the version", 2, cut},
        {"the version only", 4, cut},
        {"half", whole.size() / 2, cut},
        {"all but its last byte", whole.size() - 1, cut},
    };
    Session().CreateSessionTables();
    CScheduler& scheduler = Session().GetScheduler();
    scheduler.SetFiles(m_dir.Path(), m_dir.Path(), "s1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.m_shown.clear();
        // The length is cast to the signed type that iterator arithmetic uses. A length of 0
        // writes an empty file.
        WriteFile("copy.vxq", Bytes(whole.begin(), whole.begin() + ptrdiff_t(c.length)));
        const std::string path = FilePath("copy.vxq");
        int32_t version = 0;
        try {
            EEXQuesterDoc::ReadStoredQuestionnaire(path, version);
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            // An empty file and a cut one share the cause endOfFile; the text carried in
            // m_strFileName tells them apart.
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            EXPECT_EQ(e.m_strFileName, c.error);
        }
        EEXQuesterDoc document;
        EXPECT_FALSE(document.OnOpenDocument(path, EEXQuesterDoc::EEmptyFile::refused));
        // The document never had a questionnaire, as OnNewDocument was not called, and the refused
        // file must not give it one.
        EXPECT_EQ(document.GetQuester(), nullptr);
        EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{
                                    StrFormat(EEXQuesterDoc::kOpenFailedMessage, path.c_str(),
                                              ("archive error 3: " + c.error).c_str())});

        // The restore's reading of a treatments row's copy.
        m_ui.m_shown.clear();
        // Each case adds its own row to the same scheduler, so the row number grows from case to
        // case. The message counts rows from 1, hence row + 1 below.
        const int row = scheduler.AddRow(-1, "q.vxq", "menu");
        scheduler.GetTreatmentsTable().SetBackupFileName(row, path);
        EXPECT_EQ(scheduler.LoadHandlerFromBackup(row), nullptr);
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        // Formatted with an empty reason, this is the beginning of the expected message. It works
        // because the reason comes last in the text.
        const std::string notLoaded =
            StrFormat(CScheduler::kBackupNotLoadedMessage, path.c_str(), row + 1, "");
        // rfind with position 0 tests whether the message starts with the text; what follows, the
        // reason, is left open.
        EXPECT_EQ(m_ui.m_shown[0].rfind(notLoaded, 0), 0u) << m_ui.m_shown[0];
    }
    WriteFile("copy.vxq", whole);
    // How an empty file is treated must make no difference to a whole one: both ways read its two
    // screens.
    for (auto emptyFile :
         {EEXQuesterDoc::EEmptyFile::newQuestionnaire, EEXQuesterDoc::EEmptyFile::refused}) {
        EEXQuesterDoc document;
        ASSERT_TRUE(document.OnOpenDocument(FilePath("copy.vxq"), emptyFile));
        EXPECT_EQ(document.GetQuester()->GetScreenCount(), 2);
    }
}

// The same for a treatment's backup copy: an empty one is refused with its reason, never read
// as a new treatment without stages.
TEST_F(QuesterDocTest, AnEmptyBackupCopyOfATreatmentIsRefusedWithItsReason)
{
    Session().CreateSessionTables();
    CScheduler& scheduler = Session().GetScheduler();
    scheduler.SetFiles(m_dir.Path(), m_dir.Path(), "s1");
    WriteFile("copy.vxt", {});
    const std::string path = FilePath("copy.vxt");
    const int row = scheduler.AddRow(-1, "t.vxt", "menu");
    scheduler.GetTreatmentsTable().SetBackupFileName(row, path);
    // Cleared after the setup, so that the comparison below sees nothing but the message of the
    // load.
    m_ui.m_shown.clear();
    // No handler is returned, so the restore has nothing to run for this row.
    EXPECT_EQ(scheduler.LoadHandlerFromBackup(row), nullptr);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{StrFormat(CScheduler::kBackupNotLoadedMessage, path.c_str(),
                                                 row + 1, CServerDoc::kEmptyFileMessage)});
}

TEST_F(QuesterDocTest, OldFilesHaveTheirSessionTableRenamed)
{
    // Version 45: the program, a question's label inserts and an output question's expression
    // refer to "session"; a string literal, a variable and another table keep their texts.
    const std::string program =
        "x = session.sum(Profit);\r\nsession.do { y = 1; }\r\n"
        "s = \"session.sum(a)\"; session = 2; z = subjects.count();";
    // Version 45 is what brings about the renaming on opening. The files of version 46 in the
    // other tests open without this message and stay unmodified.
    Bytes file = QuestionnaireFile(45, program);
    EEXQuesterDoc plain;
    WriteFile("old.vxq", file);
    ASSERT_TRUE(plain.OnOpenDocument(FilePath("old.vxq")));
    // The renaming has changed the questionnaire, so it no longer matches its file and counts as
    // modified.
    EXPECT_TRUE(plain.IsModified());
    ASSERT_EQ(m_ui.m_shown,
              std::vector<std::string>{"Session table has been renamed into clients."});
    const auto* form =
        dynamic_cast<const EEXQuesterQuestionnaire*>(plain.GetQuester()->GetScreen(0));
    ASSERT_NE(form, nullptr);
    // The name is replaced where a table is addressed, as in "session.sum" and "session.do". The
    // assignment "session = 2" names a variable and keeps it, as does the text inside the string
    // literal.
    EXPECT_EQ(form->GetProgramText(),
              "x = clients.sum(Profit);\r\nclients.do { y = 1; }\r\n"
              "s = \"session.sum(a)\"; session = 2; z = subjects.count();");
    // The renamed text must also have its parsed form, not just the new spelling.
    EXPECT_NE(form->GetParsedProgram(), nullptr);

    // The labels and output expressions of questions.
    EEXQuester quester;
    auto labelled = std::make_unique<EEXQuesterQuestionnaire>();
    labelled->name = "Q";
    auto item = std::make_unique<EEXQuesterItem>();
    // The leading "<>" is what makes the inserts in angle brackets expressions. The third item has
    // a similar text without it, which is therefore plain text and must keep the word "session".
    item->label = "<>Total <session.sum(Profit)|1> of <session.count()|1>";
    auto output = std::make_unique<EEXQuesterItem>();
    output->input = 0;
    output->type = questTypeNumber;
    output->variable = "session.maximum(Profit)";
    auto plainLabel = std::make_unique<EEXQuesterItem>();
    plainLabel->label = "Total <session.sum(Profit)|1>";
    // The order of the three additions gives the indices that itemAt uses below: the label with
    // inserts, the output expression, the plain label.
    labelled->children.Add(std::move(item));
    labelled->children.Add(std::move(output));
    labelled->children.Add(std::move(plainLabel));
    quester.GetScreens().Add(std::move(labelled));
    // Returns whether anything was renamed. The second call at the end returns false, although the
    // plain label still contains the word, because no reference to the table is left.
    EXPECT_TRUE(quester.RenameTable("session", "clients"));
    const auto* renamed = dynamic_cast<const EEXQuesterQuestionnaire*>(quester.GetScreen(0));
    auto itemAt = [&](int i) {
        return dynamic_cast<const EEXQuesterItem*>(renamed->children.GetItem(i));
    };
    EXPECT_EQ(itemAt(0)->label, "<>Total <clients.sum(Profit)|1> of <clients.count()|1>");
    EXPECT_EQ(itemAt(1)->variable, "clients.maximum(Profit)");
    EXPECT_EQ(itemAt(2)->label, "Total <session.sum(Profit)|1>");
    EXPECT_FALSE(quester.RenameTable("session", "clients"));
}

TEST_F(QuesterDocTest, RefusedFilesLeaveTheDocumentAsItWas)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    Bytes wrongClass = QuestionnaireFile(46);
    // The first screen's record names a question instead of a screen.
    const Bytes screen = Record("EEXQuesterItem", AgeItemBody());
    // The record itself is well formed and its class is known; it is merely no screen. So the
    // refusal comes from the class and not from broken data.
    wrongClass = Concat({I32(46), I32(1), screen, I32(0)});
    Bytes cut = QuestionnaireFile(46);
    // Takes 3 of the 4 bytes of the last flag. Both screens before it are still whole, so a
    // document that took over what had been read so far would show 2 screens.
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"newer.vxq", QuestionnaireFile(47), "archive error 7: unreadable version"},
        {"class.vxq", wrongClass, "archive error 7"},
        {"cut.vxq", cut, "archive error 3"},
        {"missing.vxq", {}, "file error 2"},
    };
    for (const Case& c : cases) {
        // A case without bytes writes no file at all, which makes "missing.vxq" a file that cannot
        // be found. An empty file cannot be expressed in this table.
        if (!c.bytes.empty())
            WriteFile(c.name, c.bytes);
        EEXQuesterDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        document.SetTitle("kept");
        EXPECT_FALSE(document.OnOpenDocument(FilePath(c.name))) << c.name;
        ASSERT_EQ(m_ui.m_shown.size(), 1u) << c.name;
        // Compares the beginning of the message up to the reason's number and text; anything after
        // that is left open.
        EXPECT_EQ(m_ui.m_shown[0].rfind(
                      "Failed to open document \"" + FilePath(c.name) + "\": " + c.reason, 0),
                  0u)
            << m_ui.m_shown[0];
        // Still the empty questionnaire from OnNewDocument, and no path, so a later save cannot go
        // to the refused file by itself.
        EXPECT_EQ(document.GetQuester()->GetScreenCount(), 0) << c.name;
        EXPECT_EQ(document.GetPathName(), "") << c.name;
        m_ui.m_shown.clear();
    }
}

TEST_F(QuesterDocTest, FailedSaveKeepsTheOldFile)
{
    WriteFile("q.vxq", QuestionnaireFile(46));
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnOpenDocument(FilePath("q.vxq")));
    document.SetModifiedFlag();
    // The temporary file cannot be written whole: the disk fills up after its first bytes.
    document.GetQuester()->GetScreens().DeleteAll();
    {
        // Without screens the document still needs the version, the screen count and the flag
        // count, 4 bytes each, so at least 12. A limit of 8 therefore strikes in the middle of the
        // write. The limit ends with the block, before the next save is tried.
        const CFileSizeLimit full(8);
        EXPECT_FALSE(document.OnSaveDocument(FilePath("q.vxq")));
    }
    EXPECT_FALSE(PathExists(FilePath("q.vxq.saving")));
    // The changes are not on the disk, so the document must go on counting as modified.
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(ReadFile("q.vxq"), AsString(QuestionnaireFile(46)));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("Failed to save document \"" + FilePath("q.vxq") + "\": ", 0),
              0u);

    // A folder that does not exist.
    m_ui.m_shown.clear();
    // Here the save fails before a byte is written, as there is no folder to create the file in.
    // It too is reported with a single message.
    EXPECT_FALSE(document.OnSaveDocument(FilePath("missing/q.vxq")));
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
}

TEST_F(QuesterDocTest, TextExportImportStoreGivesTheSameBytes)
{
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    document.SetTitle("My questionnaire");
    std::unique_ptr<EEXQuester> built = MakeQuestionnaire();
    document.GetQuester()->GetScreens().CopyFrom(built->GetScreens());
    ASSERT_TRUE(document.ExportQuestionnaire(FilePath("export.txt")));
    // The carriage returns are taken out so that the expected texts can be written with plain line
    // feeds; the line ends are checked separately below.
    const std::string text = WithoutCr(ReadFile("export.txt"));
    // The inner find gives the end of the first line and the outer one the end of the second, so
    // the comparison covers the first two lines. The document's title becomes the name in the
    // heading.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)),
              "questionnaires \"My questionnaire\"{\n\tquestionnaire \"Q1\"{");
    // The closing brackets of the last form and of the whole text, with no line end behind them.
    EXPECT_EQ(text.substr(text.size() - 3), "}\n}");
    // Compares the unstripped file: the first line feed must directly follow a carriage return.
    EXPECT_EQ(ReadFile("export.txt").find('\n'), ReadFile("export.txt").find("\r\n") + 1);

    EEXQuesterDoc imported;
    ASSERT_TRUE(imported.OnNewDocument());
    // The text export does not carry the expansion flags, so they are copied by hand. Without this
    // the stored bytes would differ at their end even after a perfect import.
    imported.GetQuester()->GetExpansionStates().Copy(built->GetExpansionStates());
    EEXImportFile file(FilePath("export.txt"));
    std::string word;
    // The caller reads the opening word, and ImportQuestionnaire goes on from there. Leaving this
    // out would present the import with a word it does not expect.
    ASSERT_TRUE(file.ReadWord(word));
    ASSERT_EQ(word, "questionnaires");
    EXPECT_TRUE(imported.ImportQuestionnaire(file));
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(Stored(*imported.GetQuester()), Stored(*built));
    ASSERT_TRUE(imported.OnSaveDocument(FilePath("imported.vxq")));
    EXPECT_EQ(ReadFile("imported.vxq"), AsString(QuestionnaireFile(46)));
}

TEST_F(QuesterDocTest, ImportStopsAtAnUnknownScreenType)
{
    // The second screen's type is misspelt on purpose. The address form after it is valid, so its
    // absence afterwards shows that reading has stopped.
    CTempDir::WriteBytes(FilePath("in.txt"),
                         "questionnaires \"T\" {\r\n questionnaire \"Q\" { title = \"x\"; }\r\n"
                         " questionaire \"R\" { }\r\n adress \"A\" { }\r\n}\r\n");
    EEXQuesterDoc document;
    // OnNewDocument is not called here: the import has to provide the questionnaire by itself.
    EEXImportFile file(FilePath("in.txt"));
    std::string word;
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_FALSE(document.ImportQuestionnaire(file));
    ASSERT_NE(document.GetQuester(), nullptr);
    // The misspelt word is on the third line of the text. The reported 2 is the number of line
    // ends before it.
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"ERROR on line 2: Unknown screen type: questionaire"});
    // The screen read before the error stays; nothing after it is read.
    ASSERT_EQ(document.GetQuester()->GetScreenCount(), 1);
    EXPECT_EQ(document.GetQuester()->GetScreen(0)->name, "Q");
}

TEST_F(QuesterDocTest, CheckMessagesAndPositions)
{
    struct Case {
        const char* name;
        std::function<void(EEXStageTreeItemArray&)> build;
        std::string message;  // empty: passes
        std::string position;
    };
    auto form = [](const std::string& name, int buttons) {
        auto f = std::make_unique<EEXQuesterQuestionnaire>();
        f->name = name;
        f->SetProgramText("");
        for (int i = 0; i < buttons; ++i)
            f->children.Add(std::make_unique<EEXQuesterButton>());
        return f;
    };
    // An address form without items. Its button is no child but the text set here, yet the check
    // counts it as the form's one button.
    auto noFields = [] {
        auto a = std::make_unique<EEXQuesterAdress>();
        a->ResetForImport();
        a->name = "A";
        a->buttontext = "Go";
        return a;
    };
    // Messages count forms from 1, positions count from 0: form 2 is selected as "1". A longer
    // position leads on to the child, so "1 2" is the third child of the second form. The forms
    // besides the one at fault are built to pass, with one button each and none in the last.
    const Case cases[] = {
        {"no screens", [](EEXStageTreeItemArray&) {}, "There must be at least one question form.",
         ""},
        {"one form without button", [&](EEXStageTreeItemArray& s) { s.Add(form("Q1", 0)); }, "",
         ""},
        {"first without button",
         [&](EEXStageTreeItemArray& s) {
             s.Add(form("Q1", 0));
             s.Add(form("Q2", 0));
         },
         "The form 1 (Q1) has no button.", "0"},
        {"second with two buttons",
         [&](EEXStageTreeItemArray& s) {
             s.Add(form("Q1", 1));
             s.Add(form("Q2", 2));
             s.Add(form("Q3", 0));
         },
         "The form 2 (Q2) has more than one button.", "1"},
        {"button item counts",
         [&](EEXStageTreeItemArray& s) {
             // The form already has one real button; an item of type questTypeButton counts as the
             // second.
             auto f = form("Q1", 1);
             auto item = std::make_unique<EEXQuesterItem>();
             item->type = questTypeButton;
             item->variable = "b";
             f->children.Add(std::move(item));
             s.Add(std::move(f));
             s.Add(form("Q2", 0));
         },
         "The form 1 (Q1) has more than one button.", "0"},
        {"last with button",
         [&](EEXStageTreeItemArray& s) {
             s.Add(form("Q1", 1));
             s.Add(form("Q2", 1));
         },
         "The last form may not contain a button.", "1"},
        {"address form counts as its one button",
         [&](EEXStageTreeItemArray& s) {
             s.Add(noFields());
             s.Add(form("Q2", 0));
         },
         "", ""},
        {"address form last",
         [&](EEXStageTreeItemArray& s) {
             s.Add(form("Q1", 1));
             s.Add(noFields());
         },
         "The last form may not contain a button.", "1"},
        {"names of question forms unique",
         [&](EEXStageTreeItemArray& s) {
             // The address form between the two shows that equal names need not be neighbours. The
             // later of the two is reported.
             s.Add(form("Q1", 1));
             s.Add(noFields());
             s.Add(form("Q1", 0));
         },
         "The name of form 3 (Q1) is not unique.", "2"},
        {"address forms are not compared",
         [&](EEXStageTreeItemArray& s) {
             // Both are named "A", which is allowed for address forms.
             s.Add(noFields());
             s.Add(noFields());
             s.Add(form("Q", 0));
         },
         "", ""},
        {"a screen's own check",
         [&](EEXStageTreeItemArray& s) {
             s.Add(form("Q1", 1));
             // This last form has a button too, which would be refused by itself, but the fault
             // reported is the doubled variable inside the screen. The children are the button at
             // 0 and the two items at 1 and 2, and the second item is the one selected.
             auto f = form("Q2", 0);
             auto item = std::make_unique<EEXQuesterItem>();
             item->variable = "v";
             f->children.Add(std::make_unique<EEXQuesterButton>());
             // The copy is made before the original is moved into the list; the other way round it
             // would read through an empty pointer.
             f->children.Add(std::make_unique<EEXQuesterItem>(*item));
             f->children.Add(std::move(item));
             s.Add(std::move(f));
         },
         "In questionnaire \"Q2\", the name of variable \"v\" is not unique.", "1 2"},
        {"an address form's item",
         [&](EEXStageTreeItemArray& s) {
             auto a = noFields();
             auto item = std::make_unique<EEXQuesterItem>();
             item->type = questTypeNumber;
             item->input = 0;
             a->children.Add(std::make_unique<EEXQuesterItem>(*item));
             a->children.Add(std::move(item));
             // Named after the copying, so that the first item has a variable and the second has
             // none. That leads to the position "0 1".
             dynamic_cast<EEXQuesterItem*>(a->children.GetItem(0))->variable = "x";
             s.Add(std::move(a));
             s.Add(form("Q", 0));
         },
         "Item in address screens must have a variable name. (Items are used for "
         "paymentfile.)",
         "0 1"},
    };
    for (const Case& c : cases) {
        m_ui.m_shown.clear();
        EEXQuesterDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        c.build(document.GetQuester()->GetScreens());
        CRecordingTreeView view;
        document.AddView(&view);
        EXPECT_EQ(document.OnCheck(), c.message.empty()) << c.name;
        // The view is asked for its state once in every case, whether the check passes or not.
        EXPECT_EQ(view.m_updates, 1) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(m_ui.m_shown.empty()) << c.name;
            EXPECT_TRUE(view.m_selected.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(m_ui.m_shown.empty()) << c.name;
        // Compares the last message shown; earlier ones would not be noticed here.
        EXPECT_EQ(m_ui.m_shown.back(), c.message) << c.name;
        // Exactly one selection. The case without screens expects the entry "", while a check that
        // passes must leave the list empty.
        EXPECT_EQ(view.m_selected, std::vector<std::string>{c.position}) << c.name;
    }
}

TEST_F(QuesterDocTest, CheckTablesHaveTheSessionClientsVariables)
{
    SessionTables().AddTable("clients");
    CVarTable* clients = SessionTables().FindTable("clients");
    clients->AddVariable("FinalProfit", CValueReal(0));
    // Two records in the session's table, to show below that the check's table does not take over
    // its records.
    clients->AddRecord();
    clients->AddRecord();

    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = "Q";
    // The program may use the session's variables of "clients" and declares its own there.
    form->SetProgramText("Participate = if(FinalProfit > 10, 1, 0); Bonus = 2;");
    auto output = std::make_unique<EEXQuesterItem>();
    output->input = 0;
    output->type = questTypeNumber;
    output->variable = "FinalProfit * 2";
    form->children.Add(std::move(output));
    document.GetQuester()->GetScreens().Add(std::move(form));
    // The last message is added to a failure's output. The list is tested first, as back() on an
    // empty vector is undefined.
    ASSERT_TRUE(document.OnCheck()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    const CMultiVarTable* tables = document.GetQuester()->GetCheckTables();
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(tables->GetTableCount(), 1);
    const CVarTable* checked = tables->FindTable("clients");
    ASSERT_NE(checked, nullptr);
    // The check's table has one record although the session's has two: it takes over the variables
    // and is otherwise a table of its own.
    EXPECT_EQ(checked->GetRecordCount(), 1);
    // FindColumn gives a negative number for an unknown name. FinalProfit comes from the session,
    // Bonus from the form's own program.
    EXPECT_GE(checked->FindColumn("FinalProfit"), 0);
    EXPECT_GE(checked->FindColumn("Bonus"), 0);
    // The session's own table is not touched by the check.
    EXPECT_LT(clients->FindColumn("Bonus"), 0);
}

TEST_F(QuesterDocTest, StartChecksSelectsAndHandsOver)
{
    CRecordingStarter starter;
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CRecordingTreeView view;
    document.AddView(&view);

    // A failing check selects the element at fault and starts nothing.
    EXPECT_FALSE(document.OnStartTreatment(Matcher(), starter));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"There must be at least one question form."});
    // There is no element to point at without forms, so the selection has an empty path; it is
    // still made once.
    EXPECT_EQ(view.m_selected, std::vector<std::string>{""});
    EXPECT_EQ(starter.m_document, nullptr);

    // No subject yet.
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = "Q";
    form->SetProgramText("");
    // A single form without a button passes the check, so from here on a refusal has to come from
    // the subjects and not from the questionnaire.
    document.GetQuester()->GetScreens().Add(std::move(form));
    m_ui.m_shown.clear();
    Build({"+X"});
    EXPECT_FALSE(document.OnStartTreatment(Matcher(), starter));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"You have to start a treatment first.\n\n"});
    EXPECT_EQ(starter.m_document, nullptr);

    // Ready players of a treatment: handed over with their client indices.
    ResetSession();
    m_ui.m_shown.clear();
    Build({"A:1", "B:1"});
    EXPECT_TRUE(document.OnStartTreatment(Matcher(), starter));
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(starter.m_document, &document);
    // Also shows that the two refused starts before handed over nothing, as the starter keeps the
    // indices of all its calls.
    EXPECT_EQ(starter.m_clients, (std::vector<int>{0, 1}));
    // The document's own questionnaire never runs.
    EXPECT_FALSE(document.GetQuester()->IsRunning());
    // A document that has been handed over does not stay tied to the run: its window may be
    // closed.
    EXPECT_TRUE(document.CanCloseFrame());
}
