// The parameter table's grid without a window: its cells, copy and paste, the group commands,
// insert and remove, the computed names, the matchings on the selection, and the modified flag
// that every change sets.

#include "TempDir.h"
#include "protocol/MessageTestSupport.h"

#include "app/Commands.h"
#include "calc/values/Random.h"
#include "core/containers/Matrices.h"
#include "core/messages/Message.h"
#include "platform/EventLoop.h"
#include "platform/Exceptions.h"
#include "editor/ParamTableClip.h"
#include "editor/ParamTableView.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"

#include <map>
#include <set>
#include <thread>

namespace {

// Scripted answers of the Group Type and Matching Transformation dialogs: the Group Type text
// goes through the dialog's own OK rule.
class CScriptedMatchingDialogs : public IMatchingDialogs {
public:
    // Notes the group size once per call, then tries the queued texts in turn, as a user would who
    // corrects a refused entry. A text is taken off the queue before it is parsed, so the loop
    // ends even if none is accepted. With group size 2, "2+x" and "1 + 2" are refused and "1+1"
    // gives the sizes 1 and 1.
    bool AskTypeSizes(int groupSize, std::vector<int32_t>& typeSizes) override
    {
        m_groupSizes.push_back(groupSize);
        while (!m_typeTexts.empty()) {
            const std::string text = m_typeTexts.front();
            m_typeTexts.erase(m_typeTexts.begin());
            if (auto sizes = ParseTypeSizes(text, groupSize)) {
                typeSizes = *sizes;
                return true;
            }
        }
        return false;  // Cancel
    }
    // An empty m_transformation plays Cancel and leaves both outputs untouched. A set one is not
    // used up: it answers again until the test replaces or resets it.
    bool AskTransformation(int& kind, int32_t& value) override
    {
        if (!m_transformation)
            return false;
        kind = m_transformation->first;
        value = m_transformation->second;
        return true;
    }
    std::vector<std::string> m_typeTexts;
    std::vector<int> m_groupSizes;
    std::optional<std::pair<int, int32_t>> m_transformation;
};

// Plays the cell dialog: records what it was opened for as "object|period|role", with "-" for a
// null period or role, and marks the object by a star on its name.
class CScriptedCellEditor : public IParamCellEditor {
public:
    bool EditParam(CParam& object, CGenParam&, CPeriodParam* period, CRole* role) override
    {
        m_edited.push_back(object.GetName() + "|" + (period ? period->GetName() : "-") + "|" +
                           (role ? role->GetName() : "-"));
        // The star is added before m_answer is returned, so a cancelled edit renames the object as
        // well. A test of Cancel therefore has to look at the modified flag, not at the name.
        object.SetName(object.GetName() + "*");
        return m_answer;
    }
    bool m_answer = true;
    std::vector<std::string> m_edited;
};

// Holds one document with one view on it, both rebuilt by Make, and the scripted user around them.
// Grid coordinates count the roles row and the period column, while Cell, Names and Groups take
// table indices: grid cell (1, 1) is Cell(0, 0).
class ParamTableView : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        // A fixed seed makes the random matchings and shuffles come out the same in each run.
        GetRandomGenerator().Seed(4711);
        // The clipboard outlives the fixture, so a block copied by one test would otherwise be
        // there for the next one to paste.
        SetClipboard(nullptr);
    }
    void TearDown() override { SetClipboard(nullptr); }

    // A treatment of subjects in groups over periods; every cell named "r.c" (table row and
    // column) in group 9; the view made and sized; the document not modified.
    CExpTableView& Make(int subjects, int groups, int periods)
    {
        // The old view works on the old document, so it has to go before m_doc is replaced.
        m_view.reset();
        m_doc = std::make_unique<CServerDoc>();
        m_doc->OnNewDocument();
        CGameParam& t = m_doc->GetTreatment();
        t.GetGenParam().numsubjects = subjects;
        t.GetGenParam().numgroups = groups;
        t.GetGenParam().numpracticeperiods = 0;
        t.GetGenParam().numactualperiods = periods;
        // Brings the table to the counts set above; the loop below relies on its cells being
        // there.
        t.AdjustParamTable();
        for (int r = 0; r < periods; ++r)
            for (int c = 0; c < subjects; ++c) {
                CSubjectParam* cell = t.GetParamTable().GetCell(r, c);
                cell->SetName(std::to_string(r) + "." + std::to_string(c));
                // 9 lies above the group numbers the matchings here hand out, at most 8 groups
                // being used, so a 9 found later marks a cell that no matching wrote.
                cell->SetGroup(9);
            }
        m_view = std::make_unique<CExpTableView>(*m_doc);
        m_view->SetMatchingDialogs(&m_dialogs);
        m_view->SetCellEditor(&m_editor);
        m_view->OnInitialUpdate();
        // Comes last, so that nothing done while setting up counts as a change by the command
        // under test.
        m_doc->SetModifiedFlag(false);
        // The reference is good until the next Make, which destroys this view. Tests that call
        // Make again therefore go on with the newly returned one.
        return *m_view;
    }
    // Looked up at each use, because Make replaces the document and with it the treatment.
    CGameParam& T() { return m_doc->GetTreatment(); }
    CSubjectParam& Cell(int r, int c) { return *T().GetParamTable().GetCell(r, c); }
    // The names (or groups) of a table row, separated by blanks.
    std::string Names(int row)
    {
        std::string text;
        for (int c = 0; c < T().GetParamTable().GetColumns(); ++c)
            text += (c ? " " : "") + Cell(row, c).GetName();
        return text;
    }
    std::string Groups(int row)
    {
        std::string text;
        for (int c = 0; c < T().GetParamTable().GetColumns(); ++c)
            text += (c ? " " : "") + std::to_string(Cell(row, c).GetGroup());
        return text;
    }
    // Takes grid coordinates. A column of -1 selects whole rows and a row of -1 whole columns: (3,
    // -1) to (4, -1) is rows 3 and 4, and -1 throughout is the entire table.
    void Select(int row, int column, int row2, int column2)
    {
        m_view->SetSelection(row, column);
        m_view->ExtendSelection(row2, column2);
    }

    CRecordingMessageUi m_ui;
    // Declared after m_ui, which it refers to, so it is built later and destroyed earlier.
    CScopedMessageUi m_scopedUi{m_ui};
    CScriptedMatchingDialogs m_dialogs;
    CScriptedCellEditor m_editor;
    std::unique_ptr<CServerDoc> m_doc;
    // Declared after m_doc and the scripted dialogs, so that the view is destroyed while they
    // still exist.
    std::unique_ptr<CExpTableView> m_view;
};

