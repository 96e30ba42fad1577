#pragma once
// The nodes of the scalar built-in functions and of the four arithmetic operators: one class
// per number of arguments, the function chosen by a code.

#include "calc/lang/CalcExpression.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Functions without arguments: 0 pi, 1 gettime, 2 random, 3 randomgauss.
class CCalcFun0 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFun0)
public:
    enum : int32_t { kPi = 0, kGettime = 1, kRandom = 2, kRandomGauss = 3 };

    CCalcFun0();
    CCalcFun0(int32_t line, int32_t code);

    int32_t GetCode() const { return m_code; }

    // The base part, then the code.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The function's result assigned to out; an untyped value for a code outside the
    // catalogue.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Real, 0 for a code outside the catalogue.
    int32_t GetType(CMultiVarTable& tables) const override;

    // The compiled function (pi: the number computed now); null for another result type.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;

    // "pi()", "gettime()", "random()", "randomgauss()"; "?CCalcFun0?" for another code.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFun0(const CCalcFun0&) = default;

private:
    int32_t m_code;
};

// Functions of one argument: 0 abs, 1 atan, 2 cos, 3 exp, 4 ln, 5 log, 6 randompoisson, 7 sin,
// 8 sqrt, 9 len, 10 upper, 11 lower, 12 trim, 13 code, 14 char.
class CCalcFun1 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFun1)
public:
    enum : int32_t {
        kAbs = 0,
        kAtan = 1,
        kCos = 2,
        kExp = 3,
        kLn = 4,
        kLog = 5,
        kRandomPoisson = 6,
        kSin = 7,
        kSqrt = 8,
        kLen = 9,
        kUpper = 10,
        kLower = 11,
        kTrim = 12,
        kCode = 13,
        kChar = 14
    };

    CCalcFun1();
    // Takes ownership of argument.
    CCalcFun1(int32_t line, int32_t code, CCalcExpression* argument);
    ~CCalcFun1() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetArgument() const { return m_argument.get(); }
    // The usage text of the code ("abs(x)"), "unknown" for a code outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, then the argument as an object record. Reading replaces it.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The function's result (computed by BuiltinSemantics.h, with the substitutes of check
    // mode) assigned to out; an untyped value for a code outside the catalogue.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The result type of the code, 0 outside the catalogue.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The arguments' own checks, then their types; the messages quote the usage text.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled function of the code's result type, its arguments compiled in the types
    // the function takes; null for another result type.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;

    // "name(argument)".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFun1(const CCalcFun1& source);

private:
    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_argument;
};

// The arithmetic operators 0 "+", 1 "-" (a leading minus is 0 - x), 2 "*", 3 "/", and the
// functions of two arguments: 4 max, 5 min, 6 mod, 7 power, 8 round, 9 rounddown, 10 roundup,
// 11 format, 12 stringtonumber (second argument optional), 13 countstringsubstrings,
// 14 countstringsubwords, 15 countstringletters.
//
// Operators group to the left, so a long sum a + b + c + ... is a tree as deep as it is long
// along the left operands (its operator spine). Every walk of an operator node (evaluation,
// type, check, variables, text, copy, stored form, deletion) goes down the spine in a loop and
// recurses only into the right operands and the operand below the spine.
class CCalcFun2 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFun2)
public:
    enum : int32_t {
        kAdd = 0,
        kSubtract = 1,
        kMultiply = 2,
        kDivide = 3,
        kMax = 4,
        kMin = 5,
        kMod = 6,
        kPower = 7,
        kRound = 8,
        kRoundDown = 9,
        kRoundUp = 10,
        kFormat = 11,
        kStringToNumber = 12,
        kCountStringSubstrings = 13,
        kCountStringSubwords = 14,
        kCountStringLetters = 15
    };

    CCalcFun2();
    // Takes ownership of both arguments; right may be null (stringtonumber).
    CCalcFun2(int32_t line, int32_t code, CCalcExpression* left, CCalcExpression* right);
    ~CCalcFun2() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetLeft() const { return m_left.get(); }
    CCalcExpression* GetRight() const { return m_right.get(); }
    bool IsOperator() const { return m_code >= kAdd && m_code <= kDivide; }
    // Whether the left operand continues this operator's chain: both are operators and the
    // left operand prints without parentheses (a + b + c, a - b + c, a * b / c). Such a link
    // adds no level of nesting (CVersionArchive::kMaxTreeNesting).
    bool HasChainedLeft() const;
    // The usage text of the code ("addition", "max(x, y)"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, then both arguments as object records. Reading replaces them.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The function's result (computed by BuiltinSemantics.h, with the substitutes of check
    // mode) assigned to out; an untyped value for a code outside the catalogue.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The result type of the code (addition: string when both operands are strings),
    // 0 outside the catalogue.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The arguments' own checks, then their types; the messages quote the usage text.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled function of the code's result type, its arguments compiled in the types
    // the function takes; null for another result type.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;

    // 2 for "+" and "-", 1 for "*" and "/", 0 for the functions.
    int32_t GetPrecedence() const override;
    // Operators as left, operator, right without blanks ("a-(b+c)"); functions as
    // "name(x, y)", or "name(x)" without a second argument.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFun2(const CCalcFun2& source);

