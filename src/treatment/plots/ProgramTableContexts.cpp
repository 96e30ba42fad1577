// The context a program's table gives it in the declaration pass (EEXProgram::SetTableContext,
// Programs.h). It lives here rather than beside the program in elements/: walking the element
// path, it enters the tables that plot graphs and plot inputs push, and the plot boxes lie above
// elements/.

#include "calc/tables/VarTableContextStack.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ProgramContexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/plots/PlotItems.h"

namespace {
// The table that an element on the path pushes for the elements below it, or null.
const std::string* PushedTable(const EEXStageTreeItem& element)
{
    if (const auto* box = dynamic_cast<const EEXContractWorkWindow*>(&element))
        return &box->table;
    if (const auto* graph = dynamic_cast<const EEXPlotGraph*>(&element))
        return &graph->table;
    if (const auto* inlet = dynamic_cast<const EEXConnectorIn*>(&element))
        return &inlet->table;
    if (const auto* outlet = dynamic_cast<const EEXConnectorOut*>(&element))
        return &outlet->table;
    return nullptr;
}
}  // namespace

void EEXProgram::SetTableContext(const EEXStageTreeItemPath* path,
                                 CVarTableContextStack& tables) const
{
    const SContextRule& rule =
        SelectContextRule(DeclarationContextRules(), tables, *this, path != nullptr);
    if (rule.action != EContextAction::walkPath) {
        EnterContext(tables, rule, *this);
        return;
    }
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    bool screenPassed = false;
    const std::string* lastPushed = nullptr;
    for (int i = 0; i < path->GetSize(); ++i) {
        const EEXStageTreeItem& element = *path->GetItem(i);
        if (dynamic_cast<const EEXScreen*>(&element)) {
            screenPassed = true;
        } else if (const std::string* pushed = PushedTable(element)) {
            tables.PushContext(*pushed, 0);
            lastPushed = pushed;
        } else if (const auto* input = dynamic_cast<const EEXPlotInput*>(&element)) {
            if (input->action == plotInputNew || input->action == plotInputDrag)
                tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, 0, table, 0);
        }
    }
    if (lastPushed && *lastPushed == table)
        return;
    if (screenPassed)
        tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, 0, table, 0);
    else
        tables.SetContext2(g_tableGlobals, 0, table, 0);
}
