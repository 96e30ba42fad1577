#pragma once
// Tools > Separate Tables: cuts session data files into one table file per session, treatment
// and table, and collects the questionnaire answer lines ("Q." tables) of each input into one
// questionnaires file with a row per client.
//
// The table files of an input are written whole and take their names together once the input
// is read (tools/ToolFiles.h): a file error on the way writes none of them. The questionnaires
// file follows, written whole on its own.

#include "core/containers/TableData.h"
#include "platform/StdioFile.h"
#include "platform/WholeFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CToolOutputGroup;

// One input session data file with the header memory of its outputs.
class CSeparateTablesInFile : public CStdioFile {
public:
    CSeparateTablesInFile() = default;
    ~CSeparateTablesInFile() override = default;

    // Opens the file, decides the session name and whether the lines carry a session column
    // (not when the first table line begins with the field "1"), and rewinds. Shows "Error:
    // Could not open file.", "Could not read first line" or "Illegal file format" on failure.
    bool OpenAndDetect(const std::string& path);
    // Reads the next record. line is what to write (the session put in front when the input has
    // no session column; the output header when the key is new), key names the output, known
    // is set for a repeated header line of the key, end for the end line of a treatment. False
    // at the end of the file or at a line without the tabs a record needs.
    bool ReadRecord(std::string& line, std::string& key, bool& known, int& treatmentNumber,
                    bool& end);

    const std::string& GetSessionName() const { return m_sessionName; }
    bool HasSessionColumn() const { return m_hasSessionColumn; }

private:
    std::string m_sessionName;
    std::string m_treatment;
    std::string m_tableName;
    std::map<std::string, std::string> m_headers;  // output key -> column part of its header
    bool m_hasSessionColumn = true;
    int m_treatmentNumber = 0;  // kept when a treatment field has no leading number
};

// One output table file.
class CSeparateTablesOutFile : public CWholeFile {
public:
    explicit CSeparateTablesOutFile(int treatmentNumber) : m_treatmentNumber(treatmentNumber) {}
    ~CSeparateTablesOutFile() override = default;

    int GetTreatmentNumber() const { return m_treatmentNumber; }

private:
    int m_treatmentNumber;
};

// The open outputs of one input by output key; owns them.
class CSeparateTablesOutFilesMap {
public:
    CSeparateTablesOutFilesMap() = default;
    ~CSeparateTablesOutFilesMap() { DeleteAll(); }
    CSeparateTablesOutFilesMap(const CSeparateTablesOutFilesMap&) = delete;
    CSeparateTablesOutFilesMap& operator=(const CSeparateTablesOutFilesMap&) = delete;

    CSeparateTablesOutFile* Lookup(const std::string& key) const;
    // Enters the output under the key (replacing and deleting an earlier one).
    void SetAt(const std::string& key, std::unique_ptr<CSeparateTablesOutFile> file);
    // Finishes every output of the treatment into the group (where it waits for its name) and
    // removes it; throws CFileException naming an output that could not be written completely.
    void CloseTreatment(int treatmentNumber, CToolOutputGroup& group);
    // The same for every output.
    void CloseAll(CToolOutputGroup& group);
    // Removes and deletes every output (none of them written).
    void DeleteAll() { m_files.clear(); }
    int GetCount() const { return int(m_files.size()); }
    // The name to show for the file a failure names: an output's own for its temporary file.
    std::string ShownPath(const std::string& path) const;

private:
    // Finishes the outputs that take into the group, and removes them.
    template <class Take>
    void Close(Take take, CToolOutputGroup& group);

    std::map<std::string, std::unique_ptr<CSeparateTablesOutFile>> m_files;
};

// Collects the questionnaire answer lines of one input.
class CSeparateTablesQuesterFile {
public:
    explicit CSeparateTablesQuesterFile(const std::string& path) : m_path(path) {}

    bool Open();
    // Reads up to the next "Q." line that is a header (header set) or an answer line; false
    // at a "Q." line whose fourth field is neither "ClientNumber" nor a number, or at the end.
    bool ReadQuesterLine(bool& header);
    // Takes a header or an answer line into the table; throws CInvalidArgException for an
    // answer line with more answers than its header has names, or a client number too large.
    void TakeLine(bool header);

    // The first field of the last line read.
    std::string GetLastSession() const;
    const CTableData& GetTable() const { return m_table; }

private:
    std::string m_path;
    CStdioFile m_file;
    CTableData m_table;
    std::vector<std::string> m_columnNames;
    std::string m_line;
    std::string m_fields[4];
    std::string m_rest;
    int m_row = 0;
    std::string m_lastLine;
};

// Reads the answer lines of the input and writes the questionnaires file (session followed by
// "_questionnaires.xls") into the output directory (empty: the current directory). False when
// an answer line could not be taken, which ends the tool; the error is shown.
bool WriteQuestionnairesFile(const std::string& path, const std::string& outputDirectory);

// The menu command: asks for the session data files and separates them into the directory of
// the first of them (where Join Questionnaires File looks for the questionnaires file).
void SeparateTables();
// Separates the files in the order given into the output directory (empty: the current one).
void SeparateTables(const std::vector<std::string>& paths, const std::string& outputDirectory);
