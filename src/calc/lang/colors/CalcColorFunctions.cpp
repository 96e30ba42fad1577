// The colour functions and the colour value functions as tree nodes: check, evaluation, text and
// stored form (compiling them: CalcColorFunctionsCompile.cpp).

#include "calc/lang/colors/CalcColorFunctions.h"

#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/values/ColorMath.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcColorFunction0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcColorFunction3, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcValueOfColor, CCalcExpression)

namespace {
// Indexed by the code, in the same order as kNamedColors; a new colour needs an entry at the same
// place in both. These texts are also what GetText returns as program text.
const char* const kColor0Usage[] = {"white()", "black()",  "red()",  "green()",
                                    "blue()",  "yellow()", "cyan()", "magenta()"};

// The order is that of the codes kRgb to kOutColor, which are also written to archives, so
// inserting an entry in the middle would change the meaning of stored nodes. The part before the
// parenthesis serves as the function name in GetText, except for code 5.
const char* const kColor3Usage[] = {
    "rgb(r1,r2,r3)", "rgb255(r1,r2,r3)",   "hsl(r1,r2,r3)",     "hsl255(r1,r2,r3)",
    "mix(c1,c2,r)",  "linearmix(c1,c2,r)", "outcolor(c1,c2,r)",
};

// Fourteen entries for the codes 0 to 13. ComputeValue casts the same code to EColorComponent, so
// this order and that enumeration must agree.
const char* const kValueOfColorUsage[] = {
    "getred(c)",        "getgreen(c)",           "getblue(c)",          "gethue(c)",
    "getsaturation(c)", "getlightness(c)",       "getred255(c)",        "getgreen255(c)",
    "getblue255(c)",    "gethue255(c)",          "getsaturation255(c)", "getlightness255(c)",
    "getint(c)",        "getcolorcomplexity(c)",
};

const int32_t kNamedColors[] = {kColorWhite, kColorBlack,  kColorRed,  kColorGreen,
                                kColorBlue,  kColorYellow, kColorCyan, kColorMagenta};

// Codes of CCalcColorFunction3.
enum : int32_t { kRgb, kRgb255, kHsl, kHsl255, kMix, kMixLinear, kOutColor };
// The first and last code of CCalcValueOfColor (the codes are those of EColorComponent).
enum : int32_t { kRed = 0, kComplexity = 13 };

// Sets the line before showing the message, and returns false so that a Check can return the call
// directly.
bool FailCheck(int32_t line, const std::string& message)
{
    CurrentSourceLine() = line;
    ShowMessage(message);
    return false;
}
}  // namespace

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

// Needs no table set, as the colour depends on the code alone: 7 gives magenta, while 8 or -1
// gives black.
int32_t CCalcColorFunction0::ComputeColor() const
{
    return m_code >= 0 && size_t(m_code) < std::size(kNamedColors) ? kNamedColors[m_code]
                                                                   : kColorBlack;
}

void CCalcColorFunction0::Evaluate(CMultiVarTable&, CValue& out) const
{
    out.Assign(CValueColor(ComputeColor()));
}

int32_t CCalcColorFunction0::GetType(CMultiVarTable&) const { return kTypeColor; }

// The usage text is already a complete call, since these functions have no arguments.
std::string CCalcColorFunction0::GetText() const { return GetUsageText(); }

// This override must stand in each node class: the type of *this here selects the visitor's
// overload.
void CCalcColorFunction0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcColorFunction3 ---------------------------------------------------------------------

CCalcColorFunction3::CCalcColorFunction3() : m_code(0) {}

// The default for the third argument does not depend on the code. Mixing functions written with
// two arguments rely on it, but an rgb node built without a third argument would get 0.5 too.
CCalcColorFunction3::CCalcColorFunction3(int32_t line, int32_t code, CCalcExpression* first,
                                         CCalcExpression* second, CCalcExpression* third)
    : m_code(code),
      m_first(first),
      m_second(second),
      m_third(third ? third : new CCalcNumber(line, 0.5))
{
    m_line = line;
}

// Written out because the arguments are held by unique_ptr. They are cloned, so the copy can be
// changed or destroyed without touching the source.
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

// One sequence serves both storing and loading, so the order of these calls is the stored form;
// changing it would make existing records unreadable.
void CCalcColorFunction3::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    SerializeExpressions(ar, {&m_first, &m_second, &m_third});
}

EEXObject* CCalcColorFunction3::Clone() const { return new CCalcColorFunction3(*this); }

