/*
 * Fills the two bankruptcy questions, their answers and the waiting text with the application's
 * default messages, and checks that the questions can still be put to a subject after their texts
 * were changed.
 */
#include "treatment/BancruptRules.h"

#include "core/EEXApp.h"
#include "core/Message.h"
#include "core/MessageTexts.h"

VX_IMPLEMENT_CLASS(EEXBancruptRules, EEXObject)

EEXBancruptRules::EEXBancruptRules()
    : showupfeeawaytext(GetApp().GetMessage(msgInvestShowupFee)),
      showupfeeawayyestext(GetApp().GetMessage(msgYes)),
      showupfeeawaynotext(GetApp().GetMessage(msgNo)),
      moneyawaytext(GetApp().GetMessage(msgContinueWithLosses)),
      moneyawayyestext(GetApp().GetMessage(msgYes)),
      moneyawaynotext(GetApp().GetMessage(msgNo)),
      bancruptwaittext(GetApp().GetMessage(msgWaitForUnlock))
{
}

bool EEXBancruptRules::Check() const
{
    // The branches form one chain, so a call reports the first problem only and the next one shows
    // up at the following check. Missing answers are tested first. After that, an empty question
    // is accepted with a single answer, since there is nothing to choose, but not with two.
    const char* problem = nullptr;
    if (showupfeeawayyestext.empty() && showupfeeawaynotext.empty())
        problem = "Bankruptcy rule, showupfee question: One of the two answers must be non empty.";
    else if (moneyawayyestext.empty() && moneyawaynotext.empty())
        problem = "Bankruptcy rule,  \"continue\"-question: One of the two answers must be non "
                  "empty.";
    else if (showupfeeawaytext.empty() && !showupfeeawayyestext.empty() &&
             !showupfeeawaynotext.empty())
        problem = "Bankruptcy rule, showupfee question: If the question is empty then only one "
                  "answer may be non empty.";
    else if (moneyawaytext.empty() && !moneyawayyestext.empty() && !moneyawaynotext.empty())
        problem = "Bankruptcy rule,  \"continue\"-question: If the question is empty then only "
                  "one answer may be non empty.";
    if (!problem)
        return true;
    ShowMessage(problem);
    return false;
}
