#pragma once
// Starting external programs. A program is always started directly with an argument list,
// never through a shell, so no text of a treatment can smuggle in a shell command.

#include <string>
#include <vector>

// Cuts a command line into its words: blanks (spaces and tabs) outside double quotes separate
// words; a double quote starts or ends a quoted stretch, in which blanks belong to the word, and
// is itself dropped. Quoted and unquoted stretches that touch form one word ("a"b gives ab); an
// empty pair of quotes gives an empty word; a quote left open runs to the end of the line.
// No other character is special.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts the program arguments[0] with the arguments and does not wait for it. A program name
// without "/" is looked up in the PATH directories. The program runs in workingDirectory, or in
// this process's current directory when that is empty, with this process's environment and
// standard files; it inherits no other open file and no blocked or ignored signal. The program
// is detached: nothing has to wait for its end. False when it could not be started (no
// arguments, program not found or not executable, working directory missing), with the
// system's error number in osError.
bool StartDetachedProcess(const std::vector<std::string>& arguments,
                          const std::string& workingDirectory, int* osError = nullptr);
