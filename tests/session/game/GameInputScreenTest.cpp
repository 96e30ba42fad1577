// What a stage's screen lets a subject enter beyond its own boxes and rows: the elements of the
// background's screen and the background's inlets, edits of the records a contract list box
// shows, entries that carry columns the screen does not enter, and the bounds of every entered
// value (an item's minimum, maximum and step, a text's length, a chat line's length).

#include "GameInputTestSupport.h"

#include "session/game/GameInputRules.h"
#include "treatment/elements/Connectors.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- The background's screen and connectors ----

// The background: the tables "chat" and "offers" (one offer of price 10 in every period), a
// connector with the inlet "tick" into "contracts", and an active screen with a standard box
// (an input item "Bid" and an item "Go" in the button layout), a chat box, a contract list box
// with the button "Take" (that names the buyer), and a plot box with the plot input "Click" that
// writes "X" and "Y".
const char* kBackgroundScreen =
    "\t\ttable chat{\n\t\t}\n"
    "\t\ttable offers{\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = globals;\n"
    "\t\t\tdo{\n\t\t\t\toffers.new{ Price = 10; }\n\t\t\t}\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n"
    "\t\t\tdo{\n\t\t\t\tX = 0;\n\t\t\t\tY = 0;\n\t\t\t}\n\t\t}\n"
    "\t\tconnector \"Feed\"{\n"
    "\t\t\tinlet \"tick\"{\n\t\t\t\ttable = contracts;\n"
    "\t\t\t\titem{\n\t\t\t\t\tvariable = Tick;\n\t\t\t\t\tformat = \"1\";\n"
    "\t\t\t\t\tinput = TRUE;\n\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t}\n\t\t}\n"
    "\t\tscreen action{\n"
    "\t\t\tstandardbox \"Bids\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Bid\";\n\t\t\t\t\tvariable = Bid;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 20;\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Go\";\n\t\t\t\t\tvariable = Go;\n"
    "\t\t\t\t\tformat = \"!button: 1 = \\\"Go\\\";\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 1;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tchatterbox \"Talk\"{\n\t\t\t\ttable = chat;\n\t\t\t\tinputvariable = Line;\n"
    "\t\t\t}\n"
    "\t\t\tselectcontractbox \"Offers\"{\n\t\t\t\ttable = offers;\n"
    "\t\t\t\tbutton \"Take\"{\n\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = offers;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tBuyer = :Subject;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n\t\t\t}\n"
    "\t\t\tplotbox \"Plot\"{\n"
    "\t\t\t\tplotinput \"Click\"{\n\t\t\t\t\taction = NEW;\n\t\t\t\t\ttable = subjects;\n"
    "\t\t\t\t\txvariable = X;\n\t\t\t\t\tyvariable = Y;\n\t\t\t\t}\n\t\t\t}\n"
    "\t\t}\n";

// One stage with an empty active screen that uses the background or not.
std::string StageOverBackground(bool usesBackground)
{
    return std::string(
               "\tstage \"Market\"{\n\t\ttimeout = 30;\n\t\tscreen action{\n"
               "\t\t\tusesbg = ") +
           (usesBackground ? "TRUE" : "FALSE") + ";\n\t\t}\n\t}\n";
}

class GameInputScreenTest : public GameInputTestBase {
public:
    int32_t PlotInput(const std::string& name)
    {
        return Id<EEXPlotInput>([&](const EEXPlotInput& p) { return p.m_name == name; });
    }
    int32_t Inlet(const std::string& messageId)
    {
        return Id<EEXConnectorIn>(
            [&](const EEXConnectorIn& i) { return i.messageid == messageId; });
    }
    // A table of one record of the variables and values.
    static void OneRecord(CVarTable& table,
                          const std::vector<std::pair<std::string, CValue*>>& cells)
    {
        const int r = table.AddRecord();
        for (const auto& [name, value] : cells) {
            std::unique_ptr<CValue> owned(value);
            table.SetValueByName(name, r, *owned);
        }
    }
    // The names of messages with "checker <name>" as "checker <id>" of the name's element.
    static Names WithIds(Names names, const std::map<std::string, int32_t>& ids)
    {
        for (std::string& name : names)
            if (name.starts_with("checker "))
                if (const auto id = ids.find(name.substr(8)); id != ids.end())
                    name = "checker " + std::to_string(id->second);
        return names;
    }
    std::unique_ptr<CGESM_PGX_Chat> Chat(const std::string& box, const std::string& line)
    {
        auto chat = std::make_unique<CGESM_PGX_Chat>();
        chat->m_period = m_game->GetPeriod();
        chat->m_state = 13;
        chat->m_windowID = Box(box);
        OneRecord(chat->m_entry, {{"Line", new CValueString(line)}});
        return chat;
    }
};

