// The program editor's form: its OK rule (program, condition, the check of a temporary program in
// a copy of the editing tables), where a refused OK puts the caret, and the table list.

#include "DialogTestSupport.h"

#include "dialogs/ProgramForm.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/Programs.h"

#include <optional>

namespace {
using P = CProgramForm;

// Context() hands out plain pointers into m_edit, so the object must outlive each form built from
// it; the tests declare it before the form for that reason.
struct CProgramContext {
    CEditTables m_edit;
    CElementEditContext Context()
    {
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};

// A program as the tree holds it: a subjects program with a text, an id of its own.
std::unique_ptr<EEXProgram> StoredProgram()
{
    // The refusal checks below compare against these stored values: table "subjects", text "x =
    // 2;" and no condition. Changing one here means changing the expectations too.
    auto program = std::make_unique<EEXProgram>();
    program->SetId(7);
    program->table = "subjects";
    program->SetProgramText("x = 2;");
    return program;
}

// One press of OK with the values typed before it. An empty errorCaretLine means the form names no
// line, so the caret is left alone; it is compared for refused cases only.
struct COkCase {
    const char* name;
    const char* table;
    const char* condition;
    const char* program;
    int32_t caretLine;  // where the caret is when OK is pressed (from 0)
    bool accepted;
    std::vector<std::string> shown;
    std::optional<int32_t> errorCaretLine;  // where a refused OK puts it
};
}  // namespace

TEST(ProgramForm, OkRuleAndCaret)
{
    const std::vector<COkCase> cases = {
        {"empty condition is none", "subjects", "", "x = 3;\r\ny = x + 1;", 0, true, {}, {}},
        {"a condition that parses", "globals", "g > 1", "g = 4;", 0, true, {}, {}},
        {"bad condition, caret stays",
         "subjects",
         "x >",
         "x = 3;",
         1,
         false,
         {"syntax error: line 1 (or above)"},
         {}},
        {"syntax error on line 3",
         "subjects",
         "",
         "x = 3;\r\ny = 4;\r\nz = = 5;\r\nw = 1;",
         0,
         false,
         {"syntax error: line 3 (or above)"},
         2},
        {"check error on line 2",
         "subjects",
         "",
         "x = 3;\r\ny = nowhere + 1;\r\n",
         0,
         false,
         {"Unknown variable: nowhere"},
         1},
        {"check error without a line keeps the caret's line",
         "nosuch",
         "",
         "x = 3;",
         4,
         false,
         {"Error: Table \"nosuch\" not defined\nItem: \"programm\""},
         4},
        {"a program text that is an expression",
         "subjects",
         "",
         "x + 3",
         3,
         false,
         {"Error:  in program\nItem: \"programm\""},
         3},
        {"a condition that is a program, caret stays",
         "subjects",
         "x = 1;",
         "x = 3;",
         0,
         false,
         {"Error:  in condition of program\nItem: \"programm\""},
         {}},
    };
    for (const COkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Tables, program and form are built anew for each case, so no declaration or stored value
        // carries over from the case before.
        CProgramContext context;
        const auto program = StoredProgram();
        P form(*program, context.Context());
        form.Open();
        CShownMessages shown;
        // The line is set before OK because the form falls back on it when an error names none.
        // The "nosuch" case sets 4 on a one-line program and expects 4 back, so the value is not
        // cut down to the length of the text.
        form.SetCaretLine(c.caretLine);
        const bool accepted = TypeAndOk(form, {{P::idTable, c.table},
                                               {P::idOwnerVariable, ""},
                                               {P::idCondition, c.condition},
                                               {P::idProgram, c.program}});
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(shown.Shown(), c.shown);
        if (!accepted) {
            EXPECT_EQ(form.GetErrorCaretLine(), c.errorCaretLine);
            EXPECT_EQ(program->GetProgramText(), "x = 2;") << "a refused OK changes nothing";
            EXPECT_EQ(program->table, "subjects");
            EXPECT_EQ(program->GetCondition(), "");
        }
    }
}

TEST(ProgramForm, OkAssignsAllFourValuesAndKeepsTheId)
{
    CProgramContext context;
    // The new table is entered twice: here as a declaration, from which the form's drop-down list
    // is filled, and below in m_tables, the variable tables handed to the form as its editing
    // tables.
    context.m_edit.m_genParam.m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    CMultiVarTable& tables = context.m_edit.m_tables;
    {
        // The inner block ends this scope object before the form is built, so it covers the
        // AddTable call alone.
        CCheckModeScope checkMode(tables);
        tables.AddTable("offers");
    }
    const auto program = StoredProgram();
    P form(*program, context.Context());
    form.Open();
    CShownMessages shown;
    ASSERT_TRUE(TypeAndOk(form, {{P::idTable, "offers"},
                                 {P::idOwnerVariable, "Owner"},
                                 {P::idCondition, "x > 0"},
                                 {P::idProgram, "Owner = 1;\r\nPrice = 5;"}}))
        << testing::PrintToString(shown.Shown());
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{});
    EXPECT_EQ(program->table, "offers");
    EXPECT_EQ(program->ownervariable, "Owner");
    EXPECT_EQ(program->GetCondition(), "x > 0");
    EXPECT_TRUE(program->HasCondition());
    // Line breaks stay as typed, with "\r\n" between the two statements.
    EXPECT_EQ(program->GetProgramText(), "Owner = 1;\r\nPrice = 5;");
    ASSERT_NE(program->GetParsedProgram(), nullptr);
    // The id is not among the typed values; OK has to leave the stored 7 in place.
    EXPECT_EQ(program->GetId(), 7);
}

