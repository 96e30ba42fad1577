#pragma once
// One named table of variables: the columns (variables), each with a prototype value that fixes
// the column's type and the default of new records, the records (rows) with one value cell per
// column, and the array definitions that group runs of columns into array variables.
//
// Each column keeps its cells as one contiguous array of its type (VarColumn.h): reals and ints
// as numbers, no heap object per cell. The names stand in one buffer with their index
// (ColumnNames.h); a run of columns made with one prototype shares one owned copy of it
// (ColumnPrototypes.h): an array's element columns cost no heap block and no string each. The
// records x variables matrix of values that the table stands for is read through typed reads
// and value views (CValueView), and written only through the table's operations.
//
// Invariants kept by every operation: as many names as prototypes as columns; every column has
// a cell for every record; assignments convert into a cell's type and never change it. Names are
// looked up through the name-to-column map (exact, case-sensitive; when a name occurs twice the
// later column wins).
//
// Size: CVarTable keeps about 95 member functions because it is the table that every other part
// reads and writes, and each operation keeps the invariants above (names, prototypes, cells and
// column versions in step): records, columns, typed reads and writes by column and by name (the
// inline ones are the reads and writes of compiled code), arrays, copies and merges of the
// structure, the stored form and the table text. The storage behind them already sits in parts
// of its own (VarColumn.h, ColumnNames.h, ColumnPrototypes.h).

#include "calc/tables/ColumnNames.h"
#include "calc/tables/ColumnPrototypes.h"
#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarArrayInfo.h"
#include "calc/tables/VarColumn.h"
#include "calc/values/Value.h"
#include "core/objects/EEXObArray.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CLongArray;
class CSortedNameList;
class CStdioFile;

class CVarTable final : public EEXObject {
    VX_DECLARE_CLASS(CVarTable)
public:
    CVarTable() = default;
    explicit CVarTable(std::string name) : m_name(std::move(name)) {}
    CVarTable(const CVarTable& other);
    CVarTable& operator=(const CVarTable& other);
    ~CVarTable() override;

    // Unless other is this table: names, array definitions, name, prototypes and records
    // become deep copies of the other's.
    void Copy(const CVarTable& other);
    // As Copy without records: the result has no records and the other's columns.
    void CopyStructure(const CVarTable& other);
    CVarTable* Clone() const override;

    // Records.

    int GetRecordCount() const { return m_recordCount; }
    // Appends a record whose cells are copies of the column prototypes; returns its index.
    int AddRecord();
    // Appends n such records (n of 0 or less adds none).
    void AddRecords(int n);
    void EnsureOneRecord();
    // Removes the records; variables, prototypes and arrays stay.
    void DeleteAllRecords();

    // Variables.

    const std::string& GetName() const { return m_name; }
    // A table inside a table set is renamed only by the set (it finds its tables by name).
    void SetName(std::string name)
    {
        m_name = std::move(name);
        if (m_inSet)
            RenewBindingEpoch();
    }
    // The names of the columns, in column order (a copy).
    std::vector<std::string> GetVariableNames() const { return m_names.ToStrings(); }
    bool HasNoVariables() const { return m_names.IsEmpty(); }
    int GetColumnCount() const { return m_names.GetSize(); }
    // Renewed whenever existing columns are dropped or replaced, kept when variables are
    // appended (PrecompiledBinding.h).
    uint64_t GetStructureGeneration() const { return m_structureGeneration; }
    // A number that changes whenever a cell of the column may have changed (a write, a record
    // added or removed, the table copied or loaded); with the table's structure generation it
    // tells whether what was computed from the column's cells still holds.
    uint64_t GetColumnVersion(int column) const { return m_columnVersions[size_t(column)].any; }
    // A number that changes whenever a cell that the column already had may have changed:
    // GetColumnVersion but for records appended (their cells are copies of the prototype), so
    // that what was computed from the first cells can be kept while records are added.
    // Asking for it starts the column's write memory (GetColumnWritesSince) from the number
    // returned, if it has not started yet: only a column whose write version someone keeps
    // (a kept form of its cells) pays for remembering its writes.
    uint64_t GetColumnWriteVersion(int column) const
    {
        ColumnVersion& version = m_columnVersions[size_t(column)];
        if (!version.remembering)
            StartWriteMemory(version);
        return version.writes;
    }
    // Appends to records the records whose cells of the column may have changed since the
    // column's write version was since (unordered, maybe repeated; the records appended since
    // are not among them) and returns true; false when the table no longer knows them (more
    // records written since then than it remembers, a change of every cell, or writes made
    // before the write memory started). A column remembers the last write of each of the last
    // kRememberedWrites records written, or of the last eighth of its records when that is
    // more: a record written again and again takes one place.
    bool GetColumnWritesSince(int column, uint64_t since, std::vector<int>& records) const;
    // The cells of the column (column inside the table, unchecked): for compiled code and loops
    // over a column. Renewing the binding epoch, every operation that moves cells (records
    // added or removed, a column of another kind, the table copied, loaded or cleared) tells
    // the holders of the arrays to look again.
    const CVarColumn& GetColumn(int column) const { return m_columns[size_t(column)]; }
    // The column the name maps to, -1 if none.
    int FindColumn(std::string_view name) const { return m_names.Find(name); }
    // The name of the column (CInvalidArgException outside the columns).
    std::string GetVariableName(int column) const;

