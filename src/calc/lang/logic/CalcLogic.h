#pragma once
// The nodes that make or take booleans and choose between values: TRUE and FALSE, not, same,
// and and or, the comparisons, if( , ) and optionswitch( ).

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcExpression.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>

// The constants: kind 0 TRUE, 1 FALSE.
class CCalcBoolFun0 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcBoolFun0)
public:
    enum : int32_t { kTrue = 0, kFalse = 1 };

    CCalcBoolFun0();
    CCalcBoolFun0(int32_t line, int32_t kind);

    int32_t GetKind() const { return m_kind; }

    // The base part, then the kind.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // Boolean TRUE or FALSE; an untyped value for another kind.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Boolean.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The compiled constant.
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // "TRUE" or "FALSE"; "?CCalcBoolFun0?" for another kind.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcBoolFun0(const CCalcBoolFun0&) = default;

private:
    int32_t m_kind;
};

// not( ): kind 0.
class CCalcBoolFun1 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcBoolFun1)
public:
    enum : int32_t { kNot = 0 };

    CCalcBoolFun1();
    // Takes ownership of argument.
    CCalcBoolFun1(int32_t line, int32_t kind, CCalcExpression* argument);
    ~CCalcBoolFun1() override;

    int32_t GetKind() const { return m_kind; }
    CCalcExpression* GetArgument() const { return m_argument.get(); }

    // The base part, the kind, then the argument as an object record.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The negation of the argument; an untyped value for another kind.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Boolean.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The argument must pass its check and be boolean (no message of its own).
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled negation of the argument compiled as a boolean.
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // "not(x)"; "?CCalcBoolFun1?" for another kind.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcBoolFun1(const CCalcBoolFun1& source);

private:
    int32_t m_kind;
    std::unique_ptr<CCalcExpression> m_argument;
};

// same( ): kind 0. True where the argument has the same value at the iterated record as at the
// record of the enclosing context.
class CCalcBoolFun1R : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcBoolFun1R)
public:
    enum : int32_t { kSame = 0 };

    CCalcBoolFun1R();
    // Takes ownership of argument.
    CCalcBoolFun1R(int32_t line, int32_t kind, CCalcExpression* argument);
    ~CCalcBoolFun1R() override;

    int32_t GetKind() const { return m_kind; }
    CCalcExpression* GetArgument() const { return m_argument.get(); }

    // The base part, the kind, then the argument as an object record.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // Whether the argument has the same value in the current context as with the innermost
    // level set aside; an untyped value for another kind.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Boolean.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The argument's check in the current context, then with the innermost level set aside.
    bool Check(CMultiVarTable& tables) const override;
    // The argument collects in the current context and again with the innermost level of the
    // collector set aside.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // For a variable reference: the compiled "==" of the argument with the argument compiled
    // with the innermost level set aside (in the argument's type). The Default form for any
    // other argument and when either side cannot be compiled.
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // "same(x)"; "?CCalcBoolFun1R?" for another kind.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcBoolFun1R(const CCalcBoolFun1R& source);

private:
    int32_t m_kind;
    std::unique_ptr<CCalcExpression> m_argument;
};

// and (operator 0, "&") and or (operator 1, "|"). One level for both, grouped to the right:
// a & b | c reads as a & (b | c). A long chain a & b & c & ... is a tree as deep as it is long
// along the right operands; every walk goes along it in a loop and recurses only into the left
// operands and the last right one.
class CCalcBoolFun2 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcBoolFun2)
public:
    enum : int32_t { kAnd = 0, kOr = 1 };

    CCalcBoolFun2();
    // Takes ownership of both operands.
    CCalcBoolFun2(int32_t line, int32_t op, CCalcExpression* left, CCalcExpression* right);
    ~CCalcBoolFun2() override;

    int32_t GetOperator() const { return m_operator; }
    CCalcExpression* GetLeft() const { return m_left.get(); }
    CCalcExpression* GetRight() const { return m_right.get(); }
    // Whether the right operand continues this chain (both are "&" or "|"). Such a link adds no
    // level of nesting (CVersionArchive::kMaxTreeNesting).
    bool HasChainedRight() const;

    // The base part, the operator, then both operands as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The left operand; the right one only when the left does not decide (FALSE & x is false
    // and TRUE | x true without evaluating x). An untyped value for another operator.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Boolean.
    int32_t GetType(CMultiVarTable& tables) const override;
    // Both operands must pass their checks and be boolean (no message of its own).
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled and / or of both operands compiled as booleans.
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // 4.
    int32_t GetPrecedence() const override;
    // "a & b" or "a | b", a left operand of the same level in parentheses; "?CCalcBoolFun2?"
    // for another operator.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcBoolFun2(const CCalcBoolFun2& source);

private:
    struct WithoutRight {};
    // A copy of the line, the operator and the left operand.
    CCalcBoolFun2(WithoutRight, const CCalcBoolFun2& source);
    bool IsValid() const { return m_operator == kAnd || m_operator == kOr; }
    // The right operand when it continues this chain, else null.
    const CCalcBoolFun2* ChainedRight() const;
    // How many nodes continue the chain after this one, counted up to limit + 1.
    int ChainLinksAfter(int limit) const;

    int32_t m_operator;
    std::unique_ptr<CCalcExpression> m_left;
    std::unique_ptr<CCalcExpression> m_right;
};

