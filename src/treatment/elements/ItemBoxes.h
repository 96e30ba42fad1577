#pragma once
// The boxes that hold items: the item group box and the history box (items only), the item and
// button box with its kinds, the standard box and the grid box (items and buttons). Each
// constructor starts from the box defaults of EEXWindow.

#include "treatment/elements/Window.h"

class EEXInfoItem;

// A box of items.
class EEXInfoItemGroupWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXInfoItemGroupWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    EEXInfoItemGroupWindow() { m_name = "content"; }

    EEXInfoItemGroupWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXInfoItemGroupWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The triggers, then the items under globals and subjects (last records); the answers are
    // the items'.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // Declaring visits the triggers and the items; collecting the box part and the items;
    // input variables: the items.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The box part; the items are cloned, or deleted when withoutChildren is set.
    void CopyFrom(const EEXInfoItemGroupWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;
    // Appends an item; the box owns it.
    EEXInfoItem* AddItem(std::unique_ptr<EEXInfoItem> item);

    // EEXInfoItem members.
    EEXStageTreeItemArray m_items;

    // Text form: the items after the triggers.
    void ExportChildren(EEXExportFile& file) const override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// The items of the earlier periods, 30 % high at the bottom.
class EEXHistoryWindow : public EEXInfoItemGroupWindow {
    VX_DECLARE_CLASS(EEXHistoryWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    EEXHistoryWindow();

    EEXHistoryWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXHistoryWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void CopyFrom(const EEXHistoryWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    int32_t showcurrentperiod = 1;

    // Text form: "historybox".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// A box of items and buttons.
class EEXItemButtonWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXItemButtonWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    EEXItemButtonWindow() = default;

    EEXItemButtonWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXItemButtonWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The triggers, then the items and buttons under globals and subjects (last records).
    // Input is the items'; the buttons count as ending buttons too.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // Declaring visits the triggers, then the items and buttons; collecting the box part and
    // the items and buttons; input variables: the items and buttons.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The box part and the button layout; the items and buttons are cloned, or deleted when
    // withoutChildren is set.
    void CopyFrom(const EEXItemButtonWindow& source, bool withoutChildren);
    void Serialize(CVersionArchive& ar) override;

    // EEXInfoItem members.
    EEXStageTreeItemArray m_items;
    // EEXContractButton members.
    EEXStageTreeItemArray m_buttons;
    int32_t buttonposition = buttonBottomRight;
    int32_t buttonsequence = sequenceHorizontal;

    // Text form: the button layout, and the items and buttons after the triggers.
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// The standard box.
class EEXDialogWindow : public EEXItemButtonWindow {
    VX_DECLARE_CLASS(EEXDialogWindow)
public:
    EEXDialogWindow() { m_name = "Standard"; }

    EEXDialogWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXDialogWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void CopyFrom(const EEXDialogWindow& source, bool withoutChildren)
    {
        EEXItemButtonWindow::CopyFrom(source, withoutChildren);
    }
    // Documents before version 8 hold a box part, the items and the name of one button.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "standardbox".
    void ExportKeyword(EEXExportFile& file) const override;
};

// Items in rows and columns.
class EEXGridWindow : public EEXItemButtonWindow {
    VX_DECLARE_CLASS(EEXGridWindow)
public:
    EEXGridWindow() { m_name = "Grid"; }

    EEXGridWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXGridWindow* CloneWithoutChildren() const override { return CloneWithCopyBody(*this, true); }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void CopyFrom(const EEXGridWindow& source, bool withoutChildren);
    // Documents before version 8 hold a box part and the items before the grid fields, and,
    // from version 5, the name of one button after them.
    void Serialize(CVersionArchive& ar) override;

    int32_t numrows = 1;
    int32_t numcolumns = 1;
    double firstcolumnwidth = 100.0;
    double firstrowheight = 100.0;
    int32_t fieldsinrows = 0;
    int32_t infieldlabeisallowed = 0;
    int32_t firstrowislabel = 0;
    int32_t firstcolumnislabel = 0;
    int32_t labelseparators = 0;
    int32_t rowseparators = 0;
    int32_t columnseparators = 0;

    // Text form: "gridbox".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};
