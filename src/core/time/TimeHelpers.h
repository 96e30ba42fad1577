#pragma once
// Date and time texts in the local time of the computer.

#include <cstdint>
#include <string>

struct CLocalTime;

// The current local time as "2024-03-07T14:05:09.042+01:00" (FormatIso8601). The text is left
// as it was when the system cannot give the time.
void GetLocalTimeIso8601(std::string& text);

// "%04d-%02d-%02dT%02d:%02d:%02d" of the fields, "." and the milliseconds as three digits, then
// the offset from UTC as sign, hours and minutes: a bias of -60 gives +01:00, 0 gives +00:00,
// 300 gives -05:00, -330 gives +05:30, 30 gives -00:30.
std::string FormatIso8601(const CLocalTime& local);

// "%02d%02d%02d": year modulo 100, month and day of the time (seconds since 1970 UTC) in local
// time.
std::string FormatDateStamp(int64_t time, bool* converted = nullptr);
// "%02d%02d%02d_%02d%02d": year modulo 100, month, day, hour and minute in local time (the
// session name, YYMMDD_HHMM).
std::string FormatTimeStamp(int64_t time, bool* converted = nullptr);
// When the time cannot be converted to local time, the two stamps have 0 for year, month and day
// and -1 for hour and minute, and *converted (when given) is set to false, otherwise to true. The
// caller decides what the failure means: start-up ends the program with kTimeErrorMessage
// (process/StartUp.h); a running session goes on with the stamp.
constexpr const char* kTimeErrorMessage = "Error in getting time. Check your system time.";

// Marks the end (true) of the program's start-up; false returns to start-up (tests).
void SetStartUpFinished(bool finished);
bool IsStartUpFinished();
