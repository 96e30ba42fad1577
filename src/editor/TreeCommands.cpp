#include "editor/TreeCommands.h"

#include "app/Commands.h"

CTreeCommands::CTreeCommands(CTreatmentTree& tree, FindDialogFunction find)
    : m_tree(tree), m_find(std::move(find))
{
    for (const CNewElementCommand& command : GetNewElementCommands()) {
        const int id = command.id;
        OnCommand(
            id, [this, id] { m_tree.OnNewElement(id); },
            [this, id](CCommandUi& ui) { ui.enabled = m_tree.IsNewElementEnabled(id); });
    }
    // Copy, Cut, Paste and Info are always enabled and do nothing when they cannot act.
    OnCommand(cmdEditCopy, [this] { m_tree.OnEditCopy(); });
    OnCommand(cmdEditCut, [this] { m_tree.OnEditCut(); });
    OnCommand(cmdEditPaste, [this] { m_tree.OnEditPaste(); });
    OnCommand(cmdInfo, [this] { m_tree.EditItem(); });
    OnCommand(cmdExpandAll, [this] { m_tree.OnExpandAll(); });
    OnCommand(cmdEditFind, [this] { m_tree.OnEditFind(m_find); });
    OnCommand(cmdFindNext, [this] { m_tree.OnEditFindNext(); });
}
