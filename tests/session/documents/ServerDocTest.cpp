// The treatment document: its file envelope and the branches of older versions, the conversions
// on opening, the check cache, Check and Start Treatment, saving through a temporary file, and
// the examples opened from their text form, saved and opened again.

#include "session/runtime/SessionTestSupport.h"

#include "FileSizeLimit.h"

#include "core/objects/TreePosition.h"
#include "core/objects/VersionArchive.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "session/game/Game.h"
#include "session/documents/ServerDoc.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Stage.h"

#include <filesystem>

namespace {

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes F32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return I32(int32_t(u));
}
Bytes Strs(std::initializer_list<std::string> texts)
{
    Bytes b;
    for (const std::string& t : texts)
        b = Concat({b, Str(t)});
    return b;
}
Bytes Longs(std::initializer_list<int32_t> values)
{
    Bytes b = I32(int32_t(values.size()));
    for (int32_t v : values)
        b = Concat({b, I32(v)});
    return b;
}

// The stored body of a treatment, in the newest form (fields only).
Bytes TreatmentBody(CGameParam& treatment)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    treatment.Serialize(ar);
    ar.Close();
    return stream.Data();
}

// The body of a treatment of one subject, one period and no stages in the form of an old
// version (5 to 10: amounts as float, the early bankruptcy fields, table names only, no
// connectors, screens without alert flags, roles with their old fields), then the old run
// records of a game (none). Version 2 and 3 documents hold the old subject entry after the
// counts, and version 2 screens have no checkers.
Bytes OldGameBody(int version, const std::vector<std::string>& tableNames)
{
    Bytes names = I16(int(tableNames.size()));
    for (const std::string& n : tableNames)
        names = Concat({names, Str(n)});
    const Bytes screen = version >= 3 ? Concat({I16(1), I32(0), I32(0)}) : Concat({I16(1), I32(0)});
    const Bytes background =
        Concat({Str("Old"), I32(1), I32(1),     I32(0), I32(1), F32(1.0f), F32(0.0f), F32(0.0f),
                I32(1),     I32(2), Str("old"), I32(3), I16(1), I16(2),    I16(3),    I16(4),
                I16(5),     names,  I32(0),     screen, screen, I32(0)});
    const Bytes subjectEntry =
        version <= 3 ? Concat({Str("old subject"), Str("x"), I32(5), Str("")}) : Bytes{};
    return Concat({I32(1), I32(0), I32(1), subjectEntry, background, I32(1),
                   Record("CPeriodParam", Strs({"1", "", ""})), I32(1),
                   Record("CRole", Concat({Str("S 1"), I32(7), Str("old"), Str("older"), Str("")})),
                   I32(1), I32(1), I32(1),
                   Record("CSubjectParam", Concat({Str(""), I32(1), Str("")})), I32(0)});
}

// A host that records what the document asks of the application.
class CTestDocumentHost : public IDocumentHost {
public:
    void RegisterDocument(CServerDoc& document) override { m_documents.push_back(&document); }
    void UnregisterDocument(CServerDoc& document) override
    {
        m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), &document),
                          m_documents.end());
    }
    int SelectClientsForTreatment(int required, CLongArray& clients) override
    {
        m_required.push_back(required);
        if (!m_select)
            return 0;
        clients.Add(0);
        clients.Add(2);
        return 1;
    }
    bool StartDocument(CServerDoc& document, const CLongArray& clients) override
    {
        m_started.push_back({&document, clients.GetSize()});
        return true;
    }

    bool m_select = true;
    std::vector<CServerDoc*> m_documents;
    std::vector<int> m_required;
    std::vector<std::pair<CServerDoc*, int>> m_started;
};

// A view that counts what the document asks of it.
class CCountingView : public IServerDocView {
public:
    explicit CCountingView(bool stageTree) : m_stageTree(stageTree) {}
    bool IsStageTree() const override { return m_stageTree; }
    void UpdateModel() override { ++m_updates; }
    void HandBackState(CServerDoc& document) override
    {
        ++m_handBacks;
        if (m_stageTree)
            document.m_expansionStates.Add(1);
    }
    void SelectItemAtPath(const CTreePosition&) override { ++m_selects; }
    void RebuildTree() override { ++m_rebuilds; }
    void UpdateStageNames() override { ++m_stageNames; }
    void OnUpdate(IServerDocView* sender) override { m_senders.push_back(sender); }

