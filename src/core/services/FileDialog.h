#pragma once
// Choosing files to open and to save. The window layer installs the dialog; without one (no
// display) every choice ends as if cancelled.

#include <string>
#include <vector>

class IFileDialogUi {
public:
    virtual ~IFileDialogUi() = default;
    // Shows the file-open dialog with multiple selection. The filter is a list of a description
    // and its patterns separated by "|" and ended by "||", e.g. "(*.vxt;*.vxq)|*.vxt; *.vxq||";
    // an empty filter lists all files. True on OK with the full paths of the chosen files (all
    // in one directory); false on cancel.
    virtual bool ChooseFilesToOpen(const std::string& filter, std::vector<std::string>& paths) = 0;
    // Shows the save-file dialog with the overwrite prompt, path as the initial name. True on
    // OK with the full path chosen (defaultExtension, e.g. ".xls", added to a name without
    // one); false on cancel. A dialog that offers no saving cancels.
    virtual bool ChooseFileToSave(const std::string& /*defaultExtension*/, std::string& /*path*/)
    {
        return false;
    }
    // Shows the file-open dialog for one file, path as the initial name (e.g. "*.txt", which
    // also lists only such files). True on OK with the full path chosen (defaultExtension added
    // to a name without one); false on cancel. A dialog that offers no opening cancels.
    virtual bool ChooseFileToOpen(const std::string& /*defaultExtension*/, std::string& /*path*/)
    {
        return false;
    }
};

// The installed dialog, or null.
IFileDialogUi* GetFileDialogUi();
void SetFileDialogUi(IFileDialogUi* ui);

// Installs a dialog for the lifetime of the scope (tests).
class CScopedFileDialogUi {
public:
    explicit CScopedFileDialogUi(IFileDialogUi& ui) : m_previous(GetFileDialogUi())
    {
        SetFileDialogUi(&ui);
    }
    ~CScopedFileDialogUi() { SetFileDialogUi(m_previous); }
    CScopedFileDialogUi(const CScopedFileDialogUi&) = delete;
    CScopedFileDialogUi& operator=(const CScopedFileDialogUi&) = delete;

private:
    IFileDialogUi* m_previous;
};

// What a file dialog shows beside the files: its title (the command's name: "Open", "Save As",
// "Export Treatment", ...) and the file types it offers, a filter as above whose first type is
// the one chosen (empty: the filter the call gives, or all files). The window layer shows it;
// the seams of the tests may ignore it.
struct CFileDialogLook {
    std::string title;
    std::string filter;
};

// The look of the file dialogs shown while the scope lives (the command that asks sets it);
// the look before comes back at its end.
class CFileDialogLookScope {
public:
    explicit CFileDialogLookScope(CFileDialogLook look);
    ~CFileDialogLookScope();
    CFileDialogLookScope(const CFileDialogLookScope&) = delete;
    CFileDialogLookScope& operator=(const CFileDialogLookScope&) = delete;

private:
    CFileDialogLook m_previous;
};

// The present look (empty texts outside every scope).
const CFileDialogLook& GetFileDialogLook();

// Lets the experimenter choose files to open. On cancel returns false and leaves the list as it
// was. On OK empties the list and fills it with the chosen full paths, several in ascending
// order (AddSortedString); returns true.
bool SelectFilesToOpen(const std::string& filter, std::vector<std::string>& paths);
