#include "protocol/ProtocolClasses.h"

#include "core/VersionArchive.h"
#include "protocol/GameEvent.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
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
}
