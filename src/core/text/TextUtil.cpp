/*
 * Converts and cuts texts one byte at a time. EscapeForExport and UnescapeFromExport form a round
 * trip, the latter asking ExportEscapeCharacter about each character after a backslash.
 * ReplaceRange and ExtractTabField change the text they are given, while the other functions
 * return new strings.
 */
#include "core/text/TextUtil.h"

#include "core/text/GlobalNames.h"

#include <algorithm>

std::string EscapeForExport(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        default: result += c; break;
        }
    }
    return result;
}

char ExportEscapeCharacter(char c)
{
    switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case '"': return '"';
    case '\\': return '\\';
    default: return 0;
    }
}

std::string UnescapeFromExport(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char escaped =
            i + 1 < text.size() && text[i] == '\\' ? ExportEscapeCharacter(text[i + 1]) : 0;
        // Both characters of an escape are consumed together, so the second backslash of a pair
        // cannot open another escape: two backslashes and an "n" give a backslash and "n", not a
        // line feed.
        if (escaped) {
            result += escaped;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string FlattenToOneLine(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            result += "  ";
        else if (c == '\n' || c == '\r')
            result += ' ';
        else
            result += c;
    }
    return result;
}

void ReplaceRange(std::string& text, int first, int last, const std::string& replacement)
{
    const long long size = (long long)text.size();
    long long before = std::clamp<long long>(first, 0, size);
    // The sum is made in long long, so the largest int does not overflow. In "abcdef", first 2 and
    // last 3 keep "ab" and "ef"; last 1 would insert at 2 without removing anything.
    long long after = last == -1 ? size : std::clamp<long long>((long long)last + 1, 0, size);
    text = text.substr(0, size_t(before)) + replacement + text.substr(size_t(after));
}

std::string ExtractTabField(std::string& line)
{
    size_t tab = line.find('\t');
    std::string field;
    if (tab == std::string::npos) {
        // The swap with the still empty field is what empties the line.
        field.swap(line);
    } else {
        field = line.substr(0, tab);
        line.erase(0, tab + 1);
    }
    return field;
}

std::string TrueFalseText(bool value) { return value ? "TRUE" : "FALSE"; }

std::string YesNoText(bool value) { return value ? g_textYes : g_textNo; }
