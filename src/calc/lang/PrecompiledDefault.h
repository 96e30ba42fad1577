#pragma once
// Default forms: a clone of a tree node evaluated by the tree interpreter, for every node kind
// without a typed form (and as the fallback of comparisons and array references). The node
// sees the same set and context stack, trial values included. The only compiled forms that
// make CValue objects.

#include "calc/lang/PrecompiledExpression.h"

#include <cstdint>
#include <memory>
#include <string>

class CCalcExpression;

// The owned clone shared by the four Default forms.
class CPrecompiledDefaultNode {
public:
    // Takes a clone of node.
    explicit CPrecompiledDefaultNode(const CCalcExpression& node);
    CPrecompiledDefaultNode(const CPrecompiledDefaultNode&) = delete;
    CPrecompiledDefaultNode& operator=(const CPrecompiledDefaultNode&) = delete;
    ~CPrecompiledDefaultNode();

    const CCalcExpression& GetNode() const { return *m_node; }

private:
    std::unique_ptr<CCalcExpression> m_node;
};

// Evaluates into a temporary CValueReal.
class CPrecompiledRealExpressionDefault : public CPrecompiledRealExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionDefault)
public:
    explicit CPrecompiledRealExpressionDefault(const CCalcExpression& node) : m_node(node) {}
    double Evaluate(CMultiVarTable& tables) const override;
    const CCalcExpression& GetNode() const { return m_node.GetNode(); }

private:
    CPrecompiledDefaultNode m_node;
};

// Evaluates into a temporary CValueString.
class CPrecompiledStringExpressionDefault : public CPrecompiledStringExpression {
    VX_DECLARE_CLASS(CPrecompiledStringExpressionDefault)
public:
    explicit CPrecompiledStringExpressionDefault(const CCalcExpression& node) : m_node(node) {}
    std::string Evaluate(CMultiVarTable& tables) const override;
    const CCalcExpression& GetNode() const { return m_node.GetNode(); }

private:
    CPrecompiledDefaultNode m_node;
};

// The node's EvaluateBoolean.
class CPrecompiledBooleanExpressionDefault : public CPrecompiledBooleanExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpressionDefault)
public:
    explicit CPrecompiledBooleanExpressionDefault(const CCalcExpression& node) : m_node(node) {}
    int Evaluate(CMultiVarTable& tables) const override;
    const CCalcExpression& GetNode() const { return m_node.GetNode(); }

private:
    CPrecompiledDefaultNode m_node;
};

// Evaluates into a temporary CValueColor.
class CPrecompiledColorExpressionDefault : public CPrecompiledColorExpression {
    VX_DECLARE_CLASS(CPrecompiledColorExpressionDefault)
public:
    explicit CPrecompiledColorExpressionDefault(const CCalcExpression& node) : m_node(node) {}
    int32_t Evaluate(CMultiVarTable& tables) const override;
    const CCalcExpression& GetNode() const { return m_node.GetNode(); }

private:
    CPrecompiledDefaultNode m_node;
};
