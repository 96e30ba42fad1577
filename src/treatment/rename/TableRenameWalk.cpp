// Renaming a table throughout a treatment: the walk over the parameters, the background and the
// stages with their connectors, programs, screens, boxes, items and plot elements.

#include "treatment/rename/TableRename.h"

#include "calc/lang/front/ExpressionTexts.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of a shorter b. The characters are taken as unsigned because tolower is undefined for
    // negative values other than EOF.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The renaming of one declaration's references: old and new name, exact.
class CTableRenamer {
public:
    CTableRenamer(const std::string& oldName, const std::string& newName)
        : m_old(oldName), m_new(newName)
    {
    }

    std::string Program(const std::string& text) const
    {
        return RenameTableInProgramText(text, m_old, m_new);
    }
    std::string Expression(const std::string& text) const
    {
        return RenameTableInExpressionText(text, m_old, m_new);
    }
    std::string Inserts(const std::string& text) const
    {
        return RenameTableInInsertText(text, m_old, m_new);
    }
    // A table option: replaced when it names the table exactly.
    bool Table(std::string& table) const
    {
        // The comparison is exact, like the one for references inside texts. The result tells the
        // box visitor whether a cursor has to be rebuilt.
        if (table != m_old)
            return false;
        table = m_new;
        return true;
    }
    // Text fields without a parsed form kept beside them.
    bool ExpressionField(std::string& text) const { return Set(text, Expression(text)); }
    bool InsertsField(std::string& text) const { return Set(text, Inserts(text)); }

    // Runnable elements: a program's table option, condition and program; the "<>" inserts of
    // a dumper's output file and of a loader's three files; other kinds stay.
    void ProgramList(EEXStageTreeItemArray& list) const
    {
        for (int i = 0; i < list.GetSize(); ++i) {
            EEXStageTreeItem* element = list.GetItem(i);
            if (auto* program = dynamic_cast<EEXProgram*>(element)) {
                // The table option is a plain name and is compared whole, while the condition and
                // the program are parsed and searched for references.
                Table(program->table);
                const std::string condition = Expression(program->GetCondition());
                // The setter is called only when the text really changed, so elements that do not
                // mention the table are not set again. The same pattern is used wherever a text
                // sits behind a getter and setter.
                if (condition != program->GetCondition())
                    program->SetCondition(condition);
                const std::string text = Program(program->GetProgramText());
                if (text != program->GetProgramText())
                    program->SetProgramText(text);
            } else if (auto* dumper = dynamic_cast<EEXTableDumper*>(element)) {
                InsertsField(dumper->outputfilename);
            } else if (auto* loader = dynamic_cast<EEXTableLoader*>(element)) {
                InsertsField(loader->inputreplacefilename);
                InsertsField(loader->inputappendfilename);
                InsertsField(loader->inputmodifyfilename);
            }
        }
    }

    // Entries of another type are skipped by the cast, so a mixed list is allowed. TElement needs
    // GetCondition and SetCondition.
    template <class TElement>
    void Conditions(EEXStageTreeItemArray& list) const
    {
        for (int i = 0; i < list.GetSize(); ++i)
            if (auto* element = dynamic_cast<TElement*>(list.GetItem(i)))
                Condition(*element);
    }
    template <class TElement>
    void Condition(TElement& element) const
    {
        const std::string condition = Expression(element.GetCondition());
        if (condition != element.GetCondition())
            element.SetCondition(condition);
    }

    void Checkers(EEXStageTreeItemArray& list) const { Conditions<EEXChecker>(list); }

    // Inlets and outlets both have a table and a condition, but only inlets bring a program list
    // that has to be walked as well.
    void Connector(EEXConnector& connector) const
    {
        Condition(connector);
        InsertsField(connector.host);
        for (int i = 0; i < connector.m_inlets.GetSize(); ++i)
            if (auto* inlet = dynamic_cast<EEXConnectorIn*>(connector.m_inlets.GetItem(i))) {
                Table(inlet->table);
                Condition(*inlet);
                ProgramList(inlet->m_programs);
            }
        for (int i = 0; i < connector.m_outlets.GetSize(); ++i)
            if (auto* outlet = dynamic_cast<EEXConnectorOut*>(connector.m_outlets.GetItem(i))) {
                Table(outlet->table);
                Condition(*outlet);
            }
    }
    void Connectors(EEXStageTreeItemArray& list) const
    {
        for (int i = 0; i < list.GetSize(); ++i)
            if (auto* connector = dynamic_cast<EEXConnector*>(list.GetItem(i)))
                Connector(*connector);
    }

