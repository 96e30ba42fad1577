/*
 * Reads the system clocks and breaks calendar time into local fields. Both local-time functions go
 * through Convert, which fills the caller's struct only after localtime_r has succeeded.
 */
#include "platform/Clock.h"

#include <ctime>
#include <limits>

namespace {
bool Convert(int64_t timeSeconds, int millisecond, CLocalTime& local)
{
    // Where time_t is narrower than 64 bits, the cast below would turn an out-of-range moment into
    // a different one.
    if constexpr (sizeof(time_t) < sizeof(int64_t)) {
        if (timeSeconds < std::numeric_limits<time_t>::min() ||
            timeSeconds > std::numeric_limits<time_t>::max())
            return false;
    }
    time_t t = time_t(timeSeconds);
    // localtime_r need not read the time zone again; tzset makes a changed zone count.
    ::tzset();
    struct tm tm;
    if (!::localtime_r(&t, &tm))
        return false;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    local.millisecond = millisecond;
    // tm_gmtoff counts seconds east of UTC, hence the minus sign: 19800 (five and a half hours
    // ahead) gives -330.
    local.biasMinutes = int(-tm.tm_gmtoff / 60);
    return true;
}
}  // namespace

int64_t GetMonotonicMilliseconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t GetCurrentTimeSeconds() { return int64_t(std::time(nullptr)); }

bool ToLocalTime(int64_t timeSeconds, CLocalTime& local) { return Convert(timeSeconds, 0, local); }

bool GetCurrentLocalTime(CLocalTime& local)
{
    struct timespec ts;
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return false;
    return Convert(int64_t(ts.tv_sec), int(ts.tv_nsec / 1000000), local);
}
