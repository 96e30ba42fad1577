#pragma once
// The set of variable tables that one running treatment, one running questionnaire or the
// session works on, found by name, with what evaluation needs besides the tables:
// - the context stack: which table and record a program currently sees, as levels from the
//   outermost (index 0) to the innermost. Level numbers of lookups count from the innermost
//   level (0) outward, -1 meaning the outermost level only; the context index that lookups
//   return counts from the outermost level;
// - trial values: while a trial runs, writes by name become pending items that reads by name
//   already see (Trialer.h);
// - the change records of the tables for the clients (ChangeInfo.h);
// - check mode, the dry run of the consistency check, on while a CCheckModeScope is alive;
// - the number of subjects, the autoscope flag and the change handlers.
//
// Table names are compared exactly. Two tables of a set never share a name: every operation
// that adds a table looks the name up first. The tables are found through a name map; a table
// of the set must not be renamed except through the set.

#include "calc/tables/ChangeInfo.h"
#include "calc/tables/MultiVarTableHandlers.h"
#include "calc/tables/NameBinding.h"
#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarColumn.h"
#include "core/objects/EEXObArray.h"
#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CRecordSelection;
class CStdioFile;
class CValue;
class CVarListTrialItem;
class CVarTable;
class CVarTableDescriptor;
class EEXDBModification;
class EEXDBModificationArray;

// Where a compiled store records its changes: the change entry of its table and the slot of
// its variable in it, looked up at the first store and kept while the table, the column and the
// binding epoch stay.
struct CChangeMark {
    const CVarTable* m_table = nullptr;
    int32_t m_column = -1;
    uint64_t m_epoch = 0;
    EEXDBChangeInfo* m_entry = nullptr;
    int32_t m_slot = -1;
    // The round of the entry in which the variable was listed (EEXDBChangeInfo::
    // IsMarkedChanged); 0: none.
    uint64_t m_listedRound = 0;
};

class CMultiVarTable : public EEXObject {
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

    // ---- Tables ---------------------------------------------------------------------------

    // The table of exactly that name, or null. In check mode an absent name that begins with
    // "OLD" falls back to the rest of the name (repeatedly).
    CVarTable* FindTable(const std::string& name) const;
    int GetTableCount() const { return m_tables.GetSize(); }
    // By position in insertion order (CInvalidArgException outside the tables).
    CVarTable* GetTable(int index) const;
    const std::string& GetTableName(int index) const;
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
    // CVarTable::ResetPrototypes on every table.
    void ResetPrototypes();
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
    bool IsCheckMode() const { return m_checkMode > 0; }
    // False for the standard tables that programs may not declare variables in: "globals",
    // "subjects", "summary", "clients" and "treatments".
    static bool IsUserTableName(const std::string& name);
    // Whether a program may assign the variable of that name at the level: false exactly for
    // the read-only standard variables of the standard tables.
    bool IsAssignableStandardVariable(const std::string& variableName, int level) const;
    // "TreatmentNumber" of record 0 of "globals", truncated to int; -1 without that table or
    // variable (or for a value that is no int).
    int GetTreatmentNumber() const;

    // ---- Table texts (TableText.cpp) ------------------------------------------------------
    // A block of a table text is a header line (the table name, then the column names) and
    // one line per record (the table name, then the cells' file texts), all tab-separated;
    // with session columns every line begins with the session and the treatment number. The
    // readers leave the context stack holding only the last record read.

    // For each table: prefix, "\tTABLE\t" and the table name, then the table's own dump.
    void Dump(CStdioFile& file, const std::string& prefix) const;
    // Every table's text in order (CVarTable::WriteTable).
    void WriteTables(CStdioFile& file, const std::string& prefix, bool withTypes) const;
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

    // ---- Change records ---------------------------------------------------------------------

    EEXMultiDBChangeInfo& GetChangeInfo() { return m_changeInfo; }
    const EEXMultiDBChangeInfo& GetChangeInfo() const { return m_changeInfo; }
    // Lists the record as changed and the variable, unless the record is listed as new.
    void MarkChanged(const std::string& tableName, int record, const std::string& variableName,
                     int32_t hint = -1);
    // Deletes the change entries (once they were passed on).
    void ClearChangeInfo() { m_changeInfo.DeleteAll(); }

    // ---- Context stack ----------------------------------------------------------------------

