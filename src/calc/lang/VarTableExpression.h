#pragma once
// A table designation of the language: the table that a do, a new or a table function works
// on (the current table or a named one), or the iterator of a for loop or of an array
// declaration (a loop variable with its bounds). The parser builds designations; statements
// and table functions own them; the table set turns them into context levels.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/objects/EEXObject.h"

#include <cstdint>
#include <memory>
#include <string>

class CCalcExpression;
class CCalcVar;
class CMultiVarTable;
class CPrecompiledLValueSimple;
class CPrecompiledRealExpression;
class CPrecompiledRealExpressionVariable;

// The kinds of designations are those of the context levels they open (kCursorTable only
// context levels use).
class CVarTableExpression : public EEXObject, public CContextLevelKinds {
    VX_DECLARE_CLASS(CVarTableExpression)
public:
    // First int32 of the stored form. Negative, so that it can never be mistaken for what
    // follows a designation record written without fields (a program's statement count, a
    // record tag byte 0 or 1).
    static constexpr int32_t kStoredFormMarker = -2;

    // The loop variable of an iterator given by its name (array declarations).
    struct LoopVariable {
        std::string name;
    };

    // The current table, without source location.
    CVarTableExpression();
    // The current table.
    explicit CVarTableExpression(int32_t line);
    // A named table: the name-only form (standard tables of the session) has no source
    // location; the parser's form gives the line and the first and last column of the name.
    explicit CVarTableExpression(const std::string& tableName, int32_t line = -1,
                                 int32_t firstColumn = -1, int32_t lastColumn = -1);

    // Iterators take ownership of every expression passed. Without bounds: 1 to the number
    // of subjects. With the upper bound only: from and step are new numbers 1 on the given
    // line; with lower and upper bound the step is a new number 1.
    CVarTableExpression(const LoopVariable& variable, int32_t line);
    CVarTableExpression(const LoopVariable& variable, CCalcExpression* to, int32_t line);
    CVarTableExpression(const LoopVariable& variable, CCalcExpression* from, CCalcExpression* to,
                        int32_t line);
    CVarTableExpression(const LoopVariable& variable, CCalcExpression* from, CCalcExpression* to,
                        CCalcExpression* step, int32_t line);
    // The same with the loop variable given as a variable reference (for loops); its name is
    // copied into the designation's name.
    CVarTableExpression(CCalcVar* variable, int32_t line);
    CVarTableExpression(CCalcVar* variable, CCalcExpression* to, int32_t line);
    CVarTableExpression(CCalcVar* variable, CCalcExpression* from, CCalcExpression* to,
                        int32_t line);
    CVarTableExpression(CCalcVar* variable, CCalcExpression* from, CCalcExpression* to,
                        CCalcExpression* step, int32_t line);

    // Kind, name and source location copied; bounds and variable reference cloned; nothing
    // compiled.
    CVarTableExpression(const CVarTableExpression& source);
    CVarTableExpression& operator=(const CVarTableExpression&) = delete;
    ~CVarTableExpression() override;

    CVarTableExpression* Clone() const override;
    bool IsTreeNode() const override { return true; }

    // The stored form: the marker, int32 kind, the name as an archive string, the object
    // records of from, to, step and the variable reference (null records where absent), then
    // int32 line, first column and last column. Compiled forms are never stored. A stream
    // without the marker, a kind outside 0..4 or a variable reference that is not one is
    // refused.
    void Serialize(CVersionArchive& ar) override;

    int32_t GetKind() const { return m_kind; }
    // The table name (kinds 0 and 1) or the loop variable's name (kinds 3 and 4).
    const std::string& GetTableName() const { return m_name; }
    bool IsNamedTable() const { return m_kind == kNamedTable; }
    bool IsIterator() const { return m_kind == kSubjectIterator || m_kind == kRangeIterator; }
    // Line, first column and last column of a table name in the program text (-1 when absent).
    void GetSourceLocation(int32_t& line, int32_t& firstColumn, int32_t& lastColumn) const;
    int32_t GetLine() const { return m_line; }

