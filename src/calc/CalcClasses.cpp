/*
 * Passes the runtime class of the values, arrays, tables and modification records used in
 * calculations to CreateOrRegisterClass, one call per class and with an empty first argument. The
 * expression node classes, such as CCalcFun1, are not in this list.
 */
#include "calc/CalcClasses.h"

#include "calc/DBModification.h"
#include "calc/MultiVarTable.h"
#include "calc/Value.h"
#include "calc/Value2DArray.h"
#include "calc/VarArrayInfo.h"
#include "calc/VarTable.h"
#include "calc/VarTableDescriptor.h"
#include "core/VersionArchive.h"

// Keeps no state of its own; a new class of this group needs its own line here.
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
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CVarTableDescriptor));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CMultiVarTable));
}
