#include "core/files/ImportFile.h"

#include "core/messages/Message.h"
#include "core/text/NumberField.h"
#include "core/text/TextUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsWhiteSpace(char c) { return IsBlank(c) || c == '\v' || c == '\f'; }

// The block of a program as the exporter writes it at indentation k: a line feed right after
// the opening brace, every line of the code led by k + 1 tabs, and the closing brace on a line
// of k tabs. Such a block gives back exactly the code that was written (without the line feed
// before the closing line and with the code's own leading blanks); false for any other text.
bool ReadExportedProgram(const std::string& text, std::string& code)
{
    const size_t lastLf = text.rfind('\n');
    if (text.empty() || text[0] != '\n' || lastLf == 0 ||
        text.find_first_not_of('\t', lastLf + 1) != std::string::npos)
        return false;
    const size_t indentation = text.size() - lastLf;  // the closing line's tabs and one
    std::string result;
    result.reserve(text.size());
    size_t lineStart = 1;
    for (;;) {
        if (lineStart + indentation > lastLf ||
            text.compare(lineStart, indentation, std::string(indentation, '\t')) != 0)
            return false;
        const size_t lf = text.find('\n', lineStart);
        result.append(text, lineStart + indentation, lf - lineStart - indentation);
        if (lf == lastLf)
            break;
        result += '\n';
        lineStart = lf + 1;
    }
    code = result;
    return true;
}

bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '"' || c == '%';
}
}  // namespace

EEXImportFile::EEXImportFile(const std::string& fileName, unsigned openFlags)
    : CStdioFile(fileName, openFlags), m_buffer(new char[kBufferCapacity])
{
}

char EEXImportFile::GetChar()
{
    if (m_error)
        return 0;
    if (!m_pushBack.empty()) {
        char c = m_pushBack.back();
        m_pushBack.pop_back();
        m_hasPushBack = !m_pushBack.empty();
        if (m_recording && c != 0)
            m_record += c;
        return c;
    }
    if (m_readPosition >= m_bytesInBuffer) {
        m_readPosition = 0;
        m_bytesInBuffer =
            static_cast<int>(Read(m_buffer.get(), static_cast<size_t>(m_bufferCapacity)));
        if (m_bytesInBuffer == 0)
            return 0;
    }
    char c = m_buffer[m_readPosition++];
    CountChar(c);
    if (m_recording && c != 0)
        m_record += c;
    return c;
}

void EEXImportFile::CountChar(char c)
{
    if (c == '\n') {
        if (m_lineCounter < INT_MAX)
            ++m_lineCounter;
        m_lineIndent = 0;
        m_inLineIndent = true;
    } else if (m_inLineIndent) {
        if (c == '\t' && m_lineIndent < INT_MAX)
            ++m_lineIndent;
        else
            m_inLineIndent = false;
    }
}

bool EEXImportFile::Buffer(size_t count)
{
    size_t held = size_t(m_bytesInBuffer - m_readPosition);
    if (held >= count)
        return true;
    // What is left moves to the front, and the buffer grows when the text is longer.
    if (count > size_t(m_bufferCapacity)) {
        std::unique_ptr<char[]> larger(new char[count]);
        std::copy(m_buffer.get() + m_readPosition, m_buffer.get() + m_bytesInBuffer, larger.get());
        m_buffer = std::move(larger);
        m_bufferCapacity = static_cast<int>(count);
    } else {
        std::copy(m_buffer.get() + m_readPosition, m_buffer.get() + m_bytesInBuffer,
                  m_buffer.get());
    }
    m_readPosition = 0;
    m_bytesInBuffer = static_cast<int>(held);
    while (held < count) {
        const size_t read =
            Read(m_buffer.get() + held, static_cast<size_t>(m_bufferCapacity) - held);
        if (read == 0)
            return false;
        held += read;
        m_bytesInBuffer = static_cast<int>(held);
    }
    return true;
}

