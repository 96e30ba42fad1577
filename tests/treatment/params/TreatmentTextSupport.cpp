/*
 * Carries treatments through their text form for the tests, describes them as flat lists of fields
 * and builds a large sample treatment. The export helpers write to a temporary file and return its
 * content, which ImportTreatmentBytes can read back into a new treatment. DescribeTreatment turns
 * a treatment into named values, so the state before and after such a round trip can be compared
 * field by field. MakeRichTreatment supplies the input: its private builders return elements that
 * the caller owns and moves into a parent, and many of their values differ from those of a new
 * element, so a field lost on the way shows up.
 */
#include "TreatmentTextSupport.h"

#include "core/text/NumberText.h"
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

#include <fstream>
#include <iterator>

// Returns the content of the file as it was written, line ends included, so the result can be
// compared byte for byte or handed to ImportTreatmentBytes.
std::string ExportTreatmentBytes(const CGameParam& treatment, const std::string& title)
{
    CTempDir dir;
    const std::string path = dir.Path("export.txt");
    {
        // The inner block closes and destroys the file object before the file is read back, so no
        // output still held in a buffer can be missing from the result.
        EEXExportFile file(title, path);
        treatment.ExportText(file);
        file.Close();
    }
    return CTempDir::ReadBytes(path);
}

// Drops the carriage returns, so that expected texts can be written with plain newlines. For a
// comparison of exact bytes the function above is the one to use.
std::string ExportTreatmentText(const CGameParam& treatment, const std::string& title)
{
    return WithoutCr(ExportTreatmentBytes(treatment, title));
}

// Takes the same way through a temporary file as a whole treatment, but calls the element's own
// ExportText, so its lines can be checked without a treatment around them.
std::string ExportElementBytes(const EEXStageTreeItem& element)
{
    CTempDir dir;
    const std::string path = dir.Path("element.txt");
    {
        EEXExportFile file("", path);
        element.ExportText(file);
        file.Close();
    }
    return CTempDir::ReadBytes(path);
}

std::string ExportElementText(const EEXStageTreeItem& element)
{
    return WithoutCr(ExportElementBytes(element));
}

// Hands back a treatment even when the import fails, so a caller has to look at ok before relying
// on the content. The messages shown during the import come with it.
CImportResult ImportTreatmentBytes(const std::string& bytes)
{
    CTempDir dir;
    const std::string path = dir.Path("import.txt");
    CTempDir::WriteBytes(path, bytes);
    CRecordingMessageUi ui;
    // Directs messages to the local recorder for the length of this call. The recorder is declared
    // first, so it outlives the scope that refers to it.
    CScopedMessageUi scope(ui);
    CImportResult result;
    result.treatment = std::make_unique<CGameParam>();
    // Declared after the temporary directory and therefore destroyed before it, so the file object
    // is gone when the directory is cleaned up.
    EEXImportFile file(path);
    result.ok = result.treatment->ImportText(file);
    // Copied out because the recorder ends with this function.
    result.messages = ui.m_shown;
    return result;
}