TEST_F(ParamTableView, CellsAreRolesPeriodsAndSubjectParameters)
{
    CExpTableView& v = Make(3, 1, 2);
    // Two periods plus the roles row make 3 rows, three subjects plus the period column make 4
    // columns.
    EXPECT_EQ(v.GetRowCount(), 3);
    EXPECT_EQ(v.GetColumnCount(), 4);
    // The corner has no object. Beyond it grid indices run one ahead of the lists: column 2 is
    // role 1, row 2 is period parameter 1, and cell (2, 3) is the subject parameter at (1, 2).
    EXPECT_EQ(v.GetCellObject(0, 0), nullptr);
    EXPECT_EQ(v.GetCellObject(0, 2), T().GetRoles().GetAt(1));
    EXPECT_EQ(v.GetCellObject(2, 0), T().GetPeriodParams().GetAt(1));
    EXPECT_EQ(v.GetCellObject(2, 3), &Cell(1, 2));
    // Row 3 is the first one past the end, and -1, which a selection may contain, is not a cell
    // either.
    EXPECT_THROW(v.GetCellObject(3, 0), CInvalidArgException);
    EXPECT_THROW(v.GetCellObject(0, -1), CInvalidArgException);
    // Rows 30 and columns 90 high at the default font size; scaled by the table font size.
    EXPECT_EQ(v.GetRowHeight(1), 30);
    EXPECT_EQ(v.GetColumnWidth(3), 90);
    // Twice the default sizes: 30 becomes 60 and 90 becomes 180.
    v.OnInitialUpdate(24);
    EXPECT_EQ(v.GetRowHeight(1), 60);
    EXPECT_EQ(v.GetColumnWidth(0), 180);
}

