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

#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;
class CCalcProgram;
class CPrecompiledBooleanExpression;
class CVarTableContextStack;

class EEXAnyProgram : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXAnyProgram)
public:
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;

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

    // Running (ProgramRuns.cpp). True without parsed condition; otherwise the value of the
    // compiled condition when there is one, else of the parsed condition by the interpreter,
    // in the set's current context.
    virtual bool EvaluateCondition(CMultiVarTable& tables);
    // The value of the compiled condition (after Precompile); a condition without compiled
    // form is evaluated as EvaluateCondition does.
    virtual bool EvaluatePrecompiledCondition(CMultiVarTable& tables);
    // Runs the element once in the set's current context. The base does nothing.
    virtual void Run(CMultiVarTable& tables);
    // The run with the compiled forms; the base runs Run.
    virtual void RunPrecompiled(CMultiVarTable& tables);

protected:
    // The id, the condition text and a clone of its parsed form (nothing when source is this).
    void CopyFrom(const EEXAnyProgram& source);

private:
    std::string m_condition;
    std::unique_ptr<CCalcExpression> m_parsedCondition;
    std::unique_ptr<CPrecompiledBooleanExpression> m_precompiledCondition;

public:
    // Text form: the option "condition" of every kind ("Syntax error in condition" when it
    // does not parse).
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A program of the treatment language that runs over the records of a table.
class EEXProgram : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXProgram)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;
    std::string GetShortDescription() const override;

    // Table "subjects", no owner variable, an empty (parsed) program.
    EEXProgram();
    EEXProgram(const EEXProgram& other);
    EEXProgram& operator=(const EEXProgram& other);
    ~EEXProgram() override;

    EEXProgram* Clone() const override { return new EEXProgram(*this); }

    // Unless other is this program: id, condition, table, owner variable, program text, and
    // clones of the parsed condition and the parsed program (none when other has none).
    void CopyFrom(const EEXProgram& other);
    // The table, the owner variable, the condition and the program text; reading parses them
    // again (a program that does not parse reads as an empty program). Documents up to
    // version 4 name the table "subject": it and the program's references to it become
    // "subjects".
    void Serialize(CVersionArchive& ar) override;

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
    // Executes the parsed program (the interpreter), or its compiled form; nothing without a
    // parsed program.
    void Run(CMultiVarTable& tables) override;
    void RunPrecompiled(CMultiVarTable& tables) override;
    // Sets the set's context stack for the program's table (plots/ProgramTableContexts.cpp),
    // record 0 on every level, as the declaration pass and the checks see it: "globals": globals;
    // "subjects": globals, subjects; "clients": globals, subjects, clients; "summary": globals,
    // summary; any other table with an owner variable: globals, subjects, table; without one and
    // without an element path: globals, table; with a path: globals and subjects, then the tables
    // that the contract boxes, plot graphs, inlets and outlets on the path push (a plot input that
    // makes or drags records sets globals, subjects, table), and finally globals (subjects
    // when a screen was passed) and the table unless the last pushed table is the program's.
    void SetTableContext(const EEXStageTreeItemPath* path, CVarTableContextStack& tables) const;
    // Declaration pass: runs the program once in its table context (the stack restored).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;

    // The table over whose records the program runs, and the option "ownervariable".
    std::string table = "subjects";
    std::string ownervariable;

private:
    std::string m_programText;
    std::unique_ptr<CCalcProgram> m_parsedProgram;

public:
    // Text form: "program" with table, condition, owner variable and the program code.
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A program outside the system, started on the server or on the clients.
class EEXExternalProgram : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXExternalProgram)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXExternalProgram() = default;
    EEXExternalProgram(const EEXExternalProgram& other) : EEXAnyProgram() { CopyFrom(other); }
    ~EEXExternalProgram() override = default;

    EEXExternalProgram* Clone() const override { return new EEXExternalProgram(*this); }
    void CopyFrom(const EEXExternalProgram& other);
    // The condition, the two flags, the command line and the directory.
    void Serialize(CVersionArchive& ar) override;

    // The command line and the working directory with their inserts evaluated in the set's
    // current context. False, with the message of the first failing insert in error, when one
    // of them cannot be evaluated.
    bool ExpandCommandLine(std::string& commandLine, std::string& workingDirectory,
                           CMultiVarTable& tables, std::string& error) const;
    // Starts the program of the expanded command line on the server without waiting for it:
    // as an argument list, never through a shell. An empty command line starts nothing; a
    // command line whose inserts cannot be evaluated starts nothing and shows why.
    void Run(CMultiVarTable& tables) override;
    // Collects the variables of the inserts of both texts.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    int32_t runonclient = 0;
    int32_t startnewprogram = 1;
    // Both may hold inserted expressions.
    std::string commandline;
    std::string currentdirectory;

    // Text form: "externalprogram".
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// Writes variables of tables to a file.
class EEXTableDumper : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXTableDumper)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXTableDumper() = default;
    EEXTableDumper(const EEXTableDumper& other) : EEXAnyProgram() { CopyFrom(other); }
    ~EEXTableDumper() override = default;

    EEXTableDumper* Clone() const override { return new EEXTableDumper(*this); }
    void CopyFrom(const EEXTableDumper& other);
    // The condition, the file name and the table descriptions.
    void Serialize(CVersionArchive& ar) override;

    // Writes the listed tables that exist, in list order, to the file named by the evaluated
    // `outputfilename` inside the session's data folder, which is created or emptied first
    // (TableDumper.cpp). Nothing for an empty `outputfilename`.
    void Run(CMultiVarTable& tables) override;

    // The expression of the file name, and which tables and variables are written.
    std::string outputfilename;
    std::string tabledescriptions;

    // Text form: "tabledumper".
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// Fills tables from files: which of the three file names is set chooses the mode (replace,
// append or modify); the key variables belong to the modify mode.
class EEXTableLoader : public EEXAnyProgram {
    VX_DECLARE_CLASS(EEXTableLoader)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXTableLoader() = default;
    ~EEXTableLoader() override = default;

    EEXTableLoader* Clone() const override;
    void CopyFrom(const EEXTableLoader& other);
    // The condition and the four file and key texts.
    void Serialize(CVersionArchive& ar) override;

    // Replaces the records of tables by the blocks of the replacement file, then appends the
    // blocks of the appending file, both named by their evaluated texts inside the session's
    // data folder and read in the context of globals record 0; the context stack is as before
    // afterwards (TableLoader.cpp). The modify mode does nothing.
    void Run(CMultiVarTable& tables) override;

    std::string inputreplacefilename;
    std::string inputappendfilename;
    std::string inputmodifyfilename;
    std::string inputmodifyfilekeyvars;

    // Text form: "tableloader".
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// The program texts of documents up to version 4 name the table "subjects" "subject": every
// "subject" followed by "." (directly, or after exactly one blank, tab, carriage return or line
// feed) gets an "s" after it. Occurrences inside longer words count.
std::string ConvertOldSubjectReferences(const std::string& text);
