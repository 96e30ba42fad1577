/*
 * Cuts the text of a program or expression into the tokens the parser asks for, one for each call
 * of Lex. Lex skips blanks and comments, chooses by the first byte and leaves words, numbers and
 * strings to their own functions, which also fill in the token's value. They share one position
 * with its line and column, so whatever consumes bytes must move all of these together. An error
 * puts a message into the parse result and ends the input, after which Lex returns the end token
 * on every further call.
 */
#include "calc/lang/front/CalcScanner.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/values/Value.h"
#include "core/text/NumberText.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// A word of the language. A call name is a token only when a "(" follows it (after blanks,
// tabs and CR LF pairs); the token is the name alone.
struct Keyword {
    // Words with the same grammar role share a token; max and min are both TOK_FUN2.
    int token;
    // Tells apart the words that share a token and is handed on in value->code. The numbers are a
    // contract with the expression classes: rgb to outcolor carry 0 to 6, as kRgb to kOutColor do.
    int32_t code;
    bool call;
};

// The table is built on the first call and then shared. Its keys are views of string literals,
// which live as long as the program. The lookup is case-sensitive, so TRUE is a constant but true
// is an ordinary identifier.
const std::unordered_map<std::string_view, Keyword>& Keywords()
{
    static const std::unordered_map<std::string_view, Keyword> keywords = {
        // statement keywords
        {"do", {TOK_DO, 0, false}},
        {"new", {TOK_NEW, 0, false}},
        {"while", {TOK_WHILE, 0, false}},
        {"repeat", {TOK_REPEAT, 0, false}},
        {"later", {TOK_LATER, 0, false}},
        {"for", {TOK_FOR, 0, false}},
        {"array", {TOK_ARRAY, 0, false}},
        {"if", {TOK_IF, 0, false}},
        {"elsif", {TOK_ELSIF, 0, false}},
        {"else", {TOK_ELSE, 0, false}},
        {"treatment", {TOK_TREATMENT, 0, false}},
        {"welcome", {TOK_WELCOME, 0, false}},
        {"dropout", {TOK_DROPOUT, 0, false}},
        {"attime", {TOK_ATTIME, 0, false}},
        {"when", {TOK_WHEN, 0, false}},
        {"whenever", {TOK_WHENEVER, 0, false}},
        {"afterstart", {TOK_AFTERSTART, 0, false}},
        {"afterend", {TOK_AFTEREND, 0, false}},
        {"select", {TOK_SELECT, 0, false}},
        {"sortedby", {TOK_SORTEDBY, 0, false}},
        {"preselectionprogram", {TOK_PRESELECTIONPROGRAM, 0, false}},
        {"posttreatmentprogram", {TOK_POSTTREATMENTPROGRAM, 0, false}},
        {"donowintreatment", {TOK_DONOWINTREATMENT, 0, false}},
        {"clientremove", {TOK_CLIENTREMOVE, 0, false}},
        {"clientreplace", {TOK_CLIENTREPLACE, 0, false}},
        // the boolean constants, upper case only
        {"TRUE", {TOK_BOOLCONST, CCalcBoolFun0::kTrue, false}},
        {"FALSE", {TOK_BOOLCONST, CCalcBoolFun0::kFalse, false}},
        // type keywords; there is none for int
        {"real", {TOK_TYPE, kTypeReal, false}},
        {"string", {TOK_TYPE, kTypeString, false}},
        {"color", {TOK_TYPE, kTypeColor, false}},
        {"boolean", {TOK_TYPE, kTypeBoolean, false}},
        // functions without arguments
        {"pi", {TOK_FUN0, 0, true}},
        {"gettime", {TOK_FUN0, 1, true}},
        {"random", {TOK_FUN0, 2, true}},
        {"randomgauss", {TOK_FUN0, 3, true}},
        // functions of one argument
        {"abs", {TOK_FUN1, 0, true}},
        {"atan", {TOK_FUN1, 1, true}},
        {"cos", {TOK_FUN1, 2, true}},
        {"exp", {TOK_FUN1, 3, true}},
        {"ln", {TOK_FUN1, 4, true}},
        {"log", {TOK_FUN1, 5, true}},
        {"randompoisson", {TOK_FUN1, 6, true}},
        {"sin", {TOK_FUN1, 7, true}},
        {"sqrt", {TOK_FUN1, 8, true}},
        {"len", {TOK_FUN1, 9, true}},
        {"upper", {TOK_FUN1, 10, true}},
        {"lower", {TOK_FUN1, 11, true}},
        {"trim", {TOK_FUN1, 12, true}},
        {"code", {TOK_FUN1, 13, true}},
        {"char", {TOK_FUN1, 14, true}},
        // functions of two arguments (codes 0 to 3 are the arithmetic operators)
        {"max", {TOK_FUN2, 4, true}},
        {"min", {TOK_FUN2, 5, true}},
        {"mod", {TOK_FUN2, 6, true}},
        {"power", {TOK_FUN2, 7, true}},
        {"round", {TOK_FUN2, 8, true}},
        {"rounddown", {TOK_FUN2, 9, true}},
        {"roundup", {TOK_FUN2, 10, true}},
        {"format", {TOK_FUN2, 11, true}},
        {"stringtonumber", {TOK_FUN2, 12, true}},
        {"countstringsubstrings", {TOK_FUN2, 13, true}},
        {"countstringsubwords", {TOK_FUN2, 14, true}},
        {"countstringletters", {TOK_FUN2, 15, true}},
        // functions of three arguments
        {"mid", {TOK_FUN3, 0, true}},
        {"pos", {TOK_FUN3, 1, true}},
        {"countstringsubstringwithnonseparators", {TOK_FUN3, 2, true}},
        {"countstringsubstringwithseparators", {TOK_FUN3, 3, true}},
        {"replaceall", {TOK_FUN3, 4, true}},
        {"stringinsert", {TOK_FUN3, 5, true}},
        {"stringdelete", {TOK_FUN3, 6, true}},
        // colours
        {"white", {TOK_COLOR0, 0, true}},
        {"black", {TOK_COLOR0, 1, true}},
        {"red", {TOK_COLOR0, 2, true}},
        {"green", {TOK_COLOR0, 3, true}},
        {"blue", {TOK_COLOR0, 4, true}},
        {"yellow", {TOK_COLOR0, 5, true}},
        {"cyan", {TOK_COLOR0, 6, true}},
        {"magenta", {TOK_COLOR0, 7, true}},
        {"rgb", {TOK_COLOR3, 0, true}},
        {"rgb255", {TOK_COLOR3, 1, true}},
        {"hsl", {TOK_COLOR3, 2, true}},
        {"hsl255", {TOK_COLOR3, 3, true}},
        {"mix", {TOK_MIX, 4, true}},
        {"mixlinear", {TOK_MIX, 5, true}},
        {"outcolor", {TOK_MIX, 6, true}},
        {"getred", {TOK_COLORPART, 0, true}},
        {"getgreen", {TOK_COLORPART, 1, true}},
        {"getblue", {TOK_COLORPART, 2, true}},
        {"gethue", {TOK_COLORPART, 3, true}},
        {"getsaturation", {TOK_COLORPART, 4, true}},
        {"getlightness", {TOK_COLORPART, 5, true}},
        {"getred255", {TOK_COLORPART, 6, true}},
        {"getgreen255", {TOK_COLORPART, 7, true}},
        {"getblue255", {TOK_COLORPART, 8, true}},
        {"gethue255", {TOK_COLORPART, 9, true}},
        {"getsaturation255", {TOK_COLORPART, 10, true}},
        {"getlightness255", {TOK_COLORPART, 11, true}},
        {"getint", {TOK_COLORPART, 12, true}},
        {"getcolorcomplexity", {TOK_COLORPART, 13, true}},
        // logic
        {"not", {TOK_NOT, CCalcBoolFun1::kNot, true}},
        {"and", {TOK_ANDOR, CCalcBoolFun2::kAnd, true}},
        {"or", {TOK_ANDOR, CCalcBoolFun2::kOr, true}},
        {"same", {TOK_SAME, CCalcBoolFun1R::kSame, true}},
        {"optionswitch", {TOK_OPTIONSWITCH, 0, true}},
        // table functions
        {"count", {TOK_COUNT, 0, true}},
        {"average", {TOK_GFUN1, 1, true}},
        {"stddev", {TOK_GFUN1, 2, true}},
        {"sum", {TOK_GFUN1, 3, true}},
        {"product", {TOK_GFUN1, 4, true}},
        {"minimum", {TOK_GFUN1, 5, true}},
        {"maximum", {TOK_GFUN1, 6, true}},
        {"median", {TOK_GFUN1, 7, true}},
        {"find", {TOK_GFUN1, 8, true}},
        {"regressionslope", {TOK_GFUN2, 9, true}},
        {"pearsoncorr", {TOK_GFUN2, 10, true}},
        {"spearmancorr", {TOK_GFUN2, 11, true}},
    };
    return keywords;
}

