/*
 * Checks the internal events against one table of expectations, which drives two tests: one for
 * flags, priority, owner, stored bytes and clone, the other for the handler operation that
 * Dispatch calls. Both build new events through the table's make functions, so a new event class
 * is covered by adding a row. The other two tests take what the table cannot show, namely members
 * that are not stored and the text of the dump.
 */
#include "MessageTestSupport.h"
#include "platform/Exceptions.h"
#include "protocol/InternalEvents.h"

#include <functional>

namespace {
using InternalEvents = MessageTest;

struct EventCase {
    const char* name;
    std::function<CGameEvent*()> make;
    bool transient;
    int priority;
    int32_t owner;
    // False for a class whose record can be written but not read back: loading it throws
    // CInvalidArgException.
    bool registered;
    const char* operation;  // null: no handler operation
    // The bytes that follow the base fields; empty for an event that stores nothing of its own.
    Bytes ownFields;
};

std::vector<EventCase> Cases()
{
    // Not all constructor arguments reach the own fields. CGEMMNextPeriod(4, 3) stores 4 as the
    // treatment in the base fields and only 3 here; of CGEMMStateReached(nullptr, 9, 2, 14, 5) the
    // period 2 and state 14 are stored here, 5 is the owner, and the sender and the handler id 9
    // are not stored.
    return {
        {"CGEMMAutoChangeState", [] { return new CGEMMAutoChangeState(2, 1, 13); }, true, 0, -2,
         true, "OnAutoChangeState", Concat({I32(2), I32(1), I32(13)})},
        {"CGEMMNextPeriod", [] { return new CGEMMNextPeriod(4, 3); }, true, 1, -1, true,
         "OnNextPeriod", I32(3)},
        {"CGEMMSchedule", [] { return new CGEMMSchedule; }, true, -1, -2, false, "OnSchedule", {}},
        {"CGEMMStateReached", [] { return new CGEMMStateReached(nullptr, 9, 2, 14, 5); }, true, 1,
         5, false, "OnStateReached", Concat({I32(2), I32(14)})},
        {"CGEMMTreatTimer",
         [] { return new CGEMMTreatTimer; },
         true,
         0,
         -2,
         true,
         "OnTreatTimer",
         {}},
        {"CGEMMUpdateToDo",
         [] { return new CGEMMUpdateToDo; },
         true,
         -1,
         -2,
         false,
         "OnUpdateToDo",
         {}},
        {"CGEMMStartGameOrQuester",
         [] { return new CGEMMStartGameOrQuester(reinterpret_cast<CGOrQHandler*>(0x10)); },
         false,
         0,
         -2,
         true,
         "OnStartGameOrQuester",
         {}},
        {"CGEMMEndReplay", [] { return new CGEMMEndReplay; }, false, 0, -2, true, nullptr, {}},
    };
}
}  // namespace