    void Item(EEXStageTreeItem& element) const
    {
        // An entry that is not an info item is passed over without a message. For an info item the
        // label is display text, so only its "<>" inserts are searched.
        if (auto* item = dynamic_cast<EEXInfoItem*>(&element)) {
            InsertsField(item->label);
            Checkers(item->m_checkers);
            ProgramList(item->m_programs);
        }
    }
    void Items(EEXStageTreeItemArray& list) const
    {
        // Each entry is dereferenced before its type is tested, so the list must not contain null.
        for (int i = 0; i < list.GetSize(); ++i)
            Item(*list.GetItem(i));
    }
    void Buttons(EEXStageTreeItemArray& list) const
    {
        for (int i = 0; i < list.GetSize(); ++i)
            if (auto* button = dynamic_cast<EEXContractButton*>(list.GetItem(i))) {
                Checkers(button->m_checkers);
                ProgramList(button->m_programs);
            }
    }

    // The display condition and the children are common to the plot items, so they are handled
    // outside the branches that pick out graph, input and text.
    void PlotItem(EEXStageTreeItem& element) const
    {
        auto* item = dynamic_cast<EEXPlotItem*>(&element);
        if (!item)
            return;
        ExpressionField(item->displaycondition);
        if (auto* graph = dynamic_cast<EEXPlotGraph*>(item)) {
            Table(graph->table);
            ExpressionField(graph->condition);
        } else if (auto* input = dynamic_cast<EEXPlotInput*>(item)) {
            Table(input->table);
            // This field holds program text without a setter. It goes through Program, because an
            // expression parse would reject statements and leave the references unchanged.
            Set(input->dragsnapprogram, Program(input->dragsnapprogram));
            Checkers(input->m_checkers);
            ProgramList(input->m_programs);
        } else if (auto* text = dynamic_cast<EEXPlotText*>(item)) {
            InsertsField(text->text);
        }
        // The recursion follows nested plot items to any depth and ends at items that have no
        // children.
        for (int i = 0; i < item->m_children.GetSize(); ++i)
            PlotItem(*item->m_children.GetItem(i));
    }

    // Only declared here: the body creates a Window_table_rename_visitor, which is defined after
    // this class and calls its methods.
    void Screen(EEXScreen& screen) const;

private:
    // Returns whether the field changed, which the callers use to decide on further work. The
    // value is a separate string, so moving it into the field cannot disturb the text it was
    // computed from.
    static bool Set(std::string& field, std::string value)
    {
        if (value == field)
            return false;
        field = std::move(value);
        return true;
    }

    // The names are held by reference, so both strings must outlive the renamer and stay unchanged
    // during the walk.
    const std::string& m_old;
    const std::string& m_new;
};

// The per-box-kind part of the renaming.
class Window_table_rename_visitor : public EEXWindow_visitor {
public:
    // The visitor keeps a reference to the renamer. Screen creates it on the stack with *this, so
    // it ends before the renamer does.
    explicit Window_table_rename_visitor(const CTableRenamer& renamer) : m_renamer(renamer) {}

    void Visit(EEXPlotWindow& box) override
    {
        for (int i = 0; i < box.m_plotItems.GetSize(); ++i)
            m_renamer.PlotItem(*box.m_plotItems.GetItem(i));
    }
    void Visit(EEXMultimediaWindow& box) override { m_renamer.InsertsField(box.URL); }
    // Grid, dialog and item button boxes share the same buttons and items, so all three overloads
    // lead to ItemButtons.
    void Visit(EEXGridWindow& box) override { ItemButtons(box); }
    void Visit(EEXDialogWindow& box) override { ItemButtons(box); }
    void Visit(EEXItemButtonWindow& box) override { ItemButtons(box); }
    void Visit(EEXHistoryWindow& box) override { m_renamer.Items(box.m_items); }
    void Visit(EEXInfoItemGroupWindow& box) override { m_renamer.Items(box.m_items); }
    void Visit(EEXShowContractWindow& box) override
    {
        bool touched = ContractWork(box);
        // The call stands on the left of || so that it is made even when the table has already
        // changed. The other way round, the condition would keep the old name in that case.
        touched = m_renamer.ExpressionField(box.condition) || touched;
        if (touched) {
            // The cursor is rebuilt once, after both table and condition have their new text. A
            // box in which neither changed keeps its cursor.
            box.DeleteCursor();
            box.CreateCursor();
        }
    }
    void Visit(EEXMakeContractWindow& box) override { ContractWork(box); }
    void Visit(EEXContractWorkWindow& box) override { ContractWork(box); }
    // Nested boxes are sent through this same visitor, so containers inside containers are
    // followed down to the innermost. Entries that are not windows are skipped.
    void Visit(EEXContainerWindow& box) override
    {
        m_renamer.Checkers(box.m_checkers);
        for (int i = 0; i < box.m_boxes.GetSize(); ++i)
            if (auto* child = dynamic_cast<EEXWindow*>(box.m_boxes.GetItem(i)))
                child->Accept(*this);
    }
    void Visit(EEXChatterbox& box) override
    {
        bool touched = m_renamer.Table(box.table);
        // As in the contract box, the condition is renamed first and then combined with the
        // earlier result. Changes in the output text, checkers or programs do not count for
        // rebuilding the cursor.
        touched = m_renamer.ExpressionField(box.condition) || touched;
        m_renamer.InsertsField(box.outputtext);
        m_renamer.Checkers(box.m_checkers);
        m_renamer.ProgramList(box.m_programs);
        if (touched) {
            box.DeleteCursor();
            box.CreateCursor();
        }
    }

private:
    void ItemButtons(EEXItemButtonWindow& box)
    {
        m_renamer.Buttons(box.m_buttons);
        m_renamer.Items(box.m_items);
    }
    // Reports only a change of the table option, not changes in the buttons or items. The
    // show-contract box adds its own condition to this result, and the other callers ignore it.
    bool ContractWork(EEXContractWorkWindow& box)
    {
        const bool touched = m_renamer.Table(box.table);
        m_renamer.Buttons(box.m_buttons);
        m_renamer.Items(box.m_items);
        return touched;
    }

