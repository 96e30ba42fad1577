#pragma once
// The statements that work on the records of a table: [table.]do { p } runs the program once
// per record, [table.]new { p } adds a record and runs the program in it. Each holds a
// designation of the current or a named table and always a program.

#include "calc/lang/statements/CalcStatement.h"

#include <memory>

class CVarTableExpression;

// What do and new share: the designation and the program, their copies and stored form.
class CTableStatement : public CCalcStatement {
public:
    CVarTableExpression* GetDesignation() const { return m_designation.get(); }
    CCalcProgram& GetProgram() const { return *m_program; }

    // Object record of the designation (the current or a named table), then the program in
    // place.
    void Serialize(CVersionArchive& ar) override;
    // The program's release.
    void ReleaseCompiled() override;

protected:
    CTableStatement();
    // Takes ownership of both.
    CTableStatement(CVarTableExpression* designation, CCalcProgram* program);
    CTableStatement(const CTableStatement& source);
    CTableStatement& operator=(const CTableStatement&) = delete;
    ~CTableStatement() override;

private:
    std::unique_ptr<CVarTableExpression> m_designation;
    std::unique_ptr<CCalcProgram> m_program;
};

// [table.]do { p }
class CStatementDO : public CTableStatement {
    VX_DECLARE_CLASS(CStatementDO)
public:
    CStatementDO();
    CStatementDO(CVarTableExpression* designation, CCalcProgram* program);

    CStatementDO* Clone() const override;

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementDO(const CStatementDO&) = default;
};

// [table.]new { p }
class CStatementNEW : public CTableStatement {
    VX_DECLARE_CLASS(CStatementNEW)
public:
    CStatementNEW();
    CStatementNEW(CVarTableExpression* designation, CCalcProgram* program);

    CStatementNEW* Clone() const override;

    void Execute(CMultiVarTable& tables) const override;
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Compile(CMultiVarTable& tables) override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementNEW(const CStatementNEW&) = default;
};