bool EEXImportFile::SkipIfNext(std::initializer_list<std::string_view> parts)
{
    size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    if (m_error || size > size_t(INT_MAX))
        return false;
    // The characters given back come first (the last of m_pushBack is the next one), then the
    // file's; a text that differs early is told without reading far ahead.
    const size_t givenBack = std::min(m_pushBack.size(), size);
    const size_t fromFile = size - givenBack;
    size_t buffered = std::min<size_t>(fromFile, 64);
    if (!Buffer(buffered))
        return false;
    size_t at = 0;  // of the text
    for (std::string_view part : parts) {
        size_t i = 0;
        for (; i < part.size() && at < givenBack; ++i, ++at)
            if (m_pushBack[m_pushBack.size() - 1 - at] != part[i])
                return false;
        while (i < part.size()) {
            const size_t inFile = at - givenBack;
            if (inFile >= buffered) {
                if (!Buffer(fromFile))
                    return false;
                buffered = fromFile;
            }
            const size_t n = std::min(part.size() - i, buffered - inFile);
            if (std::memcmp(m_buffer.get() + m_readPosition + inFile, part.data() + i, n) != 0)
                return false;
            i += n;
            at += n;
        }
    }
    m_pushBack.erase(m_pushBack.size() - givenBack);
    m_hasPushBack = !m_pushBack.empty();
    const char* taken = m_buffer.get() + m_readPosition;
    const char* end = taken + fromFile;
    m_readPosition += static_cast<int>(fromFile);
    // As GetChar counts them: the line feeds, then the characters of the last line.
    for (const void* lf; (lf = std::memchr(taken, '\n', size_t(end - taken))) != nullptr;) {
        CountChar('\n');
        taken = static_cast<const char*>(lf) + 1;
    }
    for (; taken < end; ++taken)
        CountChar(*taken);
    if (m_recording)
        for (std::string_view part : parts)
            m_record.append(part);
    return true;
}

void EEXImportFile::BeginRecording()
{
    m_recording = true;
    m_recordBroken = false;
    m_record.clear();
}

bool EEXImportFile::EndRecording(std::string& text)
{
    m_recording = false;
    text.swap(m_record);
    m_record.clear();
    return !m_recordBroken;
}

void EEXImportFile::UnrecordGivenBack(std::string_view text)
{
    if (!m_recording || text.empty())
        return;
    if (m_record.size() >= text.size() &&
        std::string_view(m_record).substr(m_record.size() - text.size()) == text)
        m_record.resize(m_record.size() - text.size());
    else
        m_recordBroken = true;
}

void EEXImportFile::SkipBlanks()
{
    char c;
    do
        c = GetChar();
    while (IsBlank(c));
    PushBackChar(c);
}

// After an error nothing is delivered any more, so nothing is kept for delivery either.
void EEXImportFile::PushBack(const std::string& text)
{
    if (m_error)
        return;
    UnrecordGivenBack(text);
    m_pushBack.append(text.rbegin(), text.rend());
    m_hasPushBack = !m_pushBack.empty();
}

void EEXImportFile::PushBackChar(char c)
{
    if (m_error)
        return;
    if (c != 0)
        UnrecordGivenBack(std::string_view(&c, 1));
    m_pushBack += c;
    m_hasPushBack = true;
}

bool EEXImportFile::ReadWordKeepingRaw(std::string& word, std::string& raw, bool realNumber)
{
    m_errorLine = m_lineCounter;
    raw.clear();
    SkipBlanks();
    int bracketDepth = 0;
    for (;;) {
        char c = GetChar();
        if (IsWordChar(c) || (realNumber && c == '+')) {
            raw += c;
        } else if (c == '[') {
            raw += c;
            if (bracketDepth < INT_MAX)
                ++bracketDepth;
        } else if (c == ']') {
            raw += c;
            if (bracketDepth > 0)
                --bracketDepth;
        } else if ((c == ' ' || c == ',') && bracketDepth > 0) {
            raw += c;
        } else {
            PushBackChar(c);
            break;
        }
    }
    word = raw;
    if (!word.empty() && word.front() == '"' && word.back() == '"') {
        word.erase(word.size() - 1);
        if (!word.empty())
            word.erase(0, 1);
    }
    return !word.empty();
}

bool EEXImportFile::ReadWord(std::string& word)
{
    std::string raw;
    return ReadWordKeepingRaw(word, raw);
}

bool EEXImportFile::ReadQuotedString(std::string& text)
{
    m_errorLine = m_lineCounter;
    text.clear();
    SkipBlanks();
    if (GetChar() != '"')
        return false;
    // The exporter continues each line of a text after the indentation of the line the text
    // begins on; only that indentation is dropped, so the text's own leading tabs, blanks and
    // empty lines come back as they were written.
    const int indentation = m_lineIndent;
    for (;;) {
        char c = GetChar();
        if (c == 0)
            return false;
        if (c == '"')
            return true;
        if (c == '\n') {
            text += c;
            for (int i = 0; i < indentation; ++i) {
                char d = GetChar();
                if (d != '\t') {
                    PushBackChar(d);
                    break;
                }
            }
        } else if (c == '\\') {
            const char d = GetChar();
            if (d == 0)
                return false;
            if (const char escaped = ExportEscapeCharacter(d)) {
                text += escaped;
            } else {
                text += '\\';
                text += d;
            }
        } else {
            text += c;
        }
    }
}

