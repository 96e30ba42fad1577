// The logic, comparison, conditional and option switch nodes: check, evaluation, text and stored
// form (compiling them: CalcLogicCompile.cpp).

#include "calc/lang/logic/CalcLogic.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"

#include <memory>
#include <vector>

// COptionValueList stands directly under EEXObject: it is a part of the option switch and not an
// expression, so it cannot be the operand of another node.
VX_IMPLEMENT_CLASS(CCalcBoolFun0, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun1, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun1R, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcBoolFun2, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcFunCmp, CCalcExpression)
VX_IMPLEMENT_CLASS(CCalcIF, CCalcExpression)
VX_IMPLEMENT_CLASS(COptionValueList, EEXObject)
VX_IMPLEMENT_CLASS(CCalcFunOptionSwitch, CCalcExpression)

namespace {
// GetText indexes this by the comparison code, so the order has to follow the values of the codes
// used in CompareValues.
const char* const kComparisonSigns[] = {"<", "<=", "==", "!=", ">=", ">"};
// Indexed by m_operator; the blanks belong to the sign, unlike in the comparisons.
const char* const kLogicSigns[] = {" & ", " | "};

void AssignBoolean(CValue& out, bool value) { out.Assign(CValueBoolean(value)); }

// A new value of the type to evaluate into; a plain value for a type without payload.
std::unique_ptr<CValue> MakeValue(int32_t type)
{
    // Callers dereference the result at once, so a missing object from CreateValue is replaced
    // here and null does not get out.
    std::unique_ptr<CValue> value = CreateValue(type);
    return value ? std::move(value) : std::make_unique<CValue>();
}

// The comparison of values by comparison code, the left value on the left. Values of different
// types compare false (and unequal), colours are equal or not but never ordered.
bool CompareValues(int32_t code, const CValue& left, const CValue& right)
{
    switch (code) {
    case kCompareLess: return left.IsLess(right);
    case kCompareLessOrEqual: return left.IsLessOrEqual(right);
    case kCompareEqual: return left.IsEqual(right);
    // The negation of IsEqual, so == and != cannot both hold for the same pair; this is what makes
    // values of different types unequal.
    case kCompareNotEqual: return !left.IsEqual(right);
    case kCompareGreaterOrEqual: return left.IsGreaterOrEqual(right);
    case kCompareGreater: return left.IsGreater(right);
    // A code outside the six compares true, whatever the values are.
    default: return true;
    }
}

// The index of the pair that the option to find selects: the option to find and every option
// are evaluated (in their common type) by evaluate, and select picks the index.
template <class Evaluate, class Select>
int SelectOption(const CCalcExpression* find, const COptionValueList& list, CMultiVarTable& tables,
                 Evaluate evaluate, Select select)
{
    using Option = decltype(evaluate(find, tables));
    // The option to find is evaluated before the options. Its type, given by evaluate, is also the
    // element type of the list: double for RealOf, bool for BooleanOf.
    const Option wanted = evaluate(find, tables);
    std::vector<Option> options;
    // All options are evaluated, without stopping at a match, because select sees the whole list.
    // Index i here is pair i of the switch.
    for (int i = 0; i < list.GetSize(); ++i)
        options.push_back(evaluate(list.GetOption(i), tables));
    return select(wanted, options);
}

// The type of the first expression when every one has exactly that type, else 0.
int32_t CommonType(const EEXObArray& expressions, CMultiVarTable& tables)
{
    const int count = expressions.GetSize();
    // An empty list has no type, so a check that asks for one fails on it.
    if (count == 0)
        return kTypeNone;
    // The test is for the exact type: int, int, real ends at the third expression with kTypeNone,
    // although all three are numbers.
    const int32_t first = TypeOf(static_cast<const CCalcExpression*>(expressions[0]), tables);
    for (int i = 1; i < count; ++i)
        if (TypeOf(static_cast<const CCalcExpression*>(expressions[i]), tables) != first)
            return kTypeNone;
    return first;
}
}  // namespace

