/*
 * Binds an array element once at compile time and finds the actual column anew on each access.
 * CompileArrayElement resolves the array, its bounds, its column range and its element type, and
 * packs them with the compiled index. After that, reads, writes and name queries all go through
 * Locate, which fetches the bound table, evaluates the index and turns it into a column. The
 * setters share one change mark, whichever element they write.
 */
#include "calc/lang/terminals/PrecompiledArrayInfo.h"

#include "calc/lang/CalcExpression.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

// Both column limits are inclusive. The first column also goes into m_bounds, while Locate uses
// the members for its range test.
CPrecompiledArrayInfo::CPrecompiledArrayInfo(std::string baseName,
                                             const CPrecompiledBinding& binding,
                                             CPrecompiledRealPtr index, double minIndex,
                                             double maxIndex, double step, int32_t firstColumn,
                                             int32_t lastColumn, int32_t elementType)
    : m_bounds(std::move(baseName), minIndex, maxIndex, step, firstColumn),
      m_binding(binding),
      m_index(std::move(index)),
      m_firstColumn(firstColumn),
      m_lastColumn(lastColumn),
      m_elementType(elementType)
{
}

CPrecompiledArrayInfo::~CPrecompiledArrayInfo() = default;

// The table is fetched before the index is evaluated, so a stale binding returns without running
// the index expression.
CVarTable* CPrecompiledArrayInfo::Locate(CMultiVarTable& tables, int& column) const
{
    // Set first so that every early return leaves -1 behind; GetColumn relies on this because it
    // ignores the returned table.
    column = -1;
    CVarTable* table = tables.GetBoundTable(m_binding);
    if (!table || !m_index)
        return nullptr;
    const int offset = m_bounds.GetElementOffset(m_index->Evaluate(tables));
    // A negative offset means the index gave no element. The second test keeps the column inside
    // the array: with columns 4 to 6, offset 2 gives column 6 and is accepted, while offset 3
    // would give 7 and is refused.
    if (offset < 0 || m_firstColumn + offset > m_lastColumn)
        return nullptr;
    column = m_firstColumn + offset;
    return table;
}

int CPrecompiledArrayInfo::GetColumn(CMultiVarTable& tables) const
{
    int column = -1;
    Locate(tables, column);
    return column;
}

std::string CPrecompiledArrayInfo::GetElementName(CMultiVarTable& tables) const
{
    int column = -1;
    const CVarTable* table = Locate(tables, column);
    // The name is read from the table's column, so it shows the element actually chosen and not
    // the raw index value.
    return table ? table->GetVariableName(column) : std::string();
}

// Value is the cell value class to build and Payload the plain argument type. The index is
// evaluated once, inside Locate, and the store uses the level kept in the binding.
template <class Value, class Payload>
void CPrecompiledArrayInfo::Store(CMultiVarTable& tables, Payload value) const
{
    int column = -1;
    if (CVarTable* table = Locate(tables, column))
        tables.StoreAndRecord(table, m_binding.m_contextIndex, column, Value(value), m_mark);
}

void CPrecompiledArrayInfo::SetReal(CMultiVarTable& tables, double value) const
{
    Store<CValueReal>(tables, value);
}

void CPrecompiledArrayInfo::SetString(CMultiVarTable& tables, const std::string& value) const
{
    // Payload is spelled out as a reference because deduction would make it std::string and copy
    // the text for the call.
    Store<CValueString, const std::string&>(tables, value);
}

void CPrecompiledArrayInfo::SetColor(CMultiVarTable& tables, int32_t value) const
{
    Store<CValueColor>(tables, value);
}

void CPrecompiledArrayInfo::SetBoolean(CMultiVarTable& tables, int value) const
{
    // Any nonzero number becomes true, so 5 and 1 store the same value.
    Store<CValueBoolean>(tables, value != 0);
}

double CPrecompiledArrayInfo::GetReal(CMultiVarTable& tables) const
{
    int column = -1;
    CVarTable* table = Locate(tables, column);
    return table ? tables.GetReal(table, m_binding.m_contextIndex, column) : 0.0;
}

std::string CPrecompiledArrayInfo::GetString(CMultiVarTable& tables) const
{
    int column = -1;
    CVarTable* table = Locate(tables, column);
    return table ? tables.GetString(table, m_binding.m_contextIndex, column) : std::string();
}

int32_t CPrecompiledArrayInfo::GetColor(CMultiVarTable& tables) const
{
    int column = -1;
    CVarTable* table = Locate(tables, column);
    return table ? tables.GetColor(table, m_binding.m_contextIndex, column) : 0;
}

int CPrecompiledArrayInfo::GetBoolean(CMultiVarTable& tables) const
{
    int column = -1;
    CVarTable* table = Locate(tables, column);
    // The && binds tighter than the conditional, so a null table gives 0 without a call to
    // GetBoolean.
    return table && tables.GetBoolean(table, m_binding.m_contextIndex, column) ? 1 : 0;
}

std::unique_ptr<CPrecompiledArrayInfo> CompileArrayElement(CMultiVarTable& tables,
                                                           const std::string& arrayName,
                                                           const CCalcExpression* index, int level)
{
    CVarTable* table = nullptr;
    int contextIndex = -1;
    // A missing index is refused before any lookup. On success contextIndex holds the level where
    // the array was found.
    if (!index || !tables.FindArrayContext(arrayName, level, table, contextIndex))
        return nullptr;
    double minIndex = 0, maxIndex = 0, step = 1;
    table->GetArrayBounds(arrayName, minIndex, maxIndex, step);
    // The columns of the smallest and largest index frame the array. Locate adds an offset to the
    // first one, so the elements must lie in consecutive columns: if index 0 is in column 3, index
    // 2 with step 1 is in column 5.
    const int firstColumn = table->GetArrayElementColumn(arrayName, minIndex);
    const int lastColumn = table->GetArrayElementColumn(arrayName, maxIndex);
    // An array without elements has nothing to bind.
    if (firstColumn < 0 || lastColumn < firstColumn)
        return nullptr;
    CPrecompiledRealPtr compiledIndex(index->CompileReal(tables));
    if (!compiledIndex)
        return nullptr;
    // The first element's type stands for the whole array. The test above guarantees that
    // firstColumn is not negative here.
    const int32_t elementType = table->GetColumnPrototype(firstColumn)->GetType();
    // Bounds and columns are passed as plain values, so the info keeps the layout found at compile
    // time.
    return std::make_unique<CPrecompiledArrayInfo>(arrayName, tables.BindTable(table, contextIndex),
                                                   std::move(compiledIndex), minIndex, maxIndex,
                                                   step, firstColumn, lastColumn, elementType);
}
