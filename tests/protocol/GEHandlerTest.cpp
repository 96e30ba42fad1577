#include "ProtocolTestEvents.h"

#include "protocol/GEHandler.h"
#include "protocol/GEQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// A handler that sees every event first and records what it handles.
class CRecordingHandler : public CGEHandler {
public:
    void HandleEvent(CGameEvent* event) override
    {
        m_seen.push_back(event->GetRuntimeClass()->m_lpszClassName);
        CGEHandler::HandleEvent(event);
    }
    std::vector<std::string> m_seen;
};

class HandlerTest : public ::testing::Test {
protected:
    std::unique_ptr<CGEMMTestInternal> Make(int tag, int priority = 0, int32_t owner = -2)
    {
        auto e = std::make_unique<CGEMMTestInternal>(priority, owner, tag);
        e->m_onDelete = [this](int t) { m_deleted.insert(t); };
        e->m_onDispatch = [this](CGEHandler& h, CGEMMTestInternal& self) {
            EXPECT_EQ(&h, &m_handler);
            m_log.push_back("begin " + std::to_string(self.m_tag));
            if (m_during)
                m_during(self);
            m_log.push_back("end " + std::to_string(self.m_tag));
        };
        return e;
    }
    CRecordingHandler m_handler;
    std::vector<std::string> m_log;
    std::set<int> m_deleted;
    std::function<void(CGEMMTestInternal&)> m_during;
};

TEST_F(HandlerTest, IdleHandlerHandlesThePostedEventAtOnce)
{
    EXPECT_EQ(m_handler.m_queue, nullptr);
    m_handler.PostEvent(Make(1));
    EXPECT_EQ(m_log, (std::vector<std::string>{"begin 1", "end 1"}));
    EXPECT_EQ(m_deleted, std::set<int>{1});
    ASSERT_NE(m_handler.m_queue, nullptr);
    EXPECT_FALSE(m_handler.m_queue->HasEvents());
    m_handler.PostEvent(nullptr);  // nothing to handle
    EXPECT_EQ(m_handler.m_seen.size(), 1u);
}

// Events posted during a handling wait for it to end, then come in queue order; an owner key
// can replace a waiting event but not the one being handled.
TEST_F(HandlerTest, EventsPostedWhileHandlingWaitTheirTurn)
{
    m_during = [this](CGEMMTestInternal& self) {
        if (self.m_tag != 1)
            return;
        m_handler.PostEvent(Make(2, -1));
        m_handler.PostEvent(Make(3, 0, 5));
        m_handler.PostEvent(Make(4, 1));
        m_handler.PostEvent(Make(5, 0, 5));   // replaces 3
        m_handler.PostEvent(Make(6, 0, -1));  // replaces 5
        EXPECT_TRUE(m_deleted.count(3));
        EXPECT_FALSE(m_deleted.count(1));
    };
    m_handler.PostEvent(Make(1, -1, 5));
    EXPECT_EQ(m_log, (std::vector<std::string>{"begin 1", "end 1", "begin 4", "end 4", "begin 6",
                                               "end 6", "begin 2", "end 2"}));
    EXPECT_EQ(m_deleted, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(m_handler.m_queue->HasEvents());
}

// The base, a server-to-client message and any class without an operation are dropped.
TEST_F(HandlerTest, EventsWithoutHandlingAreDroppedWithoutEffect)
{
    m_handler.PostEvent(std::make_unique<CGameEvent>());
    m_handler.PostEvent(std::make_unique<CGEMSTestOutput>());
    m_handler.PostEvent(std::make_unique<CGESMTestInput>());
    EXPECT_EQ(m_handler.m_seen,
              (std::vector<std::string>{"CGameEvent", "CGEMSTestOutput", "CGESMTestInput"}));
    EXPECT_FALSE(m_handler.m_queue->HasEvents());
}

// A failing handling must not leave its event at the head: the rest is still handled, the
// failure reaches the poster, and the handler keeps working afterwards.
TEST_F(HandlerTest, FailingHandlingLeavesTheQueueUsable)
{
    m_during = [this](CGEMMTestInternal& self) {
        if (self.m_tag == 1) {
            m_handler.PostEvent(Make(2));
            throw std::runtime_error("handling failed");
        }
    };
    EXPECT_THROW(m_handler.PostEvent(Make(1)), std::runtime_error);
    EXPECT_EQ(m_log, (std::vector<std::string>{"begin 1", "begin 2", "end 2"}));
    EXPECT_EQ(m_deleted, (std::set<int>{1, 2}));
    EXPECT_FALSE(m_handler.m_queue->HasEvents());
    m_handler.PostEvent(Make(3));
    EXPECT_TRUE(m_deleted.count(3));
}

TEST_F(HandlerTest, DestroyingTheHandlerDeletesWaitingEvents)
{
    {
        CGEHandler handler;
        handler.m_queue = std::make_unique<CGEQueue>();
        handler.m_queue->Append(Make(1));
        handler.m_queue->Append(Make(2));
    }
    EXPECT_EQ(m_deleted, (std::set<int>{1, 2}));
}
}  // namespace
