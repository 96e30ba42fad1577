// The scalar built-in functions and the arithmetic operators as tree nodes: check, evaluation,
// text and stored form (compiling them: CalcFunctionsCompile.cpp).

#include "calc/lang/functions/CalcFunctions.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"

#include <cmath>

// Tree nodes for calls with no, one, two or three arguments, where a stored code picks the
// function. A node checks its operands before itself, tells its type, evaluates by fetching
// operand values as texts or numbers, and prints or stores itself. The codes index the usage
// tables and are compared as ranges, so their order carries meaning. In the two-argument class the
// operators + - * / form left-leaning chains, called spines. Copying, deleting, typing, checking,
// evaluating, printing and storing a spine run in loops, so the stack does not grow with the
// length of a long sum.
VX_IMPLEMENT_CLASS(CCalcFun0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun1, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun2, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFun3, CCalcExpression)

namespace {
// Indexed directly by the code of a CCalcFun0, so the entries must stand in the order kPi to
// kRandomGauss.
const char* const kFun0Texts[] = {"pi()", "gettime()", "random()", "randomgauss()"};

// In code order. The strings serve twice: in the messages of Check and, through CallName, as the
// source of the name GetText prints, so rewording one can also change the printed expression.
const char* const kFun1Usage[] = {
    "abs(x)",     "atan(x)",          "cos(x)",    "exp(x)",    "ln(x)",
    "log(x)",     "randompoisson(x)", "sin(x)",    "sqrt(x)",   "len(str)",
    "upper(str)", "lower(str)",       "trim(str)", "code(str)", "char(str)",
};

// The first four are plain words because operators use them for check messages; GetText prints
// operators with kOperatorSigns instead. The later entries also supply the printed function name.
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

// In code order. SecondIsString and ThirdIsString test ranges of the same codes, so a new function
// needs a place that suits both tests.
const char* const kFun3Usage[] = {
    "mid(str, start, len)",
    "pos(str, substr, start)",
    "countstringsubstringwithnonseparators(str, substr, separator)",
    "countstringsubstringwithseparators(str, substr, letters)",
    "replaceall(str, strfrom, strto)",
    "stringinsert(str, at, strtoinsert)",
    "stringdelete(str, at, len)",
};

// Indexed by m_code without a range test. That works because GetText calls OperatorText for
// operators alone, whose codes have to be 0 to 3 in this order.
const char* const kOperatorSigns[] = {"+", "-", "*", "/"};

// Assign keeps the class of out and converts the number to it, so the caller decides what kind of
// value it receives.
void AssignReal(CValue& out, double value) { out.Assign(CValueReal(value)); }

void AssignString(CValue& out, std::string value) { out.Assign(CValueString(std::move(value))); }

// Shows "<which> argument of <usage> has wrong type" for the node and fails.
bool WrongArgument(const CCalcExpression& node, const char* which, const char* usage)
{
    // A finished message reads "Second argument of max(x, y) has wrong type". The constant false
    // lets a check end with a single return statement.
    ShowCheckMessage(node, std::string(which) + " argument of " + usage + " has wrong type");
    return false;
}
}  // namespace

// ---- CCalcFun0 -------------------------------------------------------------------------------

CCalcFun0::CCalcFun0() : m_code(0) {}

// m_line belongs to the base class, so it cannot stand in the initializer list and is set in the
// body.
CCalcFun0::CCalcFun0(int32_t line, int32_t code) : m_code(code) { m_line = line; }

void CCalcFun0::Serialize(CVersionArchive& ar)
{
    // The same calls run for storing and loading, so their order is the stored format: base fields
    // first, then the code.
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
}

EEXObject* CCalcFun0::Clone() const { return new CCalcFun0(*this); }

// The clock and the random functions are asked anew at each evaluation, so two evaluations of one
// node can differ. A code outside the four gives an untyped value, in line with the kTypeNone of
// GetType.
void CCalcFun0::Evaluate(CMultiVarTable&, CValue& out) const
{
    switch (m_code) {
    case kPi: AssignReal(out, Pi()); break;
    case kGettime: AssignReal(out, GetTimeSeconds()); break;
    case kRandom: AssignReal(out, RandomUniform()); break;
    case kRandomGauss: AssignReal(out, RandomGauss()); break;
    default: AssignUntyped(out); break;
    }
}

