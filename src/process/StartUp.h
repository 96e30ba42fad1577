#pragma once
// The decisions of the program's start-up. The helpers of the model report a failure to their
// caller and go on; start-up decides which failures keep the program from running at all.

#include <cstdint>
#include <string>

// The date and time stamps (FormatDateStamp, FormatTimeStamp) as start-up takes them: when the
// computer cannot convert the time to local time, kTimeErrorMessage is shown and the process
// ends with exit code 1.
std::string StartUpDateStamp(int64_t time);
std::string StartUpTimeStamp(int64_t time);
