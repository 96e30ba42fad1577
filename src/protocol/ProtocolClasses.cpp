/*
 * Enters the protocol's runtime classes into the class registry, one call for each, so that
 * loading a record can find the class it names.
 */
#include "protocol/ProtocolClasses.h"

#include "core/objects/VersionArchive.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GEHandler.h"
#include "protocol/GameEvent.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/SubjectInfo.h"
#include "protocol/TableMessages.h"

namespace {
// The listening socket is no persistent object; only its name is registered.
VX_NAMED_CLASS(kListeningSocketClass, CListeningSocket, &CObject::classCObject)
}  // namespace

void RegisterProtocolClasses()
{
    // Named without creation function: never made from a record.
    RegisterClass(VX_RUNTIME_CLASS(CGEHandler));
    // Passed by address, as this descriptor is a variable of its own and not part of a class
    // declaration. At namespace scope it lives as long as the program.
    RegisterClass(&kListeningSocketClass);
    // CPreparedEntry derives from this class too but has no line here: it stands for bytes already
    // written and is never itself stored as a record.
    RegisterClass(VX_RUNTIME_CLASS(CGameEvent));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSFirstInfoToClient));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSIDInfo));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSTime));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSUnBancrupt));
    RegisterClass(VX_RUNTIME_CLASS(CGESMAnswerBancrupt));
    RegisterClass(VX_RUNTIME_CLASS(CGEXXChangeState));
    // CGESMAdressDone does not depend on this line: it serializes its CSubjectInfo in place,
    // without a record header that names the class.
    RegisterClass(VX_RUNTIME_CLASS(CSubjectInfo));
    // Server-internal events that may be read by name; CGEMMSchedule, CGEMMStateReached and
    // CGEMMUpdateToDo are made by the server only.
    RegisterClass(VX_RUNTIME_CLASS(CGEMMAutoChangeState));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMNextPeriod));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMTreatTimer));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMStartGameOrQuester));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMEndReplay));
    // A joined table change message keeps the object start of its last record, so a reader meets
    // this one class however many records were joined.
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_DBModify));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_DBReplace));
    RegisterClass(VX_RUNTIME_CLASS(CGESMClientInfo));
    RegisterClass(VX_RUNTIME_CLASS(CGESMTimeLog));
    RegisterClass(VX_RUNTIME_CLASS(CGESM_Logging));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSSelectGame));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSParameters));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_GoStage));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_PeriodParameters));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_CheckerMessage));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_StartExtProgram));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_Unlock));
    // The input messages; not their base CGESM_PGX_ButtonPressed, which never travels alone.
    RegisterClass(VX_RUNTIME_CLASS(CGESM_PGX_StageDone));
    RegisterClass(VX_RUNTIME_CLASS(CGESM_PGX_Contract));
    RegisterClass(VX_RUNTIME_CLASS(CGESM_PGX_PlotInput));
    RegisterClass(VX_RUNTIME_CLASS(CGESM_PGX_Chat));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotObjectInput));
    // The screen inside is an object record of its own, so loading this message needs the screen's
    // class registered as well.
    RegisterClass(VX_RUNTIME_CLASS(CGEMSDoQuester));
    RegisterClass(VX_RUNTIME_CLASS(CGESMQuesterDone));
    RegisterClass(VX_RUNTIME_CLASS(CGESMAdressDone));
}
