#pragma once
// The contract boxes work on the records of a table rather than on single variables: the
// contract creation box (EEXMakeContractWindow) lets a subject fill in new records, the contract
// list box (EEXShowContractWindow) shows records and lets subjects select or edit them. Both
// hold the record's fields as items and their buttons, after the box's on/off triggers.
//
// Invariants:
// - The parsed number of records of the creation box is the parse of its `numrecords` text
//   (null when it does not parse); a copy clones it.
// - The list box's record cursor is made from `table`, `condition` and `sortfields`; it is
//   neither stored nor copied: a copy makes its own from the copied texts. Code that changes
//   those texts makes the cursor anew (DeleteCursor, CreateCursor).

#include "treatment/elements/Window.h"

#include <memory>
#include <string>

class CCalcExpression;
class CVarTableCursor;

// How the records of a contract box are laid out; the words are those of the text form.
enum ETableLayout : int32_t {
    tableLayoutHorizontal = 0,  // "HORIZONTAL"
    tableLayoutVertical = 1,    // "VERTICAL"
    tableLayoutList = 2,        // "LIST"
};
// The word of a table layout; the empty text for any other number.
const char* TableLayoutName(int32_t layout);

// The common part of the two contract boxes: items, buttons and the table they work on.
class EEXContractWorkWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXContractWorkWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The box defaults, table "contracts", buttons at the bottom right side by side, no empty
    // entries allowed.
    EEXContractWorkWindow() = default;
    ~EEXContractWorkWindow() override;

    EEXContractWorkWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXContractWorkWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The triggers, then the items and buttons under globals, subjects and the box's table
    // (last records). Input is the items'; the buttons count as ending buttons too.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;
    // Declaring visits the triggers, then the items and buttons with the box's table (record
    // 0) pushed; collecting the box part, then the items and buttons with the table pushed;
    // input variables: the items and buttons with the table pushed.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // The box part, the table, the button layout and the two flags; the items and buttons are
    // cloned, or deleted when withoutChildren is set. Nothing when source is this box.
    void CopyFrom(const EEXContractWorkWindow& source, bool withoutChildren);
    // The box part, the items, the table, the buttons, their layout and the two flags;
    // documents before version 7 hold the checkers and programs of one button instead.
    void Serialize(CVersionArchive& ar) override;

    // EEXInfoItem members: the fields of a record.
    EEXStageTreeItemArray m_items;
    // EEXContractButton members.
    EEXStageTreeItemArray m_buttons;
    std::string table = "contracts";
    int32_t buttonposition = buttonBottomRight;
    int32_t buttonsequence = sequenceHorizontal;
    int32_t emptyallowed = 0;
    int32_t allemptyallowed = 0;

    // Text form: the contract options, and the items and buttons after the triggers.
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};

// Lets a subject fill in new records of the box's table.
class EEXMakeContractWindow : public EEXContractWorkWindow {
    VX_DECLARE_CLASS(EEXMakeContractWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    // Named "Contract maker", one record at a time (parsed), laid out vertically.
    EEXMakeContractWindow();
    EEXMakeContractWindow(const EEXMakeContractWindow&) = delete;
    // The full copy with children.
    EEXMakeContractWindow& operator=(const EEXMakeContractWindow& other);
    ~EEXMakeContractWindow() override;

    EEXMakeContractWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXMakeContractWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    // The contract box part, the number of records with a clone of its parsed form, and the
    // layout. Nothing when source is this box.
    void CopyFrom(const EEXMakeContractWindow& source, bool withoutChildren);
    // The contract box part, the number of records (parsed again) and the layout; documents
    // before version 7 name the OK and the no-record button after them.
    void Serialize(CVersionArchive& ar) override;
    // As the contract box, then the variables of the number of records.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    const std::string& GetNumRecords() const { return m_numrecords; }
    // Sets the expression of the number of records and parses it.
    void SetNumRecords(const std::string& numrecords);
    const CCalcExpression* GetParsedNumRecords() const { return m_parsedNumRecords.get(); }
    // Deletes the parsed number of records.
    void DeleteParsedExpressions();

    int32_t tablelayout = tableLayoutVertical;

private:
    std::string m_numrecords;
    std::unique_ptr<CCalcExpression> m_parsedNumRecords;

public:
    // Text form: "makecontractbox"; the number of records is written also when empty.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// Shows the records of the box's table that meet its condition, sorted, and lets subjects
// select or edit them.
class EEXShowContractWindow : public EEXContractWorkWindow {
    VX_DECLARE_CLASS(EEXShowContractWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // The list box defaults (InitDefaults): named "show contracts".
    EEXShowContractWindow();
    // The defaults, then the layout, named "Contract table" for the horizontal and the
    // vertical layout and "Contract list" for the list (any other layout keeps the default
    // name).
    explicit EEXShowContractWindow(int32_t layout);
    EEXShowContractWindow(const EEXShowContractWindow&) = delete;
    // The full copy with children.
    EEXShowContractWindow& operator=(const EEXShowContractWindow& other);
    ~EEXShowContractWindow() override;

    EEXShowContractWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    EEXShowContractWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    void ReleasePrecompiled() override;
    // As the contract box, then the cursor in the caller's context.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // In the list layout the box takes input when it has a button; otherwise when an item
    // does.
    bool HasInput() const override;
    // As the contract box, then the owner variable with the table pushed, then the cursor.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    // Makes the cursor when there is none and prepares it (parses its condition and sort
    // list); false when one of them does not parse.
    bool PrepareCursor();
    // Resets the cursor (made when there is none) to the number of records of the box's table
    // in the set, 0 when the set has no such table.
    void SelectRecords(CMultiVarTable& tables);

    // The box defaults, table "contracts", buttons at the bottom right side by side, name
    // "show contracts", every record ("TRUE") unsorted, horizontal layout, scrolled to the end
    // with the best record selected in the list, and a new cursor. For a new box.
    void InitDefaults();
    // The contract box part, the owner variable, the condition, the sort fields, the layout
    // and the three list flags; then the cursor is made anew. Nothing when source is this box.
    void CopyFrom(const EEXShowContractWindow& source, bool withoutChildren);
    // The contract box part, the owner variable, the condition, the sort fields, the layout and
    // the three list flags; documents before version 7 name buttons among them. Reading makes
    // the cursor anew.
    void Serialize(CVersionArchive& ar) override;

    // Makes the cursor from the table, the condition and the sort fields (replacing one that
    // is there).
    void CreateCursor();
    void DeleteCursor();
    CVarTableCursor* GetCursor() const { return m_cursor.get(); }

    std::string ownervariable;
    std::string condition = "TRUE";
    std::string sortfields;
    int32_t tablelayout = tableLayoutHorizontal;
    int32_t scrollatstart = 0;
    int32_t scrollatEnd = 1;
    int32_t selectbest = 1;

private:
    std::unique_ptr<CVarTableCursor> m_cursor;

public:
    // Text form: "selectcontractbox" for the list layout, "editcontractbox" for the tables.
    // The cursor is made anew after the block is read.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportText(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    // The type check of the cursor in the check's table set (made first when there is none).
    bool CheckCursor(CMultiVarTable& tables);
};
