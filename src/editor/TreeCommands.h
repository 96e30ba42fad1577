#pragma once
// The commands of a treatment tree window (menu 129) as a command target: the New commands
// with their enabling, Copy, Cut, Paste, Info, Expand All, Find..., Find Next and Rename
// Table. The window puts the target first on the route while it is active.
//
// Rename Table acts on the selected table declaration while the tree is editable, unless it
// declares a standard table: the model is brought up to date from the tree, the new name is
// asked for (AskAndRenameTable: a name that is the same in any case changes nothing, an invalid
// or declared one is refused with its message), the table is renamed throughout the treatment,
// the document marked modified and the tree built again from it, every item expanded except
// the programs (the branches' earlier states are not kept), the renamed declaration selected.

#include "app/CommandDispatch.h"
#include "editor/TreatmentTree.h"

class EEXDatabaseInfo;

// The commands every element tree window has: Copy, Cut, Paste, Info and Expand All.
void RegisterTreeEditCommands(CCommandTarget& target, CStageTree& tree);

class CTreeCommands : public CCommandTarget {
public:
    // find: how Find... asks for the settings (a dialog in the windows, a script in tests).
    CTreeCommands(CTreatmentTree& tree, FindDialogFunction find);

    CTreatmentTree& GetTree() const { return m_tree; }

    // Rename Table and its enabling: the selected declaration it renames, or null.
    void OnRenameTable();
    EEXDatabaseInfo* GetRenamableTable() const;

private:
    CTreatmentTree& m_tree;
    FindDialogFunction m_find;
};
