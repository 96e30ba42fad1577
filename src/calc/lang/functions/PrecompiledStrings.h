/*
 * Declares the classes of the compiled text functions, sorted by the types that go in and come
 * out. An alias names such a shape: the first template argument is the class of the result and the
 * rest are the classes of the operands, where a binary shape with one operand class uses it for
 * both sides. Most functions need nothing beyond their shape and are declared by the macro. Three
 * counting functions are written out because they hold a letter set besides their operands. In
 * use, an object is built with its operands and then evaluated against the tables as often as
 * needed.
 */
#pragma once
// Compiled text functions, with the routines of BuiltinSemantics.h that the tree evaluation
// uses. The functions with a letters pattern keep the letter set of the last pattern seen, so
// that a pattern that does not change is not read again.

#include "calc/lang/PrecompiledOperations.h"
#include "core/text/LetterSet.h"

using CPrecompiledRealOfString =
    CPrecompiledUnary<CPrecompiledRealExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfString =
    CPrecompiledUnary<CPrecompiledStringExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfReal =
    CPrecompiledUnary<CPrecompiledStringExpression, CPrecompiledRealExpression>;
using CPrecompiledRealOfStrings =
    CPrecompiledBinary<CPrecompiledRealExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfStrings =
    CPrecompiledBinary<CPrecompiledStringExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfReals =
    CPrecompiledBinary<CPrecompiledStringExpression, CPrecompiledRealExpression>;
// stringtonumber(str, x): the second operand may be absent.
using CPrecompiledRealOfStringAndReal =
    CPrecompiledBinary<CPrecompiledRealExpression, CPrecompiledStringExpression,
                       CPrecompiledRealExpression>;
using CPrecompiledRealOfThreeStrings =
    CPrecompiledTernary<CPrecompiledRealExpression, CPrecompiledStringExpression,
                        CPrecompiledStringExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfThreeStrings =
    CPrecompiledTernary<CPrecompiledStringExpression, CPrecompiledStringExpression,
                        CPrecompiledStringExpression, CPrecompiledStringExpression>;
using CPrecompiledRealOfStringsAndReal =
    CPrecompiledTernary<CPrecompiledRealExpression, CPrecompiledStringExpression,
                        CPrecompiledStringExpression, CPrecompiledRealExpression>;
using CPrecompiledStringOfStringRealString =
    CPrecompiledTernary<CPrecompiledStringExpression, CPrecompiledStringExpression,
                        CPrecompiledRealExpression, CPrecompiledStringExpression>;
using CPrecompiledStringOfStringAndReals =
    CPrecompiledTernary<CPrecompiledStringExpression, CPrecompiledStringExpression,
                        CPrecompiledRealExpression, CPrecompiledRealExpression>;

// len(str), code(str); upper, lower, trim; char(x).
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionLen, CPrecompiledRealOfString, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionCode, CPrecompiledRealOfString, double)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionUpper, CPrecompiledStringOfString, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionLower, CPrecompiledStringOfString, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionTrim, CPrecompiledStringOfString, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionChar, CPrecompiledStringOfReal, std::string)

// + of two texts; format(x, step); stringtonumber(str[, x]).
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionAddi, CPrecompiledStringOfStrings, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionFormat, CPrecompiledStringOfReals, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionStringtonumber, CPrecompiledRealOfStringAndReal,
                         double)

// countstringsubstrings(str, substr), countstringsubwords(str, word).
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionCountstringsubstrings, CPrecompiledRealOfStrings,
                         double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionCountstringsubwords, CPrecompiledRealOfStrings,
                         double)

// pos(str, substr, start), mid(str, start, len), replaceall(str, from, to),
// stringinsert(str, at, t), stringdelete(str, at, n).
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionPos, CPrecompiledRealOfStringsAndReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionMid, CPrecompiledStringOfStringAndReals,
                         std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionReplaceall, CPrecompiledStringOfThreeStrings,
                         std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionStringinsert,
                         CPrecompiledStringOfStringRealString, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionStringdelete,
                         CPrecompiledStringOfStringAndReals, std::string)

// countstringletters(str, letters): the characters of str in the letter set.
class CPrecompiledRealExpressionCountstringletters final : public CPrecompiledRealOfStrings {
    // Goes with the implementing line for this class in PrecompiledStrings.cpp; both are needed.
    // The constructors come from the base and know only the operands, so the letter set starts out
    // default-constructed and gets its letters in the first Evaluate.
    VX_DECLARE_CLASS(CPrecompiledRealExpressionCountstringletters)
public:
    using CPrecompiledRealOfStrings::CPrecompiledRealOfStrings;
    // Changes the letter set although it is const, so calls on one object must not overlap in
    // time. The operands are all evaluated before the set is used.
    double Evaluate(CMultiVarTable& tables) const override;

private:
    // Mutable because Evaluate is const. It depends on the last operand alone, not on the text
    // that is counted, so it can outlive a call while the text changes.
    mutable CLetterSet m_letters;  // of the last pattern evaluated
};

// countstringsubstringwithnonseparators(str, substr, separators) and
// countstringsubstringwithseparators(str, substr, separators).
class CPrecompiledRealExpressionCountstringsubstringwithnonseparators final
    : public CPrecompiledRealOfThreeStrings {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionCountstringsubstringwithnonseparators)
public:
    using CPrecompiledRealOfThreeStrings::CPrecompiledRealOfThreeStrings;
    // Takes the separators from the third operand. The first two are plain texts and leave no
    // trace in the object.
    double Evaluate(CMultiVarTable& tables) const override;

private:
    // Belongs to this object: two uses of the function in one formula with different separators do
    // not overwrite each other's set.
    mutable CLetterSet m_letters;
};

// Has the same operands and the same kept set as the class above, and differs only in the routine
// that counts. The two are separate classes, so neither tests at run time which way to count.
class CPrecompiledRealExpressionCountstringsubstringwithseparators final
    : public CPrecompiledRealOfThreeStrings {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionCountstringsubstringwithseparators)
public:
    using CPrecompiledRealOfThreeStrings::CPrecompiledRealOfThreeStrings;
    // Sets the letters anew on each call before it counts, so the result does not depend on
    // earlier calls.
    double Evaluate(CMultiVarTable& tables) const override;

private:
    // Holds letters from the third operand, the separators, and none from the text to find.
    mutable CLetterSet m_letters;
};
