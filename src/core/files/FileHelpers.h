#pragma once
// Paths, directories and files as the command line, the start-up and the session files use them.
// Paths use "/" (see platform/FileSystem.h for the system calls and JoinPath).

#include <string>
#include <vector>

// Turns a path given relative to a base directory (a full path) into a full path. An absolute
// path is taken as it is. Otherwise the path's parts (cut at each "/"; "//" gives an empty part,
// a "/" at the end none) are applied to the base in order: "." is skipped, ".." removes the last
// part of the result and fails when nothing is left to remove (the result then holds what was
// built so far), any other part, also an empty one, is appended after a "/". The root stands for
// an empty result here, so "/a" with "../.." fails and "/a" with ".." gives "/".
// An empty path raises CInvalidArgException (callers report a missing value before they call).
bool MakeAbsolutePath(const std::string& base, const std::string& path, std::string& result);

// True if the path exists and is a directory.
bool DirectoryExists(const std::string& path);

// True if the path is a directory in which a file can be created: a new probe file named
// "@<n>.XXX" (the first n from 1 whose name is free) is created there and deleted again.
bool IsDirectoryWritable(const std::string& path);

// Inserts the text into an array kept in ascending order (byte values compared as unsigned,
// case-sensitive), after every element that is not greater than it, so equal texts keep the
// order in which they were inserted.
void AddSortedString(std::vector<std::string>& array, const std::string& text);

// Delete or rename a file; a failure is ignored. A file of the new name is replaced.
void RemoveFileQuietly(const std::string& path);
void RenameFileQuietly(const std::string& oldPath, const std::string& newPath);
