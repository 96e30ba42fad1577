#pragma once
// The compiled option switch: an option list compiled in the options' type chooses the index of
// a pair, and the value of that pair (only that one) is evaluated in the result type. The
// options and values keep the order of the pairs in the switch.

#include "calc/lang/PrecompiledOperations.h"

#include <memory>
#include <vector>

// The options of a list (owned; an absent option evaluates as the default of its type).
template <class TOption>
class CPrecompiledOptionList : public CPrecompiledOptionExpression {
public:
    explicit CPrecompiledOptionList(std::vector<std::unique_ptr<TOption>> options)
        : m_options(std::move(options))
    {
    }
    int GetSize() const { return int(m_options.size()); }
    bool HasOperands() const
    {
        for (const std::unique_ptr<TOption>& option : m_options)
            if (!option)
                return false;
        return true;
    }

protected:
    std::vector<std::unique_ptr<TOption>> m_options;
};

// Each evaluates the option to find once (the default of the list's type when it is absent or
// of another type), then:
// - Real: every option in order; the index of the nearest one, the first of equally near ones
//   (CNearestOptionSearch).
// - String, Boolean: every option in order; the index of the first equal one, 0 when none is.
// - Color: the options from the second on (the first one is never evaluated); the index of the
//   first equal one among them, 0 when none is.
#define VX_PRECOMPILED_OPTION_LIST(Name, Option)                      \
    class Name final : public CPrecompiledOptionList<Option> {        \
        VX_DECLARE_CLASS(Name)                                        \
    public:                                                           \
        using CPrecompiledOptionList<Option>::CPrecompiledOptionList; \
        int FindOption(const CPrecompiledExpression& toFind,          \
                       CMultiVarTable& tables) const override;        \
    };

VX_PRECOMPILED_OPTION_LIST(CPrecompiledOptionRealExpression, CPrecompiledRealExpression)
VX_PRECOMPILED_OPTION_LIST(CPrecompiledOptionStringExpression, CPrecompiledStringExpression)
VX_PRECOMPILED_OPTION_LIST(CPrecompiledOptionBooleanExpression, CPrecompiledBooleanExpression)
VX_PRECOMPILED_OPTION_LIST(CPrecompiledOptionColorExpression, CPrecompiledColorExpression)

#undef VX_PRECOMPILED_OPTION_LIST

// The option to find, the option list and the values of a switch (all owned).
template <class TBase>
class CPrecompiledOptionValues : public TBase {
public:
    CPrecompiledOptionValues(std::unique_ptr<CPrecompiledExpression> toFind,
                             CPrecompiledOptionPtr list, std::vector<std::unique_ptr<TBase>> values)
        : m_toFind(std::move(toFind)), m_list(std::move(list)), m_values(std::move(values))
    {
    }
    int GetSize() const { return int(m_values.size()); }
    // The option to find, the list and every value.
    bool HasOperands() const
    {
        if (!m_toFind || !m_list)
            return false;
        for (const std::unique_ptr<TBase>& value : m_values)
            if (!value)
                return false;
        return true;
    }

protected:
    // The value of the index that the list chooses (index 0 without an option to find or a
    // list). An index outside the values raises CInvalidArgException.
    const std::unique_ptr<TBase>& ChooseValue(CMultiVarTable& tables) const;

    std::unique_ptr<CPrecompiledExpression> m_toFind;
    CPrecompiledOptionPtr m_list;
    std::vector<std::unique_ptr<TBase>> m_values;
};

using CPrecompiledRealOptionValues = CPrecompiledOptionValues<CPrecompiledRealExpression>;
using CPrecompiledStringOptionValues = CPrecompiledOptionValues<CPrecompiledStringExpression>;
using CPrecompiledBooleanOptionValues = CPrecompiledOptionValues<CPrecompiledBooleanExpression>;
using CPrecompiledColorOptionValues = CPrecompiledOptionValues<CPrecompiledColorExpression>;

VX_PRECOMPILED_OPERATION(CPrecompiledRealOptionValuesExpression, CPrecompiledRealOptionValues,
                         double)
VX_PRECOMPILED_OPERATION(CPrecompiledStringOptionValuesExpression, CPrecompiledStringOptionValues,
                         std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanOptionValuesExpression, CPrecompiledBooleanOptionValues,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledColorOptionValuesExpression, CPrecompiledColorOptionValues,
                         int32_t)