// Flattens the treatment into pairs of name and value, so that a comparison can name the field
// that differs. Keys are paths: "stages[0]." is followed by a field of that stage, and
// "cell[1,2].group" is the group of the third subject in the second row. A key that is set twice
// keeps the later value, so the parts need prefixes of their own.
CElementFields DescribeTreatment(const CGameParam& treatment)
{
    CElementFields fields;
    auto set = [&](const std::string& name, const std::string& value) { fields[name] = value; };
    // Puts the prefix before the names DescribeElement returns; without it, elements with equal
    // field names would overwrite each other.
    auto merge = [&](const std::string& prefix, const EEXObject& element) {
        for (const auto& [name, value] : DescribeElement(element))
            fields[prefix + name] = value;
    };
    // The number of elements is entered under the bare name. A list of two programs gives
    // "programs" = "2" and then the prefixes "programs[0]." and "programs[1].", and an empty list
    // still leaves its "0".
    auto list = [&](const std::string& name, const EEXStageTreeItemArray& elements) {
        set(name, std::to_string(elements.GetSize()));
        for (int i = 0; i < elements.GetSize(); ++i)
            merge(name + "[" + std::to_string(i) + "].", *elements.GetItem(i));
    };
    const CGenParam& g = treatment.GetGenParam();
    set("S", std::to_string(treatment.GetNumTableSubjects()));
    set("P", std::to_string(treatment.GetNumTablePracticePeriods()));
    set("A", std::to_string(treatment.GetNumTableActualPeriods()));
    set("name", g.GetName());
    // Only the first entry spells out std::pair. The type of the list is deduced from it, and the
    // other entries are converted to that type, so the flags are entered as numbers too.
    for (auto [name, value] : {std::pair{"numsubjects", g.numsubjects},
                               {"numgroups", g.numgroups},
                               {"numpracticeperiods", g.numpracticeperiods},
                               {"numactualperiods", g.numactualperiods},
                               {"noAutoscope", g.noAutoscope},
                               {"firstBoxesOnTop", g.firstBoxesOnTop}})
        set(name, std::to_string(value));
    set("exchangerate", NumberToString(g.exchangerate));
    set("startendowment", NumberToString(g.startendowment));
    set("showupfee", NumberToString(g.showupfee));
    set("startofperiodtime", g.startofperiodtime);
    const EEXBancruptRules& rules = g.m_bancruptRules;
    // The pairs hold pointers, so the texts are not copied into the list but read from the rules
    // when they are entered.
    for (auto [name, value] : {std::pair{"showupfeeawaytext", &rules.showupfeeawaytext},
                               {"showupfeeawayyestext", &rules.showupfeeawayyestext},
                               {"showupfeeawaynotext", &rules.showupfeeawaynotext},
                               {"moneyawaytext", &rules.moneyawaytext},
                               {"moneyawayyestext", &rules.moneyawayyestext},
                               {"moneyawaynotext", &rules.moneyawaynotext},
                               {"bancruptwaittext", &rules.bancruptwaittext}})
        set(name, *value);
    list("tables", g.m_tables);
    list("programs", g.m_programs);
    list("connectors", g.m_connectors);
    merge("action.", g.m_activeScreen);
    merge("wait.", g.m_waitingScreen);
    list("stages", g.m_stages);
    // The index is the row of the parameter table and not the period number: with two practice
    // periods "period[0]." is period -1.
    for (int i = 0; i < treatment.GetPeriodParams().GetSize(); ++i) {
        const CPeriodParam& period = *treatment.GetPeriodParams().GetAt(i);
        const std::string p = "period[" + std::to_string(i) + "].";
        set(p + "name", period.GetName());
        set(p + "prompt", period.m_prompt);
        set(p + "program", period.GetProgram());
        set(p + "parsed", period.GetParsedProgram() ? "yes" : "no");
    }
    for (int i = 0; i < treatment.GetRoles().GetSize(); ++i) {
        const CRole& role = *treatment.GetRoles().GetAt(i);
        const std::string p = "role[" + std::to_string(i) + "].";
        set(p + "name", role.GetName());
        set(p + "program", role.GetProgram());
        set(p + "parsed", role.GetParsedProgram() ? "yes" : "no");
    }
    const CParamTable& table = treatment.GetParamTable();
    // Row first, then column, which is period and then subject, as in the calls to GetCell.
    for (int r = 0; r < table.GetRows(); ++r) {
        for (int c = 0; c < table.GetColumns(); ++c) {
            const std::string p = "cell[" + std::to_string(r) + "," + std::to_string(c) + "].";
            const CSubjectParam* cell = table.GetCell(r, c);
            // A cell that does not exist gets an entry of its own, so it cannot be confused with a
            // cell whose fields are empty.
            if (!cell) {
                set(p + "null", "yes");
                continue;
            }
            set(p + "name", cell->GetName());
            set(p + "group", std::to_string(cell->GetGroup()));
            set(p + "program", cell->GetProgram());
            set(p + "parsed", cell->GetParsedProgram() ? "yes" : "no");
        }
    }
    return fields;
}

// ---- The rich treatment -------------------------------------------------------------------------

