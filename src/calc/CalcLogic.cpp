/*
 * Implements the nodes for the truth constants, for not and same, for the logic and comparison
 * operators, and for if and optionswitch, together with the list of option and value pairs that a
 * switch owns. Nodes own their operands, clone them on copying and store them after the base part
 * and the code, if there is one. GetText rebuilds program text, using binding levels for the
 * operators and a marker for a code it has no text for. Loading an option list also checks it,
 * because later access casts its entries without a test.
 */
#include "calc/CalcLogic.h"

#include "calc/CalcNodeSupport.h"
#include "calc/CalcVisitors.h"
#include "core/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcBoolFun0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun1, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun1R, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun2, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFunCmp, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcIF, CCalcExpression)
VX_IMPLEMENT_CLASS(COptionValueList, EEXObject)
VX_IMPLEMENT_CLASS(CCalcFunOptionSwitch, CCalcExpression)

namespace {
// The index is the comparison code, from 0 for < to 5 for >. The code is serialized, so the order
// has to stay.
const char* const kComparisonSigns[] = {"<", "<=", "==", "!=", ">=", ">"};
// These signs carry their own spaces and the comparison signs do not, which gives texts like a<b &
// c<d.
const char* const kLogicSigns[] = {" & ", " | "};
} // namespace

// ---- CCalcBoolFun0 ---------------------------------------------------------------------------

CCalcBoolFun0::CCalcBoolFun0() : m_kind(0) {}

CCalcBoolFun0::CCalcBoolFun0(int32_t line, int32_t kind) : m_kind(kind) { m_line = line; }

void CCalcBoolFun0::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_kind);
}

EEXObject* CCalcBoolFun0::Clone() const { return new CCalcBoolFun0(*this); }

std::string CCalcBoolFun0::GetText() const
{
    // Kind 0 is true and 1 is false, the reverse of the usual conversion, so m_kind must not be
    // used as a bool.
    switch (m_kind) {
    case 0: return "TRUE";
    case 1: return "FALSE";
    default: return "?CCalcBoolFun0?";
    }
}

void CCalcBoolFun0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun1 ---------------------------------------------------------------------------

CCalcBoolFun1::CCalcBoolFun1() : m_kind(0) {}

CCalcBoolFun1::CCalcBoolFun1(int32_t line, int32_t kind, CCalcExpression* argument)
    : m_kind(kind), m_argument(argument)
{
    m_line = line;
}

// Clone goes through this constructor, so cloning a node clones the argument below it too.
CCalcBoolFun1::CCalcBoolFun1(const CCalcBoolFun1& source)
    : CCalcExpression(source), m_kind(source.m_kind), m_argument(CloneOwned(source.m_argument))
{
}

CCalcBoolFun1::~CCalcBoolFun1() = default;

void CCalcBoolFun1::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_kind);
    SerializeExpressions(ar, {&m_argument});
}

EEXObject* CCalcBoolFun1::Clone() const { return new CCalcBoolFun1(*this); }

std::string CCalcBoolFun1::GetText() const
{
    // 0 is the only kind with a text; any other gives the marker and leaves the argument out.
    return m_kind == 0 ? CallText("not", {m_argument.get()}) : "?CCalcBoolFun1?";
}

void CCalcBoolFun1::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun1R --------------------------------------------------------------------------

CCalcBoolFun1R::CCalcBoolFun1R() : m_kind(0) {}

CCalcBoolFun1R::CCalcBoolFun1R(int32_t line, int32_t kind, CCalcExpression* argument)
    : m_kind(kind), m_argument(argument)
{
    m_line = line;
}

CCalcBoolFun1R::CCalcBoolFun1R(const CCalcBoolFun1R& source)
    : CCalcExpression(source), m_kind(source.m_kind), m_argument(CloneOwned(source.m_argument))
{
}

CCalcBoolFun1R::~CCalcBoolFun1R() = default;

void CCalcBoolFun1R::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_kind);
    SerializeExpressions(ar, {&m_argument});
}

EEXObject* CCalcBoolFun1R::Clone() const { return new CCalcBoolFun1R(*this); }

std::string CCalcBoolFun1R::GetText() const
{
    // Same scheme as CCalcBoolFun1, with its own function name for kind 0.
    return m_kind == 0 ? CallText("same", {m_argument.get()}) : "?CCalcBoolFun1R?";
}

void CCalcBoolFun1R::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun2 ---------------------------------------------------------------------------

CCalcBoolFun2::CCalcBoolFun2() : m_operator(0) {}