int32_t CCalcFun0::GetType(CMultiVarTable&) const
{
    return m_code >= kPi && m_code <= kRandomGauss ? kTypeReal : kTypeNone;
}

std::string CCalcFun0::GetText() const
{
    // The bound keeps an unknown code from reading past the table; such a node prints as a visible
    // marker.
    const int32_t count = int32_t(std::size(kFun0Texts));
    return m_code >= 0 && m_code < count ? kFun0Texts[m_code] : "?CCalcFun0?";
}

// Here *this has the static type CCalcFun0, which selects the matching Visit overload; that is why
// each node class has an Accept of its own.
void CCalcFun0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun1 -------------------------------------------------------------------------------

CCalcFun1::CCalcFun1() : m_code(0) {}

// Takes ownership of argument, which is deleted with the node.
CCalcFun1::CCalcFun1(int32_t line, int32_t code, CCalcExpression* argument)
    : m_code(code), m_argument(argument)
{
    m_line = line;
}

// A deep copy: the argument is cloned, so copy and source can be deleted independently.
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

void CCalcFun1::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    const CCalcExpression* argument = m_argument.get();
    // The codes kLen to kCode take a text. kChar takes a number and so lies beyond kCode. The
    // default of the inner switch is therefore kCode.
    if (m_code >= kLen && m_code <= kCode) {
        const std::string s = StringOf(argument, tables);
        switch (m_code) {
        case kLen: AssignReal(out, StringLength(s)); break;
        case kUpper: AssignString(out, StringUpper(s)); break;
        case kLower: AssignString(out, StringLower(s)); break;
        case kTrim: AssignString(out, StringTrim(s)); break;
        default: AssignReal(out, StringCode(s)); break;
        }
        return;
    }
    // Tested before the argument is evaluated, so a node with an unknown code does not draw random
    // numbers inside its argument.
    if (m_code < kAbs || m_code > kChar) {
        AssignUntyped(out);
        return;
    }
    const double x = RealOf(argument, tables);
    // The check mode goes to the two logarithms; the other calls here do not receive it.
    const bool checkMode = tables.IsCheckMode();
    switch (m_code) {
    case kAbs: AssignReal(out, Absolute(x)); break;
    case kAtan: AssignReal(out, std::atan(x)); break;
    case kCos: AssignReal(out, std::cos(x)); break;
    case kExp: AssignReal(out, std::exp(x)); break;
    case kLn: AssignReal(out, NaturalLog(x, checkMode)); break;
    case kLog: AssignReal(out, DecimalLog(x, checkMode)); break;
    case kRandomPoisson: AssignReal(out, RandomPoisson(x)); break;
    case kSin: AssignReal(out, std::sin(x)); break;
    // For a negative x std::sqrt gives NaN, which is passed on as the result.
    case kSqrt: AssignReal(out, std::sqrt(x)); break;
    // Just kChar is left here: the text codes have returned above and unknown codes were turned
    // away.
    default: AssignString(out, StringFromCode(x)); break;
    }
}

int32_t CCalcFun1::GetType(CMultiVarTable&) const
{
    switch (m_code) {
    case kUpper:
    case kLower:
    case kTrim:
    case kChar: return kTypeString;
    // kChar is handled above, so the range can end at kCode; a code outside it has no type.
    default: return m_code >= kAbs && m_code <= kCode ? kTypeReal : kTypeNone;
    }
}

bool CCalcFun1::Check(CMultiVarTable& tables) const
{
    // A failure inside the argument ends the check here, so this node adds no message of its own.
    if (!CheckOf(m_argument.get(), tables))
        return false;
    const int32_t type = TypeOf(m_argument.get(), tables);
    const bool wantsString = m_code >= kLen && m_code <= kCode;
    // A text function needs exactly kTypeString, the others a type that IsNumberType accepts. For
    // len(5) the type is a number, the condition is false and the message follows.
    if (wantsString ? type == kTypeString : IsNumberType(type))
        return true;
    ShowCheckMessage(*this, std::string("Argument of ") + GetUsageText() + " has wrong type");
    return false;
}

