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
// The Windows-1252 case partner of a letter (a-z, the Latin-1 letters and the four pairs
// outside the Latin-1 block, 8A/9A, 8C/9C, 8E/9E, 9F/FF); every other byte is returned
// unchanged. Independent of the process locale.
char ToUpper1252(char ch);
char ToLower1252(char ch);
