#pragma once
// A program for the tests of starting programs: a shell script that records where it ran, its
// arguments and some of its state into "args.txt" next to itself. It writes a temporary file
// and renames it, so the record appears complete or not at all.

#include "TempDir.h"
#include "platform/FileSystem.h"

#include <chrono>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

inline void WriteRecorderScript(const CTempDir& dir, const std::string& name)
{
    dir.Write(name,
              "#!/bin/sh\n"
              "# Read with builtins only, before the shell forks (it blocks signals around fork).\n"
              "while read -r key value; do\n"
              "  if [ \"$key\" = SigBlk: ]; then blocked=$value; fi\n"
              "done < /proc/$$/status\n"
              "out=\"$(dirname \"$0\")/args.txt\"\n"
              "{\n"
              "  pwd -P\n"
              "  if [ -e /proc/$$/fd/77 ]; then echo open; else echo closed; fi\n"
              "  echo \"$blocked\"\n"
              "  echo \"$#\"\n"
              "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
              "} > \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(dir.File(name).c_str(), 0755);
}

struct CRecordedRun {
    std::string directory;
    std::string descriptor77;
    std::string blockedSignals;
    std::vector<std::string> arguments;
};

// Waits for the record of the started script (the program runs on its own); false when none
// appears within a generous bound or the record is malformed.
inline bool WaitForRecord(const CTempDir& dir, CRecordedRun& run)
{
    for (int i = 0; i < 3000 && !PathExists(dir.File("args.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!PathExists(dir.File("args.txt")))
        return false;
    std::istringstream in(dir.Read("args.txt"));
    std::string count;
    if (!std::getline(in, run.directory) || !std::getline(in, run.descriptor77) ||
        !std::getline(in, run.blockedSignals) || !std::getline(in, count))
        return false;
    run.arguments.clear();
    for (std::string line; std::getline(in, line);)
        run.arguments.push_back(line);
    return std::to_string(run.arguments.size()) == count;
}