private:
    struct WithoutLeft {};
    // A copy of the line, the code and the right operand.
    CCalcFun2(WithoutLeft, const CCalcFun2& source);

    // Whether both operands are strings (addition concatenates them).
    bool AddsStrings(CMultiVarTable& tables) const;
    // The left operand when this node and it are both operators, else null.
    const CCalcFun2* SpineChild() const;
    // How many operators follow this one down its spine, counted up to limit + 1.
    int SpineLinksBelow(int limit) const;
    // This operator and the operators down its left operands, top first.
    std::vector<const CCalcFun2*> OperatorSpine() const;
    // The types of the spine's nodes (as GetType gives them), top first.
    std::vector<int32_t> SpineTypes(const std::vector<const CCalcFun2*>& spine,
                                    CMultiVarTable& tables) const;
    std::string OperatorText() const;
    // 0 - n for a number n >= 0: how the parser reads the negative number -n.
    bool IsNegatedNumber() const;
    void EvaluateOperators(CMultiVarTable& tables, CValue& out) const;
    bool CheckOperators(CMultiVarTable& tables) const;
    void StoreOperators(CVersionArchive& ar) const;
    void LoadOperators(CVersionArchive& ar);

    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_left;
    std::unique_ptr<CCalcExpression> m_right;
};

// Functions of three arguments: 0 mid, 1 pos, 2 countstringsubstringwithnonseparators,
// 3 countstringsubstringwithseparators, 4 replaceall, 5 stringinsert, 6 stringdelete.
class CCalcFun3 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFun3)
public:
    enum : int32_t {
        kMid = 0,
        kPos = 1,
        kCountWithNonSeparators = 2,
        kCountWithSeparators = 3,
        kReplaceAll = 4,
        kStringInsert = 5,
        kStringDelete = 6
    };

    CCalcFun3();
    // Takes ownership of the three arguments.
    CCalcFun3(int32_t line, int32_t code, CCalcExpression* first, CCalcExpression* second,
              CCalcExpression* third);
    ~CCalcFun3() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetFirst() const { return m_first.get(); }
    CCalcExpression* GetSecond() const { return m_second.get(); }
    CCalcExpression* GetThird() const { return m_third.get(); }
    // The usage text of the code ("mid(str, start, len)"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, then the three arguments as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The function's result (computed by BuiltinSemantics.h, with the substitutes of check
    // mode) assigned to out; an untyped value for a code outside the catalogue.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The result type of the code, 0 outside the catalogue.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The arguments' own checks, then their types; the messages quote the usage text.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled function of the code's result type, its arguments compiled in the types
    // the function takes; null for another result type.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;

    // "name(x, y, z)".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFun3(const CCalcFun3& source);

private:
    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_first;
    std::unique_ptr<CCalcExpression> m_second;
    std::unique_ptr<CCalcExpression> m_third;
};
