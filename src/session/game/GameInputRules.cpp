// What a subject's current screen lets its client write (GameInputRules.h).

#include "session/game/GameInputRules.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "protocol/InputMessages.h"
#include "session/game/GameTables.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/VariablePasses.h"

namespace {

// Every element of a list.
template <class TFunction>
void ForEach(const EEXStageTreeItemArray& list, TFunction function)
{
    // The list may hold null entries; they are skipped here, so the function gets a valid
    // reference and needs no test of its own.
    for (int i = 0; i < list.GetSize(); ++i)
        if (const EEXStageTreeItem* element = list.GetItem(i))
            function(*element);
}

// The variables a plot input writes, whatever its action.
std::vector<const std::string*> PlotInputVariables(const EEXPlotInput& input)
{
    // The pointers lead into the input's own members, so the list is good while the input lives.
    // Unused fields come along as empty texts; PlotInputAllows turns an empty name away before it
    // compares.
    return {&input.xvariable,  &input.yvariable,          &input.eventtime,
            &input.dragsnapx0, &input.dragsnapy0,         &input.dragsnapx,
            &input.dragsnapy,  &input.dragsnapxcorrected, &input.dragsnapycorrected};
}

}  // namespace

// Reduces a variable's text to the name under which variables and bounds are stored and looked up:
// leading colons and everything from the first bracket on go. "::x[3]" gives "x"; "::" and "[2]"
// give the empty text, which callers take as no variable.
std::string CScreenInputs::BaseName(const std::string& variableText)
{
    const size_t start = variableText.find_first_not_of(':');
    if (start == std::string::npos)
        return {};
    // The search begins after the colons. Without a bracket the length stays npos, which takes the
    // rest of the text.
    const size_t bracket = variableText.find('[', start);
    return variableText.substr(start,
                               bracket == std::string::npos ? std::string::npos : bracket - start);
}

// Walks the stage's elements first and works out the button times last, because the scratch tables
// below are made from the table names that the walk has put into m_variables. The sets keep
// pointers to the elements, so stage and background must outlive this object.
CScreenInputs::CScreenInputs(const CGenParam& background, const EEXStage* stage)
{
    // Without a stage the sets stay empty, and with them Allows and HasElement refuse whatever
    // they are asked.
    if (!stage)
        return;
    const EEXScreen& screen = stage->m_activeScreen;
    const bool withBackground = screen.usesbg != 0;
    AddScreen(screen);
    if (withBackground)
        AddScreen(background.m_activeScreen);
    // Connectors do not depend on usesbg: the background's inlets count even when the stage's
    // screen does not show the background.
    AddInlets(stage->m_connectors);
    AddInlets(background.m_connectors);

    // The time variables of the buttons, named by the one rule that declares them; a button
    // of the background is named with the stage it is shown in.
    CMultiVarTable scratch;
    // The subjects table is made up front, since m_variables has no entry for it when no element
    // enters anything there. The loop below then finds it and does not add it twice.
    scratch.AddTable(g_tableSubjects);
    scratch.AddRecord(g_tableSubjects);
    for (const auto& [table, names] : m_variables)
        if (scratch.FindTable(table) == nullptr) {
            scratch.AddTable(table);
            scratch.AddRecord(table);
        }
    // The stage's name is passed for background windows too, so one background button can give a
    // different variable for each stage.
    auto declareTimes = [&](const EEXScreen& shown) {
        ForEach(shown.m_boxes, [&](const EEXStageTreeItem& box) {
            if (const auto* window = dynamic_cast<const EEXWindow*>(&box))
                DeclareButtonTimeVariables(scratch, stage->m_name, *window);
        });
    };
    declareTimes(screen);
    if (withBackground)
        declareTimes(background.m_activeScreen);
    // Whatever names the scratch tables now hold become allowed variables. AddVariable changes
    // m_variables and leaves the scratch set alone, so the loops are not disturbed.
    for (int t = 0; t < scratch.GetTableCount(); ++t)
        for (const std::string& name : scratch.GetTable(t)->GetVariableNames())
            AddVariable(scratch.GetTableName(t), name);
}

CScreenInputs::~CScreenInputs() = default;