TEST_F(GameInputScreenTest, TheBackgroundsScreenTakesInputWhileTheStageUsesIt)
{
    struct SCase {
        const char* kind;
        // Sends the input of client 0 and says what it changed.
        std::function<std::string(GameInputScreenTest&)> send;
        Names accepted;         // what client 0 gets when the input is taken ("checker x": of x)
        std::string changed;    // what the tables and the state say then
        Names refused;          // what client 0 gets without the background
        std::string unchanged;  // what they say then
        std::string refusal;    // the start of the line on standard error then
    };
    const std::vector<SCase> cases = {
        {"an item with the button layout ends the stage",
         [](GameInputScreenTest& t) {
             auto input = t.StageDone("Bids", t.Item("Go"));
             input->m_modifications.Add(Modification("subjects", "Bid", 0, 12).release());
             input->m_modifications.Add(Modification("subjects", "Go", 0, 1).release());
             t.Handle([&] { t.m_game->OnStageDone(&t.Player(0), input.get()); });
             return t.Cell("subjects", "Bid", 0) + " " + std::to_string(t.Player(0).GetState());
         },
         {"echo", "checker Go", "done 13", "changes", "unlock"},
         "12 14",
         {"unlock"},
         "0 13",
         "c1: stage done: the box is not on the screen"},
        {"a chat line",
         [](GameInputScreenTest& t) {
             t.Handle([&] { t.m_game->OnChat(&t.Player(0), t.Chat("Talk", "hi").get()); });
             return std::to_string(t.Records("chat")) + " " + t.Cell("chat", "Line", 0);
         },
         {"echo", "changes", "checker -1"},
         "1 hi",
         {},
         "0 (none)",
         "c1: chat: no chat box of the screen"},
        {"a contract selected in a list box",
         [](GameInputScreenTest& t) {
             auto select = t.Contract(ContractSelecte, "Offers", t.Button("Take"));
             select->m_recordIDs.Add(0);
             t.Handle([&] { t.m_game->OnContract(&t.Player(0), select.get()); });
             return std::to_string(t.Player(0).GetState()) + " " + t.Cell("offers", "Buyer", 0);
         },
         // The buyer is no variable that a client shows: no changes go out.
         {"echo", "checker Take", "done 13", "unlock"},
         "14 1",
         {"unlock"},
         "13 0",
         "c1: contract: no contract list box of the screen"},
        {"a plot input",
         [](GameInputScreenTest& t) {
             CGESM_PGX_PlotInput input;
             input.m_period = t.m_game->GetPeriod();
             input.m_state = 13;
             input.m_doUnlock = 1;
             auto object = std::make_unique<EEXPlotObjectInput>();
             object->m_elementID = t.PlotInput("Click");
             object->m_contextTables = {"globals", "subjects"};
             object->m_contextRecords.Add(0);
             object->m_contextRecords.Add(0);
             input.m_plotObjects.push_back(std::move(object));
             input.m_modifications.Add(Modification("subjects", "X", 0, 3).release());
             t.Handle([&] { t.m_game->OnPlotInput(&t.Player(0), &input); });
             return t.Cell("subjects", "X", 0);
         },
         {"echo", "checker -1", "changes", "unlock"},
         "3",
         {"unlock"},
         "0",
         "c1: plot input: element "},
    };
    for (const bool uses : {true, false}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + (uses ? " with" : " without") + " the background");
            RunTreatment(kBackgroundScreen, StageOverBackground(uses), true);
            EXPECT_EQ(c.send(*this), uses ? c.changed : c.unchanged);
            EXPECT_EQ(Sent(), WithIds(uses ? c.accepted : c.refused,
                                      {{"Go", Item("Go")}, {"Take", Button("Take")}}));
            if (uses) {
                EXPECT_TRUE(m_ignored.Lines().empty());
            } else {
                ASSERT_EQ(m_ignored.Lines().size(), 1u);
                EXPECT_EQ(m_ignored.Lines()[0].rfind(c.refusal, 0), 0u) << m_ignored.Lines()[0];
            }
            // The other subject saw nothing of it but the changes.
            for (const std::string& name : Sent(1))
                EXPECT_EQ(name, "changes");
        }
    }
}

