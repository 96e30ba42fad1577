#pragma once
// Texts are 8-bit Windows-1252 inside the program; these convert at its borders.

#include <string>

// Windows-1252 to UTF-8. The five unassigned bytes (81 8D 8F 90 9D) map to the C1 controls.
std::string Cp1252ToUtf8(const std::string& text);
// UTF-8 to Windows-1252; characters without a Windows-1252 form and bad sequences become '?'.
std::string Utf8ToCp1252(const std::string& text);
// UTF-16 units (surrogate pairs allowed) to Windows-1252, '?' for what has no form.
std::string Utf16ToCp1252(const std::u16string& text);
// One Unicode code point to its Windows-1252 byte; returns false when there is none.
bool CodePointToCp1252(char32_t cp, char& out);
// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char c);
