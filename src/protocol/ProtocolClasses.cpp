#include "protocol/ProtocolClasses.h"

#include "core/VersionArchive.h"
#include "protocol/GameEvent.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/SubjectInfo.h"
#include "protocol/TableMessages.h"

void RegisterProtocolClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(CGameEvent));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSFirstInfoToClient));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSIDInfo));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSTime));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSUnBancrupt));
    RegisterClass(VX_RUNTIME_CLASS(CGESMAnswerBancrupt));
    RegisterClass(VX_RUNTIME_CLASS(CGEXXChangeState));
    RegisterClass(VX_RUNTIME_CLASS(CSubjectInfo));
    // Server-internal events that may be read by name; CGEMMSchedule, CGEMMStateReached and
    // CGEMMUpdateToDo are made by the server only.
    RegisterClass(VX_RUNTIME_CLASS(CGEMMAutoChangeState));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMNextPeriod));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMTreatTimer));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMStartGameOrQuester));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMEndReplay));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_DBModify));
    RegisterClass(VX_RUNTIME_CLASS(CGEMS_PGX_DBReplace));
}
