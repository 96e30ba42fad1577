#pragma once
// Statements of the language: the base class and the assignment. A program is a list of
// statements; every statement owns its expressions, designations and programs and deletes
// them with itself. Statements keep no source line of their own (their expressions do).

#include "core/objects/EEXObject.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CCalcExpression;
class CCalcProgram;
class CCalcProgram_visitor;
class CCalcVar;
class CMultiVarTable;
class CPrecompiledLValue;
class CPrecompiledStatement;

class CCalcStatement : public EEXObject {
    VX_DECLARE_CLASS(CCalcStatement)
public:
    CCalcStatement() = default;
    ~CCalcStatement() override = default;

    // Stores nothing.
    void Serialize(CVersionArchive& ar) override;
    CCalcStatement* Clone() const override;
    bool IsTreeNode() const override { return true; }

    // Runs the statement with the tree interpreter. The base does nothing.
    virtual void Execute(CMultiVarTable& tables) const;
    // Runs the compiled form (valid after Compile in the same set). The base calls Execute.
    virtual void ExecuteCompiled(CMultiVarTable& tables) const;
    // Checks the statement in the table set; shows a message and returns false on the first
    // error. The base passes.
    virtual bool Check(CMultiVarTable& tables) const;
    // Declares the variables the statement uses in collector, with their types from source.
    virtual void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const;
    // Builds the compiled form once for the table set; ReleaseCompiled drops it.
    virtual void Compile(CMultiVarTable& tables);
    virtual void ReleaseCompiled();
    // Calls the visitor's overload for the statement's own class; does not descend.
    virtual void Accept(CCalcProgram_visitor& visitor);

    // The compiled form when running it is all that ExecuteCompiled does (a program runs it
    // without the call of ExecuteCompiled), else null.
    const CPrecompiledStatement* GetDirectCompiled() const { return m_directCompiled; }

protected:
    // A copy is not compiled.
    CCalcStatement(const CCalcStatement& source) : EEXObject(source) {}

    // Set by a statement whose ExecuteCompiled only runs its compiled form, while it has one.
    const CPrecompiledStatement* m_directCompiled = nullptr;
};

// target = expression;
class CStatementAssignment : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementAssignment)
public:
    CStatementAssignment();
    // Takes ownership of both.
    CStatementAssignment(CCalcVar* target, CCalcExpression* expression);
    CStatementAssignment& operator=(const CStatementAssignment&) = delete;
    ~CStatementAssignment() override;

    // Object records of the target and the expression.
    void Serialize(CVersionArchive& ar) override;
    CStatementAssignment* Clone() const override;

    // The variable or array element assigned, still owned by the statement.
    const CCalcVar* GetLeftSide() const { return m_target.get(); }
    const CCalcExpression* GetExpression() const { return m_expression.get(); }

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void ReleaseCompiled() override;
    void Accept(CCalcProgram_visitor& visitor) override;
    // A new compiled assignment target bound to the variable (found from the reference's
    // level outward, like a read) or the array element; null when there is none to bind.
    virtual std::unique_ptr<CPrecompiledLValue> CompileTarget(CMultiVarTable& tables);
    // The compiled form, null when not compiled.
    const CPrecompiledStatement* GetCompiled() const { return m_compiled.get(); }
    // A process-wide count that grows whenever the compiled form of an assignment is released
    // or deleted with its statement: what was made of compiled forms (a program's register
    // code) and noted the count still stands while the count is the same.
    static uint64_t GetCompiledFormChanges()
    {
        return s_compiledFormChanges.load(std::memory_order_relaxed);
    }

protected:
    CStatementAssignment(const CStatementAssignment& source);

private:
    static void CountCompiledFormChange();

    static std::atomic<uint64_t> s_compiledFormChanges;

    std::unique_ptr<CCalcVar> m_target;
    std::unique_ptr<CCalcExpression> m_expression;
    std::unique_ptr<CPrecompiledStatement> m_compiled;
};
