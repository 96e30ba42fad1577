#pragma once
// Shared by the tests of expression evaluation and checks: trees of program texts, the display
// text of a result, and the messages of a check.

#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace expr_test {

using Tree = std::unique_ptr<CCalcExpression>;

// The tree of an expression text; null (and a failure of the test) when it does not parse.
inline Tree Parse(const std::string& text)
{
    Tree tree(ParseExpression(text));
    EXPECT_NE(tree, nullptr) << "does not parse: " << text;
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

inline std::string ResultText(const std::string& text, CMultiVarTable& tables)
{
    const Tree tree = Parse(text);
    return tree ? ResultText(*tree, tables) : "<no parse>";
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

inline std::string CheckText(const std::string& text, CMultiVarTable& tables)
{
    const Tree tree = Parse(text);
    return tree ? CheckText(*tree, tables) : "<no parse>";
}

// The type code of the expression text.
inline int32_t TypeOfText(const std::string& text, CMultiVarTable& tables)
{
    const Tree tree = Parse(text);
    return tree ? tree->GetType(tables) : -1;
}

// A pair of an expression text and what is expected of it.
struct TextCase {
    std::string text;
    std::string expected;
};

// What the expression's variables declare when collected from source (subject 2's input of
// MakeSubjectInput) into a set without variables: "globals: a b; subjects: c d".
inline std::string CollectedText(const std::string& text, CMultiVarTable& source)
{
    CMultiVarTable collector;
    tableset_test::MakeEmptySubjectInput(collector);
    if (const Tree tree = Parse(text))
        tree->CollectVariables(collector, source);
    EXPECT_EQ(collector.GetContextCount(), 2) << text;
    std::string collected;
    for (const std::string* name : {&g_tableGlobals, &g_tableSubjects}) {
        collected += (collected.empty() ? "" : "; ") + *name + ":";
        for (const std::string& variable : collector.FindTable(*name)->GetVariableNames())
            collected += " " + variable;
    }
    return collected;
}

// Each text's result / check against what is expected of it.
inline void ExpectResults(CMultiVarTable& tables, const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases)
        EXPECT_EQ(ResultText(c.text, tables), c.expected) << c.text;
}

inline void ExpectChecks(CMultiVarTable& tables, const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases)
        EXPECT_EQ(CheckText(c.text, tables), c.expected) << c.text;
}

}  // namespace expr_test
