#pragma once
// The statements that reach beyond the running program: later (s) do/repeat { p } queues a
// program for later, [type] array name[...]; declares an array variable, and clientremove();
// / clientreplace(); take the current record's client out of its treatment.

#include "calc/lang/statements/CalcStatement.h"

#include <cstdint>
#include <memory>

class CVarTableExpression;

// later (s) do { p } (kind 0) and later (s) repeat { p } (kind 1).
class CStatementLATER : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementLATER)
public:
    enum Kind : int32_t { kOnce = 0, kRepeat = 1 };

    CStatementLATER();
    // Takes ownership of seconds and program.
    CStatementLATER(int32_t kind, CCalcExpression* seconds, CCalcProgram* program);
    CStatementLATER& operator=(const CStatementLATER&) = delete;
    ~CStatementLATER() override;

    // int32 kind, object record of the seconds expression, the program in place.
    void Serialize(CVersionArchive& ar) override;
    CStatementLATER* Clone() const override;

    int32_t GetKind() const { return m_kind; }
    const CCalcExpression* GetSeconds() const { return m_seconds.get(); }
    CCalcProgram& GetProgram() const { return *m_program; }

    // Compiled execution is Execute; the queued program is compiled when it runs.
    void Execute(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementLATER(const CStatementLATER& source);

private:
    int32_t m_kind;
    std::unique_ptr<CCalcExpression> m_seconds;
    std::unique_ptr<CCalcProgram> m_program;
};

// [type] array name[ [to | from, to | from, to, step] ];
class CStatementArray : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementArray)
public:
    CStatementArray();
    // Takes ownership of the designation, an iterator carrying the array name and its bounds.
    // The type code is that of the element values (real when the declaration names none).
    CStatementArray(int32_t typeCode, CVarTableExpression* designation);
    CStatementArray& operator=(const CStatementArray&) = delete;
    ~CStatementArray() override;

    // int32 type code (1 to 5), object record of the designation (an iterator).
    void Serialize(CVersionArchive& ar) override;
    CStatementArray* Clone() const override;

    int32_t GetTypeCode() const { return m_typeCode; }
    CVarTableExpression* GetDesignation() const { return m_designation.get(); }

    void Execute(CMultiVarTable& tables) const override;
    // Does nothing: the array is declared by the interpreted run and the check.
    void ExecuteCompiled(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementArray(const CStatementArray& source);

private:
    // Defines the array in the innermost level's table with a default value of the type code.
    void Define(CMultiVarTable& tables, double from, double to, double step) const;

    int32_t m_typeCode;
    std::unique_ptr<CVarTableExpression> m_designation;
};

// clientremove(); (kind 1) and clientreplace(); (kind 2); kind 0 (release) has no program text.
class CStatementClientDropout : public CCalcStatement {
    VX_DECLARE_CLASS(CStatementClientDropout)
public:
    enum Kind : int32_t { kRelease = 0, kRemove = 1, kReplace = 2 };

    CStatementClientDropout();
    explicit CStatementClientDropout(int32_t kind);

    // int32 kind.
    void Serialize(CVersionArchive& ar) override;
    CStatementClientDropout* Clone() const override;

    int32_t GetKind() const { return m_kind; }

    // Removes the client of the current record from its treatment (nothing in check mode);
    // compiled execution is the same.
    void Execute(CMultiVarTable& tables) const override;
    bool Check(CMultiVarTable& tables) const override;
    void Accept(CCalcProgram_visitor& visitor) override;

protected:
    CStatementClientDropout(const CStatementClientDropout&) = default;

private:
    int32_t m_kind;
};
