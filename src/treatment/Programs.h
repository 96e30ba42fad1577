#pragma once
// The runnable elements: a program of the treatment language (EEXProgram), an external program
// started on the server or the clients (EEXExternalProgram), a table dumper that writes
// variables of tables to a file (EEXTableDumper) and a table loader that fills tables from files
// (EEXTableLoader). Each runs under a condition that holds when it is left empty. They hang
// below the background, a stage, a button or another element that runs programs.
//
// The parsed condition is the parse of a non-empty condition text (null for an empty one and
// for one that does not parse); a program's parsed program is the parse of its text. Copies
// clone both; the compiled condition of a run is never copied.

#include "treatment/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;
class CCalcProgram;
class CPrecompiledBooleanExpression;

class EEXAnyProgram : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXAnyProgram)
public:
    // Empty condition, no parsed or compiled condition.
    EEXAnyProgram();
    ~EEXAnyProgram() override;

    EEXAnyProgram* Clone() const override;

    const std::string& GetCondition() const { return m_condition; }
    // Sets the condition and parses it when it is not empty; the element is no longer compiled.
    void SetCondition(const std::string& condition);
    const CCalcExpression* GetParsedCondition() const { return m_parsedCondition.get(); }
    // True when the element has a parsed condition.
    bool HasCondition() const { return m_parsedCondition != nullptr; }
    // Deletes the parsed condition and its compiled form.
    virtual void DeleteParsedExpressions();

    // Compiles the condition (parsing it first when it has a text but no parsed form; the
    // constant true when there is none); nothing when already compiled.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Deletes the compiled condition and clears the mark.
    void ReleasePrecompiled() override;

protected:
    // The id, the condition text and a clone of its parsed form (nothing when source is this).
    void CopyFrom(const EEXAnyProgram& source);

private:
    std::string m_condition;
    std::unique_ptr<CCalcExpression> m_parsedCondition;
    std::unique_ptr<CPrecompiledBooleanExpression> m_precompiledCondition;
};

// A program of the treatment language that runs over the records of a table.
class EEXProgram : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXProgram)
public:
    // Table "subjects", no owner variable, an empty (parsed) program.
    EEXProgram();
    EEXProgram(const EEXProgram& other);
    EEXProgram& operator=(const EEXProgram& other);
    ~EEXProgram() override;

    EEXProgram* Clone() const override { return new EEXProgram(*this); }

    // Unless other is this program: id, condition, table, owner variable, program text, and
    // clones of the parsed condition and the parsed program (none when other has none).
    void CopyFrom(const EEXProgram& other);

    const std::string& GetProgramText() const { return m_programText; }
    // Sets the program text and parses it (no parsed program when it does not parse); the
    // element is no longer compiled, so that the next Precompile compiles the new program.
    void SetProgramText(const std::string& text);
    const CCalcProgram* GetParsedProgram() const { return m_parsedProgram.get(); }
    CCalcProgram* GetParsedProgram() { return m_parsedProgram.get(); }
    // Also deletes the parsed program.
    void DeleteParsedExpressions() override;
    // Also compiles the program.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Also releases the program's compiled statements.
    void ReleasePrecompiled() override;

    // The table over whose records the program runs, and the option "ownervariable".
    std::string table = "subjects";
    std::string ownervariable;

private:
    std::string m_programText;
    std::unique_ptr<CCalcProgram> m_parsedProgram;
};

// A program outside the system, started on the server or on the clients.
class EEXExternalProgram : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXExternalProgram)
public:
    EEXExternalProgram() = default;
    EEXExternalProgram(const EEXExternalProgram& other) : EEXAnyProgram() { CopyFrom(other); }
    ~EEXExternalProgram() override = default;

    EEXExternalProgram* Clone() const override { return new EEXExternalProgram(*this); }
    void CopyFrom(const EEXExternalProgram& other);

    int32_t runonclient = 0;
    int32_t startnewprogram = 1;
    // Both may hold inserted expressions.
    std::string commandline;
    std::string currentdirectory;
};

// Writes variables of tables to a file.
class EEXTableDumper : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXTableDumper)
public:
    EEXTableDumper() = default;
    EEXTableDumper(const EEXTableDumper& other) : EEXAnyProgram() { CopyFrom(other); }
    ~EEXTableDumper() override = default;

    EEXTableDumper* Clone() const override { return new EEXTableDumper(*this); }
    void CopyFrom(const EEXTableDumper& other);

    // The expression of the file name, and which tables and variables are written.
    std::string outputfilename;
    std::string tabledescriptions;
};

// Fills tables from files: which of the three file names is set chooses the mode (replace,
// append or modify); the key variables belong to the modify mode.
class EEXTableLoader : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXTableLoader)
public:
    EEXTableLoader() = default;
    ~EEXTableLoader() override = default;

    EEXTableLoader* Clone() const override;
    void CopyFrom(const EEXTableLoader& other);

    std::string inputreplacefilename;
    std::string inputappendfilename;
    std::string inputmodifyfilename;
    std::string inputmodifyfilekeyvars;
};
