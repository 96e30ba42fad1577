#include "calc/lang/front/CalcParser.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcScanner.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Format.h"

#include <mutex>

namespace {

// Runs the scanner and the parser over the text; the caller holds g_parserLock. The scanner
// and the parser keep their state in the context and on the stack, and both are gone when
// this returns; the current source line is back at 1.
void RunParser(std::string_view text, CCalcParserResult& holder)
{
    int result;
    {
        CCalcParseContext context(text, holder);
        result = vxcalcparse(context);
    }
    // The holder may have received its object from a reduction made before the error showed
    // (a reduction without look-ahead): a parse that fails leaves nothing.
    if (result != 0) {
        holder.SetProgram(nullptr);
        holder.SetExpression(nullptr);
    }
    CurrentSourceLine() = 1;
}

}  // namespace

CCalcParserResult::CCalcParserResult() = default;

CCalcParserResult::~CCalcParserResult() = default;

void CCalcParserResult::SetProgram(std::unique_ptr<CCalcProgram> program)
{
    m_program = std::move(program);
}

void CCalcParserResult::SetExpression(std::unique_ptr<CCalcExpression> expression)
{
    m_expression = std::move(expression);
}

std::unique_ptr<CCalcProgram> CCalcParserResult::TakeProgram() { return std::move(m_program); }

std::unique_ptr<CCalcExpression> CCalcParserResult::TakeExpression()
{
    return std::move(m_expression);
}

void CCalcParserResult::ShowMessages()
{
    std::vector<std::string> messages;
    messages.swap(m_messages);
    for (const std::string& message : messages)
        ShowMessage(message);
}

void ReportParseError(CCalcParserResult& holder, const std::string& message, int32_t line)
{
    holder.AddMessage(StrFormat("%s: line %d (or above)", message.c_str(), int(line)));
    holder.SetErrorLine(line);
}

std::unique_ptr<CCalcExpression> ParseExpression(std::string_view text, int32_t* errorLine)
{
    CCalcParserResult holder;
    std::unique_ptr<CCalcExpression> expression;
    {
        std::lock_guard lock(g_parserLock);
        RunParser(text, holder);
        expression = holder.TakeExpression();
    }
    if (errorLine)
        *errorLine = holder.GetErrorLine();
    holder.ShowMessages();
    return expression;
}

std::unique_ptr<CCalcProgram> ParseProgram(std::string_view text, int32_t* errorLine)
{
    CCalcParserResult holder;
    std::unique_ptr<CCalcProgram> program;
    {
        std::lock_guard lock(g_parserLock);
        RunParser(text, holder);
        program = holder.TakeProgram();
    }
    if (errorLine)
        *errorLine = holder.GetErrorLine();
    holder.ShowMessages();
    return program;
}

std::unique_ptr<CCalcVar> ParseVariableReference(std::string_view text, int32_t typeCode)
{
    CCalcParserResult holder;
    std::unique_ptr<CCalcVar> reference;
    {
        std::lock_guard lock(g_parserLock);
        std::string programText(text);
        // Appended piece by piece: GCC 12 warns about "literal" + temporary string in
        // optimised builds (a false -Wrestrict).
        programText += '=';
        programText += GetDefaultValueText(typeCode);
        programText += ';';
        RunParser(programText, holder);
        const std::unique_ptr<CCalcProgram> program = holder.TakeProgram();
        if (program && program->GetSize() == 1) {
            const auto* assignment =
                dynamic_cast<const CStatementAssignment*>(program->GetStatement(0));
            if (assignment &&
                assignment->GetRuntimeClass() == VX_RUNTIME_CLASS(CStatementAssignment))
                reference = CloneAs(assignment->GetLeftSide());
        }
    }
    holder.ShowMessages();
    return reference;
}