    // Appends a column named name with a clone of value as prototype and in every record;
    // returns the column. An existing variable of that name is not looked for: the new column
    // takes the name over.
    int AddVariable(const std::string& name, const CValue& value);
    // SetValue on the named column, adding the column with the prototype first if missing.
    void SetValueOrAdd(const std::string& name, int record, const CValue& value,
                       const CValue& prototype);
    // Adds a missing variable with a reset clone of value as prototype; then, for a record of
    // 0 or more, SetValue.
    void SetValueByName(const std::string& name, int record, const CValue& value);
    // Assigns value to the cell (converted into the cell's type) when the cell can take it;
    // otherwise shows the type-mismatch message and leaves the cell unchanged. True when
    // assigned. A record or column outside the table raises CInvalidArgException.
    bool SetValue(int column, int record, const CValue& value);
    // out takes the cell's value, converted into out's type.
    void GetValue(int column, int record, CValue& out) const;
    // A view of the cell; while the table has no records, of the column's prototype. A record
    // or column outside the table raises CInvalidArgException.
    CValueView GetValueCell(int column, int record) const
    {
        if (GetRecordCount() == 0)
            return CValueView(GetColumnPrototype(column));
        CheckCell(column, record);
        return m_columns[size_t(column)].View(record);
    }
    // Typed reads by GetValueCell's rules (the prototype while the table has no records): the
    // number of a real or int cell, the int32 payload of a colour, boolean (0 or 1) or int cell,
    // the display text; 0 for a cell of another type.
    double GetNumber(int column, int record) const;
    int32_t GetPackedInt(int column, int record) const;
    std::string GetText(int column, int record) const;
    // The number of a real or int cell, 0 for a cell of another type. The column and the record
    // must be inside the table (unchecked): for loops over the records of a column.
    double GetNumberAt(int column, int record) const
    {
        return m_columns[size_t(column)].GetNumber(record);
    }
    // Writes the real into a cell of a column of kind real (the column and the record inside
    // the table, unchecked): what SetValue does with a real value there, for compiled stores
    // that checked the cell once (BoundCells.h).
    void SetRealAt(int column, int record, double value)
    {
        TouchColumn(column, record);
        m_columns[size_t(column)].Reals()[size_t(record)] = value;
    }
    // Where a column counts its writes (its versions and write memory; opaque to callers).
    // Compiled code that writes a column's cells itself through the cells GetColumn gave it
    // keeps it too: both stay where they are while the binding epoch does (BoundCells.h).
    struct ColumnVersion;
    ColumnVersion& GetColumnWrites(int column) { return m_columnVersions[size_t(column)]; }
    // Counts a write into the cell at the record as SetRealAt does, for such code: version is
    // GetColumnWrites of the column written, in this binding epoch.
    void NoteCellWritten(ColumnVersion& version, int record) { TouchVersion(version, record); }
    // SetRealAt through the column's cells as GetColumn(column).Reals() gave them in this
    // binding epoch (compiled code that kept them, BoundCells.h).
    void SetRealAtCells(const double* cells, int column, int record, double value)
    {
        TouchColumn(column, record);
        const_cast<double*>(cells)[record] = value;
    }
    // GetValue by name; false if the name has no column.
    bool GetValueByName(const std::string& name, int record, CValue& out) const;
    // A view of the cell if 0 <= record < record count, otherwise of the column's prototype;
    // no value if the name has no column.
    CValueView GetValueCellByName(const std::string& name, int record) const;
    // The prototype of the named column, or null.
    const CValue* GetPrototype(const std::string& name) const;
    // The prototype of a column (CInvalidArgException outside the columns).
    const CValue* GetColumnPrototype(int column) const;
    // Appends the names of the variables whose prototype has the type code, in column order.
    void GetVariablesOfType(int32_t typeCode, std::vector<std::string>& list) const;
    // Resets every prototype to the default of its type.
    void ResetPrototypes();
    // Removes all variables, array definitions and records.
    void Clear();

