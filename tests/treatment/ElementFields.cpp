/*
 * Flattens an element and everything nested in it into one map of texts. DescribeElement creates
 * the map and lends it to a CDescriber, whose Element method tests the object against one class
 * after another and writes the fields of each class that fits. Nested elements come back into
 * Element, directly or through List, with a longer name prefix, so the prefix is the only thing
 * that tells levels apart. The tests are independent of each other, which is how an object gets
 * the fields of its base classes as well as its own.
 */
#include "ElementFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/values/Value.h"
#include "core/NumberText.h"
#include "treatment/Boxes.h"
#include "treatment/Checker.h"
#include "treatment/ContractButton.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/Programs.h"
#include "treatment/Stage.h"

#include <vector>

namespace {
// Holds no data of its own beyond a reference to the caller's map, so it must not outlive that
// map.
class CDescriber {
public:
    explicit CDescriber(CElementFields& fields) : m_fields(fields) {}

    // The prefix is either empty or ends with a dot, because field names are appended to it
    // without a separator: "" gives "class", "boxes[0]." gives "boxes[0].class".
    void Element(const std::string& prefix, const EEXObject& object);

private:
    // A second write under the same full name replaces the first without notice. Two blocks of
    // Element that can apply to the same object therefore need different field names.
    void Set(const std::string& prefix, const std::string& name, const std::string& value)
    {
        m_fields[prefix + name] = value;
    }
    void Set(const std::string& prefix, const std::string& name, int32_t value)
    {
        Set(prefix, name, std::to_string(value));
    }
    // Has its own name because a double passed to Set would convert to the int32_t overload and
    // lose its fraction: 0.25 would be stored as "0".
    void SetReal(const std::string& prefix, const std::string& name, double value)
    {
        Set(prefix, name, NumberToString(value));
    }
    // A null expression still gets an entry, so an element whose text was parsed differs from one
    // whose text was not, even when the texts are equal.
    void Expression(const std::string& prefix, const std::string& name, const CCalcExpression* e)
    {
        Set(prefix, name, e ? e->GetText() : "<null>");
    }
    // Joins the texts in order with a bar between them: {"a", "b"} becomes "a|b". An empty vector
    // still writes its name, with an empty text.
    void Texts(const std::string& prefix, const std::string& name,
               const std::vector<std::string>& texts)
    {
        std::string joined;
        for (const std::string& text : texts)
            joined += (joined.empty() ? "" : "|") + text;
        Set(prefix, name, joined);
    }
    // Writes the size under the bare name first, then the items. Two boxes give "boxes" = "2" plus
    // the fields below "boxes[0]." and "boxes[1]."; an empty list stays visible as "0". Order
    // matters to a comparison, since the index is part of each name. Items are dereferenced
    // unchecked, so a list must not hold null.
    void List(const std::string& prefix, const std::string& name,
              const EEXStageTreeItemArray& list)
    {
        Set(prefix, name, list.GetSize());
        for (int i = 0; i < list.GetSize(); ++i)
            Element(prefix + name + "[" + std::to_string(i) + "].", *list.GetItem(i));
    }

