#pragma once
// A button of a box: the subject confirms the input with it, which usually ends the stage. Its
// checkers must hold before the input is accepted; its programs run when it is.

#include "treatment/elements/StageTreeItem.h"

#include <string>

class EEXContractButton : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXContractButton)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // Caption "OK", every flag off, no colour, no event time, no children.
    EEXContractButton() = default;
    ~EEXContractButton() override = default;

    // All options, the id, and clones of the checkers and programs.
    EEXContractButton* Clone() const override;
    // All options, no checkers, no programs.
    EEXContractButton* CloneWithoutChildren() const override;
    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The programs, each in its own table's context (ApplyToProgramsInCurrentContext), then
    // the checkers (RuntimeHooks.cpp).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // A button takes no input; it ends the stage unless donotterminatestage is set, and then
    // counts as an ending button unless it is named "_".
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // Declaring declares the event time variable as a real 0; collecting takes it; every pass
    // then visits the checkers and programs (VariablePasses.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The id and all options; the checkers and programs are cloned, or deleted when
    // withoutChildren is set. Nothing when source is this button.
    void CopyFrom(const EEXContractButton& source, bool withoutChildren);
    // The no-record flag, the caption, the checkers, the programs, the stage and colour
    // options and the event time, reading the shorter forms of earlier versions.
    void Serialize(CVersionArchive& ar) override;

    int32_t norecordmadeorselected = 0;
    // The caption.
    std::string m_name = "OK";
    int32_t clearinputafterok = 0;
    int32_t terminatestage = 0;
    int32_t donotterminatestage = 0;
    int32_t specialbuttoncolor = 0;
    // The colour used when specialbuttoncolor is set (packed 0x00BBGGRR).
    int32_t buttoncolor = 0;
    std::string eventtime;
    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;
    // EEXProgram, EEXTableDumper, EEXTableLoader and EEXExternalProgram members.
    EEXStageTreeItemArray m_programs;

    // Text form: "button", the quoted caption, the options, the checkers and programs.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
