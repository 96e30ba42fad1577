/*
 * Hands the runtime classes of the language's values, variable tables, statements and expression
 * nodes to the class registry, one call for each class. The function has no branches and keeps no
 * state; its whole effect lies in the registry. It registers just the classes it names, so a new
 * persistent class needs a line of its own here, and the header that declares it among the
 * includes.
 */
#include "calc/lang/CalcClasses.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/colors/CalcColorFunctions.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/StatementsControlFlow.h"
#include "calc/lang/statements/StatementsLaterArrayClient.h"
#include "calc/lang/statements/StatementsTables.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/lang/tablefunctions/CalcTableFunction.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarArrayInfo.h"
#include "calc/tables/VarTable.h"
#include "calc/tables/VarTableDescriptor.h"
#include "calc/values/Value.h"
#include "calc/values/Value2DArray.h"
#include "core/objects/VersionArchive.h"

// There is no guard against a second run: calling this again passes every class to RegisterClass
// again, so a repeated call belongs after a reset of the registry.
void RegisterCalcClasses()
{
    // CValue is registered beside its typed subclasses because a plain CValue is used as a value
    // too: it is the value without type that AssignUntyped and the base Evaluate assign.
    RegisterClass(VX_RUNTIME_CLASS(CValue));
    RegisterClass(VX_RUNTIME_CLASS(CValueInt));
    RegisterClass(VX_RUNTIME_CLASS(CValueReal));
    RegisterClass(VX_RUNTIME_CLASS(CValueString));
    RegisterClass(VX_RUNTIME_CLASS(CValueBoolean));
    RegisterClass(VX_RUNTIME_CLASS(CValueColor));
    RegisterClass(VX_RUNTIME_CLASS(CValue2DArray));
    RegisterClass(VX_RUNTIME_CLASS(CVarArrayInfo));
    RegisterClass(VX_RUNTIME_CLASS(CVarTable));
    RegisterClass(VX_RUNTIME_CLASS(EEXDBModification));
    RegisterClass(VX_RUNTIME_CLASS(EEXDBModificationArray));
    RegisterClass(VX_RUNTIME_CLASS(CVarTableDescriptor));
    RegisterClass(VX_RUNTIME_CLASS(CMultiVarTable));
    RegisterClass(VX_RUNTIME_CLASS(CVarTableExpression));
    RegisterClass(VX_RUNTIME_CLASS(CCalcProgram));
    RegisterClass(VX_RUNTIME_CLASS(CCalcStatement));
    // The eleven statement classes from here to CStatementTreatmentLaunch are the ones
    // CCalcProgram_visitor has overloads for. A further statement class that visitors must tell
    // apart needs an entry in both places.
    RegisterClass(VX_RUNTIME_CLASS(CStatementAssignment));
    RegisterClass(VX_RUNTIME_CLASS(CStatementIF));
    RegisterClass(VX_RUNTIME_CLASS(CStatementWHILE));
    RegisterClass(VX_RUNTIME_CLASS(CStatementREPEAT));
    RegisterClass(VX_RUNTIME_CLASS(CStatementFOR));
    RegisterClass(VX_RUNTIME_CLASS(CStatementDO));
    RegisterClass(VX_RUNTIME_CLASS(CStatementNEW));
    RegisterClass(VX_RUNTIME_CLASS(CStatementLATER));
    RegisterClass(VX_RUNTIME_CLASS(CStatementArray));
    RegisterClass(VX_RUNTIME_CLASS(CStatementClientDropout));
    RegisterClass(VX_RUNTIME_CLASS(CStatementTreatmentLaunch));
    RegisterClass(VX_RUNTIME_CLASS(CLaunchSpecification));

    // The base node is a concrete class, and its own Clone creates a plain instance, so it has an
    // entry like the nodes derived from it.
    RegisterClass(VX_RUNTIME_CLASS(CCalcExpression));
    RegisterClass(VX_RUNTIME_CLASS(CCalcNumber));
    RegisterClass(VX_RUNTIME_CLASS(CCalcString));
    RegisterClass(VX_RUNTIME_CLASS(CCalcVar));
    RegisterClass(VX_RUNTIME_CLASS(CCalcArrayVar));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFun0));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFun1));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFun2));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFun3));
    RegisterClass(VX_RUNTIME_CLASS(CCalcBoolFun0));
    RegisterClass(VX_RUNTIME_CLASS(CCalcBoolFun1));
    RegisterClass(VX_RUNTIME_CLASS(CCalcBoolFun1R));
    RegisterClass(VX_RUNTIME_CLASS(CCalcBoolFun2));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFunCmp));
    RegisterClass(VX_RUNTIME_CLASS(CCalcIF));
    // Registered like the nodes around it, but without an overload in CCalcExpression_visitor; the
    // same holds for CCalcArrayVar above.
    RegisterClass(VX_RUNTIME_CLASS(COptionValueList));
    RegisterClass(VX_RUNTIME_CLASS(CCalcFunOptionSwitch));
    RegisterClass(VX_RUNTIME_CLASS(CCalcGFun));
    RegisterClass(VX_RUNTIME_CLASS(CCalcColorFunction0));
    RegisterClass(VX_RUNTIME_CLASS(CCalcColorFunction3));
    RegisterClass(VX_RUNTIME_CLASS(CCalcValueOfColor));
}