    bool m_stageTree;
    int m_updates = 0, m_handBacks = 0, m_selects = 0, m_rebuilds = 0, m_stageNames = 0;
    std::vector<IServerDocView*> m_senders;
};

// Two stages of one name: the check refuses it.
void MakeFaulty(CGameParam& treatment)
{
    for (int i = 0; i < 2; ++i) {
        auto stage = std::make_unique<EEXStage>();
        stage->m_name = "same";
        treatment.GetGenParam().m_stages.Add(std::move(stage));
    }
    treatment.GetGenParam().AssignIds();
}

class ServerDoc : public RunningSessionTest {
protected:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        RegisterSessionClasses();
    }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    Bytes FileBytes(const std::string& name) const { return AsBytes(m_dir.Read(name)); }
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        m_dir.Write(name, AsString(bytes));
    }
    // The stored document of a new treatment changed by change, with the check flag and the
    // layout given.
    Bytes Document(int version, const std::function<void(CGameParam&)>& change, int flag,
                   const Bytes& layout = Concat({Longs({}), Longs({}), Longs({})}))
    {
        CGameParam treatment;
        if (change)
            change(treatment);
        return Concat({I32(version), Record("CGame", TreatmentBody(treatment)), I16(flag), layout});
    }
    static std::vector<std::string> DeclarationNames(CServerDoc& doc)
    {
        std::vector<std::string> names;
        for (EEXObject* e : doc.GetTreatment().GetGenParam().m_tables)
            names.push_back(dynamic_cast<EEXDatabaseInfo&>(*e).m_name);
        return names;
    }

    CTestDocumentHost m_host;
};

const std::vector<std::string> kStandardTables = {"globals",   "subjects",       "summary",
                                                  "contracts", "clients",        "treatments",
                                                  "logfile",   "sessionglobals", "participations"};

TEST_F(ServerDoc, ANewTreatmentIsStoredInItsEnvelope)
{
    CServerDoc doc(&m_host);
    EXPECT_EQ(m_host.m_documents, std::vector<CServerDoc*>{&doc});
    ASSERT_TRUE(doc.OnNewDocument());
    CTreePosition position;
    EXPECT_EQ(doc.Compile(position), 1);
    doc.m_rowHeights.Add(20);
    doc.m_rowHeights.Add(30);
    doc.m_columnWidths.Add(50);
    CCountingView tree(true);
    doc.AddView(tree);
    ASSERT_TRUE(doc.OnSaveDocument(File("t.vxt")));

    CGameParam fresh;
    EXPECT_EQ(FileBytes("t.vxt"), Concat({I32(46), Record("CGame", TreatmentBody(fresh)), I16(1),
                                          Longs({20, 30}), Longs({50}), Longs({1})}));
    EXPECT_EQ(tree.m_updates, 1);
    EXPECT_EQ(tree.m_handBacks, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "t.vxt");
    // Nothing but the document is left in the folder.
    EXPECT_EQ(m_dir.Entries(), (std::set<std::string>{"t.vxt"}));
}

