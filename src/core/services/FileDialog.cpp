/*
 * Keeps the installed dialog and the present look in globals; SelectFilesToOpen asks the dialog
 * and hands on its choice.
 */
#include "core/services/FileDialog.h"

#include "core/files/FileHelpers.h"

#include <utility>

namespace {
IFileDialogUi* g_fileDialogUi = nullptr;
CFileDialogLook g_fileDialogLook;
}  // namespace

// Each scope holds the look it replaced, so nested scopes must end in reverse order.
CFileDialogLookScope::CFileDialogLookScope(CFileDialogLook look)
    : m_previous(std::exchange(g_fileDialogLook, std::move(look)))
{
}

CFileDialogLookScope::~CFileDialogLookScope() { g_fileDialogLook = std::move(m_previous); }

const CFileDialogLook& GetFileDialogLook() { return g_fileDialogLook; }

IFileDialogUi* GetFileDialogUi() { return g_fileDialogUi; }

void SetFileDialogUi(IFileDialogUi* ui) { g_fileDialogUi = ui; }

bool SelectFilesToOpen(const std::string& filter, std::vector<std::string>& paths)
{
    // Collected apart, so that a cancelled dialog that has already added paths leaves the caller's
    // list alone.
    std::vector<std::string> chosen;
    if (!g_fileDialogUi || !g_fileDialogUi->ChooseFilesToOpen(filter, chosen))
        return false;
    paths.clear();
    if (chosen.size() == 1) {
        paths.push_back(chosen[0]);
    } else {
        for (const std::string& path : chosen)
            AddSortedString(paths, path);
    }
    return true;
}
