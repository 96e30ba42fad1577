#pragma once
// The times of the scheduler of launched treatments: texts of attime() options turned into
// seconds since 1970-01-01 00:00 UTC, read in the computer's local time. Each function has a
// form that takes the current time, so that callers and tests can fix "now".

#include <cstdint>
#include <string>

// A scheduler time: "+[[[days:]hours:]minutes:]seconds" from now, or
// "[[[year-]month-]day]T" followed by "hours[:minutes[:seconds]]" in local time, where missing
// date parts are taken from today's local date and missing minutes and seconds are 0. The
// year must be at least 1970, month 1-12, day 1-31 (a day past the month's end rolls over),
// hours 0-23, minutes and seconds 0-59. False for any other text, and for a date the runtime
// cannot represent; time is left unchanged then.
bool ParseScheduleTime(const std::string& text, std::int64_t& time);
bool ParseScheduleTime(const std::string& text, std::int64_t& time, std::int64_t now);

// The "+" form without its "+": one to four numbers separated by ":", counted from the right
// as seconds, minutes, hours and days, added to now.
bool ParseRelativeTime(const std::string& text, std::int64_t& time);
bool ParseRelativeTime(const std::string& text, std::int64_t& time, std::int64_t now);

// True when the time is not later than now.
bool IsTimeReached(std::int64_t time);
bool IsTimeReached(std::int64_t time, std::int64_t now);