void CCalcFun1::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_argument.get(), collector, source);
}

std::string CCalcFun1::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_argument.get()});
}

void CCalcFun1::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun2 -------------------------------------------------------------------------------

CCalcFun2::CCalcFun2() : m_code(0) {}

// Takes ownership of both operands. right may be null for stringtonumber, the one function whose
// Check accepts a missing second argument.
CCalcFun2::CCalcFun2(int32_t line, int32_t code, CCalcExpression* left, CCalcExpression* right)
    : m_code(code), m_left(left), m_right(right)
{
    m_line = line;
}

// Copies everything but the left operand, which stays null for the caller to fill. This keeps the
// copy constructor from recursing down the left side.
CCalcFun2::CCalcFun2(WithoutLeft, const CCalcFun2& source)
    : CCalcExpression(source), m_code(source.m_code), m_right(CloneOwned(source.m_right))
{
}

CCalcFun2::CCalcFun2(const CCalcFun2& source) : CCalcFun2(WithoutLeft{}, source)
{
    // Down the spine in a loop: each copied operator gets the copy of the next as its left.
    CCalcFun2* target = this;
    // from and target move down in step. For a-b+c the + is copied first, then the - is hung below
    // it, and the loop ends because a is no operator.
    const CCalcFun2* from = &source;
    while (const CCalcFun2* next = from->SpineChild()) {
        target->m_left.reset(new CCalcFun2(WithoutLeft{}, *next));
        target = static_cast<CCalcFun2*>(target->m_left.get());
        from = next;
    }
    // The operand below the spine is cloned in the ordinary way. A function such as max has no
    // spine, so for it this line copies the first argument.
    target->m_left = CloneOwned(from->m_left);
}

CCalcFun2::~CCalcFun2()
{
    // Every left operand of this class is taken off before it is deleted, so that deleting a
    // long spine does not recurse along it.
    std::unique_ptr<CCalcExpression> next = std::move(m_left);
    // The test is for the class, not for operators, so functions nested in their first argument
    // are taken apart here too. The loop ends at null or at another class, which next then
    // deletes.
    while (auto* node = dynamic_cast<CCalcFun2*>(next.get())) {
        std::unique_ptr<CCalcExpression> below = std::move(node->m_left);
        // Deletes the old node, whose left operand is already gone, so its own destructor has
        // nothing to walk. Right operands are still deleted recursively.
        next = std::move(below);
    }
}

const char* CCalcFun2::GetUsageText() const { return CatalogueText(kFun2Usage, m_code); }

// The next operator down the left side, or null where the spine ends. For a-b+c the + gives the -
// and the - gives null. A function ends a spine: in max(a, b)+c the whole max call is the operand
// below the +.
const CCalcFun2* CCalcFun2::SpineChild() const
{
    if (!IsOperator())
        return nullptr;
    const auto* left = dynamic_cast<const CCalcFun2*>(m_left.get());
    return left && left->IsOperator() ? left : nullptr;
}

// True when the left operator binds at least as tightly as this one and so needs no parentheses:
// a*b+c and a-b+c qualify, (a+b)*c does not. LoadOperators makes the same comparison to count
// nesting.
bool CCalcFun2::HasChainedLeft() const
{
    const CCalcFun2* left = SpineChild();
    return left && OperandBinding(*left) >= OperandBinding(*this);
}

// Gives up one past limit, so a caller can tell "more than limit" without walking a huge tree.
// With limit 3 and ten links the result is 4.
int CCalcFun2::SpineLinksBelow(int limit) const
{
    int links = 0;
    for (const CCalcFun2* node = SpineChild(); node && links <= limit; node = node->SpineChild())
        ++links;
    return links;
}

