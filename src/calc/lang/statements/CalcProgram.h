#pragma once
// A program of the language: the ordered list of statements that program elements, the
// statements with a body and the treatment launch options hold. It owns its statements.

#include "calc/tables/PrecompiledBinding.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>

class CCalcStatement;
class CMultiVarTable;
class CProgramCode;

class CCalcProgram : public EEXObArray {
    VX_DECLARE_CLASS(CCalcProgram)
public:
    CCalcProgram();
    CCalcProgram& operator=(const CCalcProgram&) = delete;
    ~CCalcProgram() override;

    // The statements as object records (the owning array's layout); the compiled state is not
    // stored, so a program read back is not compiled. A record that is not a statement, or a
    // null record, is refused (archive error, cause 6).
    void Serialize(CVersionArchive& ar) override;
    // A clone of every statement in order; not compiled.
    CCalcProgram* Clone() const override;
    bool IsTreeNode() const override { return true; }

    // The statement at index (CInvalidArgException outside the program).
    CCalcStatement* GetStatement(int index) const;

    // Every statement in order, with the tree interpreter; no early exit.
    virtual void Execute(CMultiVarTable& tables) const;
    // Every statement's compiled run in order, in the set the program was compiled in (a
    // statement that is not compiled runs with the interpreter); runs of assignments of numbers
    // run as the program's register code (ProgramCode.h), with the same results. A program whose
    // tables have been replaced since it was compiled (or run with another set) does not run at
    // all: the program error is shown and nothing happens until it is compiled again.
    virtual void ExecuteCompiled(CMultiVarTable& tables) const;
    // Moves every statement of other, in order, to the end of this program; other is left
    // empty. Nothing is copied or deleted.
    virtual void Append(CCalcProgram& other);
    // Each statement's check in order; false at the first failure (its message has been
    // shown).
    virtual bool Check(CMultiVarTable& tables) const;
    // Check, then the variable must be found from the innermost context level; otherwise shows
    // "You must define variable: " followed by the name.
    virtual bool CheckDefines(const std::string& variableName, CMultiVarTable& tables) const;
    virtual void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const;
    // Compiles every statement once; a second Compile does nothing until ReleaseCompiled.
    virtual void Compile(CMultiVarTable& tables);
    virtual void ReleaseCompiled();

    bool IsCompiled() const { return m_compiled != 0; }
    // The register code that the compiled program runs (ProgramCode.h): made at the first
    // compiled run, made again when it no longer fits the statements; null before.
    const CProgramCode* GetCode() const { return m_code.get(); }

protected:
    CCalcProgram(const CCalcProgram& source);

private:
    int32_t m_compiled = 0;
    // The set's structure generation when compiled (PrecompiledBinding.h).
    uint64_t m_compiledGeneration = 0;
    // What the runs of the compiled statements bound (PrecompiledBinding.h); never copied.
    mutable CPrecompiledRunBinding m_run;
    // The register code of the compiled statements; never copied.
    mutable std::unique_ptr<CProgramCode> m_code;
};

// For owners that always hold a program: the program itself, or a new empty one for null.
std::unique_ptr<CCalcProgram> ProgramOrEmpty(CCalcProgram* program);
// Reads a program that its owner writes in place (its Serialize output, without a record).
std::unique_ptr<CCalcProgram> LoadProgramInPlace(CVersionArchive& ar);
