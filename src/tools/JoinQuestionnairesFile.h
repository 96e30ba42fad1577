#pragma once
// Tools > Join Questionnaires File: appends to every row of a table file the questionnaire
// answers of the row's client, taken from the questionnaires file of the same session, and
// writes the joined copy next to the table file with a name ending in "+Q.xls".

#include "platform/StdioFile.h"

#include <map>
#include <string>
#include <vector>

// The chosen data file: its header tells where "ClientNumber" and "LastClientNumber" stand.
class CDBToolsJoinInFile : public CStdioFile {
public:
    CDBToolsJoinInFile() = default;
    ~CDBToolsJoinInFile() override = default;

    // Opens the file and takes the session name from the first field of its second line, then
    // rewinds. Shows the reason when the file cannot be opened or has fewer than two lines.
    bool OpenData(const std::string& path, std::string& sessionName);
    // Reads the header line (the first that is not a banner line) and finds the 1-based
    // positions of the two names; true when the first one was found. The header loses one
    // trailing tab.
    bool ReadFirstLine(const std::string& firstName, const std::string& secondName,
                       std::string& header);
    // Reads the next row, padded with tabs to the header's width (one trailing tab removed),
    // with the values of the two columns. False at the end of the file, and after showing
    // "Line with too many columns in file " and the path for a row wider than the header.
    bool ReadRow(std::string& line, std::string& firstValue, std::string& secondValue);

    int GetColumnCount() const { return m_columnCount; }
    int GetFirstPosition() const { return m_firstPosition; }
    int GetSecondPosition() const { return m_secondPosition; }

private:
    std::string m_path;
    int m_columnCount = 0;
    int m_firstPosition = -1;   // of "ClientNumber", from 1
    int m_secondPosition = -1;  // of "LastClientNumber", from 1
};

// The questionnaires file: its answer lines by client number.
class CDBToolsJoinSbjFile : public CStdioFile {
public:
    CDBToolsJoinSbjFile() = default;
    ~CDBToolsJoinSbjFile() override = default;

    // Reads the header line (the first that is not a banner line) and finds the key column;
    // false when there is none ("Could not read header line" when the file ends first).
    bool ReadHeader(const std::string& keyName);
    // Reads the next line and its value in the key column; false at the end of the file or
    // when the value is empty.
    bool ReadRow(std::string& line, std::string& key);

    const std::string& GetHeaderLine() const { return m_headerLine; }
    // Reads every answer line into the map (a later line of a client replaces the earlier).
    void ReadAnswers();
    // The answer line of the client, or null.
    const std::string* FindAnswers(const std::string& clientNumber) const;

private:
    bool m_opened = false;
    int m_keyColumn = -1;
    std::string m_headerLine;
    std::map<std::string, std::string> m_answers;  // client number -> whole line
};

// The output name of a data file: its name less the last four characters (the extension
// ".xls"), followed by "+Q.xls", in the same directory.
std::string MakeJoinedFileName(const std::string& path);

// The menu command: asks for the data files and joins each of them.
void JoinQuestionnairesFile();
// Joins the files in the order given.
void JoinQuestionnairesFile(const std::vector<std::string>& paths);
