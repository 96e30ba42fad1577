/*
 * Implements the nodes for the built-in functions of zero to three arguments; the node with two
 * operands also stands for the four arithmetic operators. The code of a node selects its entry in
 * a text table here and its case in CompileReal and CompileString, so tables and code constants
 * must agree. Serialization handles the base part, then the code, then the operands, in the same
 * order for storing and loading. GetText turns a node back into program text, adding brackets to
 * operator operands where grouping requires them.
 */
#include "calc/CalcFunctions.h"

#include "calc/CalcNodeSupport.h"
#include "calc/CalcVisitors.h"
#include "core/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcFun0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun1, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun2, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun3, CCalcExpression)

namespace {
// Complete calls rather than patterns, since there are no arguments to fill in; GetText returns an
// entry as it stands.
const char* const kFun0Texts[] = {"pi()", "gettime()", "random()", "randomgauss()"};

// Indexed by the code: 0 is abs, 8 is sqrt. The entries up to sqrt work on numbers, the later ones
// take or return texts, and CompileReal relies on that split.
const char* const kFun1Usage[] = {
    "abs(x)",  "atan(x)",  "cos(x)",    "exp(x)",     "ln(x)",     "log(x)",    "randompoisson(x)",
    "sin(x)",  "sqrt(x)",  "len(str)",  "upper(str)", "lower(str)", "trim(str)", "code(str)",
    "char(str)",
};

// The first four entries are descriptions, not call patterns. GetText writes those codes with
// their sign and takes a name from this table only for the other codes.
const char* const kFun2Usage[] = {
    "addition",
    "subtraction",
    "multiplication",
    "division",
    "max(x, y)",
    "min(x, y)",
    "mod(x, y)",
    "power(x, y)",
    "round(x, y)",
    "rounddown(x, y)",
    "roundup(x, y)",
    "format(str, str)",
    "stringtonumber(str, x)",
    "countstringsubstrings(str, substr)",
    "countstringsubwords(str, word)",
    "countstringletters(str, letters)",
};

// mid, replaceall, stringinsert and stringdelete compile to texts, the other three to numbers.
const char* const kFun3Usage[] = {
    "mid(str, start, len)",
    "pos(str, substr, start)",
    "countstringsubstringwithnonseparators(str, substr, separator)",
    "countstringsubstringwithseparators(str, substr, letters)",
    "replaceall(str, strfrom, strto)",
    "stringinsert(str, at, strtoinsert)",
    "stringdelete(str, at, len)",
};

// Indexed directly by the code, so the operators must keep the codes 0 to 3 in this order. The
// IsOperator test in GetText comes before the access.
const char* const kOperatorSigns[] = {"+", "-", "*", "/"};
} // namespace

// ---- CCalcFun0 -------------------------------------------------------------------------------

CCalcFun0::CCalcFun0() : m_code(0) {}

CCalcFun0::CCalcFun0(int32_t line, int32_t code) : m_code(code) { m_line = line; }

void CCalcFun0::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
}

EEXObject* CCalcFun0::Clone() const { return new CCalcFun0(*this); }

std::string CCalcFun0::GetText() const
{
    const int32_t count = int32_t(std::size(kFun0Texts));
    // A code outside the table, such as -1 or 4, gives a visible marker instead of a read past the
    // array.
    return m_code >= 0 && m_code < count ? kFun0Texts[m_code] : "?CCalcFun0?";
}

void CCalcFun0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun1 -------------------------------------------------------------------------------

CCalcFun1::CCalcFun1() : m_code(0) {}

CCalcFun1::CCalcFun1(int32_t line, int32_t code, CCalcExpression* argument)
    : m_code(code), m_argument(argument)
{
    m_line = line;
}

// The argument is cloned, so changing or deleting the copy leaves the source tree intact.
CCalcFun1::CCalcFun1(const CCalcFun1& source)
    : CCalcExpression(source), m_code(source.m_code), m_argument(CloneOwned(source.m_argument))
{
}

CCalcFun1::~CCalcFun1() = default;

const char* CCalcFun1::GetUsageText() const { return CatalogueText(kFun1Usage, m_code); }

void CCalcFun1::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    SerializeExpressions(ar, {&m_argument});
}

EEXObject* CCalcFun1::Clone() const { return new CCalcFun1(*this); }

std::string CCalcFun1::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_argument.get()});
}

void CCalcFun1::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun2 -------------------------------------------------------------------------------

CCalcFun2::CCalcFun2() : m_code(0) {}

CCalcFun2::CCalcFun2(int32_t line, int32_t code, CCalcExpression* left, CCalcExpression* right)
    : m_code(code), m_left(left), m_right(right)
{
    m_line = line;
}

CCalcFun2::CCalcFun2(const CCalcFun2& source)
    : CCalcExpression(source),
      m_code(source.m_code),
      m_left(CloneOwned(source.m_left)),
      m_right(CloneOwned(source.m_right))
{
}

CCalcFun2::~CCalcFun2() = default;

const char* CCalcFun2::GetUsageText() const { return CatalogueText(kFun2Usage, m_code); }

void CCalcFun2::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    // Left comes before right; with the order changed, a stored a-b would load as b-a.
    SerializeExpressions(ar, {&m_left, &m_right});
}

EEXObject* CCalcFun2::Clone() const { return new CCalcFun2(*this); }

// A smaller number binds tighter: products 1, sums 2. The scale goes on in the logic nodes with 3
// for comparisons and 4 for & and |. A function call gets 0, as its own brackets enclose its
// arguments.
int32_t CCalcFun2::GetPrecedence() const
{
    switch (m_code) {
    case kAdd:
    case kSubtract: return 2;
    case kMultiply:
    case kDivide: return 1;
    default: return 0;
    }
}

std::string CCalcFun2::GetText() const
{
    if (!IsOperator())
        return CallText(CallName(GetUsageText()), {m_left.get(), m_right.get()});
    // Operators group to the left: a-b-c reads as (a-b)-c, so a right operand of the same level,
    // as in a-(b-c), cannot lose its brackets. The last argument of OperandText marks the right
    // operand for this reason.
    const int32_t binding = OperandBinding(*this);
    return OperandText(m_left.get(), binding, EInfixGrouping::left, false) +
           kOperatorSigns[m_code] +
           OperandText(m_right.get(), binding, EInfixGrouping::left, true);
}

void CCalcFun2::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun3 -------------------------------------------------------------------------------

CCalcFun3::CCalcFun3() : m_code(0) {}

CCalcFun3::CCalcFun3(int32_t line, int32_t code, CCalcExpression* first, CCalcExpression* second,
                     CCalcExpression* third)
    : m_code(code), m_first(first), m_second(second), m_third(third)
{
    m_line = line;
}

CCalcFun3::CCalcFun3(const CCalcFun3& source)
    : CCalcExpression(source),
      m_code(source.m_code),
      m_first(CloneOwned(source.m_first)),
      m_second(CloneOwned(source.m_second)),
      m_third(CloneOwned(source.m_third))
{
}

CCalcFun3::~CCalcFun3() = default;

const char* CCalcFun3::GetUsageText() const { return CatalogueText(kFun3Usage, m_code); }

void CCalcFun3::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    SerializeExpressions(ar, {&m_first, &m_second, &m_third});
}

EEXObject* CCalcFun3::Clone() const { return new CCalcFun3(*this); }

std::string CCalcFun3::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_first.get(), m_second.get(), m_third.get()});
}

void CCalcFun3::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
