#pragma once
// A file written whole or not at all: a saved document and its backup copy, the payment files,
// the outputs of the data tools. Its bytes go to a temporary file of its own beside it, in the
// same folder ("<name>.saving", or "<name>.saving-<n>" while that name is taken), and only the
// commit gives them the file's name: the temporary file is synced to the disk and closed, takes
// the file's name in one rename, and the folder is synced. So after a crash of the program or of
// the computer, and after any error on the way, the file of that name holds its earlier content
// (or is missing, as it was) or the whole new one, never a part of it.
//
// Invariants:
// - Until the rename nothing but the temporary file has changed.
// - A file that is not committed (Discard, the destructor, a failed step) leaves no temporary
//   file behind.
// - Create, Close, Finish and Install throw CFileException naming the file itself; a write that
//   fails throws the stream's exception, which names the temporary file (ShownPath gives the
//   file's own name for it).
//
// One object is used by one thread.

#include "platform/StdioFile.h"

#include <string>
#include <utility>

// A finished file that waits for its name (CWholeFile::Finish): its temporary file is synced
// and closed. Install gives it the file's name; one that goes without (an error of the work it
// belongs to) removes the temporary file.
class CFinishedFile {
public:
    CFinishedFile() = default;
    CFinishedFile(std::string temporary, std::string path)
        : m_temporary(std::move(temporary)), m_path(std::move(path))
    {
    }
    CFinishedFile(CFinishedFile&& other) noexcept { *this = std::move(other); }
    CFinishedFile& operator=(CFinishedFile&& other) noexcept;
    ~CFinishedFile() { Discard(); }

    // The rename and the sync of the folder. Throws CFileException naming the file: the
    // temporary file is then removed, or, when the folder sync failed, the file has its new
    // content already, which a crash of the computer may undo.
    void Install();
    const std::string& GetPath() const { return m_path; }

private:
    void Discard();

    std::string m_temporary;  // empty once installed or discarded
    std::string m_path;
};

class CWholeFile : public CStdioFile {
public:
    CWholeFile() = default;
    // Discard, unless the file took its name.
    ~CWholeFile() override;

    // Creates the temporary file for path, for writing; flags are CStdioFile's (typeBinary for
    // bytes, modeReadWrite to read back what was written; text and write-only by default).
    // Throws CFileException naming path when it cannot be created, or when a folder has its
    // name (nothing then changed).
    void Create(const std::string& path, unsigned flags = 0);
    // The commit: Finish, then the finished file's Install.
    void Close() override;
    // The commit's first step, for files that take their names together (the outputs of one
    // input of a tool): writes what is left, syncs the temporary file and closes it, and hands
    // it over to wait for its name. Throws CFileException naming the file (the temporary file
    // is then removed).
    CFinishedFile Finish();
    // Removes the temporary file (what it holds dropped); the file stays as it was. Nothing
    // when there is none.
    void Discard();

    // The file's own name (GetFilePath gives the temporary file's).
    const std::string& GetPath() const { return m_path; }
    // The name to show for a path that a failure named: the file's own for its temporary file.
    const std::string& ShownPath(const std::string& failedPath) const
    {
        return !m_temporary.empty() && failedPath == m_temporary ? m_path : failedPath;
    }

    // The temporary file's suffix: "<name>.saving".
    static constexpr const char* kTemporarySuffix = ".saving";

private:
    std::string m_path;
    std::string m_temporary;  // empty when there is none (before Create, after Finish, Discard)
};
