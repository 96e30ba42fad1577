/*
 * Implements the expression nodes for the colour constants, the colour functions of three
 * arguments and the functions that read a number out of a colour. Each node holds an integer code
 * that indexes a table of usage texts, and GetText builds the program text from that same table. A
 * node owns its operands: constructors take over raw pointers and copies clone the operands.
 * Accept hands the node to a visitor by its concrete type.
 */
#include "calc/CalcColorFunctions.h"

#include "calc/CalcNodeSupport.h"
#include "calc/CalcTerminals.h"
#include "calc/CalcVisitors.h"
#include "core/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcColorFunction0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcColorFunction3, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcValueOfColor, CCalcExpression)

namespace {
// The position in the table is the code: 0 gives white(), 7 gives magenta(). Codes are serialized,
// so a reordered table would change the meaning of stored expressions.
const char* const kColor0Usage[] = {"white()", "black()",  "red()",  "green()",
                                    "blue()",  "yellow()", "cyan()", "magenta()"};

// Codes 0 to 3 take three components, codes 4 to 6 two colours and a number.
const char* const kColor3Usage[] = {
    "rgb(r1,r2,r3)",     "rgb255(r1,r2,r3)",   "hsl(r1,r2,r3)",     "hsl255(r1,r2,r3)",
    "mix(c1,c2,r)",      "linearmix(c1,c2,r)", "outcolor(c1,c2,r)",
};

// Codes 6 to 11 repeat codes 0 to 5 in the same order with the suffix 255: getred is 0 and
// getred255 is 6. Codes 12 and 13 stand outside this pattern.
const char* const kValueOfColorUsage[] = {
    "getred(c)",         "getgreen(c)",        "getblue(c)",          "gethue(c)",
    "getsaturation(c)",  "getlightness(c)",    "getred255(c)",        "getgreen255(c)",
    "getblue255(c)",     "gethue255(c)",       "getsaturation255(c)", "getlightness255(c)",
    "getint(c)",         "getcolorcomplexity(c)",
};
} // namespace

// ---- CCalcColorFunction0 ---------------------------------------------------------------------

CCalcColorFunction0::CCalcColorFunction0() : m_code(0) {}

CCalcColorFunction0::CCalcColorFunction0(int32_t line, int32_t code) : m_code(code)
{
    m_line = line;
}

const char* CCalcColorFunction0::GetUsageText() const
{
    return CatalogueText(kColor0Usage, m_code);
}

void CCalcColorFunction0::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
}

EEXObject* CCalcColorFunction0::Clone() const { return new CCalcColorFunction0(*this); }

// The table entries already end in their empty brackets, so the usage text serves as program text
// without CallText.
std::string CCalcColorFunction0::GetText() const { return GetUsageText(); }

void CCalcColorFunction0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcColorFunction3 ---------------------------------------------------------------------

CCalcColorFunction3::CCalcColorFunction3() : m_code(0) {}

// A null third argument becomes the constant 0.5 on the same line, so a mix given only two colours
// holds 0.5 as its third operand. The default constructor does not do this and leaves the operands
// empty.
CCalcColorFunction3::CCalcColorFunction3(int32_t line, int32_t code, CCalcExpression* first,
                                         CCalcExpression* second, CCalcExpression* third)
    : m_code(code),
      m_first(first),
      m_second(second),
      m_third(third ? third : new CCalcNumber(line, 0.5))
{
    m_line = line;
}

// Each operand is cloned because both nodes will delete what they hold.
CCalcColorFunction3::CCalcColorFunction3(const CCalcColorFunction3& source)
    : CCalcExpression(source),
      m_code(source.m_code),
      m_first(CloneOwned(source.m_first)),
      m_second(CloneOwned(source.m_second)),
      m_third(CloneOwned(source.m_third))
{
}

CCalcColorFunction3::~CCalcColorFunction3() = default;

const char* CCalcColorFunction3::GetUsageText() const
{
    return CatalogueText(kColor3Usage, m_code);
}

void CCalcColorFunction3::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    // The operand order is part of the stored form; swapping two entries would exchange the
    // arguments of stored expressions.
    SerializeExpressions(ar, {&m_first, &m_second, &m_third});
}

EEXObject* CCalcColorFunction3::Clone() const { return new CCalcColorFunction3(*this); }

std::string CCalcColorFunction3::GetText() const
{
    // The usage text of code 5 names the function "linearmix", which the scanner does not
    // know: the program text uses the name the scanner reads.
    const std::string name = m_code == 5 ? "mixlinear" : CallName(GetUsageText());
    // The usage text supplies just the name, here for example "rgb" from "rgb(r1,r2,r3)"; the
    // arguments come from the operands.
    return CallText(name, {m_first.get(), m_second.get(), m_third.get()});
}

void CCalcColorFunction3::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcValueOfColor -----------------------------------------------------------------------

CCalcValueOfColor::CCalcValueOfColor() : m_code(0) {}

CCalcValueOfColor::CCalcValueOfColor(int32_t line, int32_t code, CCalcExpression* argument)
    : m_code(code), m_argument(argument)
{
    m_line = line;
}

CCalcValueOfColor::CCalcValueOfColor(const CCalcValueOfColor& source)
    : CCalcExpression(source), m_code(source.m_code), m_argument(CloneOwned(source.m_argument))
{
}

CCalcValueOfColor::~CCalcValueOfColor() = default;

const char* CCalcValueOfColor::GetUsageText() const
{
    return CatalogueText(kValueOfColorUsage, m_code);
}

void CCalcValueOfColor::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    SerializeExpressions(ar, {&m_argument});
}

EEXObject* CCalcValueOfColor::Clone() const { return new CCalcValueOfColor(*this); }

std::string CCalcValueOfColor::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_argument.get()});
}

void CCalcValueOfColor::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
