/*
 * Runs a compiled option switch in two steps: the option list turns the expression to find into an
 * index, and the values node evaluates the value at that index in the result type. Every typed
 * Evaluate goes through ChooseValue, which calls the list's FindOption. The index is all that
 * passes between the two sides, so a list never needs to know the result type.
 */
#include "calc/lang/logic/PrecompiledOptions.h"

#include "calc/lang/BuiltinSemantics.h"
#include "platform/Exceptions.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionRealExpression, CPrecompiledOptionExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionStringExpression, CPrecompiledOptionExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionBooleanExpression, CPrecompiledOptionExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionColorExpression, CPrecompiledOptionExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealOptionValuesExpression, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringOptionValuesExpression, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanOptionValuesExpression,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorOptionValuesExpression, CPrecompiledColorExpression)

namespace {
// The option to find in the list's type; the default of the type when it has another.
template <class TOption>
auto ValueToFind(const CPrecompiledExpression& toFind, CMultiVarTable& tables)
{
    using Result = decltype(std::declval<const TOption&>().Evaluate(tables));
    // The cast tests the class of the node, not its value. A string expression given to a list of
    // numbers is not evaluated at all, and 0.0 is searched for instead.
    const auto* typed = dynamic_cast<const TOption*>(&toFind);
    return typed ? typed->Evaluate(tables) : Result();
}

// The index of the first option from first on that equals wanted, 0 when none does; every
// option from first on is evaluated.
template <class TOption, class TValue>
int FindEqual(const std::vector<std::unique_ptr<TOption>>& options, size_t first,
              const TValue& wanted, CMultiVarTable& tables)
{
    int found = -1;
    // The option is evaluated before found is tested, so a match does not stop later evaluations.
    // Searching "b" in "a", "b", "b" evaluates all three and keeps index 1.
    for (size_t i = first; i < options.size(); ++i)
        if (CompiledValue(options[i], tables) == wanted && found < 0)
            found = int(i);
    // A caller cannot tell a missing match from a match at index 0; both select the first value.
    return found < 0 ? 0 : found;
}
}  // namespace

// ---- Option lists ------------------------------------------------------------------------------

int CPrecompiledOptionRealExpression::FindOption(const CPrecompiledExpression& toFind,
                                                 CMultiVarTable& tables) const
{
    CNearestOptionSearch search(ValueToFind<CPrecompiledRealExpression>(toFind, tables));
    for (const CPrecompiledRealPtr& option : m_options)
        search.Offer(CompiledReal(option, tables));
    // Searching 4 among 1, 3 and 5 gives distances 3, 1 and 1, so the index is 1.
    return search.GetIndex();
}

int CPrecompiledOptionStringExpression::FindOption(const CPrecompiledExpression& toFind,
                                                   CMultiVarTable& tables) const
{
    const std::string wanted = ValueToFind<CPrecompiledStringExpression>(toFind, tables);
    return FindEqual(m_options, 0, wanted, tables);
}

int CPrecompiledOptionBooleanExpression::FindOption(const CPrecompiledExpression& toFind,
                                                    CMultiVarTable& tables) const
{
    // Any nonzero result becomes 1 before it is compared with the options.
    const int wanted = ValueToFind<CPrecompiledBooleanExpression>(toFind, tables) ? 1 : 0;
    return FindEqual(m_options, 0, wanted, tables);
}

int CPrecompiledOptionColorExpression::FindOption(const CPrecompiledExpression& toFind,
                                                  CMultiVarTable& tables) const
{
    const int32_t wanted = ValueToFind<CPrecompiledColorExpression>(toFind, tables);
    // The first option acts as the fallback, yet a later equal one wins over it: searching red in
    // red, blue, red gives 2.
    return FindEqual(m_options, 1, wanted, tables);
}

// ---- Option values -----------------------------------------------------------------------------

template <class TBase>
const std::unique_ptr<TBase>& CPrecompiledOptionValues<TBase>::ChooseValue(
    CMultiVarTable& tables) const
{
    const int index = m_toFind && m_list ? m_list->FindOption(*m_toFind, tables) : 0;
    // This also catches a switch without values, where even the fallback index 0 is outside, and a
    // list longer than the values.
    if (index < 0 || size_t(index) >= m_values.size())
        throw CInvalidArgException();
    // The reference is to the node's own pointer, so ownership stays here and the pointer may be
    // null.
    return m_values[size_t(index)];
}

double CPrecompiledRealOptionValuesExpression::Evaluate(CMultiVarTable& tables) const
{
    return CompiledReal(ChooseValue(tables), tables);
}

std::string CPrecompiledStringOptionValuesExpression::Evaluate(CMultiVarTable& tables) const
{
    return CompiledString(ChooseValue(tables), tables);
}

int CPrecompiledBooleanOptionValuesExpression::Evaluate(CMultiVarTable& tables) const
{
    return CompiledBoolean(ChooseValue(tables), tables);
}

int32_t CPrecompiledColorOptionValuesExpression::Evaluate(CMultiVarTable& tables) const
{
    return CompiledColor(ChooseValue(tables), tables);
}
