#pragma once
// The abstract node of expression trees. Every node owns its children; a tree has exactly one
// owner. Trees are immutable once built: evaluation, checking and compiling never change them.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>

class CMultiVarTable;
class CValue;
class CCalcExpression_visitor;
class CPrecompiledRealExpression;
class CPrecompiledStringExpression;
class CPrecompiledColorExpression;
class CPrecompiledBooleanExpression;

class CCalcExpression : public EEXObject {
    VX_DECLARE_CLASS(CCalcExpression)
public:
    CCalcExpression();
    ~CCalcExpression() override = default;

    // Stores the source line.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;
    bool IsTreeNode() const override { return true; }

    // Assigns the node's value to out; out's type decides the conversion. The base assigns a
    // value without type.
    virtual void Evaluate(CMultiVarTable& tables, CValue& out) const;
    virtual double EvaluateReal(CMultiVarTable& tables) const;
    virtual std::string EvaluateString(CMultiVarTable& tables) const;
    virtual int32_t EvaluateColor(CMultiVarTable& tables) const;
    virtual bool EvaluateBoolean(CMultiVarTable& tables) const;
    // The type code of the value (0 when it cannot be determined).
    virtual int32_t GetType(CMultiVarTable& tables) const;
    // Shows a message and returns false on the first error.
    virtual bool Check(CMultiVarTable& tables) const;
    // Check passes and the type is the wanted one (real accepts int); no message of their own.
    virtual bool CheckReal(CMultiVarTable& tables) const;
    virtual bool CheckBoolean(CMultiVarTable& tables) const;
    virtual bool CheckString(CMultiVarTable& tables) const;
    virtual bool CheckColor(CMultiVarTable& tables) const;
    // Declares the variables the node reads in collector, with their types from source.
    virtual void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const;
    // New compiled forms of the wanted type, or null.
    virtual std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const;
    virtual std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const;
    virtual std::unique_ptr<CPrecompiledColorExpression> CompileColor(CMultiVarTable& tables) const;
    virtual std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const;
    // Binding level for printing: 0 atoms and calls, 1 "*" "/", 2 "+" "-", 3 comparisons,
    // 4 "&" "|". An operand is put in parentheses where the grammar would read it otherwise.
    virtual int32_t GetPrecedence() const;
    // The program text of the node.
    virtual std::string GetText() const;
    // Calls the visitor's overload for the node's own class.
    virtual void Accept(CCalcExpression_visitor& visitor);

    int32_t GetLine() const { return m_line; }
    void SetLine(int32_t line) { m_line = line; }

protected:
    CCalcExpression(const CCalcExpression&) = default;

    int32_t m_line;
};
