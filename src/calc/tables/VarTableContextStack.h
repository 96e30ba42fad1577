#pragma once
// The context stack of a table set: which table and record a program currently sees, as levels
// from the outermost (context index 0) to the innermost, and the lookup of variable names from a
// level outward. It stands on the set's list of tables (its base), where a level finds its table
// by name. The set (CMultiVarTable) derives from it through its bindings of compiled code
// (VarTableBindings.h), so that compiled code reads a level's record at a fixed place in the set.
//
// Invariants:
// - Level numbers of lookups count from the innermost level (0) outward, -1 meaning the
//   outermost level only; the context index that lookups return counts from the outermost
//   level (ContextIndexOf).
// - Each level is a descriptor (VarTableDescriptor.h: its kind, its table's name and the table
//   found by it) and a record; a level on a missing table has no table and record -1.
// - Every level has a stamp (NextLevelStamp), new whenever a level is put on the stack; the
//   stamps are never longer than the stack, shorter only after a failure (then the levels
//   without a stamp are checked in full at every read of compiled code).
// - Every change of the stack (a level pushed, removed, replaced or moved to another record)
//   ends the active bound run of compiled code (PrecompiledBinding.h).
// - The descriptors of removed levels are kept (a few) and used again for new levels, so that a
//   table function that opens a level at every evaluation allocates nothing.
// - With autoscope (the default) a lookup goes on outward from a level whose table lacks the
//   name; without it a lookup looks at its own level only. The search never passes a level
//   without table.

#include "calc/tables/VarTableDescriptor.h"
#include "calc/tables/VarTableList.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVarTable;
class CVersionArchive;

class CVarTableContextStack : public CVarTableList {
public:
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
    // The context index of a level number, -1 when there is no such level.
    int ContextIndexOf(int level) const;
    // The record of a context index (CInvalidArgException outside the stack).
    int GetRecordOfContext(int contextIndex) const { return m_contextRecords.GetAt(contextIndex); }
    bool IsAutoscope() const { return m_autoscope != 0; }
    void SetAutoscope(int autoscope) { m_autoscope = autoscope; }
    // The flag as the set stores it.
    int32_t GetAutoscopeFlag() const { return m_autoscope; }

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
    // The first level, from the level outward (while autoscope is on; -1 the outermost level
    // only), whose table defines the array: its table and context index. False when none does.
    bool FindArrayContext(const std::string& arrayName, int level, CVarTable*& table,
                          int& contextIndex) const;

    // ---- Setting the innermost level aside ---------------------------------------------------
    // same() looks at a value once more from the enclosing level: the innermost level is taken
    // off as it is (its kind, cursor and temporary table stay) and put back afterwards, so an
    // iteration over it goes on where it was. Use CInnermostLevelSetAside.

    // Takes the innermost level off the stack (null for an empty stack); record receives its
    // record.
    std::unique_ptr<CVarTableDescriptor> TakeInnermostLevel(int& record);
    // Pushes a level taken off before; null pushes nothing.
    void PutBackLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record);

    // ---- Stamps (compiled code, BoundCells.h) ------------------------------------------------

    // Whether the level at the context index is on the stack and still the one of the stamp.
    bool IsLevelStamp(int contextIndex, uint64_t stamp) const
    {
        return size_t(uint32_t(contextIndex)) < m_levelStamps.size() &&
               m_levelStamps[size_t(contextIndex)] == stamp;
    }
    // Whether the level at the context index (not negative) has its stamp.
    bool HasLevelStamp(int contextIndex) const
    {
        return size_t(uint32_t(contextIndex)) < m_levelStamps.size();
    }
    // The stamp of the level at the context index; 0 outside the stack (or for a level that
    // lost its stamp).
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

