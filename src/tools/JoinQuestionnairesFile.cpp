/*
 * Appends questionnaire answers to the rows of table files, one file at a time. For each path, the
 * session name read from the data leads to the questionnaires file in the same directory; its
 * lines are loaded into a map by client number, and the data rows are then read once and matched
 * against it. On the data side OpenData must come first, then ReadFirstLine, whose column count
 * and positions ReadRow depends on. On the questionnaire side ReadHeader must find the key column
 * before ReadAnswers can load anything.
 */
#include "tools/JoinQuestionnairesFile.h"

#include "core/services/FileDialog.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/TextUtil.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tools/ToolFiles.h"

#include <algorithm>

namespace {

const std::string kQuestionnairesSuffix = "_questionnaires.xls";
const std::string kJoinedSuffix = "+Q.xls";

}  // namespace

// ---- CDBToolsJoinInFile ----

bool CDBToolsJoinInFile::OpenData(const std::string& path, std::string& sessionName)
{
    m_path = path;
    if (!OpenToolFile(*this, path, kToolInputFlags)) {
        ShowMessage("Error: Could not open file: " + path);
        return false;
    }
    std::string line;
    if (!ReadToolLine(*this, line)) {
        ShowMessage("Error: Questionnaire File is empty: " + path);
        return false;
    }
    if (!ReadToolLine(*this, line)) {
        ShowMessage("Error: Questinnaire File is has no content: " + path);
        return false;
    }
    sessionName = ExtractTabField(line);
    // Two lines were consumed to get the session name; ReadFirstLine has to start at the top
    // again.
    Seek(0);
    return true;
}

bool CDBToolsJoinInFile::ReadFirstLine(const std::string& firstName, const std::string& secondName,
                                       std::string& header)
{
    if (!ReadFirstNonBannerLine(*this, header)) {
        ShowMessage("Could not read first line");
        return false;
    }
    m_columnCount = 0;
    m_firstPosition = -1;
    m_secondPosition = -1;
    // Counts each field and compares it with both names; if a name occurs twice, the later
    // position stays.
    auto take = [&](std::string_view field) {
        ++m_columnCount;
        if (field == firstName)
            m_firstPosition = m_columnCount;
        if (field == secondName)
            m_secondPosition = m_columnCount;
    };
    size_t start = 0;
    for (size_t tab; (tab = header.find('\t', start)) != std::string::npos; start = tab + 1)
        take(std::string_view(header).substr(start, tab - start));
    // Text after the last tab is a field of its own. For "Subject", tab, "ClientNumber", tab there
    // is none: the count is 2, the client position is 2, and the tab is removed so that appended
    // columns line up.
    if (start < header.size())
        take(std::string_view(header).substr(start));
    else if (!header.empty())
        header.pop_back();  // the trailing tab
    // The second name is optional; when it is absent, ReadRow gives an empty second value.
    return m_firstPosition > 0;
}

bool CDBToolsJoinInFile::ReadRow(std::string& line, std::string& firstValue,
                                 std::string& secondValue)
{
    if (!ReadToolLine(*this, line))
        return false;
    // Pad a short row with empty fields up to the header's width.
    const int fields = int(std::count(line.begin(), line.end(), '\t')) + 1;
    // With four columns, a row of two fields gets two tabs. This guarantees the column count less
    // one tabs, so the search in the loop below cannot fail.
    if (fields < m_columnCount)
        line.append(size_t(m_columnCount - fields), '\t');

    // The fields 1 to column count - 1, then the rest of the line as the last field.
    std::vector<std::string_view> values;
    values.reserve(size_t(m_columnCount));
    size_t start = 0;
    for (int i = 1; i < m_columnCount; ++i) {
        const size_t tab = line.find('\t', start);
        values.push_back(std::string_view(line).substr(start, tab - start));
        start = tab + 1;
    }
    const size_t lastTab = line.find('\t', start);
    if (lastTab != std::string::npos) {
        // One extra tab is accepted only as the last character. Anything after it makes the row
        // too wide, and the false returned ends the caller's loop as the end of the file does.
        if (lastTab + 1 != line.size()) {
            ShowMessage("Line with too many columns in file " + m_path);
            return false;
        }
        line.pop_back();
    }
    // Taken after the trailing tab is gone, so that the last field does not include it.
    values.push_back(std::string_view(line).substr(start));

    firstValue = m_firstPosition > 0 ? std::string(values[size_t(m_firstPosition - 1)]) : "";
    secondValue = m_secondPosition > 0 ? std::string(values[size_t(m_secondPosition - 1)]) : "";
    return true;
}

// ---- CDBToolsJoinSbjFile ----

bool CDBToolsJoinSbjFile::ReadHeader(const std::string& keyName)
{
    m_opened = IsOpen();
    m_keyColumn = -1;
    m_headerLine.clear();
    std::string line;
    if (!ReadFirstNonBannerLine(*this, line)) {
        ShowMessage("Could not read header line");
        return false;
    }
    m_headerLine = line;
    std::string rest = line;
    // Columns count from 0 here, unlike the positions in CDBToolsJoinInFile. Whether a field is
    // the last must be tested before ExtractTabField takes it off the rest.
    for (int column = 0;; ++column) {
        const bool last = rest.find('\t') == std::string::npos;
        if (ExtractTabField(rest) == keyName) {
            m_keyColumn = column;
            return true;
        }
        if (last)
            return false;
    }
}

