/*
 * Reads a tab-separated table by variable name, in steps that must run in order: the file is
 * opened, the header line is consumed to learn where the wanted variables stand, and then each
 * further line becomes a padded row with its key. m_columns runs parallel to m_variables, and
 * m_columnCount is the width the rows are measured against.
 */
#include "tools/ToolTablesInFile.h"

#include "core/messages/Message.h"
#include "tools/ToolFiles.h"

#include <string_view>

namespace {

bool IsTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmedSpace(text[first]))
        ++first;
    while (last > first && IsTrimmedSpace(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace

bool CToolTablesInFile::OpenTable(const std::string& path)
{
    if (!OpenToolFile(*this, path, kToolInputFlags)) {
        ShowMessage("Error: Could not open file " + path);
        return false;
    }
    return true;
}

bool CToolTablesInFile::ReadVariables(const std::string& variableList, std::string& header)
{
    m_variables.clear();
    m_columns.clear();
    m_columnCount = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = variableList.find(',', start);
        const std::string name = Trim(
            std::string_view(variableList)
                .substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty()) {
            // Name and column are added together so that index i means the same variable in both
            // lists; -1 stays when the header lacks the name.
            m_variables.push_back(name);
            m_columns.push_back(-1);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }

    if (!ReadFirstNonBannerLine(*this, header)) {
        ShowMessage("Could not read header line");
        return false;
    }
    // The walk also strips one closing tab from the caller's header: "a<tab>b<tab>" counts 2
    // columns and comes back as "a<tab>b".
    m_columnCount = WalkTableFields(header, [this](int column, std::string_view field) {
        for (size_t i = 0; i < m_variables.size(); ++i) {
            if (m_variables[i] == field)
                m_columns[i] = column;
        }
    });
    for (std::int32_t column : m_columns) {
        if (column == -1)
            return false;
    }
    return true;
}

bool CToolTablesInFile::ReadRow(std::string& line, std::string& key, bool& valid)
{
    if (!ReadToolLine(*this, line))
        return false;
    // Values start empty, so a column that a short row lacks adds just a comma to the key.
    std::vector<std::string> values(m_variables.size());
    const int fields = WalkTableFields(line, [this, &values](int column, std::string_view field) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i] == column)
                values[i] = field;
        }
    });
    key.clear();
    for (const std::string& value : values) {
        // The closing comma keeps values apart: 1 and 23 give "1,23,", while 12 and 3 give
        // "12,3,".
        key += value;
        key += ',';
    }
    if (fields < m_columnCount)
        line.append(size_t(m_columnCount - fields), '\t');
    // A row that is too wide is still delivered with its key; the caller decides what to do with
    // it.
    valid = fields <= m_columnCount;
    return true;
}