// Top first: index 0 is this node and back() the lowest operator, whose left operand is the bottom
// of the spine. Loops that count down therefore follow the written order. A function yields just
// itself. The pointers are borrowed and hold while the tree is unchanged.
std::vector<const CCalcFun2*> CCalcFun2::OperatorSpine() const
{
    std::vector<const CCalcFun2*> spine{this};
    while (const CCalcFun2* next = spine.back()->SpineChild())
        spine.push_back(next);
    return spine;
}

// Gives types[i] for spine[i] in one pass from the bottom, carrying the type below along instead
// of asking each operator again. For "a"+"b"+1 the lower + is a string; the upper one has a number
// on its right and stays real.
std::vector<int32_t> CCalcFun2::SpineTypes(const std::vector<const CCalcFun2*>& spine,
                                           CMultiVarTable& tables) const
{
    std::vector<int32_t> types(spine.size(), kTypeReal);
    int32_t leftType = TypeOf(spine.back()->m_left.get(), tables);
    for (size_t i = spine.size(); i-- > 0;) {
        const CCalcFun2& node = *spine[i];
        // Only an addition looks at its operands: texts added give a text.
        if (node.m_code == kAdd && leftType == kTypeString &&
            TypeOf(node.m_right.get(), tables) == kTypeString)
            types[i] = kTypeString;
        leftType = types[i];
    }
    return types;
}

void CCalcFun2::StoreOperators(CVersionArchive& ar) const
{
    // The records of the spine nest in each other through the left operands: each node's
    // line and code, then the operand below the spine, then the right operands from the
    // bottom up.
    const std::vector<const CCalcFun2*> spine = OperatorSpine();
    // Starts at 1 because Serialize has already written the line and code of this node. For a-b+c
    // there follow the start, line and code of the -, then a, b and c. LoadOperators reads the
    // line and code through CCalcExpression::Serialize and SerializeInt32, so both sides must
    // agree.
    for (size_t i = 1; i < spine.size(); ++i) {
        StoreObjectStart(ar, *spine[i]);
        ar.WriteInt32(spine[i]->m_line);
        ar.WriteInt32(spine[i]->m_code);
    }
    StoreObject(ar, spine.back()->m_left.get());
    for (size_t i = spine.size(); i-- > 0;)
        StoreObject(ar, spine[i]->m_right.get());
}

void CCalcFun2::LoadOperators(CVersionArchive& ar)
{
    // The line and code of this node have been read. The operators nested as left operands
    // are read in a loop; a link that is not a chain (a parenthesised left operand) counts
    // one level of nesting for the nodes below it.
    std::vector<std::unique_ptr<CCalcFun2>> spine;
    // levels[0] belongs to this node and levels[i] to spine[i - 1], since this local spine, unlike
    // OperatorSpine, leaves out the node itself.
    std::vector<int> levels{0};
    CCalcFun2* current = this;
    std::unique_ptr<CCalcExpression> bottom;
    for (;;) {
        // The object comes without its fields, so its class can be looked at before choosing
        // between the loop and a recursive read.
        std::unique_ptr<EEXObject> next = LoadObjectStart(ar);
        auto* node = dynamic_cast<CCalcFun2*>(next.get());
        if (!node) {
            if (next) {
                CTreeNestingGuard nesting(ar, levels.back());
                LoadObjectFields(ar, *next);
                if (!dynamic_cast<CCalcExpression*>(next.get()))
                    throw CArchiveException(CArchiveException::badClass, "unexpected class");
            }
            // A null operand is passed on as null; for an object the cast rests on the class test
            // above.
            bottom.reset(static_cast<CCalcExpression*>(next.release()));
            break;
        }
        // For a moment both pointers hold the node, but nothing between these two statements can
        // throw, so it is not deleted twice.
        std::unique_ptr<CCalcFun2> owned(node);
        next.release();
        node->CCalcExpression::Serialize(ar);
        SerializeInt32(ar, node->m_code);
        if (!node->IsOperator()) {
            // A function as the left operand: a node one level down with its own operands.
            CTreeNestingGuard nesting(ar, levels.back() + 1);
            SerializeExpressions(ar, {&node->m_left, &node->m_right});
            bottom = std::move(owned);
            break;
        }
        // For (a+b)*c+d the * under the upper + is chained and stays at level 0, while the + under
        // the * is not and goes to level 1, so levels becomes 0, 0, 1.
        const bool chained = OperandBinding(*node) >= OperandBinding(*current);
        levels.push_back(levels.back() + (chained ? 0 : 1));
        CTreeNestingGuard nesting(ar, levels.back());
        current = node;
        spine.push_back(std::move(owned));
    }
    // The right operands, from the bottom up, each one level below its operator.
    std::unique_ptr<CCalcExpression> right;
    // i runs over levels, which is one longer than spine: the last index is the lowest operator
    // and 0 is this node, whose right operand waits in a local. The order must mirror
    // StoreOperators.
    for (size_t i = spine.size() + 1; i-- > 0;) {
        CTreeNestingGuard nesting(ar, levels[i]);
        std::unique_ptr<CCalcExpression> loaded = LoadOwned<CCalcExpression>(ar);
        if (i > 0)
            spine[i - 1]->m_right = std::move(loaded);
        else
            right = std::move(loaded);
    }
    // Linked only once everything has been read.
    if (!spine.empty())
        spine.back()->m_left = std::move(bottom);
    // From the bottom up, because spine[i - 1] must still hold its node when the one below is hung
    // on it; in the other direction it would already have been moved away. The bottom operand is
    // attached before this loop for the same reason.
    for (size_t i = spine.size(); i-- > 1;)
        spine[i - 1]->m_left = std::move(spine[i]);
    // Without nested operators the bottom is the left operand of this node itself.
    m_left = spine.empty() ? std::move(bottom) : std::move(spine.front());
    m_right = std::move(right);
}