    // Pushes a level on the named table at the record; -1 stands for the table's last record
    // (a missing table gives a level without records).
    void PushContext(const std::string& tableName, int record);
    // Removes the innermost level (CInvalidArgException on an empty stack). A temporary
    // iterator table of that level stays in the set.
    void PopContext();
    void ClearContexts();
    // Clear the stack and push the levels, the first pair outermost. A level whose table is
    // named again at its place stays and only moves to the record (ReplaceContexts).
    void SetContext1(const std::string& name, int record);
    void SetContext2(const std::string& name1, int record1, const std::string& name2, int record2);
    void SetContext3(const std::string& name1, int record1, const std::string& name2, int record2,
                     const std::string& name3, int record3);
    // Clears the stack and pushes one level per name, entry 0 outermost (records must have at
    // least as many entries); levels named again stay, as with SetContext1.
    void SetContexts(const std::vector<std::string>& names, const CLongArray& records);
    // The levels' names and records, outermost first. False as soon as a temporary iterator
    // level is met (the remaining entries stay empty names and 0).
    bool GetContexts(std::vector<std::string>& names, CLongArray& records) const;
    int GetContextCount() const { return m_contextRecords.GetSize(); }
    // The table and record of a level number; null and -1 when there is no such level.
    void GetContext(int level, CVarTable*& table, int& record) const;
    // The table name of a level number; "" and -1 when there is no such level.
    void GetContextName(int level, std::string& name, int& record) const;
    // The innermost level's table name, "" for an empty stack.
    std::string GetCurrentTableName() const;
    // Name and record of the innermost level (CInvalidArgException on an empty stack).
    void GetCurrentContext(std::string& name, int& record) const;
    // Exactly two levels, named name1 (outer) and name2 (inner).
    bool HasContexts(const std::string& name1, const std::string& name2) const;
    bool IsAutoscope() const { return m_autoscope != 0; }
    void SetAutoscope(int autoscope) { m_autoscope = autoscope; }

    // ---- Name lookup ------------------------------------------------------------------------

    // Finds the variable from the level outward (with autoscope; a level -1 looks only at the
    // outermost level): its table, the context index of the level it was found at, its column
    // and type code. The search stops at a level without table. On failure table is null.
    bool ResolveVariable(const std::string& name, int level, CVarTable*& table, int& contextIndex,
                         int& column, int& type) const;
    // ResolveVariable, and the type is real or int / string / colour / boolean.
    bool ResolveRealVariable(const std::string& name, int level, CVarTable*& table,
                             int& contextIndex, int& column) const;
    bool ResolveStringVariable(const std::string& name, int level, CVarTable*& table,
                               int& contextIndex, int& column) const;
    bool ResolveColorVariable(const std::string& name, int level, CVarTable*& table,
                              int& contextIndex, int& column) const;
    bool ResolveBooleanVariable(const std::string& name, int level, CVarTable*& table,
                                int& contextIndex, int& column) const;
    // Resolves the text form of a variable: each leading ':' one level further out, and for
    // the form "x[number]" the element column named by the base name and the index (as
    // "x[2]"; SplitArrayElementName). columnName is the name looked up. An index that is an
    // expression is the language's to evaluate (ExpressionTexts.h).
    bool ResolveVariableText(const std::string& text, int level, CVarTable*& table,
                             int& contextIndex, int& column, int& type, std::string& columnName);
    // The name of the column of the table.
    static std::string GetVariableName(const CVarTable* table, int column);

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

    // ---- Setting the innermost level aside ---------------------------------------------------
    // same() looks at a value once more from the enclosing level: the innermost level is taken
    // off as it is (its kind, cursor and temporary table stay) and put back afterwards, so an
    // iteration over it goes on where it was. Use CInnermostLevelSetAside.

