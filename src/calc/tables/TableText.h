#pragma once
// The field texts of table text files read back into values: the counterparts of
// CValue::GetFileText.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CStdioFile;
class CVarTable;

// A string field: blanks trimmed on both sides, the text must begin and end with a double
// quote (one double quote alone is the empty string). Between the quotes, the escapes that
// file texts make are decoded: "\\" gives a backslash, "\t" a tab, "\n" a line feed and "\""
// a double quote; a backslash before any other character stays as it is. out is unchanged
// when false.
bool ParseStringLiteral(std::string_view text, std::string& out);

// "TRUE" or "FALSE" in exactly that case, blanks trimmed on both sides.
bool ParseBooleanText(std::string_view text, bool& out);

// "rgb255(r,g,b)" with three integers (each may have blanks before it): the colour packed as
// red | green << 8 | blue << 16 from the low eight bits of each. Blanks may follow the closing
// parenthesis; anything else fails.
bool ParseColorText(std::string_view text, int32_t& out);

// What table.WriteTable(prefix, file, false) writes, with the text of each cell appended to the
// line by appendCell(column, record, line) in place of the cell's own file text (which
// appendCell must give).
void WriteTableWithCellTexts(const CVarTable& table, const std::string& prefix,
                             CStdioFile& file,
                             const std::function<void(int, int, std::string&)>& appendCell);