void CCalcFun2::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    // The code must be in place before IsOperator is asked, since it decides how the operands are
    // stored or read.
    SerializeInt32(ar, m_code);
    if (!IsOperator())
        SerializeExpressions(ar, {&m_left, &m_right});
    else if (ar.IsStoring())
        StoreOperators(ar);
    else
        LoadOperators(ar);
}

EEXObject* CCalcFun2::Clone() const { return new CCalcFun2(*this); }

// Looks at the operand types and not at m_code, so a caller has to know that the node is an
// addition.
bool CCalcFun2::AddsStrings(CMultiVarTable& tables) const
{
    return TypeOf(m_left.get(), tables) == kTypeString &&
           TypeOf(m_right.get(), tables) == kTypeString;
}

void CCalcFun2::EvaluateOperators(CMultiVarTable& tables, CValue& out) const
{
    // Bottom-up along the spine, each operand in the order written (random() draws in that
    // order). Each node takes the value below it as a text (texts added) or as a number,
    // converted as a value of that type would take it.
    const std::vector<const CCalcFun2*> spine = OperatorSpine();
    // The types are needed before a value is fetched, because the bottom operand has to be read as
    // a text or as a number from the start.
    const std::vector<int32_t> types = SpineTypes(spine, tables);
    const bool checkMode = tables.IsCheckMode();
    const CCalcExpression* bottom = spine.back()->m_left.get();
    bool isText = types.back() == kTypeString;
    std::string text;
    double number = 0.0;
    if (isText)
        text = StringOf(bottom, tables);
    else
        number = RealOf(bottom, tables);
    for (size_t i = spine.size(); i-- > 0;) {
        const CCalcFun2& node = *spine[i];
        const bool wantsText = types[i] == kTypeString;
        // True where texts were added below but this operator needs a number. In "1"+"2"+3 the
        // text is "12" when the upper + takes it through a CValueReal. CheckOperators rejects such
        // a mix; evaluation converts it.
        if (wantsText != isText) {
            if (wantsText) {
                CValueString converted;
                converted.Assign(CValueReal(number));
                text = converted.GetValue();
            } else {
                CValueReal converted(0.0);
                converted.Assign(CValueString(text));
                number = converted.GetValue();
            }
            isText = wantsText;
        }
        if (wantsText) {
            text += StringOf(node.m_right.get(), tables);
            continue;
        }
        const double y = RealOf(node.m_right.get(), tables);
        switch (node.m_code) {
        case kAdd: number = number + y; break;
        case kSubtract: number = number - y; break;
        case kMultiply: number = number * y; break;
        // Just kDivide is left. It goes through Divide, which receives the check mode; the other
        // three are plain arithmetic.
        default: number = Divide(number, y, checkMode); break;
        }
    }
    if (isText)
        AssignString(out, std::move(text));
    else
        AssignReal(out, number);
}