// ---- CCalcBoolFun0 ---------------------------------------------------------------------------

CCalcBoolFun0::CCalcBoolFun0() : m_kind(kTrue) {}

// The kind is stored unchecked; the switches below have a default for values they do not know.
CCalcBoolFun0::CCalcBoolFun0(int32_t line, int32_t kind) : m_kind(kind) { m_line = line; }

void CCalcBoolFun0::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_kind);
}

EEXObject* CCalcBoolFun0::Clone() const { return new CCalcBoolFun0(*this); }

void CCalcBoolFun0::Evaluate(CMultiVarTable&, CValue& out) const
{
    // A kind that is neither constant, as an archive might hold, leaves an untyped result and not
    // a false one.
    switch (m_kind) {
    case kTrue: AssignBoolean(out, true); break;
    case kFalse: AssignBoolean(out, false); break;
    default: AssignUntyped(out); break;
    }
}

// Holds for an unknown kind too, where Evaluate gives an untyped value.
int32_t CCalcBoolFun0::GetType(CMultiVarTable&) const { return kTypeBoolean; }

std::string CCalcBoolFun0::GetText() const
{
    switch (m_kind) {
    case kTrue: return "TRUE";
    case kFalse: return "FALSE";
    default: return "?CCalcBoolFun0?";
    }
}

void CCalcBoolFun0::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun1 ---------------------------------------------------------------------------

CCalcBoolFun1::CCalcBoolFun1() : m_kind(kNot) {}

// Takes over the argument; the caller must not delete it or give it to another node.
CCalcBoolFun1::CCalcBoolFun1(int32_t line, int32_t kind, CCalcExpression* argument)
    : m_kind(kind), m_argument(argument)
{
    m_line = line;
}

// Copies the argument as well, so that original and copy share no nodes and can be deleted in
// either order. Clone relies on this.
CCalcBoolFun1::CCalcBoolFun1(const CCalcBoolFun1& source)
    : CCalcExpression(source), m_kind(source.m_kind), m_argument(CloneOwned(source.m_argument))
{
}

CCalcBoolFun1::~CCalcBoolFun1() = default;

void CCalcBoolFun1::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_kind);
    // The order of base, kind and argument is the stored form; changing it makes existing archives
    // unreadable.
    SerializeExpressions(ar, {&m_argument});
}

EEXObject* CCalcBoolFun1::Clone() const { return new CCalcBoolFun1(*this); }

void CCalcBoolFun1::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    // With an unknown kind the argument is not evaluated at all.
    if (m_kind == kNot)
        AssignBoolean(out, !BooleanOf(m_argument.get(), tables));
    else
        AssignUntyped(out);
}

int32_t CCalcBoolFun1::GetType(CMultiVarTable&) const { return kTypeBoolean; }

bool CCalcBoolFun1::Check(CMultiVarTable& tables) const
{
    // Tests the argument alone; the kind plays no part in the check.
    return CheckBooleanOf(m_argument.get(), tables);
}

void CCalcBoolFun1::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_argument.get(), collector, source);
}

std::string CCalcBoolFun1::GetText() const
{
    return m_kind == kNot ? CallText("not", {m_argument.get()}) : "?CCalcBoolFun1?";
}

void CCalcBoolFun1::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun1R --------------------------------------------------------------------------

CCalcBoolFun1R::CCalcBoolFun1R() : m_kind(kSame) {}

// Owns the argument from here on, as the other nodes do with theirs.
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

void CCalcBoolFun1R::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    if (m_kind != kSame) {
        AssignUntyped(out);
        return;
    }
    const CCalcExpression* argument = m_argument.get();
    // The type is determined once, with all levels in place, and both values are made for it. The
    // second evaluation below writes into a value of this type even if the argument would have
    // another one outside.
    const int32_t type = TypeOf(argument, tables);
    std::unique_ptr<CValue> here = MakeValue(type);
    std::unique_ptr<CValue> outside = MakeValue(type);
    EvaluateOf(argument, tables, *here);
    {
        // The block limits the guard to the second evaluation: the first has to see the innermost
        // level, the second must not, and the tables are whole again before the result is written.
        CInnermostLevelSetAside aside(tables);
        EvaluateOf(argument, tables, *outside);
    }
    AssignBoolean(out, here->IsEqual(*outside));
}

