#pragma once
// The dialogs of the data tools that ask for more than a list of files. The window layer
// installs them; without one (no display) every such dialog ends as if cancelled.

class CToolJoinDialog;
class CFileListDialog;

class IToolDialogUi {
public:
    virtual ~IToolDialogUi() = default;
    // Shows the dialog modally over its model; true when it closed with OK (the model's OnOK
    // accepted the choices).
    virtual bool RunJoinDialog(CToolJoinDialog& dialog) = 0;
    virtual bool RunFileListDialog(CFileListDialog& dialog) = 0;
};

// The installed dialogs, or null.
IToolDialogUi* GetToolDialogUi();
void SetToolDialogUi(IToolDialogUi* ui);
