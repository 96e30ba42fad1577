/*
 * Prepares a table set by running the background programs first and setting the context last, so
 * the level's context is what remains.
 */
#include "editor/ParamProgramTables.h"

#include "calc/tables/MultiVarTable.h"
#include "treatment/params/GenParam.h"

void PrepareParamProgramTables(CMultiVarTable& tables, CGenParam& background,
                               EParamProgramLevel level)
{
    background.RunBackgroundPrograms(tables);
    if (level == EParamProgramLevel::Period)
        tables.SetContext1("globals", 0);
    else
        tables.SetContext2("globals", 0, "subjects", 0);
}
