// Resizing the parameter table of a treatment: periods and subjects are added, removed and
// named, and the cells follow their rows and columns.

#include "ParamTestSupport.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using Texts = std::vector<std::string>;

// Exercises the operations that change the numbers of subjects, practice periods and actual
// periods of a treatment, and checks that table cells, period names and prompts, roles and general
// parameters stay in step. Periods are rows, with practice rows before actual ones, and subjects
// are columns. A negative practice number means that so many actual periods are skipped and have
// no rows; -1 subjects means an open number with one column. Further tests cover refusal of
// oversized numbers and the independence of copies.
TEST(ParamResizing, NewTreatmentHasOneSubjectAndOneActualPeriod)
{
    const CGameParam treatment;
    EXPECT_EQ(treatment.GetNumTableSubjects(), 1);
    EXPECT_EQ(treatment.GetNumTablePracticePeriods(), 0);
    EXPECT_EQ(treatment.GetNumTableActualPeriods(), 1);
    EXPECT_EQ(RoleNames(treatment), Texts{"S 1"});
    EXPECT_EQ(PeriodNames(treatment), Texts{"1"});
    ASSERT_EQ(Groups(treatment.GetParamTable()), Texts{"1"});
    const CSubjectParam* cell = treatment.GetParamTable().GetCell(0, 0);
    EXPECT_EQ(cell->GetName(), "");
    EXPECT_EQ(cell->GetProgram(), "");
    EXPECT_EQ(treatment.GetGenParam().m_tables.GetSize(), 9);

    // An open number of subjects is laid out as one column.
    CGameParam open;
    // The general parameter alone changes nothing in the table; AdjustParamTable carries it over.
    open.GetGenParam().numsubjects = -1;
    open.AdjustParamTable();
    // The number reported stays -1 although one column exists, so code that walks the cells has to
    // use the table's column count.
    EXPECT_EQ(open.GetNumTableSubjects(), -1);
    EXPECT_EQ(open.GetParamTable().GetColumns(), 1);
    EXPECT_EQ(RoleNames(open), Texts{"S 1"});
}

