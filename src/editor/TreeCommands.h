#pragma once
// The commands of a treatment tree window (menu 129) as a command target: the New commands
// with their enabling, Copy, Cut, Paste, Info, Expand All, Find... and Find Next. The window
// puts the target first on the route while it is active. The table renaming command joins here
// when it exists (OnCommand on this target).

#include "app/CommandDispatch.h"
#include "editor/TreatmentTree.h"

// The commands every element tree window has: Copy, Cut, Paste, Info and Expand All.
void RegisterTreeEditCommands(CCommandTarget& target, CStageTree& tree);

class CTreeCommands : public CCommandTarget {
public:
    // find: how Find... asks for the settings (a dialog in the windows, a script in tests).
    CTreeCommands(CTreatmentTree& tree, FindDialogFunction find);

    CTreatmentTree& GetTree() const { return m_tree; }

private:
    CTreatmentTree& m_tree;
    FindDialogFunction m_find;
};