bool EEXImportFile::ReadProgram(std::string& code)
{
    SkipBlanks();
    char c = GetChar();
    if (c != '{') {
        PushBackChar(c);
        return false;
    }

    // The raw text up to the matching brace. Braces in comments and in string literals do not
    // count; a literal ends at its closing quote or at the end of its line, and a backslash in
    // it takes the next character with it.
    std::string text;
    long long depth = 1;
    bool inString = false;
    for (;;) {
        c = GetChar();
        if (c == 0)
            return false;
        if (inString) {
            text += c;
            if (c == '\\') {
                c = GetChar();
                if (c == 0)
                    return false;
                text += c;
                if (c == '\n')
                    inString = false;
            } else if (c == '"' || c == '\n') {
                inString = false;
            }
            continue;
        }
        if (c == '{') {
            ++depth;
            text += c;
        } else if (c == '}') {
            if (--depth == 0)
                break;
            text += c;
        } else if (c == '"') {
            text += c;
            inString = true;
        } else if (c == '/') {
            text += c;
            c = GetChar();
            if (c == 0)
                return false;
            text += c;
            if (c == '*') {
                char previous = 0;
                for (;;) {
                    c = GetChar();
                    if (c == 0)
                        return false;
                    text += c;
                    if (previous == '*' && c == '/')
                        break;
                    previous = c;
                }
            } else if (c == '/') {
                do {
                    c = GetChar();
                    if (c == 0)
                        return false;
                    text += c;
                } while (c != '\n');
            } else if (c == '"') {
                inString = true;
            }
        } else {
            text += c;
        }
    }

    if (text.empty()) {
        code.clear();
        return true;
    }
    if (ReadExportedProgram(text, code))
        return true;

    // The common indentation: the fewest leading tabs of the lines after a line feed that hold
    // something other than tabs.
    size_t indentation = 0;
    bool counted = false;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lf + 1)) {
        size_t start = lf + 1;
        size_t end = std::min(text.find('\n', start), text.size());
        size_t tabs = 0;
        while (start + tabs < end && text[start + tabs] == '\t')
            ++tabs;
        if (start + tabs == end)
            continue;
        if (!counted || tabs < indentation)
            indentation = tabs;
        counted = true;
    }
    // The closing brace stands one tab less deep than the block's lines. When every line of the
    // code is indented further than that, only the block's own indentation is removed.
    size_t lastLf = text.rfind('\n');
    if (lastLf != std::string::npos &&
        text.find_first_not_of('\t', lastLf + 1) == std::string::npos) {
        size_t closingTabs = text.size() - lastLf - 1;
        if (closingTabs + 1 < indentation)
            indentation = closingTabs + 1;
    }

    // Each line feed drops the indentation that follows it; the closing line's indentation
    // (one tab less) is dropped as a whole, so the code ends with its line feed. Dropped
    // characters may hold a further line feed (a shorter empty line), which then goes with them.
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] != '\n')
            continue;
        size_t rest = text.size() - i - 1;
        if (rest > indentation)
            i += indentation;
        else if (indentation > 0 && rest == indentation - 1)
            i += rest;
        else
            return false;
    }

    size_t first = 0;
    while (first < result.size() && IsWhiteSpace(result[first]))
        ++first;
    code = result.substr(first);
    return true;
}

bool EEXImportFile::ReadUntil(char delimiter, std::string& text)
{
    text.clear();
    for (;;) {
        char c = GetChar();
        if (c == 0)
            return false;
        if (c == delimiter)
            return true;
        text += c;
    }
}

