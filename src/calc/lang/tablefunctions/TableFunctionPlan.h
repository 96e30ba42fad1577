#pragma once
// The fast forms of a compiled table function whose condition compares a column of the iterated
// table with something that does not depend on the iterated record ("Seller == 3",
// "Price < :limit", or same(Group), which compares Group with its value one level out), or is
// a conjunction of such comparisons ("Progress == 1 & TreatmentNumber == -1"), and whose value
// is a column of that table, a number, a variable of an outer level or absent (count):
// - the fused loop: one pass over the table's cells, without a context level and without
//   evaluating compiled nodes per record; a conjunction's further comparisons look only at the
//   records the ones before them selected;
// - the group index, for an equality with a variable (what same() compiles to): the result of
//   every group of records with equal keys, computed in one pass and kept while the key and the
//   value column are unchanged (their column versions). A stage program that evaluates the
//   function for every record of a table of n records so costs O(n) in all, not O(n^2). The
//   index is built at the second evaluation that finds the columns unchanged: a function
//   evaluated once pays one pass, not the building of an index.
// Both give exactly what the plain evaluation gives: the selected records in record order, their
// values added in that order (so every sum is the same to the last bit), an outer value read
// only when there is a record to compare it with, a value read only for a selected record.
//
// A plan applies only while its assumptions hold when the function runs: the designation is the
// current table or a named one (no cursor, no iterator) that the set has under exactly that name,
// and it is the table that the condition's column (and the value's column) were bound to, at the
// level the function opens, with the bindings current. Otherwise the function iterates as usual.

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/terminals/PrecompiledVariables.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMultiVarTable;
class CVarTable;
class CVarTableContextStack;
class CVarTableExpression;

class CColumnConditionPlan {
public:
    // A plan for the compiled condition and value (value null: no value), compiled inside the
    // function's level at context index level; null when they have no fast form. The plan
    // reads through some of their nodes: they must live as long as the plan.
    static std::unique_ptr<CColumnConditionPlan> Make(
        const CPrecompiledBooleanExpression* condition, const CPrecompiledRealExpression* value,
        int level);

    // The aggregate (TableStatistics.h) of the values at the selected records of the
    // designation into result; false, with nothing evaluated, when the plan does not apply now.
    template <class TAggregate>
    bool Evaluate(const CVarTableExpression& designation, CMultiVarTable& tables,
                  double& result) const;

private:
    // An operand that does not depend on the iterated record.
    struct Invariant {
        const CPrecompiledRealExpression* m_expression = nullptr;  // null: the number
        double m_number = 0;
        double Evaluate(CMultiVarTable& tables) const;
    };
    enum class ValueKind { kNone, kColumn, kInvariant };

    // Numbers to group numbers (0, 1, ... in order of first appearance): an open-addressing
    // hash on the bits of the number (-0 taken as 0; not-a-number is never a key).
    class NumberGroups {
    public:
        void Clear(size_t expectedKeys);
        int FindOrAdd(double key);
        int Find(double key) const;
        int GetCount() const { return m_count; }

    private:
        size_t SlotOf(uint64_t bits) const;
        std::vector<uint64_t> m_keys;
        std::vector<int32_t> m_groups;  // -1: empty slot
        size_t m_mask = 0;
        int m_shift = 63;
        int m_count = 0;
    };

    // The group results, kept with what they were computed from.
    struct GroupIndex {
        const CVarTable* m_table = nullptr;
        uint64_t m_generation = 0;
        int m_records = -1;
        uint64_t m_keyVersion = 0;
        uint64_t m_valueVersion = 0;
        // Whether the results are there; without them, the state saw the columns once.
        bool m_built = false;
        NumberGroups m_groups;
        std::vector<double> m_results;  // by group
        // The result over no record.
        double m_none = 0;
    };

    CColumnConditionPlan() = default;
    // The table the function's level would stand on, when the plan applies to it now (a
    // lookup of names and levels only).
    CVarTable* FindTable(const CVarTableExpression& designation,
                         const CVarTableContextStack& tables) const;
    template <class TAggregate>
    double Scan(const CVarTable& table, double key, CMultiVarTable& tables) const;
    template <class TAggregate>
    double Indexed(const CVarTable& table, double key, CMultiVarTable& tables) const;
    template <class TAggregate>
    void BuildIndex(const CVarTable& table, CMultiVarTable& tables) const;

    // The table FindTable found last, with what it relied on: the binding epoch, the set and,
    // for the current table, the level the function stands in.
    struct FoundTable {
        uint64_t m_epoch = 0;
        uint64_t m_setGeneration = 0;
        uint64_t m_levelStamp = 0;
        CVarTable* m_table = nullptr;
    };

    // A comparison of the condition: column key compared by code (EComparison) with other.
    struct Term {
        int32_t code = kCompareEqual;
        CPrecompiledCell key;
        Invariant other;
    };
    // The comparisons of a conjunction that the fused loop takes.
    static constexpr size_t kMaxTerms = 8;

    int m_level = -1;
    // The condition: column m_key compared by m_code with m_other, and, for a conjunction, the
    // further comparisons in the order the condition evaluates them (the group index serves a
    // condition of one comparison only).
    int32_t m_code = kCompareEqual;
    CPrecompiledCell m_key;
    Invariant m_other;
    std::vector<Term> m_more;
    ValueKind m_valueKind = ValueKind::kNone;
    CPrecompiledCell m_value;
    Invariant m_invariantValue;
    mutable GroupIndex m_index;
    mutable FoundTable m_found;
};
