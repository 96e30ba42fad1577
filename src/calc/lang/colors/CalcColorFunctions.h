#pragma once
// The nodes of the colour vocabulary: the named colours, the functions that build and mix
// colours, and the functions that take a colour apart.

#include "calc/lang/CalcExpression.h"

#include <cstdint>
#include <memory>
#include <string>

// The named colours: 0 white, 1 black, 2 red, 3 green, 4 blue, 5 yellow, 6 cyan, 7 magenta.
class CCalcColorFunction0 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcColorFunction0)
public:
    CCalcColorFunction0();
    CCalcColorFunction0(int32_t line, int32_t code);

    int32_t GetCode() const { return m_code; }
    // The usage text of the code ("white()"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, then the code.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The packed colour of the code; black for a code outside the catalogue.
    int32_t ComputeColor() const;
    // A colour value.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    int32_t GetType(CMultiVarTable& tables) const override;
    // The compiled colour constant.
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;

    // The usage text.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcColorFunction0(const CCalcColorFunction0&) = default;

private:
    int32_t m_code;
};

// Building and mixing: 0 rgb, 1 rgb255, 2 hsl, 3 hsl255, 4 mix, 5 mixlinear (its usage text
// says "linearmix"), 6 outcolor.
class CCalcColorFunction3 : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcColorFunction3)
public:
    CCalcColorFunction3();
    // Takes ownership of the arguments. Without a third argument (mix, mixlinear and outcolor
    // written with two), the third is the number 0.5 on the call's line.
    CCalcColorFunction3(int32_t line, int32_t code, CCalcExpression* first, CCalcExpression* second,
                        CCalcExpression* third = nullptr);
    ~CCalcColorFunction3() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetFirst() const { return m_first.get(); }
    CCalcExpression* GetSecond() const { return m_second.get(); }
    CCalcExpression* GetThird() const { return m_third.get(); }
    // The usage text of the code ("rgb(r1,r2,r3)"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, then the three arguments as object records.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The colour built from the arguments (rgb, rgb255, hsl, hsl255 from three numbers; mix,
    // mixlinear, outcolor from two colours and the weight of the first); black for a code
    // outside the catalogue. An absent argument counts as 0 (as black).
    int32_t ComputeColor(CMultiVarTable& tables) const;
    // A colour value.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    int32_t GetType(CMultiVarTable& tables) const override;
    // Each argument must pass its check (the first failure ends the check); then, in order,
    // the first two must be colours (mixes) or numbers (the others) and the third a number,
    // else "Argument N of <usage> has wrong type" on the node's line.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled colour function (hsl and hsl255 both as HSL), the arguments compiled as
    // numbers or colours as the function takes them.
    std::unique_ptr<CPrecompiledColorExpression> CompileColor(
        CMultiVarTable& tables) const override;

    // "name(x, y, z)" with the name the scanner reads (code 5 prints as "mixlinear"); a
    // defaulted third argument prints as 0.5.
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcColorFunction3(const CCalcColorFunction3& source);

private:
    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_first;
    std::unique_ptr<CCalcExpression> m_second;
    std::unique_ptr<CCalcExpression> m_third;
};

// Taking a colour apart: 0-2 getred, getgreen, getblue; 3-5 gethue, getsaturation,
// getlightness; 6-11 the same scaled to 255; 12 getint; 13 getcolorcomplexity.
class CCalcValueOfColor : public CCalcExpression {
    VX_DECLARE_CLASS(CCalcValueOfColor)
public:
    CCalcValueOfColor();
    // Takes ownership of argument.
    CCalcValueOfColor(int32_t line, int32_t code, CCalcExpression* argument);
    ~CCalcValueOfColor() override;

    int32_t GetCode() const { return m_code; }
    CCalcExpression* GetArgument() const { return m_argument.get(); }
    // The usage text of the code ("getred(c)"), "unknown" outside the catalogue.
    const char* GetUsageText() const;

    // The base part, the code, then the argument as an object record.
    void Serialize(CVersionArchive& ar) override;
    EEXObject* Clone() const override;

    // The component of the evaluated colour (an absent argument counts as black); 0 for a
    // code outside the catalogue.
    double ComputeValue(CMultiVarTable& tables) const;
    // A real value.
    void Evaluate(CMultiVarTable& tables, CValue& out) const override;
    int32_t GetType(CMultiVarTable& tables) const override;
    // The argument must pass its check and be a colour, else "Argument of <usage> has wrong
    // type" on the node's line.
    bool Check(CMultiVarTable& tables) const override;
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override;
    // The compiled colour value function of the argument compiled as a colour.
    std::unique_ptr<CPrecompiledRealExpression> CompileReal(CMultiVarTable& tables) const override;

    // "name(c)".
    std::string GetText() const override;
    void Accept(CCalcExpression_visitor& visitor) override;

protected:
    CCalcValueOfColor(const CCalcValueOfColor& source);

private:
    int32_t m_code;
    std::unique_ptr<CCalcExpression> m_argument;
};
