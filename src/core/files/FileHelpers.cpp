/*
 * Turns relative paths into full ones by working on the text alone, and answers questions about
 * directories through the platform's file calls. Links in a path are therefore not resolved. The
 * writability test does change the disk for a moment, since it creates a real file. The functions
 * share no state.
 */
#include "core/files/FileHelpers.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"

#include <algorithm>
#include <cerrno>
#include <climits>

bool MakeAbsolutePath(const std::string& base, const std::string& path, std::string& result)
{
    if (path.empty())
        throw CInvalidArgException();
    if (IsAbsolutePath(path)) {
        result = path;
        return true;
    }
    // The base without a trailing "/": the root is the empty text.
    result = base;
    // The result is overwritten before the path is read, so a caller must not pass one string as
    // both.
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    // Base "/a/b/" with "../c": the base is cut to "/a/b", ".." leaves "/a", and "c" gives "/a/c".
    for (size_t begin = 0; begin < path.size();) {
        // Without a further "/", find gives npos; the minimum ends the last part at the path's
        // end.
        size_t end = std::min(path.find('/', begin), path.size());
        std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            size_t slash = result.rfind('/');
            if (slash == std::string::npos)
                return false;
            result.erase(slash);
        } else if (part != ".") {
            result += '/';
            result += part;
        }
        begin = end + 1;
    }
    if (result.empty())
        result.assign(1, '/');
    return true;
}

bool DirectoryExists(const std::string& path) { return IsDirectory(path); }

bool IsDirectoryWritable(const std::string& path)
{
    if (!IsDirectory(path))
        return false;
    for (int n = 1; n < INT_MAX; ++n) {
        std::string probe = JoinPath(path, StrFormat("@%d.XXX", n));
        if (PathExists(probe))
            continue;
        // Starts at 0, so a failure that sets no code also ends the search.
        int error = 0;
        if (CreateNewFile(probe, &error)) {
            RemoveFile(probe);
            return true;
        }
        // Only a name taken since the test above sends us on to the next one.
        if (error != EEXIST)
            return false;
    }
    return false;
}

void AddSortedString(std::vector<std::string>& array, const std::string& text)
{
    // std::string compares its characters as unsigned char.
    array.insert(std::upper_bound(array.begin(), array.end(), text), text);
}

void RemoveFileQuietly(const std::string& path) { RemoveFile(path); }

void RenameFileQuietly(const std::string& oldPath, const std::string& newPath)
{
    RenameFile(oldPath, newPath);
}