// The outer switch groups the codes by the types of their arguments, the inner ones pick the
// function. In each inner switch the default is the last code of its group: kHsl255 in the first,
// kOutColor in the second.
int32_t CCalcColorFunction3::ComputeColor(CMultiVarTable& tables) const
{
    switch (m_code) {
    case kRgb:
    case kRgb255:
    case kHsl:
    case kHsl255: {
        // The arguments are evaluated into locals to fix their order as first, second, third; C++
        // leaves the order open for arguments written inside a call.
        const double x = RealOf(m_first.get(), tables);
        const double y = RealOf(m_second.get(), tables);
        const double z = RealOf(m_third.get(), tables);
        switch (m_code) {
        case kRgb: return RgbUnitsToColor(x, y, z);
        case kRgb255: return Rgb255ToColor(x, y, z);
        case kHsl: return HslToRgb(x, y, z);
        default: return Hsl255ToRgb(x, y, z);
        }
    }
    case kMix:
    case kMixLinear:
    case kOutColor: {
        const int32_t first = ColorOf(m_first.get(), tables);
        const int32_t second = ColorOf(m_second.get(), tables);
        const double weight = RealOf(m_third.get(), tables);
        switch (m_code) {
        case kMix: return MixColors(first, second, weight);
        case kMixLinear: return MixColorsLinear(first, second, weight);
        default: return OutColor(first, second, weight);
        }
    }
    default: return kColorBlack;
    }
}

void CCalcColorFunction3::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    out.Assign(CValueColor(ComputeColor(tables)));
}

int32_t CCalcColorFunction3::GetType(CMultiVarTable&) const { return kTypeColor; }

// Works in two passes: all arguments pass their own checks before any type is compared. An error
// inside the third argument is thus reported ahead of a wrong type in the first.
bool CCalcColorFunction3::Check(CMultiVarTable& tables) const
{
    const CCalcExpression* arguments[] = {m_first.get(), m_second.get(), m_third.get()};
    for (const CCalcExpression* argument : arguments)
        if (argument && !argument->Check(tables))
            return false;
    // Relies on kMix, kMixLinear and kOutColor being neighbours in the enumeration. Code 4 wants
    // colour, colour, number; code 0 wants three numbers.
    const bool mixes = m_code >= kMix && m_code <= kOutColor;
    const int32_t wanted[] = {mixes ? kTypeColor : kTypeReal, mixes ? kTypeColor : kTypeReal,
                              kTypeReal};
    // Stops at the first mismatch and counts from 1 in the message: a wrong second argument of
    // code 4 gives "Argument 2 of mix(c1,c2,r) has wrong type".
    for (int i = 0; i < 3; ++i) {
        // An absent argument (only a damaged record has one) has no type.
        if (!arguments[i] || !IsAssignableType(wanted[i], arguments[i]->GetType(tables)))
            return FailCheck(m_line, "Argument " + std::to_string(i + 1) + " of " + GetUsageText() +
                                         " has wrong type");
    }
    return true;
}

void CCalcColorFunction3::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    for (const CCalcExpression* child : {m_first.get(), m_second.get(), m_third.get()})
        CollectOf(child, collector, source);
}

// Takes the name from the usage text, so "rgb(r1,r2,r3)" yields rgb, and puts the texts of the
// actual arguments in place of the placeholders.
std::string CCalcColorFunction3::GetText() const
{
    // The usage text of code 5 names the function "linearmix", which the scanner does not
    // know: the program text uses the name the scanner reads.
    const std::string name = m_code == kMixLinear ? "mixlinear" : CallName(GetUsageText());
    return CallText(name, {m_first.get(), m_second.get(), m_third.get()});
}

void CCalcColorFunction3::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcValueOfColor -----------------------------------------------------------------------

CCalcValueOfColor::CCalcValueOfColor() : m_code(0) {}

// Owns the argument from here on. A null one is accepted and is reported only by Check.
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

double CCalcValueOfColor::ComputeValue(CMultiVarTable& tables) const
{
    // The argument is evaluated before the code is tested, so it is evaluated even when the result
    // is 0 for an unknown code.
    const int32_t color = ColorOf(m_argument.get(), tables);
    // Keeps codes that are not components away from the cast below; a loaded node may carry any
    // number.
    if (m_code < kRed || m_code > kComplexity)
        return 0;
    return GetColorComponent(static_cast<EColorComponent>(m_code), color);
}

void CCalcValueOfColor::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    out.Assign(CValueReal(ComputeValue(tables)));
}

int32_t CCalcValueOfColor::GetType(CMultiVarTable&) const { return kTypeReal; }

bool CCalcValueOfColor::Check(CMultiVarTable& tables) const
{
    if (m_argument && !m_argument->Check(tables))
        return false;
    // The type must be exactly a colour, unlike in CCalcColorFunction3, which accepts whatever
    // IsAssignableType allows. A missing argument skips the first test and is reported here as a
    // wrong type.
    if (!m_argument || m_argument->GetType(tables) != kTypeColor)
        return FailCheck(m_line, std::string("Argument of ") + GetUsageText() + " has wrong type");
    return true;
}

void CCalcValueOfColor::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_argument.get(), collector, source);
}

// For code 0 the usage text "getred(c)" is cut to getred, and the argument's own text takes the
// place of c.
std::string CCalcValueOfColor::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_argument.get()});
}

void CCalcValueOfColor::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
