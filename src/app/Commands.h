#pragma once
// The server's menus without windows: the command numbers, the six menu resources (which
// window shows which menu bar, every entry's text and command) and the two regions of the menu
// bar that are rebuilt at run time, Run > all Tables and the window list at the top of View.
// The windows build their menu bars from these tables and route every entry's command through
// the dispatcher (CommandDispatch.h); the tests read the same tables.
//
// Texts are Windows-1252, as everywhere inside the program; an entry's text holds its key after
// a "\t" ("New &Treatment\tCtrl+N"), and "&" marks the letter of the entry.
//
// Invariants: the dynamic ranges hold at most kMaxDynamicEntries entries each, so that the ids
// of the Tables entries (6800 + k) never reach the window entries (6900 + k) nor these the
// commands above them.

#include <cstdint>
#include <string>
#include <vector>

class CMultiVarTable;

// Command numbers (as the menu resources spell them).
enum ECommand : int {
    // Dynamic ranges.
    cmdFirstTablesEntry = 6800,
    cmdFirstWindowEntry = 6900,
    // File.
    cmdFileNew = 57600,  // toolbar New: asks for the document's type
    cmdFileOpen = 57601,
    cmdFileClose = 57602,
    cmdFileSave = 57603,
    cmdFileSaveAs = 57604,
    cmdFilePageSetup = 57606,
    cmdFilePrint = 57607,
    cmdFileMru1 = 57616,  // "Letzte Datei": the first of the recent files
    cmdFileQuit = 57665,
    cmdNewTreatment = 32852,
    cmdNewQuestionnaire = 32853,
    cmdImport = 32855,
    cmdExportTreatment = 32778,
    cmdExportGamesafe = 32798,
    cmdExportTable = 32800,
    cmdExportQuestionnaire = 32851,
    // Edit.
    cmdEditUndo = 57643,
    cmdEditCut = 57635,
    cmdEditCopy = 57634,
    cmdEditPaste = 57637,
    cmdEditFind = 57636,
    // Treatment and Questionnaire (those the documents handle here).
    cmdInfo = 32826,
    cmdCheck = 32828,
    cmdExpandAll = 32887,
    cmdStageTree = 32813,
    cmdMakeStageNamesUnique = 32869,
    cmdImportVariableTable = 32835,
    cmdParameterTable = 32814,
    cmdRenameTable = 33001,
    // Run.
    cmdConnectionMonitor = 32774,
    cmdShuffleClients = 32811,
    cmdSortClients = 32810,
    cmdStartTreatment = 32776,
    cmdTreatmentsTable = 32986,
    cmdClientsTable = 32874,
    cmdSessionglobalsTable = 32998,
    cmdParticipationsTable = 32999,
    cmdLogfileTable = 32956,
    cmdGlobalsTable = 32839,
    cmdSubjectsTable = 32792,
    cmdContractsTable = 32840,
    cmdSummaryTable = 32793,
    cmdStopClock = 32803,
    cmdRestartClock = 32804,
    cmdLeaveStage = 32904,
    cmdStopAfterThisPeriod = 32906,
    cmdDoClientRemove = 32988,
    cmdClientRemoveNoDropout = 32996,
    cmdSaveClientOrder = 32883,
    cmdRestoreClientOrder = 32881,
    cmdSaveAllTables = 33000,
    cmdRestoreSession = 32882,
    // Tools.
    cmdSeparateTables = 32888,
    cmdJoinQuestionnairesFile = 32889,
    cmdJoinFiles = 32896,
    cmdAppendFiles = 32890,
    cmdSplitFiles = 32920,
    cmdExpandTimefile = 32935,
    cmdFixFile = 32901,
    // View.
    cmdViewToolbar = 59392,
    cmdViewStatusBar = 59393,
    // "&?".
    cmdHelpIndex = 57666,
    cmdHelpUsing = 57668,
    // Keys of the frame.
    cmdNextPane = 57680,
    cmdPrevPane = 57681,
};

// The menu resources: which window's menu bar.
enum EMenuResource : int {
    menuNoDocument = 128,      // no document window open
    menuStageTree = 129,       // a stage tree window active
    menuQuestionnaire = 130,   // a questionnaire window active
    menuParameterTable = 131,  // a parameter table window active
    menuTableWindow = 132,     // a run-time table window active
    menuConnectionMonitor = 133,
};
inline constexpr EMenuResource kMenuResources[] = {menuNoDocument,    menuStageTree,
                                                   menuQuestionnaire, menuParameterTable,
                                                   menuTableWindow,   menuConnectionMonitor};

// One entry of a menu: a command, a separator or a submenu (with its entries). The menu bar
// itself is a submenu whose entries are the top-level menus.
struct CMenuItem {
    enum EKind { itemCommand, itemSeparator, itemSubmenu };
    EKind kind = itemCommand;
    std::string text;  // empty for a separator
    int id = 0;        // the command; 0 for separators and submenus
    std::vector<CMenuItem> items;

    // The text before the "\t" and the key after it (empty when there is none).
    std::string GetLabel() const;
    std::string GetKey() const;
    // The entry of this command, searched depth first; null when none.
    const CMenuItem* FindCommand(int command) const;
};

// The menu bar of a resource (built once; the same object on every call).
const CMenuItem& GetMenuResource(EMenuResource resource);

// The entries of the Language submenus, in the menus' order: (language index, entry, command).
struct CLanguageEntry {
    int language;
    std::string text;
    int id;
};
const std::vector<CLanguageEntry>& GetLanguageEntries();
// The language of a Language entry's command, or -1.
int FindLanguageOfCommand(int id);

// The buttons of the toolbar, left to right; 0 stands for a separator.
const std::vector<int>& GetToolbarCommands();
// The panes of the status bar after the message pane: caps lock, num lock, scroll lock.
const std::vector<std::string>& GetStatusIndicators();

// At most this many entries in each dynamic range.
inline constexpr int kMaxDynamicEntries = 100;

// One entry of Run > all Tables.
struct CTablesMenuEntry {
    int32_t treatmentNumber;  // -2: a session-level table
    std::string tableName;
    int id;  // cmdFirstTablesEntry + position
    // "%s" (the name) for a negative number, else "%d %s".
    std::string GetText() const;
};
// A running treatment or questionnaire as the Tables menu sees it.
struct CRunningTables {
    int32_t treatmentNumber;
    const CMultiVarTable* tables;
};
// The entries of Run > all Tables: the tables of the running handlers, from the last handler to
// the first, each in its order, without the "OLD" tables and without tables that are also
// session-level tables; then the session-level tables (number -2). At most
// kMaxDynamicEntries.
std::vector<CTablesMenuEntry> BuildTablesMenuEntries(const std::vector<CRunningTables>& running,
                                                     const CMultiVarTable& sessionTables);

// An open document as the window list sees it: its title and its open windows (by the window's
// number, 0 when that window is not open).
struct CDocumentWindows {
    std::string title;
    int mainWindow = 0;   // stage tree of a treatment, the questionnaire's window
    int tableWindow = 0;  // parameter table of a treatment
};
// One window entry of the View menu.
struct CWindowMenuEntry {
    int window;  // the window's number; resolved when the entry is chosen
    int id;      // cmdFirstWindowEntry + position
    std::string text;
};
// The window entries in document order: the main window (text: the title), then the parameter
// table (the title followed by "/Table"). At most kMaxDynamicEntries.
std::vector<CWindowMenuEntry> BuildWindowMenuEntries(
    const std::vector<CDocumentWindows>& documents);
