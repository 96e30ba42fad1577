/*
 * Turns a sequence of writing calls into indented, block-structured text. Each operation appends
 * to a waiting buffer, which is handed to the file in large pieces and once more on closing. The
 * operations share two pieces of state: the indentation, which follows the block level, and the
 * line-start flag, which decides whether the next word needs a blank before it. Callers must pair
 * OpenBlock with CloseBlock to get matching braces.
 */
#include "core/files/ExportFile.h"

#include "core/text/NumberText.h"
#include "core/text/TextUtil.h"

EEXExportFile::EEXExportFile(const std::string& documentTitle, const std::string& fileName,
                             unsigned openFlags)
    : CStdioFile(fileName, openFlags), m_documentTitle(documentTitle)
{
}

EEXExportFile::~EEXExportFile()
{
    // The waiting text must go out before the base destructor closes the file, and no exception
    // may leave a destructor.
    try {
        WriteWaiting();
    } catch (const std::exception&) {
        // As the file's own destructor: what could not be written is not reported here.
    }
}

void EEXExportFile::Close()
{
    // Written first, because the base Close ends access to the file; a failure here leaves through
    // the exception before that call.
    WriteWaiting();
    CStdioFile::Close();
}

void EEXExportFile::WriteWaiting()
{
    if (m_waiting.empty())
        return;
    CStdioFile::WriteString(m_waiting);
    // Cleared only once the write has returned, so after a failure the text is still waiting.
    m_waiting.clear();
}

void EEXExportFile::PutBlankUnlessAtLineStart()
{
    if (!m_atLineStart)
        Put(' ');
}

void EEXExportFile::WriteKeyword(const std::string& keyword)
{
    PutNewLine();
    Put(keyword);
    m_atLineStart = false;
}

void EEXExportFile::WriteWord(const std::string& word)
{
    PutBlankUnlessAtLineStart();
    Put(word);
    m_atLineStart = false;
}

void EEXExportFile::WriteQuotedWord(const std::string& text)
{
    PutBlankUnlessAtLineStart();
    PutQuoted(text);
    m_atLineStart = false;
}

void EEXExportFile::WriteIntegerWord(int value) { WriteWord(std::to_string(value)); }

void EEXExportFile::WriteDocumentTitle() { WriteQuotedWord(m_documentTitle); }

void EEXExportFile::WriteScreenName() { WriteWord(m_screenName); }

void EEXExportFile::WriteSemicolon()
{
    Put(';');
    // The flag is set without a line break: the next word follows the semicolon with no blank, and
    // a keyword or option brings its own new line.
    m_atLineStart = true;
}

void EEXExportFile::OpenBlock()
{
    Put('{');
    ++m_blockLevel;
    m_indentation += '\t';
    m_atLineStart = true;
}

void EEXExportFile::CloseBlock()
{
    // Level and indentation drop before the new line is put, so the brace lines up with the line
    // that opened the block. A surplus call still writes a brace but keeps level 0.
    if (m_blockLevel > 0)
        --m_blockLevel;
    m_indentation.assign(static_cast<size_t>(m_blockLevel), '\t');
    PutNewLine();
    Put('}');
    m_atLineStart = true;
}

void EEXExportFile::BeginOptionLine(const std::string& name)
{
    // Set so that WriteQuotedText, called by WriteText after " = ", adds no second blank.
    m_atLineStart = true;
    PutNewLine();
    Put(name);
    Put(" = ");
}

void EEXExportFile::EndOptionLine()
{
    Put(';');
    m_atLineStart = true;
}

void EEXExportFile::PutQuoted(const std::string& text)
{
    Put('"');
    // Only a text with characters to escape needs a copy.
    if (text.find_first_of("\t\n\r\"\\") == std::string::npos)
        Put(text);
    else
        Put(EscapeForExport(text));
    Put('"');
}

void EEXExportFile::WriteBoolean(const std::string& name, bool value)
{
    BeginOptionLine(name);
    Put(TrueFalseText(value));
    EndOptionLine();
}

void EEXExportFile::WriteInteger(const std::string& name, int value)
{
    BeginOptionLine(name);
    Put(std::to_string(value));
    EndOptionLine();
}

void EEXExportFile::WriteReal(const std::string& name, double value)
{
    BeginOptionLine(name);
    Put(NumberToString(value));
    EndOptionLine();
}

void EEXExportFile::WriteString(const std::string& name, const std::string& text)
{
    BeginOptionLine(name);
    PutQuoted(text);
    EndOptionLine();
}

void EEXExportFile::WriteText(const std::string& name, const std::string& text)
{
    BeginOptionLine(name);
    WriteQuotedText(text);
    EndOptionLine();
}

void EEXExportFile::WriteExpression(const std::string& name, const std::string& text)
{
    // An empty expression leaves out the whole line, name included; WriteUnquoted would write the
    // name with nothing behind the equals sign.
    if (text.empty())
        return;
    BeginOptionLine(name);
    Put(FlattenToOneLine(text));
    EndOptionLine();
}

void EEXExportFile::WriteUnquoted(const std::string& name, const std::string& text)
{
    BeginOptionLine(name);
    Put(text);
    EndOptionLine();
}

void EEXExportFile::WriteQuotedText(const std::string& text)
{
    PutBlankUnlessAtLineStart();
    std::string out = "\"";
    out.reserve(text.size() + 2);
    // At block level 1 a line feed becomes a line feed and one tab, so the added tab is part of
    // the quoted text in the file. Tabs and carriage returns pass unchanged.
    for (char c : text) {
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\n" + m_indentation;
        else
            out += c;
    }
    out += '"';
    Put(out);
    m_atLineStart = false;
}

void EEXExportFile::WriteProgram(const std::string& code, bool evenWhenEmpty)
{
    if (code.empty() && !evenWhenEmpty)
        return;
    PutBlankUnlessAtLineStart();
    PutNewLine();
    Put("do");
    OpenBlock();
    // Built after OpenBlock, so the code sits one level deeper than "do". At level 0 the code
    // "a;", line feed, "b;" gives "do{", then each statement on its own line behind one tab, then
    // "}".
    std::string out = "\n" + m_indentation;
    out.reserve(out.size() + code.size());
    for (char c : code) {
        // Carriage returns are dropped because the file's text mode adds one to each line feed.
        if (c == '\r')
            continue;
        out += c;
        if (c == '\n')
            out += m_indentation;
    }
    Put(out);
    CloseBlock();
}
