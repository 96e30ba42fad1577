/*
 * Pins the texts of shared string constants and the behaviour of the shared parser lock. The name
 * tests compare constants with literals, so a changed letter, case or blank fails here. The lock
 * test takes g_parserLock twice in one thread and then tries it from a second.
 */
#include "core/text/GlobalNames.h"

#include "platform/Format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(GlobalNames, TextsThatAreEasyToGetWrong)
{
    struct Case {
        const std::string& constant;
        const char* text;
    };
    const Case cases[] = {
        {g_tableSessionGlobals, "sessionglobals"},
        {g_tableSession, "session"},
        {g_startMethodNone, ""},
        {g_varParticipationID, "ParticipationID"},
        {g_varTreatmentID, "TreatmentID"},
        {g_varShowUpFeeInvested, "ShowUpFeeInvested"},
        {g_fieldAdress, "adress"},
        {g_fieldMoreExperiments, "moreExperiments"},
        {g_tab, "\t"},
        {g_newline, "\n"},
        {g_markedFieldName, "__"},
        {g_addressFileMark, "\"@@\""},
        {g_endMarker, "<<  end"},
        {g_citationBanner, "***** "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.constant, c.text);
    // The length is a constant of its own beside the banner, so both are checked: five asterisks
    // and a blank make 6.
    EXPECT_EQ(g_citationBannerLength, 6);
    EXPECT_EQ(size_t(g_citationBannerLength), g_citationBanner.size());
}

TEST(GlobalNames, NamesCompareCaseSensitively)
{
    EXPECT_NE(std::string("Globals"), g_tableGlobals);
    EXPECT_EQ(std::string("globals"), g_tableGlobals);
}

TEST(GlobalNames, ErrorParamFormatNumbersTheVariables)
{
    EXPECT_EQ(StrFormat(g_varErrorParamFormat.c_str(), 1), "ErrorParam1");
    EXPECT_EQ(StrFormat(g_varErrorParamFormat.c_str(), 12), "ErrorParam12");
}

TEST(GlobalNames, ParserLockIsReentrantAndExcludesOtherThreads)
{
    std::lock_guard<std::recursive_mutex> outer(g_parserLock);
    {
        std::lock_guard<std::recursive_mutex> inner(g_parserLock);  // same thread: enters again
    }
    // Starts as true so that the test fails if the thread never stores its result.
    std::atomic<bool> otherGotIt{true};
    // The attempt needs its own thread, because try_lock on a recursive mutex succeeds for the
    // thread that already owns it.
    std::thread other([&] {
        otherGotIt = g_parserLock.try_lock();
        if (otherGotIt)
            g_parserLock.unlock();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
}
