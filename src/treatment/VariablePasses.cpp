/*
 * Helpers with which the passes declare variables in a table set and collect the variables that
 * texts use. Declaring tells array references from plain variables and creates what is missing
 * with value 0. Collecting parses the text and lets the resulting tree do the work.
 */
#include "treatment/VariablePasses.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/lang/front/StringParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/NumberText.h"
#include "treatment/ParsedTexts.h"

bool ReadsAsNumber(const std::string& text)
{
    double number = 0;
    return StringToReal(text, number);
}

namespace {
// For an array reference whose base is no array yet in the innermost level: defines the array
// over the one index. True when the text is an array reference.
bool DefineReferencedArray(const std::string& reference, CMultiVarTable& tables)
{
    std::string baseName;
    double index = 0;
    if (!StrVarIsArray(tables, reference, baseName, index))
        return false;
    // The first reference fixes the range: base x with index 3 defines x from 3 to 3 in steps of
    // 1. A later reference with index 5 finds the array and leaves it unchanged, yet still returns
    // true.
    if (!tables.IsArrayVariable(baseName, 0))
        tables.DefineArray(baseName, index, index, 1.0, CValueReal(0.0));
    return true;
}
} // namespace

void DeclareRealVariable(const std::string& reference, CMultiVarTable& tables)
{
    // A false result means a plain variable, which is set to 0 in level 0.
    if (!DefineReferencedArray(reference, tables))
        tables.SetVariable(reference, CValueReal(0.0), 0);
}

void DefineArrayForReference(const std::string& reference, CMultiVarTable& tables)
{
    // A number is no reference and is skipped. A plain variable declares nothing here, since the
    // result is ignored.
    if (!ReadsAsNumber(reference))
        DefineReferencedArray(reference, tables);
}

void CollectTextVariables(const std::string& text, CMultiVarTable& target,
                          CMultiVarTable& source)
{
    CStringParser(text).CollectVariables(target, source);
}

void CollectReferenceVariables(const std::string& reference, CMultiVarTable& target,
                               CMultiVarTable& source)
{
    if (reference.empty())
        return;
    // A text that does not parse gives a null tree and adds nothing to target.
    if (const std::unique_ptr<CCalcExpression> tree = ParseElementExpression(reference))
        tree->CollectVariables(target, source);
}

void CollectProgramVariables(const std::string& program, CMultiVarTable& target,
                             CMultiVarTable& source)
{
    if (const std::unique_ptr<CCalcProgram> tree = ParseElementProgram(program))
        tree->CollectVariables(target, source);
}
