/*
 * Edits the parameter objects through copies: a form's constructor loads the values into its
 * members and ties the rows to them, and Validate writes them back once its checks have passed.
 * The period, role and subject cell forms share one program check and differ in the level they
 * pass to it. The bankruptcy rules form is opened from the general parameters form on that form's
 * own copy, so edited rules pass through two OKs before they reach the parameter object.
 */
#include "dialogs/ParamForms.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "core/messages/Message.h"
#include "editor/ParamProgramTables.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"

namespace {
// Parses the program and checks it in check mode where the parameter's program runs; false
// after the parser's or the check's message.
bool CheckParamProgram(const std::string& text, CGenParam& genParam, EParamProgramLevel level)
{
    // The tables are made anew for each check, so nothing a program declares here outlives the
    // call. The check mode scope is opened before the background programs are prepared, so it is
    // in force for them as well as for the program under test. Being declared after the tables, it
    // also ends before they are destroyed.
    CMultiVarTable tables(1);
    CCheckModeScope checkMode(tables);
    PrepareParamProgramTables(tables, genParam, level);
    const std::unique_ptr<CCalcProgram> program = ParseProgram(text);
    // A null program means that the text did not parse; the && then skips the check, which would
    // otherwise be called through a null pointer.
    return program && program->Check(tables);
}

// The rows of the rules' texts: control, rules member, label.
struct CRulesText {
    int32_t m_id;
    // A pointer to member lets the constructor and Validate walk the same table, so a text is
    // stored in the member it was loaded from.
    std::string EEXBancruptRules::*m_member;
    const char* m_label;
};
// Entry i belongs to m_texts[i], and the order is the order of the rows on the screen. The length
// 7 is repeated in both loops and in the size of m_texts, so an added text needs all of them
// changed.
const CRulesText kRulesTexts[7] = {
    {1022, &EEXBancruptRules::showupfeeawaytext, "Text \"Do you invest your show up fee ?\""},
    {1025, &EEXBancruptRules::showupfeeawayyestext, "\"yes\""},
    {1026, &EEXBancruptRules::showupfeeawaynotext, "\"no\""},
    {1023, &EEXBancruptRules::moneyawaytext, "Text \"Do you want to go on\""},
    {1027, &EEXBancruptRules::moneyawayyestext, "\"yes\""},
    {1028, &EEXBancruptRules::moneyawaynotext, "\"no\""},
    {1024, &EEXBancruptRules::bancruptwaittext,
     "Text \"Please wait until the experimenter unlocks your PC.\""},
};
}  // namespace

// ---- Bankruptcy rules ---------------------------------------------------------------------------

CBancruptRulesForm::CBancruptRulesForm(EEXBancruptRules& rules)
    : CForm(193, "Bankruptcy Rules", EOkMode::OwnValidation), m_rules(rules)
{
    for (int i = 0; i < 7; ++i) {
        m_texts[i] = rules.*kRulesTexts[i].m_member;
        AddRow(kRulesTexts[i].m_id, kRulesTexts[i].m_label, EFieldKind::Text, m_texts[i]);
        // Index 2 is the "no" answer to the show up fee question, so this note stands below the
        // first question's three rows and above the second question.
        if (i == 2)
            AddNote("Show up fee is invested and experiment goes on");
    }
    AddNote("Message \"BancruptShowupNo\" appers in client's table*");
    AddNote("Message \"BancruptMoreYes\" appers in client's table*");
    AddNote("Message \"BancruptMoreNo\" appers in client's table*");
    AddNote(
        "* The experimenter can either\n   - give permission to go on (give a credit)\n"
        "   - replace the subject (nullify payoffs)");
}

bool CBancruptRulesForm::Validate()
{
    // The texts are collected in a fresh object because the check needs a whole set of rules;
    // m_rules is assigned only after that set has passed.
    EEXBancruptRules rules;
    for (int i = 0; i < 7; ++i)
        rules.*kRulesTexts[i].m_member = m_texts[i];
    if (!rules.Check())
        return false;
    m_rules = rules;
    return true;
}

// ---- General parameters -------------------------------------------------------------------------

