/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 one character at a time, with the Unicode
 * code point as the middle step. Bytes 0x80 to 0x9F go through kHigh in both directions; the other
 * bytes equal their code points. What cannot be converted becomes '?' and the conversion goes on.
 * The case functions work on single bytes, with a small table for the letters whose partner is not
 * 0x20 away.
 */
#include "platform/Encoding.h"

namespace {
// Code points of the bytes 0x80 to 0x9F; the unassigned ones keep their C1 value.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void AppendCp1252(std::string& out, char32_t cp)
{
    char c;
    out += CodePointToCp1252(cp, c) ? c : '?';
}
}  // namespace

char32_t Cp1252ToCodePoint(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return kHigh[c - 0x80];
    return c;
}

bool CodePointToCp1252(char32_t cp, char& out)
{
    // Code points 0x80 to 0x9F must go to the table, where only the unassigned bytes match: 0x80
    // has no form here, as byte 0x80 stands for 0x20AC.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = char(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) {
            out = char(0x80 + i);
            return true;
        }
    }
    return false;
}

std::string Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        AppendUtf8(out, Cp1252ToCodePoint(c));
    return out;
}

std::string Utf8ToCp1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char c = text[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Catches a byte that cannot start a sequence and a sequence cut off by the end of the
        // text; the second test also keeps the loop below inside the text.
        if (len == 0 || i + len > n) {
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char d = text[i + k];
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: E2 41
        // 42 gives "?AB".
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        AppendCp1252(out, cp);
        i += len;
    }
    return out;
}

std::string Utf16ToCp1252(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half supplies ten bits: D83D DE00 becomes 0x1F600, which then yields one '?'
            // rather than two. A surrogate without its partner is passed on as it is and becomes
            // '?' too.
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendCp1252(out, u);
    }
    return out;
}

namespace {
// Windows-1252 letters that have a case partner outside the Latin-1 block.
struct CCasePair {
    unsigned char lower, upper;
};
constexpr CCasePair kExtraCasePairs[] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
}  // namespace

char ToUpper1252(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    // 0xF7 is the division sign, not a letter; subtracting 0x20 would make it the multiplication
    // sign 0xD7, which ToLower1252 leaves out likewise.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char>(c - 0x20);
    for (const CCasePair& pair : kExtraCasePairs)
        if (c == pair.lower)
            return static_cast<char>(pair.upper);
    return ch;
}

char ToLower1252(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char>(c + 0x20);
    for (const CCasePair& pair : kExtraCasePairs)
        if (c == pair.upper)
            return static_cast<char>(pair.lower);
    return ch;
}
