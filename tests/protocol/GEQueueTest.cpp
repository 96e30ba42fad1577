/*
 * Tests the event queue with events that carry a tag and report their deletion, so that a test can
 * check both the order in which events leave and which ones were deleted. The table tests fill a
 * queue with Append, which keeps the given order, then call Insert, which places by priority and
 * may delete waiting events by owner. The last test shares one queue between threads, without the
 * fixture.
 */
#include "ProtocolTestEvents.h"

#include "protocol/GEQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {
// Events tagged for the test; every deletion is recorded.
class QueueTest : public ::testing::Test {
protected:
    std::unique_ptr<CGEMMTestInternal> Make(int priority, int32_t owner = -2)
    {
        auto e = std::make_unique<CGEMMTestInternal>(priority, owner, m_nextTag++);
        // Writes into the fixture, so an event made here must be gone before the fixture is.
        e->m_onDelete = [this](int tag) { m_deleted.insert(tag); };
        return e;
    }
    // The tags in queue order; the queue is emptied, its events deleted.
    std::vector<int> Drain(CGEQueue& queue)
    {
        std::vector<int> tags;
        // A null entry would end this loop as an empty queue does, so it suits only queues without
        // one.
        while (std::unique_ptr<CGameEvent> e = queue.PopHead())
            tags.push_back(static_cast<CGEMMTestInternal*>(e.get())->m_tag);
        return tags;
    }
    int m_nextTag = 0;
    std::set<int> m_deleted;
};

