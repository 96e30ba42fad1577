/*
 * Checks how messages and questions reach the user, with a recording UI in place of a real one. A
 * CRecordingMessageUi is installed through a CScopedMessageUi, keeps what was shown and asked, and
 * gives the answers queued beforehand. While a CMessageCollector is active it takes messages and
 * questions first, and Flush passes the messages outwards. The other tests cover the scaling of
 * the message box, the texts of EEXApp and, in debug builds, the rule that messages come from the
 * event loop's thread.
 */
#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "platform/EventLoop.h"
#include "platform/LoopThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(Message, CollectorJoinsNewestFirstAndNests)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    {
        CMessageCollector outer;
        ShowMessage("outer");
        {
            CMessageCollector inner;
            ShowMessage("first");
            ShowMessage("second");
            ShowMessage("third");
            EXPECT_EQ(inner.GetMessages(), "third: second: first");
            // A collected question is answered with true at once, and a later one replaces it.
            // Neither reaches the UI, as the empty m_asked at the end shows.
            EXPECT_TRUE(AskQuestion("q1", "A", "B"));
            EXPECT_TRUE(AskQuestion("q2", "A", "B"));
            EXPECT_EQ(inner.GetQuestion(), "q2");
            // Flush moves the texts to the enclosing collector, not to the UI, and they go in
            // front of the older "outer".
            inner.Flush();
        }
        EXPECT_EQ(CMessageCollector::Active(), &outer);
        EXPECT_EQ(outer.GetMessages(), "third: second: first: outer");
        EXPECT_EQ(outer.GetQuestion(), "");  // the inner question is not handed on
        outer.Flush();
    }
    EXPECT_EQ(CMessageCollector::Active(), nullptr);
    ASSERT_EQ(ui.m_shown.size(), 1u);
    EXPECT_EQ(ui.m_shown[0], "third: second: first: outer");
    EXPECT_TRUE(ui.m_asked.empty());
}

TEST(Message, AskCollectedQuestion)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    {
        CMessageCollector c;
        EXPECT_FALSE(c.AskCollectedQuestion());
        ShowMessage("m");
        // A message without a question counts as consent, so nothing is asked. This collector ends
        // without Flush, and "m" is never shown.
        EXPECT_TRUE(c.AskCollectedQuestion());
    }
    {
        CMessageCollector c;
        AskQuestion("Go on?", "Yes", "No");
        ui.QueueAnswer(false);
        EXPECT_FALSE(c.AskCollectedQuestion());
        // An empty collector shows nothing.
        c.Flush();
    }
    EXPECT_TRUE(ui.m_shown.empty());
    EXPECT_EQ(ui.m_asked, std::vector<std::string>{"Go on?"});
}

TEST(Message, AskStringLeavesAnswerOnCancel)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    std::string answer = "keep";
    ui.QueueCancel();
    EXPECT_FALSE(AskStringWithDefault("Name?", answer));
    EXPECT_EQ(answer, "keep");
    ui.QueueString("new");
    EXPECT_TRUE(AskString("Name?", answer));
    EXPECT_EQ(answer, "new");
}

TEST(Message, MessageBoxScalesWithTableFont)
{
    CMessageBoxLayout same = ComputeMessageBoxLayout(12, 1.0, 400, 300);
    EXPECT_EQ(same.pointTenths, 120);
    EXPECT_EQ(same.width, 400);
    EXPECT_EQ(same.height, 300);
    EXPECT_EQ(same.textX, 8);

    // The factor is 18 / 12 = 1.5: the width 400 becomes 600, the height 300 becomes 450 and the
    // text offset 8 becomes 12.
    CMessageBoxLayout big = ComputeMessageBoxLayout(18, 1.0, 400, 300);
    EXPECT_EQ(big.pointTenths, 180);
    EXPECT_EQ(big.width, 600);
    EXPECT_EQ(big.height, 450);
    EXPECT_EQ(big.textX, 12);
    EXPECT_EQ(big.buttonHeight, 60);
    EXPECT_EQ(big.okX, 12 + 450);
    EXPECT_EQ(big.cancelY, 60 + 36);
}

TEST(AppMessages, TextsAndFormats)
{
    EEXApp app;
    app.SetLanguage(0);  // English; a new application starts in German
    EXPECT_EQ(app.GetMessage(10), "Yes");
    EXPECT_EQ(app.GetMessage(2009), "You are  making losses. Do you want to continue?");
    EXPECT_EQ(app.GetMessage(99999), "ERROR: MISSING STRING");
    std::string text;
    app.FormatMessage1(text, 2, "Price");
    EXPECT_EQ(text, "In field \"Price\" you must enter a NUMBER.");
    app.SetMessageText(10, "Oui");
    EXPECT_EQ(app.GetMessage(10), "Oui");
    // A stray format in a text never reads a missing argument.
    app.SetMessageText(500, "%s and %d %s");
    // The single argument fills the first "%s"; "%d" is no placeholder and is copied, and the
    // second "%s" stays for want of an argument.
    app.FormatMessage1(text, 500, "a");
    EXPECT_EQ(text, "a and %d %s");
}

#ifndef NDEBUG
TEST(MessageDeathTest, MessagesOffTheLoopsThreadEndTheProcessInDebugBuilds)
{
    // The "threadsafe" style runs the dying statement in a freshly started process, which suits
    // statements that create threads. What it does there leaves this process's ui untouched, so
    // m_shown ends up with the last message alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const auto offTheLoopsThread = [](auto call) {
        CManualEventLoop loop;
        const CLoopThreadScope loopThread(loop);
        std::thread other(call);
        other.join();
    };
    EXPECT_DEATH(offTheLoopsThread([] { ShowMessage("x"); }),
                 "ShowMessage called off the event loop's thread");
    EXPECT_DEATH(offTheLoopsThread([] { AskQuestion("q", "A", "B"); }),
                 "AskQuestion called off the event loop's thread");
    // On the loop's thread the message goes through.
    {
        CManualEventLoop loop;
        const CLoopThreadScope loopThread(loop);
        ShowMessage("on the loop's thread");
    }
    EXPECT_EQ(ui.m_shown, std::vector<std::string>{"on the loop's thread"});
}
#endif