    // Borrowed from the caller and shared by all levels of the recursion.
    CElementFields& m_fields;
};

void CDescriber::Element(const std::string& p, const EEXObject& object)
{
    // Written before any cast, so two objects of different classes never give equal maps, even if
    // their remaining fields agree.
    Set(p, "class", object.GetRuntimeClass()->m_lpszClassName);
    // The pointer form of dynamic_cast yields null instead of throwing. An object outside the
    // stage tree classes ends here with its class name as its only field.
    const auto* item = dynamic_cast<const EEXStageTreeItem*>(&object);
    if (!item)
        return;
    // The id takes part in the comparison like any other field: elements that differ only in their
    // id give different maps.
    Set(p, "id", item->GetId());
    Set(p, "precompiled", item->IsPrecompiled() ? 1 : 0);

    // Timeout and start condition are written twice, as source text and as parsed expression, so a
    // test notices when one was carried over and the other was not.
    if (const auto* stage = dynamic_cast<const EEXStage*>(item)) {
        Set(p, "m_name", stage->m_name);
        Set(p, "timeout", stage->GetTimeout());
        Expression(p, "parsedTimeout", stage->GetParsedTimeout());
        Set(p, "startwaitforall", stage->startwaitforall);
        Set(p, "startConditionStr", stage->GetStartCondition());
        Expression(p, "parsedStartCondition", stage->GetParsedStartCondition());
        Set(p, "singleentry", stage->singleentry);
        Set(p, "singleentrycontinuation", stage->singleentrycontinuation);
        Set(p, "timeouttype", stage->timeouttype);
        List(p, "programs", stage->m_programs);
        List(p, "connectors", stage->m_connectors);
        // The two screens are single members rather than list items, so they get a fixed prefix
        // without count or index. A box on the active screen is found under
        // "action.boxes[0].m_name".
        Element(p + "action.", stage->m_activeScreen);
        Element(p + "wait.", stage->m_waitingScreen);
    }
    if (const auto* screen = dynamic_cast<const EEXScreen*>(item)) {
        Set(p, "usesbg", screen->usesbg);
        Set(p, "m_isActiveScreen", screen->m_isActiveScreen);
        Set(p, "withalertscreen", screen->withalertscreen);
        Set(p, "noalertscreen", screen->noalertscreen);
        List(p, "boxes", screen->m_boxes);
        List(p, "checkers", screen->m_checkers);
    }
    // Reads the condition through the base class, so an object derived from it gets these two
    // fields in addition to those of its own block further down.
    if (const auto* any = dynamic_cast<const EEXAnyProgram*>(item)) {
        Set(p, "condition", any->GetCondition());
        Expression(p, "parsedCondition", any->GetParsedCondition());
    }
    if (const auto* program = dynamic_cast<const EEXProgram*>(item)) {
        Set(p, "table", program->table);
        Set(p, "ownervariable", program->ownervariable);
        Set(p, "program", program->GetProgramText());
        // Only the number of statements is recorded for a parsed program, for example "statements
        // 3". Differences inside the statements show up solely through the source text stored
        // under "program".
        const CCalcProgram* parsed = program->GetParsedProgram();
        Set(p, "parsedProgram",
            parsed ? "statements " + std::to_string(parsed->GetSize()) : "<null>");
    }
    if (const auto* external = dynamic_cast<const EEXExternalProgram*>(item)) {
        Set(p, "runonclient", external->runonclient);
        Set(p, "startnewprogram", external->startnewprogram);
        Set(p, "commandline", external->commandline);
        Set(p, "currentdirectory", external->currentdirectory);
    }
    if (const auto* dumper = dynamic_cast<const EEXTableDumper*>(item)) {
        Set(p, "outputfilename", dumper->outputfilename);
        Set(p, "tabledescriptions", dumper->tabledescriptions);
    }
    if (const auto* loader = dynamic_cast<const EEXTableLoader*>(item)) {
        Set(p, "inputreplacefilename", loader->inputreplacefilename);
        Set(p, "inputappendfilename", loader->inputappendfilename);
        Set(p, "inputmodifyfilename", loader->inputmodifyfilename);
        Set(p, "inputmodifyfilekeyvars", loader->inputmodifyfilekeyvars);
    }
    if (const auto* table = dynamic_cast<const EEXDatabaseInfo*>(item)) {
        Set(p, "m_name", table->m_name);
        Set(p, "lifetime", table->lifetime);
        Set(p, "execute", table->execute);
        Set(p, "uses", table->GetUses());
        Texts(p, "declaredNames", table->GetDeclaredNames());
        Texts(p, "declaredTypes", table->GetDeclaredTypes());
        Set(p, "m_isStandard", table->m_isStandard);
        Set(p, "m_isRemovable", table->m_isRemovable);
    }
    // Positions and sizes are written as their unevaluated texts, such as "100p" or "10%". No
    // tables or screen size are needed, and "50%" differs from a pixel text that happens to give
    // the same place.
    if (const auto* box = dynamic_cast<const EEXWindow*>(item)) {
        Set(p, "m_name", box->m_name);
        Set(p, "hasframe", box->hasframe);
        Set(p, "left", box->left);
        Set(p, "right", box->right);
        Set(p, "width", box->width);
        Set(p, "top", box->top);
        Set(p, "bottom", box->bottom);
        Set(p, "height", box->height);
        Set(p, "cutleft", box->cutleft);
        Set(p, "cutright", box->cutright);
        Set(p, "cuttop", box->cuttop);
        Set(p, "cutbottom", box->cutbottom);
        Set(p, "displaycondition", box->GetDisplayCondition());
        Expression(p, "parsedDisplayCondition", box->GetParsedDisplayCondition());
        List(p, "triggers", box->m_triggers);
    }
    if (const auto* header = dynamic_cast<const EEXHeaderWindow*>(item)) {
        Set(p, "showPeriods", header->showPeriods);
        Set(p, "showNumPeriods", header->showNumPeriods);
        Set(p, "periodtext", header->periodtext);
        Set(p, "periodoftext", header->periodoftext);
        Set(p, "practiceperiodprefix", header->practiceperiodprefix);
        Set(p, "showtime", header->showtime);
        Set(p, "timestr", header->timestr);
        Set(p, "pleasedecidetext", header->pleasedecidetext);
    }
    if (const auto* help = dynamic_cast<const EEXHelpWindow*>(item)) {
        Set(p, "label", help->label);
        Set(p, "help", help->help);
    }
    if (const auto* message = dynamic_cast<const EEXMessageWindow*>(item))
        Set(p, "initialmessage", message->initialmessage);
    // A container can hold further boxes, so the recursion may go several levels deep and produce
    // names like "boxes[0].boxes[1].m_name". It ends at boxes without children.
    if (const auto* container = dynamic_cast<const EEXContainerWindow*>(item)) {
        List(p, "boxes", container->m_boxes);
        List(p, "checkers", container->m_checkers);
    }
    if (const auto* calculator = dynamic_cast<const EEXButtonWindow*>(item))
        Set(p, "m_calculatorSetting", calculator->m_calculatorSetting);
    if (const auto* group = dynamic_cast<const EEXInfoItemGroupWindow*>(item))
        List(p, "items", group->m_items);
    if (const auto* history = dynamic_cast<const EEXHistoryWindow*>(item))
        Set(p, "showcurrentperiod", history->showcurrentperiod);
    if (const auto* itemButton = dynamic_cast<const EEXItemButtonWindow*>(item)) {
        List(p, "items", itemButton->m_items);
        List(p, "buttons", itemButton->m_buttons);
        Set(p, "buttonposition", itemButton->buttonposition);
        Set(p, "buttonsequence", itemButton->buttonsequence);
    }
    if (const auto* grid = dynamic_cast<const EEXGridWindow*>(item)) {
        Set(p, "numrows", grid->numrows);
        Set(p, "numcolumns", grid->numcolumns);
        // Width and height of the first column and row go through SetReal to keep their fractions;
        // the counts and flags around them are integers.
        SetReal(p, "firstcolumnwidth", grid->firstcolumnwidth);
        SetReal(p, "firstrowheight", grid->firstrowheight);
        Set(p, "fieldsinrows", grid->fieldsinrows);
        Set(p, "infieldlabeisallowed", grid->infieldlabeisallowed);
        Set(p, "firstrowislabel", grid->firstrowislabel);
        Set(p, "firstcolumnislabel", grid->firstcolumnislabel);
        Set(p, "labelseparators", grid->labelseparators);
        Set(p, "rowseparators", grid->rowseparators);
        Set(p, "columnseparators", grid->columnseparators);
    }
    if (const auto* info = dynamic_cast<const EEXInfoItem*>(item)) {
        Set(p, "label", info->label);
        Set(p, "variable", info->variable);
        Set(p, "input", info->input);
        Set(p, "showdefault", info->showdefault);
        Set(p, "emptyallowed", info->emptyallowed);
        Set(p, "min", info->min);
        Set(p, "max", info->max);
        Set(p, "format", info->format);
        Set(p, "defaultvalue", info->defaultvalue);
        Set(p, "eventtime", info->eventtime);
        // The type number precedes the text, so that a string value and a numeric value that print
        // alike remain different.
        Set(p, "layoutValue",
            info->layoutValue ? std::to_string(info->layoutValue->GetType()) + ":" +
                                    info->layoutValue->GetText()
                              : "<null>");
        Set(p, "layoutText", info->layoutText);
        // Numbers are converted one by one first, because Texts joins strings only. Their position
        // in the joined text is their index in layoutReals.
        std::vector<std::string> reals;
        for (double real : info->layoutReals)
            reals.push_back(NumberToString(real));
        Texts(p, "layoutReals", reals);
        Set(p, "layoutKind", info->layoutKind);
        Set(p, "layoutValueType", info->layoutValueType);
        // The static_cast is unchecked: each entry of this array has to be a non-null CValue. In
        // contrast to layoutValue, the type of an option value is not written, only its text.
        std::vector<std::string> values;
        for (int i = 0; i < info->optionValues.GetSize(); ++i)
            values.push_back(static_cast<const CValue*>(info->optionValues[i])->GetText());
        Texts(p, "optionValues", values);
        Texts(p, "optionValueTexts", info->optionValueTexts);
        Texts(p, "optionLabels", info->optionLabels);
        List(p, "checkers", info->m_checkers);
        List(p, "programs", info->m_programs);
    }
    // Checkers and programs hang below the button itself, so their names carry the button's
    // prefix, as in "buttons[0].programs[0].program".
    if (const auto* button = dynamic_cast<const EEXContractButton*>(item)) {
        Set(p, "norecordmadeorselected", button->norecordmadeorselected);
        Set(p, "m_name", button->m_name);
        Set(p, "clearinputafterok", button->clearinputafterok);
        Set(p, "terminatestage", button->terminatestage);
        Set(p, "donotterminatestage", button->donotterminatestage);
        Set(p, "specialbuttoncolor", button->specialbuttoncolor);
        Set(p, "buttoncolor", button->buttoncolor);
        Set(p, "eventtime", button->eventtime);
        List(p, "checkers", button->m_checkers);
        List(p, "programs", button->m_programs);
    }
    // Uses the same two condition names as the program block. The prefixes, "checkers[0]." against
    // "programs[0].", keep the entries of a checker and a program under one parent apart.
    if (const auto* checker = dynamic_cast<const EEXChecker*>(item)) {
        Set(p, "condition", checker->GetCondition());
        Expression(p, "parsedCondition", checker->GetParsedCondition());
        Set(p, "m_reservedFlag", checker->m_reservedFlag);
        Set(p, "message", checker->message);
        Set(p, "yesButtonStr", checker->yesButtonStr);
        Set(p, "noButtonStr", checker->noButtonStr);
    }
}
} // namespace

// The root starts with an empty prefix, so its own fields have bare names. The result holds copied
// texts only and stays valid after the element is changed or destroyed.
CElementFields DescribeElement(const EEXObject& element)
{
    CElementFields fields;
    CDescriber(fields).Element("", element);
    return fields;
}