    const CTableRenamer& m_renamer;
};

// Display condition and triggers are handled here for each box on the screen, and Accept then
// picks the overload that knows the fields of its kind. One visitor serves the whole screen, as it
// holds nothing but the renamer.
void CTableRenamer::Screen(EEXScreen& screen) const
{
    Checkers(screen.m_checkers);
    Window_table_rename_visitor visitor(*this);
    for (int i = 0; i < screen.m_boxes.GetSize(); ++i) {
        auto* box = dynamic_cast<EEXWindow*>(screen.m_boxes.GetItem(i));
        if (!box)
            continue;
        const std::string condition = Expression(box->GetDisplayCondition());
        if (condition != box->GetDisplayCondition())
            box->SetDisplayCondition(condition);
        for (int k = 0; k < box->m_triggers.GetSize(); ++k)
            if (auto* trigger = dynamic_cast<EEXOnOffTrigger*>(box->m_triggers.GetItem(k))) {
                Condition(*trigger);
                Checkers(trigger->m_checkers);
                ProgramList(trigger->m_programs);
            }
        box->Accept(visitor);
    }
}

// Subject cells, period parameters and roles have separate types but the same GetProgram and
// SetProgram, which is all that this template asks of TParam.
template <class TParam>
void RenameInProgramParam(TParam& param, const CTableRenamer& renamer)
{
    const std::string text = renamer.Program(param.GetProgram());
    if (text != param.GetProgram())
        param.SetProgram(text);
}

void RenameInParameters(CGameParam& treatment, const CTableRenamer& renamer)
{
    CParamTable& table = treatment.GetParamTable();
    for (int r = 0; r < table.GetRows(); ++r)
        for (int c = 0; c < table.GetColumns(); ++c)
            if (CSubjectParam* cell = table.GetCell(r, c))
                RenameInProgramParam(*cell, renamer);
    for (int i = 0; i < treatment.GetPeriodParams().GetSize(); ++i)
        RenameInProgramParam(*treatment.GetPeriodParams().GetAt(i), renamer);
    for (int i = 0; i < treatment.GetRoles().GetSize(); ++i)
        RenameInProgramParam(*treatment.GetRoles().GetAt(i), renamer);
}

void RenameInBackgroundAndStages(CGenParam& background, EEXDatabaseInfo& declaration,
                                 const CTableRenamer& renamer, const std::string& newName)
{
    // The declaration takes its new name before the walk, so a box that rebuilds its cursor on the
    // way does so when the declaration already carries that name.
    declaration.m_name = newName;
    renamer.Connectors(background.m_connectors);
    renamer.ProgramList(background.m_programs);
    // Background and stages each have two screens, and both go through the same walk.
    renamer.Screen(background.m_activeScreen);
    renamer.Screen(background.m_waitingScreen);
    for (int i = 0; i < background.m_stages.GetSize(); ++i) {
        auto* stage = dynamic_cast<EEXStage*>(background.m_stages.GetItem(i));
        if (!stage)
            continue;
        // The start condition is the stage's own expression and is set only when it changed.
        // Connectors, programs and screens follow as they do for the background.
        const std::string condition = renamer.Expression(stage->GetStartCondition());
        if (condition != stage->GetStartCondition())
            stage->SetStartCondition(condition);
        renamer.Connectors(stage->m_connectors);
        renamer.ProgramList(stage->m_programs);
        renamer.Screen(stage->m_activeScreen);
        renamer.Screen(stage->m_waitingScreen);
    }
}