CCalcBoolFun2::CCalcBoolFun2(int32_t line, int32_t op, CCalcExpression* left,
                             CCalcExpression* right)
    : m_operator(op), m_left(left), m_right(right)
{
    m_line = line;
}

CCalcBoolFun2::CCalcBoolFun2(const CCalcBoolFun2& source)
    : CCalcExpression(source),
      m_operator(source.m_operator),
      m_left(CloneOwned(source.m_left)),
      m_right(CloneOwned(source.m_right))
{
}

CCalcBoolFun2::~CCalcBoolFun2() = default;

void CCalcBoolFun2::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_operator);
    SerializeExpressions(ar, {&m_left, &m_right});
}

EEXObject* CCalcBoolFun2::Clone() const { return new CCalcBoolFun2(*this); }

// The largest number of the scale, so logic binds loosest: a<b & c<d needs no brackets around its
// comparisons.
int32_t CCalcBoolFun2::GetPrecedence() const { return 4; }

std::string CCalcBoolFun2::GetText() const
{
    // Has to come before the table access below, since kLogicSigns has just two entries.
    if (m_operator != 0 && m_operator != 1)
        return "?CCalcBoolFun2?";
    // Logic groups to the right, and & and | share one level: a & b | c reads as a & (b | c). The
    // tree (a & b) | c therefore needs its brackets, and the flag tells OperandText which side it
    // is writing.
    return OperandText(m_left.get(), kBindLogic, EInfixGrouping::right, false) +
           kLogicSigns[m_operator] +
           OperandText(m_right.get(), kBindLogic, EInfixGrouping::right, true);
}

void CCalcBoolFun2::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFunCmp -----------------------------------------------------------------------------

CCalcFunCmp::CCalcFunCmp() : m_code(0) {}

CCalcFunCmp::CCalcFunCmp(int32_t line, int32_t code, CCalcExpression* left,
                         CCalcExpression* right)
    : m_code(code), m_left(left), m_right(right)
{
    m_line = line;
}

CCalcFunCmp::CCalcFunCmp(const CCalcFunCmp& source)
    : CCalcExpression(source),
      m_code(source.m_code),
      m_left(CloneOwned(source.m_left)),
      m_right(CloneOwned(source.m_right))
{
}

CCalcFunCmp::~CCalcFunCmp() = default;

void CCalcFunCmp::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    SerializeExpressions(ar, {&m_left, &m_right});
}

EEXObject* CCalcFunCmp::Clone() const { return new CCalcFunCmp(*this); }

// Between sums (2) and logic (4), so a+1<b compares the sum without brackets.
int32_t CCalcFunCmp::GetPrecedence() const { return 3; }

std::string CCalcFunCmp::GetText() const
{
    // Codes such as -1 or 6 have no sign; the test keeps the index inside the table.
    if (m_code < 0 || m_code >= int32_t(std::size(kComparisonSigns)))
        return "?CCalcFunCmp?";
    // Comparisons do not group to either side, so a comparison used as an operand needs brackets
    // on the left as well as on the right, as in (a<b)==c.
    return OperandText(m_left.get(), kBindComparison, EInfixGrouping::none, false) +
           kComparisonSigns[m_code] +
           OperandText(m_right.get(), kBindComparison, EInfixGrouping::none, true);
}

void CCalcFunCmp::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcIF ---------------------------------------------------------------------------------

CCalcIF::CCalcIF() = default;

CCalcIF::CCalcIF(int32_t line, CCalcExpression* condition, CCalcExpression* x, CCalcExpression* y)
    : m_condition(condition), m_x(x), m_y(y)
{
    m_line = line;
}

CCalcIF::CCalcIF(const CCalcIF& source)
    : CCalcExpression(source),
      m_condition(CloneOwned(source.m_condition)),
      m_x(CloneOwned(source.m_x)),
      m_y(CloneOwned(source.m_y))
{
}

CCalcIF::~CCalcIF() = default;

void CCalcIF::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    // There is no code to store: the three operands, in this order, are all the node adds to its
    // base.
    SerializeExpressions(ar, {&m_condition, &m_x, &m_y});
}

EEXObject* CCalcIF::Clone() const { return new CCalcIF(*this); }

std::string CCalcIF::GetText() const
{
    // The three parts are always written, so that an absent one cannot shift the others.
    return "if(" + TextOf(m_condition.get()) + ", " + TextOf(m_x.get()) + ", " +
           TextOf(m_y.get()) + ")";
}

void CCalcIF::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- COptionValueList ------------------------------------------------------------------------

