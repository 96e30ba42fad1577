// The compile operations of the logic, comparison, conditional and option switch nodes.

#include "calc/lang/logic/CalcLogic.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/logic/PrecompiledLogic.h"
#include "calc/lang/logic/PrecompiledOptions.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"

#include <memory>
#include <vector>

namespace {
// Compiles the child in TCompile's type, with the innermost level set aside when oneLevelOut.
template <class TCompile>
std::unique_ptr<typename TCompile::Result> CompileOperand(const CCalcExpression* child,
                                                          CMultiVarTable& tables, bool oneLevelOut)
{
    // Without oneLevelOut the tables are passed through as they stand, so the child is compiled
    // against the same levels as the node that holds it.
    if (!oneLevelOut)
        return TCompile::Of(child, tables);
    // The local has to live until Of has returned, because the level is set aside only for its
    // lifetime. As an unnamed temporary it would end before the next statement, and the child
    // would be compiled with the innermost level still in place.
    CInnermostLevelSetAside aside(tables);
    return TCompile::Of(child, tables);
}

// The comparison class of the code (EComparison: ST, SE, EQ, NE, GE, GT) of one operand type;
// null when an operand is missing or the code is outside the catalogue.
template <class TST, class TSE, class TEQ, class TNE, class TGE, class TGT, class TOperand>
CPrecompiledBooleanPtr MakeComparison(int32_t code, std::unique_ptr<TOperand> left,
                                      std::unique_ptr<TOperand> right)
{
    // A null operand means that the child has no compiled form in this type. Testing here keeps
    // half-filled comparison nodes from being made, and the operand that did compile is freed on
    // return because both are owned by value.
    if (!left || !right)
        return nullptr;
    // The template arguments are matched to the codes by position only. All six classes take the
    // same pair of operands, so two swapped arguments would still compile and would quietly give
    // the wrong comparison.
    switch (code) {
    case kCompareLess: return std::make_unique<TST>(std::move(left), std::move(right));
    case kCompareLessOrEqual: return std::make_unique<TSE>(std::move(left), std::move(right));
    case kCompareEqual: return std::make_unique<TEQ>(std::move(left), std::move(right));
    case kCompareNotEqual: return std::make_unique<TNE>(std::move(left), std::move(right));
    case kCompareGreaterOrEqual: return std::make_unique<TGE>(std::move(left), std::move(right));
    case kCompareGreater: return std::make_unique<TGT>(std::move(left), std::move(right));
    default: return nullptr;
    }
}

// The typed comparison of left and right chosen by the left operand's type, the right operand
// compiled in that type (with the innermost level set aside when rightOneLevelOut); null when
// there is none.
CPrecompiledBooleanPtr CompileComparison(int32_t code, const CCalcExpression* left,
                                         const CCalcExpression* right, CMultiVarTable& tables,
                                         bool rightOneLevelOut)
{
    // Tested before the children are touched, so a code out of range costs no compile work. The
    // default case in MakeComparison still catches a code that lies inside the range but has no
    // class.
    if (code < kCompareLess || code > kCompareGreater)
        return nullptr;
    // Only the left type picks the class. With a string on the left and a number on the right, the
    // right side is asked for a string form; if it has none, MakeComparison gets a null operand
    // and the whole comparison is null.
    switch (TypeOf(left, tables)) {
    // Int and real share the real classes, so an int on either side is compared as a double: an
    // int 2 on the left and a real 2.5 on the right become 2.0 and 2.5, and the right side is not
    // cut down to an int.
    case kTypeReal:
    case kTypeInt:
        return MakeComparison<
            CPrecompiledBooleanExpressionCmpSTReal, CPrecompiledBooleanExpressionCmpSEReal,
            CPrecompiledBooleanExpressionCmpEQReal, CPrecompiledBooleanExpressionCmpNEReal,
            CPrecompiledBooleanExpressionCmpGEReal, CPrecompiledBooleanExpressionCmpGTReal>(
            code, CompileOperand<CCompileReal>(left, tables, false),
            CompileOperand<CCompileReal>(right, tables, rightOneLevelOut));
    // The two CompileOperand calls, here as in the other cases, are arguments of one call, and C++
    // leaves their order open. Neither may rely on the other having run first, and the level set
    // aside for the right operand must be back in place when its call ends.
    case kTypeString:
        return MakeComparison<
            CPrecompiledBooleanExpressionCmpSTString, CPrecompiledBooleanExpressionCmpSEString,
            CPrecompiledBooleanExpressionCmpEQString, CPrecompiledBooleanExpressionCmpNEString,
            CPrecompiledBooleanExpressionCmpGEString, CPrecompiledBooleanExpressionCmpGTString>(
            code, CompileOperand<CCompileString>(left, tables, false),
            CompileOperand<CCompileString>(right, tables, rightOneLevelOut));
    case kTypeBoolean:
        return MakeComparison<
            CPrecompiledBooleanExpressionCmpSTBoolean, CPrecompiledBooleanExpressionCmpSEBoolean,
            CPrecompiledBooleanExpressionCmpEQBoolean, CPrecompiledBooleanExpressionCmpNEBoolean,
            CPrecompiledBooleanExpressionCmpGEBoolean, CPrecompiledBooleanExpressionCmpGTBoolean>(
            code, CompileOperand<CCompileBoolean>(left, tables, false),
            CompileOperand<CCompileBoolean>(right, tables, rightOneLevelOut));
    case kTypeColor:
        return MakeComparison<
            CPrecompiledBooleanExpressionCmpSTColor, CPrecompiledBooleanExpressionCmpSEColor,
            CPrecompiledBooleanExpressionCmpEQColor, CPrecompiledBooleanExpressionCmpNEColor,
            CPrecompiledBooleanExpressionCmpGEColor, CPrecompiledBooleanExpressionCmpGTColor>(
            code, CompileOperand<CCompileColor>(left, tables, false),
            CompileOperand<CCompileColor>(right, tables, rightOneLevelOut));
    // Null is no error here: both callers answer it with the compile of the CCalcExpression base
    // class.
    default: return nullptr;
    }
}

// The compiled conditional of TCompile's type.
template <class TIf, class TCompile>
std::unique_ptr<TIf> CompileConditional(const CCalcExpression* condition, const CCalcExpression* x,
                                        const CCalcExpression* y, CMultiVarTable& tables)
{
    // The three children are not tested for null here. A child without a compiled form goes into
    // the node as null, and the callers hand the finished node to CompiledOrDefault together with
    // the base class compile to use in its place.
    return std::make_unique<TIf>(CompileBooleanOf(condition, tables), TCompile::Of(x, tables),
                                 TCompile::Of(y, tables));
}

// The option list of the options' type, with the option to find compiled in that type; false
// for options of another type (nothing made) and when an option could not be compiled.
bool CompileOptionList(const CCalcExpression* optionToFind, const COptionValueList& list,
                       int32_t optionType, CMultiVarTable& tables,
                       std::unique_ptr<CPrecompiledExpression>& toFind,
                       std::unique_ptr<CPrecompiledOptionExpression>& options)
{
    // Shared by the four types below. The compile argument is an empty selector object that
    // supplies the operand type and the Of function, and make wraps the finished vector in the
    // list class of the same type.
    const auto compileAll = [&](auto compile, auto make) {
        using Option = typename decltype(compile)::Result;
        std::vector<std::unique_ptr<Option>> compiled;
        // List order is kept and a failed option still takes its place as null. CompileSwitch
        // builds its values by the same index, so option 2 must stay at position 2 to meet value
        // 2; skipping an entry would shift the later pairs.
        for (int i = 0; i < list.GetSize(); ++i)
            compiled.push_back(compile.Of(list.GetOption(i), tables));
        toFind = compile.Of(optionToFind, tables);
        auto made = make(std::move(compiled));
        // Asked before the move, since made is empty afterwards. The answer covers the listed
        // options only; a null toFind is left to the HasOperands test of the switch node in
        // CompileSwitch. Both outputs are set even when the answer is false, so a caller must not
        // use them then.
        const bool complete = made->HasOperands();
        options = std::move(made);
        return complete;
    };
    // Unlike CompileComparison, this switch does not treat int as real, so a list of int options
    // ends in the default case.
    switch (optionType) {
    case kTypeReal:
        return compileAll(CCompileReal(), [](auto compiled) {
            return std::make_unique<CPrecompiledOptionRealExpression>(std::move(compiled));
        });
    case kTypeString:
        return compileAll(CCompileString(), [](auto compiled) {
            return std::make_unique<CPrecompiledOptionStringExpression>(std::move(compiled));
        });
    case kTypeBoolean:
        return compileAll(CCompileBoolean(), [](auto compiled) {
            return std::make_unique<CPrecompiledOptionBooleanExpression>(std::move(compiled));
        });
    case kTypeColor:
        return compileAll(CCompileColor(), [](auto compiled) {
            return std::make_unique<CPrecompiledOptionColorExpression>(std::move(compiled));
        });
    default:
        // Options of type int (only int variables have it) or of no common type: the tree
        // evaluation decides.
        return false;
    }
}
}  // namespace

