/*
 * Enters the four runtime classes below into the class registry in one call, so that objects can
 * be created by name.
 */
#include "session/SessionClasses.h"

#include "core/VersionArchive.h"
#include "session/GOrQHandler.h"
#include "session/Game.h"
#include "session/SchedulerJournal.h"
#include "session/QuesterHandler.h"

void RegisterSessionClasses()
{
    RegisterClass(VX_RUNTIME_CLASS(CGOrQHandler));
    RegisterClass(VX_RUNTIME_CLASS(CGame));
    RegisterClass(VX_RUNTIME_CLASS(CScheduleInfo));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuester));
}
