// The menu resources, the language entries and the two dynamic regions of the menu bar.

#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "calc/tables/MultiVarTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A menu as one line: entries joined by ";", "|" a separator, "[name: ...]" a submenu.
std::string Flatten(const CMenuItem& menu)
{
    // The separator goes in front of an item only once the line has text. That works because each
    // kind handled below appends something, so a leading separator still counts: the View menu
    // becomes "|;Toolbar=59392;Status Bar=59393". A menu without items gives an empty string.
    std::string line;
    for (const CMenuItem& item : menu.items) {
        if (!line.empty())
            line += ";";
        switch (item.kind) {
        case CMenuItem::itemSeparator: line += "|"; break;
        case CMenuItem::itemSubmenu:
            // Submenus recurse, so a nested menu is compared in full by one string. The Language
            // submenu is cut to "..." to keep the expected strings short;
            // LanguageEntriesStandInTheMenusOrder covers its entries instead.
            line +=
                "[" + item.text + ": " + (item.text == "Language" ? "..." : Flatten(item)) + "]";
            break;
        // The text goes in raw, with its ampersand and the tab before the key, so a changed
        // mnemonic or shortcut fails the comparison just as a changed id does.
        case CMenuItem::itemCommand: line += item.text + "=" + std::to_string(item.id); break;
        }
    }
    return line;
}

// The name must match the whole text, ampersand included: "&Run" is found, "Run" is not. The
// result refers into the menu resource and is not a copy.
const CMenuItem& TopMenu(EMenuResource resource, const std::string& name)
{
    for (const CMenuItem& top : GetMenuResource(resource).items)
        if (top.text == name)
            return top;
    // Throwing ends the running test with the name of the missing menu, so callers can use the
    // reference without a check.
    throw std::logic_error("no menu " + name);
}

// Keeps the order of the menu bar, so comparing the result checks positions as well as names.
std::vector<std::string> TopMenuNames(EMenuResource resource)
{
    std::vector<std::string> names;
    for (const CMenuItem& top : GetMenuResource(resource).items)
        names.push_back(top.text);
    return names;
}

// The adjacent literals join into one string, so each piece has to carry its own ";" at the seam.
// "table=6800" is the placeholder the submenu holds until the table entries are built.
const char* const kRun =
    "Connection Monitor=32774;|;Shuffle Clients=32811;Sort Clients=32810;|;"
    "Start Treatment\tF5=32776;|;treatments Table=32986;clients Table=32874;"
    "sessionglobals Table=32998;participations Table=32999;logfile Table=32956;|;"
    "globals Table=32839;subjects Table=32792;contracts Table=32840;summary Table=32793;"
    "[all Tables: table=6800];|;Stop Clock\tF12=32803;Restart Clock\tShift+F12=32804;|;"
    "Leave Stage=32904;Stop after this period=32906;|;Do clientremove()=32988;"
    "clientremove() no dropout handler=32996;|;Save Client Order=32883;"
    "Restore Client Order=32881;|;Save All Tables=33000;Restore Session...=32882";

// Shared by all resources, like kRun: a command added to the Tools menu has to appear in each
// resource and here.
const char* const kTools =
    "Separate Tables...=32888;Join Questionnaires File...=32889;Join Files...=32896;"
    "Append Files...=32890;Split Files...=32920;Expand Timefile...=32935;|;Fix File...=32901";

// Builds the expected File menu from its two variable parts: whether Close is there, and the first
// Export entry, given with its id. With "Treatment...=32778" the submenu starts "[Export:
// Treatment...=32778;Gamesafe...=32798".
std::string FileMenu(bool close, const char* exportFirst)
{
    // The first piece must be a std::string, since two plain character pointers cannot be joined
    // with +. Without Close, the Save entry follows Open directly, because "Close=57602;" brings
    // its own separator.
    return std::string(
               "New &Treatment\tCtrl+N=32852;New Questionnaire=32853;"
               "&Open...\tCtrl+O=57601;") +
           (close ? "Close=57602;" : "") +
           "&Save\tCtrl+S=57603;Save &As...=57604;|;[Export: " + exportFirst +
           ";Gamesafe...=32798;Table...=32800];Import...=32855;|;Page Setup...=57606;"
           "&Print...\tCtrl+P=57607;|;Letzte Datei=57616;|;&Quit=57665";
}

}  // namespace