TEST_F(ServerDoc, OlderVersionsAreReadByTheirBranches)
{
    const Bytes layout = Concat({Longs({11}), Longs({22, 23}), Longs({1, 0})});
    const struct {
        const char* name;
        Bytes file;
        bool renamed;     // the rename message was shown
        bool modified;    // after opening
        bool layoutRead;  // the three arrays were read
    } cases[] = {
        {"46", Document(46, nullptr, 1, layout), false, false, true},
        {"45", Document(45, nullptr, 1, layout), true, true, true},
        {"10", Concat({I32(10), Record("CGame", OldGameBody(10, kStandardTables)), I16(1), layout}),
         true, true, true},
        {"9 (no check flag)",
         Concat({I32(9), Record("CGame", OldGameBody(9, kStandardTables)), layout}), true, true,
         true},
        {"2 (ends after the game)",
         Concat({I32(2), Record("CPGXGame", OldGameBody(2, {"globals", "subject"}))}), true, true,
         false},
    };
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        WriteFile("old.vxt", c.file);
        CServerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(File("old.vxt"))) << c.name;
        ASSERT_NE(doc.GetGame(), nullptr) << c.name;
        EXPECT_EQ(doc.GetGame()->GetDocument(), &doc) << c.name;
        EXPECT_EQ(doc.IsModified(), c.modified) << c.name;
        EXPECT_EQ(doc.IsCompiled(), 1) << c.name;
        EXPECT_EQ(m_ui.m_shown,
                  c.renamed
                      ? std::vector<std::string>{"Session table has been renamed into clients."}
                      : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(doc.m_rowHeights.GetSize(), c.layoutRead ? 1 : 0) << c.name;
        EXPECT_EQ(doc.m_columnWidths.GetSize(), c.layoutRead ? 2 : 0) << c.name;
        EXPECT_EQ(doc.m_expansionStates.GetSize(), c.layoutRead ? 2 : 0) << c.name;
    }
    // The version-2 treatment's two table names stand for the first four tables; the session
    // tables are appended.
    CServerDoc doc;
    WriteFile("old.vxt", Concat({I32(2), Record("CPGXGame", OldGameBody(2, {"globals", "x"}))}));
    ASSERT_TRUE(doc.OnOpenDocument(File("old.vxt")));
    EXPECT_EQ(DeclarationNames(doc),
              (std::vector<std::string>{"globals", "subjects", "contracts", "summary", "clients",
                                        "treatments", "sessionglobals", "participations"}));
}

TEST_F(ServerDoc, ACheckedDocumentOpensWithoutANewCheck)
{
    // Saved with check flag 1, the faulty treatment is taken as checked: no check, no
    // message, until the first change.
    WriteFile("t.vxt", Document(46, MakeFaulty, 1));
    CServerDoc doc;
    CCountingView tree(true);
    doc.AddView(tree);
    ASSERT_TRUE(doc.OnOpenDocument(File("t.vxt")));
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(doc.Check(), 1);
    EXPECT_EQ(tree.m_updates, 0);
    EXPECT_EQ(tree.m_selects, 0);
    doc.SetModifiedFlag(true);
    EXPECT_EQ(doc.IsCompiled(), 0);
    EXPECT_EQ(doc.Check(), 0);
    EXPECT_EQ(tree.m_updates, 1);
    EXPECT_EQ(tree.m_selects, 1);
    // A failed check is not cached: it runs again.
    EXPECT_EQ(doc.Check(), 0);
    EXPECT_EQ(tree.m_updates, 2);

    // Saved with check flag 0, it is checked on opening, shown faulty and marked modified.
    m_ui.m_shown.clear();
    WriteFile("t.vxt", Document(46, MakeFaulty, 0));
    CServerDoc second;
    ASSERT_TRUE(second.OnOpenDocument(File("t.vxt")));
    EXPECT_TRUE(second.IsModified());
    ASSERT_FALSE(m_ui.m_shown.empty());
    EXPECT_EQ(m_ui.m_shown.back(),
              "Error in treatment. Could be incompatibility with earlier version (uses iterator "
              "or new keyword).");
}

