/*
 * Describes the menus as data: trees of CMenuItem, put together from small helper functions, with
 * one bar for each EMenuResource. The bars, the language list and the toolbar are built on first
 * use and then shared unchanged, while the entries for tables and windows are computed anew from
 * what the caller passes. An entry carries only text and a command number; what the command does
 * is decided by whoever handles that number, so a number changed here must change there too.
 */
#include "app/Commands.h"

#include "calc/tables/MultiVarTable.h"
#include "core/messages/Languages.h"
#include "platform/Format.h"

#include <map>

namespace {

// The kind is left at CMenuItem's default, and FindCommand finds the entry only if that is
// itemCommand. A key is written into the text after a tab, as in "&Save\tCtrl+S", and taken apart
// again by GetLabel and GetKey.
CMenuItem Cmd(const char* text, int id)
{
    CMenuItem item;
    item.text = text;
    item.id = id;
    return item;
}

// Has no text or number of its own. FindCommand looks at the kind before the number, so a
// separator is never returned for a command.
CMenuItem Sep()
{
    CMenuItem item;
    item.kind = CMenuItem::itemSeparator;
    return item;
}

CMenuItem Sub(const char* text, std::vector<CMenuItem> items)
{
    CMenuItem item;
    item.kind = CMenuItem::itemSubmenu;
    item.text = text;
    item.items = std::move(items);
    return item;
}

// The numbers come from GetLanguageEntries, the same list that FindLanguageOfCommand searches, so
// each entry here can be traced back to its language.
CMenuItem LanguageMenu()
{
    std::vector<CMenuItem> items;
    for (const CLanguageEntry& entry : GetLanguageEntries())
        items.push_back(Cmd(entry.text.c_str(), entry.id));
    return Sub("Language", std::move(items));
}

CMenuItem FileMenu(EMenuResource resource)
{
    std::vector<CMenuItem> items = {Cmd("New &Treatment\tCtrl+N", cmdNewTreatment),
                                    Cmd("New Questionnaire", cmdNewQuestionnaire),
                                    Cmd("&Open...\tCtrl+O", cmdFileOpen)};
    // Close is the one entry whose presence varies, which is why the menu is put together from a
    // head, this entry and a common rest.
    if (resource != menuNoDocument)
        items.push_back(Cmd("Close", cmdFileClose));
    // Decides only which export command takes the first place of the Export submenu; the bars
    // without a questionnaire offer the treatment export there.
    const bool questionnaire = resource == menuQuestionnaire;
    const std::vector<CMenuItem> rest = {
        Cmd("&Save\tCtrl+S", cmdFileSave),
        Cmd("Save &As...", cmdFileSaveAs),
        Sep(),
        Sub("Export", {questionnaire ? Cmd("Questionnaire...", cmdExportQuestionnaire)
                                     : Cmd("Treatment...", cmdExportTreatment),
                       Cmd("Gamesafe...", cmdExportGamesafe), Cmd("Table...", cmdExportTable)}),
        Cmd("Import...", cmdImport),
        Sep(),
        Cmd("Page Setup...", cmdFilePageSetup),
        Cmd("&Print...\tCtrl+P", cmdFilePrint),
        Sep(),
        Cmd("Letzte Datei", cmdFileMru1),
        Sep(),
        Cmd("&Quit", cmdFileQuit)};
    items.insert(items.end(), rest.begin(), rest.end());
    return Sub("&File", std::move(items));
}

CMenuItem EditMenu(EMenuResource resource)
{
    // These entries are common to all bars. The stage tree adds searching and the parameter table
    // adds groups and cells; the other bars stop after Paste.
    std::vector<CMenuItem> items = {
        Cmd("&Undo\tCtrl+Z", cmdEditUndo), Sep(), Cmd("Cu&t\tCtrl+X", cmdEditCut),
        Cmd("&Copy\tCtrl+C", cmdEditCopy), Cmd("&Paste\tCtrl+V", cmdEditPaste)};
    if (resource == menuStageTree) {
        items.push_back(Sep());
        items.push_back(Cmd("Find...\tCtrl+F", cmdEditFind));
        items.push_back(Cmd("Find Next\tCtrl+G", 32895));
    } else if (resource == menuParameterTable) {
        items.push_back(Sep());
        items.push_back(Cmd("Copy Groups\tCtrl+Shift+C", 32831));
        items.push_back(Cmd("Paste Groups\tCtrl+Shift+V", 32832));
        items.push_back(Sep());
        items.push_back(Cmd("Insert Cells", 32833));
        items.push_back(Cmd("Remove Cells", 32834));
    }
    return Sub("&Edit", std::move(items));
}

// Matching, as the stage tree and the parameter table spell its second entry.
CMenuItem MatchingMenu(const char* asFirstPeriod)
{
    // Both spellings of the second entry send the same number, 32795, so the difference is in the
    // text alone.
    return Sub("Matching", {Cmd("Partner\tCtrl+0", 32779), Cmd(asFirstPeriod, 32795),
                            Cmd("Stranger\tCtrl+2", 32780), Cmd("Perfect Stranger", 32812),
                            Cmd("Typed Perfect Stranger", 32781), Cmd("Transform...", 32872)});
}

// The element commands of the stage tree's Treatment menu (the editor's commands).
CMenuItem StageTreeTreatmentMenu()
{
    // Plot Box (32921) and Slide Show (32953) are listed twice, under New Box and in a submenu of
    // their own. Both places send the same number, and FindCommand returns the one under New Box
    // because it comes first.
    return Sub(
        "&Treatment",
        {Cmd("Info...\tCtrl+I", cmdInfo),
         Sep(),
         Cmd("New Stage...\tCtrl+Alt+S", 32815),
         Cmd("New Table...\tCtrl+Alt+T", 32873),
         Cmd("New Table Loader...", 32959),
         Cmd("New Table Dumper...", 32960),
         Cmd("New Program...\tCtrl+Alt+P", 32825),
         Cmd("New External Program...", 32957),
         Sub("New Box",
             {Cmd("Header Box...\tCtrl+Alt+K", 32817), Cmd("Standard Box...\tCtrl+Alt+D", 32818),
              Cmd("Calculator Button Box...", 32819), Cmd("History Box...\tCtrl+Alt+H", 32820),
              Cmd("Help Box...\tCtrl+Alt+F", 32821), Cmd("Container Box...\tCtrl+Alt+O", 32823),
              Cmd("Grid Box...\tCtrl+Alt+G", 32829),
              Cmd("Contract Creation Box...\tCtrl+Alt+V", 32841),
              Cmd("Contract List Box...\tCtrl+Alt+W", 32844),
              Cmd("Contact Grid Box...\tCtrl+Alt+Z", 32842),
              Cmd("Message Box...\tCtrl+Alt+M", 32843), Cmd("New Multimedia Box...", 32938),
              Cmd("New Plot Box...", 32921), Cmd("New Chat Box...", 32940),
              Cmd("New Slide Show...", 32953)}),
         Cmd("New On-Off Trigger...", 32974),
         Cmd("New Button...\tCtrl+Alt+B", 32845),
         Cmd("New Checker...\tCtrl+Alt+C", 32824),
         Cmd("New Item...\tCtrl+Alt+I", 32822),
         Sub("Connector", {Cmd("New Connector...", 32977), Sep(), Cmd("New Inlet...", 32979),
                           Cmd("New Outlet...", 32980)}),
         Sub("Graphics",
             {Cmd("New Plot Box...", 32921), Sep(), Cmd("New Point...", 32922),
              Cmd("New Plot Input...", 32923), Cmd("New Plot Graph...", 32924),
              Cmd("New Plot Text...", 32925), Cmd("New Line...", 32928), Cmd("New Rect ...", 32929),
              Cmd("New Pie...", 32930), Cmd("New Axis...", 32931)}),
         Sub("Slide Show", {Cmd("New Slide Show...", 32953), Sep(),
                            Cmd("New Slide Sequence...", 32954), Cmd("New Slide...", 32955)}),
         Sep(),
         Cmd("Expand All\tCtrl+E", cmdExpandAll),
         Sep(),
         Cmd("Parameter Table", cmdParameterTable),
         Sep(),
         Cmd("Check\tCtrl+K", cmdCheck),
         Sep(),
         MatchingMenu("As First Selected Period\tCtrl+1"),
         Sub("Utilities", {Cmd("Make Stage Names Unique", cmdMakeStageNamesUnique),
                           Cmd("Rename Table...", cmdRenameTable)}),
         LanguageMenu()});
}

CMenuItem QuestionnaireMenu()
{
    // Some numbers are shared with the stage tree under another text: 32822 is New Item there and
    // New Question here. To name a command, look it up in the bar of the window it came from.
    return Sub(
        "&Questionnaire",
        {Cmd("Info...\tCtrl+I", cmdInfo), Sep(), Cmd("New Adress Form\tCtrl+Alt+A", 32847),
         Cmd("New Question Form\tCtrl+Alt+Q", 32846), Sep(), Cmd("New Ruler\tCtrl+Alt+L", 32848),
         Cmd("New Question\tCtrl+Alt+I", 32822), Cmd("New Button\tCtrl+Alt+B", 32845), Sep(),
         Cmd("Expand All\tCtrl+E", cmdExpandAll), Sep(), Cmd("Check\tCtrl+K", cmdCheck), Sep(),
         LanguageMenu()});
}

CMenuItem ParameterTableTreatmentMenu()
{
    // Info has no key in this menu, though the stage tree and the questionnaire give it Ctrl+I;
    // GetKey returns an empty string for it here.
    return Sub(
        "&Treatment",
        {Cmd("Info...", cmdInfo), Sep(), Cmd("Stage Tree", cmdStageTree), Sep(),
         Cmd("Check\tCtrl+K", cmdCheck), Sep(),
         Cmd("Import Variable Table...", cmdImportVariableTable), Cmd("Show Variable...", 32836),
         Cmd("Append Variable...", 32899), Cmd("Append Text...", 32898), Sep(),
         MatchingMenu("As First (Selected) Period\tCtrl+1"),
         Sub("Utilities", {Cmd("Make Stage Names Unique", cmdMakeStageNamesUnique)}),
         LanguageMenu()});
}

CMenuItem RunMenu()
{
    // The same on every bar, whatever window is active. The submenu "all Tables" holds one entry
    // with the number cmdFirstTablesEntry, which is also the number that BuildTablesMenuEntries
    // gives to its first entry.
    return Sub("&Run", {Cmd("Connection Monitor", cmdConnectionMonitor),
                        Sep(),
                        Cmd("Shuffle Clients", cmdShuffleClients),
                        Cmd("Sort Clients", cmdSortClients),
                        Sep(),
                        Cmd("Start Treatment\tF5", cmdStartTreatment),
                        Sep(),
                        Cmd("treatments Table", cmdTreatmentsTable),
                        Cmd("clients Table", cmdClientsTable),
                        Cmd("sessionglobals Table", cmdSessionglobalsTable),
                        Cmd("participations Table", cmdParticipationsTable),
                        Cmd("logfile Table", cmdLogfileTable),
                        Sep(),
                        Cmd("globals Table", cmdGlobalsTable),
                        Cmd("subjects Table", cmdSubjectsTable),
                        Cmd("contracts Table", cmdContractsTable),
                        Cmd("summary Table", cmdSummaryTable),
                        Sub("all Tables", {Cmd("table", cmdFirstTablesEntry)}),
                        Sep(),
                        Cmd("Stop Clock\tF12", cmdStopClock),
                        Cmd("Restart Clock\tShift+F12", cmdRestartClock),
                        Sep(),
                        Cmd("Leave Stage", cmdLeaveStage),
                        Cmd("Stop after this period", cmdStopAfterThisPeriod),
                        Sep(),
                        Cmd("Do clientremove()", cmdDoClientRemove),
                        Cmd("clientremove() no dropout handler", cmdClientRemoveNoDropout),
                        Sep(),
                        Cmd("Save Client Order", cmdSaveClientOrder),
                        Cmd("Restore Client Order", cmdRestoreClientOrder),
                        Sep(),
                        Cmd("Save All Tables", cmdSaveAllTables),
                        Cmd("Restore Session...", cmdRestoreSession)});
}

CMenuItem ToolsMenu()
{
    return Sub("T&ools",
               {Cmd("Separate Tables...", cmdSeparateTables),
                Cmd("Join Questionnaires File...", cmdJoinQuestionnairesFile),
                Cmd("Join Files...", cmdJoinFiles), Cmd("Append Files...", cmdAppendFiles),
                Cmd("Split Files...", cmdSplitFiles), Cmd("Expand Timefile...", cmdExpandTimefile),
                Sep(), Cmd("Fix File...", cmdFixFile)});
}

CMenuItem BuildMenuBar(EMenuResource resource)
{
    // The root is a submenu without text, so that FindCommand can search a whole bar in the same
    // way as any submenu inside it.
    CMenuItem bar = Sub("", {FileMenu(resource), EditMenu(resource)});
    // Each case adds exactly one menu, in third place between Edit and Run, so the positions of
    // the others are the same on all bars. There is no default: a new resource needs its own case,
    // or its bar comes out one menu short.
    switch (resource) {
    case menuStageTree: bar.items.push_back(StageTreeTreatmentMenu()); break;
    case menuQuestionnaire: bar.items.push_back(QuestionnaireMenu()); break;
    case menuParameterTable: bar.items.push_back(ParameterTableTreatmentMenu()); break;
    case menuNoDocument:
    case menuTableWindow:
    case menuConnectionMonitor:
        bar.items.push_back(Sub("&Treatment", {Cmd("Info...", cmdInfo), Sep(), LanguageMenu()}));
        break;
    }
    bar.items.push_back(RunMenu());
    bar.items.push_back(ToolsMenu());
    bar.items.push_back(
        Sub("&View", {Sep(), Cmd("Toolbar", cmdViewToolbar), Cmd("Status Bar", cmdViewStatusBar)}));
    bar.items.push_back(
        Sub("&?",
            {Cmd("&Index", cmdHelpIndex),
             Cmd(resource == menuConnectionMonitor ? "Using &Help" : "Using Help", cmdHelpUsing)}));
    return bar;
}

}  // namespace