int32_t CCalcBoolFun1R::GetType(CMultiVarTable&) const { return kTypeBoolean; }

bool CCalcBoolFun1R::Check(CMultiVarTable& tables) const
{
    // Evaluate uses the argument under both conditions, so it has to pass both with the innermost
    // level and without it. A variable known only inside that level can pass the first check and
    // fail the second.
    if (!CheckOf(m_argument.get(), tables))
        return false;
    CInnermostLevelSetAside aside(tables);
    return CheckOf(m_argument.get(), tables);
}

void CCalcBoolFun1R::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_argument.get(), collector, source);
    // Collected a second time with the collector's innermost level set aside, to match the two
    // evaluations. The source stays as it is in both passes.
    CInnermostLevelSetAside aside(collector);
    CollectOf(m_argument.get(), collector, source);
}

std::string CCalcBoolFun1R::GetText() const
{
    return m_kind == kSame ? CallText("same", {m_argument.get()}) : "?CCalcBoolFun1R?";
}

void CCalcBoolFun1R::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcBoolFun2 ---------------------------------------------------------------------------

CCalcBoolFun2::CCalcBoolFun2() : m_operator(kAnd) {}

// Takes over both operands. A longer condition such as a & b & c is held as a node whose right
// operand is again a node of this class.
CCalcBoolFun2::CCalcBoolFun2(int32_t line, int32_t op, CCalcExpression* left,
                             CCalcExpression* right)
    : m_operator(op), m_left(left), m_right(right)
{
    m_line = line;
}

// Leaves m_right empty. The copy constructor uses this to copy a chain node by node, where a full
// copy would call itself for each link.
CCalcBoolFun2::CCalcBoolFun2(WithoutRight, const CCalcBoolFun2& source)
    : CCalcExpression(source), m_operator(source.m_operator), m_left(CloneOwned(source.m_left))
{
}

CCalcBoolFun2::CCalcBoolFun2(const CCalcBoolFun2& source) : CCalcBoolFun2(WithoutRight{}, source)
{
    // Along the chain in a loop: each copy gets the copy of the next as its right operand.
    CCalcBoolFun2* target = this;
    // Follows the class of the right operand and not ChainedRight, so nodes with an invalid
    // operator are copied in the loop as well.
    const CCalcBoolFun2* from = &source;
    while (const auto* next = dynamic_cast<const CCalcBoolFun2*>(from->m_right.get())) {
        target->m_right.reset(new CCalcBoolFun2(WithoutRight{}, *next));
        target = static_cast<CCalcBoolFun2*>(target->m_right.get());
        from = next;
    }
    // What ends the chain is some other expression or nothing, and is cloned in the usual way.
    target->m_right = CloneOwned(from->m_right);
}

CCalcBoolFun2::~CCalcBoolFun2()
{
    // Every right operand of this class is taken off before it is deleted, so that deleting a
    // long chain does not recurse along it.
    std::unique_ptr<CCalcExpression> next = std::move(m_right);
    while (auto* node = dynamic_cast<CCalcBoolFun2*>(next.get())) {
        // The order matters: the node's right operand is moved out first, then the assignment to
        // next deletes the node, whose own destructor finds m_right empty and ends at once. Left
        // operands are deleted along with their node.
        std::unique_ptr<CCalcExpression> after = std::move(node->m_right);
        next = std::move(after);
    }
}

const CCalcBoolFun2* CCalcBoolFun2::ChainedRight() const
{
    const auto* right = dynamic_cast<const CCalcBoolFun2*>(m_right.get());
    // Both ends of the link must be valid. An invalid node thus ends the chain, and loops that use
    // m_operator meet no unknown operator past their first node.
    return IsValid() && right && right->IsValid() ? right : nullptr;
}