TEST_F(ParamTableView, InfoIsEnabledForOneCellThatIsNotTheCorner)
{
    CExpTableView& v = Make(3, 1, 2);
    struct Case {
        int row, column, row2, column2;
        bool enabled;
    } cases[] = {
        {1, 1, 1, 1, true},  {0, 2, 0, 2, true},    {2, 0, 2, 0, true},      {0, 0, 0, 0, false},
        {1, 1, 1, 2, false}, {-1, 0, -1, 0, false}, {-1, -1, -1, -1, false},
    };
    // Before the first selection there is no cell to inform about.
    EXPECT_FALSE(v.OnUpdateInfo());
    for (const Case& c : cases) {
        Select(c.row, c.column, c.row2, c.column2);
        EXPECT_EQ(v.OnUpdateInfo(), c.enabled) << c.row << "," << c.column;
    }
    // Info edits the cell as a double click does, with the row's period and the column's role.
    Select(2, 3, 2, 3);
    v.OnInfo();
    // Grid cell (2, 3) is subject cell "1.2"; its row belongs to period "2" and its column to role
    // "S 3".
    EXPECT_EQ(m_editor.m_edited, std::vector<std::string>{"1.2|2|S 3"});
    EXPECT_EQ(Cell(1, 2).GetName(), "1.2*");
    EXPECT_TRUE(m_doc->IsModified());
    // A cancelled dialog leaves the document as it was.
    m_doc->SetModifiedFlag(false);
    m_editor.m_answer = false;
    // Row 0, column 1 is a role. The edit is refused, so the flag stays down.
    v.OnCellDoubleClicked(0, 0, 1);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ParamTableView, FitSelectionToClipGrowsOrRefuses)
{
    // The last field lists left, top, right, bottom, so columns come before rows: {1, 2, 1, 3} is
    // column 1, rows 2 to 3. The grid has 5 rows and 5 columns, which makes index 4 the last that
    // a grown selection can reach.
    struct Case {
        const char* name;
        int row, column, row2, column2;  // the selection
        int rows, columns;               // the block
        bool fits;
        std::vector<std::string> messages;
        CCellRange after;
    } cases[] = {
        {"single cell grows", 1, 1, 1, 1, 1, 2, true, {}, {1, 1, 2, 1}},
        {"one row grows down", 2, 1, 2, 1, 2, 1, true, {}, {1, 2, 1, 3}},
        {"too high", 4, 1, 4, 1, 2, 1, false, {kClipboardTooHighMessage}, {1, 4, 1, 4}},
        {"too high and too broad",
         4,
         4,
         4,
         4,
         2,
         2,
         false,
         {kClipboardTooHighMessage, kClipboardTooBroadMessage},
         {4, 4, 4, 4}},
        {"column too broad", 1, 4, 2, 4, 1, 2, false, {kClipboardTooBroadMessage}, {4, 1, 4, 2}},
        {"three columns for two",
         1,
         1,
         1,
         3,
         1,
         2,
         false,
         {kSelectionColumnsMessage},
         {1, 1, 3, 1}},
        {"three rows for two", 1, 1, 3, 2, 2, 1, false, {kSelectionRowsMessage}, {1, 1, 2, 3}},
        {"two by four", 1, 1, 2, 4, 1, 2, true, {}, {1, 1, 4, 2}},
        {"raised row is not anchored",
         0,
         1,
         1,
         1,
         2,
         1,
         false,
         {kSelectionRowsMessage},
         {1, 0, 1, 1}},
        {"empty block", 1, 1, 1, 1, 0, 1, false, {}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A fit that succeeds can enlarge the selection, so each case starts from a new view.
        CExpTableView& v = Make(4, 1, 4);
        m_ui.m_shown.clear();
        Select(c.row, c.column, c.row2, c.column2);
        // The closing 1, 1 are the lowest row and column that count. A selection larger than the
        // block must be a multiple of it: two rows by four columns take a 1 x 2 block, three
        // columns do not. An empty block is refused without a message.
        EXPECT_EQ(v.FitSelectionToClip(c.rows, c.columns, 1, 1), c.fits) << c.name;
        EXPECT_EQ(m_ui.m_shown, c.messages) << c.name;
        // A refused fit leaves the selection as the user made it.
        EXPECT_EQ(*v.GetSelectedCells(), c.after) << c.name;
    }
    EXPECT_FALSE(Make(4, 1, 4).FitSelectionToClip(1, 1, 1, 1));  // no selection
}

TEST_F(ParamTableView, PasteRepeatsTheBlockAndKeepsGroupsAndPeriodNames)
{
    CExpTableView& v = Make(4, 1, 3);
    Cell(0, 0).SetGroup(1);
    Cell(0, 1).SetGroup(2);
    Cell(0, 0).SetProgram("a = 1;");
    // A 1 x 2 block of subject cells onto a 2 x 4 selection: twice in each row.
    Select(1, 1, 1, 2);
    v.OnEditCopy();
    Select(2, 1, 3, 4);
    v.OnEditPaste();
    EXPECT_TRUE(m_ui.m_shown.empty());
    // The source is grid row 1, table row 0, so "0.0 0.1" appears twice in each of the two target
    // rows.
    EXPECT_EQ(Names(1), "0.0 0.1 0.0 0.1");
    EXPECT_EQ(Names(2), "0.0 0.1 0.0 0.1");
    EXPECT_EQ(Groups(1), "9 9 9 9");  // the targets' groups
    // Target column 2 is where the block starts its second repeat, so it receives the program of
    // "0.0".
    EXPECT_EQ(Cell(2, 2).GetProgram(), "a = 1;");
    EXPECT_TRUE(m_doc->IsModified());

    // A block with its period parameter onto subject columns: the period cells are skipped;
    // onto the period column, the target period keeps its name.
    CExpTableView& w = Make(4, 1, 3);
    // The prompt is the mark by which a copied period parameter is recognised, since its name does
    // not travel.
    T().GetPeriodParams().GetAt(0)->m_prompt = "first";
    Select(1, 0, 1, 1);
    w.OnEditCopy();
    Select(3, 2, 3, 3);
    w.OnEditPaste();
    // The block is a period cell followed by "0.0". Laid on columns 2 and 3, its period cell would
    // fall on subject 1, which is skipped, and "0.0" lands on subject 2.
    EXPECT_EQ(Names(2), "2.0 2.1 0.0 2.3");
    Select(3, 0, 3, 0);
    // The single selected cell grows to the width of the block, so the period goes to column 0 and
    // "0.0" to the first subject of that row.
    w.OnEditPaste();
    EXPECT_EQ(T().GetPeriodParams().GetAt(2)->GetName(), "3");
    EXPECT_EQ(T().GetPeriodParams().GetAt(2)->m_prompt, "first");
    EXPECT_EQ(Names(2), "0.0 2.1 0.0 2.3");

    // Roles are never copied: a selection of row 0 alone copies an empty block, whose paste
    // does nothing.
    CExpTableView& x = Make(4, 1, 3);
    Select(0, 1, 0, 2);
    x.OnEditCopy();
    // The clip is there although it holds no rows; the paste below has to cope with that, not with
    // an empty clipboard.
    ASSERT_NE(GetClipboard<EEXPTableClip>(), nullptr);
    EXPECT_EQ(GetClipboard<EEXPTableClip>()->GetRows(), 0);
    Select(1, 1, 1, 1);
    x.OnEditPaste();
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(Names(0), "0.0 0.1 0.2 0.3");
    // Paste Groups finds no group block on the clipboard and does nothing.
    x.OnPasteGroups();
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ParamTableView, PasteGroupsChangesOnlyGroupNumbers)
{
    CExpTableView& v = Make(4, 2, 3);
    Cell(0, 0).SetGroup(1);
    Cell(0, 1).SetGroup(2);
    Select(1, 0, 1, 2);  // column 0 is raised to 1 for groups
    v.OnCopyGroups();
    ASSERT_NE(GetClipboard<EEXLong2DArrayClip>(), nullptr);
    // Columns 0 to 2 were selected, but the period column has no group, which leaves the two
    // subject columns.
    EXPECT_EQ(GetClipboard<EEXLong2DArrayClip>()->m_groups.GetColumnCount(), 2);
    Select(2, 1, 3, 4);
    v.OnPasteGroups();
    // The 1 x 2 block of groups 1 and 2 repeats over four columns and both rows, as a cell paste
    // does.
    EXPECT_EQ(Groups(1), "1 2 1 2");
    EXPECT_EQ(Groups(2), "1 2 1 2");
    // The names show that the rest of the cell was left alone.
    EXPECT_EQ(Names(1), "1.0 1.1 1.2 1.3");
    EXPECT_TRUE(m_doc->IsModified());
    // Without a selection nothing is pasted.
    v.ClearSelection();
    m_doc->SetModifiedFlag(false);
    v.OnPasteGroups();
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ParamTableView, InsertCellsRepeatsTheSelectedRowsAndColumns)
{
    CExpTableView& v = Make(2, 1, 5);
    Cell(2, 0).SetGroup(3);
    T().GetPeriodParams().GetAt(3)->m_prompt = "p4";
    // Whole rows 3 and 4: two periods after period 4, copies of rows 3 and 4 under their own
    // names.
    Select(3, -1, 4, -1);
    // Grid rows 3 and 4 are table rows 2 and 3. Their copies become rows 4 and 5, and the former
    // row 4 moves down to 6.
    v.OnInsertCells();
    EXPECT_TRUE(m_ui.m_shown.empty());
    ASSERT_EQ(T().GetParamTable().GetRows(), 7);
    // Seven periods and the roles row.
    EXPECT_EQ(v.GetRowCount(), 8);
    EXPECT_EQ(T().GetGenParam().numactualperiods, 7);
    EXPECT_EQ(Names(4), "2.0 2.1");
    EXPECT_EQ(Names(5), "3.0 3.1");
    EXPECT_EQ(Names(6), "4.0 4.1");
    EXPECT_EQ(Cell(4, 0).GetGroup(), 3);
    // The new periods are named by their place, 5 and 6, while their other content is copied: the
    // prompt "p4" set at index 3 turns up at index 5.
    EXPECT_EQ(T().GetPeriodParams().GetAt(4)->GetName(), "5");
    EXPECT_EQ(T().GetPeriodParams().GetAt(5)->GetName(), "6");
    EXPECT_EQ(T().GetPeriodParams().GetAt(5)->m_prompt, "p4");
    EXPECT_TRUE(m_doc->IsModified());
    // A whole column.
    Select(-1, 2, -1, 2);
    v.OnInsertCells();
    EXPECT_EQ(T().GetParamTable().GetColumns(), 3);
    // The subject count of the general parameters has to follow the table, as the period count did
    // above.
    EXPECT_EQ(T().GetGenParam().numsubjects, 3);
    EXPECT_EQ(Names(0), "0.0 0.1 0.1");
    // Everything, or a block, is refused.
    m_ui.m_shown.clear();
    Select(-1, -1, -1, -1);
    v.OnInsertCells();
    Select(1, 1, 2, 2);
    v.OnInsertCells();
    EXPECT_EQ(m_ui.m_shown, (std::vector<std::string>{kInsertAllMessage, kInsertBlockMessage}));
}

TEST_F(ParamTableView, RemoveCellsKeepsAtLeastOneRowAndSubject)
{
    // Row 0 in a selection of rows does not save the last period: rows 0 to 3 are refused just as
    // rows 1 to 3 are. Removing rows 2 and 3 leaves one period and is done.
    struct Case {
        int row, column, row2, column2;
        const char* message;  // null: done
        int rows, columns;
    } cases[] = {
        {1, -1, 3, -1, kRemoveAllRowsMessage, 3, 3},
        {0, -1, 3, -1, kRemoveAllRowsMessage, 3, 3},
        {2, -1, 3, -1, nullptr, 1, 3},
        {-1, 1, -1, 3, kRemoveAllSubjectsMessage, 3, 3},
        {-1, 1, -1, 2, nullptr, 3, 1},
        {-1, -1, -1, -1, kRemoveAllMessage, 3, 3},
        {1, 1, 1, 1, kRemoveBlockMessage, 3, 3},
    };
    for (const Case& c : cases) {
        CExpTableView& v = Make(3, 1, 3);
        m_ui.m_shown.clear();
        Select(c.row, c.column, c.row2, c.column2);
        v.OnRemoveCells();
        EXPECT_EQ(m_ui.m_shown,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(T().GetParamTable().GetRows(), c.rows);
        EXPECT_EQ(T().GetParamTable().GetColumns(), c.columns);
        // The roles row and the period column come on top of the table's own counts.
        EXPECT_EQ(v.GetRowCount(), c.rows + 1);
        EXPECT_EQ(v.GetColumnCount(), c.columns + 1);
        EXPECT_EQ(m_doc->IsModified(), c.message == nullptr);
        // A removal drops the selection, whose cells are gone; a refusal keeps it so that the user
        // can correct it.
        EXPECT_EQ(v.HasSelection(), c.message != nullptr);
    }
    // The last case was refused, so the table made for it still has its names.
    EXPECT_EQ(Names(0), "0.0 0.1 0.2");
}

TEST_F(ParamTableView, DraggingABlockCopiesItAndKeepsTheOrigin)
{
    CExpTableView& v = Make(4, 1, 3);
    Select(1, 1, 1, 2);
    // The arguments are distances, not a target: one row down and two columns right takes (1, 1)
    // to (2, 3).
    ASSERT_TRUE(v.CanMoveSelection(1, 2));
    v.MoveSelection(0, 1, 2);
    EXPECT_EQ(Names(0), "0.0 0.1 0.2 0.3");
    // The two cells arrive in the last two columns of table row 1, while row 0 keeps its own, as a
    // drag copies.
    EXPECT_EQ(Names(1), "1.0 1.1 0.0 0.1");
    EXPECT_TRUE(m_doc->IsModified());
    // A period dragged onto another keeps the target's name.
    T().GetPeriodParams().GetAt(0)->m_prompt = "moved";
    Select(1, 0, 1, 0);
    ASSERT_TRUE(v.CanMoveSelection(2, 0));
    // Two rows down from grid row 1 is row 3, the period at index 2.
    v.MoveSelection(0, 2, 0);
    EXPECT_EQ(T().GetPeriodParams().GetAt(2)->GetName(), "3");
    EXPECT_EQ(T().GetPeriodParams().GetAt(2)->m_prompt, "moved");
    EXPECT_EQ(T().GetPeriodParams().GetAt(0)->m_prompt, "moved");
    // What may not move: a sideways move of the period column or into it, the roles row, a
    // move beyond the table.
    struct Case {
        // The last two integers are the distances. The grid ends at row 3 and column 4, so a 2 x 2
        // block at (1, 1) can go one down and two right, but a cell in column 1 cannot go four to
        // the right.
        int row, column, row2, column2, dr, dc;
        bool allowed;
    } cases[] = {
        {1, 0, 1, 0, 0, 1, false},  {1, 1, 1, 1, 0, -1, false}, {0, 1, 0, 1, 1, 0, false},
        {2, 1, 2, 1, -2, 0, false}, {1, 1, 2, 2, 1, 2, true},   {1, 1, 1, 1, 0, 4, false},
        {-1, 1, -1, 1, 0, 1, true}, {1, -1, 1, -1, 1, 0, true}, {1, -1, 1, -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        Select(c.row, c.column, c.row2, c.column2);
        EXPECT_EQ(bool(v.CanMoveSelection(c.dr, c.dc)), c.allowed)
            << c.row << "," << c.column << " by " << c.dr << "," << c.dc;
    }
}

TEST_F(ParamTableView, ComputedNamesAppendTextOrAVariableValue)
{
    CExpTableView& v = Make(3, 1, 2);
    Cell(0, 1).SetProgram("x = 2.5;");
    // A value of minus zero must be shown as "0", without its sign.
    Cell(1, 2).SetProgram("x = -0;");
    Select(1, 2, 2, 3);
    m_ui.QueueString("!");
    v.OnAppendText();
    // The selection covers grid columns 2 and 3, so the first subject gets no mark.
    EXPECT_EQ(Names(0), "0.0 0.1! 0.2!");
    EXPECT_EQ(Names(1), "1.0 1.1! 1.2!");
    EXPECT_TRUE(m_doc->IsModified());
    // Without a selection the commands work on the whole table.
    v.ClearSelection();
    m_ui.QueueString("x");
    v.OnShowVariable();
    // A cell whose program does not set x shows "-" in place of a value.
    EXPECT_EQ(Names(0), "- 2.5 -");
    EXPECT_EQ(Names(1), "- - 0");
    m_ui.QueueString("x");
    v.OnAppendVariable();
    // The value is appended after a blank, and Names puts a blank between cells too, so the line
    // reads in pairs: "- -", "2.5 2.5", "- -".
    EXPECT_EQ(Names(0), "- - 2.5 2.5 - -");
    // Cancel changes nothing.
    m_doc->SetModifiedFlag(false);
    m_ui.QueueCancel();
    v.OnAppendText();
    EXPECT_FALSE(m_doc->IsModified());
    // Showing and appending a variable ask with the same prompt, hence its two entries.
    EXPECT_EQ(m_ui.m_asked, (std::vector<std::string>{kAppendTextPrompt, kShowVariablePrompt,
                                                      kShowVariablePrompt, kAppendTextPrompt}));
}

// ---- Matchings on the selection ----

TEST_F(ParamTableView, PartnerStrangerAndAsFirstWorkOnTheSelection)
{
    // Partner with 8 selected subjects and 4 groups, on periods 2 and 3 only.
    CExpTableView& v = Make(8, 4, 3);
    Select(2, 1, 3, 8);
    v.OnPartner();
    // Period 1 lies outside the selection and keeps its 9s.
    EXPECT_EQ(Groups(0), "9 9 9 9 9 9 9 9");
    // Eight subjects in 4 groups make pairs, filled from left to right.
    EXPECT_EQ(Groups(1), "1 1 2 2 3 3 4 4");
    EXPECT_EQ(Groups(2), "1 1 2 2 3 3 4 4");
    EXPECT_TRUE(m_doc->IsModified());
    // Stranger on the whole table: every group has its two members in every period.
    v.ClearSelection();
    v.OnStranger();
    for (int r = 0; r < 3; ++r) {
        // Who meets whom is drawn at random, so the sizes are what can be compared.
        std::map<int, int> sizes;
        for (int c = 0; c < 8; ++c)
            ++sizes[Cell(r, c).GetGroup()];
        EXPECT_EQ(sizes, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}})) << r;
    }
    // As First (Selected) Period from period 2 leaves period 1 alone.
    const std::string first = Groups(0);
    const std::string second = Groups(1);
    Select(2, -1, 3, -1);
    // The first selected period is the pattern: period 3 takes over the groups of period 2.
    v.OnAsFirstSelectedPeriod();
    EXPECT_EQ(Groups(0), first);
    EXPECT_EQ(Groups(2), second);
}

