#pragma once
// The node of the table functions: an aggregate over the records of one table, with an
// optional condition that selects the records and up to two value arguments evaluated at each
// selected record.

#include "calc/CalcExpression.h"

#include <cstdint>
#include <memory>
#include <string>

class CVarTableExpression;

// Codes: 0 count, 1 average, 2 stddev, 3 sum, 4 product, 5 minimum, 6 maximum, 7 median,
// 8 find, 9 regressionslope, 10 pearsoncorr, 11 spearmancorr.
class CCalcGFun : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcGFun)
public:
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

    // The call with the expressions that are present, condition first ("sum(same(Group),
    // Profit)"), after "name." when the call names its table.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcGFun(const CCalcGFun& source);

private:
    int32_t m_code;
    std::unique_ptr<CVarTableExpression> m_designation;
    std::unique_ptr<CCalcExpression> m_condition;
    std::unique_ptr<CCalcExpression> m_argument1;
    std::unique_ptr<CCalcExpression> m_argument2;
    // 0 until the result type has been computed.
    int32_t m_resultType;
};
