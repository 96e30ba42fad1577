/*
 * Turns a schedule text into seconds since 1970 and compares such times with the present. A
 * leading "+" sends the text to ParseRelativeTime; otherwise the date and clock parts are split
 * into numbers, checked and converted by mktime. The forms without a now argument read the system
 * clock and call the forms that take one.
 */
#include "core/time/ScheduleTime.h"

#include "core/text/NumberText.h"

#include <cerrno>
#include <ctime>
#include <vector>

namespace {
std::int64_t Now() { return std::int64_t(std::time(nullptr)); }
}  // namespace

bool ParseScheduleTime(const std::string& text, std::int64_t& time)
{
    return ParseScheduleTime(text, time, Now());
}

bool ParseScheduleTime(const std::string& text, std::int64_t& time, std::int64_t now)
{
    if (!text.empty() && text[0] == '+')
        return ParseRelativeTime(text.substr(1), time, now);

    std::string datePart, timePart;
    // Without a "T" the whole text is the clock, and the empty datePart passes SplitNumbers with
    // no numbers.
    size_t t = text.find('T');
    if (t == std::string::npos) {
        timePart = text;
    } else {
        datePart = text.substr(0, t);
        timePart = text.substr(t + 1);
    }

    std::vector<std::int32_t> date;
    if (!SplitNumbers(datePart, '-', date) || date.size() > 3)
        return false;
    // Missing date parts come from today's local date, or are 0 when it can't be had.
    long long year = 0, month = 0, day = 0;
    std::time_t nowTime = std::time_t(now);
    std::tm today{};
    if (localtime_r(&nowTime, &today)) {
        year = today.tm_year + 1900LL;
        month = today.tm_mon + 1;
        day = today.tm_mday;
    }
    // Parts are taken from the right: "12-24" sets day 24 and month 12 and leaves the year of
    // today.
    size_t n = date.size();
    if (n >= 1)
        day = date[n - 1];
    if (n >= 2)
        month = date[n - 2];
    if (n >= 3)
        year = date[n - 3];

    std::vector<std::int32_t> clock;
    if (!SplitNumbers(timePart, ':', clock) || clock.empty() || clock.size() > 3)
        return false;
    int hours = clock[0];
    int minutes = clock.size() >= 2 ? clock[1] : 0;
    int seconds = clock.size() >= 3 ? clock[2] : 0;

    // These checks must come before mktime, which normalises fields out of range instead of
    // refusing them. A year left at 0 fails here too.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hours < 0 || hours > 23 ||
        minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return false;

    std::tm local{};
    local.tm_year = int(year - 1900);
    local.tm_mon = int(month - 1);
    local.tm_mday = int(day);
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = seconds;
    local.tm_isdst = -1;  // the runtime decides whether daylight saving time is in force
    // The result -1 is also a valid time, such as 00:59:59 on 1970-01-01 one hour east of UTC.
    // Only errno, cleared beforehand, tells it from a failure.
    errno = 0;
    std::time_t result = std::mktime(&local);
    if (result == std::time_t(-1) && errno != 0)
        return false;
    time = std::int64_t(result);
    return true;
}

bool ParseRelativeTime(const std::string& text, std::int64_t& time)
{
    return ParseRelativeTime(text, time, Now());
}

bool ParseRelativeTime(const std::string& text, std::int64_t& time, std::int64_t now)
{
    std::vector<std::int32_t> numbers;
    if (!SplitNumbers(text, ':', numbers) || numbers.empty() || numbers.size() > 4)
        return false;
    static const std::int64_t kUnits[4] = {1, 60, 3600, 86400};
    std::int64_t offset = 0;
    // The last number gets the unit 1, so "1:2:3" adds 3 + 120 + 3600 = 3723 seconds. The numbers
    // have no upper limit of their own: "90:0" is 5400 seconds.
    for (size_t i = 0; i < numbers.size(); ++i)
        offset += kUnits[i] * numbers[numbers.size() - 1 - i];
    time = now + offset;
    return true;
}

bool IsTimeReached(std::int64_t time) { return IsTimeReached(time, Now()); }

bool IsTimeReached(std::int64_t time, std::int64_t now) { return time <= now; }
