#pragma once
// Line ends of texts in tests: the text files of the program hold CR LF on disk for each line
// feed in memory.

#include <string>

// Each line feed led by a carriage return.
inline std::string WithCrLf(const std::string& text)
{
    std::string bytes;
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// Every carriage return removed.
inline std::string WithoutCr(const std::string& bytes)
{
    std::string text;
    for (char c : bytes)
        if (c != '\r')
            text += c;
    return text;
}