    // Arrays.

    // The index of the definition with that base name, -1 if none.
    int FindArray(const std::string& baseName) const;
    bool IsArray(const std::string& baseName) const { return FindArray(baseName) >= 0; }
    int GetArrayCount() const { return m_arrays.GetSize(); }
    const CVarArrayInfo& GetArrayInfo(int index) const;
    bool GetArrayBounds(const std::string& baseName, double& minIndex, double& maxIndex,
                        double& step) const;
    // The column of the element nearest to index (clamped to the bounds); -1 if the array is
    // not defined, has no elements or the index is not a number.
    int GetArrayElementColumn(const std::string& baseName, double index) const;
    // SetValue, GetValue and GetValueCell on the element's column; false or no value if there
    // is no such element.
    bool SetArrayElement(const std::string& baseName, double index, int record,
                         const CValue& value);
    bool GetArrayElement(const std::string& baseName, double index, int record, CValue& out) const;
    CValueView GetArrayElementCell(const std::string& baseName, double index, int record) const;
    // Defines the array baseName[minIndex..maxIndex] with its element columns, each with a
    // clone of the prototype. Defining it again with the same numbers does nothing; with other
    // numbers it shows a message. A step that is not positive shows a message and defines the
    // single element at minIndex.
    void DefineArray(const std::string& baseName, double minIndex, double maxIndex, double step,
                     const CValue& prototype);
    // Copies the definition (and element columns with the other's prototypes) of every array
    // of other that this table lacks.
    void CopyArrayDefinitions(const CVarTable& other);
    // The same for one base name.
    void CopyArrayDefinition(const std::string& baseName, const CVarTable& other);

    // Transfers between tables.

    // Copies record sourceRecord of source into destRecord, adding missing variables and
    // array definitions. Nothing if source has no records.
    void CopyRecordFrom(int destRecord, const CVarTable& source, int sourceRecord);
    // Copies the variables and arrays that nameTable, source and this table share.
    void CopyMatchingVariables(int destRecord, const CVarTable& nameTable, const CVarTable& source,
                               int sourceRecord);
    // Copies the listed variables ("*" for all shared ones, "name[...]" for a whole array);
    // each entry's value is a cached column of source, -1 to look the name up. Returns 0 when
    // source has no records or the list is empty, else 1.
    int CopyListedVariables(int destRecord, const CVarTable& nameTable, const CSortedNameList& list,
                            const CVarTable& source, int sourceRecord);
    // Adds every variable of other that this table lacks, with the default of its type.
    void AddVariablesFrom(const CVarTable& other);
    // Fills this (new) table with the variables and arrays of structure that values also has,
    // and with values' records.
    void MergeStructures(const CVarTable& structure, const CVarTable& values);
    // Whether MergeStructures(structure, *this) into a new table of this name makes a table
    // that stores as this one does: the same columns, arrays and prototypes in the same order,
    // every column's cells of its prototype's type, copied as they are. Costs the columns'
    // definitions, not the records.
    bool MergesAsItself(const CVarTable& structure) const;

    // Persistence.