// Plain ASCII ranges, independent of the locale. A byte above 127 is neither letter nor digit, so
// outside strings and comments it ends in "bad character".
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsWordByte(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

}  // namespace

// Tells whether the text, standing alone, would be scanned as one identifier: "x_1" and "max" are,
// while "while", "2x" and the empty text are not.
bool ReadsAsIdentifier(std::string_view text)
{
    if (text.empty() || !(IsLetter(text[0]) || text[0] == '_'))
        return false;
    for (const char c : text) {
        if (!IsWordByte(c))
            return false;
    }
    const auto found = Keywords().find(text);
    // Call names pass because ScanWord treats them as keywords only in front of a "("; a variable
    // may therefore be called count or red.
    return found == Keywords().end() || found->second.call;
}

// Copies the text up to its first null byte, so the scanner does not depend on the caller's
// buffer. Without a null byte, find gives npos and substr keeps everything.
CCalcScanner::CCalcScanner(std::string_view text, CCalcParserResult& holder)
    : m_text(text.substr(0, text.find('\0'))), m_holder(holder)
{
    // Two null bytes, since Lex reads one byte ahead even when it stands on the first of them.
    // They also stop the scanning loops, which test for particular bytes and not for the length.
    m_text.append(2, '\0');
}

// Moves within a line. Columns count bytes, so a tab counts as one and a multi-byte character as
// several.
void CCalcScanner::Advance(size_t count)
{
    m_position += count;
    m_column += int32_t(count);
}

