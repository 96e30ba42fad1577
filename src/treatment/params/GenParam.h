#pragma once
// The general parameters of a treatment and the root of its element tree (the background): the
// wanted numbers of subjects, groups and periods, the amounts, the bankruptcy rules, and the
// background elements (table declarations, background programs, connectors, the active and the
// waiting screen of the background) followed by the stages. The treatment (CGameParam) embeds
// one; every client receives a copy of it when a treatment starts.
//
// Invariants:
// - The lists own their members and never hold null. Table declarations are EEXDatabaseInfo,
//   background programs EEXAnyProgram kinds, stages EEXStage.
// - The active screen has its active flag set, the waiting screen has it cleared.
// - The element-by-id list never owns: it is emptied before the element lists change shape
//   (reading, assigning, destroying) and filled again by AssignIds; it never names an element
//   the background no longer holds.
// - The three prepared table sets belong to the background; a copy starts without them and a
//   read deletes them.
// - The numbers stay within the limits of the parameter table (ParamTable.h): numsubjects is -1
//   (an open number, laid out as one column) or 0 .. kMaxParamTableDimension, the period
//   numbers lie within +-kMaxParamTableDimension with numpracticeperiods + numactualperiods >= 0,
//   and the table they ask for stays within kMaxParamTableCells. A stored background beyond
//   them is damaged.

#include "treatment/params/BancruptRules.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/StageTreeItem.h"

#include <cstdint>
#include <memory>
#include <string>

class CMultiVarTable;
class CStdioFile;
class EEXStage;

class CGenParam : public CParam {
    VX_DECLARE_CLASS(CGenParam)
public:
    // One subject, one group, no practice and one actual period, exchange rate 1, no
    // endowment or show-up fee, the default bankruptcy rules, the nine standard table
    // declarations ("globals", "subjects", "summary", "contracts", "clients", "treatments",
    // "logfile", "sessionglobals", "participations"), the default header screen as active
    // screen and the default waiting screen.
    CGenParam();
    // A deep copy without prepared table sets, numbered into its own element-by-id list.
    CGenParam(const CGenParam& other);
    // The same values as the copy except the compiled mark; then numbered again.
    CGenParam& operator=(const CGenParam& other);
    ~CGenParam() override;

    // A full copy (the copy constructor): the background a client receives is a clone.
    CGenParam* Clone() const override { return new CGenParam(*this); }
    // The general parameters, the rules and both screens' flags; no declarations, programs,
    // connectors, stages, boxes or checkers, and an empty element-by-id list.
    CGenParam* CloneWithoutChildren() const override;

    // Numbers the elements of the background again: the element-by-id list is emptied and
    // refilled from id 0.
    virtual void AssignIds();
    const EEXStageTreeItemRefArray& GetElementIndex() const { return m_elementIndex; }

    // Deletes the three prepared table sets.
    void DeletePreparedTables();
    bool IsPrecompiled() const { return m_precompiled != 0; }

    // ---- The tables of a run (DeclaredTables.cpp) -------------------------------------------
    // The three prepared table sets of a run, built by PrepareVariableTables; null before it:
    // - the background set: the declared tables created (CreateTable) and the background
    //   programs run over their records, in check mode;
    // - the declaration set: a copy of the background set in which the connectors, both
    //   screens and every stage have declared their variables (DeclareVariables), with reset
    //   prototypes;
    // - the client set: one record per declared table, holding only the variables that the
    //   connectors, screens and stages show or evaluate on the subjects' computers
    //   (CollectVariables, CollectInputVariables). The clients receive its structure filled
    //   with the game's values.
    const CMultiVarTable* GetBackgroundTables() const { return m_backgroundTables.get(); }
    const CMultiVarTable* GetDeclarationTables() const { return m_declarationTables.get(); }
    const CMultiVarTable* GetClientTables() const { return m_clientTables.get(); }
    // Builds the three sets anew (replacing those built before); true.
    bool PrepareVariableTables();
    // EEXDatabaseInfo::CreateTable of every table declaration, in order.
    void CreateDeclaredTables(CMultiVarTable& tables) const;
    // Creates the declared tables, runs every background program over the records of its
    // table with the interpreter (RunProgramsOverRecords, CallRun), and leaves the contexts at
    // globals and subjects (record 0).
    void RunBackgroundPrograms(CMultiVarTable& tables);
    // Runs every background program over the records of its table in its compiled form
    // (after Precompile).
    void RunBackgroundProgramsPrecompiled(CMultiVarTable& tables);
    // Gives the set the declaration set's number of subjects and autoscope flag, and every
    // table and variable it lacks (no values). Nothing before PrepareVariableTables.
    void AddDeclaredTables(CMultiVarTable& tables) const;
    // The numbers, amounts and flags as tab-separated lines, each led by prefix.
    void Dump(CStdioFile& file, const std::string& prefix) const override;

