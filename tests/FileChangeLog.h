#pragma once
// The changes of files that some work makes inside a folder, as the file hook logs them
// (platform/FileChanges.h: VX_FILE_CHANGES_LOG and VX_CRASH_FOLDER, set for the time of the
// work): one "kind<TAB>name" for each, in order, the name taken relative to the folder ("." for
// the folder itself, whose sync the hook logs as "<folder>/.").

#include "platform/FileChanges.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline std::vector<std::string> RecordFileChanges(const std::string& folder,
                                                  const std::function<void()>& work)
{
    // Beside the folder, outside it.
    const std::string log = folder + ".changes";
    std::remove(log.c_str());
    ::setenv("VX_FILE_CHANGES_LOG", log.c_str(), 1);
    ::setenv("VX_CRASH_FOLDER", folder.c_str(), 1);
    ResetFileChangeHook();
    work();
    ::unsetenv("VX_FILE_CHANGES_LOG");
    ::unsetenv("VX_CRASH_FOLDER");
    ResetFileChangeHook();
    std::vector<std::string> changes;
    std::ifstream in(log);
    const std::string prefix = folder + "/";
    for (std::string line; std::getline(in, line);) {
        // "N<TAB>kind<TAB>path"
        const size_t kind = line.find('\t') + 1;
        const size_t path = line.find('\t', kind) + 1;
        std::string name = line.substr(path);
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, prefix.size());
        changes.push_back(line.substr(kind, path - kind) + name);
    }
    std::remove(log.c_str());
    return changes;
}

// The changes of the names given, in order, with a run of equal ones (the writes of one file)
// kept once.
inline std::vector<std::string> ChangesOf(const std::vector<std::string>& changes,
                                          const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (const std::string& change : changes) {
        const std::string name = change.substr(change.find('\t') + 1);
        bool wanted = false;
        for (const std::string& n : names)
            wanted = wanted || n == name;
        if (wanted && (kept.empty() || kept.back() != change))
            kept.push_back(change);
    }
    return kept;
}
