#pragma once
// Append Files: the rows of several table files, one file after the other, in one output file
// whose columns are the union of the inputs' columns, matched by name.

#include "platform/StdioFile.h"
#include "platform/WholeFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The model of the Append Files dialog: the caller's list of inputs, which it fills directly,
// and the output path.
class CFileListDialog {
public:
    explicit CFileListDialog(std::vector<std::string>& inputFiles) : m_inputFiles(inputFiles) {}

    // Adds the files chosen in the file-open dialog at the end of the list; cancel adds none.
    void OnAdd();
    // Removes the entry at the index (the selected one); an index outside the list does
    // nothing.
    void OnRemove(int index);
    // Checks the choices before the dialog closes; shows the reason and returns false when the
    // dialog has to stay open.
    bool OnOK();

    std::string m_outputFile;
    std::vector<std::string>& m_inputFiles;
};

// One input: its own columns by position (empty names included), the values of the current
// row by column name, and the number of the last line read (the header is line 1).
class CMergerInputFile : public CStdioFile {
public:
    CMergerInputFile() = default;
    ~CMergerInputFile() override = default;

    // Reads the header line (banner lines before it skipped) and enters its new names into
    // the union: names that stand before a known one are inserted before that one, the others
    // appended. Shows "Could not read header line" and returns false when there is none.
    bool ReadHeader(std::vector<std::string>& unionNames);
    // Reads the next row into the values; false at the end of the file, and after showing
    // "Line too long. GFile ..." for a non-empty field beyond the header's columns.
    bool ReadRow();

    // The current row's value of the column; empty when the row has none.
    const std::string& GetValue(const std::string& name) const;
    const std::vector<std::string>& GetColumnNames() const { return m_columnNames; }
    int GetLineNumber() const { return m_lineNumber; }

private:
    std::vector<std::string> m_columnNames;
    std::map<std::string, std::string> m_values;
    int m_lineNumber = 0;
};

// The engine of Append Files.
class CTableFileMerger {
public:
    CTableFileMerger(std::vector<std::string> inputFiles, std::string outputFile);
    ~CTableFileMerger() = default;
    CTableFileMerger(const CTableFileMerger&) = delete;
    CTableFileMerger& operator=(const CTableFileMerger&) = delete;

    // Opens every input, then creates the output (written whole, see tools/ToolFiles.h); shows
    // the failure and returns false.
    bool OpenFiles();
    // Reads every input's header into the union; false when one has none.
    bool ReadHeaders();
    // Writes the header line and then the rows of every input in order.
    void WriteAll();
    // The output takes its name with what was written (empty after a missing header); throws
    // CFileException. An output not closed is not written.
    void CloseOutput() { m_output.Close(); }
    // The name to show for the file a failure names: the output's own for its temporary file.
    const std::string& ShownPath(const std::string& path) const { return m_output.ShownPath(path); }

    const std::vector<std::string>& GetColumnNames() const { return m_columnNames; }

private:
    std::vector<std::string> m_inputFiles;
    std::string m_outputFile;
    std::vector<std::unique_ptr<CMergerInputFile>> m_inputs;
    CWholeFile m_output;
    std::vector<std::string> m_columnNames;
};

// The menu command: shows the dialog and appends the files it lists.
void AppendFiles();
// Appends the inputs, in order, into the output file.
void AppendFiles(const std::vector<std::string>& inputFiles, const std::string& outputFile);
