#pragma once
// A compiled array element: the array's table and level, the compiled index and the array's
// bounds turned into a column rule. Reads and writes of array variables and array assignment
// targets go through it.

#include "calc/CompiledBinding.h"
#include "calc/PrecompiledExpression.h"

#include <cstdint>
#include <string>

class CMultiVarTable;

class CPrecompiledArrayInfo {
public:
    // Takes the index. binding is the array's table at its level; firstColumn and lastColumn
    // are the element columns of the minimum and the maximum index, step the array's step.
    CPrecompiledArrayInfo(std::string baseName, const CCompiledBinding& binding,
                          CPrecompiledRealPtr index, double minIndex, double step,
                          int32_t firstColumn, int32_t lastColumn, int32_t elementType);
    CPrecompiledArrayInfo(const CPrecompiledArrayInfo&) = delete;
    CPrecompiledArrayInfo& operator=(const CPrecompiledArrayInfo&) = delete;
    virtual ~CPrecompiledArrayInfo();

    // The element column of the index evaluated now: integer part of
    // (index * scale + offset + 0.5), clamped to the first .. last column.
    virtual int GetColumn(CMultiVarTable& tables) const;
    // "base[index]" with the index evaluated once more and written with NumberToString.
    virtual std::string GetElementName(CMultiVarTable& tables) const;
    // Store through the set's bound setters (type-checked by the cell), then record the change
    // of the element in the record of the level. Nothing happens for a stale binding.
    virtual void SetReal(CMultiVarTable& tables, double value) const;
    virtual void SetString(CMultiVarTable& tables, const std::string& value) const;
    virtual void SetColor(CMultiVarTable& tables, int32_t value) const;
    virtual void SetBoolean(CMultiVarTable& tables, int value) const;
    // Read the element's cell (the column prototype while the table has no record); 0 or the
    // empty text for a stale binding.
    virtual double GetReal(CMultiVarTable& tables) const;
    virtual std::string GetString(CMultiVarTable& tables) const;
    virtual int32_t GetColor(CMultiVarTable& tables) const;
    virtual int GetBoolean(CMultiVarTable& tables) const;

    const std::string& GetBaseName() const { return m_baseName; }
    CVarTable* GetTable() const { return m_binding.m_table; }
    int32_t GetContextIndex() const { return m_binding.m_contextIndex; }
    int32_t GetFirstColumn() const { return m_firstColumn; }
    int32_t GetLastColumn() const { return m_lastColumn; }
    int32_t GetElementType() const { return m_elementType; }

private:
    // The table to use now, with the element column of the current index; null when stale.
    CVarTable* Locate(CMultiVarTable& tables, int& column) const;
    // After a store: records the change of the element in the record of the level.
    void RecordStore(CMultiVarTable& tables, CVarTable& table, bool stored) const;

    std::string m_baseName;
    CCompiledBinding m_binding;
    CPrecompiledRealPtr m_index;
    double m_scale;
    double m_offset;
    int32_t m_firstColumn;
    int32_t m_lastColumn;
    int32_t m_elementType;
};
