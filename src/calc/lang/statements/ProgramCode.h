#pragma once
// The register code of a compiled program: its runs of assignments of numbers to variables,
// compiled once more from their compiled forms into a flat list of operations, so that a run of
// the program (for every record of its table, on the thread that serves every client) computes
// them without a call per node and reads and writes its variables' cells directly.
//
// A segment is a run of statements in a row that each assign a number to a simple variable of a
// real column, through an expression of numbers, variables of numbers, + - * /, the pure number
// functions, comparisons of numbers, not, and, or and if(). Every other statement (and every
// statement with another node: a text, a table function, a random number, an array element)
// is a step of its own, run by its compiled form as before. Its operations work on an
// accumulator and a file of number registers (ProgramCode.cpp); a variable that the segment read
// or wrote before is taken from the register that holds its value. The expressions of a segment
// are pure (they read cells and compute), so that an if() whose branches are cheap may compute
// both and choose, and the right operand of and/or is computed when the left one decides: the
// values are those of the compiled forms, which compute one branch, bit for bit.
//
// The code is self-contained: its cells (binding and column) and the change marks of its
// stores are its own copies, found again when they no longer hold; it keeps no pointer into the
// compiled nodes it was made from. It stands for the program's statements as they were when it
// was made: Fits tells whether they still are (the same statements, and no compiled assignment
// released or deleted anywhere since, CStatementAssignment::GetCompiledFormChanges).
//
// Running a segment (Execute): when the program's bound run is active and its key is the one the
// segment found its cells in (all of them taken into the run, CMultiVarTable::
// TakeIntoBoundRunUnread), the segment's operations run on the cells at the levels' records:
// the same cells read and written in the same order, each write counted by its table as a
// compiled store counts it, and then the changes recorded in the order of the stores (nothing
// outside the segment runs between its operations, so nothing can see the records before).
// Otherwise (no bound run, a run under a new key whose cells are not all taken in, a binding
// that no longer fits) the segment's statements run by their compiled forms, which read, store
// and report as they always do.
//
// Not thread-safe: one program runs on one thread at a time, as its bound run requires.

#include <cstdint>
#include <memory>
#include <vector>

class CBoundRunScope;
class CCalcProgram;
class EEXObject;
class CMultiVarTable;

class CProgramCode {
public:
    // The code of the program's statements as they are compiled now.
    explicit CProgramCode(const CCalcProgram& program);
    ~CProgramCode();
    CProgramCode(const CProgramCode&) = delete;
    CProgramCode& operator=(const CProgramCode&) = delete;

    // Whether the code still stands for the program's statements (see above).
    bool Fits(const CCalcProgram& program) const;
    // Runs every statement of the program in order, as CCalcProgram::ExecuteCompiled does in
    // its bound run (resumed before each step).
    void Execute(const CCalcProgram& program, CMultiVarTable& tables, CBoundRunScope& run) const;

    // The statements that segments hold (the others run as steps of their own).
    int GetSegmentStatementCount() const;
    // How many times a segment ran its operations since the code was made.
    uint64_t GetCodeRuns() const { return m_codeRuns; }

    // Public as a name only, for the builder of ProgramCode.cpp.
    struct Segment;

private:
    // A segment, or the single statement at first when segment is null.
    struct Step {
        int first = 0;
        int end = 0;
        std::unique_ptr<Segment> segment;
    };

    std::vector<Step> m_steps;
    // What Fits compares: the program's statements and the count of compiled forms released.
    std::vector<const EEXObject*> m_statements;
    uint64_t m_compiledFormChanges = 0;
    mutable uint64_t m_codeRuns = 0;
};
