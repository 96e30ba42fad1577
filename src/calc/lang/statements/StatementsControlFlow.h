#pragma once
// The statements that decide and repeat: if/elsif/else, while, repeat ... while, and for.
// Each always holds a program (an empty one when built without).

#include "calc/lang/statements/CalcStatement.h"

#include <memory>

class CPrecompiledBooleanExpression;
class CVarTableExpression;

// if (c) { p } elsif (c2) { p2 } else { p3 }: the elsif and else parts are a chain of
// CStatementIF in the else part; a final else has no condition.
class CStatementIF : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementIF)
public:
    CStatementIF();
    // Takes ownership of all three; condition and else part may be null.
    CStatementIF(CCalcExpression* condition, CCalcProgram* program, CStatementIF* elsePart);
    CStatementIF& operator=(const CStatementIF&) = delete;
    ~CStatementIF() override;

    // Object record of the condition (null record for none), the program in place, object
    // record of the else part (null record for none).
    void Serialize(CVersionArchive& ar) override;
    CStatementIF* Clone() const override;

    const CCalcExpression* GetCondition() const { return m_condition.get(); }
    CCalcProgram& GetProgram() const { return *m_program; }
    CStatementIF* GetElsePart() const { return m_elsePart.get(); }

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void ReleaseCompiled() override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementIF(const CStatementIF& source);

private:
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CCalcProgram> m_program;
    std::unique_ptr<CStatementIF> m_elsePart;
    // The compiled condition (a constant true for a final else); null when not compiled.
    std::unique_ptr<CPrecompiledBooleanExpression> m_compiledCondition;
};

// while (c) { p }
class CStatementWHILE : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementWHILE)
public:
    CStatementWHILE();
    // Takes ownership of both.
    CStatementWHILE(CCalcExpression* condition, CCalcProgram* program);
    CStatementWHILE& operator=(const CStatementWHILE&) = delete;
    ~CStatementWHILE() override;

    // Object record of the condition, then the program in place.
    void Serialize(CVersionArchive& ar) override;
    CStatementWHILE* Clone() const override;

    const CCalcExpression* GetCondition() const { return m_condition.get(); }
    CCalcProgram& GetProgram() const { return *m_program; }

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void ReleaseCompiled() override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementWHILE(const CStatementWHILE& source);

private:
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CCalcProgram> m_program;
    std::unique_ptr<CPrecompiledBooleanExpression> m_compiledCondition;
};

// repeat { p } while (c);
class CStatementREPEAT : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementREPEAT)
public:
    CStatementREPEAT();
    // Takes ownership of both.
    CStatementREPEAT(CCalcProgram* program, CCalcExpression* condition);
    CStatementREPEAT& operator=(const CStatementREPEAT&) = delete;
    ~CStatementREPEAT() override;

    // Object record of the condition, then the program in place.
    void Serialize(CVersionArchive& ar) override;
    CStatementREPEAT* Clone() const override;

    CCalcProgram& GetProgram() const { return *m_program; }
    const CCalcExpression* GetCondition() const { return m_condition.get(); }

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void ReleaseCompiled() override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementREPEAT(const CStatementREPEAT& source);

private:
    std::unique_ptr<CCalcProgram> m_program;
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CPrecompiledBooleanExpression> m_compiledCondition;
};

// for (v [, to | , from, to | , from, to, step]) { p }: the range is an iterator designation
// over the loop variable reference.
class CStatementFOR : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementFOR)
public:
    CStatementFOR();
    // Takes ownership of both.
    CStatementFOR(CVarTableExpression* range, CCalcProgram* program);
    CStatementFOR& operator=(const CStatementFOR&) = delete;
    ~CStatementFOR() override;

    // Object record of the range designation, then the program in place. The range must be
    // an iterator.
    void Serialize(CVersionArchive& ar) override;
    CStatementFOR* Clone() const override;

    CVarTableExpression* GetRange() const { return m_range.get(); }
    CCalcProgram& GetProgram() const { return *m_program; }

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void ReleaseCompiled() override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementFOR(const CStatementFOR& source);

private:
    std::unique_ptr<CVarTableExpression> m_range;
    std::unique_ptr<CCalcProgram> m_program;
};