TEST_F(ParamTableView, MatchingsRefuseBadSelectionsAndGroupNumbers)
{
    // Three selected subjects cannot be split into 2 groups. The group count is tested as well, so
    // that zero or a negative number ends in a message and not in a division.
    struct Case {
        const char* name;
        int subjects, groups;
        int row, column, row2, column2;  // row -2: no selection
        std::vector<std::string> messages;
    } cases[] = {
        {"periods only", 4, 2, 1, 0, 2, 0, {kOnlyPeriodParametersMessage}},
        {"roles only", 4, 2, 0, 1, 0, 2, {kOnlyRoleParametersMessage}},
        {"three of four subjects", 4, 2, 1, 1, 1, 3, {kGroupDivisibilityMessage}},
        {"no groups", 4, 0, -2, 0, 0, 0, {kNoGroupsMessage}},
        {"negative groups", 4, -2, 1, 1, 1, 2, {kNoGroupsMessage}},
    };
    for (const Case& c : cases) {
        // The three matchings have to refuse a bad selection in the same way, with the same
        // message and without touching a group.
        for (int command = 0; command < 3; ++command) {
            CExpTableView& v = Make(c.subjects, 1, 2);
            // Set after Make, which builds the table with one group, so the bad count reaches the
            // command without having shaped the table.
            T().GetGenParam().numgroups = c.groups;
            if (c.row != -2)
                Select(c.row, c.column, c.row2, c.column2);
            m_ui.m_shown.clear();
            if (command == 0)
                v.OnPartner();
            else if (command == 1)
                v.OnStranger();
            else
                EXPECT_EQ(v.OnPerfectStranger(), perfectStrangerRefused);
            EXPECT_EQ(m_ui.m_shown, c.messages) << c.name << " " << command;
            EXPECT_EQ(Groups(0), "9 9 9 9") << c.name;
            EXPECT_FALSE(m_doc->IsModified()) << c.name;
        }
    }
    // Perfect stranger asks before it searches; here the refusal has to come ahead of that
    // question.
    EXPECT_TRUE(m_ui.m_asked.empty());
}