CGenParamForm::CGenParamForm(CGenParam& genParam)
    : CForm(163, "General Parameters", EOkMode::OwnValidation),
      m_rules(genParam.m_bancruptRules),
      m_genParam(genParam)
{
    // The dialog edits these copies, not genParam itself. A value added here needs a row below and
    // a line in Validate, or its change is lost on OK.
    m_numSubjects = genParam.numsubjects;
    m_numGroups = genParam.numgroups;
    m_numPracticePeriods = genParam.numpracticeperiods;
    m_numActualPeriods = genParam.numactualperiods;
    m_exchangeRate = genParam.exchangerate;
    m_startEndowment = genParam.startendowment;
    m_showUpFee = genParam.showupfee;
    m_startOfPeriodTime = genParam.startofperiodtime;
    m_noAutoscope = genParam.noAutoscope;
    m_firstBoxesOnTop = genParam.firstBoxesOnTop;
    AddRow(idSubjects, "Number of subjects", EFieldKind::Integer, m_numSubjects);
    AddRow(idGroups, "Number of groups", EFieldKind::Integer, m_numGroups);
    AddRow(idPracticePeriods, "# practice periods", EFieldKind::Integer, m_numPracticePeriods);
    AddRow(idPayingPeriods, "# paying periods", EFieldKind::Integer, m_numActualPeriods);
    AddRow(idExchangeRate, "Exch. rate [Fr./ECU]", EFieldKind::Real, m_exchangeRate);
    AddRow(idEndowment, "Lump sum payment [ECU]", EFieldKind::Real, m_startEndowment);
    AddRow(idShowUpFee, "Show up fee [Fr.]", EFieldKind::Real, m_showUpFee);
    AddRow(idStartOfPeriodTime, "Start time of the period", EFieldKind::Text, m_startOfPeriodTime);
    AddRow(idNoAutoscope, "without Autoscope", EFieldKind::Check, m_noAutoscope).m_group =
        "Options";
    AddRow(idFirstBoxesOnTop, "first boxes on top", EFieldKind::Check, m_firstBoxesOnTop).m_group =
        "Compatibility";
    AddRow(idBankruptcyRules, "Bankruptcy rules...", EFieldKind::Button);
}

void CGenParamForm::OnButton(int32_t id)
{
    // The rules form needs a runner to be shown, so without one the button does nothing.
    if (id != idBankruptcyRules || !m_runner)
        return;
    // The nested form writes accepted texts straight into m_rules, so the result of RunModal is
    // not needed: after Cancel the copy is simply unchanged. Pressing the button again shows the
    // texts accepted before.
    CBancruptRulesForm rules(m_rules);
    m_runner->RunModal(rules);
}

bool CGenParamForm::Validate()
{
    // The first test that applies gives the one message shown. Without subjects exactly 0 practice
    // periods and 1 paying period pass: 0 and 2 are refused by the third test. With subjects, 2
    // practice and 0 paying periods pass the total test, since 2 is positive. The total is added
    // in 64 bits because 2147483647 + 1 would overflow 32 bits. An empty start time name is
    // accepted, a lone underscore is not.
    const char* refusal = nullptr;
    if (m_numActualPeriods < 0)
        refusal = "The number of paid periods must not be negative.";
    else if (m_numGroups <= 0)
        refusal = "The number of groups must be positive.";
    else if (m_numSubjects == 0 && !(m_numPracticePeriods == 0 && m_numActualPeriods == 1))
        refusal = "It there are are no subjects, only one actual period is allowed.";
    else if (int64_t(m_numPracticePeriods) + m_numActualPeriods <= 0)
        refusal = "The total number of periods must be positive.";
    else if (!m_startOfPeriodTime.empty() &&
             (!IsValidIdentifier(m_startOfPeriodTime) || m_startOfPeriodTime == "_"))
        refusal = "Start of period time must contain a valid variable name or blank.";
    else if (!IsValidParamTableShape(m_numSubjects, m_numPracticePeriods, m_numActualPeriods))
        // The stored treatment must stay within the parameter table's limits, or it could not
        // be read again.
        refusal = "The numbers of subjects and periods exceed the limits of the parameter table.";
    // Leaving before the first assignment below keeps genParam from being changed in part.
    if (refusal) {
        ShowMessage(refusal);
        return false;
    }
    m_genParam.numsubjects = m_numSubjects;
    m_genParam.numgroups = m_numGroups;
    m_genParam.numpracticeperiods = m_numPracticePeriods;
    m_genParam.numactualperiods = m_numActualPeriods;
    m_genParam.exchangerate = m_exchangeRate;
    m_genParam.startendowment = m_startEndowment;
    m_genParam.showupfee = m_showUpFee;
    m_genParam.startofperiodtime = m_startOfPeriodTime;
    m_genParam.noAutoscope = m_noAutoscope;
    m_genParam.firstBoxesOnTop = m_firstBoxesOnTop;
    m_genParam.m_bancruptRules = m_rules;
    return true;
}

