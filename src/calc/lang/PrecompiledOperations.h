#pragma once
// What the compiled operators and functions share: the holders of their compiled operands and
// the evaluation of an operand that may be absent.
//
// Every operation class derives from a holder (its operands, owned) and adds only Evaluate;
// HasOperands tells whether every operand it takes is present. The compile operations build a
// node only with all its operands (CalcCompileSupport.h); a node made with an absent operand
// all the same evaluates that operand as the default of its type (0, the empty text, false,
// black), as an absent child does in the tree evaluation, and never fails on it.
//
// Operands are evaluated in the order they are written, one statement each: random() draws in
// the same order as in the tree evaluation.

#include "calc/lang/PrecompiledExpression.h"
#include "calc/tables/BoundCells.h"
#include "calc/tables/MultiVarTable.h"

#include <cstdint>
#include <memory>
#include <string>

// ---- Real operands held directly --------------------------------------------------------------
// A real operand of an operation: a number or a real variable is read in place, without a call
// of its node; any other node is evaluated. The operand owns its node (which the plans of table
// functions and the tests look at).

class CPrecompiledRealOperand {
public:
    CPrecompiledRealOperand() = default;
    // Takes the node (may be null).
    explicit CPrecompiledRealOperand(std::unique_ptr<CPrecompiledRealExpression> node);
    CPrecompiledRealOperand(CPrecompiledRealOperand&&) noexcept = default;
    CPrecompiledRealOperand& operator=(CPrecompiledRealOperand&&) noexcept = default;

    explicit operator bool() const { return m_node != nullptr; }
    const CPrecompiledRealExpression* get() const { return m_node.get(); }

    // The operand's value; an absent operand is the number 0.
    double Evaluate(CMultiVarTable& tables) const
    {
        if (m_kind == Kind::kVariable)
            return ReadBoundNumber(tables, *m_cell);
        if (m_kind == Kind::kNumber)
            return m_number;
        return m_node->Evaluate(tables);
    }

private:
    enum class Kind : uint8_t { kNode, kNumber, kVariable };

    std::unique_ptr<CPrecompiledRealExpression> m_node;
    Kind m_kind = Kind::kNumber;  // without a node: the number 0
    double m_number = 0;
    const CPrecompiledCell* m_cell = nullptr;  // the variable node's
};

// How an operation holds an operand of the typed base T.
template <class T>
struct CPrecompiledOperandOf {
    using Type = std::unique_ptr<T>;
};
template <>
struct CPrecompiledOperandOf<CPrecompiledRealExpression> {
    using Type = CPrecompiledRealOperand;
};
template <class T>
using CPrecompiledOperand = typename CPrecompiledOperandOf<T>::Type;

// ---- Operands that may be absent ------------------------------------------------------------

inline double CompiledReal(const CPrecompiledRealPtr& operand, CMultiVarTable& tables)
{
    return operand ? operand->Evaluate(tables) : 0.0;
}

inline double CompiledReal(const CPrecompiledRealOperand& operand, CMultiVarTable& tables)
{
    return operand.Evaluate(tables);
}

inline std::string CompiledString(const CPrecompiledStringPtr& operand, CMultiVarTable& tables)
{
    return operand ? operand->Evaluate(tables) : std::string();
}

inline int CompiledBoolean(const CPrecompiledBooleanPtr& operand, CMultiVarTable& tables)
{
    return operand && operand->Evaluate(tables) ? 1 : 0;
}

inline int32_t CompiledColor(const CPrecompiledColorPtr& operand, CMultiVarTable& tables)
{
    return operand ? operand->Evaluate(tables) : 0;
}

// The value of an operand of any of the four typed bases.
inline double CompiledValue(const CPrecompiledRealPtr& o, CMultiVarTable& t)
{
    return CompiledReal(o, t);
}
inline double CompiledValue(const CPrecompiledRealOperand& o, CMultiVarTable& t)
{
    return CompiledReal(o, t);
}
inline std::string CompiledValue(const CPrecompiledStringPtr& o, CMultiVarTable& t)
{
    return CompiledString(o, t);
}
inline int CompiledValue(const CPrecompiledBooleanPtr& o, CMultiVarTable& t)
{
    return CompiledBoolean(o, t);
}
inline int32_t CompiledValue(const CPrecompiledColorPtr& o, CMultiVarTable& t)
{
    return CompiledColor(o, t);
}

// ---- Holders ----------------------------------------------------------------------------------
// TBase is the typed base of the result, the operand types are typed bases too. The holders own
// the operands passed (any may be null).

template <class TBase, class TOperand>
class CPrecompiledUnary : public TBase {
public:
    explicit CPrecompiledUnary(std::unique_ptr<TOperand> operand) : m_operand(std::move(operand)) {}
    const TOperand* GetOperand() const { return m_operand.get(); }
    bool HasOperands() const { return static_cast<bool>(m_operand); }

protected:
    CPrecompiledOperand<TOperand> m_operand;
};

template <class TBase, class TLeft, class TRight = TLeft>
class CPrecompiledBinary : public TBase {
public:
    CPrecompiledBinary(std::unique_ptr<TLeft> left, std::unique_ptr<TRight> right)
        : m_left(std::move(left)), m_right(std::move(right))
    {
    }
    const TLeft* GetLeft() const { return m_left.get(); }
    const TRight* GetRight() const { return m_right.get(); }
    bool HasOperands() const { return m_left && m_right; }

protected:
    CPrecompiledOperand<TLeft> m_left;
    CPrecompiledOperand<TRight> m_right;
};

template <class TBase, class TFirst, class TSecond, class TThird>
class CPrecompiledTernary : public TBase {
public:
    CPrecompiledTernary(std::unique_ptr<TFirst> first, std::unique_ptr<TSecond> second,
                        std::unique_ptr<TThird> third)
        : m_first(std::move(first)), m_second(std::move(second)), m_third(std::move(third))
    {
    }
    const TFirst* GetFirst() const { return m_first.get(); }
    const TSecond* GetSecond() const { return m_second.get(); }
    const TThird* GetThird() const { return m_third.get(); }
    bool HasOperands() const { return m_first && m_second && m_third; }

protected:
    CPrecompiledOperand<TFirst> m_first;
    CPrecompiledOperand<TSecond> m_second;
    CPrecompiledOperand<TThird> m_third;
};

// Declares an operation class Name: the holder's constructor and Evaluate with the result type
// Result (defined in the family's source file).
#define VX_PRECOMPILED_OPERATION(Name, Holder, Result)          \
    class Name final : public Holder {                          \
        VX_DECLARE_CLASS(Name)                                  \
    public:                                                     \
        using Holder::Holder;                                   \
        Result Evaluate(CMultiVarTable& tables) const override; \
    };
