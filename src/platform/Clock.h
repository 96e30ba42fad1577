#pragma once
// The clocks of the computer: calendar time (seconds since 1970-01-01 00:00 UTC), its local
// calendar fields, and a monotonic millisecond clock for timers.

#include <cstdint>

// Local calendar fields of a moment.
struct CLocalTime {
    int year = 0;         // e.g. 2024
    int month = 0;        // 1-12
    int day = 0;          // 1-31
    int hour = 0;         // 0-23
    int minute = 0;       // 0-59
    int second = 0;       // 0-60
    int millisecond = 0;  // 0-999
    // UTC minus local time in minutes, daylight saving included (-60 in Central European
    // winter time, 300 on the US east coast in winter).
    int biasMinutes = 0;
};

// Milliseconds from an arbitrary fixed start; never goes backwards and never wraps.
int64_t GetMonotonicMilliseconds();

// The current calendar time in whole seconds since 1970-01-01 00:00 UTC.
int64_t GetCurrentTimeSeconds();

// The local calendar fields of a calendar time (millisecond 0). False when the system cannot
// convert it (for example a year out of range); the fields are then untouched.
bool ToLocalTime(int64_t timeSeconds, CLocalTime& local);

// The current local time with its milliseconds. False when the system cannot give it.
bool GetCurrentLocalTime(CLocalTime& local);