// The caller must stand on a CR LF pair, because two bytes are skipped without a look at them.
void CCalcScanner::NewLine()
{
    m_position += 2;
    ++m_line;
    m_column = 1;
}

// The flag makes the end final: after an error there may still be text behind the position, and
// Lex must not go on reading it.
int CCalcScanner::EndOfInput()
{
    m_ended = true;
    return TOK_YYEOF;
}

// The message carries the current line, so m_line must be up to date before the call. At most one
// scanner error arises for a text, because the input ends with it.
int CCalcScanner::Fail(const char* message)
{
    ReportParseError(m_holder, message, m_line);
    return EndOfInput();
}

// Returns the next token with its value and location. Which member of value is filled depends on
// the token: code for keywords and comparisons, number for numbers, text for identifiers and
// strings. The text is a new std::string that passes to the receiver; the scanner keeps no pointer
// to it.
int CCalcScanner::Lex(VXCALCSTYPE* value, VXCALCLTYPE* location)
{
    for (;;) {
        if (m_ended)
            return TOK_YYEOF;
        // Set afresh on each pass, so that blanks and comments skipped before a token do not count
        // as part of it.
        location->first_line = m_line;
        location->first_column = m_column;
        // Compared with the position after the switch to see whether a scanning function has
        // already consumed the token.
        const size_t start = m_position;
        const char c = At(m_position);
        const char next = At(m_position + 1);
        int token = -1;
        switch (c) {
        case '\0': return EndOfInput();
        case ' ':
        case '\t':
            while (At(m_position) == ' ' || At(m_position) == '\t')
                Advance(1);
            // Goes back to the top of the for loop, not of the switch, and so starts the location
            // anew.
            continue;
        case '\r':
            // A lone carriage return is an error here, though a comment or a string literal may
            // contain one.
            if (next != '\n')
                return Fail("bad character");
            NewLine();
            continue;
        case '\n':
            // A line feed without a carriage return ends no line.
            Advance(1);
            continue;
        case '/':
            if (next == '/') {
                // Stops in front of the line end and leaves it to the next pass, which counts the
                // line for a CR LF pair. A lone line feed also ends the comment.
                while (At(m_position) != '\0' && At(m_position) != '\r' && At(m_position) != '\n')
                    Advance(1);
                continue;
            }
            if (next == '*') {
                Advance(2);
                if (!SkipComment())
                    return Fail("open comment at end of file");
                continue;
            }
            token = TOK_DIVIDE;
            break;
        case '"':
            token = ScanString(value);
            // The end token means the literal was broken off; no text was allocated, so there is
            // nothing to hand over.
            if (token == TOK_YYEOF)
                return token;
            break;
        case '&':
        case '|':
            // A single byte is the whole operator, with the same codes as and() and or(). "a && b"
            // therefore gives two operator tokens in a row.
            value->code = c == '&' ? CCalcBoolFun2::kAnd : CCalcBoolFun2::kOr;
            token = TOK_LOGOP;
            break;
        case '<':
        case '>':
            if (next == '=')
                value->code = c == '<' ? kCompareLessOrEqual : kCompareGreaterOrEqual;
            else
                value->code = c == '<' ? kCompareLess : kCompareGreater;
            token = TOK_CMP;
            break;
        case '=':
            if (next == '=') {
                value->code = kCompareEqual;
                token = TOK_CMP;
            } else {
                token = TOK_ASSIGN;
            }
            break;
        case '!':
            // "!" exists only as part of "!="; negation is written not().
            if (next != '=')
                return Fail("bad character");
            value->code = kCompareNotEqual;
            token = TOK_CMP;
            break;
        case '\\': token = TOK_BACKSLASH; break;
        case ':': token = TOK_COLON; break;
        case '+': token = TOK_PLUS; break;
        case '-': token = TOK_MINUS; break;
        case '*': token = TOK_TIMES; break;
        case ',': token = TOK_COMMA; break;
        case ';': token = TOK_SEMICOLON; break;
        case '.':
            // ".5" is a number, while a dot without a digit after it is a token of its own.
            if (IsDigit(next)) {
                token = ScanNumber(value);
                break;
            }
            token = TOK_DOT;
            break;
        case '(': token = TOK_LPAREN; break;
        case ')': token = TOK_RPAREN; break;
        case '[': token = TOK_LBRACKET; break;
        case ']': token = TOK_RBRACKET; break;
        case '{': token = TOK_LBRACE; break;
        case '}': token = TOK_RBRACE; break;
        case '%': token = TOK_PERCENT; break;
        default:
            if (IsLetter(c) || c == '_')
                token = ScanWord(value);
            else if (IsDigit(c))
                token = ScanNumber(value);
            else
                return Fail("bad character");
            break;
        }
        // Tokens of one or two bytes are consumed here; the longer ones have been consumed
        // by their scanning functions.
        if (m_position == start) {
            // The token must be tested as well as the next byte: "<=" takes two bytes, but in "+="
            // the plus takes one and the "=" is left for the next call.
            const bool twoBytes = token == TOK_CMP && (next == '=');
            Advance(twoBytes ? 2 : 1);
        }
        location->last_line = m_line;
        // The last column is inclusive: a three-byte word starting in column 5 leaves m_column at
        // 8 and ends in column 7.
        location->last_column = m_column - 1;
        return token;
    }
}

