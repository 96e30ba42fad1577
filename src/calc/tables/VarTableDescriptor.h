#pragma once
// One context level of a table set: the kind of level and the name of its table, with the table
// found by that name cached for the next lookups.

#include "calc/lang/VarTableExpression.h"
#include "core/EEXObject.h"

#include <cstdint>
#include <string>

class CMultiVarTable;
class CVarTable;
class CVarTableCursor;

class CVarTableDescriptor : public EEXObject {
    VX_DECLARE_CLASS(CVarTableDescriptor)
public:
    // The kinds of context levels are those of the designations that open them:
    // CVarTableExpression::kCurrentTable (by the enclosing level's table name), kNamedTable,
    // kCursorTable (the selected records of a cursor on the named table), and the temporary
    // iterator tables kSubjectIterator and kRangeIterator.
    using Kind = CVarTableExpression::Kind;

    CVarTableDescriptor() = default;
    CVarTableDescriptor(int32_t kind, std::string tableName)
        : m_kind(kind), m_tableName(std::move(tableName))
    {
    }

    int32_t GetKind() const { return m_kind; }
    bool IsIterator() const
    {
        return m_kind == CVarTableExpression::kSubjectIterator ||
               m_kind == CVarTableExpression::kRangeIterator;
    }
    const std::string& GetTableName() const { return m_tableName; }

    // The cursor of a cursor level (not owned; null when none was given).
    CVarTableCursor* GetCursor() const { return m_cursor; }
    void SetCursor(CVarTableCursor* cursor) { m_cursor = cursor; }

    // The cached table, or the set's table of the name (cached when found under exactly that
    // name); when there is none and the name begins with "OLD", the table named by the rest of
    // the name (not cached, so the "OLD" table is found once it exists). Null when neither
    // exists.
    CVarTable* GetTable(const CMultiVarTable& tables) const
    {
        return m_table ? m_table : LookUpTable(tables);
    }
    // Drops the cached table (the set calls it when the table leaves the set).
    void ForgetTable() const { m_table = nullptr; }
    bool HasCachedTable(const CVarTable* table) const { return m_table == table; }

    // Kind and name anew, no cursor, no cached table: the set uses the descriptors of removed
    // levels again for new ones.
    void Reset(int32_t kind, const std::string& tableName)
    {
        m_kind = kind;
        m_tableName = tableName;
        m_cursor = nullptr;
        m_table = nullptr;
    }

    // Kind and name; no cursor, no cached table.
    CVarTableDescriptor* Clone() const override;
    // int32 kind, then the table name as archive string. Loading drops the cursor and the
    // cached table; a kind outside 0..4 is refused (CArchiveException, bad schema).
    void Serialize(CVersionArchive& ar) override;

private:
    // GetTable without a cached table.
    CVarTable* LookUpTable(const CMultiVarTable& tables) const;

    int32_t m_kind = CVarTableExpression::kNamedTable;
    std::string m_tableName;
    CVarTableCursor* m_cursor = nullptr;
    mutable CVarTable* m_table = nullptr;
};
