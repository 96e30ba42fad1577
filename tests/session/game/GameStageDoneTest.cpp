// What a running treatment does with its subjects' inputs: stage-done inputs with their
// checkers, contracts made, selected and declined, chat lines and plot inputs; the messages the
// client gets back in their order; and hostile input that names what the screen does not ask
// for.

#include "GameInputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One stage "First offer" whose active screen has a standard box (an input item "Offer" and a
// button item "Go", the buttons "OK" with two checkers and a program, "Stay" that keeps the
// stage, "No deal" that declines), a contract creation box and a contract list box on
// "contracts", and a chat box on "chat".
const char* kStage =
    "\tstage \"First offer\"{\n"
    "\t\ttimeout = 30;\n"
    "\t\tscreen action{\n"
    "\t\t\tstandardbox \"Offer\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Go\";\n\t\t\t\t\tvariable = Go;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Offer <= 50;\n"
    "\t\t\t\t\t\tmessage = \"Too high\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Offer <= 40;\n"
    "\t\t\t\t\t\tmessage = \"Sure?\";\n\t\t\t\t\t\tyesButtonStr = \"Yes\";\n"
    "\t\t\t\t\t\tnoButtonStr = \"No\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = subjects;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tPressed = Offer;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n"
    "\t\t\t\tbutton \"Stay\"{\n\t\t\t\t\tdonotterminatestage = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"No deal\"{\n\t\t\t\t\tnorecordmadeorselected = TRUE;\n"
    "\t\t\t\t\teventtime = DeclineEvent;\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tmakecontractbox \"Market\"{\n"
    "\t\t\t\ttable = contracts;\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Price\";\n\t\t\t\t\tvariable = Price;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"Sell\"{\n"
    "\t\t\t\t\tchecker{\n\t\t\t\t\t\tcondition = Price > 0;\n"
    "\t\t\t\t\t\tmessage = \"Positive\";\n\t\t\t\t\t}\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = contracts;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tSeller = :Subject;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tselectcontractbox \"List\"{\n"
    "\t\t\t\ttable = contracts;\n"
    "\t\t\t\tcondition = Price < 100;\n"
    "\t\t\t\tbutton \"Buy\"{\n"
    "\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = contracts;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tBuyer = :Subject;\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t\tchatterbox \"Talk\"{\n"
    "\t\t\t\ttable = chat;\n"
    "\t\t\t\tinputvariable = Line;\n"
    "\t\t\t\tchecker{\n\t\t\t\t\tcondition = Line != \"bad\";\n"
    "\t\t\t\t\tmessage = \"Not that\";\n\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n";

// Pressed is set to 0 for every subject, so a cell that still reads "0" shows that the program of
// "OK" did not run there. The chat table is declared here because the box "Talk" appends to it.
const char* kBackground =
    "\t\ttable chat{\n\t\t}\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n\t\t\t\tPressed = 0;\n\t\t\t}\n\t\t}\n";

// Adds the treatment above and a builder for chat lines to the shared input fixture. Elements are
// looked up by caption or message, so the tests do not depend on how the ids are numbered, but a
// lookup needs a running game.
class GameStageDoneTest : public GameInputTestBase {
public:
    void Run(const std::string& stage = kStage) { RunTreatment(kBackground, stage); }
    // A chat line in the box "Talk".
    std::unique_ptr<CGESM_PGX_Chat> Chat(const std::string& line)
    {
        // The period is the game's and the state is 13, the active state of the only stage, so
        // that the line gets as far as the checkers.
        auto chat = std::make_unique<CGESM_PGX_Chat>();
        chat->m_period = m_game->GetPeriod();
        chat->m_state = 13;
        chat->m_windowID = Box("Talk");
        // The variable is entered before the record, and the value is then written to record 0 by
        // name.
        chat->m_entry.AddVariable("Line", CValueString(""));
        chat->m_entry.AddRecord();
        chat->m_entry.SetValueByName("Line", 0, CValueString(line));
        return chat;
    }
};

