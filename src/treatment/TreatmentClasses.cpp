/*
 * Registers the concrete element classes of a treatment, so that a stored record can be turned
 * back into an object through its class name. It has to run before a treatment is loaded: a record
 * whose class name is not registered makes LoadTreatmentObject throw CArchiveException. A new
 * class that is to be stored in a treatment needs an entry here too.
 */
#include "treatment/TreatmentClasses.h"

#include "core/VersionArchive.h"
#include "treatment/Boxes.h"
#include "treatment/Checker.h"
#include "treatment/ContractButton.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/Programs.h"
#include "treatment/Screen.h"
#include "treatment/Stage.h"
#include "treatment/Window.h"

void RegisterTreatmentClasses()
{
    // The element base, the program base and the child list are not read by name.
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXStage));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXScreen));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXProgram));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXExternalProgram));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXTableDumper));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXTableLoader));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXDatabaseInfo));
    // Being derived from EEXWindow does not spare a box class its own entry. A screen's box list
    // expects EEXWindow, but that test comes only after the object has been created from its
    // stored name.
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXHeaderWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXHelpWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXMessageWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXContainerWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXButtonWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXInfoItemGroupWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXHistoryWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXItemButtonWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXDialogWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXGridWindow));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXInfoItem));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXContractButton));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXChecker));
}
