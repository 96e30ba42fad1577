#pragma once
// The chat box: shows the records of a chat table that meet its condition, each as its output
// text (which may hold inserted expressions), and, when it has an input variable, lets the
// subject enter a message into that variable. Its checkers must hold before a message is
// accepted; its programs run when it is.
//
// Invariants: the record cursor is made from `table`, `condition` and the sort text; it is
// neither stored nor copied (a copy makes its own). The sort text is not stored, not written to
// the text form and not copied, so it stays empty in every box read or copied.

#include "treatment/elements/Window.h"

#include <memory>
#include <string>

class CVarTableCursor;

class EEXChatterbox : public EEXWindow {
    VX_DECLARE_CLASS(EEXChatterbox)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetDescription() const override;

    // Named "Chat box": every record of "contracts", shown as "<><|-1>", no input, and a new
    // cursor.
    EEXChatterbox();
    // The members empty, then the copy (CopyFrom).
    EEXChatterbox(const EEXChatterbox& other);
    // The full copy with children.
    EEXChatterbox& operator=(const EEXChatterbox& other);
    ~EEXChatterbox() override;

    EEXChatterbox* Clone() const override { return new EEXChatterbox(*this); }
    EEXChatterbox* CloneWithoutChildren() const override { return CloneWithCopyBody(*this, true); }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The triggers, then, unless mode is non-zero, the checkers and the programs, each
    // program in its own table's context (ApplyToProgramsInCurrentContext).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // The box takes input when it has an input variable.
    bool HasInput() const override;
    // Declaring visits the triggers, then, with the chat table (record 0) pushed, declares
    // the input variable (a string variable, or for "name[index]" an array of that one
    // element) and visits the checkers and programs. Collecting takes the box part, then with
    // the table pushed the input variable, length, number of lines and the output text's
    // inserts, the checkers and programs, and after the table the cursor. Input variables:
    // the array of the input variable when it is missing, then the checkers and programs.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;
    // Makes the cursor when there is none and prepares it; false when its condition or sort
    // text does not parse.
    bool PrepareCursor();

    // The box part, the table, the input settings, the condition, the output text and its two
    // flags (not the sort text); the checkers and programs are cloned, or deleted when
    // withoutChildren is set; then the cursor is made anew. Nothing when source is this box.
    void CopyFrom(const EEXChatterbox& source, bool withoutChildren);
    // The box part, the six texts, the two flags, the checkers and the programs (not the sort
    // text); reading makes the cursor anew.
    void Serialize(CVersionArchive& ar) override;

    // Makes the cursor from the table, the condition and the sort text (replacing one that is
    // there).
    void CreateCursor();
    void DeleteCursor();
    CVarTableCursor* GetCursor() const { return m_cursor.get(); }

    std::string table = "contracts";
    // The variable that receives the subject's message; empty: the box takes no input.
    std::string inputvariable;
    // Expressions of the input field's length and number of lines.
    std::string inputlength;
    std::string inputnumlines;
    // Which records are shown.
    std::string condition = "TRUE";
    // Shown for each record.
    std::string outputtext = "<><|-1>";
    int32_t outputtextwrap = 0;
    int32_t outputtextcentered = 0;
    // The sorting handed to the cursor.
    std::string m_sortText;
    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;
    // EEXProgram members.
    EEXStageTreeItemArray m_programs;

private:
    std::unique_ptr<CVarTableCursor> m_cursor;

public:
    // Text form: "chatterbox", with its checkers and programs after the triggers. The cursor
    // is made anew after the block is read.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportText(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
    // The type check of the cursor in the check's table set (made first when there is none).
    bool CheckCursor(CMultiVarTable& tables);
};