int CCalcBoolFun2::ChainLinksAfter(int limit) const
{
    int links = 0;
    // Stops one past the limit, so the caller can tell that it is exceeded without walking the
    // whole chain: with 5 links and limit 2 the result is 3.
    for (const CCalcBoolFun2* node = ChainedRight(); node && links <= limit;
         node = node->ChainedRight())
        ++links;
    return links;
}

bool CCalcBoolFun2::HasChainedRight() const { return ChainedRight() != nullptr; }

void CCalcBoolFun2::Serialize(CVersionArchive& ar)
{
    // The first node's line and operator go through the same calls in both directions; the loops
    // below start at its left operand.
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_operator);
    if (ar.IsStoring()) {
        // The records of a chain nest in each other through the right operands: each node's
        // line, operator and left operand, then the last right operand.
        const CCalcBoolFun2* node = this;
        for (;;) {
            StoreObject(ar, node->m_left.get());
            const auto* next = dynamic_cast<const CCalcBoolFun2*>(node->m_right.get());
            if (!next)
                break;
            StoreObjectStart(ar, *next);
            // These two fields must match what loading reads for a link with
            // CCalcExpression::Serialize and SerializeInt32. A field added to this class has to be
            // added here and in both reading places.
            ar.WriteInt32(next->m_line);
            ar.WriteInt32(next->m_operator);
            node = next;
        }
        StoreObject(ar, node->m_right.get());
        return;
    }
    // Read in a loop along the right operands; a link that is not a chain counts one level of
    // nesting for the nodes after it. Linked only once everything has been read.
    std::vector<std::unique_ptr<CCalcBoolFun2>> chain;
    CCalcExpressionPtr firstLeft;
    CCalcExpressionPtr last;
    int levels = 0;
    const CCalcBoolFun2* current = this;
    for (;;) {
        {
            // The guard covers the left operand only and ends with the block, so the nesting of
            // one left operand does not add to that of the next.
            CTreeNestingGuard nesting(ar, levels);
            CCalcExpressionPtr left = LoadOwned<CCalcExpression>(ar);
            if (chain.empty())
                firstLeft = std::move(left);
            else
                chain.back()->m_left = std::move(left);
        }
        // Only the start of the record is read here, enough to learn its class. A link of the
        // chain is then read by this loop and not by its own Serialize, which would recurse along
        // the chain.
        std::unique_ptr<EEXObject> next = LoadObjectStart(ar);
        auto* node = dynamic_cast<CCalcBoolFun2*>(next.get());
        if (!node) {
            if (next) {
                CTreeNestingGuard nesting(ar, levels);
                LoadObjectFields(ar, *next);
                if (!dynamic_cast<CCalcExpression*>(next.get()))
                    throw CArchiveException(CArchiveException::badClass, "unexpected class");
            }
            // Either empty or confirmed above to be an expression, so the static cast holds. This
            // is the right operand of the last node read.
            last.reset(static_cast<CCalcExpression*>(next.release()));
            break;
        }
        std::unique_ptr<CCalcBoolFun2> owned(node);
        next.release();
        node->CCalcExpression::Serialize(ar);
        SerializeInt32(ar, node->m_operator);
        // A link between two valid nodes adds no level, so a & b & c & d stays at 0 however long
        // it grows; a link with an invalid node at either end adds 1.
        if (!(current->IsValid() && node->IsValid()))
            ++levels;
        CTreeNestingGuard nesting(ar, levels);
        current = node;
        chain.push_back(std::move(owned));
    }
    if (!chain.empty())
        chain.back()->m_right = std::move(last);
    // From the back to the front: with three nodes read, node 2 goes into node 1, then node 1 into
    // node 0. Each moved node thus already has its complete right side.
    for (size_t i = chain.size(); i-- > 1;)
        chain[i - 1]->m_right = std::move(chain[i]);
    // The operands are replaced only now. If reading fails earlier, this node keeps its old
    // operands, though its line and operator have been read already.
    m_left = std::move(firstLeft);
    m_right = chain.empty() ? std::move(last) : std::move(chain.front());
}

