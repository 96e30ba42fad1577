#pragma once
// The slide show box runs slides (EEXSlide, each holding plot boxes) and slide sequences
// (EEXSlideSequence, which repeat their slides and nested sequences over the records of a
// table that meet a condition, sorted). Every setting of a slide or a sequence is an
// expression text kept as written; none is parsed by the model.

#include "treatment/elements/Window.h"

#include <string>

class EEXSlideShowWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXSlideShowWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    // Named "Slide Show", both flags off, no slides.
    EEXSlideShowWindow() { m_name = "Slide Show"; }
    EEXSlideShowWindow(const EEXSlideShowWindow&) = delete;
    // The full copy with children.
    EEXSlideShowWindow& operator=(const EEXSlideShowWindow& other);
    ~EEXSlideShowWindow() override;

    EEXSlideShowWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXSlideShowWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The triggers, then the slides and sequences.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Declaring visits the triggers, then the slides; collecting the box part and the slides;
    // input variables: the slides.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The box part and the two flags; the slides and sequences are cloned, or deleted when
    // withoutChildren is set. Nothing when source is this box.
    void CopyFrom(const EEXSlideShowWindow& source, bool withoutChildren);
    // The box part, the two flags and the slides and sequences.
    void Serialize(CVersionArchive& ar) override;

    int32_t vsync = 0;
    int32_t skipdelayed = 0;
    // EEXSlideSequence and EEXSlide members, mixed, in order.
    EEXStageTreeItemArray m_slides;

    // Text form: "slideshow", with its slides and sequences after the triggers.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

class EEXSlideSequence : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXSlideSequence)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // Named "Slide Sequence", every text empty, no members.
    EEXSlideSequence() = default;
    // The id, the name, the five texts and clones of the members.
    EEXSlideSequence(const EEXSlideSequence& other) : EEXStageTreeItem() { CopyFrom(other, false); }
    EEXSlideSequence& operator=(const EEXSlideSequence&) = delete;
    ~EEXSlideSequence() override;

    EEXSlideSequence* Clone() const override { return new EEXSlideSequence(*this); }
    // The id, the name and the five texts; no members.
    EEXSlideSequence* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The members with the sequence's table (record 0) pushed.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Every pass visits the members with the table (record 0) pushed; collecting first takes
    // the display condition, the repetition and the variables of a cursor over the table,
    // condition and sorting.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The id, the name and the texts; the members are cloned, or deleted when withoutChildren
    // is set. Nothing when source is this sequence.
    void CopyFrom(const EEXSlideSequence& source, bool withoutChildren);
    // The name, the five texts, then the members.
    void Serialize(CVersionArchive& ar) override;

    // Nested EEXSlideSequence and EEXSlide members, mixed, in order.
    EEXStageTreeItemArray m_members;
    std::string m_name = "Slide Sequence";
    std::string displaycondition;
    // The table over whose records the sequence runs, the condition on them, their sorting and
    // the repetition.
    std::string table;
    std::string condition;
    std::string sorting;
    std::string repetition;

    // Text form: "slidesequence", the quoted name, the options and the members.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

class EEXSlide : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXSlide)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // Named "Slide", both texts empty, no boxes.
    EEXSlide() = default;
    // The id, clones of the boxes, the name and both texts.
    EEXSlide(const EEXSlide& other) : EEXStageTreeItem() { CopyFrom(other, false); }
    EEXSlide& operator=(const EEXSlide&) = delete;
    ~EEXSlide() override;

    EEXSlide* Clone() const override { return new EEXSlide(*this); }
    // The id, the name and both texts; no boxes.
    EEXSlide* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The plot boxes.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Every pass visits the plot boxes; collecting first takes the display condition and
    // the duration.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The id, the name and the texts; the boxes are cloned, or deleted when withoutChildren is
    // set. Nothing when source is this slide.
    void CopyFrom(const EEXSlide& source, bool withoutChildren);
    // The name, both texts, then the boxes.
    void Serialize(CVersionArchive& ar) override;

    // EEXPlotWindow members.
    EEXStageTreeItemArray m_boxes;
    std::string m_name = "Slide";
    std::string displaycondition;
    // Expression of how long the slide is shown.
    std::string duration;

    // Text form: "slide", the quoted name, the options and the plot boxes.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
