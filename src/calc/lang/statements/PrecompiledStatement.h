#pragma once
// Compiled statements. An assignment whose target and expression can be bound becomes one of
// the four typed assignments (chosen by the expression's type, not the target's); every other
// statement runs through the Default statement, which calls the tree statement's Execute.

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/PrecompiledOperations.h"

#include <memory>

class CCalcStatement;
class CMultiVarTable;
class CPrecompiledLValue;
class CPrecompiledLValueSimple;

class CPrecompiledStatement {
public:
    CPrecompiledStatement() = default;
    CPrecompiledStatement(const CPrecompiledStatement&) = delete;
    CPrecompiledStatement& operator=(const CPrecompiledStatement&) = delete;
    virtual ~CPrecompiledStatement() = default;

    // Lets go of what the statement holds: an assignment deletes its target and expression, a
    // Default statement forgets its tree statement. Executing afterwards does nothing.
    virtual void Release() = 0;
    virtual void Execute(CMultiVarTable& tables) const = 0;
};

class CPrecompiledStatementDefault : public CPrecompiledStatement {
public:
    // statement is not owned: it is the tree statement that holds this compiled form.
    explicit CPrecompiledStatementDefault(const CCalcStatement* statement) : m_statement(statement)
    {
    }

    void Release() override { m_statement = nullptr; }
    void Execute(CMultiVarTable& tables) const override;

    const CCalcStatement* GetStatement() const { return m_statement; }

private:
    const CCalcStatement* m_statement;
};

// The four assignments: evaluate the expression, then store it through the target's setter of
// the statement's type.
template <class Expression>
class CPrecompiledStatementAssignment : public CPrecompiledStatement {
public:
    // Takes both.
    CPrecompiledStatementAssignment(std::unique_ptr<CPrecompiledLValue> target,
                                    std::unique_ptr<Expression> expression);
    ~CPrecompiledStatementAssignment() override;

    void Release() override;
    void Execute(CMultiVarTable& tables) const override;

    const CPrecompiledLValue* GetTarget() const { return m_target.get(); }
    const Expression* GetExpression() const { return m_expression.get(); }

private:
    std::unique_ptr<CPrecompiledLValue> m_target;
    // The target when it is a simple variable: stored without a virtual call.
    const CPrecompiledLValueSimple* m_simpleTarget = nullptr;
    CPrecompiledOperand<Expression> m_expression;
};

class CPrecompiledStatementAssignmentReal
    : public CPrecompiledStatementAssignment<CPrecompiledRealExpression> {
public:
    using CPrecompiledStatementAssignment::CPrecompiledStatementAssignment;
};
class CPrecompiledStatementAssignmentString
    : public CPrecompiledStatementAssignment<CPrecompiledStringExpression> {
public:
    using CPrecompiledStatementAssignment::CPrecompiledStatementAssignment;
};
class CPrecompiledStatementAssignmentBoolean
    : public CPrecompiledStatementAssignment<CPrecompiledBooleanExpression> {
public:
    using CPrecompiledStatementAssignment::CPrecompiledStatementAssignment;
};
class CPrecompiledStatementAssignmentColor
    : public CPrecompiledStatementAssignment<CPrecompiledColorExpression> {
public:
    using CPrecompiledStatementAssignment::CPrecompiledStatementAssignment;
};

extern template class CPrecompiledStatementAssignment<CPrecompiledRealExpression>;
extern template class CPrecompiledStatementAssignment<CPrecompiledStringExpression>;
extern template class CPrecompiledStatementAssignment<CPrecompiledBooleanExpression>;
extern template class CPrecompiledStatementAssignment<CPrecompiledColorExpression>;
