#pragma once
// Compiled expressions: typed evaluators that a tree node builds once for the table set and the
// context stack in which it will run. They return a double, a text, a truth value (int 0/1) or
// a packed colour (int32 0x00BBGGRR) directly; their variables are bound to a table, a context
// index and a column (calc/tables/PrecompiledBinding.h), so evaluating needs no name lookup and,
// outside the Default forms, no CValue.
//
// Ownership: a compiled node owns its compiled children and deletes them with itself; it never
// owns a table. Compiled forms are never stored and never copied (Serialize stores nothing).
// A compiled form is evaluated only with the set it was compiled in; a form whose binding no
// longer fits the set refuses (CMultiVarTable::GetBoundTable) instead of reading stale data.
//
// Compiling returns null when a node has no form of the wanted type; a node is never built with
// a null child.

#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>

class CMultiVarTable;

class CPrecompiledExpression : public EEXObject {
    VX_DECLARE_CLASS(CPrecompiledExpression)
public:
    CPrecompiledExpression() = default;
    CPrecompiledExpression(const CPrecompiledExpression&) = delete;
    CPrecompiledExpression& operator=(const CPrecompiledExpression&) = delete;
    ~CPrecompiledExpression() override = default;

    // Stores nothing: compiled forms are never stored.
    void Serialize(CVersionArchive& ar) override;
};

class CPrecompiledRealExpression : public CPrecompiledExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpression)
public:
    // Real and int values, as a double.
    virtual double Evaluate(CMultiVarTable& tables) const = 0;
};

class CPrecompiledStringExpression : public CPrecompiledExpression {
    VX_DECLARE_CLASS(CPrecompiledStringExpression)
public:
    virtual std::string Evaluate(CMultiVarTable& tables) const = 0;
};

class CPrecompiledBooleanExpression : public CPrecompiledExpression {
    VX_DECLARE_CLASS(CPrecompiledBooleanExpression)
public:
    // 1 for true, 0 for false.
    virtual int Evaluate(CMultiVarTable& tables) const = 0;
};

class CPrecompiledColorExpression : public CPrecompiledExpression {
    VX_DECLARE_CLASS(CPrecompiledColorExpression)
public:
    // The packed colour 0x00BBGGRR.
    virtual int32_t Evaluate(CMultiVarTable& tables) const = 0;
};

// The options of an option switch, compiled in the options' type.
class CPrecompiledOptionExpression : public CPrecompiledExpression {
    VX_DECLARE_CLASS(CPrecompiledOptionExpression)
public:
    // The index of the option chosen for toFind (a compiled expression of the options' type).
    virtual int FindOption(const CPrecompiledExpression& toFind, CMultiVarTable& tables) const = 0;
};

using CPrecompiledRealPtr = std::unique_ptr<CPrecompiledRealExpression>;
using CPrecompiledStringPtr = std::unique_ptr<CPrecompiledStringExpression>;
using CPrecompiledBooleanPtr = std::unique_ptr<CPrecompiledBooleanExpression>;
using CPrecompiledColorPtr = std::unique_ptr<CPrecompiledColorExpression>;
using CPrecompiledOptionPtr = std::unique_ptr<CPrecompiledOptionExpression>;
