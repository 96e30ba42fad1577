#pragma once
// One context level of a table set: the kind of level and the name of its table, with the table
// found by that name cached for the next lookups.

#include "calc/tables/PrecompiledBinding.h"
#include "core/objects/EEXObject.h"
#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <string>

class CVarTable;
class CVarTableList;

// The kinds of context levels, stored as int32 with the levels and with the table designations
// of the language that open them (CVarTableExpression derives from this).
struct CContextLevelKinds {
    enum Kind : int32_t {
        kCurrentTable = 0,  // the enclosing level's table
        kNamedTable = 1,
        kCursorTable = 2,      // a cursor's selection of the named table's records
        kSubjectIterator = 3,  // loop variable over 1 .. number of subjects
        kRangeIterator = 4,    // loop variable from .. to with a step
    };
};

// The records that a cursor level visits: record indices in visiting order, and the level's
// position in them. The cursor that selected them owns it.
struct CRecordSelection {
    CLongArray m_records;
    int32_t m_position = 0;
};

class CVarTableDescriptor : public EEXObject, public CContextLevelKinds {
    VX_DECLARE_CLASS(CVarTableDescriptor)
public:
    CVarTableDescriptor() = default;
    CVarTableDescriptor(int32_t kind, std::string tableName)
        : m_kind(kind), m_tableName(std::move(tableName))
    {
    }

    int32_t GetKind() const { return m_kind; }
    bool IsIterator() const { return m_kind == kSubjectIterator || m_kind == kRangeIterator; }
    const std::string& GetTableName() const { return m_tableName; }

    // The selection of a cursor level (not owned; null when none was given).
    CRecordSelection* GetSelection() const { return m_selection; }
    void SetSelection(CRecordSelection* selection) { m_selection = selection; }

    // The cached table, or the set's table of the name (cached when found under exactly that
    // name); when there is none and the name begins with "OLD", the table named by the rest of
    // the name (not cached, so the "OLD" table is found once it exists). Null when neither
    // exists.
    CVarTable* GetTable(const CVarTableList& tables) const
    {
        return m_table ? m_table : LookUpTable(tables);
    }
    // Drops the cached table (the set calls it when the table leaves the set).
    void ForgetTable() const { m_table = nullptr; }
    bool HasCachedTable(const CVarTable* table) const { return m_table == table; }
    // Whether the table cached by GetTable, if any, still carries the level's name (a table is
    // renamed only with a new binding epoch, so the name is compared only once per epoch).
    bool CachedTableKeepsName() const
    {
        return !m_table || m_nameEpoch == CurrentBindingEpoch() || CompareCachedName();
    }

    // Kind and name anew, no selection, no cached table: the set uses the descriptors of
    // removed levels again for new ones.
    void Reset(int32_t kind, const std::string& tableName)
    {
        m_tableName = tableName;
        m_kind = kind;
        m_selection = nullptr;
        m_table = nullptr;
    }

    // Kind and name; no selection, no cached table.
    CVarTableDescriptor* Clone() const override;
    // int32 kind, then the table name as archive string. Loading drops the selection and the
    // cached table; a kind outside 0..4 is refused (CArchiveException, bad schema).
    void Serialize(CVersionArchive& ar) override;

private:
    // GetTable without a cached table.
    CVarTable* LookUpTable(const CVarTableList& tables) const;
    // CachedTableKeepsName with a cached table, comparing the names.
    bool CompareCachedName() const;

    int32_t m_kind = kNamedTable;
    std::string m_tableName;
    CRecordSelection* m_selection = nullptr;
    mutable CVarTable* m_table = nullptr;
    // The binding epoch in which the cached table was seen to carry the level's name.
    mutable uint64_t m_nameEpoch = 0;
};