bool CDBToolsJoinSbjFile::ReadRow(std::string& line, std::string& key)
{
    if (!ReadToolLine(*this, line))
        return false;
    key.clear();
    std::string rest = line;
    for (int column = 0; column <= m_keyColumn; ++column) {
        const bool last = rest.find('\t') == std::string::npos;
        key = ExtractTabField(rest);
        // A line that ends before the key column has no key: with key column 2, a line of two
        // fields stops at column 1 and gives false. Without a key column the loop does not run and
        // the key stays empty.
        if (last && column < m_keyColumn) {
            key.clear();
            break;
        }
    }
    return !key.empty();
}

void CDBToolsJoinSbjFile::ReadAnswers()
{
    std::string line, key;
    // The loop ends at the first line without a key as well as at the end of the file, so an empty
    // key never enters the map.
    while (ReadRow(line, key))
        m_answers[key] = line;
}

const std::string* CDBToolsJoinSbjFile::FindAnswers(const std::string& clientNumber) const
{
    const auto found = m_answers.find(clientNumber);
    // The pointer leads into the map and is valid only as long as this object lives.
    return found == m_answers.end() ? nullptr : &found->second;
}

// ---- the tool ----

std::string MakeJoinedFileName(const std::string& path)
{
    // "s1.xls" gives "s1+Q.xls". Four characters are cut whatever they are, and a name of four or
    // fewer leaves just the suffix.
    const std::string name = ToolFileNamePart(path);
    return ToolDirectoryPart(path) + name.substr(0, name.size() > 4 ? name.size() - 4 : 0) +
           kJoinedSuffix;
}

namespace {

// Joins the rows of the data file into its output (what cannot be opened or created is shown).
// What the tool's rules leave (an empty output, rows left out) takes the output's name; a file
// error passes on, leaving the output unwritten.
void JoinOpenFile(const std::string& path, CDBToolsJoinInFile& data, CDBToolsJoinOutFile& out)
{
    std::string session;
    if (!data.OpenData(path, session))
        return;
    // The session comes from the file's contents: it may name a file only in this directory.
    const std::string questName =
        ToolDirectoryPart(path) + MakeSafeFileName(session + kQuestionnairesSuffix);
    CDBToolsJoinSbjFile quest;
    // Opened before the output is created, so a session without questionnaires leaves no joined
    // file behind.
    if (!OpenToolFile(quest, questName, kToolInputFlags)) {
        ShowMessage("Error: Could not open questionnaire file: " + questName);
        return;
    }
    const std::string outName = MakeJoinedFileName(path);
    if (!CreateToolOutput(out, outName)) {
        ShowMessage("Could not create file " + outName);
        return;
    }
    std::string questHeader;
    // Without the key column the header part stays empty and no answers are loaded, so every row
    // read below leads to the question.
    if (quest.ReadHeader(g_varClientNumber)) {
        quest.ReadAnswers();
        questHeader = quest.GetHeaderLine();
    }

    std::string header;
    if (!data.ReadFirstLine(g_varClientNumber, g_varLastClientNumber, header)) {
        out.Close();
        return;
    }
    WriteToolLine(out, header + g_tab + questHeader);

    long long lineNumber = 1;
    std::string line, client, lastClient;
    while (data.ReadRow(line, client, lastClient)) {
        ++lineNumber;
        const std::string* answers = quest.FindAnswers(client);
        // The last client number is tried only when the current one has no answers. If that column
        // is missing the value is empty, which matches nothing.
        if (!answers)
            answers = quest.FindAnswers(lastClient);
        if (answers) {
            // OK keeps an unmatched row without answers; Cancel drops only that row and the loop
            // goes on.
            WriteToolLine(out, line + g_tab + *answers);
        } else if (AskQuestion(StrFormat("File \"%s\" could not find link on line %lld",
                                         path.c_str(), lineNumber),
                               "OK", "Cancel")) {
            WriteToolLine(out, line);
        }
    }
    out.Close();
}

void JoinOneFile(const std::string& path)
{
    std::string failure;
    std::string outName;
    {
        CDBToolsJoinInFile data;
        CDBToolsJoinOutFile out;
        try {
            JoinOpenFile(path, data, out);
            return;
        } catch (const CFileException& e) {
            // A line too long for a table file, or an output that could not be written.
            failure = ToolFileErrorMessage(
                e.m_strFileName.empty() ? path : out.ShownPath(e.m_strFileName));
            // Empty when the error came before the output was created; the message then says
            // nothing about an output.
            outName = out.GetPath();
        }
    }
    ShowMessage(outName.empty() ? failure : NothingWrittenTo(failure, outName));
}

}  // namespace

void JoinQuestionnairesFile(const std::vector<std::string>& paths)
{
    // File errors are caught inside JoinOneFile, so one failing file does not keep the next from
    // being joined.
    for (const std::string& path : paths)
        JoinOneFile(path);
}

void JoinQuestionnairesFile()
{
    std::vector<std::string> paths;
    if (!SelectFilesToOpen("", paths))
        return;
    JoinQuestionnairesFile(paths);
}