EEXObject* CCalcBoolFun2::Clone() const { return new CCalcBoolFun2(*this); }

void CCalcBoolFun2::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    // Tested for the first node only; later ones come from ChainedRight, which returns valid
    // nodes.
    if (!IsValid()) {
        AssignUntyped(out);
        return;
    }
    // Along the chain: the left operand decides (and: when false; or: when true), or the rest
    // of the chain does.
    const CCalcBoolFun2* node = this;
    for (;;) {
        const bool left = BooleanOf(node->m_left.get(), tables);
        // One test for both operators. For "and" the right side is false, so a false left operand
        // ends it with false; for "or" it is true, so a true one ends it with true. Otherwise the
        // value of the rest is the value of the whole, also when the operators along the chain
        // differ.
        if (left == (node->m_operator == kOr)) {
            AssignBoolean(out, left);
            return;
        }
        const CCalcBoolFun2* next = node->ChainedRight();
        if (!next) {
            AssignBoolean(out, BooleanOf(node->m_right.get(), tables));
            return;
        }
        node = next;
    }
}

int32_t CCalcBoolFun2::GetType(CMultiVarTable&) const { return kTypeBoolean; }

bool CCalcBoolFun2::Check(CMultiVarTable& tables) const
{
    const CCalcBoolFun2* node = this;
    for (;;) {
        // Unlike in Evaluate no operand is skipped on account of a value: an error in a part that
        // would not be reached is still found. The first failure ends the check.
        if (!CheckBooleanOf(node->m_left.get(), tables))
            return false;
        // A chained right operand is boolean by its class: its own check is what remains.
        const CCalcBoolFun2* next = node->ChainedRight();
        if (!next)
            return CheckBooleanOf(node->m_right.get(), tables);
        node = next;
    }
}

void CCalcBoolFun2::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    const CCalcBoolFun2* node = this;
    for (;;) {
        CollectOf(node->m_left.get(), collector, source);
        const CCalcBoolFun2* next = node->ChainedRight();
        if (!next)
            break;
        node = next;
    }
    // The loop has collected the left operands only; the last right operand belongs to no further
    // node and is added here.
    CollectOf(node->m_right.get(), collector, source);
}

// Does not depend on the operator: & and | share one precedence.
int32_t CCalcBoolFun2::GetPrecedence() const { return 4; }

std::string CCalcBoolFun2::GetText() const
{
    if (!IsValid())
        return "?CCalcBoolFun2?";
    // A chained right operand prints without parentheses: the chain prints as a list.
    std::string text;
    const CCalcBoolFun2* node = this;
    for (;;) {
        text += OperandText(node->m_left.get(), kBindLogic, EInfixGrouping::right, false);
        // Each node writes its own sign, so a chain of a, & and then b, | and c prints as "a & b |
        // c", to be read as grouped to the right.
        text += kLogicSigns[node->m_operator];
        const CCalcBoolFun2* next = node->ChainedRight();
        if (!next)
            break;
        node = next;
    }
    return text + OperandText(node->m_right.get(), kBindLogic, EInfixGrouping::right, true);
}

void CCalcBoolFun2::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcFunCmp -----------------------------------------------------------------------------

CCalcFunCmp::CCalcFunCmp() : m_code(kCompareLess) {}

// Takes over both operands. The code is not checked here; CompareValues and GetText deal with an
// unknown one in their own way.
CCalcFunCmp::CCalcFunCmp(int32_t line, int32_t code, CCalcExpression* left, CCalcExpression* right)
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