void CCalcFun2::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    if (IsOperator()) {
        EvaluateOperators(tables, out);
        return;
    }
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    // Operators have returned above, so this covers kMax to kFormat, which take two numbers. The
    // default is kFormat, the one that gives a text.
    if (m_code >= kAdd && m_code <= kFormat) {
        // Both operands first, left to right.
        const double x = RealOf(left, tables);
        const double y = RealOf(right, tables);
        switch (m_code) {
        case kMax: AssignReal(out, Max(x, y)); break;
        case kMin: AssignReal(out, Min(x, y)); break;
        case kMod: AssignReal(out, Modulo(x, y, tables.IsCheckMode())); break;
        case kPower: AssignReal(out, Power(x, y)); break;
        case kRound: AssignReal(out, Round(x, y)); break;
        case kRoundDown: AssignReal(out, RoundDown(x, y)); break;
        case kRoundUp: AssignReal(out, RoundUp(x, y)); break;
        default: AssignString(out, FormatNumber(x, y)); break;
        }
        return;
    }
    if (m_code == kStringToNumber) {
        // Fetched in a statement of its own so that left is evaluated before right; C++ leaves the
        // order of arguments within one call open.
        const std::string s = StringOf(left, tables);
        AssignReal(out, StringToNumber(s, RealOf(right, tables)));
        return;
    }
    // Tested before the operands are fetched, so an unknown code evaluates nothing.
    if (m_code < kCountStringSubstrings || m_code > kCountStringLetters) {
        AssignUntyped(out);
        return;
    }
    const std::string s = StringOf(left, tables);
    const std::string t = StringOf(right, tables);
    switch (m_code) {
    case kCountStringSubstrings: AssignReal(out, CountStringSubstrings(s, t)); break;
    case kCountStringSubwords: AssignReal(out, CountStringSubwords(s, t)); break;
    default: AssignReal(out, CountStringLetters(s, t)); break;
    }
}

int32_t CCalcFun2::GetType(CMultiVarTable& tables) const
{
    // Only addition has a type that depends on its operands, so the spine is worked out and
    // front(), the type of this node, is taken.
    if (m_code == kAdd)
        return SpineTypes(OperatorSpine(), tables).front();
    if (m_code == kFormat)
        return kTypeString;
    return m_code > kAdd && m_code <= kCountStringLetters ? kTypeReal : kTypeNone;
}

bool CCalcFun2::CheckOperators(CMultiVarTable& tables) const
{
    // The checks of the recursive form in its order: the operand below the spine, then from
    // the bottom up each right operand and its operator's types.
    const std::vector<const CCalcFun2*> spine = OperatorSpine();
    const CCalcExpression* bottom = spine.back()->m_left.get();
    if (!CheckOf(bottom, tables))
        return false;
    int32_t leftType = TypeOf(bottom, tables);
    // leftType stands for everything below spine[i], so the part already checked is not typed
    // again. "a"+1 fails with "First", because a text on the left is accepted just when the right
    // is a text too; 1+"a" fails with "Second".
    for (size_t i = spine.size(); i-- > 0;) {
        const CCalcFun2& node = *spine[i];
        const CCalcExpression* right = node.m_right.get();
        if (!CheckOf(right, tables))
            return false;
        const char* usage = node.GetUsageText();
        if (!right) {
            ShowCheckMessage(node, std::string("Missing second argument of ") + usage);
            return false;
        }
        const int32_t rightType = TypeOf(right, tables);
        if (node.m_code == kAdd && leftType == kTypeString && rightType == kTypeString) {
            leftType = kTypeString;
            continue;
        }
        if (!IsNumberType(leftType))
            return WrongArgument(node, "First", usage);
        if (!IsNumberType(rightType))
            return WrongArgument(node, "Second", usage);
        leftType = kTypeReal;
    }
    return true;
}

