#pragma once
// The set of variable tables that one running treatment, one running questionnaire or the
// session works on, found by name, with what evaluation needs besides the tables. It is built of
// parts, each with its own header, that a reader can take one at a time:
// - the list of tables, found by name, and check mode (VarTableList.h);
// - the context stack: which table and record a program currently sees, and the lookup of
//   variable names from a level (VarTableContextStack.h);
// - the change records for the clients and the change handlers (VarTableChanges.h);
// - the reads and writes of compiled code by bound position and through bindings
//   (VarTableBindings.h).
// This class adds what needs all of them: the table operations that tell the handlers, copying
// and the stored form, iteration levels with their temporary tables, the reads and writes by
// name with trial values (while a trial runs, writes by name become pending items that reads by
// name already see, Trialer.h), the outside modifications and the number of subjects.
// A caller that needs only a part includes that part's header.
//
// Table names are compared exactly. Two tables of a set never share a name: every operation
// that adds a table looks the name up first. A table of the set must not be renamed except
// through the set.

#include "calc/tables/NameBinding.h"
#include "calc/tables/VarColumn.h"
#include "calc/tables/VarTableBindings.h"
#include "core/objects/EEXObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRecordSelection;
class CStdioFile;
class CValue;
class CVarListTrialItem;
class CVarTable;
class CVersionArchive;
class EEXDBModification;
class EEXDBModificationArray;

class CMultiVarTable : public EEXObject, public CVarTableBindings {
    VX_DECLARE_CLASS(CMultiVarTable)
public:
    // Dynamic creation makes a set for one subject.
    CMultiVarTable() : CMultiVarTable(1) {}
    explicit CMultiVarTable(int numSubjects);
    // The empty state, then Copy.
    CMultiVarTable(const CMultiVarTable& other);
    CMultiVarTable& operator=(const CMultiVarTable&) = delete;
    // Tells the handlers that the structure changed and that the set is going, then deletes
    // the tables, the trial items, the change entries and the handlers still registered.
    ~CMultiVarTable() override;

    // Unless other is this set: number of subjects, autoscope flag, clones of the tables, the
    // context levels (descriptors cloned) and the trial state (pending items go to the clones
    // of their tables); then tells both handler lists that the structure changed. Check mode,
    // change records and handlers are not copied.
    void Copy(const CMultiVarTable& other);
    // A new set built by the copy constructor: no handlers, no change records.
    CMultiVarTable* Clone() const override;

    // int32 number of subjects, int32 autoscope flag, the tables (object array of CVarTable),
    // before version 12 a string array of table names that replace the loaded ones, the
    // context record indices (int32 count and values) and the context descriptors (object
    // array). Storing writes the current layout. A damaged stream raises CArchiveException and
    // leaves the set as it was; after loading, the handlers are told that the structure
    // changed.
    void Serialize(CVersionArchive& ar) override;
    // The stored form of Serialize with each table's object record written by storeTable.
    void Store(CVersionArchive& ar,
               const std::function<void(CVersionArchive&, const CVarTable&)>& storeTable) const;
    // Serialize's loading with each table's object record read by loadTable into its object
    // (LoadObject's result); loadTable returns false when it passed over the record, whose
    // table is then left out of the set. Only in the current layout (version 12 and later);
    // an earlier one is read by Serialize.
    void Load(CVersionArchive& ar,
              const std::function<bool(CVersionArchive&, std::unique_ptr<EEXObject>&)>& loadTable);

    // ---- Tables ---------------------------------------------------------------------------

    // Appends an empty table of that name unless one exists (then nothing happens, no
    // notification).
    void AddTable(const std::string& name);
    // The existing table of that name (table stays with the caller), or table itself, renamed
    // to name and taken over by the set (table is null afterwards).
    CVarTable* InsertTable(const std::string& name, std::unique_ptr<CVarTable>& table);
    // Takes the table of that name out of the set and hands it over; null when absent. Levels
    // and trial items that refer to it forget it.
    std::unique_ptr<CVarTable> RemoveTable(const std::string& name);
    // RemoveTable of a table that was in the set only for a moment, for expression trees to be
    // evaluated over it (nothing was compiled while it was there): the compiled code of the
    // set stays current.
    std::unique_ptr<CVarTable> RemoveUncompiledTable(const std::string& name);
    // Deletes all tables and trial items. The context levels stay (they then find no table)
    // until the caller clears or rebuilds them.
    void DeleteAll();
    // Takes the source's number of subjects and autoscope flag, adds the tables it lacks and
    // to every table the variables it lacks (with default values; existing values stay).
    void AddTablesFrom(const CMultiVarTable& source);
    // Takes the value set's number of subjects and autoscope flag; adds, for every table name
    // of the structure set that the value set also has and this set lacks, a table with the
    // structure set's variables and the value set's records.
    void MergeTables(const CMultiVarTable& structureSet, const CMultiVarTable& valueSet);
    // MergeTables, but a table whose merge would store as the value set's table does
    // (CVarTable::MergesAsItself) is added with its definitions only, no records: sources
    // gets, for each table added, the value set's table that stands for it, or null for a
    // table merged whole. Such a set is for storing with the sources in place of their
    // stand-ins (CMultiVarTable::Store), not for reading.
    void MergeTablesSharing(const CMultiVarTable& structureSet, const CMultiVarTable& valueSet,
                            std::vector<const CVarTable*>& sources);
    // Appends a record to the named table (added if missing) and lists it as new; returns its
    // index. In check mode a table that has records gets none more (0 is returned).
    int AddRecord(const std::string& name);
    // Appends records, each listed as new, until record exists; 1 if any was appended, else 0.
    // In check mode a table gets at most one record (not listed).
    int EnsureRecord(const std::string& name, int record);