// Takes the longest run of word bytes and only then looks it up, so "format1" is an identifier and
// not format followed by 1. "max (a, b)" gives TOK_FUN2 with code 4, whereas "max = 3" gives
// TOK_IDENT with the text "max".
int CCalcScanner::ScanWord(VXCALCSTYPE* value)
{
    size_t end = m_position;
    while (IsWordByte(At(end)))
        ++end;
    const std::string_view word(m_text.data() + m_position, end - m_position);
    const auto found = Keywords().find(word);
    if (found != Keywords().end() && (!found->second.call || CallFollows(end))) {
        Advance(word.size());
        value->code = found->second.code;
        return found->second.token;
    }
    value->text = new std::string(word);
    Advance(word.size());
    return TOK_IDENT;
}

// Looks ahead without moving the position, so the skipped blanks and the "(" are scanned again as
// usual. A comment or a lone line feed between the name and the "(" makes the answer false, and
// the name becomes an identifier.
bool CCalcScanner::CallFollows(size_t position) const
{
    for (;;) {
        const char c = At(position);
        if (c == '(')
            return true;
        if (c == ' ' || c == '\t')
            ++position;
        else if (c == '\r' && At(position + 1) == '\n')
            position += 2;
        else
            return false;
    }
}

// Gives the number of bytes of a complete exponent, or 0 so that the "e" is left for the next
// token. "e-12" gives 4, "e+" gives 0, and a capital "E" is not accepted.
size_t CCalcScanner::ExponentLength(size_t position) const
{
    if (At(position) != 'e')
        return 0;
    size_t end = position + 1;
    if (At(end) == '+' || At(end) == '-')
        ++end;
    // A leading zero is the whole exponent: in "1.5e05" the number ends after "e0" and the 5
    // becomes a token of its own.
    if (At(end) == '0')
        return end + 1 - position;
    if (!IsDigit(At(end)))
        return 0;
    while (IsDigit(At(end)))
        ++end;
    return end - position;
}