    // Takes the innermost level off the stack (null for an empty stack); record receives its
    // record.
    std::unique_ptr<CVarTableDescriptor> TakeInnermostLevel(int& record);
    // Pushes a level taken off before; null pushes nothing.
    void PutBackLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record);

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

    // ---- Access by bound position (compiled code) --------------------------------------------
    // The record is that of the context index; no trial items are made or seen, no change is
    // recorded. A context index outside the stack raises CInvalidArgException.

    // CVarTable::SetValue (type-checked, with its message on a mismatch); whether the value
    // was stored. A record that the table does not have is reported like a write by name into
    // it, and nothing is stored.
    bool SetValue(CVarTable* table, int contextIndex, int column, const CValue& value);
    // The number of a real or int cell (0 for other types).
    double GetReal(CVarTable* table, int contextIndex, int column);
    bool SetReal(CVarTable* table, int contextIndex, int column, double value);
    // The text of a string cell (the display text of other types).
    std::string GetString(CVarTable* table, int contextIndex, int column);
    bool SetString(CVarTable* table, int contextIndex, int column, const std::string& value);
    // The int32 payload of a colour, boolean (0/1) or int cell (0 for other types); the two
    // are one operation.
    int32_t GetColor(CVarTable* table, int contextIndex, int column);
    bool SetColor(CVarTable* table, int contextIndex, int column, int32_t value);
    int32_t GetBoolean(CVarTable* table, int contextIndex, int column);
    bool SetBoolean(CVarTable* table, int contextIndex, int column, int32_t value);
    // The store of a compiled assignment: SetValue, and when the value was stored the change
    // of the column's variable in the record of the context index is recorded (with the
    // column as hint; not for a new record). Trial mode is not looked at. mark is the store's
    // own: it keeps where the change is recorded.
    bool StoreAndRecord(CVarTable* table, int contextIndex, int column, const CValue& value,
                        CChangeMark& mark);

    // ---- Bindings of compiled code (PrecompiledBinding.h) -------------------------------------

    uint64_t GetStructureGeneration() const { return m_structureGeneration; }
    // A binding of the table, found at the context index (-1: found by name, no level). A
    // temporary iterator table is bound to its level, found by name too: such a binding can
    // be used only while that level is on the stack.
    CPrecompiledBinding BindTable(CVarTable* table, int contextIndex) const;
    // The table to read or write through the binding now: the bound table, or for an iterator
    // level the level's current temporary table. Null when the binding no longer fits the set
    // (a table replaced or reshaped, another set, another table at the level); the program
    // error is then shown once per generation of the set. A context index outside the stack
    // raises CInvalidArgException.
    CVarTable* GetBoundTable(const CPrecompiledBinding& binding);
    // GetReal of the column at the binding's level through GetBoundTable; 0 when the binding
    // no longer fits the set. The read of a compiled real variable.
    double GetBoundReal(const CPrecompiledBinding& binding, int column);
    // Whether the binding still fits the set (nothing shown, nothing raised).
    bool IsBindingCurrent(const CPrecompiledBinding& binding) const;
    // The reads and writes of compiled code through a bound cell: BoundCells.h answers them
    // from the cell's cache while it holds and otherwise calls these, which check the binding
    // fully (as GetBoundTable) and note what they found in the cache.
    // GetBoundReal of the cell's column.
    double ReadBoundNumberChecked(const CPrecompiledCell& cell);
    // The store of a real through the cell: StoreAndRecord of a real value.
    void StoreBoundRealChecked(const CPrecompiledCell& cell, double value, CChangeMark& mark);
    // The store of a real through a cell outside a bound run: from the cell's cache while it
    // holds, else StoreBoundRealChecked.
    void StoreBoundRealUnbound(const CPrecompiledCell& cell, double value, CChangeMark& mark);
    // Whether the level at the context index is on the stack and still the one of the stamp.
    bool IsLevelStamp(int contextIndex, uint64_t stamp) const
    {
        return size_t(uint32_t(contextIndex)) < m_levelStamps.size() &&
               m_levelStamps[size_t(contextIndex)] == stamp;
    }
    // The stamp of the level at the context index; 0 outside the stack.
    uint64_t GetLevelStamp(int contextIndex) const
    {
        return size_t(uint32_t(contextIndex)) < m_levelStamps.size()
                   ? m_levelStamps[size_t(contextIndex)]
                   : 0;
    }
    // The record of the level at the context index (inside the stack, unchecked).
    int32_t GetLevelRecord(int contextIndex) const
    {
        return m_contextRecords.GetData()[contextIndex];
    }
    // The change mark of a store into the record: the entry and slot of the mark's table and
    // column when the mark still holds them, found again otherwise.
    void MarkStore(CVarTable* table, int column, int record, CChangeMark& mark);

    // ---- Bound runs of compiled programs (PrecompiledBinding.h) ----------------------------
    // A program begins its runs through a CBoundRunScope.

    // Takes the cell into the active bound run when a run of this set is active and the cell's
    // cache holds what its binding gives now (a numeric column of a level's own table at a
    // record of it): its level is noted in the run and its cache carries the run's key. For a
    // store (mark given) the mark must hold the cell's table and column.
    void TakeIntoBoundRun(const CPrecompiledCell& cell, const CChangeMark* mark = nullptr);
    // Takes the cell into the active bound run without reading or writing it, for code that
    // then reads (mark null) or writes (with the store's mark) its cells directly while the
    // run's key is active: true when the binding fits the set now (nothing is shown when it does
    // not), its cache holds what the binding gives (a numeric column, for a write a real one,
    // of a level's own table at a record of it) and it was taken in. For a write the mark is
    // found; no change is recorded.
    bool TakeIntoBoundRunUnread(const CPrecompiledCell& cell, CChangeMark* mark = nullptr);
    // Shows the message about compiled code that no longer fits the set, once per generation.
    void ReportStaleCompiledCode();
    // The first level, from the level outward (while autoscope is on; -1 the outermost level
    // only), whose table defines the array: its table and context index. False when none does.
    bool FindArrayContext(const std::string& arrayName, int level, CVarTable*& table,
                          int& contextIndex) const;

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

    // ---- Handlers ---------------------------------------------------------------------------

    // The set owns a handler from its registration until it is removed (MultiVarTableHandlers.h).
    CMultiVarTableStructureChangeHandler* AddStructureChangeHandler(
        std::unique_ptr<CMultiVarTableStructureChangeHandler> handler)
    {
        return m_structureHandlers.AddHandler(std::move(handler));
    }
    std::unique_ptr<CMultiVarTableStructureChangeHandler> RemoveStructureChangeHandler(
        CMultiVarTableStructureChangeHandler* handler)
    {
        return m_structureHandlers.RemoveHandler(handler);
    }
    CMultiVarTableChangeHandler* AddChangeHandler(
        std::unique_ptr<CMultiVarTableChangeHandler> handler)
    {
        return m_changeHandlers.AddHandler(std::move(handler));
    }
    std::unique_ptr<CMultiVarTableChangeHandler> RemoveChangeHandler(
        CMultiVarTableChangeHandler* handler)
    {
        return m_changeHandlers.RemoveHandler(handler);
    }

