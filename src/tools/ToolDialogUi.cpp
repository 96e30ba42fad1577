/*
 * Keeps one global pointer to the installed dialogs, null until set and not owned.
 */
#include "tools/ToolDialogUi.h"

namespace {
IToolDialogUi* g_toolDialogUi = nullptr;
}  // namespace

IToolDialogUi* GetToolDialogUi() { return g_toolDialogUi; }

void SetToolDialogUi(IToolDialogUi* ui) { g_toolDialogUi = ui; }
