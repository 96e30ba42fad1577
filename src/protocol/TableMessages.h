#pragma once
// The contents of variable tables on their way to the subject clients: one change of one table
// (CDBModification), a list of such changes (CGEMS_PGX_DBModify) and a whole table set
// (CGEMS_PGX_DBReplace). The two messages are also the records of the session log.

#include "calc/tables/VarTable.h"
#include "core/containers/NumberArrays.h"
#include "protocol/GameEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKeptTableBytes;
class CMultiVarTable;
class CStdioFile;
class CVersionArchive;

// Writes a table's object record (StoreObject) into the archive.
using CTableStorer = std::function<void(CVersionArchive&, const CVarTable&)>;

// Operation codes of a CDBModification.
enum : int32_t {
    DBAddRecord = 1,     // records were appended
    DBChangeRecord = 2,  // existing records changed
    DBChangeTable = 3,   // the whole table was replaced
};

// One change of one table. Never stored as an object record.
class CDBModification : public CObject {
public:
    CDBModification() = default;
    // Stores copies of the list and of the table.
    CDBModification(int32_t period, int32_t operation, std::string tableName,
                    const CLongArray& recordIndices, const CVarTable& values);
    ~CDBModification() override = default;
    CDBModification& operator=(const CDBModification&) = delete;

    // The plain form: period, operation (int32), table name, index list, then the table.
    virtual void Serialize(CVersionArchive& ar);
    virtual CDBModification* Clone() const;
    virtual bool IsOperation(int32_t code) const { return m_operation == code; }
    // Period, operation name and table name lines, then the values as an indexed table whose
    // lines start with the prefix and the table name.
    virtual void WriteText(CStdioFile& file, const std::string& prefix) const;

    int32_t m_period = 0;
    int32_t m_operation = 0;
    std::string m_DB;
    // 0-based record indices in the named table, ascending; empty for DBChangeTable.
    CLongArray m_recordIndices;
    // One record per entry of m_recordIndices (operations 1 and 2), or the whole table (3).
    CVarTable m_values;

protected:
    CDBModification(const CDBModification& other);
};

// A list of table changes of one running treatment or questionnaire.
class CGEMS_PGX_DBModify : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_DBModify)
public:
    CGEMS_PGX_DBModify() = default;
    CGEMS_PGX_DBModify(int32_t treatmentNumber, int32_t period);
    // With one entry, built as by AddModification.
    CGEMS_PGX_DBModify(int32_t treatmentNumber, int32_t period, int32_t operation,
                       const std::string& tableName, const CLongArray& recordIndices,
                       const CVarTable& values);
    ~CGEMS_PGX_DBModify() override;
    CGEMS_PGX_DBModify(const CGEMS_PGX_DBModify&) = delete;
    CGEMS_PGX_DBModify& operator=(const CGEMS_PGX_DBModify&) = delete;

    // Appends a new entry (the list and the table are copied).
    void AddModification(int32_t period, int32_t operation, const std::string& tableName,
                         const CLongArray& recordIndices, const CVarTable& values);
    int GetModificationCount() const { return int(m_modifications.size()); }
    CDBModification* GetModification(int index) const
    {
        return m_modifications.at(size_t(index)).get();
    }

    // Base fields, int32 period, int32 entry count, then each entry in the modification form.
    // Loading gives every entry the message's period. Storing refuses, with
    // CInvalidArgException before anything is written, an entry with listed records whose
    // table has variables and another number of records.
    void Serialize(CVersionArchive& ar) override;
    CGEMS_PGX_DBModify* Clone() const override;
    void CopyFrom(const CGEMS_PGX_DBModify& other);
    // Hands the changes to the handler's ApplyModifications.
    void Replay(CReplayHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    // One entry: table name, operation, index list, one value group per type that has columns
    // (type name, names, values column by column), then "NO MORE VARIABLES".
    virtual void WriteModification(CVersionArchive& ar, const CDBModification& entry) const;
    // Reads one entry in that form. A value group of an unknown type name raises
    // CArchiveException.
    virtual std::unique_ptr<CDBModification> ReadModification(CVersionArchive& ar, int32_t period);

    int32_t m_period = 0;
    // The entries, in the order they were added.
    std::vector<std::unique_ptr<CDBModification>> m_modifications;
};

// A whole table set of one running treatment or questionnaire.
class CGEMS_PGX_DBReplace : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_DBReplace)
public:
    CGEMS_PGX_DBReplace() = default;
    // Keeps its own copy of the set.
    CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period, const CMultiVarTable& tables);
    // Takes the set (not null).
    CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period,
                        std::unique_ptr<CMultiVarTable> tables);
    // A record of a set that stays the caller's, for the session log: it is stored as it
    // stands when the record is stored, without a copy (a clone copies it). The set must
    // outlive the record. With kept, the tables are stored through it (the same bytes, from
    // the stored forms it keeps).
    static CGEMS_PGX_DBReplace Borrowing(int32_t treatmentNumber, int32_t period,
                                         CMultiVarTable& tables, CKeptTableBytes* kept = nullptr);
    // The same with each table's object record written by storeTable (CMultiVarTable::Store).
    static CGEMS_PGX_DBReplace Borrowing(int32_t treatmentNumber, int32_t period,
                                         CMultiVarTable& tables, CTableStorer storeTable);
    ~CGEMS_PGX_DBReplace() override;
    CGEMS_PGX_DBReplace(const CGEMS_PGX_DBReplace&) = delete;
    CGEMS_PGX_DBReplace& operator=(const CGEMS_PGX_DBReplace&) = delete;

    // Base fields, int32 period, then the table set's own form (no object-record tag).
    void Serialize(CVersionArchive& ar) override;
    // Serialize's loading with the set's tables read by loadTable (CMultiVarTable::Load): a
    // table it passes over is left out of m_database. The base fields (treatmentNumber, ...)
    // are read before loadTable is first called.
    void Load(CVersionArchive& ar,
              const std::function<bool(CVersionArchive&, std::unique_ptr<EEXObject>&)>& loadTable);
    CGEMS_PGX_DBReplace* Clone() const override;
    // Hands the table set to the handler's MergeDatabase.
    void Replay(CReplayHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_period = 0;
    // Null only after a failed load, or in a record made by Borrowing.
    std::unique_ptr<CMultiVarTable> m_database;

private:
    CGEMS_PGX_DBReplace(int32_t treatmentNumber, int32_t period, CMultiVarTable* borrowed,
                        CTableStorer storeTable);
    // The set of a record made by Borrowing (not owned); null otherwise.
    CMultiVarTable* m_borrowed = nullptr;
    // How a borrowed set's tables are stored; may be empty (StoreObject).
    CTableStorer m_storeTable;
    // The set the record carries: the borrowed one, or its own.
    CMultiVarTable* Tables() const { return m_borrowed ? m_borrowed : m_database.get(); }
};
