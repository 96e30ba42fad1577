#pragma once
// The parameter table window of a treatment in the main window: Treatment > Parameter Table
// opens it (at most one per treatment document; a second call brings the open one to the
// front) and Treatment > Stage Tree brings the treatment's tree back to the front. The window
// shares the document's command target with the tree; closing it closes only the window (its
// row heights and column widths stay with the document), while the document closes with its
// tree. Its title is the document's title followed by "/Table".

#include <string>

class CMainFrame;
class COpenDocument;
class EEXWEMDIChildWindow;

inline constexpr const char* kParamTableTitleSuffix = "/Table";

// Registers Parameter Table and Stage Tree with the frame's commands: both are enabled while
// the active window shows a treatment document.
void RegisterParamTableCommands(CMainFrame& frame);
// The parameter table window of the treatment document, opened or brought to the front; null
// for a document that is no treatment.
EEXWEMDIChildWindow* OpenParamTableWindow(CMainFrame& frame, COpenDocument& document);
// The title of a document's window: the document's title, with the suffix for a parameter
// table window.
std::string DocumentWindowTitle(const EEXWEMDIChildWindow& window);