// The last declaration named like name (any case), or null.
EEXDatabaseInfo* FindDeclaration(CGenParam& background, const std::string& name)
{
    EEXDatabaseInfo* found = nullptr;
    for (int i = 0; i < background.m_tables.GetSize(); ++i)
        if (auto* declaration = dynamic_cast<EEXDatabaseInfo*>(background.m_tables.GetItem(i)))
            if (EqualIgnoringCase(declaration->m_name, name))
                found = declaration;
    return found;
}

void RenameDeclaration(CGameParam& treatment, EEXDatabaseInfo& declaration,
                       const std::string& newName)
{
    // The references are those spelled like the declaration itself.
    const std::string current = declaration.m_name;
    // The renamer must get the copy, not declaration.m_name: the walk overwrites m_name before it
    // reaches the background and stages. A reference to it would from then on search for the new
    // name.
    const CTableRenamer renamer(current, newName);
    RenameInParameters(treatment, renamer);
    RenameInBackgroundAndStages(treatment.GetGenParam(), declaration, renamer, newName);
}

// The array holds addresses, not copies, so it does not depend on the order in which the global
// strings are initialised. The names are read when IsValidNewTableName runs.
const std::string* const kStandardTables[] = {
    &g_tableGlobals,        &g_tableSubjects, &g_tableSummary,    &g_tableContracts,
    &g_tableLogfile,        &g_tableClients,  &g_tableTreatments, &g_tableSessionGlobals,
    &g_tableParticipations, &g_tableSession,
};

}  // namespace

bool RenameTable(CGameParam& treatment, const std::string& oldName, const std::string& newName)
{
    CGenParam& background = treatment.GetGenParam();
    // Both lookups are made before anything is renamed. oldName is not used after this line, so it
    // may refer to the declaration's own name, which is overwritten later.
    EEXDatabaseInfo* oldDeclaration = FindDeclaration(background, oldName);
    EEXDatabaseInfo* newDeclaration = FindDeclaration(background, newName);
    bool renamed = false;
    // Going from "market" to "Market" finds the same declaration twice, because case is ignored.
    // Nothing has to move aside then.
    if (newDeclaration && newDeclaration != oldDeclaration) {
        std::string aside = newName + "_orig";
        // With B and B_orig both declared, renaming A to B moves the old B to B_orig_orig. The
        // loop ends because the name grows each round and the list of tables is finite.
        while (FindDeclaration(background, aside))
            aside += "_orig";
        // This has to come before the renaming of oldDeclaration. In the reverse order the
        // references to A would first become B and then be carried on to B_orig together with
        // those of the other table.
        RenameDeclaration(treatment, *newDeclaration, aside);
        renamed = true;
    }
    if (oldDeclaration) {
        RenameDeclaration(treatment, *oldDeclaration, newName);
        renamed = true;
    }
    // Done once, after both possible passes, so no form compiled from a text in between is left
    // over.
    if (renamed)
        background.ReleasePrecompiled();
    return oldDeclaration != nullptr;
}

bool IsValidNewTableName(const std::string& name)
{
    if (!IsValidIdentifier(name))
        return false;
    // Case is ignored, so a name that differs from a standard table only in its capitals is
    // refused too. Tables declared in the treatment are not looked at here; AskAndRenameTable does
    // that.
    for (const std::string* standard : kStandardTables)
        if (EqualIgnoringCase(name, *standard))
            return false;
    return true;
}

bool AskAndRenameTable(CGameParam& treatment, const std::string& currentName)
{
    // The variable serves both ways: it carries the current name into the prompt as the default
    // and brings the user's entry back.
    std::string answer = currentName;
    if (!AskStringWithDefault(StrFormat(kRenameTablePrompt, currentName.c_str()), answer))
        return false;
    // A change of capitals alone ends here without a message, although RenameTable itself could
    // carry it out.
    if (EqualIgnoringCase(answer, currentName))
        return false;
    if (!IsValidNewTableName(answer)) {
        ShowMessage(StrFormat(kBadTableNameMessage, answer.c_str()));
        return false;
    }
    // Declared names are refused at this point, so when RenameTable is called from here it finds
    // no declaration to move aside to "_orig".
    if (FindDeclaration(treatment.GetGenParam(), answer)) {
        ShowMessage(StrFormat(kTableExistsMessage, answer.c_str()));
        return false;
    }
    return RenameTable(treatment, currentName, answer);
}
