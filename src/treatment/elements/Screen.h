#pragma once
// A screen: the boxes a subject sees, in placing order, and the checkers of the screen. A stage
// and the background each hold two screens, the active screen (shown while the stage is active)
// and the waiting screen (shown after it); the owner sets the active flag, which is not part of
// the text form. A screen has no name of its own.
//
// The default screens build their boxes headless, with the texts of the current language.

#include "treatment/elements/StageTreeItem.h"

#include <memory>

class EEXWindow;

class EEXScreen : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXScreen)
public:
    // The most input items a screen holds: what a client sends of one screen at once stays
    // within the bounds of a client's message (session/clients/ClientEntryLimit.h).
    static constexpr int kMaxInputItems = 500;

    // The consistency check (ElementChecks*.cpp); a screen of more than kMaxInputItems input
    // items does not pass.
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The items that take input in the screen's boxes, boxes inside boxes and slides included
    // (ElementChecksStages.cpp).
    int CountInputItems() const;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // No boxes or checkers; uses the background, active, no alert screen options.
    EEXScreen() = default;
    // The id, the four flags and clones of every box and checker in order; not the compiled
    // mark.
    EEXScreen(const EEXScreen& other) : EEXStageTreeItem() { *this = other; }
    EEXScreen& operator=(const EEXScreen& other);
    ~EEXScreen() override = default;

    EEXScreen* Clone() const override { return new EEXScreen(*this); }
    // A new screen with the four flags only: no boxes, no checkers, id -1.
    EEXScreen* CloneWithoutChildren() const override;

    // The stored body of a screen: usesbg, withalertscreen, noalertscreen (16 bits each), the
    // boxes and the checkers (element lists). Documents before version 24 lack the two alert
    // flags, those before version 3 the checkers. Reading empties both lists first and sets the
    // active flag; the owner clears it for a waiting screen.
    void Serialize(CVersionArchive& ar) override;

    // Deletes every box and every checker.
    virtual void RemoveAllBoxes();
    // Replaces the boxes and checkers by a standard box named "Text" holding one item whose
    // label is message 2005 ("Please wait until the experiment continues.").
    virtual void MakeDefaultWaitingScreen();
    // Replaces the boxes (the checkers stay) by one header box.
    virtual void MakeDefaultHeaderScreen();
    // Replaces the boxes and checkers by a help box whose help text is "help text" and a
    // standard box.
    virtual void MakeDefaultActiveScreen();
    // Appends a box at the end; the screen owns it.
    virtual EEXWindow* AddBox(std::unique_ptr<EEXWindow> box);

    // The two screens of a stage or of the background stay where they are.
    bool IsRemovable() const override { return false; }
    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The boxes, then the checkers, in their stored order (RuntimeHooks.cpp). The screen takes
    // input when a box does or when it has more than one stage-ending button.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // The variable passes visit the boxes, then the checkers (VariablePasses.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    int32_t usesbg = 1;
    // Which of its owner's screens it is (set by the owner after constructing and loading).
    int32_t m_isActiveScreen = 1;
    int32_t withalertscreen = 0;
    int32_t noalertscreen = 0;
    // EEXWindow members, in placing order.
    EEXStageTreeItemArray m_boxes;
    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;

    // Text form: "screen" and the screen name the owner set, the three flags, the boxes and
    // the checkers. Reading removes every box and checker first.
    void ExportText(EEXExportFile& file) const override;
    bool ImportText(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
