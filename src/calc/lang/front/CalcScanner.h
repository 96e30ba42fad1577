#pragma once
// The scanner of the language: turns a program or expression text into the tokens of the
// grammar (calc/lang/front/CalcGrammar.y). It reads bytes, case-sensitively, always the longest
// match, a keyword before an identifier of the same length. Only a carriage return followed by a
// line feed ends a line. Errors are reported to the parse's holder and end the input there, as the
// end of the text would. Every token is read by a loop over the bytes: nothing recurses, and
// the only buffer that grows is a string literal's, bounded by kMaxStringLiteral.

#include "calc/lang/front/CalcGrammar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CCalcParserResult;

class CCalcScanner {
public:
    // The longest string literal, in bytes after escape processing.
    static constexpr size_t kMaxStringLiteral = 4096;

    // Starts on a private copy of the text, which ends at its first zero byte.
    CCalcScanner(std::string_view text, CCalcParserResult& holder);
    CCalcScanner(const CCalcScanner&) = delete;
    CCalcScanner& operator=(const CCalcScanner&) = delete;

    // The next token and its value and location; 0 at the end of the input.
    int Lex(VXCALCSTYPE* value, VXCALCLTYPE* location);
    // The current source line: 1 at the start, one more for every line end read.
    int32_t GetLine() const { return m_line; }

private:
    char At(size_t position) const { return position < m_text.size() ? m_text[position] : '\0'; }
    // Moves over count bytes of one line.
    void Advance(size_t count);
    // Moves over a CR LF pair.
    void NewLine();
    // Reports a scanner error and ends the input.
    int Fail(const char* message);
    int EndOfInput();

    int ScanWord(VXCALCSTYPE* value);
    int ScanNumber(VXCALCSTYPE* value);
    int ScanString(VXCALCSTYPE* value);
    // After "/*": true at the "*/" that closes the comment, false at the end of the text.
    bool SkipComment();
    // The length of an exponent ("e", an optional sign, an integer) at position, or 0.
    size_t ExponentLength(size_t position) const;
    // True when only blanks, tabs and CR LF pairs stand between position and a "(".
    bool CallFollows(size_t position) const;

    std::string m_text;
    CCalcParserResult& m_holder;
    size_t m_position = 0;
    int32_t m_line = 1;
    int32_t m_column = 1;
    bool m_ended = false;
};

// True when the scanner reads the whole text as one identifier token: an ASCII letter or "_",
// then ASCII letters, digits and "_", and not one of the words it reads as a keyword (the
// statement and type keywords, TRUE and FALSE).
bool ReadsAsIdentifier(std::string_view text);

// What the parser's actions share: the scanner of the text and the holder of the result.
struct CCalcParseContext {
    CCalcParseContext(std::string_view text, CCalcParserResult& result)
        : scanner(text, result), holder(result)
    {
    }
    CCalcScanner scanner;
    CCalcParserResult& holder;
};