TEST_F(GameStageDoneTest, AButtonInputIsCheckedAnsweredAndEndsTheStage)
{
    // The cases share one game and their order matters: the first three are refused and leave
    // subject 0 in state 13, while the last one ends the stage for that subject. A case added
    // after it would meet state 14.
    Run();
    const int32_t ok = Button("OK");
    const int32_t tooHigh = Checker("Too high");
    const int32_t sure = Checker("Sure?");
    struct SCase {
        const char* name;
        double offer;
        std::vector<int32_t> accepted;
        Names sent;
        std::string offerCell;  // of subject 0 afterwards
        int32_t state;
    };
    // The checkers are tried in order against 50 and 40. An offer of 60 fails the first; with that
    // one accepted it still fails the second. An offer of 45 passes the first and fails only the
    // second, so accepting that one is enough.
    const std::vector<SCase> cases = {
        // A checker without acceptance objects: no input with its message, nothing kept.
        {"objection without acceptance",
         60,
         {},
         {"checker " + std::to_string(tooHigh), "unlock"},
         "0",
         13},
        // Accepted, it passes although its message offers no acceptance: the next one objects.
        {"accepted without acceptance offered",
         60,
         {tooHigh},
         {"checker " + std::to_string(sure) + "+input", "unlock"},
         "0",
         13},
        // A checker that offers acceptance sends the input with its message.
        {"objection with acceptance",
         45,
         {},
         {"checker " + std::to_string(sure) + "+input", "unlock"},
         "0",
         13},
        // Sent again with that checker accepted, the input passes: echo, the button's checker
        // message, the stage end, the changes, the unlock.
        {"accepted",
         45,
         {sure},
         {"echo", "checker " + std::to_string(ok), "done 13", "changes", "unlock"},
         "45",
         14},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        auto input = StageDone("Offer", ok);
        // The list takes over the modification, hence the release.
        input->m_modifications.Add(Modification("subjects", "Offer", 0, c.offer).release());
        for (int32_t id : c.accepted)
            input->m_IDsOfAcceptedCheckers.Add(id);
        Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Cell("subjects", "Offer", 0), c.offerCell);
        EXPECT_EQ(Player(0).GetState(), c.state);
    }
    // The button's program ran once, in the subject's record.
    EXPECT_EQ(Cell("subjects", "Pressed", 0), "45");
    // The program is over the subjects table, but without a condition a button's program runs on
    // the presser's record alone, so subject 1 keeps the 0 from the background program.
    EXPECT_EQ(Cell("subjects", "Pressed", 1), "0");
    EXPECT_TRUE(m_ignored.Lines().empty());
}