// Boxes start out writing to the subjects table; a box or sequence with a table of its own
// switches it further down. The screen itself counts as an element as well.
void CScreenInputs::AddScreen(const EEXScreen& screen)
{
    m_elements.insert(&screen);
    ForEach(screen.m_boxes,
            [&](const EEXStageTreeItem& box) { AddElements(box, g_tableSubjects); });
    // Checkers enter no variable. They are noted so that HasElement recognises them.
    ForEach(screen.m_checkers,
            [&](const EEXStageTreeItem& checker) { m_elements.insert(&checker); });
}

// An inlet's variables go into the table the inlet names, not into the subjects table as for the
// boxes of a screen.
void CScreenInputs::AddInlets(const EEXStageTreeItemArray& connectors)
{
    ForEach(connectors, [&](const EEXStageTreeItem& connector) {
        if (const auto* ports = dynamic_cast<const EEXConnector*>(&connector))
            ForEach(ports->m_inlets, [&](const EEXStageTreeItem& inlet) {
                if (const auto* in = dynamic_cast<const EEXConnectorIn*>(&inlet))
                    AddElements(*in, in->table);
            });
    });
}

void CScreenInputs::AddVariable(const std::string& table, const std::string& variableText)
{
    // An input's variable may be empty or a plain number such as "3"; neither is something to
    // write to. Such a text does not create an entry for its table either.
    const std::string base = BaseName(variableText);
    if (!base.empty() && !ReadsAsNumber(base))
        m_variables[table].insert(base);
}

// The element is noted before it is sorted by kind, so HasElement knows it even if it enters
// nothing. The first two helpers return true when the element is dealt with; what they pass on is
// treated as a box. Nested elements come back here through AddChildren.
void CScreenInputs::AddElements(const EEXStageTreeItem& element, const std::string& table)
{
    m_elements.insert(&element);
    if (AddEnteringElement(element, table) || AddPlotOrSlideParts(element, table))
        return;
    AddBoxParts(element, table);
}

void CScreenInputs::AddChildren(const EEXStageTreeItemArray& children, const std::string& table)
{
    ForEach(children, [&](const EEXStageTreeItem& child) { AddElements(child, table); });
}

// True means that the kind was recognised and the search ends, not that a variable was added: an
// item that merely displays something also gives true.
bool CScreenInputs::AddEnteringElement(const EEXStageTreeItem& element, const std::string& table)
{
    if (const auto* item = dynamic_cast<const EEXInfoItem*>(&element)) {
        if (item->input && item->HasVariable()) {
            AddVariable(table, item->variable);
            // Bounds are kept by base name, so items for "x[1]" and "x[2]" share the list under
            // "x". Each item adds its own entry, and CheckEnteredValue accepts a value as soon as
            // one entry does.
            if (const std::string base = BaseName(item->variable); !base.empty())
                m_bounds[table][base].emplace_back(*item);
        }
        // An item's event time counts only if the item has children; for others the field is
        // ignored.
        if (item->HasChildren())
            AddVariable(table, item->eventtime);
        return true;
    }
    if (const auto* button = dynamic_cast<const EEXContractButton*>(&element)) {
        AddVariable(table, button->eventtime);
        return true;
    }
    if (const auto* trigger = dynamic_cast<const EEXOnOffTrigger*>(&element)) {
        AddVariable(table, trigger->eventtime);
        return true;
    }
    if (const auto* inlet = dynamic_cast<const EEXConnectorIn*>(&element)) {
        AddVariable(table, inlet->eventtime);
        // The message's fields.
        ForEach(inlet->m_items, [&](const EEXStageTreeItem& field) {
            // A field needs no input flag here, unlike an item in a box. It gets no bounds and is
            // not noted as an element.
            if (const auto* item = dynamic_cast<const EEXInfoItem*>(&field);
                item && item->HasVariable())
                AddVariable(table, item->variable);
        });
        return true;
    }
    return false;
}

