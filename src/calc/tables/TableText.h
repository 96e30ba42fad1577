#pragma once
// The field texts of table text files read back into values: the counterparts of
// CValue::GetFileText.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The text that begins each line of the table in its text: the prefix and a tab, when there
// is one, and the table's name.
std::string TableLineStart(const CVarTable& table, const std::string& prefix);
// Appends the table's header line (with its line feed) as its text has it: lineStart, then
// "OneBasedIndex" when withIndex, and each column's name (after its type when withTypes), each
// after a tab.
void AppendTableHeaderLine(const CVarTable& table, const std::string& lineStart, bool withIndex,
                           bool withTypes, std::string& line);