void CCalcFunCmp::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    // The types are asked for at evaluation because they depend on the tables, and they decide
    // which of the two comparisons below is used.
    const int32_t leftType = TypeOf(left, tables);
    const int32_t rightType = TypeOf(right, tables);
    if (IsNumberType(leftType) && IsNumberType(rightType)) {
        // Reals and ints compare as numbers, as in the compiled comparisons.
        const double a = RealOf(left, tables);
        const double b = RealOf(right, tables);
        AssignBoolean(out, CompareNumbers(m_code, a, b));
        return;
    }
    // Each side gets a value of its own type, with no conversion to a common one. A text against a
    // number is therefore compared as two different types.
    std::unique_ptr<CValue> a = MakeValue(leftType);
    std::unique_ptr<CValue> b = MakeValue(rightType);
    EvaluateOf(left, tables, *a);
    EvaluateOf(right, tables, *b);
    AssignBoolean(out, CompareValues(m_code, *a, *b));
}

int32_t CCalcFunCmp::GetType(CMultiVarTable&) const { return kTypeBoolean; }

bool CCalcFunCmp::Check(CMultiVarTable& tables) const
{
    if (!CheckOf(m_left.get(), tables) || !CheckOf(m_right.get(), tables))
        return false;
    // Asks whether the types are assignable and not whether they are equal, so the check is not
    // limited to identical types. The operands were checked first, so their types are asked for
    // only when they are sound.
    if (IsAssignableType(TypeOf(m_left.get(), tables), TypeOf(m_right.get(), tables)))
        return true;
    ShowCheckMessage(*this, "Comparing incompatible types");
    return false;
}

void CCalcFunCmp::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_left.get(), collector, source);
    CollectOf(m_right.get(), collector, source);
}

int32_t CCalcFunCmp::GetPrecedence() const { return 3; }

std::string CCalcFunCmp::GetText() const
{
    // Both ends are tested because the code can come from an archive and serves as an index into
    // the signs.
    if (m_code < 0 || m_code >= int32_t(std::size(kComparisonSigns)))
        return "?CCalcFunCmp?";
    return OperandText(m_left.get(), kBindComparison, EInfixGrouping::none, false) +
           kComparisonSigns[m_code] +
           OperandText(m_right.get(), kBindComparison, EInfixGrouping::none, true);
}

void CCalcFunCmp::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- CCalcIF ---------------------------------------------------------------------------------

CCalcIF::CCalcIF() = default;

// Takes over all three expressions: the condition, the value when it is true and the value when it
// is false.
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
    SerializeExpressions(ar, {&m_condition, &m_x, &m_y});
}

EEXObject* CCalcIF::Clone() const { return new CCalcIF(*this); }

void CCalcIF::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    // Only the chosen expression is evaluated. The other has no effect, so a condition can keep a
    // division from being reached with a zero divisor.
    EvaluateOf(BooleanOf(m_condition.get(), tables) ? m_x.get() : m_y.get(), tables, out);
}

int32_t CCalcIF::GetType(CMultiVarTable& tables) const
{
    const int32_t x = TypeOf(m_x.get(), tables);
    const int32_t y = TypeOf(m_y.get(), tables);
    // An expression without a type does not count: with none and text the result is text, from
    // either side. If neither has one, the result is kTypeNone.
    if (x == kTypeNone || x == y)
        return y;
    if (y == kTypeNone)
        return x;
    // Int with real gives real, as either may be chosen at evaluation; text with a number has no
    // common type.
    return IsNumberType(x) && IsNumberType(y) ? kTypeReal : kTypeNone;
}

bool CCalcIF::Check(CMultiVarTable& tables) const
{
    // Both x and y are checked, although one evaluation uses just one of them.
    if (!CheckBooleanOf(m_condition.get(), tables) || !CheckOf(m_x.get(), tables) ||
        !CheckOf(m_y.get(), tables))
        return false;
    // Stricter than GetType: an int and a real have a type there but are refused here with the
    // message.
    if (TypeOf(m_x.get(), tables) == TypeOf(m_y.get(), tables))
        return true;
    ShowCheckMessage(*this, "Expressions x and y of 'if (a, x, y)' have different types.");
    return false;
}