bool CScreenInputs::AddPlotOrSlideParts(const EEXStageTreeItem& element, const std::string& table)
{
    if (const auto* plotItem = dynamic_cast<const EEXPlotItem*>(&element)) {
        AddChildren(plotItem->m_children, table);
        return true;
    }
    if (const auto* sequence = dynamic_cast<const EEXSlideSequence*>(&element)) {
        // A sequence may name its own table for its members; an empty name keeps the table of the
        // surroundings.
        AddChildren(sequence->m_members, sequence->table.empty() ? table : sequence->table);
        return true;
    }
    if (const auto* slide = dynamic_cast<const EEXSlide*>(&element)) {
        AddChildren(slide->m_boxes, table);
        return true;
    }
    return false;
}

void CScreenInputs::AddBoxParts(const EEXStageTreeItem& element, const std::string& table)
{
    // Triggers are taken before the chain and apart from it, since the window may also be one of
    // the kinds below. They write to the surrounding table, even for a contract box or a chat with
    // its own table.
    if (const auto* box = dynamic_cast<const EEXWindow*>(&element))
        AddChildren(box->m_triggers, table);
    if (const auto* container = dynamic_cast<const EEXContainerWindow*>(&element)) {
        AddChildren(container->m_boxes, table);
        AddChildren(container->m_checkers, table);
    } else if (const auto* group = dynamic_cast<const EEXInfoItemGroupWindow*>(&element)) {
        AddChildren(group->m_items, table);
    } else if (const auto* standard = dynamic_cast<const EEXItemButtonWindow*>(&element)) {
        AddChildren(standard->m_items, table);
        AddChildren(standard->m_buttons, table);
    } else if (const auto* contract = dynamic_cast<const EEXContractWorkWindow*>(&element)) {
        AddChildren(contract->m_items, contract->table);
        AddChildren(contract->m_buttons, contract->table);
        // The access alone creates the table's entry, even if the box enters no variable. The
        // constructor needs it to make a scratch table where button times can be declared.
        m_variables[contract->table];
        if (const auto* list = dynamic_cast<const EEXShowContractWindow*>(contract))
            AddListBox(*list);
    } else if (const auto* chat = dynamic_cast<const EEXChatterbox*>(&element)) {
        AddVariable(chat->table, chat->inputvariable);
        // The chat's bounds limit the length of the line, not a number. They are stored under the
        // chat's own table, where its input variable is written.
        if (const std::string base = BaseName(chat->inputvariable); !base.empty())
            m_bounds[chat->table][base].emplace_back(*chat);
        AddChildren(chat->m_checkers, chat->table);
    } else if (const auto* plot = dynamic_cast<const EEXPlotWindow*>(&element)) {
        AddChildren(plot->m_plotItems, table);
    } else if (const auto* slides = dynamic_cast<const EEXSlideShowWindow*>(&element)) {
        AddChildren(slides->m_slides, table);
    }
}

bool CScreenInputs::HasElement(const EEXStageTreeItem* element) const
{
    return element && m_elements.count(element) > 0;
}

// The index plays no part: with "x" stored, "x[7]" is allowed. The lookup uses find, so asking
// about an unknown table does not create an entry.
bool CScreenInputs::Allows(const std::string& table, const std::string& variableText) const
{
    const auto found = m_variables.find(table);
    return found != m_variables.end() && found->second.count(BaseName(variableText)) > 0;
}

bool CScreenInputs::PlotInputAllows(const EEXPlotInput& input, const std::string& variableText)
{
    const std::string base = BaseName(variableText);
    // Unused fields of the input have an empty base name as well, so without this test an empty
    // name would match one of them.
    if (base.empty())
        return false;
    for (const std::string* variable : PlotInputVariables(input))
        if (BaseName(*variable) == base)
            return true;
    return false;
}

