#pragma once
// The decisions of the program's start-up. The helpers of the model report a failure to their
// caller and go on; start-up decides which failures keep the program from running at all.

#include <cstdint>
#include <string>
#include <vector>

class CSrvrApp;

// The date and time stamps (FormatDateStamp, FormatTimeStamp) as start-up takes them: when the
// computer cannot convert the time to local time, kTimeErrorMessage is shown and the process
// ends with exit code 1.
std::string StartUpDateStamp(int64_t time);
std::string StartUpTimeStamp(int64_t time);

// The application's start-up (CSrvrApp::InitInstance) with the stamps of the present moment,
// as the program runs it with or without windows. True when the session runs; false when the
// process must end with exit code 1 (after ExitInstance, when start-up failed rather than ended
// the process). A session info file named by /RESTORE is restored at its end; a restore that
// fails (shown) ends the process in the same way.
bool RunStartUp(CSrvrApp& app, const std::vector<std::string>& arguments);