// One table of cases drives the setters as well as the insert and delete operations; each case
// lists the full state wanted afterwards, so unintended side effects show up as well.
TEST(ParamResizing, PeriodsAndSubjectsFollowTheRules)
{
    struct Case {
        const char* name;
        int subjects, practice, actual;  // the treatment before the operation
        std::function<void(CGameParam&)> operation;
        int wantSubjects, wantPractice, wantActual;
        Texts periods;
        Texts groups;
        Texts prompts = {};  // empty: not compared
    };
    // A cell's text is its starting row followed by its starting column: "21" comes from row 2,
    // column 1, and moves or is copied with its content, while "1" marks a default cell. Going
    // from 2 to 4 practice periods thus turns 11, 21 into 11, 21, 21, 21. Skipping 5 of 2 periods
    // keeps both rows and raises the actual number to 5 + 2 = 7, named 6 and 7. Going from -2 of 5
    // to one practice period leaves 5 - 2 = 3 actual ones.
    const Case cases[] = {
        // clang-format off
        {"more practice periods copy the last practice row", 1, 2, 3,
         [](CGameParam& t) { t.SetNumPracticePeriods(4); }, 1, 4, 3,
         {"Trial 1", "Trial 2", "Trial 3", "Trial 4", "1", "2", "3"},
         {"11", "21", "21", "21", "31", "41", "51"},
         {"p1", "p2", "p2", "p2", "p3", "p4", "p5"}},
        {"fewer practice periods", 2, 3, 1, [](CGameParam& t) { t.SetNumPracticePeriods(1); },
         2, 1, 1, {"Trial 1", "1"}, {"11 12", "41 42"}, {"p1", "p4"}},
        {"first practice periods are default rows", 2, 0, 2,
         [](CGameParam& t) { t.SetNumPracticePeriods(2); }, 2, 2, 2,
         {"Trial 1", "Trial 2", "1", "2"}, {"1 1", "1 1", "11 12", "21 22"}, {"", "", "p1", "p2"}},
        {"skipping periods removes their rows", 1, 0, 5,
         [](CGameParam& t) { t.SetNumPracticePeriods(-2); }, 1, -2, 5, {"3", "4", "5"},
         {"31", "41", "51"}},
        {"skipping more periods than there are keeps the rows", 1, 0, 2,
         [](CGameParam& t) { t.SetNumPracticePeriods(-5); }, 1, -5, 7, {"6", "7"},
         {"11", "21"}},
        {"skipping over practice periods", 1, 2, 5,
         [](CGameParam& t) { t.SetNumPracticePeriods(-1); }, 1, -1, 5,
         {"2", "3", "4", "5"}, {"41", "51", "61", "71"}},
        {"skipping fewer periods copies the first row", 1, -3, 5,
         [](CGameParam& t) { t.SetNumPracticePeriods(-1); }, 1, -1, 5, {"2", "3", "4", "5"},
         {"11", "11", "11", "21"}, {"p1", "p1", "p1", "p2"}},
        {"skipping fewer periods where no row was left", 1, -2, 2,
         [](CGameParam& t) { t.SetNumPracticePeriods(-1); }, 1, -1, 2, {"2"}, {"1"}},
        {"from skipped to practice periods", 1, -2, 5,
         [](CGameParam& t) { t.SetNumPracticePeriods(1); }, 1, 1, 3,
         {"Trial 1", "1", "2", "3"}, {"1", "11", "21", "31"}},
        {"from skipped periods to none", 1, -2, 5,
         [](CGameParam& t) { t.SetNumPracticePeriods(0); }, 1, 0, 3, {"1", "2", "3"},
         {"11", "21", "31"}},
        {"skipping with the whole range skipped", 1, -3, 4,
         [](CGameParam& t) { t.SetNumPracticePeriods(-5); }, 1, -5, 6, {"6"}, {"11"}},
        {"more actual periods copy the last row", 2, 1, 1,
         [](CGameParam& t) { t.SetNumActualPeriods(3); }, 2, 1, 3,
         {"Trial 1", "1", "2", "3"}, {"11 12", "21 22", "21 22", "21 22"},
         {"p1", "p2", "", ""}},
        {"fewer actual periods", 1, 1, 3, [](CGameParam& t) { t.SetNumActualPeriods(1); }, 1, 1,
         1, {"Trial 1", "1"}, {"11", "21"}},
        {"actual periods after skipped ones", 1, -2, 3,
         [](CGameParam& t) { t.SetNumActualPeriods(4); }, 1, -2, 4, {"3", "4"}, {"11", "11"}},
        {"more subjects copy the last column", 2, 0, 2,
         [](CGameParam& t) { t.SetNumSubjects(4); }, 4, 0, 2, {"1", "2"},
         {"11 12 12 12", "21 22 22 22"}},
        {"fewer subjects", 3, 0, 2, [](CGameParam& t) { t.SetNumSubjects(1); }, 1, 0, 2,
         {"1", "2"}, {"11", "21"}},
        {"an open number of subjects keeps one column", 3, 0, 1,
         [](CGameParam& t) { t.SetNumSubjects(-1); }, -1, 0, 1, {"1"}, {"11"}},
        {"no subjects", 2, 0, 1, [](CGameParam& t) { t.SetNumSubjects(0); }, 0, 0, 1, {"1"},
         {""}},
        {"an inserted period in the practice part", 1, 2, 1,
         [](CGameParam& t) { t.InsertPeriods(2, 1); }, 1, 3, 1,
         {"Trial 1", "Trial 2", "Trial 3", "1"}, {"11", "21", "1", "31"},
         {"p1", "p2", "p3", "p3"}},
        {"an inserted period without practice periods is actual", 1, 0, 2,
         [](CGameParam& t) { t.InsertPeriods(0, 2); }, 1, 0, 4, {"1", "2", "3", "4"},
         {"1", "1", "11", "21"}, {"p1", "p1", "p1", "p2"}},
        {"an inserted period at the end clones the last period", 1, 0, 2,
         [](CGameParam& t) { t.InsertPeriods(2, 1); }, 1, 0, 3, {"1", "2", "3"},
         {"11", "21", "1"}, {"p1", "p2", "p2"}},
        {"periods are not inserted outside the table", 1, 0, 2,
         [](CGameParam& t) {
             // Position 2, the end of this table, would still be valid, as the case before shows;
             // 3 and -1 lie outside, and a count of 0 has nothing to insert. All three leave the
             // treatment unchanged without throwing.
             t.InsertPeriods(3, 1);
             t.InsertPeriods(-1, 1);
             t.InsertPeriods(0, 0);
         },
         1, 0, 2, {"1", "2"}, {"11", "21"}},
        {"deleting periods over the boundary", 1, 2, 3,
         [](CGameParam& t) { t.DeletePeriods(1, 2); }, 1, 1, 2, {"Trial 1", "1", "2"},
         {"11", "41", "51"}},
        {"deleting periods outside the table does nothing", 1, 0, 2,
         [](CGameParam& t) {
             // Starting at index 1, two periods would reach past the second row. The request is
             // ignored as a whole, not shortened to the one row that exists.
             t.DeletePeriods(1, 2);
             t.DeletePeriods(0, 0);
         },
         1, 0, 2, {"1", "2"}, {"11", "21"}},
        {"inserted subjects are default cells", 2, 0, 2,
         [](CGameParam& t) { t.InsertSubjects(1, 2); }, 4, 0, 2, {"1", "2"},
         {"11 1 1 12", "21 1 1 22"}},
        {"deleted subjects", 3, 0, 2, [](CGameParam& t) { t.DeleteSubjects(0, 2); }, 1, 0, 2,
         {"1", "2"}, {"13", "23"}},
        {"subjects are not inserted into an open number", -1, 0, 1,
         [](CGameParam& t) { t.InsertSubjects(0, 1); }, -1, 0, 1, {"1"}, {"11"}},
        // clang-format on
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one operation cannot influence the next. Period prompts
        // begin as p1, p2 and so on by row, which reveals where an added period took its prompt
        // from.
        CGameParam treatment = TreatmentWith(c.subjects, c.practice, c.actual);
        c.operation(treatment);
        EXPECT_EQ(treatment.GetNumTableSubjects(), c.wantSubjects) << c.name;
        EXPECT_EQ(treatment.GetNumTablePracticePeriods(), c.wantPractice) << c.name;
        EXPECT_EQ(treatment.GetNumTableActualPeriods(), c.wantActual) << c.name;
        EXPECT_EQ(PeriodNames(treatment), c.periods) << c.name;
        EXPECT_EQ(Groups(treatment.GetParamTable()), c.groups) << c.name;
        // Roles are matched to columns, not to the subject number: with -1 subjects there is one
        // role, with 0 there is none.
        EXPECT_EQ(treatment.GetRoles().GetSize(), treatment.GetParamTable().GetColumns()) << c.name;
        // Prompts do not always follow the cells. Extra practice periods copy the prompt with the
        // row, extra actual periods start with an empty one, and inserted periods clone the prompt
        // at their place although their cells are defaults.
        if (!c.prompts.empty()) {
            Texts prompts;
            for (int i = 0; i < treatment.GetPeriodParams().GetSize(); ++i)
                prompts.push_back(treatment.GetPeriodParams().GetAt(i)->m_prompt);
            EXPECT_EQ(prompts, c.prompts) << c.name;
        }
    }
}