TEST(CommandTable, EveryResourceHoldsTheSameRunToolsAndViewMenus)
{
    for (EMenuResource resource : kMenuResources) {
        SCOPED_TRACE(resource);
        EXPECT_EQ(Flatten(TopMenu(resource, "&Run")), kRun);
        EXPECT_EQ(Flatten(TopMenu(resource, "T&ools")), kTools);
        EXPECT_EQ(Flatten(TopMenu(resource, "&View")), "|;Toolbar=59392;Status Bar=59393");
        // The connection monitor's help menu differs by a single mnemonic, "Using &Help" against
        // "Using Help"; command ids and order are the same.
        EXPECT_EQ(Flatten(TopMenu(resource, "&?")), resource == menuConnectionMonitor
                                                        ? "&Index=57666;Using &Help=57668"
                                                        : "&Index=57666;Using Help=57668");
        // The anchors of the rebuilds: one top-level menu each.
        int clientsTable = 0, toolbar = 0;
        // Counts the top-level menus that contain the command, not its occurrences: each
        // successful lookup adds 1. A result of 0 would mean the anchor is gone, and 2 that it no
        // longer identifies one menu.
        for (const CMenuItem& top : GetMenuResource(resource).items) {
            clientsTable += top.FindCommand(cmdClientsTable) != nullptr;
            toolbar += top.FindCommand(cmdViewToolbar) != nullptr;
        }
        EXPECT_EQ(clientsTable, 1);
        EXPECT_EQ(toolbar, 1);
    }
}

