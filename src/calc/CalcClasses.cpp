#include "calc/CalcClasses.h"

#include "calc/CalcProgram.h"
#include "calc/CalcStatement.h"
#include "calc/DBModification.h"
#include "calc/StatementsControlFlow.h"
#include "calc/StatementsLaterArrayClient.h"
#include "calc/StatementsTables.h"
#include "calc/TreatmentLaunch.h"
#include "calc/Value.h"
#include "calc/Value2DArray.h"
#include "calc/VarArrayInfo.h"
#include "calc/VarTable.h"
#include "calc/VarTableExpression.h"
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
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CVarTableExpression));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcProgram));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CCalcStatement));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementAssignment));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementIF));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementWHILE));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementREPEAT));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementFOR));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementDO));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementNEW));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementLATER));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementArray));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementClientDropout));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CStatementTreatmentLaunch));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CLaunchSpecification));
}