private:
    friend class CCheckModeScope;

    // Tells both handler lists that the list of tables changed.
    void NotifyStructureChanged();
    // MergeTables, or MergeTablesSharing with sources.
    void MergeTablesWith(const CMultiVarTable& structureSet, const CMultiVarTable& valueSet,
                         std::vector<const CVarTable*>* sources);
    // Takes the table into the set and returns it.
    CVarTable* AppendTable(std::unique_ptr<CVarTable> table);
    void RebuildTableMap() const;
    CVarTable* FindExactTable(const std::string& name) const;
    // Levels and trial items let go of a table that leaves the set (null: of every table),
    // and the structure generation is renewed unless the table is a temporary iterator table
    // leaving with its level.
    void ForgetTable(const CVarTable* table, bool renewGeneration = true);
    // Takes the table of that name out of the set (RemoveTable).
    std::unique_ptr<CVarTable> TakeTable(const std::string& name, bool renewGeneration);
    // The stack index of a level number, -1 when there is no such level.
    int ContextIndexOf(int level) const;
    CVarTableDescriptor& DescriptorAt(int contextIndex) const;
    // The record of a context index (CInvalidArgException outside the stack).
    int BoundRecord(int contextIndex) const { return m_contextRecords.GetAt(contextIndex); }
    // GetBoundTable (MultiVarTableBinding.cpp).
    CVarTable* BoundTableOf(const CPrecompiledBinding& binding);
    // Notes in the cell's cache what the binding, found current at the table, gives.
    void NoteBoundCell(const CPrecompiledCell& cell, const CVarTable& table) const;
    // New stamps for all levels (the stack was replaced as a whole).
    void RenewLevelStamps();
    // Drops the stamps of levels taken off the stack.
    void DropRemovedLevelStamps() noexcept;
    void PushLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record);
    // Whether the level at the context index is a named level on the table of that name, as
    // PushContext(name, ...) would make it now.
    bool IsSameNamedLevel(int contextIndex, const std::string& name) const;
    // The level at the context index becomes a named level on the table at the record (-1 its
    // last record): a level on that table already keeps its descriptor and its stamp and only
    // moves its record; any other level is made anew in place, with a new stamp.
    void SetLevel(int contextIndex, const std::string& name, int record);
    // The stack becomes count named levels, entry 0 outermost, as ClearContexts and PushContext
    // for each would make it; the levels already there are set in place (SetLevel), so that
    // code bound to a level whose table is named again keeps what it found.
    void ReplaceContexts(const std::string* const* names, const int* records, int count);
    // ReplaceContexts when it only moves levels: the stack has count levels (all with their
    // stamps), each one that SetLevel would only move to its record (not -1). False, with
    // nothing changed, otherwise. A run over a table's records comes here at every record.
    bool MoveLevels(const std::string* const* names, const int* records, int count);
    // A descriptor for a new level: one kept from a removed level (MakeDescriptor allocates
    // nothing then; a table function opens a level at every evaluation), or a new one.
    std::unique_ptr<CVarTableDescriptor> MakeDescriptor(int32_t kind, const std::string& tableName);
    // Keeps the descriptor of a removed level for MakeDescriptor, or deletes it when enough
    // are kept.
    void RecycleDescriptor(std::unique_ptr<CVarTableDescriptor> descriptor) noexcept;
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
    // The entry and slot of the mark's table and column, found again unless the mark still
    // holds them (MarkStore).
    void FindChangeMark(CVarTable* table, int column, CChangeMark& mark);
    // Records a change of a written cell under the table's name.
    void RecordChange(const CVarTable& table, int record, const std::string& name);
    // Applies one outside modification; the refusal text, or empty when applied.
    std::string ApplyModification(const EEXDBModification& modification,
                                  const std::string& currentTable);

    int32_t m_checkMode = 0;
    int32_t m_numSubjects;
    int32_t m_autoscope = 1;
    EEXObArray m_tables;  // CVarTable
    // Name -> table; with equal names (a damaged document) the first table wins.
    mutable std::unordered_map<std::string, CVarTable*> m_tableMap;
    CLongArray m_contextRecords;
    EEXObArray m_contextDescriptors;  // CVarTableDescriptor, parallel to the records
    // The stamps (NextLevelStamp) of the levels from the outermost: new whenever a level is
    // put on the stack. Never longer than the stack; shorter only after a failure, and then
    // the levels without a stamp are checked in full at every read.
    std::vector<uint64_t> m_levelStamps;
    std::vector<std::unique_ptr<CVarTableDescriptor>> m_spareDescriptors;
    int32_t m_trial = 0;
    std::vector<std::unique_ptr<CVarListTrialItem>> m_trialItems;
    EEXMultiDBChangeInfo m_changeInfo;
    CMultiVarTableStructureChangeHandlerList m_structureHandlers;
    CMultiVarTableChangeHandlerList m_changeHandlers;
    uint64_t m_structureGeneration = NextStructureGeneration();
    uint64_t m_staleReportedGeneration = 0;
    // Begins a bound run of the binding on this set: the binding is checked (this set, its
    // structure generation, the binding epoch, and each of its levels still on the stack with
    // its stamp, at a record of its table) or, when that fails, started anew with no levels and
    // a new key; then its key is the active key. Not while a CPerStoreChecksScope is alive.
    void BeginBoundRun(CPrecompiledRunBinding& run)
    {
        m_boundRun = &run;
        if (IsBoundRunCurrent(run) && !PerStoreChecks())
            ActivateBoundRunKey(run.m_key);
        else
            BeginBoundRunAnew(run);
    }
    // Whether the binding's checks above hold.
    bool IsBoundRunCurrent(const CPrecompiledRunBinding& run) const
    {
        if (run.m_key == 0 || run.m_set != this || run.m_setGeneration != m_structureGeneration ||
            run.m_epoch != CurrentBindingEpoch())
            return false;
        for (int i = 0; i < run.m_levelCount; ++i) {
            const CPrecompiledRunLevel& level = run.m_levels[i];
            if (!IsLevelStamp(level.m_contextIndex, level.m_stamp) ||
                uint32_t(GetLevelRecord(level.m_contextIndex)) >= uint32_t(level.m_records))
                return false;
        }
        return true;
    }
    // BeginBoundRun when the checks failed or per-store checks are asked for.
    void BeginBoundRunAnew(CPrecompiledRunBinding& run);

    // The bound run begun on this set last while its program runs (CBoundRunScope), else null.
    CPrecompiledRunBinding* m_boundRun = nullptr;

    friend class CBoundRunScope;
};

