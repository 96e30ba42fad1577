#pragma once
// What the compile operations of the expression nodes share: compiling a child that may be
// absent, in the type the parent takes it (an absent child, or one that has no form of that
// type, gives null), and keeping a compiled node only when all its operands were compiled.

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"

inline CPrecompiledRealPtr CompileRealOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->CompileReal(tables) : nullptr;
}

inline CPrecompiledStringPtr CompileStringOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->CompileString(tables) : nullptr;
}

inline CPrecompiledBooleanPtr CompileBooleanOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->CompileBoolean(tables) : nullptr;
}

inline CPrecompiledColorPtr CompileColorOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->CompileColor(tables) : nullptr;
}

// The compile operations by result type, for code that compiles in a type it is given.
struct CCompileReal {
    using Result = CPrecompiledRealExpression;
    static std::unique_ptr<Result> Of(const CCalcExpression* child, CMultiVarTable& tables)
    {
        return CompileRealOf(child, tables);
    }
};

struct CCompileString {
    using Result = CPrecompiledStringExpression;
    static std::unique_ptr<Result> Of(const CCalcExpression* child, CMultiVarTable& tables)
    {
        return CompileStringOf(child, tables);
    }
};

struct CCompileBoolean {
    using Result = CPrecompiledBooleanExpression;
    static std::unique_ptr<Result> Of(const CCalcExpression* child, CMultiVarTable& tables)
    {
        return CompileBooleanOf(child, tables);
    }
};

struct CCompileColor {
    using Result = CPrecompiledColorExpression;
    static std::unique_ptr<Result> Of(const CCalcExpression* child, CMultiVarTable& tables)
    {
        return CompileColorOf(child, tables);
    }
};

// The compiled node when every operand it takes could be compiled (TNode::HasOperands);
// otherwise the node is deleted and defaultForm() is used instead (the tree node's Default
// form). So an operand that has no compiled form in the type the node takes (a variable that
// does not exist yet when compiling, a tree that was not checked) is left to the tree
// evaluation, which sees it as it is when the code runs.
template <class TNode, class TDefault>
auto CompiledOrDefault(std::unique_ptr<TNode> node, TDefault defaultForm) -> decltype(defaultForm())
{
    if (node->HasOperands())
        return node;
    return defaultForm();
}

// Compiled forms nest as deeply as the tree they are made of, and so do their evaluation and
// deletion. A chain of one operator (a + b + c + ..., a & b & c ...) may be far longer than
// the tree's nesting limit, since the tree walks go along it in a loop. The compile steps of
// the chain operators hold this scope: a chain node is compiled in its own form only while the
// chain nodes compiled one inside the other, with those still below it in its chain, number at
// most kMaxCompiledOperators; otherwise the node gets the Default form, which the tree
// evaluates (and a long chain is not typed again at every one of its nodes).
class CChainCompileScope {
public:
    static constexpr int kMaxCompiledOperators = 100;

    // linksBelow: the chain nodes below this one (counted up to kMaxCompiledOperators + 1).
    explicit CChainCompileScope(int linksBelow)
        : m_tooDeep(++Count() + linksBelow > kMaxCompiledOperators)
    {
    }
    ~CChainCompileScope() { --Count(); }
    CChainCompileScope(const CChainCompileScope&) = delete;
    CChainCompileScope& operator=(const CChainCompileScope&) = delete;

    bool TooDeep() const { return m_tooDeep; }

private:
    static int& Count()
    {
        thread_local int count = 0;
        return count;
    }

    bool m_tooDeep;
};