int CCalcScanner::ScanNumber(VXCALCSTYPE* value)
{
    // integer: "0" or a digit 1-9 followed by digits; real: an integer part or none, ".",
    // digits (at least one digit in all), an optional exponent of "e", a sign and an integer.
    size_t end = m_position;
    // A zero ends the integer part at once, so "05" is read as two numbers, 0 and 5, while "0.5"
    // goes on with the dot.
    if (At(end) == '0') {
        ++end;
    } else {
        while (IsDigit(At(end)))
            ++end;
    }
    // An exponent is looked for only after a dot: "2.0e3" is one number, but "2e3" is the number 2
    // followed by the identifier e3. "3." is accepted; for a number starting with the dot, Lex has
    // checked that a digit follows.
    if (At(end) == '.') {
        ++end;
        while (IsDigit(At(end)))
            ++end;
        end += ExponentLength(end);
    }
    const std::string_view text(m_text.data() + m_position, end - m_position);
    double number = 0;
    StringToReal(text, number);
    value->number = number;
    Advance(text.size());
    return TOK_NUMBER;
}

// Starts on the opening quote and collects the decoded bytes until the closing one. The string is
// allocated only there, so the early exits leave no text behind.
int CCalcScanner::ScanString(VXCALCSTYPE* value)
{
    Advance(1);
    std::string literal;
    for (;;) {
        const char c = At(m_position);
        if (c == '\0')
            return EndOfInput();  // the unfinished literal is lost, without a message
        if (c == '"') {
            Advance(1);
            // An octal escape can put a null byte into the literal, which is cut there: "ab\000cd"
            // becomes ab. Without one, find gives npos and min keeps the full size.
            literal.resize(std::min(literal.size(), literal.find('\0')));
            value->text = new std::string(std::move(literal));
            return TOK_STRING;
        }
        if (c == '\n') {
            // Counted before the report, so the message names the line after the break. The line
            // feed of a CR LF pair ends up here too.
            ++m_line;
            return Fail("unterminated string constant");
        }
        // The bytes consumed in the source, which differ from the single byte appended: "\n"
        // consumes 2 and "\101" consumes 4.
        size_t length = 1;
        char appended = 0;
        if (c == '\\') {
            const char escaped = At(m_position + 1);
            length = 2;
            switch (escaped) {
            case '\0': return EndOfInput();
            case 'n': appended = '\n'; break;
            case 'r': appended = '\r'; break;
            case 't': appended = '\t'; break;
            case 'q':
            case '"': appended = '"'; break;
            case '\\': appended = '\\'; break;
            default: {
                if (!IsOctalDigit(escaped))
                    return Fail("bad escape sequence");
                int code = 0;
                // Steps back to the first digit, which the loop reads again, and takes up to
                // three: "\101" gives 1*64 + 0*8 + 1 = 65, the letter A. In "\7x" the loop stops
                // after one digit.
                length = 1;
                while (length < 4 && IsOctalDigit(At(m_position + length)))
                    code = code * 8 + (At(m_position + length++) - '0');
                // Three octal digits reach 511, more than a byte holds; "\377" is 255 and passes,
                // "\400" is 256 and fails.
                if (code > 255)
                    return Fail("constant of octal escape sequence is out-of-bounds");
                appended = char(code);
                break;
            }
            }
            // The limit applies to the decoded bytes, so an escape counts as one. A literal of
            // exactly kMaxStringLiteral bytes is still accepted.
            if (literal.size() + 1 > kMaxStringLiteral)
                return Fail("string literal ist too long");
            literal += appended;
            Advance(length);
            continue;
        }
        // A run of bytes other than backslash, line feed and double quote, appended as it is.
        size_t end = m_position;
        // The first byte is none of the stop bytes, as they were handled above, so the run has at
        // least one byte and the outer loop moves on.
        while (At(end) != '\0' && At(end) != '\\' && At(end) != '\n' && At(end) != '"')
            ++end;
        if (literal.size() + (end - m_position) > kMaxStringLiteral)
            return Fail("string literal ist too long");
        literal.append(m_text, m_position, end - m_position);
        Advance(end - m_position);
    }
}