// Two kinds of operations treat role names differently: SetNumSubjects names only the roles it
// adds, whereas inserting and deleting subjects numbers all of them again and overwrites custom
// names.
TEST(ParamResizing, RolesAreNamedWhenAddedAndRenamedByTheEditorsOperations)
{
    CGameParam treatment = TreatmentWith(3, 0, 1);
    treatment.GetRoles().GetAt(0)->SetName("Buyer");
    treatment.GetRoles().GetAt(0)->SetProgram("b = 1;");
    // Reducing to an open number drops the second and third role but keeps the first with its name
    // and program.
    treatment.SetNumSubjects(-1);
    EXPECT_EQ(RoleNames(treatment), Texts{"Buyer"});
    treatment.SetNumSubjects(3);
    EXPECT_EQ(RoleNames(treatment), (Texts{"Buyer", "S 2", "S 3"}));
    // All three cells read 11, since the new columns copy the single one that was left.
    EXPECT_EQ(Groups(treatment.GetParamTable()), Texts{"11 11 11"});

    // Inserting clones the role at the place and names all roles again.
    treatment.InsertSubjects(0, 1);
    EXPECT_EQ(RoleNames(treatment), (Texts{"S 1", "S 2", "S 3", "S 4"}));
    // The program was cloned from the former Buyer, now the second role, even though its name was
    // replaced.
    EXPECT_EQ(treatment.GetRoles().GetAt(0)->GetProgram(), "b = 1;");
    EXPECT_EQ(treatment.GetGenParam().numsubjects, 4);
    // Removes the second and third of four roles; the former fourth becomes "S 2" because
    // numbering starts over.
    treatment.DeleteSubjects(1, 2);
    EXPECT_EQ(RoleNames(treatment), (Texts{"S 1", "S 2"}));
    EXPECT_EQ(treatment.GetGenParam().numsubjects, 2);

    // The editor's period operations set the general parameters' numbers.
    treatment.InsertPeriods(0, 1);
    // The table now has two practice rows followed by two actual ones; the actual number set by
    // InsertPeriods is not touched.
    treatment.SetNumPracticePeriods(2);
    EXPECT_EQ(treatment.GetGenParam().numactualperiods, 2);
    // Deleting rows 0 to 2 crosses the boundary, and each part is reduced by its own share: 2 - 2
    // = 0 practice periods and 2 - 1 = 1 actual period.
    treatment.DeletePeriods(0, 3);  // both practice periods and the first actual one
    EXPECT_EQ(treatment.GetGenParam().numpracticeperiods, 0);
    EXPECT_EQ(treatment.GetGenParam().numactualperiods, 1);
    EXPECT_EQ(PeriodNames(treatment), Texts{"1"});
}

