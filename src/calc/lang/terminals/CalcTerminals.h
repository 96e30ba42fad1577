#pragma once
// The terminal nodes of expression trees: number and string literals and variable references.

#include "calc/lang/CalcExpression.h"
#include "calc/tables/NameBinding.h"

#include <cstdint>
#include <memory>
#include <string>

// A number literal.
class CCalcNumber : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcNumber)
public:
    CCalcNumber();
    CCalcNumber(int32_t line, double value);

    double GetValue() const { return m_value; }

    // The base part, then the value as a double.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // A real value.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    int32_t GetType(CMultiVarTable& tables) const override;
    // The constant.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    // 0; 2 for a negative value, whose text begins with a sign that the grammar reads like a
    // subtraction.
    int32_t GetPrecedence() const override;
    // The value as NumberToString writes it, with an exponent written so that it reads back
    // ("1e-05" prints as "1.0e-5"); an infinity as "1.0e999" or "-1.0e999".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcNumber(const CCalcNumber&) = default;

private:
    double m_value;
};

// A string literal; the text is held after escape processing.
class CCalcString : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcString)
public:
    CCalcString();
    CCalcString(int32_t line, std::string text);

    const std::string& GetString() const { return m_text; }

    // The base part, then the text as an archive string.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // A string value.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    int32_t GetType(CMultiVarTable& tables) const override;
    // The constant.
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    // The text in double quotes, with escapes where the literal would otherwise not read back:
    // \" for a double quote, \\ for a backslash, \n, \r and \t, \0 for a zero byte.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcString(const CCalcString&) = default;

private:
    std::string m_text;
};

// A reference to a variable at a context level: 0 the innermost level, each leading ":" one
// level further out, -1 (a "\" in the prefix) the outermost level only.
class CCalcVar : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcVar)
public:
    // The highest level a stored reference may have; the parser cannot build a longer prefix.
    static constexpr int32_t kMaxLevel = 10000;

    CCalcVar();
    CCalcVar(int32_t line, std::string name, int32_t level = 0);

    virtual const std::string& GetName() const { return m_name; }
    // True for a simple variable, false for an array element.
    virtual bool IsSimple() const { return true; }
    virtual int32_t GetLevel() const { return m_level; }
    // Whether a program may assign the variable in the tables: false exactly for the
    // read-only standard variables (CMultiVarTable::IsAssignableStandardVariable).
    bool IsAssignableIn(const CMultiVarTable& tables) const;

    // Writes the value through the reference (the variable is created in the table of the
    // reference's own level when it is missing).
    virtual void SetValue(CMultiVarTable& tables, const CValue& value) const;
    // Whether a value of the type may be assigned through the reference; shows a message when
    // not. A simple variable that does not exist yet may take any type.
    virtual bool CheckAssignable(int32_t type, CMultiVarTable& tables) const;
    // Whether the reference finds its variable; shows "Unknown variable: " and the name when
    // not.
    virtual bool CheckDefined(CMultiVarTable& tables) const;

    // While the parser builds the reference: one level further out ("\" stays outermost).
    void AddLevel();
    // While the parser builds the reference: the outermost level only.
    void SetOutermostLevel() { m_level = -1; }

    // The base part, then the level (int32) and the name (archive string). A level outside
    // -1..kMaxLevel is refused.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The variable's value, found from the reference's level outward; out is left as it is
    // when there is no such variable.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The variable's type, 0 when there is no such variable.
    int32_t GetType(CMultiVarTable& tables) const override;
    // CheckDefined.
    bool Check(CMultiVarTable& tables) const override;
    // Declares the variable in collector as source defines it.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The variable form bound to the variable found from the reference's level outward; null
    // when the name does not resolve to a variable of the wanted type (real takes int).
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // "\" for the outermost level, otherwise ":" repeated level times, then the name.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcVar(const CCalcVar&) = default;

    // The prefix and the name.
    std::string GetReferenceText() const;

private:
    int32_t m_level;
    std::string m_name;
    // Where the name was last found (an evaluation's cache, not part of the reference).
    mutable CNameBinding m_binding;
};

// A reference to an element of an array variable. Visitors see it as a CCalcVar.
class CCalcArrayVar : public CCalcVar {
    VX_DECLARE_CLASS(CCalcArrayVar)
public:
    CCalcArrayVar();
    // Takes ownership of index.
    CCalcArrayVar(int32_t line, std::string name, CCalcExpression* index, int32_t level = 0);
    ~CCalcArrayVar() override;

    bool IsSimple() const override { return false; }
    // The index expression, still owned by the node (null when absent).
    virtual CCalcExpression* GetIndexExpression() const { return m_index.get(); }

    // The variable part, then the index as an object record. Reading replaces the index.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The element at the evaluated index (clamped to the array's bounds).
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The element's type, 0 when no table of the levels has the array.
    int32_t GetType(CMultiVarTable& tables) const override;
    // The index must pass its check and be a number, and the array must exist.
    bool Check(CMultiVarTable& tables) const override;
    // Declares the array in collector as source defines it, and what the index reads.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // Writes the element at the evaluated index.
    void SetValue(CMultiVarTable& tables, const CValue& value) const override;
    // Check, then the element's type must take the type.
    bool CheckAssignable(int32_t type, CMultiVarTable& tables) const override;
    // Check.
    bool CheckDefined(CMultiVarTable& tables) const override;
    // The array variable form (CompileArrayElement) when the element's type
    // is the wanted one, otherwise the Default wrapper of the base.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // The reference with its index: "x[i+1]".
    std::string GetText() const override;

protected:
    CCalcArrayVar(const CCalcArrayVar& source);

private:
    std::unique_ptr<CCalcExpression> m_index;
};
