#pragma once
// The dialogs of the data tools that ask for more than a list of files. The window layer
// installs them; without one (no display) every such dialog ends as if cancelled.

class CToolJoinDialog;
class CFileListDialog;
class CToolExpandTimefileDialog;

class IToolDialogUi {
public:
    virtual ~IToolDialogUi() = default;
    // Shows the dialog modally over its model; true when it closed with OK (the model's OnOK
    // accepted the choices).
    virtual bool RunJoinDialog(CToolJoinDialog& dialog) = 0;
    virtual bool RunFileListDialog(CFileListDialog& dialog) = 0;
    // A form that offers no Expand Timefile dialog cancels.
    virtual bool RunExpandTimefileDialog(CToolExpandTimefileDialog& /*dialog*/) { return false; }
};

// The installed dialogs, or null.
IToolDialogUi* GetToolDialogUi();
void SetToolDialogUi(IToolDialogUi* ui);

// Installs the dialogs for the lifetime of the scope.
class CScopedToolDialogUi {
public:
    explicit CScopedToolDialogUi(IToolDialogUi& ui) : m_previous(GetToolDialogUi())
    {
        SetToolDialogUi(&ui);
    }
    ~CScopedToolDialogUi() { SetToolDialogUi(m_previous); }
    CScopedToolDialogUi(const CScopedToolDialogUi&) = delete;
    CScopedToolDialogUi& operator=(const CScopedToolDialogUi&) = delete;

private:
    IToolDialogUi* m_previous;
};
