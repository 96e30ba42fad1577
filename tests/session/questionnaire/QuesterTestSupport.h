#pragma once
// Questionnaire screens for the tests: question forms, their questions and address forms with
// the payment column "Profit".

#include "treatment/questionnaire/Quester.h"

#include <memory>
#include <string>

// A question whose label is its variable.
inline std::unique_ptr<EEXQuesterItem> Question(const std::string& variable,
                                                int type = questTypeText)
{
    auto item = std::make_unique<EEXQuesterItem>();
    item->label = variable;
    item->variable = variable;
    item->type = type;
    return item;
}

// A question form with its program text; button: it ends with a button (the button comes
// first, the questions added after it).
inline std::unique_ptr<EEXQuesterQuestionnaire> Form(const std::string& name, bool button,
                                                     const std::string& program = "")
{
    auto form = std::make_unique<EEXQuesterQuestionnaire>();
    form->name = name;
    form->SetProgramText(program);
    if (button)
        form->children.Add(std::make_unique<EEXQuesterButton>());
    return form;
}

// An address form with the payment column "Profit" ("FinalProfit" in steps of 0.01); without
// fields its texts are empty, so that it asks nothing.
inline std::unique_ptr<EEXQuesterAdress> AddressForm(const std::string& name, bool fields)
{
    auto adress = std::make_unique<EEXQuesterAdress>();
    adress->name = name;
    if (!fields)
        adress->firstnametext = adress->lastnametext = adress->streettext = adress->zipcodetext =
            adress->locationtext = adress->teltext = adress->emailtext = "";
    auto output = std::make_unique<EEXQuesterItem>();
    output->label = "Profit";
    output->type = questTypeNumber;
    output->input = 0;
    output->variable = "FinalProfit";
    output->inc = 0.01;
    adress->children.Add(std::move(output));
    return adress;
}
