#pragma once
// Typed access to the session-level table "treatments" (one row per started, launched or
// instantiated treatment or questionnaire; its TreatmentID is row + 1) and the treatments file
// that keeps the table for the restore of a crashed session.
//
// The treatments file (tempDir/session_treatments.gsft) is the int32 version 46 followed by the
// table's stored body (CVarTable::Serialize). It is rewritten whole: the new content goes to a
// temporary file, which takes the file's name only once it was written completely, and the
// file it replaces becomes the previous copy (session_treatments_prev.gsft). So a crash while
// saving never leaves the session without a whole copy, and the reader takes the previous copy
// when the file is missing, cut off or damaged.
//
// Invariants: the table is looked up by name in the session-level tables at each use (so a
// table set rebuilt by a restore is found again); m_modified, once set by a change, stays set.
// SaveIfModified writes the file only when the table differs from what was saved last: its
// structure, record count or the version of a column changed (whoever wrote the cell: these
// setters, the registration of a start, a program), or MarkModified asked for a save. A setter
// that writes the value a cell has already changes nothing.
// A setter makes the row the single context level of the session-level tables (the earlier
// context stack is not put back), so a program that reads "treatments" afterwards sees that row.
// Everything runs on the user-interface thread.

#include "calc/tables/TableBytesCache.h"

#include <cstdint>
#include <string>
#include <vector>

class CMultiVarTable;
class CRestorePoint;
class CValue;
class CVarTable;

class CTreatmentsTable {
public:
    // The table is that of sessionTables (kept by reference; it outlives this object).
    explicit CTreatmentsTable(CMultiVarTable& sessionTables);

    // Where the file goes: directory/session_treatments.gsft and its previous copy. Without
    // this, saving writes nothing.
    void SetFileNames(const std::string& directory, const std::string& sessionName);
    static std::string FilePath(const std::string& directory, const std::string& sessionName);
    // The file's path; empty before SetFileNames.
    const std::string& GetPath() const { return m_path; }
    static std::string PreviousFilePath(const std::string& directory,
                                        const std::string& sessionName);

    // The "treatments" table, null when the session has none.
    CVarTable* GetTable();
    int GetRowCount();

    // The row's value as a number (0 for a text) or a text; 0 or empty outside the table.
    double GetNumber(int row, const std::string& variable);
    std::string GetString(int row, const std::string& variable);
    std::string GetStartTimeString(int row);
    std::string GetEndTimeString(int row);
    int GetTreatmentNumber(int row);

    void SetNumber(int row, const std::string& variable, double value);
    void SetString(int row, const std::string& variable, const std::string& value);
    void SetNumberOfSubjects(int row, int count);
    void SetTreatmentNumber(int row, int number);
    void SetStartMethod(int row, const std::string& text);
    void SetBackupFileName(int row, const std::string& text);
    void SetStartTimeString(int row, const std::string& text);
    void SetEndTimeString(int row, const std::string& text);
    void SetErrorString(int row, const std::string& text);
    void SetMessageString(int row, const std::string& text);

    // Appends a record whose cells are copies of the column defaults; its index (-1 without
    // table). Marks the table modified.
    int AppendRow();

    // Whether the table has changed in this session (stays true once it did).
    bool IsModified() const { return m_modified; }
    // The next SaveIfModified writes the file.
    void MarkModified()
    {
        m_modified = true;
        m_saveAsked = true;
    }
    // Whether the table differs from what the file got last (or a save was asked for).
    bool HasUnsavedChanges();
    // The file keeps what it holds: the changes made since it was written last are never
    // written (the turn that made them was dropped); a later change is.
    void DropUnsavedChanges();

    // Writes the file as described above. Throws CFileException when the file cannot be
    // written (the file and its previous copy are then as they were before).
    void Save();
    // The two steps of Save (FileRewrite.h), for the turn's commit: the content to the staging
    // file (false without file names or table; throws CFileException with the system's error
    // when it cannot be written; inGroup: its sync is that of the thread's open
    // CStagingSyncGroup, if any), then the staged file in place (false, osError set, when the
    // rename or the sync of its folder failed; syncFolder false leaves the folder's sync to the
    // caller).
    bool Stage(bool inGroup = false);
    bool Install(int* osError = nullptr, bool syncFolder = true);
    // The session gives up its unsaved changes for good (it ends while its files cannot be
    // written): the file stays as it is, nothing more is saved.
    void Freeze();
    // The name of the file in the commit marker.
    static constexpr const char* kCommitKey = "treatments";
    void SaveIfModified();

    // Reads the table of an earlier session (directory/earlier_treatments.gsft, or its
    // previous copy when the file is missing, cut off or damaged) into the "treatments" table,
    // replacing its columns and rows. False when neither copy can be read whole; the table is
    // then as it was. The file that was read is told through readPath when given; point says
    // which version a restore reads (CommitMarker.h).
    bool Load(const std::string& directory, const std::string& earlierSessionName,
              std::string* readPath = nullptr, const CRestorePoint* point = nullptr);

private:
    void Assign(int row, const std::string& variable, const CValue& value);
    // What tells the table's content from an earlier one without reading its cells: the table,
    // its structure generation, record count and column versions.
    std::vector<uint64_t> Fingerprint();

    CMultiVarTable& m_sessionTables;
    // The table's stored form as the last Stage made it: a turn's few changes make only their
    // cells again, not the whole table (a row for every start of a treatment or questionnaire).
    CTableBytesCache m_stored;
    bool m_modified = false;
    bool m_saveAsked = false;
    std::vector<uint64_t> m_savedFingerprint;
    std::string m_path;
    std::string m_previousPath;
    bool m_frozen = false;
};
