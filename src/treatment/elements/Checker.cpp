/*
 * Keeps a checker's condition both as text and as a parsed tree: SetCondition writes the two
 * together, while copying clones the tree instead of parsing again.
 */
#include "treatment/elements/Checker.h"

#include "calc/lang/CalcExpression.h"
#include "treatment/elements/ParsedTexts.h"

VX_IMPLEMENT_CLASS(EEXChecker, EEXStageTreeItem)

EEXChecker::EEXChecker() { InitDefaults(); }

EEXChecker::EEXChecker(const EEXChecker& other)
    : EEXStageTreeItem(),
      m_reservedFlag(other.m_reservedFlag),
      message(other.message),
      yesButtonStr(other.yesButtonStr),
      noButtonStr(other.noButtonStr),
      m_condition(other.m_condition),
      m_parsedCondition(CloneExpression(other.m_parsedCondition.get()))
{
}

// Defined here because the header only forward-declares CCalcExpression, and destroying the
// unique_ptr needs the complete type.
EEXChecker::~EEXChecker() = default;

void EEXChecker::InitDefaults()
{
    SetCondition("TRUE");
    m_reservedFlag = 1;
    message.clear();
    yesButtonStr.clear();
    noButtonStr = "OK";
}

void EEXChecker::SetCondition(const std::string& condition)
{
    m_condition = condition;
    m_parsedCondition = ParseElementExpression(condition);
}

// The text stays, so GetParsedCondition returns null until SetCondition runs again.
void EEXChecker::DeleteParsedExpressions() { m_parsedCondition.reset(); }