bool EEXImportFile::SkipPastOpenBrace()
{
    bool quoted = false;
    for (;;) {
        char c = GetChar();
        if (c == 0)
            return false;
        if (quoted) {
            if (c == '\\') {
                if (GetChar() == 0)
                    return false;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            return true;
        }
    }
}

bool EEXImportFile::EnterNesting()
{
    if (m_nesting >= kMaxNesting) {
        ReportError("The text is nested too deeply (more than " + std::to_string(kMaxNesting) +
                    " levels)");
        return false;
    }
    ++m_nesting;
    return true;
}

void EEXImportFile::LeaveNesting()
{
    if (m_nesting > 0)
        --m_nesting;
}

bool EEXImportFile::ReadIntegerWord(int& value)
{
    m_errorLine = m_lineCounter;
    std::string word, raw;
    ReadWordKeepingRaw(word, raw);
    int number = 0;
    if (ReadIntegerField(word, number, "")) {
        value = number;
        return true;
    }
    PushBack(raw);
    return false;
}

bool EEXImportFile::ReadSingleChar(char expected)
{
    SkipBlanks();
    char c = GetChar();
    if (c == expected)
        return true;
    PushBackChar(c);
    return false;
}

bool EEXImportFile::ReadOpenBrace() { return ReadSingleChar('{'); }

bool EEXImportFile::ReadCloseBrace() { return ReadSingleChar('}'); }

bool EEXImportFile::SkipSemicolon() { return ReadSingleChar(';'); }

void EEXImportFile::ReportError(const std::string& message)
{
    if (m_error)
        return;
    m_error = true;
    ShowMessage("ERROR on line " + std::to_string(m_errorLine) + ": " + message);
}

// On failure the rest of the line up to the next ";" is skipped; as the report has ended all
// reading, nothing is read then.
bool EEXImportFile::ExpectChar(char expected, const std::string& message)
{
    if (ReadSingleChar(expected))
        return true;
    ReportError(message);
    std::string skipped;
    ReadUntil(';', skipped);
    return false;
}

bool EEXImportFile::ExpectEquals(const std::string& name)
{
    return ExpectChar('=', "missing = after: " + name);
}

bool EEXImportFile::ExpectSemicolon(const std::string& name)
{
    return ExpectChar(';', "missing semicolon after: " + name);
}

bool EEXImportFile::FailValue(const std::string& name)
{
    ReportError("value cannot be read: " + name);
    return false;
}

template <class Accept>
bool EEXImportFile::ReadWordValue(const std::string& name, bool realNumber, Accept accept)
{
    if (!ExpectEquals(name))
        return false;
    m_errorLine = m_lineCounter;
    std::string word, raw;
    if (ReadWordKeepingRaw(word, raw, realNumber)) {
        if (accept(word))
            return ExpectSemicolon(name);
        PushBack(raw);
    }
    return FailValue(name);
}

bool EEXImportFile::ReadBoolean(const std::string& name, bool& value)
{
    return ReadWordValue(name, false, [&](const std::string& word) {
        if (word != "TRUE" && word != "FALSE")
            return false;
        value = word == "TRUE";
        return true;
    });
}

bool EEXImportFile::ReadInteger(const std::string& name, int& value)
{
    return ReadWordValue(
        name, false, [&](const std::string& word) { return ReadIntegerField(word, value, ""); });
}

bool EEXImportFile::ReadReal(const std::string& name, double& value)
{
    // A real's word also takes "+", so that the exponent of a large number ("1e+20", as
    // NumberToString writes it) is read with the number. A number beyond the range of a real
    // ("1e999") is refused: its infinity would be exported as "inf", which no import reads.
    return ReadWordValue(name, true, [&](const std::string& word) {
        double number = 0.0;
        if (!ReadRealField(word, number, "") || !std::isfinite(number))
            return false;
        value = number;
        return true;
    });
}

bool EEXImportFile::ReadWordItem(const std::string& name, std::string& word)
{
    if (!ExpectEquals(name))
        return false;
    m_errorLine = m_lineCounter;
    std::string value, raw;
    if (ReadWordKeepingRaw(value, raw)) {
        word = value;
        return ExpectSemicolon(name);
    }
    // What the exporter writes for an empty word.
    if (ReadSingleChar(';')) {
        word.clear();
        return true;
    }
    PushBack(raw);
    return FailValue(name);
}

bool EEXImportFile::ReadString(const std::string& name, std::string& text)
{
    if (!ExpectEquals(name))
        return false;
    std::string value;
    if (!ReadQuotedString(value))
        return FailValue(name);
    text = value;
    return ExpectSemicolon(name);
}

bool EEXImportFile::ReadExpression(const std::string& name, std::string& text)
{
    if (!ExpectEquals(name))
        return false;
    std::string value;
    bool inString = false;
    for (;;) {
        char c = GetChar();
        if (c == 0)
            return false;
        if (c == ';' && !inString)
            break;
        value += c;
        if (inString && c == '\\') {
            c = GetChar();
            if (c == 0)
                return false;
            value += c;
        } else if (c == '"' || (c == '\n' && inString)) {
            inString = c == '"' && !inString;
        }
    }
    size_t first = 0;
    size_t last = value.size();
    while (first < last && IsWhiteSpace(value[first]))
        ++first;
    while (last > first && IsWhiteSpace(value[last - 1]))
        --last;
    text = value.substr(first, last - first);
    return true;
}
