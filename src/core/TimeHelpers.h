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
std::string FormatDateStamp(int64_t time);
// "%02d%02d%02d_%02d%02d": year modulo 100, month, day, hour and minute in local time (the
// session name, YYMMDD_HHMM).
std::string FormatTimeStamp(int64_t time);
// When the time cannot be converted to local time, the two stamps behave by the phase of the
// program: during start-up they show "Error in getting time. Check your system time." and end
// the process with exit code 1; once start-up has finished they write 0 for year, month and day
// and -1 for hour and minute, so a running session is never ended by them.

// Marks the end (true) of the program's start-up; false returns to start-up (tests).
void SetStartUpFinished(bool finished);
bool IsStartUpFinished();
