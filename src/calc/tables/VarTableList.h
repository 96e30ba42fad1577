#pragma once
// The tables of a table set (CMultiVarTable) in the order they were added, found by name. It is
// the lowest part of the set: the set derives from it (through its context stack) and decides
// when tables come and go; the list keeps them, finds them and numbers their changes of shape.
//
// Invariants:
// - Table names are compared exactly. Two tables of a list never share a name: every operation
//   of the set that adds a table looks the name up first. A table is found through a name map;
//   a table of the list is renamed only through the set (a table renamed behind its back is
//   found again by a new map, FindExactTable).
// - The list owns its tables, and every table in it is marked as having been in a set
//   (CVarTable::m_inSet), where compiled code may have found it.
// - In check mode (while a CCheckModeScope is alive) an absent name that begins with "OLD" is
//   answered with the table of the rest of the name.
// - The structure generation (PrecompiledBinding.h) is renewed whenever a table leaves the list
//   in a way that compiled code may have seen (RenewStructureGeneration, called by the set).

#include "calc/tables/PrecompiledBinding.h"
#include "core/objects/EEXObArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CStdioFile;
class CVarTable;

class CVarTableList {
public:
    CVarTableList(const CVarTableList&) = delete;
    CVarTableList& operator=(const CVarTableList&) = delete;

    // The table of exactly that name, or null. In check mode an absent name that begins with
    // "OLD" falls back to the rest of the name (repeatedly).
    CVarTable* FindTable(const std::string& name) const;
    // The table of exactly that name, or null (no "OLD" fallback).
    CVarTable* FindExactTable(const std::string& name) const;
    int GetTableCount() const { return m_tables.GetSize(); }
    // By position in insertion order (CInvalidArgException outside the tables).
    CVarTable* GetTable(int index) const;
    const std::string& GetTableName(int index) const;

    bool IsCheckMode() const { return m_checkMode > 0; }
    uint64_t GetStructureGeneration() const { return m_structureGeneration; }

    // CVarTable::ResetPrototypes on every table.
    void ResetPrototypes();
    // False for the standard tables that programs may not declare variables in: "globals",
    // "subjects", "summary", "clients" and "treatments".
    static bool IsUserTableName(const std::string& name);
    // "TreatmentNumber" of record 0 of "globals", truncated to int; -1 without that table or
    // variable (or for a value that is no int).
    int GetTreatmentNumber() const;

    // ---- Table texts (TableText.cpp) ------------------------------------------------------
    // For each table: prefix, "\tTABLE\t" and the table name, then the table's own dump.
    void Dump(CStdioFile& file, const std::string& prefix) const;
    // Every table's text in order (CVarTable::WriteTable).
    void WriteTables(CStdioFile& file, const std::string& prefix, bool withTypes) const;

protected:
    CVarTableList() = default;
    ~CVarTableList() = default;

    // The tables in insertion order (CVarTable elements), for the set's walks over them.
    const EEXObArray& GetTables() const { return m_tables; }
    // Takes the table into the list (last) and returns it; nothing else is told.
    CVarTable* AppendToList(std::unique_ptr<CVarTable> table);
    // Takes the table out of the list and hands it over (the caller makes sure it is one of
    // the list's).
    std::unique_ptr<CVarTable> TakeFromList(CVarTable* table);
    // Deletes all tables.
    void DeleteTables();
    // Deletes the tables and takes over those of tables (CVarTable elements; tables is empty
    // afterwards).
    void ReplaceTables(EEXObArray& tables);
    void RenewStructureGeneration() { m_structureGeneration = NextStructureGeneration(); }

private:
    friend class CCheckModeScope;

    void RebuildTableMap() const;

    int32_t m_checkMode = 0;
    EEXObArray m_tables;  // CVarTable
    // Name -> table; with equal names (a damaged document) the first table wins.
    mutable std::unordered_map<std::string, CVarTable*> m_tableMap;
    uint64_t m_structureGeneration = NextStructureGeneration();
};

// Check mode lasts while at least one scope on the set is alive.
class CCheckModeScope {
public:
    explicit CCheckModeScope(CVarTableList& tables) : m_tables(&tables) { ++m_tables->m_checkMode; }
    ~CCheckModeScope() { --m_tables->m_checkMode; }
    CCheckModeScope(const CCheckModeScope&) = delete;
    CCheckModeScope& operator=(const CCheckModeScope&) = delete;

private:
    CVarTableList* m_tables;
};