TEST_F(ServerDoc, MissingSessionTablesAreAppendedOnOpening)
{
    const auto without = [](std::vector<std::string> missing) {
        return [missing](CGameParam& t) {
            EEXStageTreeItemArray& tables = t.GetGenParam().m_tables;
            for (int i = tables.GetSize() - 1; i >= 0; --i)
                for (const std::string& name : missing)
                    if (dynamic_cast<EEXDatabaseInfo&>(*tables.GetItem(i)).m_name == name)
                        tables.DeleteAt(i), tables.RemoveAt(i);
            t.GetGenParam().AssignIds();
        };
    };
    const struct {
        std::vector<std::string> missing;
        bool modified;
        std::vector<std::string> tail;  // the last declarations after opening
    } cases[] = {
        {{}, false, {"sessionglobals", "participations"}},
        {{"participations"}, true, {"sessionglobals", "participations"}},
        {{"clients"}, false, {"participations", "clients"}},
        {{"clients", "treatments"}, true, {"participations", "clients", "treatments"}},
        {{"Clients"}, false, {"sessionglobals", "participations"}},
    };
    for (const auto& c : cases) {
        WriteFile("t.vxt", Document(46, without(c.missing), 1));
        CServerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(File("t.vxt")));
        EXPECT_EQ(doc.IsModified(), c.modified) << c.missing.size();
        const std::vector<std::string> names = DeclarationNames(doc);
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(
            std::vector<std::string>(names.end() - std::ptrdiff_t(c.tail.size()), names.end()),
            c.tail);
        EXPECT_EQ(names.size(), kStandardTables.size());
    }
    // A table "Session" of an older document becomes "clients"; an earlier "clients" keeps its
    // declaration as "clients_orig".
    WriteFile("t.vxt",
              Document(
                  45,
                  [](CGameParam& t) {
                      t.GetGenParam().m_tables.Add(std::make_unique<EEXDatabaseInfo>("Session"));
                      t.GetGenParam().AssignIds();
                  },
                  0));
    CServerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(File("t.vxt")));
    const std::vector<std::string> names = DeclarationNames(doc);
    EXPECT_EQ(std::count(names.begin(), names.end(), "clients"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "clients_orig"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Session"), 0);
}

TEST_F(ServerDoc, FilesThatCannotBeReadOpenNothing)
{
    const Bytes good = Document(46, nullptr, 1);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"cut in the game", Bytes(good.begin(), good.begin() + 40)},
        {"cut in the layout", Bytes(good.begin(), good.end() - 2)},
        {"newer version", Concat({I32(47), Bytes(good.begin() + 4, good.end())})},
        {"unknown class", Concat({I32(46), Record("CNoSuchGame", {})})},
        {"another class", Concat({I32(46), Record("CGOrQHandler", {}), I16(0)})},
        {"null game", Concat({I32(46), Bytes{1}, I16(0)})},
        {"cut in the version", Bytes{46, 0}},
    };
    for (const auto& c : cases) {
        m_ui.m_shown.clear();
        WriteFile("bad.vxt", c.file);
        CServerDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(File("bad.vxt"))) << c.name;
        EXPECT_EQ(doc.GetGame(), nullptr) << c.name;
        EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Failed to open document."}) << c.name;
    }
    CServerDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(File("missing.vxt")));
    EXPECT_FALSE(doc.OnOpenDocument(""));
    // A file of length 0 is a new empty treatment.
    m_ui.m_shown.clear();
    WriteFile("empty.vxt", {});
    ASSERT_TRUE(doc.OnOpenDocument(File("empty.vxt")));
    ASSERT_NE(doc.GetGame(), nullptr);
    EXPECT_EQ(doc.GetTreatment().GetGenParam().numsubjects, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_ui.m_shown.empty());
    // Where a whole stored treatment must be (a backup copy), an empty file is refused and
    // leaves the document as it was; a whole one reads as always.
    CGame* const before = doc.GetGame();
    EXPECT_FALSE(doc.OnOpenDocument(File("empty.vxt"), CServerDoc::EEmptyFile::refused));
    EXPECT_EQ(doc.GetGame(), before);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{CServerDoc::kEmptyFileMessage});
    WriteFile("good.vxt", good);
    CServerDoc copy;
    EXPECT_TRUE(copy.OnOpenDocument(File("good.vxt"), CServerDoc::EEmptyFile::refused));
    EXPECT_NE(copy.GetGame(), nullptr);
}

TEST_F(ServerDoc, AFailedSaveLeavesTheOldDocument)
{
    CServerDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(File("t.vxt")));
    const Bytes before = FileBytes("t.vxt");
    doc.SetModifiedFlag(true);
    doc.GetTreatment().GetGenParam().numgroups = 1;
    // The temporary file cannot be written whole: the disk fills up after its first bytes.
    {
        const CFileSizeLimit full(8);
        EXPECT_FALSE(doc.OnSaveDocument(File("t.vxt")));
    }
    EXPECT_FALSE(PathExists(File("t.vxt.saving")));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Failed to save document."});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(FileBytes("t.vxt"), before);
    // Into a folder that does not exist.
    EXPECT_FALSE(doc.OnSaveDocument(File("no/t.vxt")));
}