namespace {
// The list becomes the owner, and the returned pointer only refers to the element inside it. The
// type is deduced from the element passed in; the default argument serves a caller that names only
// a type and wants a new element of it.
template <class T>
T* Add(EEXStageTreeItemArray& list, std::unique_ptr<T> element = std::make_unique<T>())
{
    return list.Add(std::move(element));
}

std::unique_ptr<EEXChecker> Checker(const std::string& condition, const std::string& message)
{
    auto checker = std::make_unique<EEXChecker>();
    checker->SetCondition(condition);
    checker->message = message;
    // One button text is filled and the other empty, so both kinds go through the text form.
    checker->yesButtonStr = "Yes";
    checker->noButtonStr = "";
    return checker;
}

// The table is assigned even when it is empty and then replaces the one a new program starts with.
// FillFirstStage relies on this for its first program.
std::unique_ptr<EEXProgram> Program(const std::string& table, const std::string& code,
                                    const std::string& condition = {})
{
    auto program = std::make_unique<EEXProgram>();
    program->table = table;
    program->SetCondition(condition);
    program->SetProgramText(code);
    return program;
}

// Gives an input field limits and a default as texts, one of them the expression "Endowment * 2",
// and attaches a checker and a program, so an item with children of both kinds has to come back.
std::unique_ptr<EEXInfoItem> InputItem(const std::string& label, const std::string& variable)
{
    auto item = std::make_unique<EEXInfoItem>(label);
    item->variable = variable;
    item->format = "0.01";
    item->input = 1;
    item->showdefault = 1;
    item->emptyallowed = 1;
    item->min = "0";
    item->max = "Endowment * 2";
    item->defaultvalue = "5";
    item->eventtime = "DecisionTime";
    // The message contains quotes, a semicolon and a line break, characters that a text form must
    // keep apart from its own punctuation.
    Add(item->m_checkers, Checker("Offer >= 0", "Please enter \"a\" number;\nnot less than 0."));
    Add(item->m_programs, Program("subjects", "Entered = 1;"));
    return item;
}

std::unique_ptr<EEXInfoItem> OutputItem(const std::string& label, const std::string& variable)
{
    auto item = std::make_unique<EEXInfoItem>(label);
    item->variable = variable;
    // Here the quotes and semicolons are part of the format itself and have to come back
    // unchanged.
    item->format = "!text: 0=\"no\";1=\"yes\";";
    return item;
}

std::unique_ptr<EEXContractButton> Button(const std::string& caption)
{
    auto button = std::make_unique<EEXContractButton>();
    button->m_name = caption;
    button->clearinputafterok = 1;
    button->terminatestage = 1;
    button->specialbuttoncolor = 1;
    button->buttoncolor = 0x00FF8000;
    button->eventtime = "PressTime";
    // Condition and message are both empty, so an element with almost no content must still be
    // kept in its list.
    Add(button->m_checkers, Checker("", ""));
    // A loader and an ordinary program share one list, so the import has to create the right class
    // for each and keep their order.
    auto loader = std::make_unique<EEXTableLoader>();
    loader->inputappendfilename = "more.xls";
    Add(button->m_programs, std::move(loader));
    Add(button->m_programs, Program("globals", "Pressed = Pressed + 1;"));
    return button;
}

std::unique_ptr<EEXOnOffTrigger> Trigger(int32_t what)
{
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    // The name follows the kind of trigger, which makes the two kinds easy to tell apart when
    // descriptions differ.
    trigger->m_name = what == triggerOn ? "show" : "hide";
    trigger->what = what;
    trigger->SetCondition("Period > 1");
    trigger->eventtime = "SwitchTime";
    Add(trigger->m_checkers, Checker("TRUE", "ok"));
    Add(trigger->m_programs, Program("subjects", "Switched = 1;"));
    return trigger;
}

// Builds a plot box with items of several kinds, some with children of their own. It is used both
// inside a slide and directly on a screen, so the name is passed in to tell the two apart.
std::unique_ptr<EEXPlotWindow> PlotBox(const std::string& name)
{
    auto plot = std::make_unique<EEXPlotWindow>();
    plot->m_name = name;
    // One size carries the unit p and the other a percent sign, so both spellings must survive as
    // text.
    plot->width = "300p";
    plot->height = "50%";
    plot->bgcolor = "rgb(255,255,255)";
    plot->maintainaspectratio = 1;
    plot->xborderdist = "20";
    plot->xaxistype = plotScaleCategorical;
    plot->yaxistype = plotScaleLogarithmic;
    plot->xleft = "";  // a new plot box's "-100" must not come back
    plot->xright = "Price * 2";
    plot->movepointertoy = "50";
    Add(plot->m_triggers, Trigger(triggerOff));

    auto axis = std::make_unique<EEXPlotAxis>();
    axis->m_name = "x axis";
    // The kind is a field of its own: this item is called "x axis" but set to plotAxisY, so the
    // name cannot stand in for the kind.
    axis->axis = plotAxisY;
    axis->from = "0";
    axis->to = "100";
    // Angle brackets and quotes stand in the middle of an ordinary caption and must not be taken
    // for markup or for the end of the text.
    axis->caption = "Price <in \"ECU\">";
    axis->datalabelformat = "<>< x | 0.1 >";
    Add(plot->m_plotItems, std::move(axis));

    auto graph = std::make_unique<EEXPlotGraph>();
    graph->m_name = "offers";
    graph->displaycondition = "Period > 0";
    graph->table = "offers";
    graph->condition = "";  // a new graph's "TRUE" must not come back
    graph->sorting = "-price; Subject";
    graph->connectioncolor = "rgb(0,0,255)";
    graph->filltoxaxis = 1;
    auto point = std::make_unique<EEXPlotPoint>();
    point->m_name = "dot";
    point->x = "price";
    point->y = "amount";
    point->isstar = 1;
    // An empty size and colour must come back empty, whatever a new point starts with.
    point->size = "";
    point->linecolor = "";
    auto nestedText = std::make_unique<EEXPlotText>();
    nestedText->text = "first line\nsecond \"line\"";
    nestedText->horizontalalignment = alignCenter;
    nestedText->verticalalignment = alignBottom;
    nestedText->textcolor = "";
    nestedText->fontsize = "12";
    // The text goes into the point before the point goes into the graph, because a moved pointer
    // is empty afterwards and can no longer be filled. The result is nested two levels below the
    // plot item list.
    Add(point->m_children, std::move(nestedText));
    Add(graph->m_children, std::move(point));
    Add(plot->m_plotItems, std::move(graph));

    auto input = std::make_unique<EEXPlotInput>();
    input->m_name = "click";
    input->event = plotEventKeyPressed;
    input->action = plotInputDrag;
    input->key = 'k';
    // Two modifiers are joined in one number, so both bits have to survive.
    input->keymodifier = keyModifierShift | keyModifierCtrl;
    input->table = "";
    input->xvariable = "ClickX";
    input->dragsnapx0 = "x0";
    input->dragsnapycorrected = "yc";
    // A field that holds two statements on two lines, so the line break belongs to the value.
    input->dragsnapprogram = "yc = round(y, 1);\nxc = x;";
    input->leavestage = 1;
    input->eventtime = "ClickTime";
    Add(input->m_checkers, Checker("ClickX > 0", "Click right of the axis."));
    Add(input->m_programs, Program("contracts", "Clicks = Clicks + 1;"));
    auto line = std::make_unique<EEXPlotLine>();
    line->x1 = "0";
    line->y1 = "0";
    line->x2 = "ClickX";
    line->y2 = "ClickY";
    line->arrowsize2 = "10";
    line->arrowclosed = 1;
    Add(input->m_children, std::move(line));
    Add(plot->m_plotItems, std::move(input));

    auto pie = std::make_unique<EEXPlotPie>();
    pie->x = "0";
    pie->y = "0";
    pie->xradius = "10";
    pie->anglesize = "Share * 360";
    pie->nocenterlines = 1;
    Add(plot->m_plotItems, std::move(pie));
    // The first of three rectangles, this one placed by its edges. The second is placed by x and
    // marked as centered, and the third stays as created, so set and untouched fields meet in one
    // list.
    auto picture = std::make_unique<EEXPlotRect>();
    picture->left = "-50";
    picture->right = "50";
    // The doubled backslash is one character in the value, which reads <>pictures\<Subject>.png,
    // so a single backslash stands right before an angle bracket.
    picture->picture = "<>pictures\\<Subject>.png";
    picture->resizetofit = 1;
    picture->maintainaspectratio = 1;
    Add(plot->m_plotItems, std::move(picture));
    auto centered = std::make_unique<EEXPlotRect>();
    centered->x = "0";
    centered->picture = "logo.png";
    centered->centered = 1;
    Add(plot->m_plotItems, std::move(centered));
    Add(plot->m_plotItems, std::make_unique<EEXPlotRect>());
    return plot;
}

// Builds a connector with one inlet and one outlet. It is used in the background and in the first
// stage, and every call makes a separate object because each list owns its elements.
std::unique_ptr<EEXConnector> Connector()
{
    auto connector = std::make_unique<EEXConnector>();
    connector->m_name = "Market feed";
    connector->SetCondition("Period == 1");
    connector->host = "192.168.1.10";
    // Port and reconnect time are held as text, so they must return character for character.
    connector->port = "8000";
    connector->autoreconnectsecs = "5";
    connector->passive = 1;
    auto inlet = std::make_unique<EEXConnectorIn>();
    inlet->messageid = "price update";
    inlet->table = "offers";
    inlet->eventtime = "ArrivalTime";
    Add(inlet->m_items, OutputItem("Price", "price"));
    Add(inlet->m_programs, Program("offers", "Received = 1;"));
    Add(connector->m_inlets, std::move(inlet));
    auto outlet = std::make_unique<EEXConnectorOut>();
    outlet->messageid = "order";
    // The outlet is the counterpart to the inlet above: condition and table are empty and only the
    // record condition is filled, and its single item has an empty label.
    outlet->SetCondition("");
    outlet->table = "";
    outlet->recordcondition = "Sent == 0";
    Add(outlet->m_items, OutputItem("", "amount"));
    Add(connector->m_outlets, std::move(outlet));
    return connector;
}

// Expects a newly made stage: programs and connectors are added to what is there, and only the
// boxes of the active screen are removed first. A box is completed before AddBox takes it, because
// the local pointer is empty after the move.
void FillFirstStage(EEXStage& stage)
{
    stage.m_name = "Offer {1}";
    stage.SetTimeout("");  // a new stage's "30" must not come back
    stage.SetStartCondition("Period > 1");
    stage.startwaitforall = 0;
    stage.singleentry = 1;
    stage.singleentrycontinuation = 1;
    stage.timeouttype = timeoutNever;
    Add(stage.m_programs, Program("", "Offer = 0;\n"));  // a new program's "subjects" too
    auto external = std::make_unique<EEXExternalProgram>();
    external->SetCondition("Subject == 1");
    external->runonclient = 1;
    external->startnewprogram = 0;
    external->commandline = "notepad.exe \"<Subject>.txt\"";
    Add(stage.m_programs, std::move(external));
    Add(stage.m_connectors, Connector());

    EEXScreen& screen = stage.m_activeScreen;
    // Starts from an empty screen, so the boxes added below are the only ones on it.
    screen.RemoveAllBoxes();
    screen.usesbg = 0;
    screen.withalertscreen = 1;
    auto header = std::make_unique<EEXHeaderWindow>();
    header->timestr = "Time left:";
    header->showNumPeriods = 0;
    screen.AddBox(std::move(header));

    auto standard = std::make_unique<EEXDialogWindow>();
    standard->m_name = "Decision";
    standard->left = "10%";
    // Differs from left only by the blank, so an import that tidied up the spelling of expressions
    // would show here.
    standard->right = "10 %";
    standard->top = "(Period + 1) * 10p";
    standard->cutleft = 1;
    standard->hasframe = 0;
    // The role name holds a semicolon between quotes, which must not end the condition early.
    standard->SetDisplayCondition("Period >= 1 & Role == \"a;b\"");
    standard->buttonposition = buttonMiddleLeft;
    standard->buttonsequence = sequenceVertical;
    Add(standard->m_triggers, Trigger(triggerOn));
    // An input field, an output field and a bare label stand in one list, so items with many and
    // with few filled fields follow each other.
    Add(standard->m_items, InputItem("Your offer", "Offer"));
    Add(standard->m_items, OutputItem("<>Endowment: < Endowment | 1 >", "Endowment"));
    Add(standard->m_items, std::make_unique<EEXInfoItem>("Just a label"));
    Add(standard->m_buttons, Button("OK"));
    screen.AddBox(std::move(standard));

    auto grid = std::make_unique<EEXGridWindow>();
    grid->numrows = 3;
    grid->numcolumns = 4;
    // A fraction here and a very large value in the next line, because these sizes are numbers and
    // not texts and so depend on how numbers are written and read.
    grid->firstcolumnwidth = 120.5;
    grid->firstrowheight = 1e15;
    grid->fieldsinrows = 1;
    grid->infieldlabeisallowed = 1;
    grid->rowseparators = 1;
    Add(grid->m_items, InputItem("", "Cell"));
    Add(grid->m_buttons, Button("Next"));
    screen.AddBox(std::move(grid));

    auto history = std::make_unique<EEXHistoryWindow>();
    history->showcurrentperiod = 0;
    history->AddItem(OutputItem("Profit", "Profit"));
    screen.AddBox(std::move(history));

    auto container = std::make_unique<EEXContainerWindow>();
    container->width = "50%";
    auto message = std::make_unique<EEXMessageWindow>();
    message->initialmessage = "Welcome,\n\tplease \"wait\".";
    // Boxes inside a container form another level of the tree. They are added to the container's
    // own list and not to the screen, and the container is moved only when it is full.
    Add(container->m_boxes, std::move(message));
    auto help = std::make_unique<EEXHelpWindow>();
    // An empty line and a leading tab inside the text must both be kept.
    help->help = "Line one\n\n\tindented line";
    Add(container->m_boxes, std::move(help));
    Add(container->m_boxes, std::make_unique<EEXButtonWindow>());
    Add(container->m_checkers, Checker("Offer < 100", "Too much."));
    screen.AddBox(std::move(container));

    auto maker = std::make_unique<EEXMakeContractWindow>();
    maker->table = "offers";
    maker->SetNumRecords("NumOffers + 1");
    maker->tablelayout = tableLayoutHorizontal;
    maker->emptyallowed = 1;
    Add(maker->m_items, InputItem("Price", "price"));
    Add(maker->m_buttons, Button("Offer"));
    screen.AddBox(std::move(maker));
    auto emptyMaker = std::make_unique<EEXMakeContractWindow>();
    // A second box of the same class with an empty record count and table, beside the filled one
    // above, so that the empty values have to be kept as well.
    emptyMaker->SetNumRecords("");
    emptyMaker->table = "";
    screen.AddBox(std::move(emptyMaker));

    auto list = std::make_unique<EEXShowContractWindow>(tableLayoutList);
    list->table = "offers";
    list->ownervariable = "Seller";
    list->condition = "";  // a new list box's "TRUE" must not come back
    list->sortfields = "-price";
    list->scrollatstart = 1;
    list->scrollatEnd = 0;
    list->selectbest = 0;
    // The cursor depends on the table, condition and sort fields. Once these have changed, the old
    // cursor is removed and a new one made; the table and chat boxes below follow the same order.
    list->DeleteCursor();
    list->CreateCursor();
    Add(list->m_items, OutputItem("Price", "price"));
    Add(list->m_buttons, Button("Accept"));
    screen.AddBox(std::move(list));
    auto table = std::make_unique<EEXShowContractWindow>(tableLayoutVertical);
    table->condition = "price > 10";
    table->DeleteCursor();
    table->CreateCursor();
    screen.AddBox(std::move(table));

    auto chat = std::make_unique<EEXChatterbox>();
    chat->table = "chat";
    chat->inputvariable = "Message";
    chat->inputlength = "80";
    chat->inputnumlines = "2";
    chat->condition = "";
    chat->outputtext = "";
    chat->outputtextwrap = 1;
    chat->DeleteCursor();
    chat->CreateCursor();
    Add(chat->m_triggers, Trigger(triggerOff));
    // The condition ends in two quotes that belong to the expression, an empty text compared with
    // Message.
    Add(chat->m_checkers, Checker("Message != \"\"", "Say something."));
    Add(chat->m_programs, Program("chat", "Sender = Subject;"));
    screen.AddBox(std::move(chat));

    auto media = std::make_unique<EEXMultimediaWindow>();
    media->m_name = "Video";
    // The inner quotes are part of the stored value and have to come back with it.
    media->URL = "\"intro.mp4\"";
    media->startafter = "2";
    media->dorepeat = 1;
    media->rewind = 1;
    // The content is a single owned element and not a list, so it is assigned directly instead of
    // through Add.
    media->m_content = std::make_unique<EEXMultimediaContent>();
    screen.AddBox(std::move(media));

    auto show = std::make_unique<EEXSlideShowWindow>();
    show->vsync = 1;
    auto sequence = std::make_unique<EEXSlideSequence>();
    sequence->table = "offers";
    sequence->condition = "price > 0";
    sequence->sorting = "price; -Subject";
    sequence->repetition = "2";
    // A sequence inside a sequence, filled from the inside out: the plot box goes into the slide,
    // the slide into "inner", and "inner" into the outer sequence. An untouched slide follows at
    // the two outer levels, so the import has to close each level at the right place.
    auto nested = std::make_unique<EEXSlideSequence>();
    nested->m_name = "inner";
    nested->displaycondition = "TRUE";
    auto slide = std::make_unique<EEXSlide>();
    slide->m_name = "first";
    slide->duration = "1.5";
    Add(slide->m_boxes, PlotBox("slide plot"));
    Add(nested->m_members, std::move(slide));
    Add(sequence->m_members, std::move(nested));
    Add(sequence->m_members, std::make_unique<EEXSlide>());
    Add(show->m_slides, std::move(sequence));
    Add(show->m_slides, std::make_unique<EEXSlide>());
    screen.AddBox(std::move(show));

    screen.AddBox(PlotBox("Plot"));
    Add(screen.m_checkers, Checker("Offer > 1", "At least 2."));

    stage.m_waitingScreen.MakeDefaultWaitingScreen();
    // Set after the default content has been made, so that nothing in that call can override it.
    stage.m_waitingScreen.noalertscreen = 1;
}
}  // namespace