void CCalcIF::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    // Variables of all three parts are collected, since the condition's value is not known at this
    // point.
    CollectOf(m_condition.get(), collector, source);
    CollectOf(m_x.get(), collector, source);
    CollectOf(m_y.get(), collector, source);
}

std::string CCalcIF::GetText() const
{
    // The three parts are always written, so that an absent one cannot shift the others.
    return "if(" + TextOf(m_condition.get()) + ", " + TextOf(m_x.get()) + ", " + TextOf(m_y.get()) +
           ")";
}

void CCalcIF::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

// ---- COptionValueList ------------------------------------------------------------------------

COptionValueList::COptionValueList(CCalcExpression* option, CCalcExpression* value)
{
    // A list built this way starts with one complete pair; further ones follow through Append.
    Append(option, value);
}

void COptionValueList::Append(CCalcExpression* option, CCalcExpression* value)
{
    // The two arrays grow together: a pair exists only as the same index in both. Code that
    // inserts or removes an entry has to do so in both.
    m_options.Add(option);
    m_values.Add(value);
}

CCalcExpression* COptionValueList::GetOption(int index) const
{
    // The cast is unchecked. It relies on Append taking expressions only and on Serialize refusing
    // any other class.
    return static_cast<CCalcExpression*>(m_options.GetAt(index));
}

CCalcExpression* COptionValueList::GetValue(int index) const
{
    return static_cast<CCalcExpression*>(m_values.GetAt(index));
}

void COptionValueList::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        m_options.Serialize(ar);
        m_values.Serialize(ar);
        return;
    }
    // All options come before all values, not pair by pair, and loading has to follow the same
    // order.
    m_options.Serialize(ar);
    m_values.Serialize(ar);
    // Pair i is (option i, value i): both arrays must pair up, and hold expressions only.
    bool sound = m_options.GetSize() == m_values.GetSize();
    // Stops at the first bad pair. An empty entry fails too, since a dynamic cast of null gives
    // null; three options with two values fail on the sizes before the loop starts.
    for (int i = 0; sound && i < m_options.GetSize(); ++i)
        sound = dynamic_cast<CCalcExpression*>(m_options[i]) &&
                dynamic_cast<CCalcExpression*>(m_values[i]);
    if (!sound) {
        // Emptied before the exception, so that no half-matched list is left behind for a later
        // GetOption or GetValue.
        m_options.DeleteAll();
        m_values.DeleteAll();
        throw CArchiveException(CArchiveException::badSchema, "bad option list");
    }
}

EEXObject* COptionValueList::Clone() const { return new COptionValueList(*this); }

int32_t COptionValueList::GetOptionsType(CMultiVarTable& tables) const
{
    return CommonType(m_options, tables);
}

int32_t COptionValueList::GetValuesType(CMultiVarTable& tables) const
{
    return CommonType(m_values, tables);
}

bool COptionValueList::Check(CMultiVarTable& tables, int32_t optionToFindType) const
{
    const int32_t optionsType = GetOptionsType(tables);
    // Also the answer for an empty list, which has no common type.
    if (optionsType == kTypeNone) {
        ShowMessage("Incompatible types in options");
        return false;
    }
    // The types must be identical: a real to find among int options is refused, even though both
    // are numbers.
    if (optionsType != optionToFindType) {
        ShowMessage("Incompatible types between option and options");
        return false;
    }
    if (GetValuesType(tables) == kTypeNone) {
        ShowMessage("Incompatible types in values (labels)");
        return false;
    }
    // Comes after the tests of the types, so a faulty option inside a list of mixed types is
    // reported as a mixture first.
    for (int i = 0; i < GetSize(); ++i)
        if (!CheckOf(GetOption(i), tables) || !CheckOf(GetValue(i), tables))
            return false;
    return true;
}

void COptionValueList::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    for (int i = 0; i < GetSize(); ++i) {
        CollectOf(GetOption(i), collector, source);
        CollectOf(GetValue(i), collector, source);
    }
}

