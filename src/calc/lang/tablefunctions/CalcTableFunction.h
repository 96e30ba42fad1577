#pragma once
// The node of the table functions: an aggregate over the records of one table, with an
// optional condition that selects the records and up to two value arguments evaluated at each
// selected record. The condition and the arguments are evaluated once per record, with that
// record as the innermost context level.

#include "calc/lang/CalcExpression.h"

#include <cstdint>
#include <memory>
#include <string>

class CAggregateMemo;
class CVarTableExpression;
class CVarTableIteration;

// Codes: 0 count, 1 average, 2 stddev, 3 sum, 4 product, 5 minimum, 6 maximum, 7 median,
// 8 find, 9 regressionslope, 10 pearsoncorr, 11 spearmancorr.
class CCalcGFun : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcGFun)
public:
    enum Code : int32_t {
        kCount = 0,
        kAverage = 1,
        kStddev = 2,
        kSum = 3,
        kProduct = 4,
        kMinimum = 5,
        kMaximum = 6,
        kMedian = 7,
        kFind = 8,
        kRegressionSlope = 9,
        kPearsonCorr = 10,
        kSpearmanCorr = 11,
    };

    CCalcGFun();
    // The call as written after the table prefix, without its table. Takes ownership of the
    // expressions; any of them may be null (count has no value, only regressionslope and the
    // correlations a second one).
    CCalcGFun(int32_t line, int32_t code, CCalcExpression* condition, CCalcExpression* argument1,
              CCalcExpression* argument2);
    // The call given its table: takes ownership of designation, moves the code and the
    // expressions of call into the new node and deletes call.
    CCalcGFun(int32_t line, CVarTableExpression* designation, CCalcGFun* call);
    ~CCalcGFun() override;

    int32_t GetCode() const { return m_code; }
    // The table, the condition and the value arguments, still owned by the node (null when
    // absent).
    CVarTableExpression* GetDesignation() const { return m_designation.get(); }
    CCalcExpression* GetCondition() const { return m_condition.get(); }
    CCalcExpression* GetArgument1() const { return m_argument1.get(); }
    CCalcExpression* GetArgument2() const { return m_argument2.get(); }
    // The usage text of the code ("sum([b,]r)"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, the designation, condition, first and second argument as object
    // records, then the cached result type (int32). Reading replaces what the node held and
    // refuses a cached type that is not a type code.
    void Serialize(CVersionArchive& ar) override;
    // A deep copy whose result type is not yet computed.
    EEXObject* Clone() const override;

    // Real for every code but find, which gives the value of its argument at the first selected
    // record in the argument's own type; over no selected record the values are: count,
    // average, stddev, sum, median, regressionslope 0; product 1; minimum 1.7e308; maximum
    // -1.7e308; find the default value of its type. The correlations always give 0 (their
    // check refuses them). Without a designation the node works on the current table.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    // The cached result type; once computed, it stays with the node (and its stored form):
    // find's is the type of its argument inside a level of the designation, every other
    // code's real, 0 for a code outside the catalogue (not cached).
    int32_t GetType(CMultiVarTable& tables) const override;
    int32_t GetResultType(CMultiVarTable& tables) const { return GetType(tables); }
    // Refuses the correlations and iterator designations, checks the designation, then inside
    // a level of the designation the condition (boolean) and the value arguments (real or int;
    // find: its result type). Every argument is examined, each showing its own messages.
    bool Check(CMultiVarTable& tables) const override;
    // The condition's and the arguments' variables, inside a level of the designation.
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled function, built inside a level of a clone of the designation that the
    // compiled form keeps: the condition compiled as a boolean (a True form when there is none;
    // count keeps none), the values as numbers (find: in the requested type, which must be its
    // result type). count also binds the table the level stands on. median, pearsoncorr and
    // spearmancorr give the Default form; find of another type null.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledStringExpression> CompileString(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;
    std::unique_ptr<CPrecompiledBooleanExpression> CompileBoolean(
        CMultiVarTable& tables) const override;

    // The call with the expressions that are present, condition first ("sum(same(Group),
    // Profit)"), after "name." when the call names its table.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcGFun(const CCalcGFun& source);

private:
    // The node's designation, or the current table when it has none.
    const CVarTableExpression& Designation() const;
    // The aggregate of every code but find.
    double Aggregate(CMultiVarTable& tables) const;
    // The aggregate over the records that the level visits.
    double AggregateOver(CVarTableIteration& level, CMultiVarTable& tables) const;
    // The memo of the aggregate (AggregateMemo.h), made at the first evaluation; null when the
    // function has none.
    CAggregateMemo* Memo() const;
    void EvaluateFind(CMultiVarTable& tables, CValue& out) const;
    // Check of one child against the wanted type, in the current level; a child that is absent
    // but required has the wrong type.
    bool CheckChild(const CCalcExpression* child, bool required, int32_t wanted,
                    CMultiVarTable& tables) const;

    int32_t m_code;
    std::unique_ptr<CVarTableExpression> m_designation;
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CCalcExpression> m_argument1;
    std::unique_ptr<CCalcExpression> m_argument2;
    // 0 until the result type has been computed; a cache, so it may be set by the const
    // operations that compute it.
    mutable int32_t m_resultType;
    // Caches as well: the memo, and whether it was looked for.
    mutable std::unique_ptr<CAggregateMemo> m_memo;
    mutable bool m_memoMade = false;
};
