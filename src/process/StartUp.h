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
// fails (shown) or that a quit signal stopped (CSrvrApp::RequestStartUpStop) ends the process in
// the same way, and so does a quit signal during the start-up of a session that restores
// nothing (kStartUpStoppedMessage, as FinishStartUp).
bool RunStartUp(CSrvrApp& app, const std::vector<std::string>& arguments);

// The end of start-up, once the /TREATMENT treatment has started (CSrvrApp::RunStartUpTreatment):
// true when the session runs, and a quit signal takes the quit path from here on. False when a
// quit signal stopped the start-up of a session that restores nothing: it is told
// (kStartUpStoppedMessage), what the stopped start broke off is not written, the files the
// session had written are removed (ExitInstance, RemoveSessionFiles), and the process must end
// with exit code 1. The signal's quit, posted to the loop, never runs.
bool FinishStartUp(CSrvrApp& app);

// Ends the process at once with the exit code, its standard output and error flushed, once the
// session's files are closed or taken away: what the process still holds (the connections, the
// tables, the treatments, the windows) writes nothing any more, and the system takes it back at
// once, where destroying it object by object keeps a session of thousands of clients (or a
// restore of one that was stopped) going for another second or two.
[[noreturn]] void EndProcess(int exitCode);

// "%s" the session's name.
constexpr const char* kStartUpStoppedMessage =
    "The start of session %s is stopped: the files it had written are removed.";
