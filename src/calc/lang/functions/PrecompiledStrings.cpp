/*
 * Computes the values of the compiled text functions. Each Evaluate gets its operands through
 * CompiledString or CompiledReal with the caller's tables, from the first to the last, and passes
 * them to one routine that does the work on the text. Operands before the last are put in locals,
 * which fixes the order in which they are evaluated. Three of the counting functions also turn
 * their last operand into a letter set held in the object, and must do so before they count.
 */
#include "calc/lang/functions/PrecompiledStrings.h"

#include "calc/lang/BuiltinSemantics.h"

// The second name is the class of the result and not of the operands: len takes a text but stands
// under the real expressions, because it gives a number.
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionLen, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCode, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionUpper, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionLower, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionTrim, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionChar, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionAddi, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionFormat, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionStringtonumber, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCountstringsubstrings,
                            CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCountstringsubwords,
                            CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionPos, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionMid, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionReplaceall, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionStringinsert, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionStringdelete, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCountstringletters,
                            CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCountstringsubstringwithnonseparators,
                            CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCountstringsubstringwithseparators,
                            CPrecompiledRealExpression)

// ---- One operand -------------------------------------------------------------------------------

double CPrecompiledRealExpressionLen::Evaluate(CMultiVarTable& tables) const
{
    // The routine's result goes out as a double whatever its own type, since numbers pass between
    // compiled expressions as doubles.
    return StringLength(CompiledString(m_operand, tables));
}

double CPrecompiledRealExpressionCode::Evaluate(CMultiVarTable& tables) const
{
    return StringCode(CompiledString(m_operand, tables));
}

std::string CPrecompiledStringExpressionUpper::Evaluate(CMultiVarTable& tables) const
{
    return StringUpper(CompiledString(m_operand, tables));
}

std::string CPrecompiledStringExpressionLower::Evaluate(CMultiVarTable& tables) const
{
    return StringLower(CompiledString(m_operand, tables));
}

std::string CPrecompiledStringExpressionTrim::Evaluate(CMultiVarTable& tables) const
{
    return StringTrim(CompiledString(m_operand, tables));
}

std::string CPrecompiledStringExpressionChar::Evaluate(CMultiVarTable& tables) const
{
    // Unlike its neighbours this one takes a number and gives a text. The code is not rounded or
    // checked here, so a fraction such as 65.5 reaches the routine as it is.
    return StringFromCode(CompiledReal(m_operand, tables));
}

// ---- Two operands ------------------------------------------------------------------------------

std::string CPrecompiledStringExpressionAddi::Evaluate(CMultiVarTable& tables) const
{
    // The left text is the buffer for the result: "ab" and "cd" make "ab", then "abcd". Evaluating
    // both in one expression would leave their order open.
    std::string text = CompiledString(m_left, tables);
    text += CompiledString(m_right, tables);
    return text;
}

std::string CPrecompiledStringExpressionFormat::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double step = CompiledReal(m_right, tables);
    // The number comes first and the step second; both are doubles, so exchanging them by mistake
    // would still compile.
    return FormatNumber(x, step);
}

double CPrecompiledRealExpressionStringtonumber::Evaluate(CMultiVarTable& tables) const
{
    // The fallback is evaluated also when the text is a number, as in the tree evaluation.
    const std::string text = CompiledString(m_left, tables);
    // The text is complete before this call, so the fallback is evaluated second although it
    // stands among the arguments.
    return StringToNumber(text, CompiledReal(m_right, tables));
}

double CPrecompiledRealExpressionCountstringsubstrings::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_left, tables);
    // The text searched goes first and the text to count second. Both are strings, so the compiler
    // would not notice an exchange.
    return CountStringSubstrings(s, CompiledString(m_right, tables));
}

double CPrecompiledRealExpressionCountstringsubwords::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_left, tables);
    return CountStringSubwords(s, CompiledString(m_right, tables));
}

double CPrecompiledRealExpressionCountstringletters::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_left, tables);
    // The pattern is evaluated at each call, as it may depend on the tables; what the kept set
    // saves is only the work of reading it. This must come before the count, which would else use
    // the letters of an earlier call.
    m_letters.SetLetters(CompiledString(m_right, tables));
    return CountStringLetters(s, m_letters);
}

// ---- Three operands ----------------------------------------------------------------------------

double CPrecompiledRealExpressionPos::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const std::string t = CompiledString(m_second, tables);
    // The start is the last operand evaluated, after both texts. It is passed on as a double,
    // without a range check here.
    return StringPos(s, t, CompiledReal(m_third, tables));
}

std::string CPrecompiledStringExpressionMid::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const double start = CompiledReal(m_second, tables);
    // Start and length keep their fractions and signs up to the routine, which has to deal with
    // values outside the text.
    return StringMid(s, start, CompiledReal(m_third, tables));
}

std::string CPrecompiledStringExpressionReplaceall::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const std::string from = CompiledString(m_second, tables);
    // Argument order is text, pattern, replacement, the same as the order of evaluation.
    return ReplaceAll(s, from, CompiledString(m_third, tables));
}

std::string CPrecompiledStringExpressionStringinsert::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const double at = CompiledReal(m_second, tables);
    return StringInsert(s, at, CompiledString(m_third, tables));
}

std::string CPrecompiledStringExpressionStringdelete::Evaluate(CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const double at = CompiledReal(m_second, tables);
    // Second and third operand are the position and the number of characters; both are doubles and
    // easy to exchange.
    return StringDelete(s, at, CompiledReal(m_third, tables));
}

double CPrecompiledRealExpressionCountstringsubstringwithnonseparators::Evaluate(
    CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const std::string t = CompiledString(m_second, tables);
    // The separators are evaluated last, after both texts, and are set just before the count that
    // uses them.
    m_letters.SetLetters(CompiledString(m_third, tables));
    return CountStringSubstringWithNonSeparators(s, t, m_letters);
}

double CPrecompiledRealExpressionCountstringsubstringwithseparators::Evaluate(
    CMultiVarTable& tables) const
{
    const std::string s = CompiledString(m_first, tables);
    const std::string t = CompiledString(m_second, tables);
    // The same steps as in the function above, on this object's own letter set; a change to the
    // order of evaluation belongs in both.
    m_letters.SetLetters(CompiledString(m_third, tables));
    return CountStringSubstringWithSeparators(s, t, m_letters);
}