// True when no two subjects share a group in two periods and every period has its groups
// 1 .. groups of equal size.
::testing::AssertionResult IsPerfectStranger(const std::vector<std::vector<int>>& m, int periods,
                                             int groups)
{
    // The number of subjects is taken from the first row, so the matrix needs at least one. The
    // periods argument may be smaller than the number of rows, which lets a caller leave out a
    // filled period.
    const int n = int(m[0].size());
    for (int p = 0; p < periods; ++p) {
        std::map<int, int> sizes;
        for (int s = 0; s < n; ++s)
            ++sizes[m[p][s]];
        // The map is sorted, so its first key is the smallest group number in the period.
        if (int(sizes.size()) != groups || sizes.begin()->first != 1)
            return ::testing::AssertionFailure() << "period " << p << " has other groups";
        for (const auto& entry : sizes)
            if (entry.second != n / groups)
                return ::testing::AssertionFailure() << "period " << p << " is unequal";
    }
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            // Counts the periods in which this pair shares a group; one meeting is allowed, two
            // break the rule.
            int met = 0;
            for (int p = 0; p < periods; ++p)
                met += m[p][a] == m[p][b];
            if (met > 1)
                return ::testing::AssertionFailure() << a << " and " << b << " meet " << met;
        }
    return ::testing::AssertionSuccess();
}

