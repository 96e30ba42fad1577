/*
 * Maps Windows-1252 bytes to plain text in two independent ways. TransliterateToAscii replaces
 * character by character through a table for the codes from 192 up, and codes below that pass
 * unchanged. ReplaceUmlauts does not use the table: it keeps few characters and joins words by
 * capitals.
 */
#include "core/text/Transliteration.h"

namespace {
// Replacements of the codes 192 to 255; null where the character stands for itself.
constexpr const char* kUpperHalf[64] = {
    "A", "A", "A", "A", "Ae", "A", "AE", "C",      // 192-199
    "E", "E", "E", "E", "I",  "I", "I",  "I",      // 200-207
    "D", "N", "O", "O", "O",  "O", "Oe", nullptr,  // 208-215
    "O", "U", "U", "U", "Ue", "Y", "p",  "ss",     // 216-223
    "a", "a", "a", "a", "ae", "a", "ae", "c",      // 224-231
    "e", "e", "e", "e", "i",  "i", "i",  "i",      // 232-239
    "e", "n", "o", "o", "o",  "o", "oe", nullptr,  // 240-247
    "o", "u", "u", "u", "ue", "y", "p",  "y",      // 248-255
};
}  // namespace

std::string TransliterateChar(char c)
{
    // Where char is signed, code 228 would arrive as a negative number; the cast makes it 228,
    // which selects entry 36, "ae".
    unsigned code = (unsigned char)c;
    if (code >= 192 && kUpperHalf[code - 192])
        return kUpperHalf[code - 192];
    return std::string(1, c);
}

std::string TransliterateToAscii(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        result += TransliterateChar(c);
    return result;
}

void ReplaceUmlauts(std::string& text)
{
    std::string result;
    result.reserve(text.size());
    // The flag waits for the next kept piece, so several blanks act as one: "zahl der" becomes
    // "zahlDer".
    bool newWord = false;
    for (char c : text) {
        std::string piece;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            piece = c;
        } else if ((unsigned char)c == 228) {
            piece = "ae";
        } else if ((unsigned char)c == 246) {
            piece = "oe";
        } else if ((unsigned char)c == 252) {
            piece = "ue";
        } else {
            if (c == ' ' || c == '\n' || c == '\r')
                newWord = true;
            continue;
        }
        if (newWord) {
            // The whole piece is raised, so an umlaut after a blank gives "AE", "OE" or "UE". A
            // digit stays as it is but still uses up the flag.
            for (char& p : piece)
                if (p >= 'a' && p <= 'z')
                    p = char(p - 'a' + 'A');
            newWord = false;
        }
        result += piece;
    }
    text.swap(result);
}