    // ---- Number of subjects, check mode, standard tables -----------------------------------

    int GetNumSubjects() const { return m_numSubjects; }
    void SetNumSubjects(int numSubjects) { m_numSubjects = numSubjects; }
    // Whether a program may assign the variable of that name at the level: false exactly for
    // the read-only standard variables of the standard tables.
    bool IsAssignableStandardVariable(const std::string& variableName, int level) const;
    // ---- Table texts (TableText.cpp) ------------------------------------------------------
    // A block of a table text is a header line (the table name, then the column names) and
    // one line per record (the table name, then the cells' file texts), all tab-separated;
    // with session columns every line begins with the session and the treatment number. The
    // readers leave the context stack holding only the last record read.

    // Reads one table block; 0 when there is no further block (an empty line or the end of
    // the file). The block goes, by the flags:
    // - useExisting: into the existing table of its name;
    // - clearExisting: into that table after its records are deleted (added if missing);
    // - otherwise: into a new empty table that replaces the old one, which with keepOld stays
    //   in the set as "OLD" and its name.
    // typed: the columns must be variables of the table, and the values are read in their
    // types (ReadVariables); untyped: the values give their types, and missing variables
    // (and arrays, for columns "name[index]") are added. With filterByNumber a block whose
    // treatment number differs from number is passed over (tableName empty); without the
    // filter number takes the block's number. Errors are shown as one message per block; an
    // unreadable file shows a message and ends the reading (0).
    int ReadTables(CStdioFile& reader, bool keepOld, bool filterByNumber, bool withSessionColumns,
                   bool clearExisting, bool useExisting, bool typed, int& number,
                   std::string& tableName);
    // Reads one typed block into the table of the set named like table; the error text
    // (empty when all went well).
    std::string ReadVariables(CStdioFile& reader, CVarTable& table);

    // ---- Iteration ---------------------------------------------------------------------------
    // BeginTableIteration or BeginIteratorIteration, then NextIteration until it returns false
    // (evaluating in the new level after each true), or EndIteration when the loop is left
    // early. The language opens these levels for its table designations (CVarTableIteration).

    // Pushes a level on a table, standing before its first record, by the kind of level:
    // kCurrentTable the innermost level's table (CInvalidArgException on an empty stack);
    // kNamedTable the table of the name, or for a missing name that begins with "OLD" the
    // table of the rest of the name; kCursorTable the table of the name, visiting the records
    // that the selection lists from its position on (none without a selection). Any other kind
    // gives a level without records.
    void BeginTableIteration(int32_t kind, const std::string& tableName,
                             CRecordSelection* selection = nullptr);
    // A temporary table for an iterator level, named so that it can never be one of the
    // user's tables nor one of the set's, holding the real variable of the name and no
    // records: the caller appends one record per value of the loop variable, then begins the
    // level with it.
    std::unique_ptr<CVarTable> MakeIteratorTable(const std::string& variableName) const;
    // Pushes a level of an iterator kind (kSubjectIterator, kRangeIterator) on the temporary
    // table, which the set owns from now on and removes with the level.
    void BeginIteratorIteration(int32_t kind, std::unique_ptr<CVarTable> table);
    // Moves the innermost level to its next record (true); at the end removes the level and
    // its temporary table (false).
    bool NextIteration();
    // Removes the innermost level at once, with its temporary table.
    void EndIteration();

    // ---- Access by name (from a level) -------------------------------------------------------
    // During a trial the writes become trial items and the reads see the latest item.