// ---- CCalcBoolFun0, CCalcBoolFun1, CCalcBoolFun1R, CCalcBoolFun2 -----------------------------

std::unique_ptr<CPrecompiledBooleanExpression> CCalcBoolFun0::CompileBoolean(
    CMultiVarTable& tables) const
{
    // The two constants need no operands and so cannot fail; other kinds keep the general form of
    // the base class.
    switch (m_kind) {
    case kTrue: return std::make_unique<CPrecompiledBooleanExpressionTrue>();
    case kFalse: return std::make_unique<CPrecompiledBooleanExpressionFalse>();
    default: return CCalcExpression::CompileBoolean(tables);
    }
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcBoolFun1::CompileBoolean(
    CMultiVarTable& tables) const
{
    if (m_kind != kNot)
        return CCalcExpression::CompileBoolean(tables);
    // The node is made first and judged afterwards, so an argument without a boolean form leads to
    // the base class compile and not to a null result.
    return CompiledOrDefault(std::make_unique<CPrecompiledBooleanExpressionNot>(
                                 CompileBooleanOf(m_argument.get(), tables)),
                             [&] { return CCalcExpression::CompileBoolean(tables); });
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcBoolFun1R::CompileBoolean(
    CMultiVarTable& tables) const
{
    // Only a variable reference is compiled one level out: code that opens levels of its own
    // (a table function) would, compiled with the innermost level set aside, be bound one level
    // lower than where it runs; the tree evaluation sets the level aside when it runs.
    const CCalcExpression* argument = m_argument.get();
    // The variable is compared with itself across two levels: the left side is compiled at the
    // current level, the right side with the innermost level set aside. If it gives 5 at the
    // current level and 3 one level out the result is 0; if both give 5 it is 1.
    if (m_kind == kSame && dynamic_cast<const CCalcVar*>(argument)) {
        if (CPrecompiledBooleanPtr same =
                CompileComparison(kCompareEqual, argument, argument, tables, true))
            return same;
    }
    return CCalcExpression::CompileBoolean(tables);
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcBoolFun2::CompileBoolean(
    CMultiVarTable& tables) const
{
    // Nested and/or nodes compile by recursion, one call inside the other. The scope object lives
    // to the end of the method, so both children are compiled within it, and TooDeep is asked
    // before either of them is started.
    const CChainCompileScope chain(ChainLinksAfter(CChainCompileScope::kMaxCompiledOperators));
    if (!IsValid() || chain.TooDeep())
        return CCalcExpression::CompileBoolean(tables);
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileBoolean(tables); });
    };
    CPrecompiledBooleanPtr left = CompileBooleanOf(m_left.get(), tables);
    CPrecompiledBooleanPtr right = CompileBooleanOf(m_right.get(), tables);
    // Whatever is not kAnd becomes an Or, which relies on the IsValid test above. A further
    // operator would need a branch of its own here, or it would be compiled as Or without notice.
    if (m_operator == kAnd)
        return orDefault(
            std::make_unique<CPrecompiledBooleanExpressionAnd>(std::move(left), std::move(right)));
    return orDefault(
        std::make_unique<CPrecompiledBooleanExpressionOr>(std::move(left), std::move(right)));
}

