/*
 * Connects command ids to the methods of a tree and carries out the renaming of a table. The
 * constructor registers lambdas that hold references to the tree or to this object, so both must
 * outlive the dispatching of commands. GetRenamableTable decides both whether the command is
 * enabled and what OnRenameTable acts on, so the two cannot disagree.
 */
#include "editor/TreeCommands.h"

#include "app/Commands.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/rename/TableRename.h"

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
        // Copied out of the table entry so that the lambdas, which run long after this loop, hold
        // the number itself.
        const int id = command.id;
        OnCommand(
            id, [this, id] { m_tree.OnNewElement(id); },
            [this, id](CCommandUi& ui) { ui.enabled = m_tree.IsNewElementEnabled(id); });
    }
    RegisterTreeEditCommands(*this, m_tree);
    OnCommand(cmdEditFind, [this] { m_tree.OnEditFind(m_find); });
    OnCommand(cmdFindNext, [this] { m_tree.OnEditFindNext(); });
    OnCommand(
        cmdRenameTable, [this] { OnRenameTable(); },
        [this](CCommandUi& ui) { ui.enabled = GetRenamableTable() != nullptr; });
}

EEXDatabaseInfo* CTreeCommands::GetRenamableTable() const
{
    if (!m_tree.IsEditable())
        return nullptr;
    const CTreeNode* node = m_tree.GetSelectedItem();
    auto* declaration = node ? dynamic_cast<EEXDatabaseInfo*>(node->GetElement()) : nullptr;
    return declaration && !declaration->m_isStandard ? declaration : nullptr;
}

void CTreeCommands::OnRenameTable()
{
    // Asked again because this method is public and can be called without the enabling check.
    const EEXDatabaseInfo* declaration = GetRenamableTable();
    if (!declaration)
        return;
    // The declaration's place under the Background, to select it again in the new tree.
    const CTreeNode* node = m_tree.GetSelectedItem();
    // Position and parent are noted now, since the rebuilt tree is searched by index and not
    // through this node.
    const int index = m_tree.IndexOf(node);
    const bool underBackground = node->GetParent() == m_tree.GetRootItem();
    // A copy, taken before the model update, so that nothing below reads through the declaration.
    const std::string name = declaration->m_name;
    m_tree.UpdateModel();
    CServerDoc& document = m_tree.GetDocument();
    if (!AskAndRenameTable(document.GetTreatment(), name))
        return;
    // Reached only after a rename; otherwise the document is not marked here and the tree is not
    // rebuilt.
    document.SetModifiedFlag(true);
    m_tree.BuildTreeAfresh();
    if (underBackground)
        m_tree.SelectItem(m_tree.GetSibling(m_tree.GetRootItem(), index));
    document.UpdateAllViews(&m_tree);
}
