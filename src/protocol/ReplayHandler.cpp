/*
 * Lets an event call back the handler operation matching its type.
 */
#include "protocol/ReplayHandler.h"

#include "protocol/GameEvent.h"

void CReplayHandler::ReplayEvent(CGameEvent* event)
{
    if (event)
        event->Replay(*this);
}
