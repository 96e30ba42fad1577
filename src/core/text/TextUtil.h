#pragma once
// Small text helpers shared by the text export and import, the table files and the language.
// Texts are 8-bit (Windows-1252) and handled byte by byte.

#include <string>

// Copy with tab, line feed, carriage return, double quote and backslash written as the escapes
// \t, \n, \r, \" and \\.
std::string EscapeForExport(const std::string& text);
// The character that the escape of a backslash and c stands for (c one of t, n, r, " and
// backslash), or 0 when c makes no escape.
char ExportEscapeCharacter(char c);
// The inverse of EscapeForExport: the five escapes become their characters again; a backslash
// before any other character, and one at the end, stays.
std::string UnescapeFromExport(const std::string& text);

// Copy with each tab replaced by two blanks and each line feed and carriage return by a blank.
std::string FlattenToOneLine(const std::string& text);

// Replaces the characters from first to last (inclusive; last = -1 means to the end): the text
// becomes what stood before first, the replacement, and what followed last. Indices outside
// the text are clamped to it.
void ReplaceRange(std::string& text, int first, int last, const std::string& replacement);

// Returns the text before the first tab and leaves in the line what follows that tab; a line
// without a tab is returned whole and becomes empty.
std::string ExtractTabField(std::string& line);

// "TRUE" or "FALSE".
std::string TrueFalseText(bool value);
// "yes" or "no".
std::string YesNoText(bool value);
