#pragma once
// Compiled assignment targets: a simple variable bound to its table, level and column, or an
// array element. The setters store at once (compiled stores do not look at trial mode) and
// record the change unless the record is new. The type of the cell decides: a value that does
// not fit is refused with the cell's message and not stored.

#include "calc/tables/BoundCells.h"
#include "calc/tables/PrecompiledBinding.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <string>

class CMultiVarTable;
class CPrecompiledArrayInfo;
class CVarTableBindings;

class CPrecompiledLValue : public CObject {
    VX_DECLARE_CLASS(CPrecompiledLValue)
public:
    CPrecompiledLValue() = default;
    CPrecompiledLValue(const CPrecompiledLValue&) = delete;
    CPrecompiledLValue& operator=(const CPrecompiledLValue&) = delete;
    ~CPrecompiledLValue() override = default;

    // The name of the variable written (for an array element: "base[index]" of the index now).
    virtual std::string GetName(CMultiVarTable& tables) const = 0;
    virtual void SetReal(CMultiVarTable& tables, double value) const = 0;
    virtual void SetString(CMultiVarTable& tables, const std::string& value) const = 0;
    virtual void SetColor(CMultiVarTable& tables, int32_t value) const = 0;
    virtual void SetBoolean(CMultiVarTable& tables, int value) const = 0;
};

class CPrecompiledLValueSimple final : public CPrecompiledLValue {
    VX_DECLARE_CLASS(CPrecompiledLValueSimple)
public:
    CPrecompiledLValueSimple(const CPrecompiledBinding& binding, std::string name, int32_t column);

    std::string GetName(CMultiVarTable& tables) const override;
    void SetReal(CMultiVarTable& tables, double value) const override;
    void SetString(CMultiVarTable& tables, const std::string& value) const override;
    void SetColor(CMultiVarTable& tables, int32_t value) const override;
    void SetBoolean(CMultiVarTable& tables, int value) const override;
    // SetReal, for callers that know the target's class (a compiled store needs only the
    // set's bindings).
    void StoreReal(CVarTableBindings& tables, double value) const
    {
        StoreBoundReal(tables, m_cell, value, m_mark);
    }

    const CPrecompiledCell& GetCell() const { return m_cell; }
    CVarTable* GetTable() const { return m_cell.m_binding.m_table; }
    int32_t GetContextIndex() const { return m_cell.m_binding.m_contextIndex; }
    int32_t GetColumn() const { return m_cell.m_column; }

private:
    template <class Value>
    void Store(CVarTableBindings& tables, const Value& value) const;

    CPrecompiledCell m_cell;
    std::string m_name;
    mutable CChangeMark m_mark;
};

class CPrecompiledLValueArray : public CPrecompiledLValue {
    VX_DECLARE_CLASS(CPrecompiledLValueArray)
public:
    // Takes the array info.
    explicit CPrecompiledLValueArray(std::unique_ptr<CPrecompiledArrayInfo> info);
    ~CPrecompiledLValueArray() override;

    std::string GetName(CMultiVarTable& tables) const override;
    void SetReal(CMultiVarTable& tables, double value) const override;
    void SetString(CMultiVarTable& tables, const std::string& value) const override;
    void SetColor(CMultiVarTable& tables, int32_t value) const override;
    void SetBoolean(CMultiVarTable& tables, int value) const override;
    // The element column of the index now.
    virtual int GetColumn(CMultiVarTable& tables) const;

    const CPrecompiledArrayInfo& GetArrayInfo() const { return *m_info; }

private:
    std::unique_ptr<CPrecompiledArrayInfo> m_info;
};