    // ---- Compiled forms and states (ParamRuns.cpp) ------------------------------------------
    // Compiles the background programs in their tables' contexts, then, under globals and
    // subjects (last records), both screens and the stages; sets the mark. A non-zero mode
    // reaches the programs as 1. Release first: it does not look at the mark.
    void Precompile(CMultiVarTable& tables, int32_t mode);
    // Releases the background programs, both screens and the stages; clears the mark.
    void ReleasePrecompiled();
    // The last subject state of the treatment: 2 x number of stages + 12.
    int32_t GetLastState() const;
    // The stage of a stage state ((state - 13) / 2 from 0); null for the fixed states and
    // beyond the last stage.
    EEXStage* GetStageByState(int32_t state) const;
    // The last stage; null without stages.
    EEXStage* GetLastStage() const;
    // True for a state above 12 that is odd: the active screen of some stage (not checked
    // against the stages).
    static bool IsActiveScreenState(int32_t state);

    // The name, the numbers, the amounts, startofperiodtime, noAutoscope, firstBoxesOnTop, the
    // rules, the table declarations, the background programs, the connectors, both screens and
    // the stages, reading every earlier version's form. Reading numbers the elements again and
    // deletes the prepared table sets; numbers outside the limits are a damaged stream.
    void Serialize(CVersionArchive& ar) override;

    int32_t numsubjects = 1;
    int32_t numgroups = 1;
    int32_t numpracticeperiods = 0;
    int32_t numactualperiods = 1;
    double exchangerate = 1.0;
    double startendowment = 0.0;
    double showupfee = 0.0;
    std::string startofperiodtime;
    int32_t firstBoxesOnTop = 0;
    int32_t noAutoscope = 0;
    EEXBancruptRules m_bancruptRules;
    // EEXDatabaseInfo members.
    EEXStageTreeItemArray m_tables;
    // EEXProgram, EEXExternalProgram, EEXTableDumper and EEXTableLoader members.
    EEXStageTreeItemArray m_programs;
    // EEXConnector members.
    EEXStageTreeItemArray m_connectors;
    // Text name "action".
    EEXScreen m_activeScreen;
    // Text name "wait".
    EEXScreen m_waitingScreen;
    // EEXStage members, in order.
    EEXStageTreeItemArray m_stages;

private:
    // Takes the values of other that the copy and the assignment share.
    void CopyValues(const CGenParam& other);
    void SerializeNumbers(CVersionArchive& ar);
    void SerializeTableDeclarations(CVersionArchive& ar);

    int32_t m_precompiled = 0;
    EEXStageTreeItemRefArray m_elementIndex;
    std::unique_ptr<CMultiVarTable> m_backgroundTables;
    std::unique_ptr<CMultiVarTable> m_declarationTables;
    std::unique_ptr<CMultiVarTable> m_clientTables;

public:
    // Text form (TreatmentText.cpp): the block "background" with the table declarations, the
    // numbers, the amounts and options, the bankruptcy rules, the background programs and
    // connectors and the two screens; then every stage as a block of its own after it.
    void ExportText(EEXExportFile& file) const;
    // Reads the background block after its keyword as an element reads its block. A standard
    // table declaration is merged into the one of its name, any other one appended. Counts
    // outside the limits of the parameter table, fewer than one group and more stages than a
    // treatment may have are refused.
    bool ImportText(EEXImportFile& file);
    bool ImportHeader(EEXImportFile& file);
    bool ImportOption(EEXImportFile& file, const std::string& identifier);
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier);

    // The check of the background and of every stage in the check's table set, which holds the
    // declared tables (TreatmentCheck.cpp): the bankruptcy rules, each element's own check in
    // tree order (table declarations, background programs, connectors, the two screens, the
    // stages), a treatment without subjects that has stages, and stages of the same name.
    // False at the first error, after its message; the position names its place.
    bool CheckTreatment(CMultiVarTable& tables, CTreePosition& position);
    // The declared variables of the table declarations against the tables of the set (the
    // session's tables when a treatment starts).
    bool CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position);
};

// True when the numbers of subjects, practice periods and actual periods describe a parameter
// table within the limits (see CGenParam).
bool IsValidParamTableShape(int64_t subjects, int64_t practicePeriods, int64_t actualPeriods);
