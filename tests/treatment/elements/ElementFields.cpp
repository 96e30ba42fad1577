/*
 * Flattens an element and everything it holds into a sorted map of names and texts, so that two
 * elements can be compared by comparing two maps. DescribeElement starts with an empty map and
 * lends it to a CDescriber, whose Element method writes the class name and then tries one
 * dynamic_cast after another, adding fields for each class that matches. Child lists go through
 * List, which calls Element again with a longer prefix, so the recursion follows the tree down
 * while all levels write into the same map. PlotElement is the part of that walk for plots.
 * FullItem works the other way round and builds an item with its fields filled, as material for
 * such comparisons.
 */
#include "ElementFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/values/Value.h"
#include "core/text/NumberText.h"
#include "calc/lang/VarTableCursor.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <vector>

namespace {
// Holds no state but the borrowed map; the place in the tree travels in the prefix argument, which
// is why one describer serves the whole recursion.
class CDescriber {
public:
    explicit CDescriber(CElementFields& fields) : m_fields(fields) {}

    // The prefix is put before each name as it stands, so a caller that goes down a level must end
    // it with a dot, as in "boxes[0].".
    void Element(const std::string& prefix, const EEXObject& object);

private:
    // Assignment through operator[] means that a name written twice under one prefix keeps the
    // later value without notice. Give a new field a name that no other block matching the same
    // object uses.
    void Set(const std::string& prefix, const std::string& name, const std::string& value)
    {
        m_fields[prefix + name] = value;
    }
    // Numbers and flags land here. A double passed to Set would also pick this overload, since it
    // converts to int32_t but not to std::string, and 0.5 would be stored as "0".
    void Set(const std::string& prefix, const std::string& name, int32_t value)
    {
        Set(prefix, name, std::to_string(value));
    }
    // Has its own name instead of being a third overload, so that a real number is passed on as a
    // double and keeps its fraction.
    void SetReal(const std::string& prefix, const std::string& name, double value)
    {
        Set(prefix, name, NumberToString(value));
    }
    // A missing expression is written as "<null>", which keeps it apart from an expression that
    // exists but has an empty text.
    void Expression(const std::string& prefix, const std::string& name, const CCalcExpression* e)
    {
        Set(prefix, name, e ? e->GetText() : "<null>");
    }
    // Joins the texts into one entry with a bar between them: {"low", "high"} becomes "low|high".
    // An empty vector still writes its name, with an empty text.
    void Texts(const std::string& prefix, const std::string& name,
               const std::vector<std::string>& texts)
    {
        std::string joined;
        for (const std::string& text : texts)
            joined += (joined.empty() ? "" : "|") + text;
        Set(prefix, name, joined);
    }
    // Writes the length under the bare name and then each member under its index. Two boxes give
    // "boxes" = "2", followed by names that begin with "boxes[0]." and "boxes[1].". The count
    // makes an empty list visible as "0". Members are dereferenced without a test, so the list
    // must hold no null pointers.
    void List(const std::string& prefix, const std::string& name, const EEXStageTreeItemArray& list)
    {
        Set(prefix, name, list.GetSize());
        for (int i = 0; i < list.GetSize(); ++i)
            Element(prefix + name + "[" + std::to_string(i) + "].", *list.GetItem(i));
    }
    // A cursor as its table, condition and sort list, or "<null>".
    void Cursor(const std::string& prefix, const CVarTableCursor* cursor)
    {
        // The name is fixed, so there is room for one cursor per element.
        Set(prefix, "cursor",
            cursor ? cursor->GetTableName() + "|" + cursor->GetConditionText() + "|" +
                         cursor->GetSortListText()
                   : "<null>");
    }
    void PlotElement(const std::string& p, const EEXStageTreeItem& item);

