#include "calc/CalcClasses.h"

#include "calc/CalcColorFunctions.h"
#include "calc/CalcExpression.h"
#include "calc/CalcFunctions.h"
#include "calc/CalcLogic.h"
#include "calc/CalcTerminals.h"
#include "calc/DBModification.h"
#include "calc/Value.h"
#include "calc/Value2DArray.h"
#include "calc/VarArrayInfo.h"
#include "calc/VarTable.h"
#include "core/VersionArchive.h"

void RegisterCalcClasses()
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValue));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValueInt));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValueReal));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValueString));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValueBoolean));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValueColor));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CValue2DArray));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CVarArrayInfo));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CVarTable));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXDBModification));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXDBModificationArray));

    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcExpression));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcNumber));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcString));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcVar));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcArrayVar));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFun0));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFun1));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFun2));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFun3));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcBoolFun0));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcBoolFun1));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcBoolFun1R));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcBoolFun2));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFunCmp));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcIF));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(COptionValueList));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcFunOptionSwitch));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcColorFunction0));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcColorFunction3));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcValueOfColor));
}
