/*
 * Forwards element texts to the language parser and settles what an empty text means: a condition
 * that holds, no expression at all, or an empty program.
 */
#include "treatment/elements/ParsedTexts.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/messages/Message.h"

std::unique_ptr<CCalcExpression> ParseElementExpression(std::string_view text)
{
    return ParseExpression(text);
}

std::unique_ptr<CCalcExpression> ParseConditionOrTrue(std::string_view text)
{
    return ParseElementExpression(text.empty() ? std::string_view("TRUE") : text);
}

std::unique_ptr<CCalcExpression> ParseOptionalExpression(std::string_view text)
{
    // The empty text never reaches the parser, so an omitted condition raises no parser message.
    return text.empty() ? nullptr : ParseElementExpression(text);
}

std::unique_ptr<CCalcProgram> ParseElementProgram(std::string_view text)
{
    return ParseProgram(text);
}

std::unique_ptr<CCalcProgram> NewEmptyProgram() { return std::make_unique<CCalcProgram>(); }

std::unique_ptr<CCalcProgram> ParseStoredProgram(std::string_view text)
{
    // Has to live until the parse in the return statement is done; the messages it gathers go away
    // with it.
    CMessageCollector dropped;
    return ParseElementProgram(text);
}

std::unique_ptr<CCalcExpression> CloneExpression(const CCalcExpression* expression)
{
    return CloneAs(expression);
}

std::unique_ptr<CCalcProgram> CloneProgram(const CCalcProgram* program)
{
    // Clone is called on a real program only, and the result is owned at once.
    return std::unique_ptr<CCalcProgram>(program ? program->Clone() : nullptr);
}