// Prepares what CheckModifications needs for edits of existing records: the parsed condition that
// decides which records are shown, and the names this one box asks for. That set is narrower than
// m_variables, which mixes all elements writing to the same table.
void CScreenInputs::AddListBox(const EEXShowContractWindow& box)
{
    SListBox& list = m_listBoxes[&box];
    list.box = &box;
    {
        // The condition passed the treatment's check; one that does not parse shows everything
        // (as for a selection) and tells nobody again.
        CMessageCollector quiet;
        list.condition = ParseExpression(box.condition);
    }
    ForEach(box.m_items, [&](const EEXStageTreeItem& child) {
        if (const auto* item = dynamic_cast<const EEXInfoItem*>(&child)) {
            if (item->input && item->HasVariable())
                list.variables.insert(BaseName(item->variable));
            if (item->HasChildren() && !item->eventtime.empty())
                list.variables.insert(BaseName(item->eventtime));
        }
    });
    ForEach(box.m_buttons, [&](const EEXStageTreeItem& child) {
        if (const auto* button = dynamic_cast<const EEXContractButton*>(&child);
            button && !button->eventtime.empty())
            list.variables.insert(BaseName(button->eventtime));
    });
}

// Gives the empty text for null and for other kinds of box. CheckModifications then leaves the
// subjects table as the one place to write to.
std::string CScreenInputs::InputTableOfBox(const EEXStageTreeItem* box)
{
    if (const auto* chat = dynamic_cast<const EEXChatterbox*>(box))
        return chat->table;
    if (const auto* contract = dynamic_cast<const EEXContractWorkWindow*>(box))
        return contract->table;
    return {};
}

bool CScreenInputs::Shows(const SListBox& list, CMultiVarTable& tables, int subject, int record)
{
    // The record number comes from the input, so its existence is settled before it is pushed as a
    // context or the condition is evaluated.
    if (!HasRecord(tables, list.box->table, record))
        return false;
    if (!list.condition)
        return true;
    // The saver puts the caller's context back on return. The subject's context is entered first
    // and the record pushed on top, so the condition is evaluated for this subject and this
    // record.
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, subject);
    tables.PushContext(list.box->table, record);
    CMessageCollector quiet;
    return list.condition->EvaluateBoolean(tables);
}

// Gives the first refusal, or the empty text if all modifications pass; it writes nothing. The
// table decides the rule: in subjects the subject's own record, in a list box's table a shown
// record, in another box's table a new record. Other tables are refused.
std::string CScreenInputs::CheckModifications(const EEXDBModificationArray& modifications,
                                              CMultiVarTable& tables, int subject,
                                              const EEXStageTreeItem* box) const
{
    const auto listFound = m_listBoxes.find(box);
    const SListBox* list = listFound == m_listBoxes.end() ? nullptr : &listFound->second;
    const std::string currentTable = InputTableOfBox(box);
    for (int i = 0; i < modifications.GetSize(); ++i) {
        const EEXDBModification* modification = modifications.GetModification(i);
        if (!modification)
            return StrFormat("modification %d is not a modification", i);
        const std::string& table = modification->m_tableName;
        if (table == g_tableSubjects) {
            if (modification->m_record != subject)
                return modification->Refusal(
                    StrFormat("record %d is not the subject's own.", modification->m_record));
        } else if (list && table == currentTable) {
            // An edit of a record the list box shows.
            if (!Shows(*list, tables, subject, modification->m_record))
                return modification->Refusal(
                    StrFormat("record %d is not shown to the subject.", modification->m_record));
            // The box's own names count here, not the screen's, so a variable that another box
            // enters in the same table is refused. That is why the general test at the end of the
            // loop is skipped.
            if (list->variables.count(BaseName(modification->m_variableText)) == 0)
                return modification->Refusal("the box does not ask for this variable.");
            continue;
        } else if (!currentTable.empty() && table == currentTable) {
            // A new record has the index it will get when appended: with 4 records, 0 to 3, it
            // must be 4. The count does not change during the check, so several modifications can
            // fill the same new record. A missing table counts as empty and admits record 0.
            const CVarTable* found = tables.FindTable(table);
            const int count = found ? found->GetRecordCount() : 0;
            if (modification->m_record != count)
                return modification->Refusal(
                    StrFormat("record %d is not a new record.", modification->m_record));
        } else {
            return modification->Refusal("the screen enters nothing in this table.");
        }
        if (!Allows(table, modification->m_variableText))
            return modification->Refusal("the screen does not ask for this variable.");
    }
    return {};
}

