#pragma once
// The last result of a table function run by the tree evaluator, kept with a stamp of what it
// read, so that the function evaluated again over unchanged tables gives it without visiting
// the records again. A program that runs over n records and calls such a function at each of
// them (a launcher's preselection program counting the clients already chosen) so costs O(n)
// while the function's columns stay as they were, not O(n^2).
//
// A function has a memo only when its condition and values can read nothing but cells of the
// tables it runs over: numbers and texts, variables without a level prefix, the arithmetic and
// comparison operators, the one-argument functions but randompoisson(), if(), not, & and |, and
// table functions over the current table or a named one whose own parts follow the same rule.
// Anything else (random(), gettime(), same(), a variable of an outer level, an array element, a
// cursor or an iterator) leaves the function without a memo: it runs over its records every time.
//
// What such a function reads, and so the stamp: for its own table and for every table of a
// table function inside it, the table (its identity and structure generation), its column and
// record counts, and the change version of every column that the variables of that part name.
// Each variable must be a column of the table of its part (then it is read there, at the
// record that the part's level stands on); when one is not, it would be read further out, and
// the memo does not apply for that evaluation. Nor does it in check mode or while trial values
// are pending, which reads see. A result is used again only when every entry of the stamp is
// equal, so the function gives exactly what it computes over its records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCalcGFun;
class CMultiVarTable;
class CVarTable;

class CAggregateMemo {
public:
    // The memo of the function, or null when the function may read more than its tables' cells.
    static std::unique_ptr<CAggregateMemo> Make(const CCalcGFun& function);

    // Called with the function's own level open (its table innermost, before the first record):
    // true, with the result, when what the function reads is as it was for the result kept.
    // Otherwise the stamp of now is taken for Keep, when the memo applies now.
    bool Find(CMultiVarTable& tables, double& result);
    // The result of the evaluation after the last Find that did not find one.
    void Keep(double result);

private:
    // A part of the function read over one table: the function itself, or a table function
    // inside it.
    struct Part {
        int parent = -1;                 // the part it lies in; -1 for the function itself
        bool currentTable = true;        // over the table of the enclosing level
        std::string table;               // otherwise over this named table
        std::vector<std::string> names;  // the variables it reads (unique)
        // The columns of names, for the table, generation and column count they were found in.
        const CVarTable* foundIn = nullptr;
        uint64_t foundGeneration = 0;
        int foundColumns = -1;
        std::vector<int> columns;
    };

    CAggregateMemo() = default;
    // Adds the parts of the function and their names; false when something may read more.
    bool Collect(const CCalcGFun& function);
    // The stamp of now into out; false when the memo does not apply now.
    bool Stamp(CMultiVarTable& tables, std::vector<uint64_t>& out);

    std::vector<Part> m_parts;
    std::vector<const CVarTable*> m_tables;  // by part, while stamping
    bool m_kept = false;
    bool m_stamped = false;
    std::vector<uint64_t> m_stamp;
    std::vector<uint64_t> m_now;
    double m_result = 0;
};