COptionValueList::COptionValueList(CCalcExpression* option, CCalcExpression* value)
{
    Append(option, value);
}

// Adds to both arrays together, so that entry i of one always belongs to entry i of the other. The
// arrays take the pointers over.
void COptionValueList::Append(CCalcExpression* option, CCalcExpression* value)
{
    m_options.Add(option);
    m_values.Add(value);
}

CCalcExpression* COptionValueList::GetOption(int index) const
{
    // The cast is not checked. It relies on Append accepting only expressions and on Serialize
    // rejecting anything else; the index is passed on as given.
    return static_cast<CCalcExpression*>(m_options.GetAt(index));
}

CCalcExpression* COptionValueList::GetValue(int index) const
{
    return static_cast<CCalcExpression*>(m_values.GetAt(index));
}

void COptionValueList::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        // All options are written first, then all values, not pair by pair; loading reads them in
        // the same order.
        m_options.Serialize(ar);
        m_values.Serialize(ar);
        return;
    }
    m_options.Serialize(ar);
    m_values.Serialize(ar);
    // Pair i is (option i, value i): both arrays must pair up, and hold expressions only.
    bool sound = m_options.GetSize() == m_values.GetSize();
    // The loop does not run if the sizes differ, so m_values is not read beyond its end, and it
    // stops at the first bad entry. dynamic_cast gives null for a null pointer, so an empty slot
    // also counts as bad.
    for (int i = 0; sound && i < m_options.GetSize(); ++i)
        sound = dynamic_cast<CCalcExpression*>(m_options[i]) &&
                dynamic_cast<CCalcExpression*>(m_values[i]);
    if (!sound) {
        // Both arrays are emptied before the exception leaves, so no half pairs and no objects of
        // another type remain for GetOption and GetValue to cast.
        m_options.DeleteAll();
        m_values.DeleteAll();
        throw CArchiveException(CArchiveException::badSchema, "bad option list");
    }
}

EEXObject* COptionValueList::Clone() const { return new COptionValueList(*this); }

// Options a and b with values x and y give "a, x, b, y". An empty list gives an empty text, which
// the switch has to handle itself.
std::string COptionValueList::GetText() const
{
    std::string text;
    for (int i = 0; i < GetSize(); ++i) {
        if (i > 0)
            text += ", ";
        text += TextOf(GetOption(i)) + ", " + TextOf(GetValue(i));
    }
    return text;
}

// ---- CCalcFunOptionSwitch --------------------------------------------------------------------

CCalcFunOptionSwitch::CCalcFunOptionSwitch() = default;

CCalcFunOptionSwitch::CCalcFunOptionSwitch(int32_t line, CCalcExpression* optionToFind,
                                           COptionValueList* list)
    : m_optionToFind(optionToFind), m_list(list)
{
    m_line = line;
}

CCalcFunOptionSwitch::CCalcFunOptionSwitch(const CCalcFunOptionSwitch& source)
    : CCalcExpression(source),
      m_optionToFind(CloneOwned(source.m_optionToFind)),
      m_list(CloneOwned(source.m_list))
{
}

CCalcFunOptionSwitch::~CCalcFunOptionSwitch() = default;

void CCalcFunOptionSwitch::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    // The list is an EEXObject but not an expression, so it cannot go through
    // SerializeExpressions; both parts are stored and loaded one by one, the searched option
    // first.
    if (ar.IsStoring()) {
        StoreObject(ar, m_optionToFind.get());
        StoreObject(ar, m_list.get());
        return;
    }
    // Both parts are loaded into locals before a member changes. If the second load throws, the
    // node keeps its former operands and the first local frees what it had loaded.
    CCalcExpressionPtr optionToFind = LoadOwned<CCalcExpression>(ar);
    std::unique_ptr<COptionValueList> list = LoadOwned<COptionValueList>(ar);
    m_optionToFind = std::move(optionToFind);
    m_list = std::move(list);
}

EEXObject* CCalcFunOptionSwitch::Clone() const { return new CCalcFunOptionSwitch(*this); }

std::string CCalcFunOptionSwitch::GetText() const
{
    std::string text = "optionswitch(" + TextOf(m_optionToFind.get());
    // The comma belongs to the list: without pairs the text is optionswitch(a) and not one with a
    // trailing comma. Testing m_list first covers a default-constructed node, which has no list.
    if (m_list && m_list->GetSize() > 0)
        text += ", " + m_list->GetText();
    return text + ")";
}

void CCalcFunOptionSwitch::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
