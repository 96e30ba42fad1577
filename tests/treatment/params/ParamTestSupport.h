#pragma once
// The parameter table of a treatment as text, for tests that compare whole tables, and an
// example background.

#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"

#include <string>
#include <vector>

// One entry per row: the cells' groups separated by blanks, "-" for an empty position.
inline std::vector<std::string> Groups(const CParamTable& table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table.GetRows(); ++r) {
        std::string row;
        for (int c = 0; c < table.GetColumns(); ++c) {
            const CSubjectParam* cell = table.GetCell(r, c);
            row += (c ? " " : "") + (cell ? std::to_string(cell->GetGroup()) : std::string("-"));
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> PeriodNames(const CGameParam& treatment)
{
    std::vector<std::string> names;
    for (int i = 0; i < treatment.GetPeriodParams().GetSize(); ++i)
        names.push_back(treatment.GetPeriodParams().GetAt(i)->GetName());
    return names;
}

inline std::vector<std::string> RoleNames(const CGameParam& treatment)
{
    std::vector<std::string> names;
    for (int i = 0; i < treatment.GetRoles().GetSize(); ++i)
        names.push_back(treatment.GetRoles().GetAt(i)->GetName());
    return names;
}

// Gives the cell of row r and column c the group 10 (r + 1) + c + 1 and the period of row r the
// prompt "p<r + 1>".
inline void NumberCells(CGameParam& treatment)
{
    CParamTable& table = treatment.GetParamTable();
    for (int r = 0; r < table.GetRows(); ++r) {
        treatment.GetPeriodParams().GetAt(r)->m_prompt = "p" + std::to_string(r + 1);
        for (int c = 0; c < table.GetColumns(); ++c) {
            CSubjectParam cell;
            cell.SetGroup(10 * (r + 1) + c + 1);
            table.SetCell(r, c, cell);
        }
    }
}

// A treatment whose general parameters ask for the numbers, its table brought to them and
// numbered.
inline CGameParam TreatmentWith(int subjects, int practice, int actual)
{
    CGameParam treatment;
    treatment.GetGenParam().numsubjects = subjects;
    treatment.GetGenParam().numpracticeperiods = practice;
    treatment.GetGenParam().numactualperiods = actual;
    treatment.AdjustParamTable();
    NumberCells(treatment);
    return treatment;
}

// The bankruptcy texts of a new background in English, in the order of the rules' fields.
inline const std::vector<std::string> kEnglishRules = {
    "You are making losses. Do you want to invest the showupfee in order to continue?",
    "Yes",
    "No",
    "You are  making losses. Do you want to continue?",
    "Yes",
    "No",
    "Please wait until the experimenter unlocks your PC."};

// Bankruptcy texts of a background's own, in the order of the rules' fields.
inline const std::vector<std::string> kOwnRules = {"Invest?", "Y",   "N",   "More?",
                                                   "Yes!",    "No!", "Wait"};

// The background "Background" with 4 subjects, 2 groups, 1 practice and 3 actual periods, the
// amounts 1.1, 2.5 and 0.3, the start-of-period time "StartTime", noAutoscope set,
// firstBoxesOnTop clear, its own bankruptcy texts (kOwnRules), no table declarations, programs,
// connectors or stages and two screens without boxes.
inline CGenParam Background()
{
    CGenParam background;
    background.SetName("Background");
    background.numsubjects = 4;
    background.numgroups = 2;
    background.numpracticeperiods = 1;
    background.numactualperiods = 3;
    background.exchangerate = 1.1;
    background.startendowment = 2.5;
    background.showupfee = 0.3;
    background.startofperiodtime = "StartTime";
    background.noAutoscope = 1;
    EEXBancruptRules& rules = background.m_bancruptRules;
    rules.showupfeeawaytext = kOwnRules[0];
    rules.showupfeeawayyestext = kOwnRules[1];
    rules.showupfeeawaynotext = kOwnRules[2];
    rules.moneyawaytext = kOwnRules[3];
    rules.moneyawayyestext = kOwnRules[4];
    rules.moneyawaynotext = kOwnRules[5];
    rules.bancruptwaittext = kOwnRules[6];
    background.m_tables.DeleteAll();
    background.m_activeScreen.RemoveAllBoxes();
    background.m_waitingScreen.RemoveAllBoxes();
    return background;
}
