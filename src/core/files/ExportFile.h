#pragma once
// The writer of treatment and questionnaire texts. It knows nothing of elements: the elements
// and parameters call its operations in order, and it turns them into keywords, blocks in
// braces and one option per line. It writes nothing of its own (no header, nothing at opening
// or closing). Texts are written byte for byte; the file is in text mode, so each line feed
// reaches the disk as CR LF. Write failures raise CFileException.

#include "platform/StdioFile.h"

#include <string>
#include <string_view>

class EEXExportFile : public CStdioFile {
public:
    // The flags of the export commands: create, read/write, deny write, text mode (4130).
    static constexpr unsigned kExportFlags = modeCreate | modeReadWrite | shareDenyWrite;

    // Creates or truncates the file; throws CFileException when that fails.
    EEXExportFile(const std::string& documentTitle, const std::string& fileName,
                  unsigned openFlags = kExportFlags);
    // Hands what waits to the file (a failure is not reported here) and closes it.
    ~EEXExportFile() override;
    // Writes what waits, then flushes and closes; throws CFileException on failure.
    void Close() override;

    // Structure and words. A word gets a separating blank unless it begins the line.
    void WriteKeyword(const std::string& keyword);  // new line, indentation, keyword
    void WriteWord(const std::string& word);
    void WriteQuotedWord(const std::string& text);  // quoted and escaped
    void WriteIntegerWord(int value);
    void WriteDocumentTitle();
    void SetScreenName(const std::string& name) { m_screenName = name; }
    void WriteScreenName();  // the pending screen name, unquoted
    void WriteSemicolon();
    void OpenBlock();   // "{" directly behind the last word; one level deeper
    void CloseBlock();  // one level less (never below 0); new line, indentation, "}"

    // Option lines: new line, indentation, name, " = ", value, ";".
    void WriteBoolean(const std::string& name, bool value);
    void WriteInteger(const std::string& name, int value);
    void WriteReal(const std::string& name, double value);
    void WriteString(const std::string& name, const std::string& text);      // one line, escaped
    void WriteText(const std::string& name, const std::string& text);        // may span lines
    void WriteExpression(const std::string& name, const std::string& text);  // none if empty
    void WriteUnquoted(const std::string& name, const std::string& text);

    // A quoted text over several lines: quotes and backslashes escaped, each line feed
    // followed by the current indentation.
    void WriteQuotedText(const std::string& text);
    // Program code as "do" and a block; empty code writes nothing unless evenWhenEmpty (then
    // an empty block).
    void WriteProgram(const std::string& code, bool evenWhenEmpty = false);

    // A piece of text written once and then again where the same text comes (a table's
    // equal cells): WriteKept writes what write writes and keeps it in kept; WriteAgain writes
    // kept's bytes and leaves the writer as write left it. write must end at the block level it
    // began at, and what it writes must not depend on more than that level.
    struct CKept {
        std::string text;
        bool atLineStart = true;
    };
    template <class Write>
    void WriteKept(CKept& kept, Write write)
    {
        const size_t mark = m_waiting.size();
        m_keeping = true;
        write();
        m_keeping = false;
        kept.text.assign(m_waiting, mark);
        kept.atLineStart = m_atLineStart;
        if (m_waiting.size() >= kPieceSize)
            WriteWaiting();
    }
    void WriteAgain(const CKept& kept)
    {
        Put(kept.text);
        m_atLineStart = kept.atLineStart;
    }

private:
    // The operations' text gathers here and goes to the file in pieces of about kPieceSize
    // bytes: a treatment of many cells writes a few bytes per operation, and the file's line-end
    // conversion is made once per piece instead of once per operation. The bytes are the same.
    static constexpr size_t kPieceSize = 64 * 1024;
    void Put(std::string_view text)
    {
        m_waiting.append(text);
        if (m_waiting.size() >= kPieceSize && !m_keeping)
            WriteWaiting();
    }
    void Put(char c)
    {
        m_waiting += c;
        if (m_waiting.size() >= kPieceSize && !m_keeping)
            WriteWaiting();
    }
    // A line feed and the indentation.
    void PutNewLine()
    {
        Put('\n');
        Put(m_indentation);
    }
    void WriteWaiting();
    // The text escaped and in double quotes.
    void PutQuoted(const std::string& text);
    void PutBlankUnlessAtLineStart();
    void BeginOptionLine(const std::string& name);
    void EndOptionLine();

    std::string m_documentTitle;
    int m_blockLevel = 0;
    std::string m_indentation;
    bool m_atLineStart = true;
    std::string m_screenName;
    std::string m_waiting;   // written and not yet handed to the file
    bool m_keeping = false;  // within WriteKept: the waiting text stays
};