// A checker the subject accepted passes whatever its message offers, in every kind of input
// that has checkers: refused first, then sent again with the objecting checkers accepted.
TEST_F(GameStageDoneTest, AnAcceptedCheckerPassesThoughItsMessageOffersNoAcceptance)
{
    // The cases are built before any game is started. That is why the checkers are named by their
    // messages and the inputs are made by functions: the ids can be looked up only after Run,
    // inside the loop.
    struct SCase {
        const char* name;
        std::vector<std::string> checkers;  // by their messages
        // Makes the input of client 0, and hands it to the game.
        std::function<std::unique_ptr<CGESM_PGX_ButtonPressed>()> make;
        // Takes the common base so that one loop serves all three kinds. Each case casts back to
        // the type its own make function builds; the cast is unchecked, so the two must be changed
        // together.
        std::function<void(CGESM_PGX_ButtonPressed&)> send;
        // Reads what the game has stored, a cell or a number of records, before and after the
        // accepted input.
        std::function<std::string()> kept;
        std::string before, after;
    };
    const std::vector<SCase> cases = {
        {"stage done",
         {"Too high", "Sure?"},
         [&]() -> std::unique_ptr<CGESM_PGX_ButtonPressed> {
             // 60 is above both limits, so both checkers have to be accepted; with only the first
             // one accepted, "Sure?" would refuse the input.
             auto input = StageDone("Offer", Button("OK"));
             input->m_modifications.Add(Modification("subjects", "Offer", 0, 60).release());
             return input;
         },
         [&](CGESM_PGX_ButtonPressed& input) {
             Handle([&] {
                 m_game->OnStageDone(&Player(0), &static_cast<CGESM_PGX_StageDone&>(input));
             });
         },
         [&] { return Cell("subjects", "Offer", 0); },
         "0",
         "60"},
        {"contract made",
         {"Positive"},
         [&]() -> std::unique_ptr<CGESM_PGX_ButtonPressed> {
             auto input = Contract(ContractMake, "Market", Button("Sell"));
             // -5 fails "Price > 0", the only checker of "Sell".
             Records(input->m_record, "Price", {-5});
             return input;
         },
         [&](CGESM_PGX_ButtonPressed& input) {
             Handle(
                 [&] { m_game->OnContract(&Player(0), &static_cast<CGESM_PGX_Contract&>(input)); });
         },
         [&] { return std::to_string(Records("contracts")); },
         "0",
         "1"},
        {"chat line",
         {"Not that"},
         [&]() -> std::unique_ptr<CGESM_PGX_ButtonPressed> { return Chat("bad"); },
         [&](CGESM_PGX_ButtonPressed& input) {
             Handle([&] { m_game->OnChat(&Player(0), &static_cast<CGESM_PGX_Chat&>(input)); });
         },
         [&] { return std::to_string(Records("chat")); },
         "0",
         "1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run();
        // The refused attempt comes first and must leave nothing behind. The second input is made
        // anew, so the accepted ids are the only difference between the two.
        c.send(*c.make());
        EXPECT_EQ(c.kept(), c.before);
        auto accepted = c.make();
        for (const std::string& checker : c.checkers)
            accepted->m_IDsOfAcceptedCheckers.Add(Checker(checker));
        c.send(*accepted);
        EXPECT_EQ(c.kept(), c.after);
        EXPECT_TRUE(m_ignored.Lines().empty());
        // Ends the case's game, so that the next one starts with its own tables and with the
        // subject in the stage again.
        ResetGame();
    }
}

TEST_F(GameStageDoneTest, WhatEndsTheStageAndWhatRuns)
{
    struct SCase {
        const char* name;
        // The text steers the loop below: a leading "item" picks the item "Go", and a trailing
        // "button" also gives it the button layout. Other texts, apart from "none", are looked up
        // as button captions.
        std::string element;  // "none", a button caption, or "item Go" / "item Go button"
        Names sent;
        int32_t state;
    };
    // The value is kept in all four cases. The echo and "done 13" appear only where the stage
    // ends, which here takes an item with the button layout; "Stay" and the plain item get their
    // checker message and leave the subject in state 13.
    const std::vector<SCase> cases = {
        {"no button: values kept, nothing runs, the stage goes on",
         "none",
         {"changes", "unlock"},
         13},
        {"a button that keeps the stage", "Stay", {"checker Stay", "changes", "unlock"}, 13},
        {"an item of another layout", "item Go", {"checker item", "changes", "unlock"}, 13},
        {"an item with the button layout",
         "item Go button",
         {"echo", "checker item", "done 13", "changes", "unlock"},
         14},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run();
        // -1 stays for "none": an input that names no element, as opposed to one that names an
        // element not on the screen.
        int32_t element = -1;
        std::string checkerName;
        if (c.element.starts_with("item")) {
            element = Item("Go");
            // The layout is changed in the running game's treatment, after Run and before the
            // input. It lasts for this case only, since each case starts a new game.
            if (c.element.ends_with("button"))
                m_game->GetGenParam()
                    .GetElementIndex()
                    .FindElement<EEXInfoItem>(element)
                    ->layoutKind = layoutKindButton;
        } else if (c.element != "none") {
            element = Button(c.element);
        }
        auto input = StageDone("Offer", element);
        // Record 1 is the own record of Player(1), who sends the input; another record would be
        // refused.
        input->m_modifications.Add(Modification("subjects", "Go", 1, 7).release());
        Handle([&] { m_game->OnStageDone(&Player(1), input.get()); });
        Names expected;
        // The table names its checker messages by readable words such as "checker Stay". They are
        // turned into the real id here, because that is known only once the game runs.
        for (const std::string& name : c.sent)
            expected.push_back(name.starts_with("checker ") ? "checker " + std::to_string(element)
                                                            : name);
        EXPECT_EQ(Sent(1), expected);
        EXPECT_EQ(Cell("subjects", "Go", 1), "7");
        EXPECT_EQ(Player(1).GetState(), c.state);
        // The program of "OK" must not run when another element, or none, is pressed.
        EXPECT_EQ(Cell("subjects", "Pressed", 1), "0");
        ResetGame();
    }
}

TEST_F(GameStageDoneTest, AnInputOutsideTheGateGetsOnlyItsUnlock)
{
    Run();
    struct SCase {
        const char* name;
        int32_t state;
        int32_t periodOffset;
    };
    // In each case just one of state and period is off, so each is shown to be enough to stop the
    // input.
    const std::vector<SCase> cases = {
        {"another state", 15, 0},
        {"another period", 13, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        auto input = StageDone("Offer", Button("OK"));
        input->m_state = c.state;
        // StageDone has already entered the current period; the offset moves it off by one.
        input->m_period += c.periodOffset;
        // An offer of 10 passes both checkers of "OK", so only the state or the period can keep
        // the cell at "0".
        input->m_modifications.Add(Modification("subjects", "Offer", 0, 10).release());
        Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
        EXPECT_EQ(Sent(), Names{"unlock"});
        EXPECT_EQ(Cell("subjects", "Offer", 0), "0");
    }
    // A waiting state never takes input.
    Session().SetClientState(Player(0), 14);
    m_sent.clear();
    auto input = StageDone("Offer", Button("OK"));
    // The input names the state the client is really in, so it is not turned away for a mismatch
    // but because 14 is a waiting state.
    input->m_state = 14;
    Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
    EXPECT_EQ(Sent(), Names{"unlock"});
}

TEST_F(GameStageDoneTest, AHostileInputChangesNothingAndIsLogged)
{
    Run();
    const int32_t ok = Button("OK");
    struct SCase {
        const char* name;
        std::string table;
        std::string variable;
        int record;
        // For the box and the button, -2 asks for the valid default. It is not -1, since StageDone
        // is given -1 for an input without an element.
        int32_t box;     // -2: the standard box
        int32_t button;  // -2: "OK"
        std::string logged;
    };
    const std::vector<SCase> cases = {
        {"another subject's record", "subjects", "Offer", 1, -2, -2,
         "c1: stage done: Modification of \"Offer\" in table \"subjects\" refused: record 1 is "
         "not the subject's own."},
        {"globals", "globals", "Offer", 0, -2, -2,
         "c1: stage done: Modification of \"Offer\" in table \"globals\" refused: the screen "
         "enters nothing in this table."},
        {"a variable the screen does not ask for", "subjects", "Profit", 0, -2, -2,
         "c1: stage done: Modification of \"Profit\" in table \"subjects\" refused: the screen "
         "does not ask for this variable."},
        {"a contract table outside its box", "contracts", "Price", 0, -2, -2,
         "c1: stage done: Modification of \"Price\" in table \"contracts\" refused: the screen "
         "enters nothing in this table."},
        {"an element id beyond the list", "subjects", "Offer", 0, -2, 100000,
         "c1: stage done: the element is not on the screen"},
        {"a box id that is no box of the screen", "subjects", "Offer", 0, 100000, -2,
         "c1: stage done: the box is not on the screen"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_ignored.Clear();
        auto input = StageDone("Offer", c.button == -2 ? ok : c.button);
        if (c.box != -2)
            input->m_windowID = c.box;
        // A valid modification goes ahead of the refused one. That Offer still reads "0"
        // afterwards shows that the input is dropped whole, and that nothing is applied before all
        // of it has been examined.
        input->m_modifications.Add(Modification("subjects", "Offer", 0, 10).release());
        input->m_modifications.Add(Modification(c.table, c.variable, c.record, 99).release());
        Handle([&] { m_game->OnStageDone(&Player(0), input.get()); });
        EXPECT_EQ(Sent(), Names{"unlock"});
        // A refusal is logged on the server only; the client gets nothing but its unlock, so that
        // its screen does not stay locked.
        EXPECT_EQ(m_ignored.Lines(), Names{c.logged});
        EXPECT_EQ(Cell("subjects", "Offer", 0), "0");
        EXPECT_EQ(Cell("subjects", "Offer", 1), "0");
        EXPECT_EQ(Cell("subjects", "Profit", 0), "0");
        EXPECT_EQ(Player(0).GetState(), 13);
        EXPECT_EQ(Records("contracts"), 0);
    }
    // The refused modification did not create the variable in globals either.
    EXPECT_EQ(Cell("globals", "Offer"), "(none)");
}

TEST_F(GameStageDoneTest, ContractsAreMadeSelectedAndDeclined)
{
    // One game runs through all the steps: subject 0 makes two contracts and is done, then subject
    // 1 is refused, selects in vain and at last takes record 0. Later steps rely on the records
    // and states the earlier ones left.
    Run();
    const int32_t sell = Button("Sell");
    // Two records in one entry: both appended, both handed to the button's program.
    auto make = Contract(ContractMake, "Market", sell);
    // Both prices pass "Price > 0". They lie on either side of the list box's limit of 100, which
    // the selections further down make use of.
    Records(make->m_record, "Price", {30, 120});
    Handle([&] { m_game->OnContract(&Player(0), make.get()); });
    EXPECT_EQ(Sent(), (Names{"echo", "checker " + std::to_string(sell), "checker -1", "done 13",
                             "changes", "unlock"}));
    EXPECT_EQ(Records("contracts"), 2);
    EXPECT_EQ(Cell("contracts", "Price", 0), "30");
    EXPECT_EQ(Cell("contracts", "Price", 1), "120");
    // The check on a copy left the compiled programs current: they ran without a message.
    EXPECT_TRUE(m_ui.m_shown.empty());
    // ":Subject" is the number of the subject who pressed the button, 1 for client 0, and both new
    // records get it.
    EXPECT_EQ(Cell("contracts", "Seller", 0), "1");
    EXPECT_EQ(Cell("contracts", "Seller", 1), "1");
    EXPECT_EQ(Player(0).GetState(), 14);

    // A checker objection appends nothing, and "__" does not stay behind.
    m_sent.clear();
    auto refused = Contract(ContractMake, "Market", sell);
    // The first price passes and the second does not. The table stays at two records, so one
    // objection holds back the whole entry and not just the record it concerns.
    Records(refused->m_record, "Price", {10, -5});
    Handle([&] { m_game->OnContract(&Player(1), refused.get()); });
    EXPECT_EQ(Sent(1), (Names{"echo", "checker " + std::to_string(Checker("Positive")), "unlock"}));
    EXPECT_EQ(Records("contracts"), 2);
    EXPECT_EQ(m_game->GetDatabase().FindTable("__"), nullptr);

    // A selection: the list box's condition drops record 1 silently; record 0 is taken.
    const int32_t buy = Button("Buy");
    m_sent.clear();
    auto dropped = Contract(ContractSelecte, "List", buy);
    // Record 1 has the price 120, so "Price < 100" fails. With no record left the program does not
    // run and the stage is not ended: no "done 13", and Buyer stays "0".
    dropped->m_recordIDs.Add(1);
    Handle([&] { m_game->OnContract(&Player(1), dropped.get()); });
    EXPECT_EQ(Sent(1), (Names{"echo", "unlock"}));
    EXPECT_EQ(Cell("contracts", "Buyer", 1), "0");
    m_sent.clear();
    auto select = Contract(ContractSelecte, "List", buy);
    select->m_recordIDs.Add(0);
    // Both subjects are then done with the stage: what the session posts waits, so that the
    // period's contracts can be looked at before the next period begins.
    HoldPostedEvents();
    // Taken before the selection, because the period moves on once the held events are handled.
    const int32_t period = m_game->GetPeriod();
    m_game->OnContract(&Player(1), select.get());
    EXPECT_EQ(Sent(1),
              (Names{"echo", "checker " + std::to_string(buy), "done 13", "changes", "unlock"}));
    EXPECT_EQ(Cell("contracts", "Buyer", 0), "2");
    EXPECT_EQ(Player(1).GetState(), 14);
    // Both subjects are now in state 14 and the treatment has a single stage, so handling the held
    // events begins the next period and brings subject 1 back to state 13.
    m_loop.RunPending();
    EXPECT_EQ(m_game->GetPeriod(), period + 1);
    EXPECT_EQ(Player(1).GetState(), 13);
}

TEST_F(GameStageDoneTest, ADeclinedContractIsSentAndLoggedBeforeTheUnlock)
{
    Run();
    // Declining goes through "No deal", a button of the standard box, so the input names no
    // contract box and carries no record.
    auto decline = Contract(ContractNoSelect, "", Button("No deal"));
    decline->m_userTime = 17;
    decline->m_eventTime = 4.5;
    Handle([&] { m_game->OnContract(&Player(0), decline.get()); });
    // The two times end up in different variables: the user time in one that carries the stage's
    // name without its space, the event time in the one that the button's eventtime option names.
    EXPECT_EQ(Cell("subjects", "TimeFirstOfferCancel", 0), "17");
    EXPECT_EQ(Cell("subjects", "DeclineEvent", 0), "4.5");
    // Compared with a contract made or selected, there is no checker message between the echo and
    // the end of the stage.
    EXPECT_EQ(Sent(), (Names{"echo", "done 13", "changes", "unlock"}));
    EXPECT_EQ(Player(0).GetState(), 14);
}

TEST_F(GameStageDoneTest, HostileContractsChangeNothing)
{
    // Every case is refused, which leaves the subject in state 13 and the table empty, so they can
    // all share one game.
    Run();
    const int32_t sell = Button("Sell");
    struct SCase {
        const char* name;
        int32_t action;
        std::string box;
        int32_t button;
        std::string variable;
        // The records a selection names. The contracts table has no records in this test, so any
        // number here lies beyond it.
        std::vector<int32_t> recordIds;
        std::string logged;
    };
    const std::vector<SCase> cases = {
        {"a button where a box is expected",
         ContractMake,
         "Offer",
         sell,
         "Price",
         {},
         "c1: contract: no contract box and button of the screen"},
        {"a box id where a button is expected",
         ContractMake,
         "Market",
         -5,
         "Price",
         {},
         "c1: contract: no contract box and button of the screen"},
        {"a selection without record",
         ContractSelecte,
         "List",
         Button("Buy"),
         "Price",
         {},
         "c1: contract: the selection names no record"},
        {"a selection beyond the table",
         ContractSelecte,
         "List",
         Button("Buy"),
         "Price",
         {7},
         "c1: contract: the selection names record 7, which the table does not have"},
        {"a decline with an item",
         ContractNoSelect,
         "",
         Item("Offer"),
         "Price",
         {},
         "c1: contract: no contract button of the screen"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_ignored.Clear();
        auto input = Contract(c.action, c.box, c.button);
        // A price of 5 would satisfy the checker of "Sell", so the refusals come from the box, the
        // button or the selection and not from the value.
        Records(input->m_record, c.variable, {5});
        for (int32_t id : c.recordIds)
            input->m_recordIDs.Add(id);
        Handle([&] { m_game->OnContract(&Player(0), input.get()); });
        EXPECT_EQ(Sent(), Names{"unlock"});
        // Exactly one line is logged per input, so the examination stops at the first thing it
        // refuses.
        EXPECT_EQ(m_ignored.Lines(), Names{c.logged});
        EXPECT_EQ(Records("contracts"), 0);
        EXPECT_EQ(Player(0).GetState(), 13);
    }
}

TEST_F(GameStageDoneTest, AChatLineIsAppendedWhenItsCheckersPass)
{
    Run();
    auto chat = Chat("hello");
    Handle([&] { m_game->OnChat(&Player(1), chat.get()); });
    // The checker message comes after the changes; a chat line is never unlocked.
    EXPECT_EQ(Sent(1), (Names{"echo", "changes", "checker -1"}));
    EXPECT_EQ(Records("chat"), 1);
    EXPECT_EQ(Cell("chat", "Line", 0), "hello");
    // Unlike a button, a chat line never ends the stage: the subject stays in state 13 and can go
    // on writing.
    EXPECT_EQ(Player(1).GetState(), 13);

    m_sent.clear();
    // The same message is sent again with only its text changed, so the checker alone decides the
    // different outcome.
    chat->m_entry.SetValueByName("Line", 0, CValueString("bad"));
    Handle([&] { m_game->OnChat(&Player(1), chat.get()); });
    // The refusal names the checker that objected and is followed by no "changes", since no record
    // was appended.
    EXPECT_EQ(Sent(1), (Names{"echo", "checker " + std::to_string(Checker("Not that"))}));
    EXPECT_EQ(Records("chat"), 1);
}

TEST_F(GameStageDoneTest, APlotInputWithoutPlotObjectsAppliesNothing)
{
    Run();
    CGESM_PGX_PlotInput input;
    input.m_period = m_game->GetPeriod();
    input.m_state = 13;
    // The client asks for its unlock with this flag, unlike the chat lines above, which get none.
    input.m_doUnlock = 1;
    // Offer is an input of the screen and the record is the subject's own, yet the value is not
    // applied: a plot input's changes need a plot object behind them.
    input.m_modifications.Add(Modification("subjects", "Offer", 0, 3).release());
    Handle([&] { m_game->OnPlotInput(&Player(0), &input); });
    EXPECT_EQ(Sent(), (Names{"echo", "checker -1", "unlock"}));
    EXPECT_EQ(Cell("subjects", "Offer", 0), "0");
    EXPECT_EQ(Player(0).GetState(), 13);

    // A plot object of an element that is no plot input of the screen is refused.
    m_sent.clear();
    // The id of "OK" belongs to an element of this screen, but of the wrong kind, so being on the
    // screen is not enough.
    auto object = std::make_unique<EEXPlotObjectInput>();
    object->m_elementID = Button("OK");
    input.m_plotObjects.push_back(std::move(object));
    Handle([&] { m_game->OnPlotInput(&Player(0), &input); });
    // The echo is gone compared with the first attempt: the input is refused before anything is
    // sent back, and only the unlock follows.
    EXPECT_EQ(Sent(), Names{"unlock"});
    // The log was not cleared in between, so the single line also shows that the first input,
    // without plot objects, was not logged as refused.
    ASSERT_EQ(m_ignored.Lines().size(), 1u);
    EXPECT_EQ(Cell("subjects", "Offer", 0), "0");
}

}  // namespace
