#pragma once
// Paths, files and directories of the operating system. Paths use "/" as separator; a path is
// absolute when it starts with "/". Every session file name is built with JoinPath, so no code
// puts paths together by hand.
// The functions report failure by their result and never throw; where it helps, the error
// number of the system is handed back through osError.

#include <cstdint>
#include <string>

// The directory followed by "/" and the name. The name is a path relative to the directory:
// leading "/" of the name are dropped, so the result always lies under the directory, and a
// directory that already ends in "/" gets no second one. An empty directory gives the name
// without its leading "/", an empty name the directory.
std::string JoinPath(const std::string& directory, const std::string& name);

// True when the path starts with "/".
bool IsAbsolutePath(const std::string& path);

// True when something (file, directory, also a dangling symbolic link) has that name.
bool PathExists(const std::string& path);
// True when the path names an existing directory (symbolic links are followed).
bool IsDirectory(const std::string& path);

// Creates one directory (its parent must exist). True when it was created or already is a
// directory.
bool MakeDirectory(const std::string& path, int* osError = nullptr);

// Creates a new empty file for reading and writing and closes it again; fails when anything of
// that name exists already (also a dangling link), so it never opens or truncates an existing
// file.
bool CreateNewFile(const std::string& path, int* osError = nullptr);

// Deletes a file (not a directory).
bool RemoveFile(const std::string& path, int* osError = nullptr);

// For a process that is about to end: deletes the file's name now, as RemoveFile, and leaves
// the freeing of its blocks to a helper process that holds the file until this process has
// ended (by any way, a crash included) and then ends itself. Freeing the blocks of a file of
// gigabytes keeps the remover waiting for the disk (a file system that discards what it frees
// takes about half a second a gigabyte): the ending process does not wait for it. The helper
// holds nothing else of this process (its standard output, sockets and other files are closed
// before this returns), and no program this process starts holds the helper's pipe. A file with
// fewer than minBytes on the disk, or one that cannot be held, is deleted as RemoveFile does.
constexpr int64_t kFreedAfterExitBytes = int64_t(32) << 20;
bool RemoveFileFreedAfterExit(const std::string& path, int* osError = nullptr,
                              int64_t minBytes = kFreedAfterExitBytes);

// Waits until the directory that holds the path (the current directory for a name without "/")
// is on the disk, so that a file created or renamed there survives a crash of the computer.
bool SyncDirectoryOf(const std::string& path, int* osError = nullptr);

// Renames a file; an existing file of the new name is replaced in one step.
bool RenameFile(const std::string& oldPath, const std::string& newPath, int* osError = nullptr);

// Copies a file's bytes and permission bits. The copy is written to a temporary file next to
// the target and renamed to the target only when complete, so the target is either left as it
// was or is the whole copy. With overwrite false an existing target makes the copy fail.
bool CopyFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite,
              int* osError = nullptr);

// The bytes available to this process on the file system that holds the path.
bool GetFreeDiskSpace(const std::string& path, uint64_t& bytes, int* osError = nullptr);

// The path of a file name taken from outside (a treatment, a subject's input) inside the
// directory: JoinPath of the directory and the name. False, with path untouched, when the name
// could leave the directory or means something else than written: an absolute name (leading
// "/"), a ".." part (between "/" or "\" separators, so that a name meant for the other
// convention is refused too) or a NUL byte. The empty name gives the directory itself.
bool ResolvePathInside(const std::string& directory, const std::string& name, std::string& path);