TEST_F(QueueTest, InsertGoesBehindEqualOrHigherPriorityButNeverBeforeTheHead)
{
    struct Case {
        const char* what;
        std::vector<int> queued;  // priorities, the head first
        int inserted;
        std::vector<int> order;  // tags afterwards; the inserted event has the next tag
    } cases[] = {
        {"priority 1 behind the head", {0, 0, 0, -1}, 1, {0, 4, 1, 2, 3}},
        {"priority 0 between the last 0 and -1", {0, 0, 0, -1}, 0, {0, 1, 2, 4, 3}},
        {"priority -1 at the tail", {0, 0, 0, -1}, -1, {0, 1, 2, 3, 4}},
        {"head of lower priority is not overtaken", {-1}, 1, {0, 1}},
        {"empty queue", {}, -1, {0}},
        {"behind a waiting higher one", {0, 1, -1, -1}, 0, {0, 1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tags restart with each case, so the inserted event's tag equals the number queued before
        // it: 4 after {0, 0, 0, -1}, 0 in the empty queue.
        m_nextTag = 0;
        CGEQueue queue;
        for (int p : c.queued)
            queue.Append(Make(p));
        queue.Insert(Make(c.inserted));
        EXPECT_EQ(Drain(queue), c.order);
    }
}

TEST_F(QueueTest, OwnerReplacementDeletesMatchingWaitingEventsButNotTheHead)
{
    struct Case {
        // Owner 3 deletes the waiting tag 1 but spares the head, tag 0, with the same owner. Owner
        // -1 deletes the waiting -1, 3 and 5 and leaves -2 and -7. Owners -2 and -5 delete
        // nothing, not even a waiting -2.
        int32_t newOwner;
        std::vector<int> remaining;  // tags; the new event has tag 6
    } cases[] = {
        // queued owners by tag: 0:3 (head), 1:3, 2:-1, 3:-2, 4:5, 5:-7
        {3, {0, 2, 3, 4, 5, 6}},     {-1, {0, 3, 5, 6}},         {-2, {0, 1, 2, 3, 4, 5, 6}},
        {-5, {0, 1, 2, 3, 4, 5, 6}}, {9, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newOwner);
        m_nextTag = 0;
        m_deleted.clear();
        CGEQueue queue;
        for (int32_t owner : {3, 3, -1, -2, 5, -7})
            queue.Append(Make(0, owner));
        queue.Insert(Make(0, c.newOwner));
        std::set<int> expectedDeleted;
        for (int tag = 0; tag < 6; ++tag)
            if (std::find(c.remaining.begin(), c.remaining.end(), tag) == c.remaining.end())
                expectedDeleted.insert(tag);
        // Compared before Drain, which deletes the remaining events and would add their tags.
        EXPECT_EQ(m_deleted, expectedDeleted);
        EXPECT_EQ(Drain(queue), c.remaining);
    }
}

TEST_F(QueueTest, HeadOperationsAndOwnership)
{
    CGEQueue queue;
    EXPECT_FALSE(queue.HasEvents());
    EXPECT_EQ(queue.PeekHead(), nullptr);
    EXPECT_EQ(queue.PopHead(), nullptr);

    std::unique_ptr<CGEMMTestInternal> made = Make(-1);
    const CGameEvent* first = made.get();
    queue.Append(std::move(made));
    queue.Append(Make(1));  // Append ignores priority
    queue.Insert(nullptr);  // ignored
    EXPECT_TRUE(queue.HasEvents());
    EXPECT_EQ(queue.PeekHead(), first);
    EXPECT_EQ(queue.PeekHead(), first);
    std::unique_ptr<CGameEvent> taken = queue.PopHead();  // handed to the caller
    EXPECT_EQ(taken.get(), first);
    EXPECT_TRUE(m_deleted.empty());
    taken.reset();
    EXPECT_EQ(m_deleted, std::set<int>{0});

    // A receive queue records a null record as a null entry.
    queue.Append(nullptr);
    queue.Append(Make(0));
    {
        CGEQueue other;
        other.Append(Make(0));
        other.Append(Make(0));
    }
    // Tag 0 was released by the test, 3 and 4 went with the inner queue; 1 and 2 still wait.
    EXPECT_EQ(m_deleted, (std::set<int>{0, 3, 4}));
    std::unique_ptr<CGameEvent> one = queue.PopHead();
    EXPECT_EQ(static_cast<CGEMMTestInternal*>(one.get())->m_tag, 1);
    EXPECT_EQ(queue.PopHead(), nullptr);  // the null entry
    // A null from PopHead alone does not mean an empty queue: tag 2 was still behind the null
    // entry.
    EXPECT_TRUE(queue.HasEvents());
}

TEST_F(QueueTest, DestructorDeletesQueuedEvents)
{
    {
        CGEQueue queue;
        // Gives the priorities -1, 0, 1 and -1, so tag 2 goes in ahead of tag 1.
        for (int i = 0; i < 4; ++i)
            queue.Insert(Make(i % 3 - 1));
    }
    EXPECT_EQ(m_deleted, (std::set<int>{0, 1, 2, 3}));
}

// Several connection threads append and insert while another thread takes events off the
// queue: nothing is lost or doubled, and each producer's events keep their order.
TEST(GEQueueThreads, ProducersAndConsumerShareTheQueue)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    CGEQueue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Tag 4005 is event 5 of producer 2, which the consumer gets back by division.
                // Equal priorities keep Insert at the tail, and owner -2 replaces nothing, so
                // every event must come out.
                auto e = std::make_unique<CGEMMTestInternal>(0, -2, p * kPerProducer + i);
                if (i % 2)
                    queue.Append(std::move(e));
                else
                    queue.Insert(std::move(e));
            }
        });
    }
    std::vector<int> lastSeen(kProducers, -1);
    int taken = 0;
    bool ordered = true;
    std::thread consumer([&] {
        // Counts events instead of stopping at null, since the queue may be empty for a moment
        // while producers still run.
        while (taken < kProducers * kPerProducer) {
            std::unique_ptr<CGameEvent> e = queue.PopHead();
            if (!e) {
                std::this_thread::yield();
                continue;
            }
            int tag = static_cast<CGEMMTestInternal*>(e.get())->m_tag;
            int p = tag / kPerProducer;
            ordered = ordered && tag > lastSeen[p];
            lastSeen[p] = tag;
            ++taken;
        }
    });
    for (auto& t : producers)
        t.join();
    // The consumer writes taken and ordered without a lock; joining it first makes reading them
    // below valid.
    consumer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(taken, kProducers * kPerProducer);
    EXPECT_FALSE(queue.HasEvents());
}
}  // namespace