TEST_F(GameInputScreenTest, TheBackgroundsInletsServeEveryStage)
{
    // A connector of the background serves the client in every stage, whatever its screen.
    for (const bool uses : {true, false}) {
        SCOPED_TRACE(uses ? "with the background" : "without the background");
        RunTreatment(kBackgroundScreen, StageOverBackground(uses), true);
        auto message = Contract(ContractMake, "", Inlet("tick"));
        OneRecord(message->m_record, {{"Tick", new CValueReal(7)}});
        Handle([&] { m_game->OnContract(&Player(1), message.get()); });
        EXPECT_EQ(Sent(1), (Names{"echo", "checker -1", "changes", "unlock"}));
        EXPECT_EQ(Records("contracts"), 1);
        EXPECT_EQ(Cell("contracts", "Tick", 0), "7");
        EXPECT_TRUE(m_ignored.Lines().empty());
        EXPECT_EQ(Player(1).GetState(), 13);
    }
}

// ---- Edits of the records a contract list box shows ----

// Two offers, of subjects 1 and 2; a contract table box shows each subject its own, lets it
// edit the price (0 to 100) and saves with a button whose checker wants at most 50 (a button's
// checker reads the subject's own "Price", not the edited record's).
const char* kOffers =
    "\t\tprogram{\n\t\t\ttable = globals;\n"
    "\t\t\tdo{\n\t\t\t\tcontracts.new{ Owner = 1; Price = 10; }\n"
    "\t\t\t\tcontracts.new{ Owner = 2; Price = 20; }\n\t\t\t}\n\t\t}\n";
const char* kEditStage =
    "\tstage \"Edit\"{\n\t\ttimeout = 30;\n\t\tscreen action{\n"
    "\t\t\teditcontractbox \"Mine\"{\n\t\t\t\ttable = contracts;\n"
    "\t\t\t\tcondition = Owner == :Subject;\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Owner\";\n\t\t\t\t\tvariable = Owner;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Price\";\n\t\t\t\t\tvariable = Price;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Save\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Price <= 50;\n"
    "\t\t\t\t\t\tmessage = \"At most 50\";\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n";

