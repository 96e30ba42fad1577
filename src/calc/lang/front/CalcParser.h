#pragma once
// The entry points of the language's parser: every program text, expression text and variable
// reference typed by the experimenter becomes a tree here. All three take g_parserLock; the
// messages of a parse are collected while it runs and shown once the lock has been left.

#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCalcExpression;
class CCalcProgram;
class CCalcVar;

// The expression tree of the text, or null: when the text does not parse (after its message),
// and without a message when the text is a program (the empty text included). errorLine, when
// given, receives the line of the first error reported (counted from 1), -1 when none was.
std::unique_ptr<CCalcExpression> ParseExpression(std::string_view text,
                                                 int32_t* errorLine = nullptr);
// The program of the text, or null: when the text does not parse (after its message), and
// without a message when the text is an expression. The empty text is an empty program.
// errorLine as for ParseExpression.
std::unique_ptr<CCalcProgram> ParseProgram(std::string_view text, int32_t* errorLine = nullptr);
// The variable reference of text (a CCalcVar or a CCalcArrayVar), or null. The text is read as
// the left side of an assignment of the type's default value (type codes 1 to 5); anything but
// exactly one assignment gives null.
std::unique_ptr<CCalcVar> ParseVariableReference(std::string_view text, int32_t typeCode);

// What one parse leaves behind: the program or the expression it built, and its messages.
class CCalcParserResult : public CObject {
public:
    CCalcParserResult();
    CCalcParserResult(const CCalcParserResult&) = delete;
    CCalcParserResult& operator=(const CCalcParserResult&) = delete;
    ~CCalcParserResult() override;

    // Replace what the parse has built so far.
    void SetProgram(std::unique_ptr<CCalcProgram> program);
    void SetExpression(std::unique_ptr<CCalcExpression> expression);
    // Hand the object to the caller and leave null behind.
    std::unique_ptr<CCalcProgram> TakeProgram();
    std::unique_ptr<CCalcExpression> TakeExpression();

    void AddMessage(std::string message) { m_messages.push_back(std::move(message)); }
    const std::vector<std::string>& GetMessages() const { return m_messages; }
    // The line of the first error reported (ReportParseError), -1 while none was.
    int32_t GetErrorLine() const { return m_errorLine; }
    void SetErrorLine(int32_t line)
    {
        if (m_errorLine < 0)
            m_errorLine = line;
    }
    // Shows the collected messages in order (ShowMessage) and forgets them.
    void ShowMessages();

private:
    std::unique_ptr<CCalcProgram> m_program;
    std::unique_ptr<CCalcExpression> m_expression;
    std::vector<std::string> m_messages;
    int32_t m_errorLine = -1;
};

// Adds "<message>: line <line> (or above)" to the messages of the parse and records the line
// when it is the first error.
void ReportParseError(CCalcParserResult& holder, const std::string& message, int32_t line);
