/*
 * Keeps a condition's text and parsed form in step by reparsing on each change, and compiles a
 * parsed condition for a run.
 */
#include "treatment/elements/ElementConditions.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledConstants.h"
#include "treatment/elements/ParsedTexts.h"

CDefaultTrueCondition::CDefaultTrueCondition() : m_parsed(ParseConditionOrTrue("")) {}

// Defined here because the header only forward-declares CCalcExpression, and deleting m_parsed
// needs the complete type.
CDefaultTrueCondition::~CDefaultTrueCondition() = default;

void CDefaultTrueCondition::Set(const std::string& text)
{
    m_text = text;
    // Frees the previous parse, so pointers obtained earlier from GetParsed dangle.
    m_parsed = ParseConditionOrTrue(text);
}

void CDefaultTrueCondition::CopyFrom(const CDefaultTrueCondition& other)
{
    if (&other != this)
        Set(other.m_text);
}

std::unique_ptr<CPrecompiledBooleanExpression> CompileConditionOrTrue(const CCalcExpression* parsed,
                                                                      CMultiVarTable& tables)
{
    // Null also arises from text that does not parse, which therefore compiles to true.
    if (!parsed)
        return std::make_unique<CPrecompiledBooleanExpressionTrue>();
    return std::unique_ptr<CPrecompiledBooleanExpression>(parsed->CompileBoolean(tables));
}