TEST_F(GameInputScreenTest, AListBoxEditsOnlyTheRecordsItShowsAndTheVariablesItEnters)
{
    struct SCase {
        const char* name;
        std::string variable;
        int record;
        double value;
        Names sent;               // "checker Save" / "checker At most 50": their ids
        std::string prices;       // of both records afterwards
        std::string refusal;      // the line on standard error
        double subjectPrice = 0;  // "Price" of the subject's own record
    };
    const std::string refused = "c1: stage done: Modification of ";
    const std::vector<SCase> cases = {
        {"an edit of its own offer",
         "Price",
         0,
         30,
         {"echo", "checker Save", "done 13", "changes", "unlock"},
         "30 20",
         ""},
        // The button's checker reads the subject's "Price", not the edited record's: an edit
        // above 50 passes while the subject's own is at most 50, one below is refused while it
        // is not.
        {"an edit above the checker's bound",
         "Price",
         0,
         60,
         {"echo", "checker Save", "done 13", "changes", "unlock"},
         "60 20",
         ""},
        {"the subject's own price above it",
         "Price",
         0,
         30,
         {"checker At most 50", "unlock"},
         "10 20",
         "",
         70},
        {"another subject's offer",
         "Price",
         1,
         30,
         {"unlock"},
         "10 20",
         refused + "\"Price\" in table \"contracts\" refused: record 1 is not shown to the "
                   "subject."},
        {"a record the table does not have",
         "Price",
         2,
         30,
         {"unlock"},
         "10 20",
         refused + "\"Price\" in table \"contracts\" refused: record 2 is not shown to the "
                   "subject."},
        {"a variable the box only shows",
         "Owner",
         0,
         2,
         {"unlock"},
         "10 20",
         refused + "\"Owner\" in table \"contracts\" refused: the box does not ask for this "
                   "variable."},
        {"a price beyond the item's maximum",
         "Price",
         0,
         150,
         {"unlock"},
         "10 20",
         "c1: stage done: the value of \"Price\" in table \"contracts\" is refused: 150 is "
         "above the maximum 100"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunTreatment(kOffers, kEditStage, true);
        CVarTable& subjects = *m_game->GetDatabase().FindTable("subjects");
        if (subjects.FindColumn("Price") < 0)
            subjects.AddVariable("Price", CValueReal(0));
        subjects.SetValueByName("Price", 0, CValueReal(c.subjectPrice));
        auto input = StageDone("Mine", Button("Save"));
        input->m_modifications.Add(
            Modification("contracts", c.variable, c.record, c.value).release());
        Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
        EXPECT_EQ(Sent(), WithIds(c.sent, {{"Save", Button("Save")},
                                           {"At most 50", Checker("At most 50")}}));
        EXPECT_EQ(Cell("contracts", "Price", 0) + " " + Cell("contracts", "Price", 1), c.prices);
        EXPECT_EQ(Cell("contracts", "Owner", 0), "1");
        EXPECT_EQ(m_ignored.Lines(), c.refusal.empty() ? Names{} : Names{c.refusal});
    }
}

// ---- Columns a client shows but does not enter, and the bounds of what it enters ----

// Subject s has the budget 10 x s. A standard box enters an offer (0 to 50, whole numbers), an
// amount (0 to the budget, in hundredths), a spending (0 to the amount, entered on the same
// screen) and a name (2 to 5 characters) and keeps the stage
// with its button; a contract creation box enters up to two prices of 1 to 100 at a time; a
// chat box takes lines of at most 10 characters.
const char* kBudgets =
    "\t\ttable chat{\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n"
    "\t\t\tdo{\n\t\t\t\tBudget = 10 * Subject;\n\t\t\t}\n\t\t}\n";
const char* kTradeStage =
    "\tstage \"Trade\"{\n\t\ttimeout = 30;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"Entry\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 50;\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Amount\";\n\t\t\t\t\tvariable = Amount;\n"
    "\t\t\t\t\tformat = \"0.01\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = Budget;\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Spend\";\n\t\t\t\t\tvariable = Spend;\n"
    "\t\t\t\t\tformat = \"0.01\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = Amount;\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Name\";\n\t\t\t\t\tvariable = Name;\n"
    "\t\t\t\t\tformat = \"!string\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 2;\n\t\t\t\t\tmax = 5;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Keep\"{\n\t\t\t\t\tdonotterminatestage = TRUE;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tmakecontractbox \"Sell\"{\n\t\t\t\ttable = contracts;\n\t\t\t\tnumrecords = 2;\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Price\";\n\t\t\t\t\tvariable = Price;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 1;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Offer\"{\n\t\t\t\t\tdonotterminatestage = TRUE;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tchatterbox \"Talk\"{\n\t\t\t\ttable = chat;\n\t\t\t\tinputvariable = Line;\n"
    "\t\t\t\tinputlength = 10;\n\t\t\t}\n"
    "\t\t}\n\t}\n";

TEST_F(GameInputScreenTest, ColumnsTheScreenDoesNotEnterAreLeftOutAndToldOnce)
{
    RunTreatment(kBudgets, kTradeStage, true);
    // A chat line that carries a column the client only shows, twice.
    for (int line = 0; line < 2; ++line) {
        auto chat = Chat("Talk", "hi " + std::to_string(line));
        chat->m_entry.SetValueByName("Owner", 0, CValueReal(3));
        Handle([&] { m_game->OnChat(&Player(1), chat.get()); });
    }
    EXPECT_EQ(Sent(1), (Names{"echo", "changes", "checker -1", "echo", "changes", "checker -1"}));
    EXPECT_EQ(Records("chat"), 2);
    EXPECT_EQ(Cell("chat", "Line", 0) + "/" + Cell("chat", "Line", 1), "hi 0/hi 1");
    EXPECT_EQ(m_game->GetDatabase().FindTable("chat")->FindColumn("Owner"), -1);
    // A contract with two such columns: the price is written, the others are not.
    auto offer = Contract(ContractMake, "Sell", Button("Offer"));
    OneRecord(offer->m_record, {{"Price", new CValueReal(40)},
                                {"Seller", new CValueReal(9)},
                                {"Note", new CValueString("x")}});
    Handle([&] { m_game->OnContract(&Player(1), offer.get()); });
    EXPECT_EQ(Records("contracts"), 1);
    EXPECT_EQ(Cell("contracts", "Price", 0), "40");
    EXPECT_EQ(Cell("contracts", "Seller", 0), "(none)");
    EXPECT_EQ(Cell("contracts", "Note", 0), "(none)");
    // Each column is told once, whatever the entries that carry it.
    EXPECT_EQ(m_ignored.Lines(),
              (Names{"c2: chat: the columns \"Owner\" are not entered on the screen in table "
                     "\"chat\"; they are left out (told once)",
                     "c2: contract: the columns \"Seller\", \"Note\" are not entered on the "
                     "screen in table \"contracts\"; they are left out (told once)"}));
}

TEST_F(GameInputScreenTest, EveryEnteredValueKeepsItsItemsBounds)
{
    RunTreatment(kBudgets, kTradeStage, true);
    const std::string prefix = "stage done: the value of ";
    const double infinity = std::numeric_limits<double>::infinity();
    struct SCase {
        const char* name;
        int client;
        std::string variable;
        CValue* value;        // owned by the case's run
        std::string refusal;  // empty: accepted
    };
    const std::vector<SCase> cases = {
        {"the maximum", 0, "Offer", new CValueReal(50), ""},
        {"the minimum", 0, "Offer", new CValueReal(0), ""},
        {"an int", 0, "Offer", new CValueInt(7), ""},
        {"a hair off the step", 0, "Offer", new CValueReal(3.0000000000004), ""},
        {"above the maximum", 0, "Offer", new CValueReal(51),
         "\"Offer\" in table \"subjects\" is refused: 51 is above the maximum 50"},
        {"below the minimum", 0, "Offer", new CValueReal(-1),
         "\"Offer\" in table \"subjects\" is refused: -1 is below the minimum 0"},
        {"off the step", 0, "Offer", new CValueReal(2.5),
         "\"Offer\" in table \"subjects\" is refused: 2.5 is not a multiple of the step 1"},
        {"infinite", 0, "Offer", new CValueReal(infinity),
         "\"Offer\" in table \"subjects\" is refused: the number is not finite"},
        {"not a number", 0, "Offer", new CValueReal(std::nan("")),
         "\"Offer\" in table \"subjects\" is refused: the number is not finite"},
        {"a text for a number", 0, "Offer", new CValueString("7"),
         "\"Offer\" in table \"subjects\" is refused: a text is no number here"},
        {"hundredths", 0, "Amount", new CValueReal(0.07), ""},
        {"thousandths", 0, "Amount", new CValueReal(0.075),
         "\"Amount\" in table \"subjects\" is refused: 0.075 is not a multiple of the step 0.01"},
        // The maximum is the subject's own budget: 10 for subject 1, 20 for subject 2.
        {"the budget of subject 1", 0, "Amount", new CValueReal(10), ""},
        {"beyond the budget of subject 1", 0, "Amount", new CValueReal(10.01),
         "\"Amount\" in table \"subjects\" is refused: 10.01 is above the maximum 10"},
        {"within the budget of subject 2", 1, "Amount", new CValueReal(10.01), ""},
        {"a name", 0, "Name", new CValueString("Ann"), ""},
        {"a name too short", 0, "Name", new CValueString("A"),
         "\"Name\" in table \"subjects\" is refused: the text's length 1 is below the minimum 2"},
        {"a name too long", 0, "Name", new CValueString("Annabel"),
         "\"Name\" in table \"subjects\" is refused: the text's length 7 is above the maximum 5"},
        {"no name", 0, "Name", new CValueString(""),
         "\"Name\" in table \"subjects\" is refused: the text's length 0 is below the minimum 2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CValue> value(c.value);
        const std::string before = Cell("subjects", c.variable, c.client);
        m_sent.clear();
        m_ignored.Clear();
        auto input = StageDone("Entry", Button("Keep"));
        // A value of the right kind beside it: nothing of a refused input is applied.
        input->m_modifications.Add(Modification("subjects", "Offer", c.client, 1).release());
        input->m_modifications.Add(
            new EEXDBModification("subjects", c.variable, c.client, CloneAs(value.get())));
        Handle([&] { m_game->OnStageDone(&Player(c.client), input.get()); });
        const std::string client = c.client == 0 ? "c1: " : "c2: ";
        if (c.refusal.empty()) {
            EXPECT_TRUE(m_ignored.Lines().empty()) << m_ignored.Lines()[0];
            EXPECT_EQ(Sent(c.client),
                      (Names{"checker " + std::to_string(Button("Keep")), "changes", "unlock"}));
            EXPECT_EQ(Cell("subjects", c.variable, c.client), value->GetText());
        } else {
            EXPECT_EQ(m_ignored.Lines(), Names{client + prefix + c.refusal});
            EXPECT_EQ(Sent(c.client), Names{"unlock"});
            EXPECT_EQ(Cell("subjects", c.variable, c.client), before);
        }
        EXPECT_EQ(Player(c.client).GetState(), 13);
    }
}

// A value is on the grid of its step when it is the nearest double of a decimal on that grid,
// at every magnitude: the check is relative to the value and the step, not a share of the step.
TEST(EntryBoundsStep, EveryDecimalOnTheGridPassesAndNoOther)
{
    const auto real = [](const char* text) {
        double value = 0;
        std::from_chars(text, text + std::strlen(text), value);
        return value;
    };
    const struct {
        const char* value;
        const char* step;
        bool onGrid;
    } cases[] = {
        {"1234567890.12", "0.01", true},
        {"0.015", "0.01", false},
        {"0.07", "0.01", true},
        {"0.075", "0.01", false},
        {"-2.5", "0.5", true},
        {"-2.25", "0.5", false},
        {"0.3", "0.1", true},
        {"0.30000000000000004", "0.1", true},  // 0.1 + 0.2 as a client may compute it
        {"999999999.99", "0.01", true},
        {"999999999.995", "0.01", false},
        {"123456789012.34", "0.01", true},
        {"123456789012.345", "0.01", false},
        {"100000000.07", "0.01", true},
        {"3.0000000000004", "1", true},  // a hair off, within a millionth of the step
        {"3.00001", "1", false},
        {"12345678.75", "0.25", true},
        {"12345678.8", "0.25", false},
        {"1e15", "5", true},
        {"1000000000000003", "5", false},
        {"0", "0.01", true},
        {"7.5", "0", true},  // no step, no grid
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEntryBounds::IsOnStep(real(c.value), real(c.step)), c.onGrid)
            << c.value << " step " << c.step;

    // Two-decimal values between 10^8 and 10^9 typed by a subject pass with the step 0.01
    // (about one in nine failed a check of a share of the step); with a third decimal 5 none
    // passes.
    uint64_t draw = 88172645463325252ULL;
    int refused = 0, passed = 0;
    for (int i = 0; i < 20000; ++i) {
        draw ^= draw << 13;
        draw ^= draw >> 7;
        draw ^= draw << 17;
        const uint64_t hundredths = 10000000000ULL + draw % 90000000000ULL;
        char text[40];
        std::snprintf(text, sizeof text, "%llu.%02llu", (unsigned long long)(hundredths / 100),
                      (unsigned long long)(hundredths % 100));
        refused += CEntryBounds::IsOnStep(real(text), 0.01) ? 0 : 1;
        std::snprintf(text, sizeof text, "%llu.%02llu5", (unsigned long long)(hundredths / 100),
                      (unsigned long long)(hundredths % 100));
        passed += CEntryBounds::IsOnStep(real(text), 0.01) ? 1 : 0;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(passed, 0);
}

// A bound that names a value entered on the same screen sees the value entered with it, as a
// checker does, not the one the table had before the input.
TEST_F(GameInputScreenTest, ABoundSeesTheValuesEnteredWithIt)
{
    RunTreatment(kBudgets, kTradeStage, true);
    struct SCase {
        const char* name;
        double amount;
        double spend;         // < 0: not entered
        std::string refusal;  // empty: accepted
    };
    const std::vector<SCase> cases = {
        {"an amount alone", 1, -1, ""},
        {"a spending within the amount entered with it", 8, 6, ""},
        {"a spending beyond the amount entered with it", 2, 5,
         "\"Spend\" in table \"subjects\" is refused: 5 is above the maximum 2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string amountBefore = Cell("subjects", "Amount", 0);
        m_sent.clear();
        m_ignored.Clear();
        auto input = StageDone("Entry", Button("Keep"));
        input->m_modifications.Add(
            new EEXDBModification("subjects", "Amount", 0, std::make_unique<CValueReal>(c.amount)));
        if (c.spend >= 0)
            input->m_modifications.Add(new EEXDBModification(
                "subjects", "Spend", 0, std::make_unique<CValueReal>(c.spend)));
        Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
        if (c.refusal.empty()) {
            EXPECT_TRUE(m_ignored.Lines().empty()) << m_ignored.Lines()[0];
            EXPECT_EQ(Cell("subjects", "Amount", 0), CValueReal(c.amount).GetText());
        } else {
            EXPECT_EQ(m_ignored.Lines(), Names{"c1: stage done: the value of " + c.refusal});
            EXPECT_EQ(Sent(0), Names{"unlock"});
            // Nothing of the refused input stays in the tables.
            EXPECT_EQ(Cell("subjects", "Amount", 0), amountBefore);
        }
    }
}

TEST_F(GameInputScreenTest, ContractEntriesAndChatLinesKeepTheirBoundsWhole)
{
    RunTreatment(kBudgets, kTradeStage, true);
    struct SCase {
        const char* name;
        std::vector<double> prices;  // a contract of these records; none: a chat line
        std::string line;
        std::string refusal;  // empty: accepted
    };
    const std::vector<SCase> cases = {
        {"two prices", {5, 100}, "", ""},
        {"one price of two beyond the maximum",
         {5, 500},
         "",
         "c1: contract: the value of \"Price\" in table \"contracts\" is refused: 500 is above "
         "the maximum 100"},
        {"a price below the minimum",
         {0},
         "",
         "c1: contract: the value of \"Price\" in table \"contracts\" is refused: 0 is below the "
         "minimum 1"},
        {"a line of ten characters", {}, "0123456789", ""},
        {"a line of eleven",
         {},
         "0123456789A",
         "c1: chat: the value of \"Line\" in table \"chat\" is refused: the text's length 11 is "
         "above the maximum 10"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_ignored.Clear();
        const int contracts = Records("contracts");
        const int lines = Records("chat");
        if (c.prices.empty()) {
            Handle([&] { m_game->OnChat(&Player(0), Chat("Talk", c.line).get()); });
        } else {
            auto offer = Contract(ContractMake, "Sell", Button("Offer"));
            Records(offer->m_record, "Price", c.prices);
            Handle([&] { m_game->OnContract(&Player(0), offer.get()); });
        }
        const bool accepted = c.refusal.empty();
        EXPECT_EQ(m_ignored.Lines(), accepted ? Names{} : Names{c.refusal});
        EXPECT_EQ(Records("contracts"), contracts + (accepted ? int(c.prices.size()) : 0));
        EXPECT_EQ(Records("chat"), lines + (accepted && c.prices.empty() ? 1 : 0));
        if (!accepted) {
            EXPECT_EQ(Sent(), c.prices.empty() ? Names{} : Names{"unlock"});
        }
    }
}

}  // namespace