TEST(CommandTable, FileEditAndTreatmentMenusFollowTheResource)
{
    const std::string treatment = "Treatment...=32778";
    // One row per menu resource, holding only what differs between them; the parts common to all
    // Edit menus are written once in the loop.
    struct CCase {
        EMenuResource resource;
        std::vector<std::string> menus;
        std::string file;
        std::string editTail;  // after Paste
    };
    // Only the questionnaire has another third menu and another first Export entry, and only the
    // resource without a document lacks Close.
    const std::vector<CCase> cases = {
        {menuNoDocument,
         {"&File", "&Edit", "&Treatment", "&Run", "T&ools", "&View", "&?"},
         FileMenu(false, treatment.c_str()),
         ""},
        {menuStageTree,
         {"&File", "&Edit", "&Treatment", "&Run", "T&ools", "&View", "&?"},
         FileMenu(true, treatment.c_str()),
         ";|;Find...\tCtrl+F=57636;Find Next\tCtrl+G=32895"},
        {menuQuestionnaire,
         {"&File", "&Edit", "&Questionnaire", "&Run", "T&ools", "&View", "&?"},
         FileMenu(true, "Questionnaire...=32851"),
         ""},
        {menuParameterTable,
         {"&File", "&Edit", "&Treatment", "&Run", "T&ools", "&View", "&?"},
         FileMenu(true, treatment.c_str()),
         ";|;Copy Groups\tCtrl+Shift+C=32831;Paste Groups\tCtrl+Shift+V=32832;|;"
         "Insert Cells=32833;Remove Cells=32834"},
        {menuTableWindow,
         {"&File", "&Edit", "&Treatment", "&Run", "T&ools", "&View", "&?"},
         FileMenu(true, treatment.c_str()),
         ""},
        {menuConnectionMonitor,
         {"&File", "&Edit", "&Treatment", "&Run", "T&ools", "&View", "&?"},
         FileMenu(true, treatment.c_str()),
         ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(TopMenuNames(c.resource), c.menus);
        EXPECT_EQ(Flatten(TopMenu(c.resource, "&File")), c.file);
        // A tail that is not empty starts with its own ";", so it can be appended straight after
        // Paste, and an empty one leaves the common menu unchanged.
        EXPECT_EQ(Flatten(TopMenu(c.resource, "&Edit")),
                  "&Undo\tCtrl+Z=57643;|;Cu&t\tCtrl+X=57635;&Copy\tCtrl+C=57634;"
                  "&Paste\tCtrl+V=57637" +
                      c.editTail);
    }
    // The Treatment menu depends on what is open. With no document it shrinks to Info and the
    // languages, so it is compared per resource and not through the table above.
    EXPECT_EQ(Flatten(TopMenu(menuNoDocument, "&Treatment")), "Info...=32826;|;[Language: ...]");
    EXPECT_EQ(Flatten(TopMenu(menuQuestionnaire, "&Questionnaire")),
              "Info...\tCtrl+I=32826;|;New Adress Form\tCtrl+Alt+A=32847;"
              "New Question Form\tCtrl+Alt+Q=32846;|;New Ruler\tCtrl+Alt+L=32848;"
              "New Question\tCtrl+Alt+I=32822;New Button\tCtrl+Alt+B=32845;|;"
              "Expand All\tCtrl+E=32887;|;Check\tCtrl+K=32828;|;[Language: ...]");
    // Command 32795 reads "As First (Selected) Period" here but "As First Selected Period" in the
    // stage tree's menu below. The two texts are separate expectations, so one cannot be reused
    // for the other.
    EXPECT_EQ(Flatten(TopMenu(menuParameterTable, "&Treatment")),
              "Info...=32826;|;Stage Tree=32813;|;Check\tCtrl+K=32828;|;"
              "Import Variable Table...=32835;Show Variable...=32836;Append Variable...=32899;"
              "Append Text...=32898;|;[Matching: Partner\tCtrl+0=32779;"
              "As First (Selected) Period\tCtrl+1=32795;Stranger\tCtrl+2=32780;"
              "Perfect Stranger=32812;Typed Perfect Stranger=32781;Transform...=32872];"
              "[Utilities: Make Stage Names Unique=32869];[Language: ...]");
    // The stage tree's element commands: the submenus and the entries after them.
    const std::string tree = Flatten(TopMenu(menuStageTree, "&Treatment"));
    // The stage tree's menu is checked in fragments. The brackets and separators inside a fragment
    // still pin neighbours and order, so an entry slipped in between would break the match.
    EXPECT_NE(tree.find("[Connector: New Connector...=32977;|;New Inlet...=32979;"
                        "New Outlet...=32980]"),
              std::string::npos);
    EXPECT_NE(tree.find(";|;Expand All\tCtrl+E=32887;|;Parameter Table=32814;|;"
                        "Check\tCtrl+K=32828;|;[Matching: Partner\tCtrl+0=32779;"
                        "As First Selected Period\tCtrl+1=32795;"),
              std::string::npos);
    EXPECT_NE(tree.find("[Utilities: Make Stage Names Unique=32869;Rename Table...=33001];"
                        "[Language: ...]"),
              std::string::npos);
}

TEST(CommandTable, LanguageEntriesStandInTheMenusOrder)
{
    // Accented letters are single bytes written as hex escapes. Such an escape swallows every hex
    // digit after it, so where the next letter is one, as the "a" in "Fran\xE7" "ais" or the "e"
    // in "T\xFCrk\xE7" "e", the literal must be split. The order is mostly alphabetical, but
    // "Haldi-T\xFC\xFCtsch" stands last, so sorting the entries would fail the test.
    const std::vector<std::string> expected = {"Arabo",
                                               "Bahasa Indonesia",
                                               "Catal\xE0",
                                               "Cesky",
                                               "Chinese",
                                               "Croatian",
                                               "Dansk",
                                               "Deutsch",
                                               "English",
                                               "Espa\xF1ol",
                                               "Fran\xE7"
                                               "ais",
                                               "Greek",
                                               "Italiano",
                                               "Ivrit",
                                               "Magyar",
                                               "Melayu",
                                               "Mongolian",
                                               "Nederlands",
                                               "Nihongo",
                                               "Norsk (bokm\xE5l)",
                                               "Ny Norsk",
                                               "Polski",
                                               "Portugu\xEAs (Brasil)",
                                               "Portugu\xEAs (Portugal)",
                                               "Russian",
                                               "Slovensky",
                                               "Srpski",
                                               "Suomi",
                                               "Svenska",
                                               "T\xFCrk\xE7"
                                               "e",
                                               "Ukrainska",
                                               "Vietnamese",
                                               "Haldi-T\xFC\xFCtsch"};
    std::vector<std::string> texts;
    for (const CLanguageEntry& entry : GetLanguageEntries()) {
        texts.push_back(entry.text);
        // Checks the way back from command id to language for each entry, so an id used twice for
        // different languages would fail here.
        EXPECT_EQ(FindLanguageOfCommand(entry.id), entry.language);
    }
    EXPECT_EQ(texts, expected);
    // The loop above only shows that the entries and the lookup agree with each other; this fixes
    // an actual number for one language. The next check shows that a command outside the language
    // entries gives -1.
    EXPECT_EQ(FindLanguageOfCommand(32868), 1);  // Deutsch
    EXPECT_EQ(FindLanguageOfCommand(cmdSaveAllTables), -1);
    // Every menu resource holds the one Language submenu with all of them.
    for (EMenuResource resource : kMenuResources)
        for (const CLanguageEntry& entry : GetLanguageEntries())
            EXPECT_NE(GetMenuResource(resource).FindCommand(entry.id), nullptr) << resource;
}

namespace {

// A table set with the named tables.
std::unique_ptr<CMultiVarTable> Tables(const std::vector<std::string>& names)
{
    auto tables = std::make_unique<CMultiVarTable>(1);
    for (const std::string& name : names)
        tables->AddTable(name);
    // The caller owns the set. The tests hand out only raw pointers or references to it, so the
    // returned pointer must be kept in a variable for as long as those are used.
    return tables;
}

// Besides collecting the texts, this checks that the ids run without gaps from
// cmdFirstTablesEntry, so each caller gets that check too.
std::vector<std::string> Texts(const std::vector<CTablesMenuEntry>& entries)
{
    std::vector<std::string> texts;
    for (const CTablesMenuEntry& entry : entries) {
        // The size before the push is the index of the current entry: the first must have
        // cmdFirstTablesEntry itself, the third that id plus 2.
        EXPECT_EQ(entry.id, cmdFirstTablesEntry + int(texts.size()));
        texts.push_back(entry.GetText());
    }
    return texts;
}

}  // namespace

TEST(CommandTable, TablesEntries)
{
    const auto session = Tables({"treatments", "clients", "sessionglobals", "participations"});
    // Holds one name for each rule: "OLDsubjects" is to be dropped for its prefix, and "clients"
    // because the session's own table of that name is listed instead.
    const auto three = Tables({"globals", "subjects", "OLDsubjects", "clients"});
    const auto one = Tables({"globals", "summary"});
    const auto two = Tables({"globals", "contracts", "OLDglobals", "oldstyle"});
    struct CCase {
        const char* name;
        // The rows borrow the table sets through raw pointers. The sets are declared before the
        // rows and so are destroyed after them.
        std::vector<CRunningTables> running;
        std::vector<std::string> texts;
    };
    // In the last row the treatments go in as 1, 2 and come out as 2, 1, ahead of the session's
    // tables. "OLDglobals" disappears while "oldstyle" stays, which makes the prefix test
    // case-sensitive.
    const std::vector<CCase> cases = {
        {"no running treatment: the session-level tables by name",
         {},
         {"treatments", "clients", "sessionglobals", "participations"}},
        {"treatment 3: OLD tables left out, clients once as a session-level table",
         {{3, three.get()}},
         {"3 globals", "3 subjects", "treatments", "clients", "sessionglobals", "participations"}},
        {"treatment 2 before treatment 1; only a capital OLD is left out",
         {{1, one.get()}, {2, two.get()}},
         {"2 globals", "2 contracts", "2 oldstyle", "1 globals", "1 summary", "treatments",
          "clients", "sessionglobals", "participations"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CTablesMenuEntry> entries = BuildTablesMenuEntries(c.running, *session);
        EXPECT_EQ(Texts(entries), c.texts);
    }
    // Looks at the fields behind the texts. Entries 0 and 1 are "3 globals" and "3 subjects", so
    // entry 2 is the first session-level one: it carries -2 in place of a treatment number, and
    // its table name has no number in front.
    const std::vector<CTablesMenuEntry> entries =
        BuildTablesMenuEntries({{3, three.get()}}, *session);
    EXPECT_EQ(entries[0].treatmentNumber, 3);
    EXPECT_EQ(entries[2].treatmentNumber, -2);
    EXPECT_EQ(entries[2].tableName, "treatments");
    // Before any rebuild the submenu holds the placeholder.
    const CMenuItem* placeholder = GetMenuResource(menuNoDocument).FindCommand(cmdFirstTablesEntry);
    // Has to be an ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text, "table");
}

TEST(CommandTable, DynamicRangesHoldAtMostOneHundredEntries)
{
    std::vector<std::string> names;
    // 150 names are more than the 100 places, so the cut falls inside the treatment's own tables:
    // "1 t0" to "1 t99" remain, and the session's "clients" gets no place.
    for (int i = 0; i < 150; ++i)
        names.push_back("t" + std::to_string(i));
    const auto many = Tables(names);
    const auto session = Tables({"clients"});
    const std::vector<CTablesMenuEntry> tables =
        BuildTablesMenuEntries({{1, many.get()}}, *session);
    ASSERT_EQ(tables.size(), 100u);
    // The ids run from 6800 to 6899. One more entry would get 6900, which is the first id of the
    // window entries, so the limit is what keeps the two ranges apart.
    EXPECT_EQ(tables.back().id, 6899);
    EXPECT_EQ(tables.back().GetText(), "1 t99");

    // Each document has two windows and would give two entries, 300 in all. The limit therefore
    // counts entries and not documents.
    std::vector<CDocumentWindows> documents(150, CDocumentWindows{"doc", 1, 2});
    const std::vector<CWindowMenuEntry> windows = BuildWindowMenuEntries(documents);
    ASSERT_EQ(windows.size(), 100u);
    EXPECT_EQ(windows.back().id, 6999);
}

TEST(CommandTable, WindowEntries)
{
    // The two numbers are a document's main window and its table window, and 0 stands for a window
    // that does not exist. The rows cover both windows, only the first and only the second.
    const std::vector<CWindowMenuEntry> entries = BuildWindowMenuEntries(
        {{"pd.vxt", 4, 7}, {"Questionnaire1", 5, 0}, {"tableonly.vxt", 0, 9}});
    // Stops the test on a wrong count, since the loop below uses the same index for the expected
    // list.
    ASSERT_EQ(entries.size(), 4u);
    // A missing window takes no id: "Questionnaire1" has 6902 and the next document's table goes
    // straight on with 6903. The "/Table" suffix stays even when the table is a document's only
    // window.
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {4, 6900, "pd.vxt"},
        {7, 6901, "pd.vxt/Table"},
        {5, 6902, "Questionnaire1"},
        {9, 6903, "tableonly.vxt/Table"}};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(std::make_tuple(entries[i].window, entries[i].id, entries[i].text), expected[i]);
}

TEST(CommandTable, LabelsKeysAndActionNames)
{
    CMenuItem item;
    item.text = "New &Treatment\tCtrl+N";
    // The tab divides label from key. The label keeps its ampersand, while ActionNameOf below
    // drops both the ampersand and the key.
    EXPECT_EQ(item.GetLabel(), "New &Treatment");
    EXPECT_EQ(item.GetKey(), "Ctrl+N");
    item.text = "Save All Tables";
    // Without a tab there is no key, and the result is an empty string.
    EXPECT_EQ(item.GetKey(), "");
    EXPECT_EQ(ActionNameOf("New &Treatment\tCtrl+N"), "New Treatment");
    EXPECT_EQ(ActionNameOf("Cu&t\tCtrl+X"), "Cut");
    // A doubled ampersand stands for a literal one, so it becomes a single "&" where a lone one
    // would vanish, as in "Cu&t".
    EXPECT_EQ(ActionNameOf("Fish && Chips"), "Fish & Chips");
}
