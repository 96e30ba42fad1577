#include "editor/TreeCommands.h"

#include "app/Commands.h"

void RegisterTreeEditCommands(CCommandTarget& target, CStageTree& tree)
{
    // Always enabled: they do nothing when they cannot act.
    target.OnCommand(cmdEditCopy, [&tree] { tree.OnEditCopy(); });
    target.OnCommand(cmdEditCut, [&tree] { tree.OnEditCut(); });
    target.OnCommand(cmdEditPaste, [&tree] { tree.OnEditPaste(); });
    target.OnCommand(cmdInfo, [&tree] { tree.EditItem(); });
    target.OnCommand(cmdExpandAll, [&tree] { tree.OnExpandAll(); });
}

CTreeCommands::CTreeCommands(CTreatmentTree& tree, FindDialogFunction find)
    : m_tree(tree), m_find(std::move(find))
{
    for (const CNewElementCommand& command : GetNewElementCommands()) {
        const int id = command.id;
        OnCommand(
            id, [this, id] { m_tree.OnNewElement(id); },
            [this, id](CCommandUi& ui) { ui.enabled = m_tree.IsNewElementEnabled(id); });
    }
    RegisterTreeEditCommands(*this, m_tree);
    OnCommand(cmdEditFind, [this] { m_tree.OnEditFind(m_find); });
    OnCommand(cmdFindNext, [this] { m_tree.OnEditFindNext(); });
}