// ---- Period, role, subject cell -----------------------------------------------------------------

CPeriodParamForm::CPeriodParamForm(CPeriodParam& period, CGenParam& genParam)
    : CForm(161, "Period Parameters", EOkMode::OwnValidation),
      m_period(period),
      m_genParam(genParam)
{
    m_program = period.GetProgram();
    m_prompt = period.m_prompt;
    m_periodName = period.GetName();
    // The name only tells the user which period is open: the row is of the Shown kind and Validate
    // does not write it back.
    AddRow(idPeriodName, "Period", EFieldKind::Shown, m_periodName);
    AddRow(idProgram, "Program", EFieldKind::MultiLineText, m_program);
    AddRow(idPrompt, "Prompt", EFieldKind::MultiLineText, m_prompt);
    AddNote(
        "If there is a non empty prompt, the experiment stops at the beginning of the period "
        "and the prompt is displayed at the experimenter's screen.");
}

bool CPeriodParamForm::Validate()
{
    // The period's program is checked at the Period level, while the role and subject cell forms
    // use the Subject level. The prompt is plain text and cannot refuse the OK.
    if (!CheckParamProgram(m_program, m_genParam, EParamProgramLevel::Period))
        return false;
    m_period.SetProgram(m_program);
    m_period.m_prompt = m_prompt;
    return true;
}

CRoleForm::CRoleForm(CRole& role, CGenParam& genParam)
    : CForm(172, "Role Parameters", EOkMode::OwnValidation), m_role(role), m_genParam(genParam)
{
    m_program = role.GetProgram();
    m_name = role.GetName();
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idProgram, "Program", EFieldKind::MultiLineText, m_program);
}

bool CRoleForm::Validate()
{
    // The program alone decides about the OK; the name is taken as typed. Both are written after
    // the check, so a refused program also holds back a changed name.
    if (!CheckParamProgram(m_program, m_genParam, EParamProgramLevel::Subject))
        return false;
    m_role.SetProgram(m_program);
    m_role.SetName(m_name);
    return true;
}

CSubjectParamForm::CSubjectParamForm(CSubjectParam& cell, CGenParam& genParam,
                                     const CPeriodParam& period, const CRole& role)
    : CForm(162, "Specific Parameter", EOkMode::OwnValidation), m_cell(cell), m_genParam(genParam)
{
    m_group = cell.GetGroup();
    m_name = cell.GetName();
    m_program = cell.GetProgram();
    // The names of period and role are copied for display, and the form keeps no reference to
    // either object. The cell and genParam are kept by reference and must outlive the form.
    m_periodName = period.GetName();
    m_roleName = role.GetName();
    AddRow(idPeriodName, "Period", EFieldKind::Shown, m_periodName);
    AddRow(idRoleName, "Subject", EFieldKind::Shown, m_roleName);
    AddRow(idGroup, "Group", EFieldKind::Integer, m_group);
    AddRow(idName, "Name", EFieldKind::Text, m_name);
    AddRow(idProgram, "Program", EFieldKind::MultiLineText, m_program);
}

bool CSubjectParamForm::Validate()
{
    if (!CheckParamProgram(m_program, m_genParam, EParamProgramLevel::Subject))
        return false;
    // Program, group and name are stored together after the check, so a refused program leaves the
    // cell's group and name as they were too.
    m_cell.SetProgram(m_program);
    m_cell.SetGroup(m_group);
    m_cell.SetName(m_name);
    return true;
}
