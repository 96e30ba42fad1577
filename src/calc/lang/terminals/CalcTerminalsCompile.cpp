// Compiling the terminal nodes: constants, and variables and array elements bound to their
// tables.

#include "calc/lang/terminals/CalcTerminals.h"

#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/terminals/PrecompiledArrayInfo.h"
#include "calc/lang/terminals/PrecompiledVariables.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"

#include <memory>

// The tables are not consulted, so this cannot fail: unlike the variable forms, the result is
// never null.
std::unique_ptr<CPrecompiledRealExpression> CCalcNumber::CompileReal(CMultiVarTable&) const
{
    return std::make_unique<CPrecompiledRealExpressionNumber>(m_value);
}

// The text was unescaped before it reached the node, so it goes into the constant as it stands.
std::unique_ptr<CPrecompiledStringExpression> CCalcString::CompileString(CMultiVarTable&) const
{
    return std::make_unique<CPrecompiledStringExpressionString>(m_text);
}

namespace {
// A lookup of the context stack; the set is one (CMultiVarTable derives from it).
using Resolver = bool (CVarTableContextStack::*)(const std::string&, int, CVarTable*&, int&,
                                                 int&) const;

// The variable form of the wanted kind for the variable the reference finds, or null.
template <class Form>
std::unique_ptr<Form> CompileVariable(const CCalcVar& reference, CMultiVarTable& tables,
                                      Resolver resolve)
{
    // These three are outputs of the resolver: the table, the level where the name was found, and
    // the column, which is written straight into the cell.
    CVarTable* table = nullptr;
    int contextIndex = -1;
    CPrecompiledCell cell;
    // The resolver passed in decides which variable types are accepted; nothing here checks the
    // type again. It must be a member of CVarTableContextStack, because a pointer to a member of
    // the derived set does not convert implicitly to Resolver.
    if (!(tables.*resolve)(reference.GetName(), reference.GetLevel(), table, contextIndex,
                           cell.m_column))
        return nullptr;
    // Binds at the level where the lookup ended, which can lie further out than the level the
    // reference asked for. This must follow the lookup, since table is null until then.
    cell.m_binding = tables.BindTable(table, contextIndex);
    return std::make_unique<Form>(cell);
}

// The array variable form of the wanted kind when the array's elements have an accepted type.
template <class Form>
std::unique_ptr<Form> CompileArrayVariable(const CCalcArrayVar& reference, CMultiVarTable& tables,
                                           int32_t type, int32_t otherType = kTypeNone)
{
    // The whole element is compiled, index included, before its type is known. On a type mismatch
    // the finished info is simply destroyed on return.
    std::unique_ptr<CPrecompiledArrayInfo> info = CompileArrayElement(
        tables, reference.GetName(), reference.GetIndexExpression(), reference.GetLevel());
    // Passing two types widens the match: CompileReal gives kTypeReal and kTypeInt, so an int
    // array passes while a string array yields null. The other callers leave otherType at its
    // default.
    if (!info || (info->GetElementType() != type && info->GetElementType() != otherType))
        return nullptr;
    return std::make_unique<Form>(std::move(info));
}
}  // namespace

// The result of the lookup is returned as it is, null included. There is no fallback to the base
// class here, in contrast to CCalcArrayVar.
std::unique_ptr<CPrecompiledRealExpression> CCalcVar::CompileReal(CMultiVarTable& tables) const
{
    return CompileVariable<CPrecompiledRealExpressionVariable>(
        *this, tables, &CMultiVarTable::ResolveRealVariable);
}

std::unique_ptr<CPrecompiledStringExpression> CCalcVar::CompileString(CMultiVarTable& tables) const
{
    return CompileVariable<CPrecompiledStringExpressionVariable>(
        *this, tables, &CMultiVarTable::ResolveStringVariable);
}

std::unique_ptr<CPrecompiledColorExpression> CCalcVar::CompileColor(CMultiVarTable& tables) const
{
    return CompileVariable<CPrecompiledColorExpressionVariable>(
        *this, tables, &CMultiVarTable::ResolveColorVariable);
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcVar::CompileBoolean(
    CMultiVarTable& tables) const
{
    return CompileVariable<CPrecompiledBooleanExpressionVariable>(
        *this, tables, &CMultiVarTable::ResolveBooleanVariable);
}

std::unique_ptr<CPrecompiledRealExpression> CCalcArrayVar::CompileReal(CMultiVarTable& tables) const
{
    // Null covers several cases: no such array, an array without elements, an index that does not
    // compile to a real, or another element type. All of them fall through to the base class, so a
    // failed binding here does not by itself make the result null.
    if (auto form = CompileArrayVariable<CPrecompiledRealExpressionArrayVariable>(
            *this, tables, kTypeReal, kTypeInt))
        return form;
    return CCalcExpression::CompileReal(tables);
}

std::unique_ptr<CPrecompiledStringExpression> CCalcArrayVar::CompileString(
    CMultiVarTable& tables) const
{
    if (auto form = CompileArrayVariable<CPrecompiledStringExpressionArrayVariable>(*this, tables,
                                                                                    kTypeString))
        return form;
    return CCalcExpression::CompileString(tables);
}

std::unique_ptr<CPrecompiledColorExpression> CCalcArrayVar::CompileColor(
    CMultiVarTable& tables) const
{
    if (auto form = CompileArrayVariable<CPrecompiledColorExpressionArrayVariable>(*this, tables,
                                                                                   kTypeColor))
        return form;
    return CCalcExpression::CompileColor(tables);
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcArrayVar::CompileBoolean(
    CMultiVarTable& tables) const
{
    // Only boolean elements bind directly; numbers are not taken as truth values at this point.
    if (auto form = CompileArrayVariable<CPrecompiledBooleanExpressionArrayVariable>(*this, tables,
                                                                                     kTypeBoolean))
        return form;
    return CCalcExpression::CompileBoolean(tables);
}