// Follows a fixed order. The numbers of subjects and periods come first because AdjustParamTable
// sizes the table from them; roles, periods and cells are filled only after that call; the ids are
// assigned last, when the elements are in place.
std::unique_ptr<CGameParam> MakeRichTreatment()
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = 3;
    g.numgroups = 2;
    g.numpracticeperiods = 2;
    g.numactualperiods = 2;
    // The three amounts can be held exactly in binary floating point, 0.125 being one eighth, so a
    // difference after a round trip comes from the text form and not from the literal. The large
    // ones test long numbers.
    g.exchangerate = 0.125;
    g.startendowment = 1e15;
    g.showupfee = 2.5e20;
    g.startofperiodtime = "StartTime";
    g.noAutoscope = 1;
    g.firstBoxesOnTop = 1;
    g.m_bancruptRules.moneyawaytext = "Two lines:\ncontinue?";
    // Only one of the two answers is emptied, since the bankruptcy rules need at least one of
    // them.
    g.m_bancruptRules.moneyawaynotext = "";

    auto market = std::make_unique<EEXDatabaseInfo>("market");
    // Lifetime and execution differ from those of "offers", so values exchanged between the two
    // tables would show. The third table, "chat", keeps what a new declaration starts with.
    market->lifetime = lifetimeTreatment;
    market->execute = executeWithFirst;
    // Mixes a name without a type with two typed ones, so both spellings of a declaration occur.
    market->SetUses("a, string b, int c");
    g.m_tables.Add(std::move(market));
    auto offers = std::make_unique<EEXDatabaseInfo>("offers");
    offers->lifetime = lifetimeSession;
    offers->execute = executeWithLast;
    g.m_tables.Add(std::move(offers));
    g.m_tables.Add(std::make_unique<EEXDatabaseInfo>("chat"));

    g.m_programs.Add(Program("globals", "Price = 10;\nNumOffers = 0;", "Period > 0"));
    // The code contains braces, a tab, a semicolon between quotes and a final line break, so the
    // program text has to be kept exactly and not split at its punctuation.
    auto owned = Program("market", "if (a > 0) {\n\tb = \"x;y\";\n}\n");
    owned->ownervariable = "Owner";
    g.m_programs.Add(std::move(owned));
    auto dumper = std::make_unique<EEXTableDumper>();
    dumper->SetCondition("Period == NumPeriods");
    dumper->outputfilename = "<>dump<Period>.xls";
    dumper->tabledescriptions = "subjects: Profit, Group";
    g.m_programs.Add(std::move(dumper));
    auto loader = std::make_unique<EEXTableLoader>();
    // This loader fills the replace and modify file names; the loader on the contract button fills
    // the append name, so the three uses are covered between them.
    loader->inputreplacefilename = "start.xls";
    loader->inputmodifyfilename = "modify.xls";
    loader->inputmodifyfilekeyvars = "Subject";
    g.m_programs.Add(std::move(loader));
    g.m_connectors.Add(Connector());
    auto help = std::make_unique<EEXHelpWindow>();
    help->label = "Help me";
    g.m_activeScreen.AddBox(std::move(help));

    auto first = std::make_unique<EEXStage>();
    FillFirstStage(*first);
    g.m_stages.Add(std::move(first));
    auto second = std::make_unique<EEXStage>();
    second->m_name = "Result";
    // An expression as timeout, with timeoutAlways, in contrast to the first stage with its empty
    // timeout and timeoutNever.
    second->SetTimeout("60 + Extra");
    second->timeouttype = timeoutAlways;
    second->m_activeScreen.MakeDefaultActiveScreen();
    second->m_waitingScreen.MakeDefaultWaitingScreen();
    g.m_stages.Add(std::move(second));

    treatment->AdjustParamTable();
    const char* const roleNames[] = {"Buyer", "Seller \"B\"", "S 3"};
    for (int c = 0; c < 3; ++c) {
        // Uses the pointer without a test and so relies on AdjustParamTable having made a role for
        // each of the three subjects.
        CRole& role = *treatment->GetRoles().GetAt(c);
        role.SetName(roleNames[c]);
        // The middle role gets no program, so roles with and without one stand side by side.
        if (c != 1)
            role.SetProgram("Type = " + std::to_string(c + 1) + ";");
    }
    CParamTable& cells = treatment->GetParamTable();
    // Two practice and two actual periods give rows 0 to 3, and the three subjects give columns 0
    // to 2.
    for (int r = 0; r < cells.GetRows(); ++r) {
        CPeriodParam& period = *treatment->GetPeriodParams().GetAt(r);
        // The first prompt is empty and the others contain quotes; row 1 gives Period "1".
        period.m_prompt = r == 0 ? "" : "Period \"" + std::to_string(r) + "\"";
        // Rows 1 and 3 get a program, the first of them "Rate = 1;" with a line break at its end.
        if (r % 2)
            period.SetProgram("Rate = " + std::to_string(r) + ";\n");
        for (int c = 0; c < cells.GetColumns(); ++c) {
            // A new cell for each place, so the program set for column 0 does not carry over to
            // the columns after it.
            CSubjectParam cell;
            // Row 0 gives 0, 1, 0 and row 1 gives 1, 0, 1, so neighbouring cells differ and an
            // exchange of rows or columns would show.
            cell.SetGroup((r + c) % 2);  // groups 0 and 1
            cell.SetName(c == 2 ? "third" : "");
            // The amount follows the row, from "Endowment = 10;" in row 0 to "Endowment = 40;" in
            // row 3, so each program names the row it belongs to.
            if (c == 0)
                cell.SetProgram("Endowment = " + std::to_string(10 * (r + 1)) + ";");
            cells.SetCell(r, c, cell);
        }
    }
    g.AssignIds();
    return treatment;
}

// Reads in binary mode, so the line ends reach the import as they are in the file. A file that
// cannot be opened gives an empty string and no error here, so a wrong name shows only in what the
// caller does with the result.
std::string ReadExample(const std::string& name)
{
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
