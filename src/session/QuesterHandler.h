#pragma once
// The questionnaire: the root object of a questionnaire document and, as a running handler,
// the object that leads a group of clients through its screens one at a time. A screen is a
// question form or an address form (treatment/Quester.h).
//
// The document side (this file's first half): the screens in order, the expanded flags of the
// editor tree, the stored form (the screens as an element list, then the flags; no record of
// its own), the text form ("questionnaires", the title, the screens' blocks) and the check,
// which also builds the structure of the tables the questionnaire uses (the check tables).
//
// Invariants:
// - The screens are address forms and question forms only; screen i is the i-th element.
// - A document's questionnaire never runs (its id stays -1); starting makes a copy, so the
//   document can be edited while its copy runs.
// - The check tables are null until the first check; each check replaces them.

#include "core/NumberArrays.h"
#include "core/TableData.h"
#include "session/GOrQHandler.h"
#include "treatment/StageTreeItem.h"

#include <memory>
#include <string>

class CMultiVarTable;
class EEXExportFile;
class EEXImportFile;
class EEXQuesterScreen;

class EEXQuester : public CGOrQHandler {
    VX_DECLARE_CLASS(EEXQuester)
public:
    EEXQuester();
    // The screens deeply, both arrays, the answers and a copy of the check tables; the table
    // set of the copy starts empty.
    EEXQuester(const EEXQuester& other);
    EEXQuester& operator=(const EEXQuester&) = delete;
    ~EEXQuester() override;
    EEXQuester* Clone() const override;

    // The screens as an element list (address and question forms only), then the expanded
    // flags (int32 count, then the flags).
    void Serialize(CVersionArchive& ar) override;

    EEXStageTreeItemArray& GetScreens() { return m_screens; }
    const EEXStageTreeItemArray& GetScreens() const { return m_screens; }
    int GetScreenCount() const { return m_screens.GetSize(); }
    // Screen i, null outside the list.
    EEXQuesterScreen* GetScreen(int index) const;
    // The index of the first screen with exactly this name, -1 if none.
    int FindScreen(const std::string& name) const;
    CLongArray& GetExpansionStates() { return m_expansionStates; }
    const CLongArray& GetExpansionStates() const { return m_expansionStates; }

    // The consistency check: at least one screen, every screen's own check against the check
    // tables (which it builds anew: "clients" with the variables of the session's "clients"
    // and one record), one button on every screen but the last and none there, unique names
    // of the question forms. The first fault shows one message, points the position at its
    // screen and gives 0; 1 when everything is fine.
    int Check(CTreePosition& errors) override;
    // The structure the last check built, null before the first check.
    CMultiVarTable* GetCheckTables() const { return m_checkTables.get(); }

    // "questionnaires", the file's document title quoted, "{", each screen's block, "}".
    void ExportText(EEXExportFile& file) const;
    // After the word "questionnaires": replaces the screens by those of the text (the title is
    // not used; the expanded flags stay). An unknown screen keyword ends the import with
    // "Unknown screen type: " and the word. False when an error was reported; the screens read
    // before it stay.
    bool ImportText(EEXImportFile& file);

    // Renames a table in every question form's program and in the "<>" inserts of its
    // questions' labels (and in the expressions of its output questions); true when a text
    // changed.
    bool RenameTable(const std::string& oldName, const std::string& newName);

private:
    EEXStageTreeItemArray m_screens;
    CLongArray m_expansionStates;
    CLongArray m_clientsPerScreen;
    CTableDataList m_answers;
    std::unique_ptr<CMultiVarTable> m_checkTables;
    std::unique_ptr<CMultiVarTable> m_tables;
};