std::string COptionValueList::GetText() const
{
    std::string text;
    for (int i = 0; i < GetSize(); ++i) {
        if (i > 0)
            text += ", ";
        // Writes the pairs in the order in which they are entered: option1, value1, option2,
        // value2.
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
    if (ar.IsStoring()) {
        StoreObject(ar, m_optionToFind.get());
        StoreObject(ar, m_list.get());
        return;
    }
    // Both parts are read into locals first. If the second fails, the node keeps its old parts and
    // the first one read is deleted.
    CCalcExpressionPtr optionToFind = LoadOwned<CCalcExpression>(ar);
    std::unique_ptr<COptionValueList> list = LoadOwned<COptionValueList>(ar);
    m_optionToFind = std::move(optionToFind);
    m_list = std::move(list);
}

EEXObject* CCalcFunOptionSwitch::Clone() const { return new CCalcFunOptionSwitch(*this); }

void CCalcFunOptionSwitch::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    const COptionValueList* list = m_list.get();
    // Without a pair there is no value to choose, so the result is that of an absent expression,
    // and the option to find is not evaluated.
    if (!list || list->GetSize() == 0) {
        EvaluateOf(nullptr, tables, out);
        return;
    }
    const CCalcExpression* find = m_optionToFind.get();
    int index = 0;
    // The type of the options alone decides how the option to find is evaluated too. Numbers, ints
    // included, are read as reals and go to the search for the nearest; text, booleans and colours
    // go to the search for an equal one.
    switch (list->GetOptionsType(tables)) {
    case kTypeReal:
    case kTypeInt: index = SelectOption(find, *list, tables, RealOf, FindNearestOption); break;
    case kTypeString:
        index = SelectOption(find, *list, tables, StringOf, FindEqualOption<std::string>);
        break;
    case kTypeBoolean:
        index = SelectOption(find, *list, tables, BooleanOf, FindEqualOption<bool>);
        break;
    case kTypeColor:
        index = SelectOption(find, *list, tables, ColorOf, FindEqualOption<int32_t>);
        break;
    default:
        // Options of different types (a tree that was not checked): the first pair.
        break;
    }
    // Only the chosen value is evaluated, while the options before it were all evaluated for the
    // search.
    EvaluateOf(list->GetValue(index), tables, out);
}

int32_t CCalcFunOptionSwitch::GetType(CMultiVarTable& tables) const
{
    // The type of the result comes from the values; the options may have quite another type, such
    // as numbers that select texts.
    return m_list ? m_list->GetValuesType(tables) : kTypeNone;
}

bool CCalcFunOptionSwitch::Check(CMultiVarTable& tables) const
{
    if (!CheckOf(m_optionToFind.get(), tables))
        return false;
    // A missing list gets the same message as an empty one or one with mixed options.
    if (!m_list) {
        ShowMessage("Incompatible types in options");
        return false;
    }
    return m_list->Check(tables, TypeOf(m_optionToFind.get(), tables));
}

void CCalcFunOptionSwitch::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectOf(m_optionToFind.get(), collector, source);
    if (m_list)
        m_list->CollectVariables(collector, source);
}

int32_t CCalcFunOptionSwitch::GetOptionType(CMultiVarTable& tables) const
{
    const int32_t optionsType = m_list ? m_list->GetOptionsType(tables) : kTypeNone;
    // Gives a type only if the option to find and the options agree on it; a mixed list gives
    // kTypeNone in either case.
    return optionsType == TypeOf(m_optionToFind.get(), tables) ? optionsType : kTypeNone;
}

const char* CCalcFunOptionSwitch::GetUsageText()
{
    return "optionswitch( optiontofind, option1, value1,...)";
}

std::string CCalcFunOptionSwitch::GetText() const
{
    std::string text = "optionswitch(" + TextOf(m_optionToFind.get());
    // The comma depends on there being a pair, so an empty list prints just the option to find,
    // without a trailing comma.
    if (m_list && m_list->GetSize() > 0)
        text += ", " + m_list->GetText();
    return text + ")";
}

void CCalcFunOptionSwitch::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
