/*
 * Fills the bankruptcy questions of a new treatment from the message texts, moves them to and from
 * an archive, and tests whether a subject could answer them. Storing and loading run through the
 * same loop, so both directions keep one order: a question, its yes answer, its no answer and a
 * filler word, twice, and last the waiting text. The check looks at which texts are empty, not at
 * what they say.
 */
#include "treatment/params/BancruptRules.h"

#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/objects/VersionArchive.h"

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

void EEXBancruptRules::Serialize(CVersionArchive& ar)
{
    // Pointers instead of copies let the loading branch write straight into the fields; the order
    // of the rows is the stored order.
    std::string* const question[2][3] = {
        {&showupfeeawaytext, &showupfeeawayyestext, &showupfeeawaynotext},
        {&moneyawaytext, &moneyawayyestext, &moneyawaynotext}};
    for (auto& texts : question) {
        for (std::string* text : texts) {
            if (ar.IsStoring())
                ar.WriteString(*text);
            else
                *text = ar.ReadString();
        }
        if (ar.IsStoring())
            ar.WriteWord(0);
        else
            ar.ReadWord();
    }
    if (ar.IsStoring())
        ar.WriteString(bancruptwaittext);
    else
        bancruptwaittext = ar.ReadString();
}

bool EEXBancruptRules::Check() const
{
    const char* problem = nullptr;
    // The first problem found in this order is the one shown. One empty answer is allowed as long
    // as the other has text. With an empty question exactly one answer may have text: "Yes" and
    // "No" together are refused, "Yes" alone passes.
    if (showupfeeawayyestext.empty() && showupfeeawaynotext.empty())
        problem = "Bankruptcy rule, showupfee question: One of the two answers must be non empty.";
    else if (moneyawayyestext.empty() && moneyawaynotext.empty())
        problem =
            "Bankruptcy rule,  \"continue\"-question: One of the two answers must be non "
            "empty.";
    else if (showupfeeawaytext.empty() && !showupfeeawayyestext.empty() &&
             !showupfeeawaynotext.empty())
        problem =
            "Bankruptcy rule, showupfee question: If the question is empty then only one "
            "answer may be non empty.";
    else if (moneyawaytext.empty() && !moneyawayyestext.empty() && !moneyawaynotext.empty())
        problem =
            "Bankruptcy rule,  \"continue\"-question: If the question is empty then only "
            "one answer may be non empty.";
    if (!problem)
        return true;
    ShowMessage(problem);
    return false;
}