    // Names (string array), array definitions and prototypes (object arrays), table name, int32
    // record count, then for each column the cells of every record in the payload form of the
    // prototype's type: real as double; int, boolean and colour as int32; string as archive
    // string. Loading rebuilds the table; a damaged stream leaves it empty and raises
    // CArchiveException.
    void Serialize(CVersionArchive& ar) override;
    // Serialize's loading, with keepCells (when given) asked for the table's name once
    // everything before the cells is read: when it says no, the cells are passed over as
    // loading reads them (CArchive::Skip, with the same errors for a cut or damaged stream) and
    // the table is left empty (Clear); the result is then false.
    bool LoadDeciding(CVersionArchive& ar,
                      const std::function<bool(const std::string&)>& keepCells);
    // Storing only: the cells of the columns whose prototype has the type code, column by
    // column, in the payload forms above. A loading archive raises the read-only error.
    void SerializeColumnsOfType(int32_t typeCode, CVersionArchive& ar) const;
    // The stored form of Serialize in its two parts: everything before the cells (up to the
    // record count), and the cells of one column for the records [first, end).
    void StoreHead(CVersionArchive& ar) const;
    void StoreColumnCells(CArchive& ar, int column, int first, int end) const;

    // Table texts (TableText.cpp). Lines are tab-separated and end in a line feed; cells are
    // written as their file texts.

    // A header line, then one line per record, each beginning with the table name (after the
    // prefix and a tab when the prefix is not empty). The header names the variables, each
    // after its type name and a blank when withTypes is set.
    void WriteTable(const std::string& prefix, CStdioFile& file, bool withTypes) const;
    // The same with lineStart (written as it is, without the table name) at the start of each
    // line and a column "OneBasedIndex" that holds, for each record, its entry of the index
    // list plus one. A list with fewer entries than records raises CInvalidArgException before
    // anything is written.
    void WriteTableWithIndex(const std::string& lineStart, const CLongArray& indexList,
                             CStdioFile& file, bool withTypes) const;
    // WriteTable without types.
    void Dump(CStdioFile& file, const std::string& prefix) const;

private:
    friend class CVarTableList;  // marks its tables (m_inSet)
    void CopyColumnsFrom(const CVarTable& other);
    void RebuildArrayMap();
    void CheckColumn(int column) const
    {
        if (column < 0 || column >= GetColumnCount())
            throw CInvalidArgException();
    }
    void CheckRecord(int record) const
    {
        if (record < 0 || record >= GetRecordCount())
            throw CInvalidArgException();
    }
    void CheckCell(int column, int record) const
    {
        CheckColumn(column);
        CheckRecord(record);
    }
    // The cell of the record (-1: every cell) may change now.
    void TouchColumn(int column, int record)
    {
        TouchVersion(m_columnVersions[size_t(column)], record);
    }
    // TouchColumn of the column whose version it is.
    void TouchVersion(ColumnVersion& version, int record)
    {
        ++version.any;
        ++version.writes;
        if (!version.remembering)
            return;
        if (record < 0) {
            ForgetWrites(version);
            return;
        }
        std::vector<ColumnWrite>& written = version.written;
        if (!written.empty()) {
            ColumnWrite& last = written.back();
            if (last.record == record) {
                last.version = version.writes;  // the same record again: one place
                return;
            }
            if (record < last.record)
                version.ascending = false;
        }
        if (written.size() < 2 * RememberedRecords())
            written.push_back(ColumnWrite{version.writes, int32_t(record)});
        else
            RememberWrite(version, record);
    }
    // Every cell may change now.
    void TouchAllColumns();
    // Records are appended to every column; the cells there were stay as they are.
    void TouchAllColumnsByAppend();
    // Cells move: what compiled code kept of them is looked up again.
    void CellsMoved();
    // The structure changes (CellsMoved included).
    void RenewStructureGeneration();
    // Replaces the cell at (record, column) by a copy of value (of its class: a typed column
    // becomes one of objects for a value of another class).
    void PutCell(int record, int column, const CValue& value);
    // Puts a cell of source into (record, column): a copy when it has the column's type,
    // otherwise assigned through SetValue.
    void CopyCellFrom(int record, int column, const CVarTable& source, int sourceColumn,
                      int sourceRecord);
    // Replaces the prototype of the column by a copy of prototype.
    void ReplacePrototype(int column, const CValue& prototype);
    // Raises CInvalidArgException when the table would have more cells than an int counts.
    void CheckCellCount(int64_t records, int64_t columns) const;
    // Appends count columns, column k named nameAt(k) (a std::string_view, read before the
    // next call) with a copy of prototypeAt(k) as prototype and in every record; all in one
    // step. nameChars: room for the characters of the names (a hint; they may take more).
    template <class NameAt, class PrototypeAt>
    void AppendColumns(int count, size_t nameChars, NameAt nameAt, PrototypeAt prototypeAt);
    // Appends the definition and its element columns; prototypeAt(k) gives the prototype of
    // element k. Returns the new definition's index, -1 when refused.
    template <class PrototypeAt>
    int AppendArray(const std::string& baseName, double minIndex, double maxIndex, double step,
                    PrototypeAt prototypeAt);
    // This table's definition of D's base name, defined from D and source if missing (-1 when
    // it cannot be defined).
    int EnsureArrayLike(const CVarArrayInfo& d, const CVarTable& source);
    // Copies the elements of source's definition d in sourceRecord into this table's
    // definition e in destRecord (as many as both have).
    void CopyArrayElements(int destRecord, const CVarArrayInfo& e, const CVarTable& source,
                           const CVarArrayInfo& d, int sourceRecord);

