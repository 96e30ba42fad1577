#include "session/files/FileRewrite.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

#include <exception>
#include <fstream>

namespace {

// The file's size and whether its last byte is a line feed; false when it cannot be read.
bool InspectEnd(const std::string& path, std::streamoff& size, bool& endsWithLineFeed)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    size = in.tellg();
    endsWithLineFeed = false;
    if (size > 0) {
        char last = 0;
        in.seekg(size - 1);
        in.get(last);
        endsWithLineFeed = last == '\n';
    }
    return true;
}

} // namespace

bool RewriteFileKeepingPrevious(const std::string& path, const std::string& previousPath,
                                const std::function<void(CStdioFile&)>& write,
                                unsigned openFlags)
{
    const std::string temporary = path + ".new";
    try {
        CStdioFile file(temporary, CStdioFile::modeCreate | CStdioFile::modeWrite | openFlags);
        write(file);
        file.Close();
    } catch (const std::exception&) {
        RemoveFile(temporary);
        return false;
    }
    // Fails when there is no file yet: then there is no previous copy to keep either.
    RenameFile(path, previousPath);
    return RenameFile(temporary, path);
}

std::string ChooseCompleteTextFile(const std::string& path, const std::string& previousPath)
{
    std::streamoff size = 0;
    bool complete = false;
    std::streamoff previousSize = 0;
    bool previousComplete = false;
    if (!InspectEnd(previousPath, previousSize, previousComplete))
        return path;
    if (!InspectEnd(path, size, complete))
        return previousPath;
    if (size == 0)
        return previousSize == 0 ? path : previousPath;
    return complete ? path : previousPath;
}
