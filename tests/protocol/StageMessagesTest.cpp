/*
 * Pins the stage messages' bytes, copies and dump lines, with most of the weight on
 * CGEMS_PGX_CheckerMessage, which can carry a whole stage-done input inside it. Input() builds
 * that input and InputRecord() writes the same one as bytes, so the two have to be changed
 * together. The tests follow the nested input through storing, cloning, replacing on load and
 * dumping. Messages without fields of their own are covered by their base fields alone.
 */
#include "MessageTestSupport.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"

#include <functional>

namespace {
using StageMessages = MessageTest;

// The stage-done input of the checker fixture: no accepted checkers, period 2, state 13, box 8,
// button 9, no unlock, no values.
CGESM_PGX_StageDone* Input()
{
    // The caller owns the result, and the tests put it in a unique_ptr at once. The constructor's
    // 5 ends up as the third base field, 2 and 13 as period and state.
    auto* input = new CGESM_PGX_StageDone(5, 2, 13);
    // Fixed so that the stored bytes can be predicted; InputRecord() has the same 500.
    input->time = 500;
    input->m_windowID = 8;
    input->m_buttonID = 9;
    return input;
}
Bytes InputRecord()
{
    // The nested record has its own class name and its own base fields, independent of those of
    // the message around it: 500, -1, 5 here against 1000, 3, 5 outside.
    return Record("CGESM_PGX_StageDone", Concat({BaseFields(500, -1, 5, -2),
                                                 I32(0),
                                                 I32(2),
                                                 I32(13),
                                                 I32(8),
                                                 I32(9),
                                                 I32(0),
                                                 {0, 0},
                                                 I32(0)}));
}
}  // namespace

