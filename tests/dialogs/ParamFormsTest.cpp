// The forms of the parameter objects: the general parameters' refusals, the bankruptcy rules on
// a copy that only an OK of the general parameters keeps, and the program checks of periods,
// roles and subject cells.

#include "DialogTestSupport.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ParamForms.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Programs.h"

namespace {
using G = CGenParamForm;

// The values that pass, changed by the case.
CTyped GeneralValues(CTyped changes)
{
    // With these values every test of the form passes: 4 subjects in 2 groups and 1 + 10 periods.
    // A case therefore fails only because of what it changes.
    CTyped typed = {{G::idSubjects, "4"},        {G::idGroups, "2"},
                    {G::idPracticePeriods, "1"}, {G::idPayingPeriods, "10"},
                    {G::idExchangeRate, "0.5"},  {G::idEndowment, "10"},
                    {G::idShowUpFee, "5"},       {G::idStartOfPeriodTime, ""}};
    // Assigning through the key replaces the default text of that field, or adds a field that has
    // no default here, such as a check box.
    for (const auto& [id, text] : changes)
        typed[id] = text;
    return typed;
}
}  // namespace

TEST(GenParamForm, RefusesInTheOrderOfItsTests)
{
    struct Case {
        CTyped changes;
        const char* message;  // "" when OK passes
    };
    // The case with both -1 paid periods and 0 groups fixes the order: the paid periods are tested
    // first. A negative practice count is not refused by itself, only through the total: -10 + 10
    // gives 0 and fails, -2 + 10 gives 8 and passes. Without subjects a single paid period passes
    // and two do not. Negative subjects get the message about the table limits.
    const Case cases[] = {
        {{}, ""},
        {{{G::idPayingPeriods, "-1"}}, "The number of paid periods must not be negative."},
        {{{G::idPayingPeriods, "-1"}, {G::idGroups, "0"}},
         "The number of paid periods must not be negative."},
        {{{G::idGroups, "0"}}, "The number of groups must be positive."},
        {{{G::idSubjects, "0"}, {G::idPracticePeriods, "0"}, {G::idPayingPeriods, "1"}}, ""},
        {{{G::idSubjects, "0"}, {G::idPracticePeriods, "0"}, {G::idPayingPeriods, "2"}},
         "It there are are no subjects, only one actual period is allowed."},
        {{{G::idPracticePeriods, "-10"}}, "The total number of periods must be positive."},
        {{{G::idPracticePeriods, "-2"}}, ""},
        {{{G::idStartOfPeriodTime, "_"}},
         "Start of period time must contain a valid variable name or blank."},
        {{{G::idStartOfPeriodTime, "1a"}},
         "Start of period time must contain a valid variable name or blank."},
        {{{G::idStartOfPeriodTime, "a1"}}, ""},
        {{{G::idSubjects, "100000"}},
         "The numbers of subjects and periods exceed the limits of the parameter table."},
        {{{G::idSubjects, "-2"}},
         "The numbers of subjects and periods exceed the limits of the parameter table."},
        {{{G::idSubjects, "four"}}, "Enter an integer."},
        {{{G::idShowUpFee, "5,5"}}, "Enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CGenParam genParam;
        CGenParamForm form(genParam);
        form.Open();
        CShownMessages shown;
        const bool ok = TypeAndOk(form, GeneralValues(c.changes));
        EXPECT_EQ(ok, std::string(c.message).empty());
        if (!ok) {
            EXPECT_EQ(shown.Shown(), std::vector<std::string>{c.message});
            // These are the values of a fresh CGenParam. No failing case types 1 subject, 1 paid
            // period or a rate of 1.0, so a form that wrote some fields before refusing would be
            // caught.
            EXPECT_EQ(genParam.numsubjects, 1);
            EXPECT_EQ(genParam.numactualperiods, 1);
            EXPECT_EQ(genParam.exchangerate, 1.0);
        }
    }
}

TEST(GenParamForm, OkWritesTheElevenValues)
{
    CGenParam genParam;
    CGenParamForm form(genParam);
    form.Open();
    // The variable name replaces the blank of the defaults, and the two check boxes are typed as
    // "1", which arrives in the parameters as the number 1.
    ASSERT_TRUE(TypeAndOk(form, GeneralValues({{G::idStartOfPeriodTime, "StartTime"},
                                               {G::idNoAutoscope, "1"},
                                               {G::idFirstBoxesOnTop, "1"}})));
    EXPECT_EQ(genParam.numsubjects, 4);
    EXPECT_EQ(genParam.numgroups, 2);
    EXPECT_EQ(genParam.numpracticeperiods, 1);
    EXPECT_EQ(genParam.numactualperiods, 10);
    EXPECT_EQ(genParam.exchangerate, 0.5);
    EXPECT_EQ(genParam.startendowment, 10.0);
    EXPECT_EQ(genParam.showupfee, 5.0);
    EXPECT_EQ(genParam.startofperiodtime, "StartTime");
    EXPECT_EQ(genParam.noAutoscope, 1);
    EXPECT_EQ(genParam.firstBoxesOnTop, 1);
}

TEST(GenParamForm, BankruptcyRulesChangeOnlyWithTheGeneralParametersOk)
{
    // Rules OK, then General Parameters Cancel, then both OK.
    for (const bool generalOk : {false, true}) {
        SCOPED_TRACE(generalOk);
        CGenParam genParam;
        const std::string before = genParam.m_bancruptRules.moneyawaytext;
        CScriptedRunner runner;
        CDialogHost host(runner);
        // This step presses the button while the general form is open, so the rules form opens
        // inside it and uses up the second step before this one returns. With generalOk false the
        // && skips OnOK, and the general form ends as cancelled.
        runner.Then([generalOk](CForm& general) {
            general.OnButton(G::idBankruptcyRules);
            return generalOk && general.OnOK();
        });
        // The rules form ends with OK in both runs; whether its text survives depends on the
        // general form alone.
        runner.Then(OkWith({{1023, "Go on?"}}));
        EXPECT_EQ(host.EditParam(genParam, genParam, nullptr, nullptr), generalOk);
        // Both runs open the general form (163) and then the rules form (193), so the difference
        // in the result comes from the outer OK and not from a form that was skipped.
        EXPECT_EQ(runner.m_opened, (std::vector<int32_t>{163, 193}));
        EXPECT_EQ(genParam.m_bancruptRules.moneyawaytext, generalOk ? "Go on?" : before);
    }
}

TEST(BancruptRulesForm, RulesThatFailTheirCheckKeepTheOldTexts)
{
    EEXBancruptRules rules;
    const EEXBancruptRules before = rules;
    CBancruptRulesForm form(rules);
    form.Open();
    EXPECT_EQ(form.Values().Get(1022), before.showupfeeawaytext);
    CShownMessages shown;
    // Emptying the four answer texts makes the check fail. The form stays open, so the next
    // attempt must fill all four again before the new 1024 text can pass with them.
    EXPECT_FALSE(TypeAndOk(form, {{1025, ""}, {1026, ""}, {1027, ""}, {1028, ""}}));
    EXPECT_FALSE(shown.Shown().empty());
    EXPECT_EQ(rules.moneyawayyestext, before.moneyawayyestext);
    EXPECT_TRUE(
        TypeAndOk(form, {{1025, "Y"}, {1026, "N"}, {1027, "Y"}, {1028, "N"}, {1024, "Wait."}}));
    EXPECT_EQ(rules.bancruptwaittext, "Wait.");
}

TEST(ParamProgramForms, ProgramsAreCheckedWhereTheyRun)
{
    CGenParam genParam;
    auto background = std::make_unique<EEXProgram>();
    // The assignment in this background program is what makes budget known in "globals". The role
    // and period programs below can read it because they are checked against the same general
    // parameters.
    background->table = "globals";
    background->SetProgramText("budget = 10;");
    genParam.m_programs.Add(std::move(background));

    // The role outlives the first block on purpose: it is renamed to "Buyer" there, and the
    // subject cell's form in the last block shows that name.
    CRole role;
    role.SetName("S 1");
    role.SetProgram("old = 1;");
    {
        CRoleForm form(role, genParam);
        form.Open();
        CShownMessages shown;
        // The name by itself would be fine, but the program reads an undeclared variable. Neither
        // is stored, since the form writes all its fields or none.
        EXPECT_FALSE(TypeAndOk(
            form, {{CRoleForm::idName, "Buyer"}, {CRoleForm::idProgram, "x = undeclared + 1;"}}));
        EXPECT_FALSE(shown.Shown().empty());
        EXPECT_EQ(role.GetName(), "S 1");
        EXPECT_EQ(role.GetProgram(), "old = 1;");
        EXPECT_FALSE(TypeAndOk(form, {{CRoleForm::idProgram, "x = ;"}}));
        EXPECT_EQ(role.GetProgram(), "old = 1;");
        // Only the program is typed this time. The name "Buyer" is still in the open form from the
        // first attempt, so this OK stores it as well.
        EXPECT_TRUE(TypeAndOk(form, {{CRoleForm::idProgram, "x = budget * Subject;"}}));
        EXPECT_EQ(role.GetName(), "Buyer");
        EXPECT_EQ(role.GetProgram(), "x = budget * Subject;");
        EXPECT_NE(role.GetParsedProgram(), nullptr);
    }
    {
        // A period's program runs in "globals": a subject's variable is unknown there.
        CPeriodParam period;
        period.SetName("1");
        CPeriodParamForm form(period, genParam);
        form.Open();
        EXPECT_EQ(form.Values().Get(CPeriodParamForm::idPeriodName), "1");
        CShownMessages shown;
        EXPECT_FALSE(TypeAndOk(form, {{CPeriodParamForm::idProgram, "y = Profit;"}}));
        // budget comes from the background program in "globals", so it is known where the period's
        // program runs.
        EXPECT_TRUE(TypeAndOk(form, {{CPeriodParamForm::idProgram, "y = budget;"},
                                     {CPeriodParamForm::idPrompt, "Wait"}}));
        EXPECT_EQ(period.GetProgram(), "y = budget;");
        EXPECT_EQ(period.m_prompt, "Wait");
        EXPECT_EQ(period.GetName(), "1");
    }
    {
        // Only the group changes, with an empty program.
        CPeriodParam period;
        period.SetName("Trial 1");
        CSubjectParam cell;
        CSubjectParamForm form(cell, genParam, period, role);
        form.Open();
        // The names of the period and the role are taken from the objects handed to the form, to
        // show which cell is being edited.
        EXPECT_EQ(form.Values().Get(CSubjectParamForm::idPeriodName), "Trial 1");
        EXPECT_EQ(form.Values().Get(CSubjectParamForm::idRoleName), "Buyer");
        ASSERT_TRUE(TypeAndOk(form, {{CSubjectParamForm::idGroup, "3"}}));
        EXPECT_EQ(cell.GetGroup(), 3);
        EXPECT_EQ(cell.GetProgram(), "");
    }
}
