#pragma once
// A prepared query on one table: a condition and a sort list, parsed once and compiled on
// demand, with room for the selected record indices. The contract list box, the chat box and
// the plots own cursors; they are neither stored nor copied with their owners (the owners make
// them anew from the texts).

#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/objects/EEXObject.h"
#include "core/containers/NumberArrays.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCalcExpression;
class CMultiVarTable;
class CPrecompiledBooleanExpression;
class CPrecompiledRealExpression;

class CVarTableCursor : public EEXObject {
public:
    // One key of a sort list: the key's expression text and its direction (+1 ascending, -1
    // descending).
    struct SortKey {
        std::string text;
        int32_t direction;
    };

    CVarTableCursor(const std::string& tableName, const std::string& conditionText,
                    const std::string& sortListText);
    CVarTableCursor(const CVarTableCursor&) = delete;
    CVarTableCursor& operator=(const CVarTableCursor&) = delete;
    ~CVarTableCursor() override;

    // A new cursor over the same table, condition and sort list, neither prepared nor
    // compiled.
    CVarTableCursor* Clone() const override;

    // Parses the condition and the sort list once; false when one of them does not parse (the
    // parser has shown why). A blank condition is no condition: every record is selected.
    bool Prepare();
    // Compiles the condition and the sort keys once in the table set, until FreeCompiled: on
    // a level of the cursor's table pushed at record 0 above the current levels, which is
    // removed again. The table that level stands on is bound (PrecompiledBinding.h). A cursor
    // without condition gets the constant-true form; one that does not prepare gets no
    // condition and selects nothing.
    virtual void Compile(CMultiVarTable& tables);
    // Drops the compiled forms and the prepared state, so that the next Prepare parses again.
    virtual void FreeCompiled();
    // Fills the selection with the records of the table that the compiled condition accepts,
    // ordered by the compiled sort keys in list order (each ascending or descending, reals
    // compared with not-a-number after every number in both directions, equal keys in record
    // order), and puts the position on the first. Compiles first when not compiled, and again
    // when the set has another number of levels than when compiling. Each record is visited
    // on a level of the table pushed above the current levels. False, with an empty
    // selection, when the cursor does not prepare, the table does not exist, or the table was
    // replaced or reshaped since compiling (the compiled-code error is then shown, once per
    // generation of the set).
    bool Select(CMultiVarTable& tables);
    // Checks the condition and the sort keys on the first record of the table: false when they
    // do not parse or the set has no such table (no message), true for a table without
    // records; a failing condition shows "Error in condition".
    bool Check(CMultiVarTable& tables);
    // Declares the variables of the condition and the sort keys in collector, on the first
    // record of the table.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source);
    // FreeCompiled, Prepare, empties the selection and keeps the table's record count.
    void Reset(int32_t recordCount);

    // Splits a sort list into its keys: items separated by ";", blanks trimmed around each,
    // a leading "+" or "-" (and the blanks after it) giving the direction. A trailing ";" is
    // allowed; an empty item makes the whole list invalid (false).
    static bool SplitSortList(const std::string& sortListText, std::vector<SortKey>& keys);

    const std::string& GetTableName() const { return m_tableName; }
    const std::string& GetConditionText() const { return m_conditionText; }
    const std::string& GetSortListText() const { return m_sortListText; }
    bool HasSortList() const { return m_sortFlag != 0; }
    bool IsPrepared() const { return m_prepared != 0; }
    bool IsCompiled() const { return m_compiled != 0; }
    // The parsed condition (null when there is none) and sort keys, owned by the cursor.
    const CCalcExpression* GetCondition() const { return m_condition.get(); }
    int GetSortKeyCount() const { return int(m_sortExpressions.size()); }
    const CCalcExpression* GetSortExpression(int index) const;
    const CLongArray& GetSortDirections() const { return m_sortDirections; }
    // The compiled condition (null when not compiled or not prepared) and sort keys (a key
    // that has no real form is null and sorts as 0).
    const CPrecompiledBooleanExpression* GetCompiledCondition() const
    {
        return m_compiledCondition.get();
    }
    int GetCompiledSortKeyCount() const { return int(m_compiledSortExpressions.size()); }

    // The selected record indices in visiting order, and the position of a cursor level in
    // them; a cursor level visits them (CMultiVarTable::BeginTableIteration).
    CRecordSelection& GetRecordSelection() { return m_selection; }
    CLongArray& GetSelection() { return m_selection.m_records; }
    const CLongArray& GetSelection() const { return m_selection.m_records; }
    int32_t GetRecordCount() const { return m_recordCount; }
    int32_t GetPosition() const { return m_selection.m_position; }
    void SetPosition(int32_t position) { m_selection.m_position = position; }

private:
    void DeleteParsed();

    std::string m_tableName;
    int32_t m_conditionFlag = 1;
    std::string m_conditionText;
    std::unique_ptr<CCalcExpression> m_condition;
    int32_t m_sortFlag;
    std::string m_sortListText;
    std::vector<std::unique_ptr<CCalcExpression>> m_sortExpressions;
    CLongArray m_sortDirections;
    CRecordSelection m_selection;
    int32_t m_recordCount = 0;
    int32_t m_prepared = 0;
    int32_t m_compiled = 0;
    // The table that the compile level stood on (not owned), bound to that level.
    CPrecompiledBinding m_table;
    std::unique_ptr<CPrecompiledBooleanExpression> m_compiledCondition;
    std::vector<std::unique_ptr<CPrecompiledRealExpression>> m_compiledSortExpressions;
    // The number of levels below the compile level.
    int m_compiledDepth = 0;
};