    std::string m_name;
    CColumnNames m_names;                             // one per column
    EEXObArray m_arrays;                              // CVarArrayInfo
    std::unordered_map<std::string, int> m_arrayMap;  // base name -> first definition
    int m_recordCount = 0;
    std::vector<CVarColumn> m_columns;  // m_recordCount cells each
    // One per column; the element columns that an array definition adds share one.
    CColumnPrototypes m_prototypes;

public:
    // The fewest records written into a column whose writes it remembers (GetColumnWritesSince).
    static constexpr size_t kRememberedWrites = 64;

    // The last write of a record into a column: the write version it made.
    struct ColumnWrite {
        uint64_t version = 0;
        int32_t record = 0;
    };
    // The versions and the write memory of a column (public as a type only: compiled code
    // keeps a reference to it, GetColumnWrites).
    struct ColumnVersion {
        uint64_t any = 0;     // GetColumnVersion
        uint64_t writes = 0;  // GetColumnWriteVersion
        // The writes after this write version are remembered in written.
        uint64_t known = 0;
        // The writes remembered, in the order of their versions; a record's earlier writes are
        // dropped when the list reaches twice its bound (RememberWrite), so that it holds at
        // most twice the bound, each record's last write among them.
        std::vector<ColumnWrite> written;
        // The records of written rise from first to last (no record twice): the list is cut
        // without looking for a record's earlier writes.
        bool ascending = true;
        // The writes are remembered: since the write version was first asked for
        // (GetColumnWriteVersion). Until then a write costs its two version counts only.
        bool remembering = false;
    };

private:
    // Starts remembering the writes of the column from its write version now on.
    static void StartWriteMemory(ColumnVersion& version)
    {
        version.remembering = true;
        ForgetWrites(version);
    }
    // The bound of a column's write memory: kRememberedWrites records, or an eighth of the
    // records.
    size_t RememberedRecords() const
    {
        return std::max(kRememberedWrites, size_t(m_recordCount) / 8);
    }
    // Every cell of the column changed: the writes before are forgotten.
    static void ForgetWrites(ColumnVersion& version)
    {
        version.written.clear();
        version.ascending = true;
        version.known = version.writes;
    }
    // Remembers the write of the record that made the column's write version when the list
    // holds twice its bound: it keeps each record's last write, and of those the last bound
    // ones (a pass over the list once every bound writes or more, O(1) a write on the average;
    // a list of rising records is only cut). A column written into holds at most
    // 2 * bound * 16 bytes (32 KB at 8,000 records, 4 bytes a record above it), and the thread
    // a byte for each record of its largest table whose records were written out of order.
    void RememberWrite(ColumnVersion& version, int record);
    // One per column. Mutable for the write memory, which a reader of the write version starts
    // (bookkeeping of the writes, not the table's content).
    mutable std::vector<ColumnVersion> m_columnVersions;
    uint64_t m_structureGeneration = NextTableStructureGeneration();
    // The table is, or was, in a set (CMultiVarTable), where compiled code may have found it:
    // its changes renew the binding epoch. Not copied with the table.
    bool m_inSet = false;
};
