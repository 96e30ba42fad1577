#pragma once
// A table declaration of a treatment's background: the table's name, how long its records live
// (a period, the treatment or the session), when its background programs run, and the variables
// it declares. The standard tables ("globals", "subjects", ...) have fixed properties that the
// text form does not write; some of them cannot be removed in the editor.
//
// The declared name and type lists are always the split of `uses` (SetUses, the copy and the
// assignment split it again).

#include "treatment/elements/StageTreeItem.h"

#include <string>
#include <vector>

class CGenParam;

// Lifetimes of a declared table; the words are those of the text form.
enum ETableLifetime : int32_t {
    lifetimePeriod = 0,     // "PERIOD"
    lifetimeTreatment = 1,  // "TREATMENT"
    lifetimeSession = 2,    // "SESSION"
};
// When the background programs of a table run.
enum ETableExecute : int32_t {
    executeWithFirst = 0,  // "WITHFIRST"
    executeWithEach = 1,   // "WITHEACH"
    executeWithLast = 2,   // "WITHLAST"
};
// The words of a lifetime and of an execute value; the empty text for any other number.
const char* TableLifetimeName(int32_t lifetime);
const char* TableExecuteName(int32_t execute);

class EEXDatabaseInfo : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXDatabaseInfo)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    bool CheckDeclaredTypes(CMultiVarTable& tables, CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // Named "table", lifetime PERIOD, execute WITHEACH, no variables, not standard, removable.
    EEXDatabaseInfo() = default;
    // The same, then the name, then the fixed properties when it is a standard table.
    explicit EEXDatabaseInfo(const std::string& name);
    EEXDatabaseInfo(const EEXDatabaseInfo& other) : EEXStageTreeItem() { *this = other; }
    // Unless other is this declaration: id, name, lifetime, execute, uses (split again) and
    // both flags.
    EEXDatabaseInfo& operator=(const EEXDatabaseInfo& other);
    ~EEXDatabaseInfo() override = default;

    EEXDatabaseInfo* Clone() const override { return new EEXDatabaseInfo(*this); }

    // The editor may delete only removable declarations; no two declarations are the same
    // class for the tree rules.
    bool IsRemovable() const override { return m_isRemovable != 0; }
    bool IsSameClass(const EEXObject&) const override { return false; }

    // Gives a standard table name its fixed lifetime, execute value and flags; false, with
    // nothing changed, for any other name (names compare exactly).

    // The name, the lifetime, the execute value (16 bits each), the variable list and both
    // flags; reading splits the variable list again.
    void Serialize(CVersionArchive& ar) override;
    bool SetPropertiesFromName();
    // True unless this is a standard table other than "contracts": the tables whose records
    // the contract boxes, plots and connectors can list.
    bool IsRecordListTable() const;

    const std::string& GetUses() const { return m_uses; }
    // Sets the declared variable list and splits it (ParseVariableList).
    void SetUses(const std::string& uses);
    // Rebuilds the name and type lists from `uses`: comma-separated entries, each trimmed; an
    // entry with a blank after its first character is a type word and a name, any other entry
    // a name of type "real"; entries without a name are dropped.
    void ParseVariableList();
    const std::vector<std::string>& GetDeclaredNames() const { return m_declaredNames; }
    const std::vector<std::string>& GetDeclaredTypes() const { return m_declaredTypes; }

    // Creates the declared table in the set at run time (params/DeclaredTables.cpp): the table is
    // added unless it exists, gets one record more, and the stack is set to that table at
    // record 0, where it is left; the table's standard variables are set there ("subjects":
    // Period, Subject, ClientNumber, LastClientNumber, Group, Profit, TotalProfit, Participate
    // and the string variable named by the background's startofperiodtime; "clients",
    // "treatments", "globals" (NumPeriods from the background), "summary" their own lists; a
    // user table of lifetime PERIOD: Period); a SESSION declaration then declares its listed
    // variables (DeclareVariables).
    void CreateTable(CMultiVarTable& tables, const CGenParam& background);
    // For a SESSION declaration: every listed variable the table lacks, with the default value
    // of its type word (one that names no type is passed over), in the table's record 0; the
    // stack restored. Nothing for other lifetimes.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;

    std::string m_name = "table";
    int32_t lifetime = lifetimePeriod;
    int32_t execute = executeWithEach;
    int32_t m_isStandard = 0;
    int32_t m_isRemovable = 1;

private:
    std::string m_uses;
    std::vector<std::string> m_declaredNames;
    std::vector<std::string> m_declaredTypes;

public:
    // Text form: "table" and the bare table name; lifetime and execute unless it is a
    // standard table, the variable list when it has one. Reading the name gives a standard
    // table its fixed properties at once.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};