    // A reference to the caller's map, which must outlive the describer.
    CElementFields& m_fields;
};

// The blocks are separate ifs and not an else-if chain, because an object matches its own class
// and each of its bases, and all of them have fields to add. A block therefore lists just what its
// class brings along. A class without a block still appears, with its class name and the fields of
// its bases, but its own fields go unnoticed in comparisons until a block is added.
void CDescriber::Element(const std::string& p, const EEXObject& object)
{
    // Written before the cast below, so that an object outside the stage tree gets this one entry,
    // and so that two classes with equal fields still differ.
    Set(p, "class", object.GetRuntimeClass()->m_lpszClassName);
    // The pointer form of dynamic_cast gives null for a class that doesn't match, where the
    // reference form would throw.
    const auto* item = dynamic_cast<const EEXStageTreeItem*>(&object);
    if (!item)
        return;
    // The id takes part in the comparison, so a copy that was given another id differs from its
    // source here.
    Set(p, "id", item->GetId());
    Set(p, "precompiled", item->IsPrecompiled() ? 1 : 0);

    // Source text and parsed form have separate names, "timeout" and "parsedTimeout", so a
    // description tells a stage that merely has the text from one that has the expression as well.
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
        // The two screens are members of the stage and not list entries, so their prefixes carry
        // no index: a box of the first one is found under "action.boxes[0].m_name".
        Element(p + "action.", stage->m_activeScreen);
        Element(p + "wait.", stage->m_waitingScreen);
    }
    // Both screens of a stage pass through this block; the prefix and m_isActiveScreen tell them
    // apart.
    if (const auto* screen = dynamic_cast<const EEXScreen*>(item)) {
        Set(p, "usesbg", screen->usesbg);
        Set(p, "m_isActiveScreen", screen->m_isActiveScreen);
        Set(p, "withalertscreen", screen->withalertscreen);
        Set(p, "noalertscreen", screen->noalertscreen);
        List(p, "boxes", screen->m_boxes);
        List(p, "checkers", screen->m_checkers);
    }
    // The condition is handled here for the runnable elements. The program, external program,
    // dumper and loader blocks below leave it out and rely on this one.
    if (const auto* any = dynamic_cast<const EEXAnyProgram*>(item)) {
        Set(p, "condition", any->GetCondition());
        Expression(p, "parsedCondition", any->GetParsedCondition());
    }
    if (const auto* program = dynamic_cast<const EEXProgram*>(item)) {
        Set(p, "table", program->table);
        Set(p, "ownervariable", program->ownervariable);
        Set(p, "program", program->GetProgramText());
        const CCalcProgram* parsed = program->GetParsedProgram();
        // A parsed program is reduced to its number of statements, for example "statements 2".
        // Programs of equal length look the same here, and it is the "program" entry that
        // separates them. A parsed but empty program gives "statements 0", not "<null>".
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
    // Names and types of the declared variables go into two joined texts, so a difference in one
    // of them shows under its own name.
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
    // Name, place, display condition and triggers are written here for the boxes. The blocks for
    // the single kinds of box, and the plot window in PlotElement, add to these entries and don't
    // repeat them.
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
    // Containers hold boxes that may be containers again, which is where names such as
    // "boxes[0].boxes[1].m_name" come from.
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
        // These two go through SetReal because Set would cut off their decimals.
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
        // The type number stands before the colon so that two values which print alike but have
        // different types give different entries.
        Set(p, "layoutValue",
            info->layoutValue
                ? std::to_string(info->layoutValue->GetType()) + ":" + info->layoutValue->GetText()
                : "<null>");
        Set(p, "layoutText", info->layoutText);
        // Texts takes strings, so the numbers are turned into text first, in their order; the
        // position in the joined entry is the index in layoutReals.
        std::vector<std::string> reals;
        for (double real : info->layoutReals)
            reals.push_back(NumberToString(real));
        Texts(p, "layoutReals", reals);
        Set(p, "layoutKind", info->layoutKind);
        Set(p, "layoutValueType", info->layoutValueType);
        std::vector<std::string> values;
        // The array doesn't know the type of its entries, and static_cast checks nothing at run
        // time. Each entry has to be a CValue and not null, as the one added in FullItem is.
        for (int i = 0; i < info->optionValues.GetSize(); ++i)
            values.push_back(static_cast<const CValue*>(info->optionValues[i])->GetText());
        Texts(p, "optionValues", values);
        Texts(p, "optionValueTexts", info->optionValueTexts);
        Texts(p, "optionLabels", info->optionLabels);
        List(p, "checkers", info->m_checkers);
        List(p, "programs", info->m_programs);
    }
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
    // The table, items and buttons shared by the contract boxes are written here. The two blocks
    // that follow add what is special to making and to showing contracts, so a contract maker
    // finds its table through this block.
    if (const auto* contract = dynamic_cast<const EEXContractWorkWindow*>(item)) {
        List(p, "items", contract->m_items);
        List(p, "buttons", contract->m_buttons);
        Set(p, "table", contract->table);
        Set(p, "buttonposition", contract->buttonposition);
        Set(p, "buttonsequence", contract->buttonsequence);
        Set(p, "emptyallowed", contract->emptyallowed);
        Set(p, "allemptyallowed", contract->allemptyallowed);
    }
    if (const auto* maker = dynamic_cast<const EEXMakeContractWindow*>(item)) {
        Set(p, "numrecords", maker->GetNumRecords());
        Expression(p, "parsedNumRecords", maker->GetParsedNumRecords());
        Set(p, "tablelayout", maker->tablelayout);
    }
    if (const auto* list = dynamic_cast<const EEXShowContractWindow*>(item)) {
        Set(p, "ownervariable", list->ownervariable);
        Set(p, "condition", list->condition);
        Set(p, "sortfields", list->sortfields);
        Set(p, "tablelayout", list->tablelayout);
        Set(p, "scrollatstart", list->scrollatstart);
        Set(p, "scrollatEnd", list->scrollatEnd);
        Set(p, "selectbest", list->selectbest);
        // The cursor carries a condition and a sort list of its own. Writing it beside the
        // condition and sortfields of the box puts both what was entered and what the cursor works
        // with into one description.
        Cursor(p, list->GetCursor());
    }
    if (const auto* chat = dynamic_cast<const EEXChatterbox*>(item)) {
        Set(p, "table", chat->table);
        Set(p, "inputvariable", chat->inputvariable);
        Set(p, "inputlength", chat->inputlength);
        Set(p, "inputnumlines", chat->inputnumlines);
        Set(p, "condition", chat->condition);
        Set(p, "outputtext", chat->outputtext);
        Set(p, "outputtextwrap", chat->outputtextwrap);
        Set(p, "outputtextcentered", chat->outputtextcentered);
        Set(p, "sortText", chat->m_sortText);
        Cursor(p, chat->GetCursor());
        List(p, "checkers", chat->m_checkers);
        List(p, "programs", chat->m_programs);
    }
    if (const auto* media = dynamic_cast<const EEXMultimediaWindow*>(item)) {
        Set(p, "URL", media->URL);
        // Just the class of the content is recorded, so two different contents of one class
        // compare as equal. The URL entry is what separates them.
        Set(p, "content",
            media->m_content ? media->m_content->GetRuntimeClass()->m_lpszClassName : "<null>");
        Set(p, "startafter", media->startafter);
        Set(p, "volumestr", media->volumestr);
        Set(p, "dorepeat", media->dorepeat);
        Set(p, "maintainaspectratio", media->maintainaspectratio);
        Set(p, "enlargetofit", media->enlargetofit);
        Set(p, "shrinktofit", media->shrinktofit);
        Set(p, "allowusercontrol", media->allowusercontrol);
        Set(p, "rewind", media->rewind);
    }
    // List passes each member to Element, which finds out the class by itself, so slides and
    // sequences can be nested without any extra code in these three blocks.
    if (const auto* show = dynamic_cast<const EEXSlideShowWindow*>(item)) {
        Set(p, "vsync", show->vsync);
        Set(p, "skipdelayed", show->skipdelayed);
        List(p, "slides", show->m_slides);
    }
    if (const auto* sequence = dynamic_cast<const EEXSlideSequence*>(item)) {
        List(p, "members", sequence->m_members);
        Set(p, "m_name", sequence->m_name);
        Set(p, "displaycondition", sequence->displaycondition);
        Set(p, "table", sequence->table);
        Set(p, "condition", sequence->condition);
        Set(p, "sorting", sequence->sorting);
        Set(p, "repetition", sequence->repetition);
    }
    if (const auto* slide = dynamic_cast<const EEXSlide*>(item)) {
        List(p, "boxes", slide->m_boxes);
        Set(p, "m_name", slide->m_name);
        Set(p, "displaycondition", slide->displaycondition);
        Set(p, "duration", slide->duration);
    }
    if (const auto* connector = dynamic_cast<const EEXConnector*>(item)) {
        Set(p, "m_name", connector->m_name);
        Set(p, "condition", connector->GetCondition());
        Expression(p, "parsedCondition", connector->GetParsedCondition());
        Set(p, "host", connector->host);
        Set(p, "port", connector->port);
        Set(p, "autoreconnectsecs", connector->autoreconnectsecs);
        Set(p, "passive", connector->passive);
        List(p, "inlets", connector->m_inlets);
        List(p, "outlets", connector->m_outlets);
    }
    if (const auto* inlet = dynamic_cast<const EEXConnectorIn*>(item)) {
        Set(p, "messageid", inlet->messageid);
        Set(p, "condition", inlet->GetCondition());
        Expression(p, "parsedCondition", inlet->GetParsedCondition());
        Set(p, "eventtime", inlet->eventtime);
        Set(p, "table", inlet->table);
        List(p, "items", inlet->m_items);
        List(p, "programs", inlet->m_programs);
    }
    if (const auto* outlet = dynamic_cast<const EEXConnectorOut*>(item)) {
        Set(p, "messageid", outlet->messageid);
        Set(p, "condition", outlet->GetCondition());
        Expression(p, "parsedCondition", outlet->GetParsedCondition());
        Set(p, "table", outlet->table);
        Set(p, "recordcondition", outlet->recordcondition);
        List(p, "items", outlet->m_items);
    }
    if (const auto* trigger = dynamic_cast<const EEXOnOffTrigger*>(item)) {
        Set(p, "what", trigger->what);
        Set(p, "m_name", trigger->m_name);
        Set(p, "condition", trigger->GetCondition());
        Set(p, "eventtime", trigger->eventtime);
        Expression(p, "parsedCondition", trigger->GetParsedCondition());
        // Records whether compiled code is there and not what it contains.
        Set(p, "precompiledCondition",
            trigger->GetPrecompiledCondition() ? "<compiled>" : "<null>");
        List(p, "checkers", trigger->m_checkers);
        List(p, "programs", trigger->m_programs);
    }
    // Called for each tree item, whatever its class; for one that is neither a plot window nor a
    // plot item it returns without having written anything.
    PlotElement(p, *item);
    if (const auto* checker = dynamic_cast<const EEXChecker*>(item)) {
        Set(p, "condition", checker->GetCondition());
        Expression(p, "parsedCondition", checker->GetParsedCondition());
        Set(p, "m_reservedFlag", checker->m_reservedFlag);
        Set(p, "message", checker->message);
        Set(p, "yesButtonStr", checker->yesButtonStr);
        Set(p, "noButtonStr", checker->noButtonStr);
    }
}
// The plot half of Element, reached just from there, after class, id and the general fields are in
// the map. The plot window comes first because the test for EEXPlotItem ends the method for
// anything that isn't one.
void CDescriber::PlotElement(const std::string& p, const EEXStageTreeItem& element)
{
    // Turns the reference back into a pointer, so that a failed cast below gives null and not an
    // exception.
    const EEXStageTreeItem* item = &element;
    if (const auto* box = dynamic_cast<const EEXPlotWindow*>(item)) {
        Set(p, "bgcolor", box->bgcolor);
        Set(p, "xborderdist", box->xborderdist);
        Set(p, "yborderdist", box->yborderdist);
        Set(p, "maintainaspectratio", box->maintainaspectratio);
        Set(p, "xaxistype", box->xaxistype);
        Set(p, "yaxistype", box->yaxistype);
        Set(p, "xleft", box->xleft);
        Set(p, "xright", box->xright);
        Set(p, "ybottom", box->ybottom);
        Set(p, "ytop", box->ytop);
        Set(p, "movepointertox", box->movepointertox);
        Set(p, "movepointertoy", box->movepointertoy);
        List(p, "plotItems", box->m_plotItems);
    }
    const auto* plot = dynamic_cast<const EEXPlotItem*>(item);
    if (!plot)
        return;
    Set(p, "m_name", plot->m_name);
    Set(p, "displaycondition", plot->displaycondition);
    // Plot items can have children, and List goes back through Element for them:
    // "plotItems[0].children[1].x" is a coordinate two levels below the plot window.
    List(p, "children", plot->m_children);
    if (const auto* axis = dynamic_cast<const EEXPlotAxis*>(item)) {
        Set(p, "axis", axis->axis);
        Set(p, "position", axis->position);
        Set(p, "from", axis->from);
        Set(p, "to", axis->to);
        Set(p, "tickdistance", axis->tickdistance);
        Set(p, "gridfrom", axis->gridfrom);
        Set(p, "gridto", axis->gridto);
        Set(p, "gridincrement", axis->gridincrement);
        Set(p, "datalabeldistance", axis->datalabeldistance);
        Set(p, "datalabelformat", axis->datalabelformat);
        Set(p, "caption", axis->caption);
        Set(p, "linecolor", axis->linecolor);
        Set(p, "linewidth", axis->linewidth);
    }
    if (const auto* graph = dynamic_cast<const EEXPlotGraph*>(item)) {
        Set(p, "table", graph->table);
        Set(p, "condition", graph->condition);
        Set(p, "sorting", graph->sorting);
        Set(p, "connectioncolor", graph->connectioncolor);
        Set(p, "connectionwidth", graph->connectionwidth);
        Set(p, "fillcolor", graph->fillcolor);
        Set(p, "filltoxaxis", graph->filltoxaxis);
        Set(p, "connecttopreviouspoint", graph->connecttopreviouspoint);
    }
    if (const auto* input = dynamic_cast<const EEXPlotInput*>(item)) {
        Set(p, "action", input->action);
        Set(p, "event", input->event);
        Set(p, "table", input->table);
        Set(p, "xvariable", input->xvariable);
        Set(p, "yvariable", input->yvariable);
        Set(p, "m_reserved", input->m_reserved);
        Set(p, "leavestage", input->leavestage);
        Set(p, "eventtime", input->eventtime);
        // Goes through unsigned char so that a character above 127 gives the same positive number
        // whether plain char is signed or not: 0xFC becomes "252" and not "-4". The key 'k'
        // becomes "107".
        Set(p, "key", static_cast<int32_t>(static_cast<unsigned char>(input->key)));
        Set(p, "keymodifier", input->keymodifier);
        Set(p, "dragsnapx0", input->dragsnapx0);
        Set(p, "dragsnapy0", input->dragsnapy0);
        Set(p, "dragsnapx", input->dragsnapx);
        Set(p, "dragsnapy", input->dragsnapy);
        Set(p, "dragsnapxcorrected", input->dragsnapxcorrected);
        Set(p, "dragsnapycorrected", input->dragsnapycorrected);
        Set(p, "dragsnapprogram", input->dragsnapprogram);
        List(p, "checkers", input->m_checkers);
        List(p, "programs", input->m_programs);
    }
    if (const auto* line = dynamic_cast<const EEXPlotLine*>(item)) {
        Set(p, "x1", line->x1);
        Set(p, "y1", line->y1);
        Set(p, "x2", line->x2);
        Set(p, "y2", line->y2);
        Set(p, "arrowsize1", line->arrowsize1);
        Set(p, "arrowsize2", line->arrowsize2);
        Set(p, "arrowwidth", line->arrowwidth);
        Set(p, "arrowclosed", line->arrowclosed);
        Set(p, "linecolor", line->linecolor);
        Set(p, "linewidth", line->linewidth);
    }
    // Several shapes share names such as "x", "linecolor" and "fillcolor". They don't collide,
    // because each shape is written under the prefix of its own place in the tree.
    if (const auto* pie = dynamic_cast<const EEXPlotPie*>(item)) {
        Set(p, "x", pie->x);
        Set(p, "y", pie->y);
        Set(p, "xradius", pie->xradius);
        Set(p, "yradius", pie->yradius);
        Set(p, "anglestart", pie->anglestart);
        Set(p, "anglesize", pie->anglesize);
        Set(p, "linecolor", pie->linecolor);
        Set(p, "linewidth", pie->linewidth);
        Set(p, "fillcolor", pie->fillcolor);
        Set(p, "nocenterlines", pie->nocenterlines);
    }
    if (const auto* point = dynamic_cast<const EEXPlotPoint*>(item)) {
        Set(p, "x", point->x);
        Set(p, "y", point->y);
        Set(p, "size", point->size);
        Set(p, "numedges", point->numedges);
        Set(p, "startat", point->startat);
        Set(p, "isstar", point->isstar);
        Set(p, "linecolor", point->linecolor);
        Set(p, "linewidth", point->linewidth);
        Set(p, "fillcolor", point->fillcolor);
    }
    // A rectangle can be given by position and size or by its edges. Both sets are written, also
    // where one of them is empty, so a value that slips from one set into the other is noticed.
    if (const auto* rect = dynamic_cast<const EEXPlotRect*>(item)) {
        Set(p, "x", rect->x);
        Set(p, "y", rect->y);
        Set(p, "width", rect->width);
        Set(p, "height", rect->height);
        Set(p, "left", rect->left);
        Set(p, "right", rect->right);
        Set(p, "top", rect->top);
        Set(p, "bottom", rect->bottom);
        Set(p, "linecolor", rect->linecolor);
        Set(p, "linewidth", rect->linewidth);
        Set(p, "fillcolor", rect->fillcolor);
        Set(p, "picture", rect->picture);
        Set(p, "resizetofit", rect->resizetofit);
        Set(p, "maintainaspectratio", rect->maintainaspectratio);
        Set(p, "centered", rect->centered);
    }
    if (const auto* text = dynamic_cast<const EEXPlotText*>(item)) {
        Set(p, "x", text->x);
        Set(p, "y", text->y);
        Set(p, "width", text->width);
        Set(p, "text", text->text);
        Set(p, "horizontalalignment", text->horizontalalignment);
        Set(p, "verticalalignment", text->verticalalignment);
        Set(p, "orientation", text->orientation);
        Set(p, "textcolor", text->textcolor);
        Set(p, "font", text->font);
        Set(p, "fontsize", text->fontsize);
        Set(p, "bold", text->bold);
        Set(p, "italic", text->italic);
        Set(p, "underline", text->underline);
    }
}
}  // namespace

