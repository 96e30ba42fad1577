#pragma once
// A stage: a treatment runs through its stages in order. A stage holds the programs that run
// when it starts, its connectors, the conditions of its start and end, and its two screens: the
// active screen that a subject sees while the stage is active and the waiting screen shown after
// the subject has finished it.
//
// The parsed timeout is always the parse of the timeout text; the parsed start condition is the
// parse of a non-empty start condition (none for an empty one). Either is null when its text
// does not parse. A new stage's screens are empty; the editor fills them.

#include "treatment/elements/Screen.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;

// What happens when a stage's time is up; the words are those of the text form.
enum ETimeoutType : int32_t {
    timeoutIfNoInput = 0,  // "ifnoinput": the stage ends only when it takes no input
    timeoutAlways = 1,     // "always"
    timeoutNever = 2,      // "never"
};
// The word of a timeout type; the empty text for any other number.
const char* TimeoutTypeName(int32_t timeoutType);

class EEXStage : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXStage)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // Named "Stage", timeout "30" (parsed), waiting for all to start, no start condition, no
    // single entry, timeout type ifnoinput, empty active and waiting screens.
    EEXStage();
    // A stage with the copy of other (CopyFrom).
    EEXStage(const EEXStage& other);
    EEXStage& operator=(const EEXStage&) = delete;
    ~EEXStage() override;

    EEXStage* Clone() const override { return new EEXStage(*this); }
    // The stage's options and both screens' flags; no programs, connectors, boxes or checkers.
    EEXStage* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The programs in their tables' contexts (ApplyToProgramsInTableContext), then, under
    // globals and subjects (record 0), the connectors and both screens (RuntimeHooks.cpp).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // The active screen's answers.
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;

    // The variable passes (VariablePasses.cpp). Declaring runs the programs once
    // (ExecutePrograms, the stack restored), visits the connectors and both screens, and then
    // declares the time variables of the buttons of every box of the active screen
    // (DeclareButtonTimeVariables).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // Whether the stage ends when its time is up: "ifnoinput" when the active screen takes no
    // input, "never" not, "always" and any other type always.
    virtual bool EndsOnTimeout() const;
    // True exactly for the timeout type "always".
    virtual bool AlwaysEndsOnTimeout() const;
    // The check run of the programs (StageCheckRun.cpp): in check mode, every program of the
    // language with a parsed program runs once (not per record, its condition not asked) in
    // its table's context, record 0 on every level: "globals": globals; "clients": globals,
    // subjects, clients; "summary": globals, summary; any other table: globals, subjects and
    // the table with an owner variable, else globals and the table. Other program kinds are
    // passed over. The stack is left as the last program set it.
    virtual void ExecutePrograms(CMultiVarTable& tables);

    // Unless other is this stage: id, name, the options (the timeout parsed again, the start
    // condition parsed again when it is not empty), clones of the programs and connectors, and
    // both screens assigned in place.
    void CopyFrom(const EEXStage& other);

    // The name, the programs, the connectors, the timeout, the start and entry options and
    // both screens, reading every earlier version's form (the old stage kinds). Reading parses
    // the timeout again; an old timeout that does not parse is recovered from an assignment
    // form, or becomes "99" with the message "timout not readable; defined as 99".
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetTimeout() const { return m_timeout; }
    // Sets the timeout expression and parses it.
    void SetTimeout(const std::string& timeout);
    const CCalcExpression* GetParsedTimeout() const { return m_parsedTimeout.get(); }
    const std::string& GetStartCondition() const { return m_startConditionStr; }
    // Sets the start condition and parses it when it is not empty.
    void SetStartCondition(const std::string& condition);
    const CCalcExpression* GetParsedStartCondition() const { return m_parsedStartCondition.get(); }
    // Deletes the parsed timeout and start condition.
    void DeleteParsedExpressions();

    std::string m_name = "Stage";
    // EEXProgram, EEXTableDumper, EEXTableLoader and EEXExternalProgram members, run when the
    // stage starts.
    EEXStageTreeItemArray m_programs;
    // EEXConnector members.
    EEXStageTreeItemArray m_connectors;
    int32_t startwaitforall = 1;
    int32_t singleentry = 0;
    int32_t singleentrycontinuation = 0;
    int32_t timeouttype = timeoutIfNoInput;
    // Text name "action".
    EEXScreen m_activeScreen;
    // Text name "wait".
    EEXScreen m_waitingScreen;

private:
    std::string m_timeout;
    std::unique_ptr<CCalcExpression> m_parsedTimeout;
    std::string m_startConditionStr;
    std::unique_ptr<CCalcExpression> m_parsedStartCondition;

public:
    // Text form: "stage", the quoted name, the options, then the programs, the connectors
    // and the two screens ("screen action", "screen wait").
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
