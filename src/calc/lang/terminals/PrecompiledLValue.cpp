/*
 * Carries out assignments to compiled targets. A simple target stores into a fixed cell after
 * asking the set for the bound table, and an array target hands each call to its array info, which
 * works out the column from the index at that moment. Both keep a change mark between stores, the
 * array target inside its info.
 */
#include "calc/lang/terminals/PrecompiledLValue.h"

#include "calc/lang/terminals/PrecompiledArrayInfo.h"
#include "calc/tables/BoundCells.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledLValue, CObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledLValueSimple, CPrecompiledLValue)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledLValueArray, CPrecompiledLValue)

CPrecompiledLValueSimple::CPrecompiledLValueSimple(const CPrecompiledBinding& binding,
                                                   std::string name, int32_t column)
    : m_name(std::move(name))
{
    m_cell.m_binding = binding;
    m_cell.m_column = column;
}

std::string CPrecompiledLValueSimple::GetName(CMultiVarTable&) const { return m_name; }

// Forwards to the non-virtual StoreReal, so callers of either one share the same cell and change
// mark.
void CPrecompiledLValueSimple::SetReal(CMultiVarTable& tables, double value) const
{
    StoreReal(tables, value);
}

template <class Value>
void CPrecompiledLValueSimple::Store(CVarTableBindings& tables, const Value& value) const
{
    // No table comes back for a stale binding, and the assignment is then dropped silently.
    if (CVarTable* table = tables.GetBoundTable(m_cell.m_binding))
        tables.StoreAndRecord(table, m_cell.m_binding.m_contextIndex, m_cell.m_column, value,
                              m_mark);
}

void CPrecompiledLValueSimple::SetString(CMultiVarTable& tables, const std::string& value) const
{
    Store(tables, CValueString(value));
}

void CPrecompiledLValueSimple::SetColor(CMultiVarTable& tables, int32_t value) const
{
    Store(tables, CValueColor(value));
}

void CPrecompiledLValueSimple::SetBoolean(CMultiVarTable& tables, int value) const
{
    // Reduces the number to a truth value first: 0 is false, and anything else, such as -1, is
    // true.
    Store(tables, CValueBoolean(value != 0));
}

// ---------------------------------------------------------------------------------------------

CPrecompiledLValueArray::CPrecompiledLValueArray(std::unique_ptr<CPrecompiledArrayInfo> info)
    : m_info(std::move(info))
{
}

// Defined here because destroying the unique_ptr needs the complete CPrecompiledArrayInfo, which
// the header only declares.
CPrecompiledLValueArray::~CPrecompiledLValueArray() = default;

// Evaluates the index separately from the setters. If the index value changes between the two
// calls, the name may belong to a different element than the one written.
std::string CPrecompiledLValueArray::GetName(CMultiVarTable& tables) const
{
    return m_info->GetElementName(tables);
}

// m_info is used without a test, as in the other methods, so the constructor must be given a
// non-null info.
void CPrecompiledLValueArray::SetReal(CMultiVarTable& tables, double value) const
{
    m_info->SetReal(tables, value);
}

void CPrecompiledLValueArray::SetString(CMultiVarTable& tables, const std::string& value) const
{
    m_info->SetString(tables, value);
}

void CPrecompiledLValueArray::SetColor(CMultiVarTable& tables, int32_t value) const
{
    m_info->SetColor(tables, value);
}

void CPrecompiledLValueArray::SetBoolean(CMultiVarTable& tables, int value) const
{
    m_info->SetBoolean(tables, value);
}

int CPrecompiledLValueArray::GetColumn(CMultiVarTable& tables) const
{
    return m_info->GetColumn(tables);
}
