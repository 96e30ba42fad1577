#pragma once
// Files that the session rewrites whole after every change (the clients file; the treatments
// file): a crash in the middle of a rewrite must not leave the session without a readable copy.
// The new content goes to a temporary file next to the file, is flushed and closed, and only then
// takes the file's name; the file it replaces is kept under the name of the previous copy. So the
// file on disk is always either the old or the new content, whole, and for the moment between
// the two renames the previous copy holds the latest content. A reader that finds the file
// missing or cut off takes the previous copy.

#include <functional>
#include <string>

class CStdioFile;

// Writes the content through write (into a text file) and puts it in place as described above.
// False when the content could not be written (the file and its previous copy are left as they
// were, the temporary file is removed) or could not take the file's name (the previous copy
// then holds the latest content).
// openFlags are added to the temporary file's open flags (CStdioFile::typeBinary for a file of
// bytes).
bool RewriteFileKeepingPrevious(const std::string& path, const std::string& previousPath,
                                const std::function<void(CStdioFile&)>& write,
                                unsigned openFlags = 0);

// The copy of a text file to read: the file itself, unless it is missing or cut off (its last
// line has no line end, or it is empty while the previous copy is not) and the previous copy
// exists; then the previous copy.
std::string ChooseCompleteTextFile(const std::string& path, const std::string& previousPath);