// The three numbers are written first and take effect together in one call.
TEST(ParamResizing, AdjustingTakesSubjectsThenPracticeThenActualPeriods)
{
    CGameParam treatment = TreatmentWith(1, 0, 1);
    treatment.GetGenParam().numsubjects = 2;
    treatment.GetGenParam().numpracticeperiods = 1;
    treatment.GetGenParam().numactualperiods = 2;
    treatment.AdjustParamTable();
    EXPECT_EQ(RoleNames(treatment), (Texts{"S 1", "S 2"}));
    EXPECT_EQ(PeriodNames(treatment), (Texts{"Trial 1", "1", "2"}));
    // Traced through: the second subject copies the column and gives "11 11", the first practice
    // period brings a default row "1 1" in front, and the second actual period copies the last
    // row.
    EXPECT_EQ(Groups(treatment.GetParamTable()), (Texts{"1 1", "11 11", "11 11"}));
}

// A refused number throws before any part is resized, so the caller keeps a consistent treatment
// and needs no rollback.
TEST(ParamResizing, NumbersBeyondTheTableAreRefusedBeforeAnythingChanges)
{
    // Limits apply to the table that would result, here from 2 columns and 3 rows. The maximum
    // dimension is too much for actual periods because the practice row adds one, and for practice
    // periods because two actual rows remain. Half the maximum number of cells as subjects fails
    // because 3 rows make one and a half times the limit. Negative subjects are allowed only as
    // -1.
    const std::function<void(CGameParam&)> refused[] = {
        [](CGameParam& t) { t.SetNumSubjects(-2); },
        [](CGameParam& t) { t.SetNumSubjects(kMaxParamTableDimension + 1); },
        [](CGameParam& t) { t.SetNumSubjects(kMaxParamTableCells / 2); },
        [](CGameParam& t) { t.SetNumActualPeriods(-3); },
        [](CGameParam& t) { t.SetNumActualPeriods(kMaxParamTableDimension); },
        [](CGameParam& t) { t.SetNumPracticePeriods(-kMaxParamTableDimension - 1); },
        [](CGameParam& t) { t.SetNumPracticePeriods(kMaxParamTableDimension); },
        [](CGameParam& t) { t.InsertPeriods(0, kMaxParamTableDimension); },
        [](CGameParam& t) { t.InsertSubjects(0, kMaxParamTableCells); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        // A new treatment for each refusal, so a change left by one could not hide in the next.
        CGameParam treatment = TreatmentWith(2, 1, 2);
        EXPECT_THROW(refused[i](treatment), CInvalidArgException) << i;
        // Cells, period names and the subject number are checked separately, since a partial
        // resize could alter one and leave the others alone.
        EXPECT_EQ(Groups(treatment.GetParamTable()), (Texts{"11 12", "21 22", "31 32"})) << i;
        EXPECT_EQ(PeriodNames(treatment), (Texts{"Trial 1", "1", "2"})) << i;
        EXPECT_EQ(treatment.GetNumTableSubjects(), 2) << i;
    }
}

// Copy construction and assignment must both give separate cells, periods and declared tables; a
// shared pointer would let an edit of one treatment alter another.
TEST(ParamResizing, CopiesOfATreatmentShareNothing)
{
    CGameParam treatment = TreatmentWith(2, 1, 1);
    treatment.GetRoles().GetAt(1)->SetProgram("x = 2;");
    // Only the cell table grows here, so the period names still number two. The new row holds no
    // cells, which the text shows as "- -".
    treatment.GetParamTable().AddRows(1);  // an empty position stays empty in the copy
    const CGameParam copy(treatment);
    CGameParam assigned;
    assigned = treatment;
    // The cast is needed because a braced list in a range-based for must have one element type:
    // &copy points to const, &assigned does not.
    for (const CGameParam* c : {&copy, static_cast<const CGameParam*>(&assigned)}) {
        EXPECT_EQ(Groups(c->GetParamTable()), (Texts{"11 12", "21 22", "- -"}));
        EXPECT_EQ(PeriodNames(*c), (Texts{"Trial 1", "1"}));
        EXPECT_EQ(c->GetNumTableSubjects(), 2);
        // Addresses are compared, because equal text alone could also come from two treatments
        // that hold the same cell.
        EXPECT_NE(c->GetParamTable().GetCell(0, 0), treatment.GetParamTable().GetCell(0, 0));
        EXPECT_NE(c->GetPeriodParams().GetAt(0), treatment.GetPeriodParams().GetAt(0));
        EXPECT_EQ(c->GetRoles().GetAt(1)->GetProgram(), "x = 2;");
        EXPECT_NE(&c->GetGenParam().m_tables, &treatment.GetGenParam().m_tables);
        EXPECT_NE(c->GetGenParam().m_tables.GetItem(0),
                  treatment.GetGenParam().m_tables.GetItem(0));
    }
    // The programs are shared until one is set anew.
    assigned.GetRoles().GetAt(1)->SetProgram("x = 3;");
    // Setting the program in one copy must leave the other copy and the source with the text they
    // had.
    EXPECT_EQ(copy.GetRoles().GetAt(1)->GetProgram(), "x = 2;");
    EXPECT_EQ(treatment.GetRoles().GetAt(1)->GetProgram(), "x = 2;");
}
