#pragma once
// Shared by the tests of expression evaluation and checks: trees built as the parser builds
// them, the display text of a result, and the messages of a check.

#include "calc/CalcExpression.h"
#include "calc/CalcFunctions.h"
#include "calc/CalcLogic.h"
#include "calc/CalcTerminals.h"
#include "calc/SourceLine.h"
#include "calc/Value.h"
#include "core/Message.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace expr {

using Tree = std::unique_ptr<CCalcExpression>;

inline CCalcExpression* N(double value) { return new CCalcNumber(1, value); }
inline CCalcExpression* S(const std::string& text) { return new CCalcString(1, text); }
// A variable at a level (0 the innermost, -1 the outermost only).
inline CCalcVar* V(const std::string& name, int32_t level = 0)
{
    return new CCalcVar(1, name, level);
}
// An array element name[index].
inline CCalcVar* E(const std::string& name, CCalcExpression* index, int32_t level = 0)
{
    return new CCalcArrayVar(1, name, index, level);
}

inline CCalcExpression* F0(int32_t code) { return new CCalcFun0(1, code); }
inline CCalcExpression* F1(int32_t code, CCalcExpression* x) { return new CCalcFun1(1, code, x); }
inline CCalcExpression* F2(int32_t code, CCalcExpression* x, CCalcExpression* y)
{
    return new CCalcFun2(1, code, x, y);
}
inline CCalcExpression* F3(int32_t code, CCalcExpression* x, CCalcExpression* y,
                           CCalcExpression* z)
{
    return new CCalcFun3(1, code, x, y, z);
}

inline CCalcExpression* True() { return new CCalcBoolFun0(1, 0); }
inline CCalcExpression* False() { return new CCalcBoolFun0(1, 1); }
inline CCalcExpression* Not(CCalcExpression* x) { return new CCalcBoolFun1(1, 0, x); }
inline CCalcExpression* Same(CCalcExpression* x) { return new CCalcBoolFun1R(1, 0, x); }
inline CCalcExpression* And(CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcBoolFun2(1, 0, a, b);
}
inline CCalcExpression* Or(CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcBoolFun2(1, 1, a, b);
}
// Comparison codes: 0 "<", 1 "<=", 2 "==", 3 "!=", 4 ">=", 5 ">".
inline CCalcExpression* Cmp(int32_t code, CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcFunCmp(1, code, a, b);
}
inline CCalcExpression* If(CCalcExpression* c, CCalcExpression* x, CCalcExpression* y)
{
    return new CCalcIF(1, c, x, y);
}
// optionswitch(find, option1, value1, ...).
inline CCalcExpression* Switch(CCalcExpression* find,
                               std::vector<std::pair<CCalcExpression*, CCalcExpression*>> pairs)
{
    auto* list = new COptionValueList(pairs[0].first, pairs[0].second);
    for (size_t i = 1; i < pairs.size(); ++i)
        list->Append(pairs[i].first, pairs[i].second);
    return new CCalcFunOptionSwitch(1, find, list);
}

// The tree on a source line of its own (the line its check reports).
inline CCalcExpression* OnLine(int32_t line, CCalcExpression* tree)
{
    tree->SetLine(line);
    return tree;
}

// The display text of the tree's value, evaluated into a value of the tree's type;
// "<untyped>" when the tree has no type.
inline std::string ResultText(const CCalcExpression& tree, CMultiVarTable& tables)
{
    std::unique_ptr<CValue> value(CreateValue(tree.GetType(tables)));
    if (!value)
        return "<untyped>";
    tree.Evaluate(tables, *value);
    return value->GetText();
}

// Runs the check with the messages recorded: "ok" when it passes, else the messages joined by
// " / " (the empty text for a failure without a message of its own).
inline std::string CheckText(const CCalcExpression& tree, CMultiVarTable& tables)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const bool passed = tree.Check(tables);
    std::string text;
    for (const std::string& message : ui.m_shown)
        text += (text.empty() ? "" : " / ") + message;
    return passed ? (text.empty() ? "ok" : "ok after " + text) : text;
}

} // namespace expr