// The comparisons: 0 "<", 1 "<=", 2 "==", 3 "!=", 4 ">=", 5 ">", the codes of EComparison
// (BuiltinSemantics.h). They do not chain: an operand that is itself a comparison is printed in
// parentheses.
class CCalcFunCmp : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFunCmp)
public:
    CCalcFunCmp();
    // Takes ownership of both operands.
    CCalcFunCmp(int32_t line, int32_t code, CCalcExpression* left, CCalcExpression* right);
    ~CCalcFunCmp() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetLeft() const { return m_left.get(); }
    CCalcExpression* GetRight() const { return m_right.get(); }

    // The base part, the code, then both operands as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // Each operand evaluated in its own type and compared by the comparison of values; a real
    // and an int compare as numbers. TRUE for a code outside 0-5.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // Boolean.
    int32_t GetType(CMultiVarTable& tables) const override;
    // Both operands' checks, then the left type must take the right one ("Comparing
    // incompatible types").
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled comparison of the left operand's type (reals and ints both as numbers), the
    // right operand compiled in that type; the Default form when either operand cannot be
    // compiled in it (or for a code outside 0-5).
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // 3.
    int32_t GetPrecedence() const override;
    // Left, operator, right without blanks ("x==1"); "?CCalcFunCmp?" for another code.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFunCmp(const CCalcFunCmp& source);

private:
    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_left;
    std::unique_ptr<CCalcExpression> m_right;
};

// if(condition, x, y).
class CCalcIF : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcIF)
public:
    CCalcIF();
    // Takes ownership of the three expressions.
    CCalcIF(int32_t line, CCalcExpression* condition, CCalcExpression* x, CCalcExpression* y);
    ~CCalcIF() override;

    CCalcExpression* GetCondition() const { return m_condition.get(); }
    CCalcExpression* GetX() const { return m_x.get(); }
    CCalcExpression* GetY() const { return m_y.get(); }

    // The base part, then condition, x and y as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // x when the condition holds, else y, evaluated directly into out (the other is not
    // evaluated).
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The common type of x and y: the other's type when one has none, real for real and int,
    // 0 for any other pair of different types.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The condition must be boolean, x and y must pass their checks and have equal types.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled conditional of the requested type, when it is the node's type (real takes
    // int); null otherwise.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // "if(c, x, y)".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcIF(const CCalcIF& source);

private:
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CCalcExpression> m_x;
    std::unique_ptr<CCalcExpression> m_y;
};

// The (option, value) pairs of an option switch: two owning arrays of equal length.
class COptionValueList : public EEXObject {
    VX_DECLARE_CLASS(COptionValueList)
public:
    COptionValueList() = default;
    // The list with its first pair; takes ownership of both.
    COptionValueList(CCalcExpression* option, CCalcExpression* value);
    COptionValueList(const COptionValueList& source) = default;

    // Appends a pair; takes ownership of both.
    void Append(CCalcExpression* option, CCalcExpression* value);

    int GetSize() const { return m_options.GetSize(); }
    CCalcExpression* GetOption(int index) const;
    CCalcExpression* GetValue(int index) const;

    // The options array, then the values array, each as an owning array stores itself.
    // Reading refuses arrays of different lengths and elements that are not expressions.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;
    bool IsTreeNode() const override { return true; }

    // The type of the first option / value when every one has exactly that type, else 0 (also
    // for an empty list).
    int32_t GetOptionsType(CMultiVarTable& tables) const;
    int32_t GetValuesType(CMultiVarTable& tables) const;
    // The options must have one type, equal to the type of the option to find, the values one
    // type, and then each option and value must pass its check. The list's own messages leave
    // the current source line as it is.
    bool Check(CMultiVarTable& tables, int32_t optionToFindType) const;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const;

    // "o1, v1, o2, v2, ..." of the pairs.
    std::string GetText() const;

private:
    EEXObArray m_options;
    EEXObArray m_values;
};

// optionswitch(optiontofind, option1, value1, option2, value2, ...).
class CCalcFunOptionSwitch : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcFunOptionSwitch)
public:
    CCalcFunOptionSwitch();
    // Takes ownership of the option to find and of the list.
    CCalcFunOptionSwitch(int32_t line, CCalcExpression* optionToFind, COptionValueList* list);
    ~CCalcFunOptionSwitch() override;

    CCalcExpression* GetOptionToFind() const { return m_optionToFind.get(); }
    COptionValueList* GetList() const { return m_list.get(); }

    // The base part, the option to find and the list as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The value of the pair whose option matches the option to find: for number options the
    // nearest one (the first of equally near ones), for other options the first equal one,
    // and the first pair when none is equal.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The values' common type.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The option to find's check, then the list's.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The options' common type when it is the type of the option to find, else 0.
    int32_t GetOptionType(CMultiVarTable& tables) const;
    // The compiled switch of the requested type (the values' type; real takes int): the option
    // to find and the options compiled in the option type, the values in the requested type.
    // Options of type int, or of no common type, give the Default form; another type null.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;
    // "optionswitch( optiontofind, option1, value1,...)".
    static const char* GetUsageText();

    // The whole call: "optionswitch(x, 1, "one", 2, "two")".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcFunOptionSwitch(const CCalcFunOptionSwitch& source);

private:
    std::unique_ptr<CCalcExpression> m_optionToFind;
    std::unique_ptr<COptionValueList> m_list;
};
