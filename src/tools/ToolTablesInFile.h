#pragma once
// A table file read by column names: the header line tells where each wanted variable stands,
// and every row gets a key composed of the values of those variables (data and key files of
// Join Files).

#include "platform/StdioFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CToolTablesInFile : public CStdioFile {
public:
    CToolTablesInFile() = default;
    ~CToolTablesInFile() override = default;

    // Opens the file read-only; shows "Error: Could not open file " and the path on failure.
    bool OpenTable(const std::string& path);
    // Takes the variables from the comma-separated list (blanks around a name ignored, empty
    // items dropped), reads the header line (the first one that is not a banner line) into
    // header and finds each variable's column (the later one when a name occurs twice). True
    // when every variable was found. Shows "Could not read header line" when the file ends
    // before a header.
    bool ReadVariables(const std::string& variableList, std::string& header);
    // Reads the next line: line is padded with tabs to the header's width, key is each
    // variable's value followed by ",", valid is false when the line has more fields than the
    // header. False at the end of the file.
    bool ReadRow(std::string& line, std::string& key, bool& valid);
    // The number of columns of the header line.
    int GetColumnCount() const { return m_columnCount; }

    const std::vector<std::string>& GetVariables() const { return m_variables; }
    const std::vector<std::int32_t>& GetColumns() const { return m_columns; }

private:
    std::vector<std::string> m_variables;
    std::vector<std::int32_t> m_columns;  // one per variable, -1 = not found
    int m_columnCount = 0;
};

// Walks the tab-separated fields of a table line from the left with a column number starting
// at -1: a field followed by a tab raises the number by one (also an empty field), the field
// after the last tab only when it is not empty. One tab ending the line is removed from it.
// Calls onField(column, text) for every counted field; returns the last number plus one (the
// number of fields).
template <typename OnField>
int WalkTableFields(std::string& line, OnField onField)
{
    int column = -1;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            if (start < line.size()) {
                ++column;
                onField(column, std::string_view(line).substr(start));
            }
            break;
        }
        ++column;
        onField(column, std::string_view(line).substr(start, tab - start));
        if (tab + 1 == line.size()) {
            line.pop_back();
            break;
        }
        start = tab + 1;
    }
    return column + 1;
}
