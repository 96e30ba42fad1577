#pragma once
// A compiled array element: the array's table and level, the compiled index and the array's
// bounds turned into a column rule. Reads and writes of array variables and array assignment
// targets go through it.

#include "calc/lang/PrecompiledExpression.h"
#include "calc/tables/ChangeInfo.h"
#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarArrayInfo.h"

#include <cstdint>
#include <memory>
#include <string>

class CCalcExpression;
class CMultiVarTable;

class CPrecompiledArrayInfo {
public:
    // Takes the index. binding is the array's table at its level; minIndex, maxIndex and
    // step the array's bounds; firstColumn and lastColumn the element columns of the minimum
    // and the maximum index; elementType the type of the first element.
    CPrecompiledArrayInfo(std::string baseName, const CPrecompiledBinding& binding,
                          CPrecompiledRealPtr index, double minIndex, double maxIndex, double step,
                          int32_t firstColumn, int32_t lastColumn, int32_t elementType);
    CPrecompiledArrayInfo(const CPrecompiledArrayInfo&) = delete;
    CPrecompiledArrayInfo& operator=(const CPrecompiledArrayInfo&) = delete;
    virtual ~CPrecompiledArrayInfo();

    // The element column of the index evaluated now, by the table's own element rule (the
    // nearest element, an index outside the bounds taking the first or the last element);
    // -1 for an index that is not a number or a stale binding.
    virtual int GetColumn(CMultiVarTable& tables) const;
    // The name of the element of the index evaluated now ("x[2]" for the index 2.2 of an
    // array with step 1, "x[10]" beyond a maximum of 10); empty where GetColumn gives -1.
    virtual std::string GetElementName(CMultiVarTable& tables) const;
    // Each setter evaluates the index once, stores through the set's bound store
    // (type-checked by the cell) and records the change under the name of the element
    // written. Nothing happens for an index that is not a number or a stale binding.
    virtual void SetReal(CMultiVarTable& tables, double value) const;
    virtual void SetString(CMultiVarTable& tables, const std::string& value) const;
    virtual void SetColor(CMultiVarTable& tables, int32_t value) const;
    virtual void SetBoolean(CMultiVarTable& tables, int value) const;
    // Read the element's cell (the column prototype while the table has no record); 0 or the
    // empty text for an index that is not a number or a stale binding.
    virtual double GetReal(CMultiVarTable& tables) const;
    virtual std::string GetString(CMultiVarTable& tables) const;
    virtual int32_t GetColor(CMultiVarTable& tables) const;
    virtual int GetBoolean(CMultiVarTable& tables) const;

    const std::string& GetBaseName() const { return m_bounds.m_baseName; }
    CVarTable* GetTable() const { return m_binding.m_table; }
    int32_t GetContextIndex() const { return m_binding.m_contextIndex; }
    int32_t GetFirstColumn() const { return m_firstColumn; }
    int32_t GetLastColumn() const { return m_lastColumn; }
    int32_t GetElementType() const { return m_elementType; }

private:
    // The table to use now, with the element column of the index evaluated now; null when
    // there is no element to use.
    CVarTable* Locate(CMultiVarTable& tables, int& column) const;
    template <class Value, class Payload>
    void Store(CMultiVarTable& tables, Payload value) const;

    // The array as the table defines it: the element rule is the table's.
    CVarArrayInfo m_bounds;
    CPrecompiledBinding m_binding;
    CPrecompiledRealPtr m_index;
    int32_t m_firstColumn;
    int32_t m_lastColumn;
    int32_t m_elementType;
    // Where the element stored last recorded its change.
    mutable CChangeMark m_mark;
};

// Compiles the array element of the given index expression: the first table that defines the
// array from the level outward (while autoscope is on; -1 looks at the outermost level only),
// bound at that level. Null when no table defines it, the array has no elements or the index
// does not compile to a real.
std::unique_ptr<CPrecompiledArrayInfo> CompileArrayElement(CMultiVarTable& tables,
                                                           const std::string& arrayName,
                                                           const CCalcExpression* index, int level);
