#pragma once
// What the expression node classes share: their owned children in the stored form, and the
// program text of calls and infix operands. Copies and single records of owned children are
// made with CalcOwnedObjects.h.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/CalcOwnedObjects.h"
#include "platform/Archive.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

using CCalcExpressionPtr = std::unique_ptr<CCalcExpression>;

// The program text of a child; the empty text when it is absent.
std::string TextOf(const CCalcExpression* expression);
// The name a call prints: its usage text up to the "(" (the whole text when it has none).
std::string CallName(const std::string& usageText);
// A call "name(a, b, ...)" of the arguments that are present.
std::string CallText(const std::string& name,
                     std::initializer_list<const CCalcExpression*> arguments);

// How the grammar groups a chain of one infix operator.
enum class EInfixGrouping { left, right, none };

// How tightly the grammar binds an operand, loosest first. "-" binds tighter than "+" and "/"
// tighter than "*": a + b - c reads as a + (b - c), a * b / c as a * (b / c).
enum : int32_t {
    kBindLogic = 1,       // "&" "|"
    kBindComparison = 2,  // "<" "<=" "==" "!=" ">=" ">"
    kBindAdd = 3,         // "+"
    kBindSubtract = 4,    // "-", also a leading sign
    kBindMultiply = 5,    // "*"
    kBindDivide = 6,      // "/"
    kBindAtom = 7         // literals, variables, calls
};
int32_t OperandBinding(const CCalcExpression& expression);

// The text of an operand of an infix operator that binds with ownBinding: in parentheses
// wherever the grammar would otherwise read the text as a different tree.
std::string OperandText(const CCalcExpression* operand, int32_t ownBinding, EInfixGrouping grouping,
                        bool rightOperand);

// The text of a code in a catalogue of texts indexed by code; "unknown" outside it.
template <size_t N>
const char* CatalogueText(const char* const (&texts)[N], int32_t code)
{
    return code >= 0 && size_t(code) < N ? texts[code] : "unknown";
}

// ---- Children that may be absent ----------------------------------------------------------
// A tree that was not checked may lack a child (a damaged record). Evaluation never fails on
// it: an absent child gives the default value of the wanted type (0, the empty text, false,
// colour 0), has type 0, passes its own check and collects nothing; the checks of the parent
// then refuse its type.

double RealOf(const CCalcExpression* child, CMultiVarTable& tables);
std::string StringOf(const CCalcExpression* child, CMultiVarTable& tables);
bool BooleanOf(const CCalcExpression* child, CMultiVarTable& tables);
int32_t ColorOf(const CCalcExpression* child, CMultiVarTable& tables);
// Evaluates the child into out; an absent child resets out to the default of out's type.
void EvaluateOf(const CCalcExpression* child, CMultiVarTable& tables, CValue& out);
int32_t TypeOf(const CCalcExpression* child, CMultiVarTable& tables);
bool CheckOf(const CCalcExpression* child, CMultiVarTable& tables);
bool CheckBooleanOf(const CCalcExpression* child, CMultiVarTable& tables);
void CollectOf(const CCalcExpression* child, CMultiVarTable& collector, CMultiVarTable& source);

// Real or int: the types a number argument takes.
bool IsNumberType(int32_t type);
// Assigns a value without type (the result of a code or kind outside its catalogue).
void AssignUntyped(CValue& out);

// Sets the current source line to the line of the node that failed its check, then shows the
// message.
void ShowCheckMessage(const CCalcExpression& node, const std::string& message);

// Children as object records, in order (the null record for an absent one). Reading replaces
// them once all have been read.
void SerializeExpressions(CVersionArchive& ar, std::initializer_list<CCalcExpressionPtr*> children);
