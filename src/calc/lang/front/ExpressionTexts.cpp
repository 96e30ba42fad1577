#include "calc/lang/front/ExpressionTexts.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/CalcScanner.h"
#include "calc/values/Value.h"
#include "platform/Format.h"

#include <memory>

bool CheckExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables)
{
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (!tree)
        return false;
    return tree->Check(tables) && IsAssignableType(wantedType, tree->GetType(tables));
}

bool CheckOptionalExpressionText(std::string_view text, int32_t wantedType,
                                 CMultiVarTable& tables)
{
    return text.empty() || CheckExpressionText(text, wantedType, tables);
}

void CollectExpressionVariables(std::string_view text, CMultiVarTable& collector,
                                CMultiVarTable& source)
{
    if (text.empty())
        return;
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (tree)
        tree->CollectVariables(collector, source);
}

int32_t EvaluateColorExpression(std::string_view text, CMultiVarTable& tables,
                                int32_t defaultColour)
{
    if (text.empty())
        return defaultColour;
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    return tree ? tree->EvaluateColor(tables) : defaultColour;
}

bool IsValidIdentifier(std::string_view text) { return ReadsAsIdentifier(text); }

std::string FormatColorRgb(int32_t colour)
{
    const auto component = [colour](int shift) { return ((colour >> shift) & 0xFF) / 256.0; };
    return StrFormat("rgb(%.2f,%.2f,%.2f)", component(0), component(8), component(16));
}
