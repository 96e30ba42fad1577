#include "session/registry/SessionClasses.h"

#include "core/objects/VersionArchive.h"
#include "protocol/GEHandler.h"
#include "session/clients/GOrQHandler.h"
#include "session/clients/Player.h"
#include "session/game/Game.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/questionnaire/QuesterHandler.h"

namespace {
// No persistent objects: only their names are registered. The server's event handler shares
// the runtime class of its base, whose name it is registered under as well.
VX_NAMED_CLASS(kSrvrGEHandlerClass, CSrvrGEHandler, VX_RUNTIME_CLASS(CGEHandler))
VX_NAMED_CLASS(kServerDocClass, CServerDoc, &CObject::classCObject)
VX_NAMED_CLASS(kQuesterDocClass, EEXQuesterDoc, &CObject::classCObject)
}  // namespace

void RegisterSessionClasses()
{
    // Named without creation function: never made from a record.
    RegisterClass(VX_RUNTIME_CLASS(CPlayer));
    RegisterClass(&kSrvrGEHandlerClass);
    RegisterClass(&kServerDocClass);
    RegisterClass(&kQuesterDocClass);
    RegisterClass(VX_RUNTIME_CLASS(CGOrQHandler));
    RegisterClass(VX_RUNTIME_CLASS(CGame));
    RegisterClass(VX_RUNTIME_CLASS(CScheduleInfo));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuester));
}