bool CCalcFun2::Check(CMultiVarTable& tables) const
{
    if (IsOperator())
        return CheckOperators(tables);
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    if (!CheckOf(left, tables) || !CheckOf(right, tables))
        return false;
    const char* usage = GetUsageText();
    // stringtonumber may stand with one argument; its type test below is then skipped for the null
    // right.
    if (!right && m_code != kStringToNumber) {
        ShowCheckMessage(*this, std::string("Missing second argument of ") + usage);
        return false;
    }
    const int32_t leftType = TypeOf(left, tables);
    const int32_t rightType = TypeOf(right, tables);
    if (m_code >= kAdd && m_code <= kFormat) {
        if (!IsNumberType(leftType))
            return WrongArgument(*this, "First", usage);
        if (!IsNumberType(rightType))
            return WrongArgument(*this, "Second", usage);
    } else if (m_code == kStringToNumber) {
        if (leftType != kTypeString)
            return WrongArgument(*this, "First", usage);
        if (right && !IsNumberType(rightType))
            return WrongArgument(*this, "Second", usage);
    } else if (m_code >= kCountStringSubstrings && m_code <= kCountStringLetters) {
        if (leftType != kTypeString)
            return WrongArgument(*this, "First", usage);
        if (rightType != kTypeString)
            return WrongArgument(*this, "Second", usage);
    }
    return true;
}

void CCalcFun2::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    // A function is its own one-element spine, so this collects its left and then its right
    // argument as well.
    const std::vector<const CCalcFun2*> spine = OperatorSpine();
    CollectOf(spine.back()->m_left.get(), collector, source);
    for (size_t i = spine.size(); i-- > 0;)
        CollectOf(spine[i]->m_right.get(), collector, source);
}

// A smaller number binds tighter: functions first, then * and /, then + and -.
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

std::string CCalcFun2::OperatorText() const
{
    // From the bottom of the spine up; a node that binds more loosely than the operator above
    // it is put in parentheses, as OperandText would put it.
    const std::vector<const CCalcFun2*> spine = OperatorSpine();
    // The operators above have another operator as their left operand, so this one alone can start
    // with a plain zero. For 0-5+3 the text starts empty and becomes -5+3.
    const CCalcFun2& last = *spine.back();
    // A negative number, which the parser reads as 0 - number, prints as it was written; it
    // reads back as the same tree.
    std::string text = last.IsNegatedNumber() ? std::string()
                                              : OperandText(last.m_left.get(), OperandBinding(last),
                                                            EInfixGrouping::left, false);
    for (size_t i = spine.size(); i-- > 0;) {
        const CCalcFun2& node = *spine[i];
        const int32_t binding = OperandBinding(node);
        text += kOperatorSigns[node.m_code];
        text += OperandText(node.m_right.get(), binding, EInfixGrouping::left, true);
        // For (a+b)*c the text is a+b at this point, and + binds more loosely than the * above, so
        // it becomes (a+b) before *c is appended. At i = 0 there is no operator above within this
        // spine.
        if (i > 0 && binding < OperandBinding(*spine[i - 1]))
            text = "(" + text + ")";
    }
    return text;
}

bool CCalcFun2::IsNegatedNumber() const
{
    const auto* zero = dynamic_cast<const CCalcNumber*>(m_left.get());
    const auto* number = dynamic_cast<const CCalcNumber*>(m_right.get());
    // Since -0.0 == 0.0 is true, signbit is needed to keep a negative zero out on the left. On the
    // right it excludes numbers with a sign of their own, so 0-(-5) does not print as two minus
    // signs in a row.
    return m_code == kSubtract && zero && number && zero->GetValue() == 0.0 &&
           !std::signbit(zero->GetValue()) && !std::signbit(number->GetValue()) &&
           !std::isnan(number->GetValue());
}

std::string CCalcFun2::GetText() const
{
    if (!IsOperator())
        return CallText(CallName(GetUsageText()), {m_left.get(), m_right.get()});
    return OperatorText();
}