bool CCalcScanner::SkipComment()
{
    for (;;) {
        const char c = At(m_position);
        if (c == '\0')
            return false;
        if (c == '*') {
            size_t stars = 0;
            while (At(m_position + stars) == '*')
                ++stars;
            // Only a single star closes the comment: a longer run is read as one piece
            // together with the bytes after it, the "/" included.
            if (stars == 1 && At(m_position + 1) == '/') {
                Advance(2);
                return true;
            }
            size_t end = m_position + stars;
            // Stops at a line end so that the outer loop can count it, and at the next star, which
            // may close the comment. After "**" it also stops at "/", but the stars are gone by
            // then and the "/" is skipped as ordinary text.
            while (At(end) != '\0' && At(end) != '*' && At(end) != '/' && At(end) != '\r' &&
                   At(end) != '\n')
                ++end;
            Advance(end - m_position);
            continue;
        }
        // Lines inside a comment must be counted, or the tokens and messages after it would carry
        // too small a line number.
        if (c == '\r' && At(m_position + 1) == '\n') {
            NewLine();
            continue;
        }
        // A lone CR or LF is passed over without counting a line, in keeping with Lex, where only
        // the pair ends one.
        if (c == '\r' || c == '\n') {
            Advance(1);
            continue;
        }
        size_t end = m_position;
        while (At(end) != '\0' && At(end) != '*' && At(end) != '\r' && At(end) != '\n')
            ++end;
        Advance(end - m_position);
    }
}