TEST_F(ServerDoc, StartTreatmentChecksSelectsAndHandsOverToTheApplication)
{
    CServerDoc doc(&m_host);
    doc.OnNewDocument();
    doc.GetTreatment().GetGenParam().numsubjects = 3;
    doc.GetTreatment().AdjustParamTable();
    CCountingView tree(true);
    doc.AddView(tree);
    EXPECT_TRUE(doc.StartTreatment());
    EXPECT_EQ(m_host.m_required, std::vector<int>{3});
    ASSERT_EQ(m_host.m_started.size(), 1u);
    EXPECT_EQ(m_host.m_started[0], (std::pair<CServerDoc*, int>{&doc, 2}));
    EXPECT_EQ(tree.m_rebuilds, 1);
    // The client selection refuses: nothing starts; the check stays cached.
    m_host.m_select = false;
    EXPECT_FALSE(doc.StartTreatment());
    EXPECT_EQ(m_host.m_started.size(), 1u);
    EXPECT_EQ(tree.m_updates, 1);
    // A variable declared in a session table that the session lacks: the declared-type
    // message, no clients asked for, the check stays cached.
    for (EEXObject* e : doc.GetTreatment().GetGenParam().m_tables) {
        auto& declaration = dynamic_cast<EEXDatabaseInfo&>(*e);
        if (declaration.m_name == "sessionglobals")
            declaration.SetUses("x");
    }
    doc.SetModifiedFlag(true);
    m_ui.m_shown.clear();
    EXPECT_FALSE(doc.StartTreatment());
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{
                                "Variable \"x\" does not exist in table \"sessionglobals\""});
    EXPECT_EQ(m_host.m_required.size(), 2u);
    EXPECT_EQ(doc.IsCompiled(), 1);
    // A treatment that fails its check asks for no clients.
    MakeFaulty(doc.GetTreatment());
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.StartTreatment());
    EXPECT_EQ(m_host.m_required.size(), 2u);
    // The document leaves the host's list when it closes.
    doc.OnCloseDocument();
    EXPECT_TRUE(m_host.m_documents.empty());
}

TEST_F(ServerDoc, CommandsUpdateTheViewsAndOnlyRenamingMarksTheDocument)
{
    CServerDoc doc;
    doc.OnNewDocument();
    CGenParam& background = doc.GetTreatment().GetGenParam();
    background.numsubjects = 4;
    background.numgroups = 2;
    doc.GetTreatment().AdjustParamTable();
    CCountingView tree(true), table(false);
    doc.AddView(tree);
    doc.AddView(table);
    EXPECT_TRUE(doc.OnPartner());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(table.m_senders, std::vector<IServerDocView*>{nullptr});
    EXPECT_EQ(doc.GetTreatment().GetParamTable().GetCell(0, 3)->GetGroup(), 2);

    EXPECT_FALSE(doc.MakeStageNamesUnique());
    EXPECT_FALSE(doc.IsModified());
    MakeFaulty(doc.GetTreatment());
    EXPECT_TRUE(doc.MakeStageNamesUnique());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(tree.m_stageNames, 1);
    EXPECT_EQ(table.m_senders.back(), &tree);

    // The last window of a document whose game runs may not close.
    EXPECT_TRUE(doc.CanCloseFrame());
    doc.GetGame()->SetId(3);
    EXPECT_TRUE(doc.CanCloseFrame());  // two windows: the framework's rule
    doc.RemoveView(table);
    EXPECT_FALSE(doc.CanCloseFrame());
}

TEST_F(ServerDoc, TheExamplesOpenFromTheirTextSaveAndOpenToTheSameBytes)
{
    for (const char* example : {"public-goods", "ultimatum"}) {
        const std::string text = std::string(VX_SOURCE_DIR) + "/examples/" + example + ".txt";
        CServerDoc imported;
        ASSERT_TRUE(imported.ImportTextFile(text)) << example;
        CTreePosition position;
        EXPECT_EQ(imported.Compile(position), 1) << example;
        ASSERT_TRUE(imported.OnSaveDocument(File("a.vxt"))) << example;

        CServerDoc opened;
        ASSERT_TRUE(opened.OnOpenDocument(File("a.vxt"))) << example;
        EXPECT_FALSE(opened.IsModified()) << example;
        EXPECT_EQ(opened.IsCompiled(), 1) << example;
        ASSERT_TRUE(opened.OnSaveDocument(File("b.vxt"))) << example;
        EXPECT_EQ(FileBytes("b.vxt"), FileBytes("a.vxt")) << example;
        // The backup copy made in memory holds the bytes that saving writes.
        const std::vector<uint8_t> copy = opened.StoreCopy();
        EXPECT_EQ(Bytes(copy.begin(), copy.end()), FileBytes("a.vxt")) << example;
        EXPECT_TRUE(m_ui.m_shown.empty()) << example;
    }
}

}  // namespace