// A bound run of a compiled program on the set for the lifetime of the scope: begun at once,
// begun again by Resume whenever it has ended meanwhile, and ended when the scope ends (also by
// an exception); the run of an enclosing program is then begun again by its own Resume.
class CBoundRunScope {
public:
    CBoundRunScope(CMultiVarTable& tables, CPrecompiledRunBinding& run)
        : m_tables(tables), m_run(run), m_outer(tables.m_boundRun)
    {
        m_tables.BeginBoundRun(m_run);
    }
    ~CBoundRunScope()
    {
        m_tables.m_boundRun = m_outer;
        EndBoundRun();
    }
    CBoundRunScope(const CBoundRunScope&) = delete;
    CBoundRunScope& operator=(const CBoundRunScope&) = delete;

    void Resume()
    {
        if (CurrentBoundRunKey() != m_run.m_key)
            m_tables.BeginBoundRun(m_run);
    }

private:
    CMultiVarTable& m_tables;
    CPrecompiledRunBinding& m_run;
    CPrecompiledRunBinding* m_outer;
};

// Check mode lasts while at least one scope on the set is alive.
class CCheckModeScope {
public:
    explicit CCheckModeScope(CMultiVarTable& tables) : m_tables(&tables)
    {
        ++m_tables->m_checkMode;
    }
    ~CCheckModeScope() { --m_tables->m_checkMode; }
    CCheckModeScope(const CCheckModeScope&) = delete;
    CCheckModeScope& operator=(const CCheckModeScope&) = delete;

private:
    CMultiVarTable* m_tables;
};

