#pragma once
// The server with windows: the process entry's path when there is a display. Makes the Qt
// application, the Qt event loop, the message, file and feedback seams (under Qt's offscreen
// platform nobody can answer a box: messages and questions go to standard error), the
// application object with its start-up, and the main frame; runs until the frame closes through
// the quit path. Returns the process's exit code.

#include <string>
#include <vector>

int RunWithWindows(int& argc, char** argv, const std::vector<std::string>& arguments);
