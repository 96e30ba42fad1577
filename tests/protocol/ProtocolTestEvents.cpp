#include "ProtocolTestEvents.h"

#include "core/CoreClasses.h"
#include "platform/ClassRegistry.h"
#include "protocol/ProtocolClasses.h"

VX_IMPLEMENT_CLASS(CGESMTestInput, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSTestOutput, CGameEvent)
VX_IMPLEMENT_CLASS(CGEXXTestBoth, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMMTestInternal, CGameEvent)

void RegisterTestEvents()
{
    ClassRegistry().Reset();
    RegisterCoreClasses();
    RegisterProtocolClasses();
    RegisterClass(VX_RUNTIME_CLASS(CGESMTestInput));
    RegisterClass(VX_RUNTIME_CLASS(CGEMSTestOutput));
    RegisterClass(VX_RUNTIME_CLASS(CGEXXTestBoth));
    RegisterClass(VX_RUNTIME_CLASS(CGEMMTestInternal));
}
