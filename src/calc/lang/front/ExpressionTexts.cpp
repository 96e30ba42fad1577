/*
 * Runs single operations on expression texts against a table set. A function that takes an
 * expression parses it into a tree, asks the tree for a check, a type, a value or its variables,
 * and leaves a unique_ptr to free it on every return path. No tree outlives a call, so calling
 * again parses again and can show the parser's messages again. A text that does not parse gives a
 * null tree, which each function turns into its own fallback result. The array readers first split
 * the brackets off and then treat only the index as an expression.
 */
#include "calc/lang/front/ExpressionTexts.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/CalcScanner.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarArrayInfo.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "platform/Format.h"

#include <memory>

bool CheckExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables)
{
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    if (!tree)
        return false;
    // The order matters: the type is asked only of a tree that has passed its check.
    return tree->Check(tables) && IsAssignableType(wantedType, tree->GetType(tables));
}

bool CheckOptionalExpressionText(std::string_view text, int32_t wantedType, CMultiVarTable& tables)
{
    return text.empty() || CheckExpressionText(text, wantedType, tables);
}

void CollectExpressionVariables(std::string_view text, CMultiVarTable& collector,
                                CMultiVarTable& source)
{
    if (text.empty())
        return;
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    // Parsing is the only condition here; the tree is not checked before its variables are
    // collected.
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
    // The lowest byte is red. 0x000080FF gives 255/256, 128/256 and 0, written as
    // "rgb(1.00,0.50,0.00)".
    const auto component = [colour](int shift) { return ((colour >> shift) & 0xFF) / 256.0; };
    return StrFormat("rgb(%.2f,%.2f,%.2f)", component(0), component(8), component(16));
}

bool EvaluateText(CMultiVarTable& tables, const std::string& text, CValue& value)
{
    // Caught before parsing, because the scanner would read "_" as an ordinary identifier.
    if (text == "_") {
        value.Reset();
        return true;
    }
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    // The value's present type is the type asked for, so a caller can try one text first with a
    // real and then with a string. A mismatch leaves before Check runs, and the value stays
    // untouched on every false return.
    if (!tree || !IsAssignableType(value.GetType(), tree->GetType(tables)))
        return false;
    if (!tree->Check(tables))
        return false;
    tree->Evaluate(tables, value);
    return true;
}

int32_t GetExpressionType(CMultiVarTable& tables, const std::string& text)
{
    const std::unique_ptr<CCalcExpression> tree(ParseExpression(text));
    return tree ? tree->GetType(tables) : kTypeNone;
}

std::string SetVariableByText(CMultiVarTable& tables, const std::string& text, const CValue& value)
{
    // Only a value of a type can be written; a reference is read for one of the five types.
    if (GetTypeName(value.GetType()).empty())
        return text;
    const std::unique_ptr<CCalcVar> reference(ParseVariableReference(text, value.GetType()));
    if (!reference)
        return text;
    reference->SetValue(tables, value);
    return {};
}

bool StrVarIsArray(const std::string& text, std::string& baseName, double& index)
{
    std::string indexText;
    if (!SplitArrayReference(text, baseName, indexText))
        return false;
    const std::unique_ptr<CCalcExpression> expression(ParseExpression(indexText));
    if (!expression) {
        ShowMessage("Please inform the Experimenter: ERROR in CVarList::StrVarIsArray");
        return false;
    }
    // The index is evaluated without any context level: only what it computes itself counts.
    CMultiVarTable empty(1);
    index = expression->EvaluateReal(empty);
    return true;
}

namespace {
// The value of an array index text: a number, or an expression of the language evaluated in
// the current context.
bool EvaluateIndexText(CMultiVarTable& tables, const std::string& indexText, double& index)
{
    // A number needs no parsing (the index of every element name and of every modification
    // that comes from outside is one).
    const std::string_view number = TrimBlanks(indexText);
    // The index text " 3 " ends here without building a tree, while "i+1" goes on to the parser.
    // The result stays a real number; nothing here rounds it.
    if (!number.empty() && StringToReal(number, index))
        return true;
    const std::unique_ptr<CCalcExpression> expression(ParseExpression(indexText));
    if (!expression)
        return false;
    index = expression->EvaluateReal(tables);
    return true;
}

bool IsLowercaseLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }
}  // namespace

bool StrVarIsArray(CMultiVarTable& tables, const std::string& text, std::string& baseName,
                   double& index)
{
    std::string indexText;
    if (text.empty() || !SplitArrayReference(text, baseName, indexText))
        return false;
    // baseName is already filled when the index fails, so callers may use baseName and index only
    // after a true result.
    if (!EvaluateIndexText(tables, indexText, index)) {
        ShowMessage("Please inform the Experimenter: ERROR in CMultiVarTable::StrVarIsArray");
        return false;
    }
    return true;
}

bool StrVarIsArray(CMultiVarTable& tables, const std::string& text, std::string& baseName,
                   double& index, int& level)
{
    // The counted level only goes back to the caller; the index expression is still evaluated in
    // the current context.
    return StrVarIsArray(tables, std::string(DropLevelPrefix(TrimBlanks(text), level)), baseName,
                         index);
}

bool IsValidVariableName(CMultiVarTable& tables, const std::string& text)
{
    std::string baseName;
    double index = 0;
    // Tested first, since the brackets of an element text would fail the character tests below.
    // This evaluates the index, so an index that does not parse shows messages even though only a
    // name is being tested.
    if (StrVarIsArray(tables, text, baseName, index))
        return true;
    if (text.empty() || text == "_")
        return false;
    // Unsigned, so that bytes above 127 fall outside the range instead of comparing as negative
    // numbers. "_" has code 95, so "_a" is accepted although "_" alone was refused above.
    const auto first = static_cast<unsigned char>(text[0]);
    if (!IsLowercaseLetter(first) && !(first >= 65 && first <= 127))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsLowercaseLetter(c) && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}
