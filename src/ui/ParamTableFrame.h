#pragma once
// The parameter table window of a treatment in the main window: Treatment > Parameter Table
// opens it (at most one per treatment document; a second call brings the open one to the
// front) and Treatment > Stage Tree brings the treatment's tree back to the front. The window
// shares the document's command target with the tree; closing it closes only the window (its
// row heights and column widths stay with the document), while the document closes with its
// tree. Its title is the document's title followed by "/Table".
//
// The Matching commands of the tree window work on the treatment's whole table (the parameter
// table window's own commands work on its selection and come first on its route); Typed
// Perfect Stranger and Transform ask through the Group Type and Matching Transformation forms.
// A matching that changes the groups marks the document modified.

#include <string>

class CMainFrame;
class COpenDocument;
class EEXWEMDIChildWindow;

inline constexpr const char* kParamTableTitleSuffix = "/Table";

// Registers Parameter Table, Stage Tree, Make Stage Names Unique, Import Variable Table and the
// Matching commands with the frame's commands: they are enabled while the active window shows a
// treatment document.
void RegisterParamTableCommands(CMainFrame& frame);
// The parameter table window of the treatment document, opened or brought to the front; null
// for a document that is no treatment.
EEXWEMDIChildWindow* OpenParamTableWindow(CMainFrame& frame, COpenDocument& document);
// The title of a document's window: the document's title, with the suffix for a parameter
// table window.
std::string DocumentWindowTitle(const EEXWEMDIChildWindow& window);
// Follows the title of every window of a document: where it shows that the document has changed
// since it was saved (the frame sets the windows' modified state).
inline constexpr const char* kModifiedMark = "[*]";