// The empty prefix gives the outermost element bare names such as "class" and "id". The describer
// is a temporary that is gone after its statement, while the map it filled is returned by value.
CElementFields DescribeElement(const EEXObject& element)
{
    CElementFields fields;
    CDescriber(fields).Element("", element);
    return fields;
}

// The caller owns the item. A field that is added to EEXInfoItem needs a value here and an entry
// in Element; without both, a copy that loses the field would still compare as equal.
std::unique_ptr<EEXInfoItem> FullItem()
{
    auto item = std::make_unique<EEXInfoItem>(std::string("Price"));
    item->variable = "Price";
    item->input = 1;
    item->showdefault = 1;
    item->emptyallowed = 1;
    item->min = "0";
    item->max = "100";
    // The option texts and labels further down are set by hand to agree with this format: 1 stands
    // for "low" and 2 for "high". Change them together.
    item->format = "!radio: 1=\"low\"; 2=\"high\";";
    item->defaultvalue = "1";
    item->eventtime = "TimePrice";
    // With a value present, the description shows its type and text in place of "<null>". The type
    // matches layoutValueType below.
    item->layoutValue = CreateValue(kTypeReal);
    item->layoutText = "low";
    // Slot 2 is written without growing layoutReals first, so the container must have at least
    // three entries from the start. An entry away from the front also shows whether a copy takes
    // more than the first number.
    item->layoutReals[2] = 0.5;
    item->layoutKind = layoutKindRadio;
    item->layoutValueType = kTypeReal;
    // Add takes a plain pointer here, so release gives up the ownership; otherwise the value would
    // be destroyed at the end of this statement while the array still pointed to it.
    item->optionValues.Add(CreateValue(kTypeInt).release());
    item->optionValueTexts = {"1", "2"};
    item->optionLabels = {"low", "high"};
    // The list takes over the new element and Add returns a pointer to it, so its field can still
    // be set after the ownership has moved.
    item->m_checkers.Add(std::make_unique<EEXChecker>())->message = "no";
    item->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("x = 1;");
    // Appears in the description as "id" = "7".
    item->SetId(7);
    return item;
}
