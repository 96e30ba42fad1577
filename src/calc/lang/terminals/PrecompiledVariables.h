#pragma once
// Compiled variables and array elements. A Variable form reads the cell at (table, context
// index, column) found when compiling; the record is the one the level at that context index
// stands on when evaluating, so moving the level reads another record without recompiling.
// While the table has no records the column prototype is read. A binding that no longer fits
// the set gives 0, the empty text, false or black (CMultiVarTable::GetBoundTable).

#include "calc/lang/PrecompiledExpression.h"
#include "calc/tables/PrecompiledBinding.h"

#include <cstdint>
#include <memory>
#include <string>

class CPrecompiledArrayInfo;
class CVarTable;

// Real and int cells as a double.
class CPrecompiledRealExpressionVariable : public CPrecompiledRealExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionVariable)
public:
    explicit CPrecompiledRealExpressionVariable(const CPrecompiledCell& cell) : m_cell(cell) {}
    double Evaluate(CMultiVarTable& tables) const override;
    const CPrecompiledCell& GetCell() const { return m_cell; }

private:
    CPrecompiledCell m_cell;
};

class CPrecompiledStringExpressionVariable : public CPrecompiledStringExpression {
    VX_DECLARE_CLASS(CPrecompiledStringExpressionVariable)
public:
    explicit CPrecompiledStringExpressionVariable(const CPrecompiledCell& cell) : m_cell(cell) {}
    std::string Evaluate(CMultiVarTable& tables) const override;
    const CPrecompiledCell& GetCell() const { return m_cell; }

private:
    CPrecompiledCell m_cell;
};

class CPrecompiledBooleanExpressionVariable : public CPrecompiledBooleanExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpressionVariable)
public:
    explicit CPrecompiledBooleanExpressionVariable(const CPrecompiledCell& cell) : m_cell(cell) {}
    int Evaluate(CMultiVarTable& tables) const override;
    const CPrecompiledCell& GetCell() const { return m_cell; }

private:
    CPrecompiledCell m_cell;
};

class CPrecompiledColorExpressionVariable : public CPrecompiledColorExpression {
    VX_DECLARE_CLASS(CPrecompiledColorExpressionVariable)
public:
    explicit CPrecompiledColorExpressionVariable(const CPrecompiledCell& cell) : m_cell(cell) {}
    int32_t Evaluate(CMultiVarTable& tables) const override;
    const CPrecompiledCell& GetCell() const { return m_cell; }

private:
    CPrecompiledCell m_cell;
};

// Array elements: each takes the array info and reads through it.
class CPrecompiledRealExpressionArrayVariable : public CPrecompiledRealExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionArrayVariable)
public:
    explicit CPrecompiledRealExpressionArrayVariable(std::unique_ptr<CPrecompiledArrayInfo> info);
    ~CPrecompiledRealExpressionArrayVariable() override;
    double Evaluate(CMultiVarTable& tables) const override;

private:
    std::unique_ptr<CPrecompiledArrayInfo> m_info;
};

class CPrecompiledStringExpressionArrayVariable : public CPrecompiledStringExpression {
    VX_DECLARE_CLASS(CPrecompiledStringExpressionArrayVariable)
public:
    explicit CPrecompiledStringExpressionArrayVariable(std::unique_ptr<CPrecompiledArrayInfo> info);
    ~CPrecompiledStringExpressionArrayVariable() override;
    std::string Evaluate(CMultiVarTable& tables) const override;

private:
    std::unique_ptr<CPrecompiledArrayInfo> m_info;
};

class CPrecompiledBooleanExpressionArrayVariable : public CPrecompiledBooleanExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpressionArrayVariable)
public:
    explicit CPrecompiledBooleanExpressionArrayVariable(
        std::unique_ptr<CPrecompiledArrayInfo> info);
    ~CPrecompiledBooleanExpressionArrayVariable() override;
    int Evaluate(CMultiVarTable& tables) const override;

private:
    std::unique_ptr<CPrecompiledArrayInfo> m_info;
};

class CPrecompiledColorExpressionArrayVariable : public CPrecompiledColorExpression {
    VX_DECLARE_CLASS(CPrecompiledColorExpressionArrayVariable)
public:
    explicit CPrecompiledColorExpressionArrayVariable(std::unique_ptr<CPrecompiledArrayInfo> info);
    ~CPrecompiledColorExpressionArrayVariable() override;
    int32_t Evaluate(CMultiVarTable& tables) const override;

private:
    std::unique_ptr<CPrecompiledArrayInfo> m_info;
};
