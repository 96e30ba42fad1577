#pragma once
// The simple box kinds: the header box (period and remaining time), the help box, the message
// box, the container box (boxes inside a box) and the calculator box. Each constructor starts
// from the box defaults of EEXWindow and then gives the kind its name, geometry and own fields;
// texts that subjects see come from the message texts of the current language (EEXApp), taken
// when the box is made.

#include "treatment/elements/Window.h"

#include <string>

// The period and the remaining time at the top of the screen.
class EEXHeaderWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXHeaderWindow)
public:
    // The header defaults (InitDefaults).
    EEXHeaderWindow() { InitDefaults(); }

    EEXHeaderWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXHeaderWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    // The box defaults, then name "Header", frame, top "0p", height "10%", cut at the top, the
    // period and time shown, and the texts of messages 2000 to 2004.
    void InitDefaults();
    void CopyFrom(const EEXHeaderWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    int32_t showPeriods = 1;
    int32_t showNumPeriods = 1;
    std::string periodtext;
    std::string periodoftext;
    std::string practiceperiodprefix;
    int32_t showtime = 1;
    std::string timestr;
    std::string pleasedecidetext;

    // Text form: "headerbox".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A box with a help button and its text.
class EEXHelpWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXHelpWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The help defaults (InitDefaults).
    EEXHelpWindow() { InitDefaults(); }

    EEXHelpWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXHelpWindow* CloneWithoutChildren() const override { return CloneWithCopyBody(*this, true); }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    // The box defaults, then name "Help", frame, bottom "0p", height "25 %", cut at the
    // bottom, the label of message 2006 and the help text of message 2007.
    void InitDefaults();
    void CopyFrom(const EEXHelpWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;
    // The box part, then the inserts of the help text.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    std::string label;
    // May hold inserted expressions.
    std::string help;

    // Text form: "helpbox".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A box that shows messages to the subject, 25 pixels high at the bottom.
class EEXMessageWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXMessageWindow)
public:
    EEXMessageWindow();

    EEXMessageWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXMessageWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void CopyFrom(const EEXMessageWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    std::string initialmessage;

    // Text form: "messagebox".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A box that holds boxes of its own, with checkers.
class EEXContainerWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXContainerWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    EEXContainerWindow() { m_name = "Container"; }

    EEXContainerWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXContainerWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // Triggers, boxes, checkers; the answers are the boxes'.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // Declaring visits the triggers and then the boxes and checkers; collecting the box
    // part and the boxes (not the checkers); input variables: the boxes.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The box part; the boxes and checkers are cloned, or deleted when withoutChildren is set.
    void CopyFrom(const EEXContainerWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    // EEXWindow members.
    EEXStageTreeItemArray m_boxes;
    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;

    // Text form: "containerbox", with its boxes and checkers after the triggers.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// The calculator box. Written "calulatorbox" in the text form.
class EEXButtonWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXButtonWindow)
public:
    EEXButtonWindow() { m_name = "Calculator"; }

    EEXButtonWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXButtonWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void CopyFrom(const EEXButtonWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    // Stored in documents and copied; not part of the text form.
    int32_t m_calculatorSetting = 0;

    // Text form: "calulatorbox" (so spelled; "calculatorbox" is read too).
    void ExportKeyword(EEXExportFile& file) const override;
};