// Takes the innermost level aside for the lifetime of the scope and puts it back when the scope
// ends (also when an exception leaves it). With an empty stack nothing is set aside.
class CInnermostLevelSetAside {
public:
    explicit CInnermostLevelSetAside(CMultiVarTable& tables);
    ~CInnermostLevelSetAside();
    CInnermostLevelSetAside(const CInnermostLevelSetAside&) = delete;
    CInnermostLevelSetAside& operator=(const CInnermostLevelSetAside&) = delete;

private:
    CMultiVarTable& m_tables;
    int m_record = -1;  // before m_descriptor: taking the level sets it
    std::unique_ptr<CVarTableDescriptor> m_descriptor;
};

// Saves the context stack and restores it when the scope ends. Not for a stack that holds a
// temporary iterator level (such a level cannot be described by name): such a stack is only
// brought back to its depth, and IsComplete tells the caller.
class CVarTableContextSaver {
public:
    explicit CVarTableContextSaver(CMultiVarTable& tables)
        : m_tables(tables),
          m_depth(tables.GetContextCount()),
          m_complete(m_tables.GetContexts(m_names, m_records))
    {
    }
    ~CVarTableContextSaver()
    {
        if (!m_kept)
            Restore();
    }
    CVarTableContextSaver(const CVarTableContextSaver&) = delete;
    CVarTableContextSaver& operator=(const CVarTableContextSaver&) = delete;

    // Puts the saved levels back now (again when the scope ends).
    void Restore()
    {
        if (m_complete) {
            m_tables.SetContexts(m_names, m_records);
            return;
        }
        while (m_tables.GetContextCount() > m_depth)
            m_tables.PopContext();
    }
    // Whether every level could be listed by name.
    bool IsComplete() const { return m_complete; }
    // Leaves the levels as they are when the scope ends (a walk that found what it looked for).
    void Keep() { m_kept = true; }

private:
    CMultiVarTable& m_tables;
    std::vector<std::string> m_names;
    CLongArray m_records;
    int m_depth;
    bool m_complete;
    bool m_kept = false;
};

// Removes the innermost level when the scope ends: push a level, then make the guard.
class CVarTableContextGuard {
public:
    explicit CVarTableContextGuard(CMultiVarTable& tables) : m_tables(tables) {}
    ~CVarTableContextGuard()
    {
        if (m_tables.GetContextCount() > 0)
            m_tables.PopContext();
    }
    CVarTableContextGuard(const CVarTableContextGuard&) = delete;
    CVarTableContextGuard& operator=(const CVarTableContextGuard&) = delete;

private:
    CMultiVarTable& m_tables;
};
