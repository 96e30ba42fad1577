#pragma once
// The server with windows: the process entry's path when there is a display. Makes the Qt
// application, the Qt event loop, the message, file and feedback seams (under Qt's offscreen
// platform nobody can answer a box: messages and questions go to standard error), the
// application object with its start-up, and the main frame; runs until the frame closes through
// the quit path. Returns the process's exit code; a start-up that fails, or that a quit signal
// stops, ends the process itself (EndProcess, process/StartUp.h).

#include <string>
#include <vector>

class CMainFrame;
class CSrvrApp;

int RunWithWindows(int& argc, char** argv, const std::vector<std::string>& arguments);

// The documents of the command line, after start-up, in the frame: those named after the
// options (opened, not started), then the treatment of /TREATMENT (a stored document, or a text
// that is imported) or else a new empty treatment. The /TREATMENT treatment is started as the
// last step of start-up, as without windows: with the clients there are (none yet), so one that
// needs no subjects runs and any other says why it cannot and stays open.
void OpenStartDocuments(CSrvrApp& app, CMainFrame& frame);