// ---- CCalcFunCmp -----------------------------------------------------------------------------

std::unique_ptr<CPrecompiledBooleanExpression> CCalcFunCmp::CompileBoolean(
    CMultiVarTable& tables) const
{
    // The final false keeps both operands at the current level, unlike the comparison made for
    // kSame.
    if (CPrecompiledBooleanPtr comparison =
            CompileComparison(m_code, m_left.get(), m_right.get(), tables, false))
        return comparison;
    return CCalcExpression::CompileBoolean(tables);
}

// ---- CCalcIF ---------------------------------------------------------------------------------

std::unique_ptr<CPrecompiledRealExpression> CCalcIF::CompileReal(CMultiVarTable& tables) const
{
    // Two failures are kept apart here and in the three methods that follow. A node of the wrong
    // type gives null at once, while a node of the right type whose parts cannot be compiled falls
    // back to the base class. Real asks for assignability; the other types ask for an exact match.
    if (!IsAssignableType(kTypeReal, GetType(tables)))
        return nullptr;
    return CompiledOrDefault(CompileConditional<CPrecompiledRealExpressionIf, CCompileReal>(
                                 m_condition.get(), m_x.get(), m_y.get(), tables),
                             [&] { return CCalcExpression::CompileReal(tables); });
}

std::unique_ptr<CPrecompiledStringExpression> CCalcIF::CompileString(CMultiVarTable& tables) const
{
    if (GetType(tables) != kTypeString)
        return nullptr;
    return CompiledOrDefault(CompileConditional<CPrecompiledStringExpressionIf, CCompileString>(
                                 m_condition.get(), m_x.get(), m_y.get(), tables),
                             [&] { return CCalcExpression::CompileString(tables); });
}

