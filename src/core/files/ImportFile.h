#pragma once
// The reader of treatment and questionnaire texts (the counterpart of EEXExportFile): the file
// layer that the element and parameter importers share. It reads characters, words, quoted
// strings, program blocks and option lines (name, "=", value, ";"), forgiving about layout and
// strict about the option line form. The first error is shown once as
// "ERROR on line %d: %s"; from then on every read reports the end of the input, so that all
// importers unwind without further messages.

#include "platform/StdioFile.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

class EEXImportFile : public CStdioFile {
public:
    // The flags of the import command: read only, deny none, text mode (64).
    static constexpr unsigned kImportFlags = modeRead | shareDenyNone;

    // Opens the file; throws CFileException when it cannot be opened.
    explicit EEXImportFile(const std::string& fileName, unsigned openFlags = kImportFlags);

    // Tokens.
    bool ReadWord(std::string& word);
    bool ReadQuotedString(std::string& text);
    // One block of program code in braces, as raw text without the block's indentation.
    bool ReadProgram(std::string& code);
    // The characters before the next delimiter; the delimiter is consumed. False at the end of
    // the input (text then holds what was read).
    bool ReadUntil(char delimiter, std::string& text);
    // A word read as an integer; a word that does not read is given back for the next read.
    bool ReadIntegerWord(int& value);
    bool ReadOpenBrace();
    bool ReadCloseBrace();
    bool SkipSemicolon();
    // Skips everything up to and including the first "{" that does not stand inside a quoted
    // text (whose backslash escapes are honoured); false when the input ends first.
    bool SkipPastOpenBrace();

    // The nesting of the blocks that the importers read into one another. EnterNesting is
    // false, after reporting "The text is nested too deeply (more than 1000 levels)", when a
    // block would stand deeper than kMaxNesting; every successful EnterNesting is matched by
    // one LeaveNesting (CImportNesting does both).
    static constexpr int kMaxNesting = 1000;
    bool EnterNesting();
    void LeaveNesting();

    // Option lines: the rest of a line after its name (read before with ReadWord).
    bool ReadBoolean(const std::string& name, bool& value);
    bool ReadInteger(const std::string& name, int& value);
    bool ReadReal(const std::string& name, double& value);
    // An empty value ("name = ;" or "name = \"\";") reads as the empty word.
    bool ReadWordItem(const std::string& name, std::string& word);
    bool ReadString(const std::string& name, std::string& text);
    // Everything up to the next ";" that does not stand inside a string literal of the
    // language (a double quote up to the next unescaped one or the end of its line).
    bool ReadExpression(const std::string& name, std::string& text);

    bool HasError() const { return m_error; }
    // Shows the first error with its line and ends all reading; later reports are ignored.
    void ReportError(const std::string& message);

    // Recording: the characters that the reads take from now on are kept (those given back
    // are not), until EndRecording hands them over: the raw text that the reads consumed. False
    // when it cannot be told (a read gave back what it had not taken while recording).
    void BeginRecording();
    bool EndRecording(std::string& text);
    // When the input goes on with exactly the parts one after another (which hold no NUL):
    // takes them as the reads would have taken them (the line count and the indentation follow
    // them) and is true; otherwise takes nothing. Never after an error.
    bool SkipIfNext(std::initializer_list<std::string_view> parts);
    // The line being read, and the line that an error reported now names.
    int GetLine() const { return m_lineCounter; }
    int GetErrorLine() const { return m_errorLine; }
    void SetErrorLine(int line) { m_errorLine = line; }

private:
    static constexpr int kBufferCapacity = 4096;

    char GetChar();  // 0 at the end of the input
    // Counts a character taken from the file (not one given back and taken again).
    void CountChar(char c);
    // At least count characters of the file are in the buffer from the read position on, or
    // the file has fewer: false.
    bool Buffer(size_t count);
    // A recorded text loses the characters given back.
    void UnrecordGivenBack(std::string_view text);
    void SkipBlanks();
    void PushBack(const std::string& text);
    void PushBackChar(char c);
    bool ReadSingleChar(char expected);
    bool ExpectChar(char expected, const std::string& message);
    bool ExpectEquals(const std::string& name);
    bool ExpectSemicolon(const std::string& name);
    // Reads a word, keeping the characters taken from the input so that they can be given back.
    // For a real number "+" belongs to the word as well.
    bool ReadWordKeepingRaw(std::string& word, std::string& raw, bool realNumber = false);
    // "=", a value word that accept takes (storing it), and ";". A word not taken is given back.
    template <class Accept>
    bool ReadWordValue(const std::string& name, bool realNumber, Accept accept);
    bool FailValue(const std::string& name);

    int m_lineCounter = 1;
    int m_errorLine = 1;
    std::unique_ptr<char[]> m_buffer;
    int m_bufferCapacity = kBufferCapacity;
    int m_bytesInBuffer = 0;
    int m_readPosition = 0;
    bool m_hasPushBack = false;
    // Held in reverse order: the next character to deliver is the last one.
    std::string m_pushBack;
    bool m_error = false;
    // Leading tabs of the file line being read, while only tabs have been read on it.
    int m_lineIndent = 0;
    bool m_inLineIndent = true;
    int m_nesting = 0;
    bool m_recording = false;
    bool m_recordBroken = false;
    std::string m_record;
};

// One level of block nesting for the lifetime of the scope; test it before reading the block.
class CImportNesting {
public:
    explicit CImportNesting(EEXImportFile& file) : m_file(file), m_entered(file.EnterNesting()) {}
    ~CImportNesting()
    {
        if (m_entered)
            m_file.LeaveNesting();
    }
    CImportNesting(const CImportNesting&) = delete;
    CImportNesting& operator=(const CImportNesting&) = delete;
    explicit operator bool() const { return m_entered; }

private:
    EEXImportFile& m_file;
    bool m_entered;
};
