#include "protocol/ProtocolClasses.h"

#include "core/VersionArchive.h"
#include "protocol/GameEvent.h"

void RegisterProtocolClasses()
{
    CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CGameEvent));
}
