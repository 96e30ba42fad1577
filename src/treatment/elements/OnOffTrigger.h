#pragma once
// An on/off trigger belongs to a box: while its condition holds, the box is switched on or off
// (`what`). When the trigger fires, its checkers must hold and its programs run.
//
// The condition holds when it is left empty: its parsed form is the parse of the text, or of
// "TRUE" for the empty text. The compiled condition exists only for a run (Precompile) and is
// never copied.

#include "treatment/elements/ElementConditions.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;
class CPrecompiledBooleanExpression;

// What a trigger does to its box; the words are those of the text form.
enum ETriggerAction : int32_t {
    triggerOn = 0,   // "ON"
    triggerOff = 1,  // "OFF" (as is any other value)
};

class EEXOnOffTrigger : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXOnOffTrigger)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // Named "ON/OFF trigger", switches on, condition empty (parsed "TRUE"), no event time,
    // no checkers or programs.
    EEXOnOffTrigger();
    EEXOnOffTrigger(const EEXOnOffTrigger&) = delete;
    EEXOnOffTrigger& operator=(const EEXOnOffTrigger&) = delete;
    // Releases the compiled forms, then deletes the children.
    ~EEXOnOffTrigger() override;

    EEXOnOffTrigger* Clone() const override { return CloneWithCopyBody(*this, false); }
    // All options; no checkers, no programs, nothing compiled.
    EEXOnOffTrigger* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    // Compiles the condition (the constant true when it has no parsed form), then the checkers
    // and programs; nothing when already compiled.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Deletes the compiled condition, releases the checkers and programs, clears the mark.
    void ReleasePrecompiled() override;
    // Declaring declares the event time variable as a real 0 and visits the checkers and
    // programs; collecting takes the event time and the condition (VariablePasses.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // The id, the name, the kind, the event time and the condition (parsed again); the
    // checkers and programs are cloned, or deleted when withoutChildren is set. The target's
    // compiled forms are released first. Nothing when source is this trigger.
    void CopyFrom(const EEXOnOffTrigger& source, bool withoutChildren);
    // The name, the condition, the event time, the kind, the checkers and the programs;
    // reading releases the compiled forms first and parses the condition again.
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetCondition() const { return m_condition.GetText(); }
    void SetCondition(const std::string& condition) { m_condition.Set(condition); }
    const CCalcExpression* GetParsedCondition() const { return m_condition.GetParsed(); }
    const CPrecompiledBooleanExpression* GetPrecompiledCondition() const
    {
        return m_precompiledCondition.get();
    }

    int32_t what = triggerOn;
    std::string m_name = "ON/OFF trigger";
    std::string eventtime;
    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;
    // EEXProgram members.
    EEXStageTreeItemArray m_programs;

private:
    CDefaultTrueCondition m_condition;
    std::unique_ptr<CPrecompiledBooleanExpression> m_precompiledCondition;

public:
    // Text form: "onofftrigger", the quoted name, the options, the checkers and programs.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
