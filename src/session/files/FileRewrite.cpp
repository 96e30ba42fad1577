#include "session/files/FileRewrite.h"

#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

#include <cerrno>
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

}  // namespace

std::string StagingPathOf(const std::string& path) { return path + ".new"; }

bool StageRewrittenFile(const std::string& path, const std::function<void(CStdioFile&)>& write,
                        unsigned openFlags, int* osError)
{
    const std::string staging = StagingPathOf(path);
    try {
        CStdioFile file(staging, CStdioFile::modeCreate | CStdioFile::modeWrite | openFlags);
        write(file);
        file.Sync();
        file.Close();
    } catch (const std::exception& e) {
        const auto* fileError = dynamic_cast<const CFileException*>(&e);
        if (osError)
            *osError = fileError && fileError->m_lOsError != 0 ? fileError->m_lOsError : EIO;
        RemoveFile(staging);
        return false;
    }
    return true;
}

bool InstallRewrittenFile(const std::string& path, const std::string& previousPath, int* osError)
{
    const std::string staging = StagingPathOf(path);
    if (PathExists(staging)) {
        // The previous copy becomes a second name of the file as it stands: at no moment is the
        // file itself missing. Without a file yet there is no previous copy to keep either.
        if (PathExists(path)) {
            RemoveFile(previousPath);
            LinkPath(path, previousPath);
        }
        if (!RenameFile(staging, path, osError))
            return false;
    }
    return SyncDirectoryOf(path, osError);
}

bool RewriteFileKeepingPrevious(const std::string& path, const std::string& previousPath,
                                const std::function<void(CStdioFile&)>& write, unsigned openFlags)
{
    return StageRewrittenFile(path, write, openFlags) && InstallRewrittenFile(path, previousPath);
}

bool ReplaceFileWhole(const std::string& path, const std::function<void(CStdioFile&)>& write,
                      unsigned openFlags)
{
    if (!StageRewrittenFile(path, write, openFlags))
        return false;
    if (!RenameFile(StagingPathOf(path), path)) {
        RemoveFile(StagingPathOf(path));
        return false;
    }
    return SyncDirectoryOf(path);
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
