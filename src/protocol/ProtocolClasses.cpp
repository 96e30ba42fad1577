#include "protocol/ProtocolClasses.h"

#include "core/VersionArchive.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameEvent.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/SubjectInfo.h"
#include "protocol/TableMessages.h"

void RegisterProtocolClasses()
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGameEvent));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSFirstInfoToClient));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSIDInfo));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSTime));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSUnBancrupt));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMAnswerBancrupt));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEXXChangeState));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CSubjectInfo));
    // Server-internal events that may be read by name; CGEMMSchedule, CGEMMStateReached and
    // CGEMMUpdateToDo are made by the server only.
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMMAutoChangeState));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMMNextPeriod));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMMTreatTimer));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMMStartGameOrQuester));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMMEndReplay));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_DBModify));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_DBReplace));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMClientInfo));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMTimeLog));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESM_Logging));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSSelectGame));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSParameters));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_GoStage));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_PeriodParameters));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_CheckerMessage));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_StartExtProgram));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMS_PGX_Unlock));
    // The input messages; not their base CGESM_PGX_ButtonPressed, which never travels alone.
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESM_PGX_StageDone));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESM_PGX_Contract));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESM_PGX_PlotInput));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESM_PGX_Chat));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(EEXPlotObjectInput));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGEMSDoQuester));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMQuesterDone));
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGESMAdressDone));
}
