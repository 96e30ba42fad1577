#pragma once
// A small treatment whose tables the run tests build: three subjects, ten periods, a user table
// of the period and one of the session, two background programs and one stage "Stage" with a
// program, a standard box of an input item, an output item and a button "OK" with a checker and
// a program.

#include "RunTestSupport.h"

#include "treatment/elements/Checker.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Stage.h"

#include <memory>

namespace run_test {

// The standard box of the stage:
//   item     Contribution, input, from 0 to Endowment
//   item     "<>Your budget: <Budget|1>" showing Endowment
//   button   "OK" with the checker Contribution <= Hidden ("<>At most <Endowment|1>") and the
//            program Profit = Endowment - Contribution on "subjects"
inline std::unique_ptr<EEXDialogWindow> StandardBox()
{
    auto box = std::make_unique<EEXDialogWindow>();
    auto input = std::make_unique<EEXInfoItem>("Your contribution");
    input->variable = "Contribution";
    input->input = 1;
    input->min = "0";
    input->max = "Endowment";
    box->m_items.Add(std::move(input));
    auto output = std::make_unique<EEXInfoItem>("<>Your budget: <Budget|1>");
    output->variable = "Endowment";
    output->format = "1";
    box->m_items.Add(std::move(output));
    auto button = std::make_unique<EEXContractButton>();
    auto checker = std::make_unique<EEXChecker>();
    checker->SetCondition("Contribution <= Hidden");
    checker->message = "<>At most <Endowment|1>";
    button->m_checkers.Add(std::move(checker));
    button->m_programs.Add(Program("subjects", "Profit = Endowment - Contribution;"));
    box->m_buttons.Add(std::move(button));
    return box;
}

inline std::unique_ptr<CGenParam> SmallTreatment()
{
    auto background = std::make_unique<CGenParam>();
    background->numsubjects = 3;
    background->numactualperiods = 10;
    background->m_tables.Add(std::make_unique<EEXDatabaseInfo>("offers"));
    auto pool = std::make_unique<EEXDatabaseInfo>("pool");
    pool->lifetime = lifetimeSession;
    pool->SetUses("string note, level");
    background->m_tables.Add(std::move(pool));
    background->m_programs.Add(Program("globals", "Budget = 100;"));
    background->m_programs.Add(Program("subjects", "Endowment = 10 * Subject;"));

    auto stage = std::make_unique<EEXStage>();
    stage->m_programs.Add(Program("subjects", "Hidden = 5;"));
    stage->m_activeScreen.AddBox(StandardBox());
    background->m_stages.Add(std::move(stage));
    background->AssignIds();
    return background;
}

}  // namespace run_test