// Without a tab, find gives npos and substr returns the whole text. The "&" marks stay in the
// label; ActionNameOf is what removes them.
std::string CMenuItem::GetLabel() const { return text.substr(0, text.find('\t')); }

std::string CMenuItem::GetKey() const
{
    const size_t tab = text.find('\t');
    // The test is needed because npos + 1 wraps to 0, and substr(0) would then return the whole
    // text as the key.
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Searches depth first in menu order and returns the first match, or null. The pointer leads into
// this tree, so it is valid only as long as the tree lives and its items are not changed.
const CMenuItem* CMenuItem::FindCommand(int command) const
{
    for (const CMenuItem& item : items) {
        if (item.kind == itemCommand && item.id == command)
            return &item;
        // A submenu without the command does not end the search; the loop goes on with the next
        // item. The submenu's own number is not compared.
        if (item.kind == itemSubmenu)
            if (const CMenuItem* found = item.FindCommand(command))
                return found;
    }
    return nullptr;
}

const CMenuItem& GetMenuResource(EMenuResource resource)
{
    // A local static is initialised once, on the first call, even if threads race for it. The map
    // is const from then on, so references to bars and pointers from FindCommand stay valid until
    // the program ends.
    static const std::map<EMenuResource, CMenuItem> bars = [] {
        std::map<EMenuResource, CMenuItem> all;
        for (EMenuResource r : kMenuResources)
            all.emplace(r, BuildMenuBar(r));
        return all;
    }();
    // Throws std::out_of_range for a resource that kMenuResources does not list, so a new resource
    // has to be added there as well as in BuildMenuBar.
    return bars.at(resource);
}

const std::vector<CLanguageEntry>& GetLanguageEntries()
{
    // The submenu's order: alphabetical by entry, Haldi-Tuetsch last.
    static const std::vector<CLanguageEntry> entries = [] {
        // A language missing from this array has no menu entry, and FindLanguageOfCommand gives -1
        // for its command.
        const ELanguage order[] = {
            languageArabic,     languageIndonesian, languageCatalan,   languageCzech,
            languageChinese,    languageCroatian,   languageDanish,    languageGerman,
            languageEnglish,    languageSpanish,    languageFrench,    languageGreek,
            languageItalian,    languageHebrew,     languageHungarian, languageMalay,
            languageMongolian,  languageDutch,      languageJapanese,  languageNorwegian,
            languageNynorsk,    languagePolish,     languageBrazilian, languagePortuguese,
            languageRussian,    languageSlovak,     languageSerbian,   languageFinnish,
            languageSwedish,    languageTurkish,    languageUkrainian, languageVietnamese,
            languageHaldiGerman};
        std::vector<CLanguageEntry> list;
        for (ELanguage language : order) {
            // Every language in the array must be known to GetLanguageInfo, as the result is used
            // directly.
            const CLanguageInfo* info = GetLanguageInfo(language);
            list.push_back({language, info->menuEntry, info->commandId});
        }
        return list;
    }();
    return entries;
}

int FindLanguageOfCommand(int id)
{
    // The result is an ELanguage value passed as int. Test for -1, meaning that the command is not
    // a language entry, before converting it back.
    for (const CLanguageEntry& entry : GetLanguageEntries())
        if (entry.id == id)
            return entry.language;
    return -1;
}

const std::vector<int>& GetToolbarCommands()
{
    static const std::vector<int> buttons = {cmdFileNew,  cmdFileOpen, cmdFileSave,  0,
                                             cmdEditCut,  cmdEditCopy, cmdEditPaste, 0,
                                             cmdFilePrint};
    return buttons;
}

const std::vector<std::string>& GetStatusIndicators()
{
    static const std::vector<std::string> panes = {"UF", "NUM", "RF"};
    return panes;
}

std::string CTablesMenuEntry::GetText() const
{
    // A negative number marks a table that belongs to no treatment, and its name stands alone.
    // Number 2 with the table subjects gives "2 subjects"; the -2 of the session tables gives just
    // the name.
    if (treatmentNumber < 0)
        return tableName;
    return StrFormat("%d %s", int(treatmentNumber), tableName.c_str());
}

std::vector<CTablesMenuEntry> BuildTablesMenuEntries(const std::vector<CRunningTables>& running,
                                                     const CMultiVarTable& sessionTables)
{
    std::vector<CTablesMenuEntry> entries;
    const auto add = [&](int32_t number, const std::string& name) {
        // The command number follows from the position, so numbers run without gaps and tables
        // that are passed over use none up. Once kMaxDynamicEntries is reached, further tables are
        // left out and the numbers stay inside their range.
        if (int(entries.size()) < kMaxDynamicEntries)
            entries.push_back({number, name, cmdFirstTablesEntry + int(entries.size())});
    };
    // Runs backwards, so the last treatment in the list comes first: with 1 and 2 running, the
    // tables of 2 precede those of 1. The session tables follow at the end and are therefore the
    // first to go when the limit is reached.
    for (auto handler = running.rbegin(); handler != running.rend(); ++handler) {
        if (!handler->tables)
            continue;
        for (int i = 0; i < handler->tables->GetTableCount(); ++i) {
            const std::string& name = handler->tables->GetTableName(i);
            // compare looks at no more than the first three characters: "OLDsubjects" is passed
            // over, while a shorter name such as "OL" is kept. Names that are session tables are
            // left out here because the loop below lists them once, without a treatment number.
            if (name.compare(0, 3, "OLD") == 0 || sessionTables.FindTable(name))
                continue;
            add(handler->treatmentNumber, name);
        }
    }
    for (int i = 0; i < sessionTables.GetTableCount(); ++i)
        add(-2, sessionTables.GetTableName(i));
    return entries;
}

std::vector<CWindowMenuEntry> BuildWindowMenuEntries(const std::vector<CDocumentWindows>& documents)
{
    std::vector<CWindowMenuEntry> entries;
    const auto add = [&](int window, const std::string& text) {
        // Window 0 means that there is none, and it takes no number. If document A has only a main
        // window and B has both, the texts are "A", "B" and "B/Table", with three successive
        // numbers. The numbers shift when a window opens or closes, so a chosen command must be
        // matched against the list the menu was built from.
        if (window != 0 && int(entries.size()) < kMaxDynamicEntries)
            entries.push_back({window, cmdFirstWindowEntry + int(entries.size()), text});
    };
    for (const CDocumentWindows& document : documents) {
        add(document.mainWindow, document.title);
        add(document.tableWindow, document.title + "/Table");
    }
    return entries;
}