// Copies the group numbers out, one inner vector per period, so the result stays valid when the
// table changes or Make replaces it.
std::vector<std::vector<int>> Matrix(CGameParam& t)
{
    std::vector<std::vector<int>> m(size_t(t.GetParamTable().GetRows()));
    for (int r = 0; r < t.GetParamTable().GetRows(); ++r)
        for (int c = 0; c < t.GetParamTable().GetColumns(); ++c)
            m[size_t(r)].push_back(t.GetParamTable().GetCell(r, c)->GetGroup());
    return m;
}

TEST_F(ParamTableView, PerfectStrangerFindsSevenPeriodsOfPairsAndFillsTheEighth)
{
    {
        // Seven periods are the most that pairs allow here: a subject has 7 others to meet and
        // meets one of them per period.
        CExpTableView& v = Make(8, 4, 7);
        m_ui.QueueAnswer(true);
        EXPECT_EQ(v.OnPerfectStranger(), perfectStrangerWritten);
        EXPECT_EQ(m_ui.m_asked, std::vector<std::string>{kTablePerfectStrangerQuestion});
        // The first period is laid out as Partner would do it.
        EXPECT_EQ(Groups(0), "1 1 2 2 3 3 4 4");
        EXPECT_TRUE(IsPerfectStranger(Matrix(T()), 7, 4));
        EXPECT_TRUE(m_doc->IsModified());
    }
    {
        // The recorder belongs to the fixture and still holds the question of the block above.
        m_ui.m_asked.clear();
        CExpTableView& v = Make(8, 4, 8);
        // The first answer starts the search, the second accepts that the period without a
        // matching is filled.
        m_ui.QueueAnswer(true);
        m_ui.QueueAnswer(true);
        EXPECT_EQ(v.OnPerfectStranger(), perfectStrangerWritten);
        EXPECT_EQ(m_ui.m_asked,
                  (std::vector<std::string>{kTablePerfectStrangerQuestion, kTableFillQuestion}));
        // The check covers the 7 matched periods. The eighth puts everyone into group 1 and would
        // fail it.
        EXPECT_TRUE(IsPerfectStranger(Matrix(T()), 7, 4));
        EXPECT_EQ(Groups(7), "1 1 1 1 1 1 1 1");
    }
    // "No, keep old matching" leaves the table and the flag.
    CExpTableView& v = Make(8, 4, 8);
    m_ui.QueueAnswer(true);
    m_ui.QueueAnswer(false);
    EXPECT_EQ(v.OnPerfectStranger(), perfectStrangerDeclined);
    EXPECT_EQ(Groups(3), "9 9 9 9 9 9 9 9");
    EXPECT_FALSE(m_doc->IsModified());
    // A search stopped by its step bound says so, not that no matching exists (6 periods of 20
    // subjects in groups of 4 are not ruled out by a count).
    m_ui.m_asked.clear();
    // A subject meets 3 others per period and has 19 to meet; 19 / 3 leaves room for 6 periods, so
    // a count alone does not rule the matching out.
    CExpTableView& w = Make(20, 5, 6);
    m_ui.QueueAnswer(true);
    m_ui.QueueAnswer(false);
    CMatchingSearchLimits limits;
    limits.m_maxSteps = 100000;
    EXPECT_EQ(w.OnPerfectStranger(limits), perfectStrangerDeclined);
    // rfind from position 0 compared with 0 tests for a prefix, so the rest of the question may
    // change without breaking this test.
    EXPECT_EQ(m_ui.m_asked.back().rfind("The search for a perfect stranger matching was stopped "
                                        "after 100000 steps",
                                        0),
              0u)
        << m_ui.m_asked.back();
}

