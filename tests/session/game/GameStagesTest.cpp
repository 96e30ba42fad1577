// The stage machine of a running treatment: start rules, single entry, timeouts, the variables
// that move subjects and the state texts. The connections record the messages; the events the
// session posts wait in its queue, so the reactions to reached states are driven by hand.

#include "GameTestSupport.h"

#include "protocol/InternalEvents.h"
#include "protocol/StageMessages.h"

#include <gtest/gtest.h>

namespace {

std::string Stage(const std::string& name, const std::string& options,
                  const std::string& children = "")
{
    return "\tstage \"" + name + "\"{\n" + options + children + "\t}\n";
}

class GameStagesTest : public GameTest {
public:
    // Starts the game and its first period: every client in state 12. The events that the
    // session posts wait from now on (HoldPostedEvents): the reactions to reached states are
    // driven by hand.
    void Run(const std::string& stages, int players, const std::string& background = "")
    {
        StartGameOf(TreatmentText(players, 0, 2, background, stages), players);
        HoldPostedEvents();
        m_game->StartRepetition();
        m_sent.clear();
    }
    void Reached(int player, int32_t state)
    {
        CGEMMStateReached event(&Player(player), 1, m_game->GetPeriod(), state, player);
        m_game->OnStateReached(&Player(player), &event);
    }
    // The states of the GoStage messages sent to the client.
    std::vector<int32_t> GoStages(int client) const
    {
        std::vector<int32_t> states;
        for (const CSentEvent& sent : m_sent)
            if (const auto* go = dynamic_cast<const CGEMS_PGX_GoStage*>(sent.event.get());
                go && sent.clientIndex == client)
                states.push_back(go->m_state);
        return states;
    }
    std::vector<int32_t> States() { return {Player(0).GetState(), Player(1).GetState()}; }
};

TEST_F(GameStagesTest, AStageThatWaitsForAllStartsOnlyWhenEverybodyWaits)
{
    Run(Stage("A", "\t\tstartwaitforall = TRUE;\n\t\ttimeout = 30;\n",
              "\t\tprogram{\n\t\t\ttable = globals;\n\t\t\tdo{\n\t\t\t\tEntered = Entered + 1;"
              "\n\t\t\t}\n\t\t}\n"),
        2);
    Session().SetClientState(Player(1), 0);
    Reached(0, 12);
    EXPECT_EQ(States(), (std::vector<int32_t>{12, 0}));
    Session().SetClientState(Player(1), 12);
    Reached(1, 12);
    EXPECT_EQ(States(), (std::vector<int32_t>{13, 13}));
    EXPECT_EQ(GoStages(0), std::vector<int32_t>{13});
    EXPECT_EQ(GoStages(1), std::vector<int32_t>{13});
    // The stage's program ran once, for all.
    EXPECT_EQ(Cell("globals", "Entered"), "1");
    EXPECT_EQ(m_game->GetStageEntryCounts(), std::vector<int32_t>{2});
    // The game's clock: 30 seconds, then the waiting state.
    EXPECT_EQ(m_eventHandler->GetClientTimeText(0), "31");
}

TEST_F(GameStagesTest, TimeoutsDecideTheScreenAndTheClock)
{
    struct Case {
        const char* timeout;
        std::vector<int32_t> goStages;  // to the first subject
        int32_t state;
        std::string clock;
    };
    const Case cases[] = {
        {"5", {13}, 13, "6"},
        {"0", {14}, 14, "-"},
        {"-1", {13}, 13, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        Run(Stage("A",
                  std::string("\t\tstartwaitforall = FALSE;\n\t\ttimeout = ") + c.timeout + ";\n"),
            2);
        m_game->Stages().TryAdvance(12, &Player(0));
        EXPECT_EQ(GoStages(0), c.goStages);
        EXPECT_EQ(Player(0).GetState(), c.state);
        EXPECT_EQ(m_eventHandler->GetClientTimeText(0), c.clock);
        // Starting if possible: the other waiting subject entered on its own.
        EXPECT_EQ(GoStages(1), c.goStages);
        TearDown();
        SetUp();
    }
}

TEST_F(GameStagesTest, ASubjectThatDoesNotParticipateRestsInTheWaitingState)
{
    Run(Stage("A", "\t\tstartwaitforall = TRUE;\n\t\ttimeout = 30;\n",
              "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n\t\t\t\tParticipate = if("
              "Subject == 1, 0, 1);\n\t\t\t}\n\t\t}\n") +
            Stage("B", "\t\tstartwaitforall = TRUE;\n\t\ttimeout = 30;\n"),
        2);
    Reached(0, 12);
    // Subject 1 skips A; B waits for all, so it rests in A's waiting state without a message.
    EXPECT_EQ(States(), (std::vector<int32_t>{14, 13}));
    EXPECT_TRUE(GoStages(0).empty());
    EXPECT_EQ(GoStages(1), std::vector<int32_t>{13});
}

TEST_F(GameStagesTest, AStartConditionHoldsTheSubjectUntilItIsTrue)
{
    Run(Stage("A",
              "\t\tstartwaitforall = FALSE;\n\t\tstartConditionStr = \"Go == 1\";\n"
              "\t\ttimeout = 30;\n"),
        2, "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n\t\t\t\tGo = 0;\n\t\t\t}\n\t\t}\n");
    m_game->Stages().TryAdvance(12, &Player(0));
    EXPECT_EQ(Player(0).GetState(), 12);
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("subjects", 0);
    tables.SetVariable("Go", CValueReal(1), 0);
    m_game->Stages().AdvanceWaitingSubjects();
    EXPECT_EQ(States(), (std::vector<int32_t>{13, 12}));
}

TEST_F(GameStagesTest, SingleEntryLetsOneSubjectOfAGroupIntoTheChainAtATime)
{
    // A heads the chain, B continues it; every subject is in group 1.
    Run(Stage("A", "\t\tstartwaitforall = FALSE;\n\t\tsingleentry = TRUE;\n\t\ttimeout = -1;\n") +
            Stage("B",
                  "\t\tstartwaitforall = FALSE;\n\t\tsingleentry = TRUE;\n"
                  "\t\tsingleentrycontinuation = TRUE;\n\t\ttimeout = -1;\n"),
        2,
        "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n\t\t\t\tPriority = 3 - Subject;"
        "\n\t\t\t}\n\t\t}\n");
    m_game->Stages().AdvanceWaitingSubjects();
    // The lower "Priority" enters first: subject 2.
    EXPECT_EQ(States(), (std::vector<int32_t>{12, 13}));
    // Leaving the head for the continuation keeps the place.
    Session().SetClientState(Player(1), 14);
    m_game->Stages().TryAdvance(14, &Player(1));
    EXPECT_EQ(States(), (std::vector<int32_t>{12, 15}));
    // Leaving the last stage of the chain frees it.
    Session().SetClientState(Player(1), 16);
    m_game->Stages().TryAdvance(16, &Player(1));
    EXPECT_EQ(States(), (std::vector<int32_t>{13, 16}));
}

TEST_F(GameStagesTest, LeaveStageAndAuctionStopMoveSubjectsOut)
{
    Run(Stage("A", "\t\tstartwaitforall = TRUE;\n\t\ttimeouttype = always;\n\t\ttimeout = 30;\n"),
        2);
    Reached(0, 12);
    ASSERT_EQ(States(), (std::vector<int32_t>{13, 13}));
    // A look that finds no request, then a request: it is seen all the same.
    m_game->Stages().ApplyLeaveStageRequests();
    ASSERT_EQ(States(), (std::vector<int32_t>{13, 13}));
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("subjects", 1);
    tables.SetVariable("LeaveStage", CValueReal(1), 0);
    m_game->Stages().ApplyLeaveStageRequests();
    EXPECT_EQ(States(), (std::vector<int32_t>{13, 14}));
    EXPECT_EQ(Cell("subjects", "LeaveStage", 1), "0");
    tables.SetContext1("globals", 0);
    tables.SetVariable("AuctionStop", CValueReal(1), 0);
    m_game->Stages().ApplyLeaveStageRequests();
    EXPECT_EQ(States(), (std::vector<int32_t>{14, 14}));
}

TEST_F(GameStagesTest, RunLeaveStageAsksFirstWhenTheStageTakesInput)
{
    Run(Stage("A", "\t\tstartwaitforall = TRUE;\n\t\ttimeout = 30;\n",
              "\t\tscreen action{\n\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n\t\t\t\t\tlabel = "
              "\"x\";\n\t\t\t\t\tvariable = X;\n\t\t\t\t\tinput = TRUE;\n\t\t\t\t}\n\t\t\t\t"
              "button \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"),
        2);
    Reached(0, 12);
    m_ui.QueueAnswer(false);
    m_game->LeaveStage(&Player(0), 13);
    EXPECT_EQ(Player(0).GetState(), 13);
    EXPECT_EQ(m_ui.m_asked.size(), 1u);
    m_ui.QueueAnswer(true);
    m_game->LeaveStage(&Player(0), 13);
    EXPECT_EQ(Player(0).GetState(), 14);
    // Not in that state: nothing.
    m_game->LeaveStage(&Player(1), 15);
    EXPECT_EQ(Player(1).GetState(), 13);
}

TEST_F(GameStagesTest, StateTextsNameTheStages)
{
    Run(Stage("Offer", "\t\ttimeout = 30;\n") + Stage("Response", "\t\ttimeout = 30;\n"), 2);
    EXPECT_EQ(m_game->StateToText(15), "*** Response ***");
    EXPECT_EQ(m_game->StateToText(16), "- Response -");
    EXPECT_EQ(m_game->StateToText(17), "----");
    EXPECT_EQ(m_game->StateToText(1), "Ready");
    EXPECT_EQ(m_game->TextToState("- Offer -"), 14);
    EXPECT_EQ(m_game->TextToState("Ready"), 1);
    EXPECT_EQ(m_game->TextToState("nothing"), 0);
}

}  // namespace