    // Writes the variable in the table of exactly that level, adding it (with a reset copy of
    // the value as prototype) when missing. An equal value records no change; a new variable
    // is listed as changed in every record.
    void SetVariable(const std::string& name, const CValue& value, int level);
    // A view of the cell of the variable found from the level outward (typeOnly: of the column
    // prototype; during a trial of the latest trial value); no value if not found.
    CValueView GetVariableCell(const std::string& name, int level, bool typeOnly);
    // out takes the value (converted into out's type); false if not found. A reference that
    // keeps a binding passes it (CNameBinding).
    bool GetVariable(const std::string& name, CValue& out, int level,
                     CNameBinding* binding = nullptr);
    // The type code of the variable, 0 if not found.
    int32_t GetVariableType(const std::string& name, int level, CNameBinding* binding = nullptr);
    // The element of the array found from the level outward (index clamped to the bounds);
    // false if no level has the array.
    bool SetArrayElement(const std::string& arrayName, double index, const CValue& value,
                         int level);
    CValueView GetArrayElementCell(const std::string& arrayName, double index, int level);
    bool GetArrayElement(const std::string& arrayName, double index, CValue& out, int level);
    // Whether the table of exactly that level defines the array.
    bool IsArrayVariable(const std::string& arrayName, int level) const;
    // Defines the array in the innermost level's table (nothing without one).
    void DefineArray(const std::string& name, double minIndex, double maxIndex, double step,
                     const CValue& prototype);

    // ---- Bulk writes -----------------------------------------------------------------------

    // Applies modifications that came from outside (a client's input). Each is checked before
    // it is applied: the table it names must exist, EEXDBModification::CheckBeforeApply must
    // pass, the variable text must resolve to a variable of exactly the named table, the record
    // must exist or be the next one, and the value must fit the cell. A modification that
    // fails is skipped and its reason appended to refusals (when given); nothing is shown.
    // A modification of currentTable is applied at its own record (pushed as innermost level);
    // any other at the record of the level the variable is found at. During a trial the
    // modifications become trial items.
    void ApplyModifications(const EEXDBModificationArray& modifications,
                            const std::string& currentTable,
                            std::vector<std::string>* refusals = nullptr);
    // Copies the source record into the innermost level's record (during a trial: one trial
    // item per variable of the source).
    void SetVariablesFromRecord(const CVarTable& source, int sourceRecord);
    // Declares here the variable that the source set defines in the table of the first level
    // (from level outward) that has it, and sets it to its default in that level's record.
    void CollectVariable(const std::string& name, int level, const CMultiVarTable& source);
    // Declares here the array that the source set defines, likewise (no value is set).
    void CollectArray(const std::string& arrayName, int level, const CMultiVarTable& source);

    // ---- Trial ------------------------------------------------------------------------------

    bool IsTrial() const { return m_trial != 0; }
    int GetTrialItemCount() const { return int(m_trialItems.size()); }
    // Trial mode on (pending items are kept).
    void BeginTrial();
    // Writes every item in creation order (appending a record that an item names as the next
    // one), records the changes, deletes the items and ends the trial.
    void CommitTrial();
    // Deletes the items without writing and ends the trial; variables added meanwhile stay.
    void DiscardTrial();

private:
    // MergeTables, or MergeTablesSharing with sources.
    void MergeTablesWith(const CMultiVarTable& structureSet, const CMultiVarTable& valueSet,
                         std::vector<const CVarTable*>* sources);
    // Takes the table into the set and returns it.
    CVarTable* AppendTable(std::unique_ptr<CVarTable> table);
    // Levels and trial items let go of a table that leaves the set (null: of every table),
    // and the structure generation is renewed unless the table is a temporary iterator table
    // leaving with its level.
    void ForgetTable(const CVarTable* table, bool renewGeneration = true);
    // Takes the table of that name out of the set (RemoveTable).
    std::unique_ptr<CVarTable> TakeTable(const std::string& name, bool renewGeneration);
    // Removes the innermost level, and the temporary table of an iterator level.
    void RemoveIterationLevel();
    // A name for a temporary iterator table that no table of the set has and no user's table
    // can have.
    std::string MakeIteratorTableName(const std::string& variableName) const;
    // The source set's table of the first context name, from the level outward, whose table
    // there defines name (checked by defines); null when none does or the source set lacks a
    // table of a context name. contextName and record are those of the level.
    const CVarTable* FindCollectSource(int level, const CMultiVarTable& source,
                                       bool (*defines)(const CVarTable&, const std::string&),
                                       const std::string& name, std::string& contextName,
                                       int& record) const;
    // The first level, from the level outward (while autoscope is on; -1 the outermost level
    // only), whose table has the variable: its table, the column and the level's record.
    // With a binding: taken from it while it holds for the table of the level, and set to
    // where the name was found.
    bool FindVariableLevel(const std::string& name, int level, CVarTable*& table, int& column,
                           int& record, CNameBinding* binding = nullptr) const;
    // The latest trial item for the cell, or null.
    CValue* FindTrialValue(const CVarTable* table, int column, int record) const;
    // The cell of the column at the record (the prototype outside the records), or during a
    // trial the latest trial value for it.
    CValueView CellOrTrialValue(const CVarTable& table, int column, int record) const;
    void AddTrialItem(CVarTable* table, const std::string& name, int column, int record,
                      const CValue& value);
    // Applies one outside modification; the refusal text, or empty when applied.
    std::string ApplyModification(const EEXDBModification& modification,
                                  const std::string& currentTable);

    int32_t m_numSubjects;
    int32_t m_trial = 0;
    std::vector<std::unique_ptr<CVarListTrialItem>> m_trialItems;
};