protected:
    CVarTableContextStack() = default;
    ~CVarTableContextStack();

    CVarTableDescriptor& DescriptorAt(int contextIndex) const;
    // The descriptor at the context index (inside the stack, unchecked).
    const CVarTableDescriptor& LevelDescriptor(int contextIndex) const
    {
        return *static_cast<const CVarTableDescriptor*>(
            m_contextDescriptors.GetData()[contextIndex]);
    }
    // The levels' records and descriptors, as the set copies them.
    const CLongArray& GetLevelRecords() const { return m_contextRecords; }
    const EEXObArray& GetLevelDescriptors() const { return m_contextDescriptors; }
    // Moves the innermost level to the record (inside the stack; the level keeps its stamp).
    void MoveInnermostLevel(int32_t record) { m_contextRecords[GetContextCount() - 1] = record; }
    void PushLevel(std::unique_ptr<CVarTableDescriptor> descriptor, int record);
    // A descriptor for a new level: one kept from a removed level (MakeDescriptor allocates
    // nothing then; a table function opens a level at every evaluation), or a new one.
    std::unique_ptr<CVarTableDescriptor> MakeDescriptor(int32_t kind, const std::string& tableName);
    // The levels let go of the table that leaves the set (null: of every table).
    void ForgetLevelTables(const CVarTable* table);
    // Deletes the levels and takes over the records and the descriptors (CVarTableDescriptor
    // elements, as many as records; descriptors is empty afterwards), each with a new stamp.
    void ReplaceLevels(const CLongArray& records, EEXObArray& descriptors);
    // The context record indices (int32 count and values) and the context descriptors (object
    // array), as the set stores them.
    void StoreLevels(CVersionArchive& ar) const;

private:
    // New stamps for all levels (the stack was replaced as a whole).
    void RenewLevelStamps();
    // Drops the stamps of levels taken off the stack.
    void DropRemovedLevelStamps() noexcept;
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
    // Keeps the descriptor of a removed level for MakeDescriptor, or deletes it when enough
    // are kept.
    void RecycleDescriptor(std::unique_ptr<CVarTableDescriptor> descriptor) noexcept;

    CLongArray m_contextRecords;
    EEXObArray m_contextDescriptors;  // CVarTableDescriptor, parallel to the records
    // The stamps (NextLevelStamp) of the levels from the outermost.
    std::vector<uint64_t> m_levelStamps;
    std::vector<std::unique_ptr<CVarTableDescriptor>> m_spareDescriptors;
    int32_t m_autoscope = 1;
};

// Takes the innermost level aside for the lifetime of the scope and puts it back when the scope
// ends (also when an exception leaves it). With an empty stack nothing is set aside.
class CInnermostLevelSetAside {
public:
    explicit CInnermostLevelSetAside(CVarTableContextStack& tables);
    ~CInnermostLevelSetAside();
    CInnermostLevelSetAside(const CInnermostLevelSetAside&) = delete;
    CInnermostLevelSetAside& operator=(const CInnermostLevelSetAside&) = delete;

private:
    CVarTableContextStack& m_tables;
    int m_record = -1;  // before m_descriptor: taking the level sets it
    std::unique_ptr<CVarTableDescriptor> m_descriptor;
};

// Saves the context stack and restores it when the scope ends. Not for a stack that holds a
// temporary iterator level (such a level cannot be described by name): such a stack is only
// brought back to its depth, and IsComplete tells the caller.
class CVarTableContextSaver {
public:
    explicit CVarTableContextSaver(CVarTableContextStack& tables)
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
    CVarTableContextStack& m_tables;
    std::vector<std::string> m_names;
    CLongArray m_records;
    int m_depth;
    bool m_complete;
    bool m_kept = false;
};

// Removes the innermost level when the scope ends: push a level, then make the guard.
class CVarTableContextGuard {
public:
    explicit CVarTableContextGuard(CVarTableContextStack& tables) : m_tables(tables) {}
    ~CVarTableContextGuard()
    {
        if (m_tables.GetContextCount() > 0)
            m_tables.PopContext();
    }
    CVarTableContextGuard(const CVarTableContextGuard&) = delete;
    CVarTableContextGuard& operator=(const CVarTableContextGuard&) = delete;

private:
    CVarTableContextStack& m_tables;
};