// Returns null when nothing has to go, which tells EnteredColumns to use the records themselves.
// Otherwise the caller owns the copy, and dropped names the columns left out.
std::unique_ptr<CVarTable> CScreenInputs::KeepEnteredColumns(
    const CVarTable& records, const std::string& target, const EEXPlotInput* plotInput,
    std::vector<std::string>& dropped) const
{
    // With a plot input its own variables decide, and the screen's set for the target table is not
    // asked.
    const auto entered = [&](const std::string& name) {
        return plotInput ? PlotInputAllows(*plotInput, name) : Allows(target, name);
    };
    const std::vector<std::string> names = records.GetVariableNames();
    for (const std::string& name : names)
        if (!entered(name))
            dropped.push_back(name);
    if (dropped.empty())
        return nullptr;
    auto kept = std::make_unique<CVarTable>(records.GetName());
    // Array definitions are copied before the columns, so that the search below can find columns
    // the copy already has instead of adding them again.
    for (int a = 0; a < records.GetArrayCount(); ++a)
        if (const std::string& base = records.GetArrayInfo(a).m_baseName; entered(base))
            kept->CopyArrayDefinition(base, records);
    // Leaving columns out shifts the later ones, so each source index is paired with its place in
    // the copy. With plain columns a, b, c and b dropped, the pairs are (0, 0) and (2, 1).
    std::vector<std::pair<int, int>> columns;  // (source, kept)
    for (int c = 0; c < int(names.size()); ++c) {
        if (!entered(names[size_t(c)]))
            continue;
        int column = kept->FindColumn(names[size_t(c)]);
        if (column < 0)
            column = kept->AddVariable(names[size_t(c)], *records.GetColumnPrototype(c));
        columns.emplace_back(c, column);
    }
    // The copy gets as many records as the source, even if no column is left, so record r means
    // the same entry in both.
    kept->AddRecords(records.GetRecordCount());
    for (int r = 0; r < records.GetRecordCount(); ++r)
        for (const auto& [source, column] : columns)
            kept->SetValue(column, r, *records.GetValueCell(source, r));
    return kept;
}

// Checks a plot object's input in three steps: the element must be a plot input of this screen,
// its context must name existing records, and its modifications must stay within what that input
// writes. The first failure is returned.
std::string CScreenInputs::CheckPlotObject(const EEXPlotObjectInput& object,
                                           const EEXPlotInput* input,
                                           const EEXDBModificationArray& modifications,
                                           const CMultiVarTable& tables, int subject) const
{
    if (!input || !HasElement(input))
        return StrFormat("element %d is no plot input of the screen", object.m_elementID);
    const int levels = int(object.m_contextTables.size());
    // Tables and records are paired by position, so a shorter record list would be read past its
    // end below. Surplus records are ignored.
    if (object.m_contextRecords.GetSize() < levels)
        return "the plot object's context has fewer records than tables";
    for (int level = 0; level < levels; ++level) {
        const std::string& table = object.m_contextTables[size_t(level)];
        const int record = object.m_contextRecords.GetAt(level);
        const CVarTable* found = tables.FindTable(table);
        // For subject 2 the context may name globals 0 and subjects 2, but not subjects 1. In
        // other tables any existing record fits; the range is tested next, after the test that the
        // table was found.
        const bool fits = table == g_tableGlobals    ? record == 0
                          : table == g_tableSubjects ? record == subject
                                                     : true;
        if (!found || !fits || record < 0 || record >= found->GetRecordCount())
            return StrFormat("the plot object's context names record %d of table \"%s\"", record,
                             ForLog(table).c_str());
    }
    for (int i = 0; i < modifications.GetSize(); ++i) {
        const EEXDBModification* modification = modifications.GetModification(i);
        if (!modification)
            return StrFormat("modification %d is not a modification", i);
        if (modification->m_tableName == g_tableGlobals)
            return modification->Refusal("the screen enters nothing in this table.");
        if (modification->m_tableName == g_tableSubjects && modification->m_record != subject)
            return modification->Refusal(
                StrFormat("record %d is not the subject's own.", modification->m_record));
        // The names of this plot input decide, not Allows: a variable entered elsewhere on the
        // screen is refused here.
        if (!PlotInputAllows(*input, modification->m_variableText))
            return modification->Refusal("the screen does not ask for this variable.");
    }
    return {};
}