std::unique_ptr<CPrecompiledColorExpression> CCalcIF::CompileColor(CMultiVarTable& tables) const
{
    if (GetType(tables) != kTypeColor)
        return nullptr;
    return CompiledOrDefault(CompileConditional<CPrecompiledColorExpressionIf, CCompileColor>(
                                 m_condition.get(), m_x.get(), m_y.get(), tables),
                             [&] { return CCalcExpression::CompileColor(tables); });
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcIF::CompileBoolean(CMultiVarTable& tables) const
{
    // The type tested is that of the result. The condition is compiled as boolean in all four
    // methods, so only in this one do the condition and both branches share a type.
    if (GetType(tables) != kTypeBoolean)
        return nullptr;
    return CompiledOrDefault(CompileConditional<CPrecompiledBooleanExpressionIf, CCompileBoolean>(
                                 m_condition.get(), m_x.get(), m_y.get(), tables),
                             [&] { return CCalcExpression::CompileBoolean(tables); });
}

// ---- CCalcFunOptionSwitch --------------------------------------------------------------------

namespace {
// The compiled switch of TCompile's type (the node's type must be it), or null when the options
// have no list class or an option or value could not be compiled; TValues is the option values
// class of that type.
template <class TValues, class TCompile>
std::unique_ptr<TValues> CompileSwitch(const CCalcExpression* optionToFind,
                                       const COptionValueList* list, int32_t optionType,
                                       CMultiVarTable& tables)
{
    // An empty list gets no switch node; the null sends the calling method to the base class
    // compile.
    if (!list || list->GetSize() == 0)
        return nullptr;
    std::unique_ptr<CPrecompiledExpression> toFind;
    std::unique_ptr<CPrecompiledOptionExpression> options;
    // Options come before values, so a list that cannot be compiled ends the work before any value
    // is compiled.
    if (!CompileOptionList(optionToFind, *list, optionType, tables, toFind, options))
        return nullptr;
    std::vector<std::unique_ptr<typename TCompile::Result>> values;
    for (int i = 0; i < list->GetSize(); ++i)
        values.push_back(TCompile::Of(list->GetValue(i), tables));
    auto switchForm =
        std::make_unique<TValues>(std::move(toFind), std::move(options), std::move(values));
    // Last test, made on the finished node because it then holds the option to find, the options
    // and the values together. On failure the node and all it owns are freed here.
    if (!switchForm->HasOperands())
        return nullptr;
    return switchForm;
}
}  // namespace

std::unique_ptr<CPrecompiledRealExpression> CCalcFunOptionSwitch::CompileReal(
    CMultiVarTable& tables) const
{
    // Result type and option type are independent. A switch that looks up a string and returns a
    // number passes this test by its real result, then compiles the option to find and the options
    // as strings and only the values as reals.
    if (!IsAssignableType(kTypeReal, GetType(tables)))
        return nullptr;
    if (auto compiled = CompileSwitch<CPrecompiledRealOptionValuesExpression, CCompileReal>(
            m_optionToFind.get(), m_list.get(), GetOptionType(tables), tables))
        return compiled;
    return CCalcExpression::CompileReal(tables);
}

std::unique_ptr<CPrecompiledStringExpression> CCalcFunOptionSwitch::CompileString(
    CMultiVarTable& tables) const
{
    if (GetType(tables) != kTypeString)
        return nullptr;
    if (auto compiled = CompileSwitch<CPrecompiledStringOptionValuesExpression, CCompileString>(
            m_optionToFind.get(), m_list.get(), GetOptionType(tables), tables))
        return compiled;
    return CCalcExpression::CompileString(tables);
}

std::unique_ptr<CPrecompiledColorExpression> CCalcFunOptionSwitch::CompileColor(
    CMultiVarTable& tables) const
{
    if (GetType(tables) != kTypeColor)
        return nullptr;
    if (auto compiled = CompileSwitch<CPrecompiledColorOptionValuesExpression, CCompileColor>(
            m_optionToFind.get(), m_list.get(), GetOptionType(tables), tables))
        return compiled;
    return CCalcExpression::CompileColor(tables);
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcFunOptionSwitch::CompileBoolean(
    CMultiVarTable& tables) const
{
    // As in the other exact-type forms, null from here means that the node is not boolean, whereas
    // null from CompileSwitch only means that the direct form is not available and leads to the
    // base class compile below.
    if (GetType(tables) != kTypeBoolean)
        return nullptr;
    if (auto compiled = CompileSwitch<CPrecompiledBooleanOptionValuesExpression, CCompileBoolean>(
            m_optionToFind.get(), m_list.get(), GetOptionType(tables), tables))
        return compiled;
    return CCalcExpression::CompileBoolean(tables);
}
