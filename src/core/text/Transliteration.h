#pragma once
// Plain-ASCII forms of Windows-1252 texts: for names in the payment files and for identifiers
// formed from labels.

#include <string>

// The ASCII replacement of one Windows-1252 character (accented letters lose their accents,
// umlauts are spelled out, "ß" becomes "ss"); every other character stands for itself.
std::string TransliterateChar(char c);

// Copy with every character replaced by TransliterateChar of it.
std::string TransliterateToAscii(const std::string& text);

// Turns a label into an identifier in place: ASCII letters and digits stay, the lower-case
// umlauts become "ae", "oe" and "ue"; a blank, line feed or carriage return is dropped and puts
// the next piece in upper case; every other character is dropped.
void ReplaceUmlauts(std::string& text);
