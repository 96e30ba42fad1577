// The consistency checks of the questionnaire elements and the texts that name them. A check
// stops at its first failing test with one plain message.

#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "platform/Format.h"
#include "treatment/elements/ElementCheckSupport.h"
#include "treatment/questionnaire/Quester.h"

#include <set>

namespace {
// Tests the elements of a questionnaire and builds the texts that name them. Each failing test
// goes through Fail, which shows the message and makes the check return false at once. The two
// form checks inspect fields of their child items but do not call the children's own Check. They
// push a level on the tree position and pop it only on success, so after a failure in the loop the
// position still holds the index of the child concerned. Item and ruler checks also refresh
// derived data: the option list and the pixels.
constexpr const char* kNotInputMessage =
    "Only numbers and radiolineheaders can be non input items.";

bool Fail(const std::string& message)
{
    ShowMessage(message);
    return false;
}
}  // namespace

// ---- Checks -------------------------------------------------------------------------------------

bool EEXQuesterItem::Check(EEXStageTreeItemPath*, CMultiVarTable& tables, CTreePosition&)
{
    // Must run first, because the tests below count the entries of texts, which may be out of date
    // after optionsText was edited.
    SplitTexts();
    if (input == 0) {
        if (type == questTypeNumber) {
            // The lookup depends on the table context the caller has set; this check sets none
            // itself.
            if (tables.GetVariableType(variable, 0) == kTypeNone)
                return Fail("Variable " + variable + " not known.");
        } else if (type == questTypeRadioLineHeader) {
            if (texts.size() != 2)
                return Fail("Radiolineheaders must have two text lines in the Options field.");
        } else {
            return Fail(kNotInputMessage);
        }
    }
    // Only the long format is tied to two options; a short radioline may have any number.
    if (type == questTypeRadioLine && longformat != 0 && texts.size() != 2)
        return Fail("Long radiolines must have two option texts.");
    if (type == questTypeCheckbox && texts.empty())
        return Fail("Checkboxes must have at least one option text.");
    // The type is a plain number that can come from an archive, so it may lie outside the enum's 0
    // to 8.
    if (type < questTypeNumber || type > questTypeRadioLineHeader)
        return Fail(kNotInputMessage);
    return true;
}

bool EEXQuesterButton::Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&)
{
    // Fail runs only for an empty name, and its false becomes the result.
    return !name.empty() || Fail("The button must have a name.");
}

bool EEXQuesterRuler::Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&)
{
    // Resolves against a trial width of 100, which also overwrites the pixel fields on success.
    // Pixels for another width need a new ResolveSizes call.
    return ResolveSizes(100);
}

bool EEXQuesterAdress::Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition& position)
{
    static const std::string kFurther =
        "If you want to ask whether the subject wants to "
        "participate in further experiments, you have to "
        "provide a text for the answer ";
    // The two answer texts matter only when the question is asked; with an empty question they may
    // be empty as well.
    if (!furtherexpquestiontext.empty()) {
        if (furtherexpyestext.empty())
            return Fail(kFurther + "\"yes\".");
        if (furtherexpnotext.empty())
            return Fail(kFurther + "\"no\"..");
    }
    if (buttontext.empty())
        return Fail("The button must have a label.");
    position.Push();
    for (int i = 0; i < children.GetSize(); ++i) {
        position.SetTop(i);
        const auto* item = dynamic_cast<const EEXQuesterItem*>(children.GetItem(i));
        // Besides rejecting other kinds, this keeps item non-null for the tests below.
        if (!item)
            return Fail(
                "Only items are allowed in address screens. (Items are used for "
                "paymentfile.)");
        if (item->type != questTypeNumber)
            return Fail(
                "Only numbers are allowed in address screens. (Items are used for "
                "paymentfile.)");
        if (item->variable.empty())
            return Fail(
                "Item in address screens must have a variable name. (Items are used "
                "for paymentfile.)");
        if (item->input != 0)
            return Fail(
                "Only output items are allowed in address screens. (Items are used "
                "for paymentfile.)");
    }
    position.Pop();
    return true;
}

bool EEXQuesterQuestionnaire::Check(EEXStageTreeItemPath*, CMultiVarTable& tables,
                                    CTreePosition& position)
{
    // Has to come before the program and the expressions are checked, since both look their names
    // up in this context.
    tables.SetContext1(g_tableClients, 0);
    if (name.empty())
        return Fail("The questionnaire must have a name.");
    // A null program means that its text did not parse. The null test comes first so that Check is
    // called only on an existing program; both cases give the same message.
    if (!m_parsedProgram || !m_parsedProgram->Check(tables))
        return Fail(StrFormat("Error in program in questionnaire \"%s\".", name.c_str()));
    // Collects the variables of input items only. With inputs "age", "sex" and "age", the third
    // insert reports a duplicate and the check fails. Output items are not entered, so they may
    // repeat a name or show an input's variable.
    std::set<std::string> inputVariables;
    position.Push();
    for (int i = 0; i < children.GetSize(); ++i) {
        position.SetTop(i);
        const auto* item = dynamic_cast<const EEXQuesterItem*>(children.GetItem(i));
        // Rulers and buttons have no variable to test.
        if (!item)
            continue;
        if (item->input != 0) {
            if (!item->variable.empty() && !inputVariables.insert(item->variable).second)
                return Fail(
                    StrFormat("In questionnaire \"%s\", the name of variable \"%s\" is not unique.",
                              name.c_str(), item->variable.c_str()));
        } else if (!item->variable.empty() && !ParsesAndChecks(item->variable, tables)) {
            // An output item's variable may be a whole expression, so it is parsed and checked
            // rather than looked up as a name.
            return Fail(StrFormat("In questionnaire \"%s\", error in expression \"%s\".",
                                  name.c_str(), item->variable.c_str()));
        }
    }
    position.Pop();
    return true;
}

// ---- Labels and descriptions --------------------------------------------------------------------

std::string EEXQuesterItem::GetDescription() const
{
    // A radioline with two options is named by them instead of its label. With options "no" and
    // "yes" and the input variable q1 the result is "no,yes: IN( q1 )".
    std::string text = IsTwoOptionRadioLine() ? texts[0] + "," + texts[1] : label;
    if (!variable.empty())
        text += (input != 0 ? ": IN( " : ": OUT( ") + variable + " )";
    return text;
}

std::string EEXQuesterItem::GetLabel() const
{
    // For a two-option radioline the label leaves out the variable part; other items show their
    // full description, as in Item "Age: IN( age )".
    return "Item \"" + (IsTwoOptionRadioLine() ? texts[0] + "," + texts[1] : GetDescription()) +
           "\"";
}

std::string EEXQuesterQuestionnaire::GetDescription() const { return name + ": " + title; }

std::string EEXQuesterRuler::GetDescription() const
{
    // Shows the sizes as entered, not the pixels; a new ruler reads "l=5p; r=5p; s=7p; label=61%".
    return "l=" + leftborder + "; r=" + rightborder + "; s=" + space + "; label=" + labelsize;
}

std::string EEXQuesterRuler::GetLabel() const { return "Ruler \"" + GetDescription() + "\""; }