void CCalcFun2::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFun3 -------------------------------------------------------------------------------

CCalcFun3::CCalcFun3() : m_code(0) {}

// Takes ownership of the three arguments.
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

namespace {
// Whether the second / third argument of a three-argument function is a text (else a number).
bool SecondIsString(int32_t code)
{
    // Covers kPos, the two counting functions and kReplaceAll, so these codes must stay next to
    // each other.
    return code >= CCalcFun3::kPos && code <= CCalcFun3::kReplaceAll;
}

bool ThirdIsString(int32_t code)
{
    // Starts one code later and ends one later than the range for the second argument: pos ends in
    // a number, stringinsert in a text. mid and stringdelete lie outside both ranges and take two
    // numbers.
    return code >= CCalcFun3::kCountWithNonSeparators && code <= CCalcFun3::kStringInsert;
}
}  // namespace

void CCalcFun3::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    if (m_code < kMid || m_code > kStringDelete) {
        AssignUntyped(out);
        return;
    }
    // The arguments in order, each as the type the function takes.
    const std::string s = StringOf(m_first.get(), tables);
    // One of each pair is filled, by the same tests Check uses. The switch must read the one that
    // was filled, so a changed range needs a matching change there; the unfilled one is still
    // empty or 0.
    std::string secondText, thirdText;
    double secondNumber = 0.0, thirdNumber = 0.0;
    if (SecondIsString(m_code))
        secondText = StringOf(m_second.get(), tables);
    else
        secondNumber = RealOf(m_second.get(), tables);
    if (ThirdIsString(m_code))
        thirdText = StringOf(m_third.get(), tables);
    else
        thirdNumber = RealOf(m_third.get(), tables);
    switch (m_code) {
    case kMid: AssignString(out, StringMid(s, secondNumber, thirdNumber)); break;
    case kPos: AssignReal(out, StringPos(s, secondText, thirdNumber)); break;
    case kCountWithNonSeparators:
        AssignReal(out, CountStringSubstringWithNonSeparators(s, secondText, thirdText));
        break;
    case kCountWithSeparators:
        AssignReal(out, CountStringSubstringWithSeparators(s, secondText, thirdText));
        break;
    case kReplaceAll: AssignString(out, ReplaceAll(s, secondText, thirdText)); break;
    case kStringInsert: AssignString(out, StringInsert(s, secondNumber, thirdText)); break;
    default: AssignString(out, StringDelete(s, secondNumber, thirdNumber)); break;
    }
}

int32_t CCalcFun3::GetType(CMultiVarTable&) const
{
    // pos and the two counts lie together in the code order and give numbers; the codes on either
    // side of them give texts.
    if (m_code >= kPos && m_code <= kCountWithSeparators)
        return kTypeReal;
    return m_code == kMid || (m_code >= kReplaceAll && m_code <= kStringDelete) ? kTypeString
                                                                                : kTypeNone;
}

bool CCalcFun3::Check(CMultiVarTable& tables) const
{
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    // Stops at the first argument that fails, from left to right, so the later ones are not
    // checked and the types below are asked for checked arguments.
    if (!CheckOf(first, tables) || !CheckOf(second, tables) || !CheckOf(third, tables))
        return false;
    const char* usage = GetUsageText();
    if (TypeOf(first, tables) != kTypeString)
        return WrongArgument(*this, "First", usage);
    const int32_t secondType = TypeOf(second, tables);
    if (SecondIsString(m_code) ? secondType != kTypeString : !IsNumberType(secondType))
        return WrongArgument(*this, "Second", usage);
    const int32_t thirdType = TypeOf(third, tables);
    if (ThirdIsString(m_code) ? thirdType != kTypeString : !IsNumberType(thirdType))
        return WrongArgument(*this, "Third", usage);
    return true;
}

void CCalcFun3::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_first.get(), collector, source);
    CollectOf(m_second.get(), collector, source);
    CollectOf(m_third.get(), collector, source);
}

std::string CCalcFun3::GetText() const
{
    return CallText(CallName(GetUsageText()), {m_first.get(), m_second.get(), m_third.get()});
}

void CCalcFun3::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