TEST(ProgramForm, ARefusedOkLeavesNothingDeclared)
{
    CProgramContext context;
    CMultiVarTable& tables = context.m_edit.m_tables;
    const auto program = StoredProgram();
    P form(*program, context.Context());
    form.Open();
    // The same form serves two presses of OK: the refused one must leave both the tables and the
    // form fit for the next.
    CShownMessages shown;
    // The first line declares a number in the check's copy; the second line fails.
    EXPECT_FALSE(TypeAndOk(form, {{P::idProgram, "fresh = 1;\r\nx = nowhere;"}}));
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{"Unknown variable: nowhere"});
    // The lookup below depends on the current context, so it is set to the table the program was
    // checked for. A type of 0 is what a name without a declaration gives.
    tables.SetContext2("globals", 0, "subjects", 0);
    EXPECT_EQ(tables.GetVariableType("fresh", 0), 0) << "no declaration is left";
    // So the name may now be a text without a type error.
    shown.Shown().clear();
    EXPECT_TRUE(TypeAndOk(form, {{P::idProgram, "fresh = \"text\";"}}));
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{});
}

TEST(ProgramForm, TheTableListOffersEveryDeclarationInOrder)
{
    CProgramContext context;
    EEXStageTreeItemArray& declarations = context.m_edit.m_genParam.m_tables;
    // Only "offers" is added here, so the four names expected at the front come with the freshly
    // built parameters, and the added one must follow at the end.
    declarations.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    const auto program = StoredProgram();
    // A stored table other than the first entry shows that the form selects the element's own
    // table and does not simply take the top of the list.
    program->table = "summary";
    P form(*program, context.Context());
    form.Open();
    const CFormRow* list = form.Descriptor().FindRow(P::idTable);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_kind, EFieldKind::DropDown);
    ASSERT_EQ(list->m_entries.size(), size_t(declarations.GetSize()));
    EXPECT_EQ(std::vector<std::string>(list->m_entries.begin(), list->m_entries.begin() + 4),
              (std::vector<std::string>{"globals", "subjects", "summary", "contracts"}))
        << "the standard tables are offered too";
    EXPECT_EQ(list->m_entries.back(), "offers");
    EXPECT_EQ(form.Values().Get(P::idTable), "summary");

    // A table the list does not offer is not chosen: OK takes an empty name and the check
    // refuses it.
    program->table = "gone";
    // A second form is needed because the first took its values from the program when it was
    // opened. "gone" matches no entry, so the selection reads as an empty string.
    P second(*program, context.Context());
    second.Open();
    EXPECT_EQ(second.Values().Get(P::idTable), "");
}