TEST_F(StageMessages, StoredForms)
{
    struct Case {
        const char* name;
        std::function<CGameEvent*()> make;
        Bytes ownFields;
    };
    const Case cases[] = {
        {"CGEMS_PGX_GoStage", [] { return WithBase(new CGEMS_PGX_GoStage(5, 2, 15), 1000, 3, 5); },
         Concat({I32(2), I32(15)})},
        // Base fields only.
        {"CGEMS_PGX_PeriodParameters",
         [] { return WithBase(new CGEMS_PGX_PeriodParameters(5), 1000, 3, 5); },
         {}},
        {"CGEMS_PGX_Unlock", [] { return WithBase(new CGEMS_PGX_Unlock(5), 1000, 3, 5); }, {}},
        // No input: the null record.
        {"CGEMS_PGX_CheckerMessage",
         [] { return WithBase(new CGEMS_PGX_CheckerMessage(5, 2, 13, 44, nullptr), 1000, 3, 5); },
         Concat({I32(2), I32(13), I32(44), {1}})},
        // The input as a whole nested record.
        {"CGEMS_PGX_CheckerMessage",
         [] {
             // The input is deleted as the lambda returns, so the event handed out must not point
             // to it.
             std::unique_ptr<CGESM_PGX_StageDone> input(Input());
             return WithBase(new CGEMS_PGX_CheckerMessage(5, 2, 13, -1, input.get()), 1000, 3, 5);
         },
         Concat({I32(2), I32(13), I32(-1), InputRecord()})},
        {"CGEMS_PGX_StartExtProgram",
         [] {
             // The command line is stored as one string with its argument, and the directory
             // follows as a second one.
             return WithBase(new CGEMS_PGX_StartExtProgram(5, 1, 14, 31, "calc.exe /x", "C:\\lab"),
                             1000, 3, 5);
         },
         Concat({I32(1), I32(14), I32(31), Str("calc.exe /x"), Str("C:\\lab")})},
        // Empty texts are two empty strings.
        {"CGEMS_PGX_StartExtProgram",
         [] { return WithBase(new CGEMS_PGX_StartExtProgram(5, 1, 14, 31, "", ""), 1000, 3, 5); },
         Concat({I32(1), I32(14), I32(31), {0}, {0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectStoredForm(std::unique_ptr<CGameEvent>(c.make()),
                         Record(c.name, Concat({BaseFields(1000, 3, 5, -2), c.ownFields})));
    }
}

TEST_F(StageMessages, CheckerMessageHoldsACopyOfTheInputOfItsOwn)
{
    std::unique_ptr<CGESM_PGX_StageDone> input(Input());
    auto message = std::make_unique<CGEMS_PGX_CheckerMessage>(5, 2, 13, 44, input.get());
    // Made after the message was built: if the message shared the input, the clone would show 77
    // further down instead of 9.
    input->m_buttonID = 77;
    ASSERT_NE(message->m_buttonPressedEvent, nullptr);
    EXPECT_NE(message->m_buttonPressedEvent.get(), input.get());

    std::unique_ptr<CGEMS_PGX_CheckerMessage> clone(message->Clone());
    ASSERT_NE(clone->m_buttonPressedEvent, nullptr);
    EXPECT_NE(clone->m_buttonPressedEvent.get(), message->m_buttonPressedEvent.get());
    // Taken while the original still exists. The clone is stored after the original is deleted,
    // which would go wrong if both used one input.
    const Bytes record = StoreRecord(*message);
    message.reset();
    EXPECT_EQ(StoreRecord(*clone), record);
    auto* cloned = dynamic_cast<CGESM_PGX_StageDone*>(clone->m_buttonPressedEvent.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->m_buttonID, 9);

    // Loading replaces the input held before; a record without one leaves none.
    CGEMS_PGX_CheckerMessage target(1, 0, 0, 0, input.get());
    // The target starts with an input, so the null result proves that the old one was dropped and
    // not merely left unread. The final byte 1 is the null record.
    LoadFields(target, Concat({BaseFields(0, -1, 1, -2), I32(0), I32(0), I32(0), {1}}));
    EXPECT_EQ(target.m_buttonPressedEvent, nullptr);
    EXPECT_EQ(CGEMS_PGX_CheckerMessage().m_buttonPressedEvent, nullptr);

    // A nested record of a class that is no input is refused.
    const Bytes unlock = Record("CGEMS_PGX_Unlock", BaseFields(0, -1, 1, -2));
    // The nested message is well formed and of a known class, so badClass shows that the type of
    // the loaded object is checked.
    EXPECT_EQ(
        CauseOfLoading(target, Concat({BaseFields(0, -1, 1, -2), I32(0), I32(0), I32(0), unlock})),
        CArchiveException::badClass);
}

TEST_F(StageMessages, DumpLines)
{
    // States are printed by name: 14 as DoneStage1 here, 1 as Ready and 13 as Stage1 further down.
    EXPECT_EQ(OwnDumpLines(CGEMS_PGX_GoStage(1, 3, 14)),
              (std::vector<std::string>{"7\tCGEMS_PGX_GoStage\tm_period\t3",
                                        "7\tCGEMS_PGX_GoStage\tm_state\tDoneStage1"}));
    // A state number without a name prints four dashes and does not fail.
    EXPECT_EQ(OwnDumpLines(CGEMS_PGX_GoStage(1, 0, 100000)).back(),
              "7\tCGEMS_PGX_GoStage\tm_state\t----");
    EXPECT_TRUE(OwnDumpLines(CGEMS_PGX_PeriodParameters(1)).empty());
    EXPECT_TRUE(OwnDumpLines(CGEMS_PGX_Unlock(1)).empty());

    // Without an input: three lines of its own.
    EXPECT_EQ(OwnDumpLines(CGEMS_PGX_CheckerMessage(1, 2, 1, 44, nullptr)),
              (std::vector<std::string>{"7\tCGEMS_PGX_CheckerMessage\tm_period\t2",
                                        "7\tCGEMS_PGX_CheckerMessage\tm_state\tReady",
                                        "7\tCGEMS_PGX_CheckerMessage\tm_checkerID\t44"}));
    // With one: the input's dump follows, its prefix being the given prefix and
    // "m_buttonPressedEvent\t".
    std::unique_ptr<CGESM_PGX_StageDone> input(Input());
    const auto lines = OwnDumpLines(CGEMS_PGX_CheckerMessage(1, 2, 13, 44, input.get()));
    ASSERT_EQ(lines.size(), 3u + 4 + 6);
    // The nested prefix takes the place where the outer class name would stand: after the 7 comes
    // the field name, then the input's class.
    EXPECT_EQ(lines[3].rfind("7\tm_buttonPressedEvent\tCGESM_PGX_StageDone\ttime\t", 0), 0u);
    EXPECT_EQ(lines[4], "7\tm_buttonPressedEvent\tCGESM_PGX_StageDone\ttarget\t-1");
    EXPECT_EQ(lines[12], "7\tm_buttonPressedEvent\tCGESM_PGX_StageDone\tm_doUnlockD\t0");

    // Program texts are printed as they are, the closing backslash of the directory included.
    EXPECT_EQ(OwnDumpLines(CGEMS_PGX_StartExtProgram(1, 1, 13, 31, "run.bat", "D:\\")),
              (std::vector<std::string>{"7\tCGEMS_PGX_StartExtProgram\tm_period\t1",
                                        "7\tCGEMS_PGX_StartExtProgram\tm_state\tStage1",
                                        "7\tCGEMS_PGX_StartExtProgram\tm_programID\t31",
                                        "7\tCGEMS_PGX_StartExtProgram\tm_commandLine\trun.bat",
                                        "7\tCGEMS_PGX_StartExtProgram\tm_currentDirectory\tD:\\"}));
}