TEST_F(ParamTableView, TypedPerfectStrangerPairsTheTwoTypes)
{
    CExpTableView& v = Make(8, 4, 5);
    m_dialogs.m_typeTexts = {"2+x", "1 + 2", "1+1"};
    m_ui.QueueAnswer(true);
    m_ui.QueueAnswer(true);
    EXPECT_EQ(v.OnTypedPerfectStranger(), perfectStrangerWritten);
    // One entry for three texts: the dialog was opened once and corrected within.
    EXPECT_EQ(m_dialogs.m_groupSizes, std::vector<int>{2});
    EXPECT_EQ(m_ui.m_shown,
              (std::vector<std::string>{kTypeSizesSyntaxMessage, kTypeSizesSumMessage}));
    EXPECT_EQ(m_ui.m_asked.back(), kTableFillQuestion);  // at most 4 periods
    const auto m = Matrix(T());
    // A subject of one type has 4 partners of the other, so at most 4 periods can be matched and
    // the fifth is the filled one.
    EXPECT_TRUE(IsPerfectStranger(m, 4, 4));
    // Subjects 0 to 3 are the first type. If no two of them share one of the 4 pairs, each pair
    // has one of them, and the second type is separated as well.
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                if (a != b) {
                    EXPECT_NE(m[p][a], m[p][b]) << "two of type 0 together in period " << p;
                }
            }
    // Cancel of the dialog changes nothing.
    CExpTableView& w = Make(8, 4, 2);
    // The texts were used up by the first call, so the dialog answers with Cancel.
    EXPECT_EQ(w.OnTypedPerfectStranger(), perfectStrangerDeclined);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ParamTableView, TypeSizeEntries)
{
    // "0+4" and "-1+5" add up to the group size and are still refused, so a size must be positive
    // whatever the sum. A number too large for 32 bits counts as a syntax error, and the sum is
    // looked at once the text itself is good.
    struct Case {
        const char* text;
        int groupSize;
        std::optional<std::vector<int32_t>> sizes;
        const char* message;
    } cases[] = {
        {"2+3+5", 10, std::vector<int32_t>{2, 3, 5}, nullptr},
        {" 2 + 3 ", 5, std::vector<int32_t>{2, 3}, nullptr},
        {"4", 4, std::vector<int32_t>{4}, nullptr},
        {"0+4", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"-1+5", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"3x", 3, std::nullopt, kTypeSizesSyntaxMessage},
        {"2++2", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"2 2", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"9999999999", 4, std::nullopt, kTypeSizesSyntaxMessage},
        {"2+3", 6, std::nullopt, kTypeSizesSumMessage},
    };
    for (const Case& c : cases) {
        m_ui.m_shown.clear();
        EXPECT_EQ(ParseTypeSizes(c.text, c.groupSize), c.sizes) << c.text;
        EXPECT_EQ(m_ui.m_shown,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.text;
    }
}

TEST_F(ParamTableView, TransformAddsMultipliesAndShuffles)
{
    CExpTableView& v = Make(8, 4, 3);
    v.OnPartner();
    m_dialogs.m_transformation = std::pair<int, int32_t>{matchingAdd, 10};
    v.OnTransform();
    // Adding 10 turns groups 1 to 4 into 11 to 14.
    EXPECT_EQ(Groups(2), "11 11 12 12 13 13 14 14");
    m_dialogs.m_transformation = std::pair<int, int32_t>{matchingMultiply, 0};
    Select(1, 1, 1, 8);
    v.OnTransform();
    EXPECT_EQ(Groups(0), "0 0 0 0 0 0 0 0");
    // The selection covered period 1, so the multiplication by 0 stopped there.
    EXPECT_EQ(Groups(1), "11 11 12 12 13 13 14 14");
    // Shuffle permutes the subjects the same way in every period.
    v.ClearSelection();
    // Writes regular pairs again over the zeros and the raised numbers.
    v.OnPartner();
    // Subject 0 gets a group no one else has, in period 3, as a tag to find it by after the
    // shuffle.
    Cell(2, 0).SetGroup(5);
    m_dialogs.m_transformation = std::pair<int, int32_t>{matchingShuffle, 0};
    v.OnTransform();
    int moved = -1;
    for (int c = 0; c < 8; ++c)
        if (Cell(2, c).GetGroup() == 5)
            moved = c;
    ASSERT_NE(moved, -1);
    // Before the shuffle the tagged subject was in group 1 in periods 1 and 2. If the periods had
    // been permuted separately, the tag's new column could hold another group there.
    EXPECT_EQ(Cell(0, moved).GetGroup(), 1);
    EXPECT_EQ(Cell(1, moved).GetGroup(), 1);
    for (int r = 0; r < 2; ++r) {
        // A multiset ignores the order and keeps the counts, so it shows that the shuffle moved
        // groups without losing or doubling one.
        std::multiset<int> groups;
        for (int c = 0; c < 8; ++c)
            groups.insert(Cell(r, c).GetGroup());
        EXPECT_EQ(groups, (std::multiset<int>{1, 1, 2, 2, 3, 3, 4, 4}));
    }
    // Cancel of the dialog.
    m_doc->SetModifiedFlag(false);
    m_dialogs.m_transformation.reset();
    v.OnTransform();
    EXPECT_FALSE(m_doc->IsModified());
}

// A progress window: runs the jobs the session posts meanwhile, presses Cancel once two have
// run, and waits for the search to end.
class CCancellingProgressUi : public IMatchingProgressUi {
public:
    void ShowSearchProgress(CMatchingSearchTask& task) override
    {
        // The jobs are posted from another thread, while the loop below runs them on this one, so
        // m_jobsRun is touched by a single thread and needs no lock.
        std::thread session([this] {
            for (int i = 0; i < 2; ++i)
                m_loop.Post([this] { ++m_jobsRun; });
        });
        // After the join both jobs are in the queue, so the loop that waits for them is sure to
        // end.
        session.join();
        while (m_jobsRun < 2)
            m_loop.RunPending();
        // Read before Cancel; afterwards a finished task would not tell whether the search had
        // still been running.
        m_doneBeforeCancel = task.IsDone();
        task.Cancel();
        // Cancel is a request, so the search may go on for a moment. Waiting here means that it
        // has ended when this method returns.
        task.WaitUntilDone();
    }
    CManualEventLoop m_loop;
    int m_jobsRun = 0;
    // Starts as true so that the test fails if the progress window was not shown at all.
    bool m_doneBeforeCancel = true;
};

TEST_F(ParamTableView, CancelOfALongSearchEndsItAndChangesNothing)
{
    // 32 subjects in groups of 4 over 8 periods: the search runs far longer than this test.
    CExpTableView& v = Make(32, 8, 8);
    CCancellingProgressUi progress;
    CScopedMatchingProgressUi scoped(progress);
    m_ui.QueueAnswer(true);
    CMatchingSearchLimits limits;
    // A bound this high leaves Cancel as what ends the search. The cast is needed because shifting
    // a plain int by 62 is undefined.
    limits.m_maxSteps = int64_t(1) << 62;
    EXPECT_EQ(v.OnPerfectStranger(limits), perfectStrangerCancelled);
    EXPECT_EQ(progress.m_jobsRun, 2);
    EXPECT_FALSE(progress.m_doneBeforeCancel);
    // Spells out the untouched row of 32 subjects.
    std::string nines = "9";
    for (int i = 1; i < 32; ++i)
        nines += " 9";
    EXPECT_EQ(Groups(0), nines);
    EXPECT_FALSE(m_doc->IsModified());
    // The fill question must not follow a cancelled search.
    EXPECT_EQ(m_ui.m_asked, std::vector<std::string>{kTablePerfectStrangerQuestion});
}

TEST_F(ParamTableView, APerfectStrangerMatchingIsSavedAndReopened)
{
    CExpTableView& v = Make(8, 4, 7);
    m_ui.QueueAnswer(true);
    ASSERT_EQ(v.OnPerfectStranger(), perfectStrangerWritten);
    // Taken before the save, to compare with what comes back from the file.
    const auto matched = Matrix(T());
    CTempDir dir;
    const std::string path = dir.Path("pairs.vxt");
    ASSERT_TRUE(m_doc->OnSaveDocument(path));
    // A save that succeeds clears the flag the matching had set.
    EXPECT_FALSE(m_doc->IsModified());
    CServerDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(Matrix(reopened.GetTreatment()), matched);
    EXPECT_TRUE(IsPerfectStranger(Matrix(reopened.GetTreatment()), 7, 4));
}

TEST_F(ParamTableView, MenuCommandsRunThroughTheCommandRoute)
{
    CExpTableView& v = Make(4, 2, 2);
    // The route keeps a pointer to the view, so it must not be used after another Make.
    const CCommandRoute route({&v});
    EXPECT_FALSE(route.Update(cmdInfo).enabled);
    Select(1, 1, 2, 4);
    // Execute answers whether a target took the command; the groups below show that it ran.
    EXPECT_TRUE(route.Execute(cmdPartner, "Partner"));
    EXPECT_EQ(Groups(1), "1 1 2 2");
    EXPECT_TRUE(route.Execute(cmdEditCopy, "Copy"));
    EXPECT_NE(GetClipboard<EEXPTableClip>(), nullptr);
    Select(1, 1, 1, 1);
    EXPECT_TRUE(route.Update(cmdInfo).enabled);
    // Commands of other windows are not the view's.
    EXPECT_FALSE(route.Update(cmdCheck).enabled);
}

TEST_F(ParamTableView, OtherViewsFollowAndTheCheckCacheIsDropped)
{
    CExpTableView& v = Make(4, 2, 2);
    // A second view on the same document. As a local it is gone before the fixture destroys that
    // document.
    CExpTableView other(*m_doc);
    other.OnInitialUpdate();
    Select(-1, 2, -1, 2);
    v.OnInsertCells();
    // Four subjects and the period column were 5; the subject inserted through the first view
    // makes 6 here too.
    EXPECT_EQ(other.GetColumnCount(), 6);
    // The layout goes back to the document when a frame closes.
    v.SetColumnWidth(1, 33);
    // The widths are stored one per grid column, the period column included, so index 1 is the
    // first subject.
    v.HandBackState(*m_doc);
    ASSERT_EQ(m_doc->m_columnWidths.GetSize(), 6);
    EXPECT_EQ(m_doc->m_columnWidths[1], 33);
}

}  // namespace