    // The bounds and the loop variable, still owned by the designation (null when absent).
    const CCalcExpression* GetFrom() const { return m_from.get(); }
    const CCalcExpression* GetTo() const { return m_to.get(); }
    const CCalcExpression* GetStep() const { return m_step.get(); }
    const CCalcVar* GetVariable() const { return m_variable.get(); }

    // Checks the designation in the table set: a named table (or a cursor's) exists, and each
    // bound that is present passes its own check and is a number. Shows a message (on the
    // designation's line) and returns false on the first error.
    bool Check(CMultiVarTable& tables) const;
    // Compiles the loop variable and the bounds once, until FreeCompiled: the loop variable,
    // when it resolves to a real or int variable, as an assignment target and a read; the
    // subject iterator's bounds as the constants 1, the set's number of subjects and 1; the
    // range iterator's bounds, each where present, as real expressions.
    void Compile(CMultiVarTable& tables);
    void FreeCompiled();
    bool IsCompiled() const { return m_compiled != 0; }
    // The compiled parts, owned by the designation (null where absent or not compiled).
    const CPrecompiledLValueSimple* GetCompiledTarget() const { return m_compiledTarget.get(); }
    const CPrecompiledRealExpressionVariable* GetCompiledValue() const
    {
        return m_compiledValue.get();
    }
    const CPrecompiledRealExpression* GetCompiledFrom() const { return m_compiledFrom.get(); }
    const CPrecompiledRealExpression* GetCompiledTo() const { return m_compiledTo.get(); }
    const CPrecompiledRealExpression* GetCompiledStep() const { return m_compiledStep.get(); }

private:
    void InitIterator(CCalcExpression* from, CCalcExpression* to, CCalcExpression* step);
    void TakeVariable(CCalcVar* variable);

    int32_t m_kind;
    std::string m_name;
    std::unique_ptr<CCalcExpression> m_from;
    std::unique_ptr<CCalcExpression> m_to;
    std::unique_ptr<CCalcExpression> m_step;
    std::unique_ptr<CCalcVar> m_variable;
    int32_t m_compiled = 0;
    std::unique_ptr<CPrecompiledLValueSimple> m_compiledTarget;
    std::unique_ptr<CPrecompiledRealExpressionVariable> m_compiledValue;
    std::unique_ptr<CPrecompiledRealExpression> m_compiledFrom;
    std::unique_ptr<CPrecompiledRealExpression> m_compiledTo;
    std::unique_ptr<CPrecompiledRealExpression> m_compiledStep;
    int32_t m_line;
    int32_t m_firstColumn;
    int32_t m_lastColumn;
};

// Where a table is expected, an iterator designation is refused: shows the message on the
// designation's line and returns false; true for every other kind.
bool CheckNotIterator(const CVarTableExpression& designation);

// Pushes the context level of the designation, standing before its first record: a level on
// the designated table (CMultiVarTable::BeginTableIteration), or for an iterator a level on a
// temporary table with one record per value of the loop variable: 1 to the set's number of
// subjects, or from, to and step evaluated in the current context (in check mode one record
// with 0). An iterator that cannot run (a step that is not a positive number, bounds that are
// not numbers, more than 1048576 values) shows a message on the designation's line and gets
// no records.
void BeginIteration(CMultiVarTable& tables, const CVarTableExpression& designation);

// One run over the records of a designation: the constructor begins the iteration, Next moves
// to the next record, and the level is removed at the end of the records or, when the run is
// left early (also by an exception), when the scope ends. A designation of the current table
// on an empty stack has no level and no records.
class CVarTableIteration {
public:
    CVarTableIteration(CMultiVarTable& tables, const CVarTableExpression& designation);
    ~CVarTableIteration()
    {
        if (m_active)
            m_tables.EndIteration();
    }
    CVarTableIteration(const CVarTableIteration&) = delete;
    CVarTableIteration& operator=(const CVarTableIteration&) = delete;

    // Moves the level to the next record: false (and the level removed) when there is none.
    bool Next()
    {
        m_active = m_active && m_tables.NextIteration();
        return m_active;
    }

private:
    CMultiVarTable& m_tables;
    bool m_active = false;
};