TEST_F(InternalEvents, FieldsPrioritiesOwnersAndStoredForms)
{
    for (const EventCase& c : Cases()) {
        std::unique_ptr<CGameEvent> event(c.make());
        EXPECT_STREQ(event->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_EQ(event->m_transient != 0, c.transient) << c.name;
        EXPECT_EQ(event->GetPriority(), c.priority) << c.name;
        EXPECT_EQ(event->owner, c.owner) << c.name;

        event->time = 77;
        // Taken from the event itself, since the table has no column for it and the classes
        // differ, as with the 4 of CGEMMNextPeriod.
        const int32_t treatment = event->treatmentNumber;
        const Bytes record =
            Record(c.name, Concat({BaseFields(77, -1, treatment, c.owner), c.ownFields}));
        EXPECT_EQ(StoreRecord(*event), record) << c.name;

        std::unique_ptr<EEXObject> clone(event->Clone());
        auto* cloned = dynamic_cast<CGameEvent*>(clone.get());
        ASSERT_NE(cloned, nullptr) << c.name;
        EXPECT_EQ(cloned->GetRuntimeClass(), event->GetRuntimeClass());
        // Compared apart from the record, because the flag is not among the stored bytes and a
        // clone that lost it would still store the same.
        EXPECT_EQ(cloned->m_transient, event->m_transient) << c.name;
        EXPECT_EQ(StoreRecord(*cloned), record) << c.name;

        if (c.registered) {
            auto loaded = LoadRecord<CGameEvent>(record);
            ASSERT_NE(loaded, nullptr) << c.name;
            EXPECT_EQ(StoreRecord(*loaded), record) << c.name;
            // The unstored transient flag comes back as the class's default.
            EXPECT_EQ(loaded->m_transient != 0, c.transient) << c.name;
        } else {
            EXPECT_THROW(LoadRecord<CGameEvent>(record), CInvalidArgException) << c.name;
        }
    }
}

TEST_F(InternalEvents, DispatchReachesTheOperationOfTheClass)
{
    for (const EventCase& c : Cases()) {
        // A new handler for each event, so its list holds the calls of this one dispatch.
        // Comparing the whole list also rules out a second or a wrong operation.
        CRecordingHandler handler;
        std::unique_ptr<CGameEvent> event(c.make());
        event->Dispatch(handler);
        if (c.operation)
            EXPECT_EQ(handler.calls, std::vector<std::string>{c.operation}) << c.name;
        else
            EXPECT_TRUE(handler.calls.empty()) << c.name;
    }
}

TEST_F(InternalEvents, UnstoredFieldsAndConstructorArguments)
{
    // The address only marks a pointer that is not null. No object lies there, so it may be copied
    // and compared but never followed.
    CPlayer* const sender = reinterpret_cast<CPlayer*>(0x20);
    CGEMMStateReached reached(sender, 9, 2, 14, 5);
    EXPECT_EQ(reached.m_sender, sender);
    EXPECT_EQ(reached.m_handlerId, 9);
    // The clone must carry the sender and the handler id too, which comparing stored records could
    // not show.
    std::unique_ptr<CGEMMStateReached> clone(reached.Clone());
    EXPECT_EQ(clone->m_handlerId, 9);
    EXPECT_EQ(clone->m_sender, sender);

    CGEMMNextPeriod next(4, 3);
    EXPECT_EQ(next.treatmentNumber, 4);

    CGOrQHandler* const handler = reinterpret_cast<CGOrQHandler*>(0x10);
    CGEMMStartGameOrQuester start(handler);
    EXPECT_EQ(std::unique_ptr<CGEMMStartGameOrQuester>(start.Clone())->m_handler, handler);
    // Read back from an archive it has no handler.
    CGEMMStartGameOrQuester target(handler);
    LoadFields(target, BaseFields(0, -1, -1, -2));
    EXPECT_EQ(target.m_handler, nullptr);
}

TEST_F(InternalEvents, DumpLines)
{
    // States are dumped by name: 1 as Ready, 14 as DoneStage1 and, further down, 4 as Wait.
    EXPECT_EQ(DumpLines(CGEMMAutoChangeState(-1, 1, 14)),
              (std::vector<std::string>{"7\tCGEMMAutoChangeState\tplayer\t-1",
                                        "7\tCGEMMAutoChangeState\toldState\tReady",
                                        "7\tCGEMMAutoChangeState\tnewState\tDoneStage1"}));
    EXPECT_EQ(DumpLines(CGEMMNextPeriod(1, 6)),
              (std::vector<std::string>{"7\tCGEMMNextPeriod\tnextPeriodNr\t6"}));
    // The sender and the handler id have no line, just as they have no stored bytes.
    EXPECT_EQ(DumpLines(CGEMMStateReached(nullptr, 1, 3, 4, 0)),
              (std::vector<std::string>{"7\tCGEMMStateReached\tperiod\t3",
                                        "7\tCGEMMStateReached\tnewState\tWait"}));
    EXPECT_TRUE(DumpLines(CGEMMTreatTimer()).empty());
    EXPECT_TRUE(DumpLines(CGEMMSchedule()).empty());

    // Unlike the events above, which Cases() lists as transient, this one dumps base fields such
    // as target and owner. Its first and third lines are counted but their text is not compared.
    const auto start = DumpLines(CGEMMStartGameOrQuester(nullptr));
    ASSERT_EQ(start.size(), 4u);
    EXPECT_EQ(start[1], "7\tCGEMMStartGameOrQuester\ttarget\t-1");
    EXPECT_EQ(start[3], "7\tCGEMMStartGameOrQuester\towner\t-2");
}
