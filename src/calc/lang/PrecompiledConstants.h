/*
 * Lets an owner hold a fixed value wherever it holds a computed form, since each constant derives
 * from the typed base of its result and answers the same Evaluate call. A value is set at
 * construction and has no setter, so code that recognises the class may read it once through
 * GetValue and keep it. The truth values have no field: their class alone says which one it is.
 */
#pragma once
// Compiled constants: fixed values that need no table. Elements also make them directly for
// fixed settings (an empty colour field, a fixed number, a cursor without condition).

#include "calc/lang/PrecompiledExpression.h"

#include <cstdint>
#include <string>

class CPrecompiledRealExpressionNumber : public CPrecompiledRealExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionNumber)
public:
    explicit CPrecompiledRealExpressionNumber(double value = 0.0) : m_value(value) {}
    double Evaluate(CMultiVarTable& tables) const override;
    // CPrecompiledRealOperand copies this number when it takes the node and then no longer calls
    // the node; the copy stays right because m_value never changes.
    double GetValue() const { return m_value; }

private:
    double m_value;
};

class CPrecompiledStringExpressionString : public CPrecompiledStringExpression {
    VX_DECLARE_CLASS(CPrecompiledStringExpressionString)
public:
    explicit CPrecompiledStringExpressionString(std::string value = {}) : m_value(std::move(value))
    {
    }
    std::string Evaluate(CMultiVarTable& tables) const override;
    // Refers to the text inside the node, so it must not be used after the node is deleted.
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_value;
};

class CPrecompiledColorExpressionValue : public CPrecompiledColorExpression {
    VX_DECLARE_CLASS(CPrecompiledColorExpressionValue)
public:
    explicit CPrecompiledColorExpressionValue(int32_t value = 0) : m_value(value) {}
    int32_t Evaluate(CMultiVarTable& tables) const override;
    int32_t GetValue() const { return m_value; }

private:
    int32_t m_value;
};

class CPrecompiledBooleanExpressionTrue : public CPrecompiledBooleanExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpressionTrue)
public:
    int Evaluate(CMultiVarTable& tables) const override;
};

class CPrecompiledBooleanExpressionFalse : public CPrecompiledBooleanExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpressionFalse)
public:
    int Evaluate(CMultiVarTable& tables) const override;
};
